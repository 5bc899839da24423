// CUPS queues as installed printers. Pages are drawn with Qt into a PDF and
// the PDF is sent to the queue with the job attributes the device mode asks
// for, at its own size (no scaling by CUPS).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Printers.h"

struct TCupsQueue {
  std::unique_ptr<TPrinterDriver> Driver;
  bool IsDefault = false;
};

// What became of the last request for the queues.
enum TCupsServerState {
  csAnswered,  // the server answered (with queues or none)
  csNone,      // no server runs there
  csSilent,    // a server took the connection and gave no answer in time
};

// The queues of the CUPS server (CUPS_SERVER or the system's), if one
// answers; ServerAnswered, when given, tells whether one did. Asked on the
// calling thread, each request bounded by CupsRequestMilliseconds.
std::vector<TCupsQueue> CupsQueues(bool* ServerAnswered = nullptr);

// The same, asked on the print server's own thread so that a server that
// does not answer holds up nothing else; Done gets the queues later, on the
// main thread, inside the error boundary.
using TCupsQueuesDone = std::function<void(std::vector<TCupsQueue> Queues, TCupsServerState State)>;
void CupsQueuesLater(TCupsQueuesDone Done);

// Whether the print server answered the last request of this program (none
// asked yet: false).
bool CupsServerAnswered();

// How many jobs are followed now; one whose outcome is known is dropped.
int CupsJobsFollowed();

// While it lives, libcups calls made on this thread (the toolkit's print
// dialog makes them on the window's thread, without a time limit) reach no
// server: for a server not known to answer.
class TCupsServerHidden {
 public:
  explicit TCupsServerHidden(bool Hide);
  ~TCupsServerHidden();
  TCupsServerHidden(const TCupsServerHidden&) = delete;
  TCupsServerHidden& operator=(const TCupsServerHidden&) = delete;

 private:
  bool FHidden;
  std::string FServer;
};

// Which way the queue turns landscape pages, from its PPD (Plus90 when it
// does not say or cannot be read).
TLandscapeTurn CupsLandscapeTurn(const std::string& Queue);

// Talk with the print server (listing queues, sending jobs, following them)
// happens on a thread of its own, each request with a time limit; the
// settings below are read when a request is made.

// How often a job handed to CUPS is looked at until its outcome is known.
inline int CupsJobPollMilliseconds = 500;
// How long one request (a look at a job, the list of queues, a step of
// sending a job) waits for the server's answer.
inline int CupsRequestMilliseconds = 5000;
// How long a job is followed without an answer of the server before its
// outcome is said to be unknown.
inline int CupsJobUnknownAfterMilliseconds = 30000;

// The IPP job attributes for a device mode on a printer that supports the
// fields in Fields, with the options the user chose in the print dialog
// (Chosen) in place of the ones that otherwise keep the pattern at its size.
TJobOptions CupsJobOptions(const TDevMode& Mode, uint32_t Fields, const TJobOptions& Chosen = {});

// Called with the finished PDF file and the job's reporter.
using TPdfJobDone = std::function<void(const std::string& File, const TJobReporter& Report)>;

// A job drawn into the PDF file File; OnDone gets the file when it is complete.
std::unique_ptr<TPrintJob> StartPdfJob(const std::string& File, const std::string& Title,
                                       const TDevMode& Mode, const TPrinterDriver& Driver,
                                       TPdfJobDone OnDone);
