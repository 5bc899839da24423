// The application-wide printer: the installed printers (CUPS queues, a
// built-in PDF printer, and simulated printers for tests), the current one
// with its device mode, its device, and the print job.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Device.h"
#include "Graphics.h"
#include "SysBase.h"

class QEventLoop;

// What became of a job after it was handed to the print system.
enum TJobOutcome {
  joSent,       // handed over; nothing more known yet
  joWaiting,    // held, e.g. because the queue is paused
  joPrinted,    // printed (or written to its file)
  joFailed,     // the printer or the print system gave up
  joQueueGone,  // the queue was removed
  joNoServer,   // the print server stopped answering
  joToFile,     // no print server at all: printing goes to a PDF file
};

struct TJobStatus {
  TJobOutcome Outcome = joSent;
  std::string Printer;
  // One sentence for the user, e.g. for a status line.
  std::string Message;
  // The print system's number of the job, once it has one (else 0).
  int Job = 0;
  // No later report follows for this job.
  bool Final() const { return Outcome != joSent && Outcome != joWaiting; }
};

using TJobReporter = std::function<void(const TJobStatus&)>;

// Print-system options of a job, as name and value (e.g. "number-up", "2").
using TJobOptions = std::vector<std::pair<std::string, std::string>>;

// For the length of a print run: Qt's PDF writer takes a buffer of
// megabytes for every page it closes (the page's stream and its
// compressor), and the C library's defaults map and unmap such blocks, and
// give the heap back, page after page; kept in the heap, a 600-name run of
// sheets takes two thirds of the time (kerfline_bench_names --mallopt) and
// a long text prints faster too (kerfline_bench_wholejob print).
// Afterwards the heap's free top goes back to the system as before; large
// blocks stay in the heap. Every PDF job holds one while it is open.
class TPrintRunMemory {
 public:
  TPrintRunMemory();
  ~TPrintRunMemory();
  TPrintRunMemory(const TPrintRunMemory&) = delete;
  TPrintRunMemory& operator=(const TPrintRunMemory&) = delete;
  // False leaves the C library's settings alone (the benchmarks' other side).
  static inline bool Enabled = true;

 private:
  bool FSet;
};

// One open job of a driver. Its device has the first page started.
class TPrintJob : public TObject {
 public:
  // Set by the printer before the job ends: how the job tells what became of it.
  TJobReporter Report;
  virtual TDevice* Device() = 0;
  // Ends the document: the driver writes or sends it.
  virtual void EndDoc() = 0;
  // Drops the document; nothing is printed.
  virtual void Abort() = 0;
};

// One installed printer.
class TPrinterDriver : public TObject {
 public:
  virtual std::string Name() const = 0;
  virtual std::string DriverName() const = 0;
  virtual std::string Port() const = 0;
  // The driver's defaults; dmFields names what the printer supports.
  virtual TDevMode DefaultDevMode() const = 0;
  // Resolution, sheet and printable area for a device mode.
  virtual TDeviceCaps Caps(const TDevMode& Mode) const = 0;
  virtual std::unique_ptr<TPrintJob> StartDoc(const std::string& Title, const TDevMode& Mode) = 0;
  // What the user chose in the print dialog beyond the device mode, for the
  // next jobs; dropped when the driver's defaults are taken again.
  TJobOptions DialogOptions;
};

// Sheet sizes of the device-mode paper codes, in inches (portrait).
void PaperInches(int16_t PaperCode, double& Width, double& Height);
// The sheet of a device mode, a paper of no code (DMPAPER_USER) included.
void PaperInches(const TDevMode& Mode, double& Width, double& Height);

// The papers known by name: their code, the name a maker reads and types,
// the PPD's and the print system's (PWG) names, and the portrait sheet in
// millimetres.
struct TPaperInfo {
  int16_t Code;
  const char* Name;
  const char* Ppd;
  const char* Pwg;
  double Width, Height;
};
const std::vector<TPaperInfo>& KnownPapers();
// Sets Mode's paper to a sheet of Width x Height millimetres (either way
// round): the named paper of that size (within half a millimetre), else a
// paper of no code of that size.
void SetPaperMillimetres(TDevMode& Mode, double Width, double Height);
// The portrait sheet of Mode's paper in millimetres.
void PaperMillimetres(const TDevMode& Mode, double& Width, double& Height);
// The paper's name ("A4"), or its size ("200 x 300 mm") when it has none.
std::string PaperName(const TDevMode& Mode);
// The named paper (any case) set in Mode; false when no paper has that name.
bool SetPaperNamed(TDevMode& Mode, const std::string& Name);
// The print system's name of Mode's paper ("iso_a4_210x297mm"), a size of
// its own for a paper of no code.
std::string PwgPaperName(const TDevMode& Mode);
// Caps of a sheet at Dpi with the given unprintable edges (inches, portrait
// sheet), turned for a landscape device mode.
// Which way a landscape page lies on the sheet: Plus90 puts the page's top
// on the sheet's left edge, Minus90 on its right edge.
enum TLandscapeTurn { ltPlus90, ltMinus90 };
TDeviceCaps SheetCaps(const TDevMode& Mode, int Dpi, double Left, double Top, double Right,
                      double Bottom, TLandscapeTurn Turn = ltPlus90);

