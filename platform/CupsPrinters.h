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

// The queues of the CUPS server (CUPS_SERVER or the system's), if one
// answers; ServerAnswered, when given, tells whether one did.
std::vector<TCupsQueue> CupsQueues(bool* ServerAnswered = nullptr);

// Which way the queue turns landscape pages, from its PPD (Plus90 when it
// does not say or cannot be read).
TLandscapeTurn CupsLandscapeTurn(const std::string& Queue);

// How often a job handed to CUPS is looked at until its outcome is known.
inline int CupsJobPollMilliseconds = 500;
// How long one look at a job waits for the server's answer.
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