// A printer for tests and scripts: its caps and announced fields are set by
// the test, and its jobs are drawn on recording devices that stay readable.
class TSimulatedPrinterDriver : public TPrinterDriver {
 public:
  static constexpr uint32_t AllFields =
      DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX;
  TSimulatedPrinterDriver(std::string AName, const TDeviceCaps& PortraitCaps,
                          uint32_t Fields = AllFields);
  std::string Name() const override { return FName; }
  std::string DriverName() const override { return "simulated"; }
  std::string Port() const override { return "nul:"; }
  TDevMode DefaultDevMode() const override { return FDefaults; }
  TDeviceCaps Caps(const TDevMode& Mode) const override;
  std::unique_ptr<TPrintJob> StartDoc(const std::string& Title, const TDevMode& Mode) override;
  void SetDefaults(const TDevMode& Value) { FDefaults = Value; }
  void SetCaps(const TDeviceCaps& PortraitCaps) { FPortrait = PortraitCaps; }
  // Letter at 600 dpi: sheet 5100 x 6600, printable 4800 x 6300 at offset 150.
  static TDeviceCaps Letter600();

  struct TRecordedJob {
    std::string Title;
    TDevMode Mode;
    std::shared_ptr<class TRecordingDevice> Device;
    bool Ended = false;
    bool Aborted = false;
  };
  // Kept in a deque so a job's record stays put while later jobs are added.
  std::deque<TRecordedJob> Jobs;
  // Failures to act out: opening a job, or ending one, fails with EPrinter.
  bool FailStart = false;
  bool FailEnd = false;

 private:
  std::string FName;
  TDeviceCaps FPortrait;
  TDevMode FDefaults;
};

// The built-in printer that writes a PDF file.
class TPdfPrinterDriver : public TPrinterDriver {
 public:
  static constexpr const char* PrinterName = "Print to File (PDF)";
  std::string Name() const override { return PrinterName; }
  std::string DriverName() const override { return "pdf"; }
  std::string Port() const override { return "FILE:"; }
  TDevMode DefaultDevMode() const override;
  TDeviceCaps Caps(const TDevMode& Mode) const override;
  std::unique_ptr<TPrintJob> StartDoc(const std::string& Title, const TDevMode& Mode) override;
  // The file the next job writes; when empty, the KERFLINE_PDF_FILE setting,
  // or else the user is asked.
  std::string OutputFile;
  // What the file is named after (the program sets the pattern's name).
  static inline std::string DocumentName;
  // False where nobody can answer a file dialog (the command line): a job
  // with no file to write is then refused instead of asking.
  static inline bool AskForFile = true;
  // The file offered: the KERFLINE_PDF_FILE setting, or DocumentName.pdf
  // in the user's documents folder.
  static std::string DefaultFile();
};

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter : public TObject {
 public:
  TPrinter();
  ~TPrinter() override;

  // Names of the installed printers.
  std::vector<std::string> Printers();
  // The current printer's index: the system's default printer until another
  // is chosen; -1 without printers.
  int PrinterIndex();
  void SetPrinterIndex(int Index);
  TPrinterDriver* Driver();
  // Names of the current printer and its device mode (nullptr when none).
  void GetPrinter(std::string& Device, std::string& DriverName, std::string& Port,
                  TDevMode*& DevMode);
  // Makes the named printer current with that device mode; without one, the
  // driver's defaults are read again.
  void SetPrinter(const std::string& Device, const TDevMode* DevMode);
  // The current device mode, locked for one write.
  TDevMode* LockDevMode();
  void UnlockDevMode();
  int LockCount() const { return FLocks; }

  // The printer's device: the job's while printing, otherwise one to measure with.
  TDevice* Handle();
  // A canvas on the job's device; it draws only while printing.
  TCanvas* Canvas();
  TPrinterOrientation Orientation();
  void SetOrientation(TPrinterOrientation Value);
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }

  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  int PageNumber() const { return FPageNumber; }

  // Replaces the installed printers; the first becomes current.
  void SetDrivers(std::vector<std::unique_ptr<TPrinterDriver>> Drivers);
  // The PDF printer and the CUPS queues (the CUPS default, if any, current),
  // asked of the print server now, on this thread.
  void LoadSystemPrinters();
  // The system's printers without waiting for the print server: the PDF
  // printer at once (in place of printers that are not the system's), the
  // queues when the server's answer arrives (OnPrintersChanged then). This
  // is how the printers are first loaded when they are asked for.
  void RequestSystemPrinters();
  // True when the installed printers are the system's.
  bool SystemPrinters() const { return FSystem; }
  // True while the print server's answer is awaited.
  bool SystemPrintersPending() const { return FRequests > 0; }
  // When the current printer only stands in until the print server names
  // its default and that answer is still awaited: waits for it (at most as
  // long as one request to the server may take), so that a job started now
  // goes to the system's default queue. Input to the windows waits too.
  void AwaitSystemPrinters();
  // Called on the main thread when the queues arrived and the installed
  // printers (or the current one) may have changed.
  std::function<void()> OnPrintersChanged;
  // Reads the CUPS queues again when the installed printers are the
  // system's: queues added since are there, removed ones gone. Printers
  // still installed keep their driver and device mode, and the current one
  // stays current.
  void RefreshSystemPrinters();

  // What became of each job handed over, reported on the main thread while
  // the program runs on: sent, waiting, printed, failed... Without a print
  // server it says once that printing goes to a PDF file.
  std::function<void(const TJobStatus&)> OnJobStatus;
  void ReportJobStatus(const TJobStatus& Status);

 private:
  void EnsureLoaded();
  // Takes the queues the print server listed in place of the ones installed.
  void MergeSystemPrinters(std::vector<struct TCupsQueue> Queues, bool Answered,
                           bool Silent = false);
  // Says once, when a handler listens, that there is no print server.
  void SayNoServer();
  void CheckNotPrinting() const;
  TDevMode& CurrentMode();

  std::vector<std::unique_ptr<TPrinterDriver>> FDrivers;
  bool FLoaded = false;
  bool FSystem = false;  // FDrivers are the system's printers
  // Printers a refresh found gone, with their device modes: kept while the
  // program runs, so a job they follow still reports and a handle to their
  // device mode stays good.
  std::vector<std::unique_ptr<TPrinterDriver>> FRetired;
  std::vector<std::unique_ptr<TDevMode>> FRetiredModes;
  int FIndex = -1;
  // One device-mode record per installed printer, kept at one address so
  // that handles to it stay good; a new choice is assigned in place.
  std::vector<std::unique_ptr<TDevMode>> FModes;
  int FLocks = 0;
  std::unique_ptr<TDevice> FInfo;
  TDeviceCaps FInfoCaps;
  std::unique_ptr<TPrintJob> FJob;
  std::unique_ptr<TCanvas> FCanvas;
  std::string FTitle;
  bool FPrinting = false;
  bool FAborted = false;
  int FPageNumber = 0;
  bool FNoServerNotice = false;  // to be said at the next chance
  bool FNoServerSaid = false;
  std::string FNoServerMessage;
  // Requests for the queues under way; answers to an older generation (the
  // printers were replaced since) are dropped.
  int FRequests = 0;
  int FGeneration = 0;
  // The current printer is the one standing in until the server names its
  // default: it follows that default when it arrives.
  bool FFollowDefault = false;
  // The wait for the server's answer, ended when it arrives.
  QEventLoop* FAwaiting = nullptr;
};

TPrinter* Printer();
// Makes Value the printer Printer() answers until it is set back (nullptr:
// the program's own again) and returns the one it answered before. A run
// that prints to a printer of its own (the sheets written as a PDF) leaves
// the user's choice, its settings and its reports untouched this way.
TPrinter* SetPrinter(TPrinter* Value);

// The print dialog: the user picks the printer and its settings, which
// become the current printer and device mode.
class TPrintDialog : public TObject {
 public:
  // True when the user confirms.
  bool Execute();
  // Replaces the dialog (for tests): may change Printer()'s choice and
  // answers as the user would.
  static inline std::function<bool(TPrinter&)> Runner;
};
