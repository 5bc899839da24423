#include "CupsPrinters.h"

#include <cups/cups.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <map>

#include "QtBridge.h"

namespace {

const char* PwgMedia(int16_t Paper) {
  switch (Paper) {
    case DMPAPER_LEGAL:
      return "na_legal_8.5x14in";
    case DMPAPER_A4:
      return "iso_a4_210x297mm";
    case DMPAPER_A3:
      return "iso_a3_297x420mm";
    case DMPAPER_A5:
      return "iso_a5_148x210mm";
    default:
      return "na_letter_8.5x11in";
  }
}

// ---- Talking to the server --------------------------------------------------------

// The last request failed because no server answered (not because the server
// said no).
bool ServerUnreachable() {
  return cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

// A queue's IPP address, its name escaped as a URI needs: a queue may be
// named "KFREL%41" or "Atelieré".
std::string QueueUri(const std::string& Queue) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", Queue.c_str());
  return uri;
}

std::string JobUri(int Job) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/jobs/%d", Job);
  return uri;
}

struct TAttributes {
  ipp_t* Response = nullptr;
  ipp_status_t Status = IPP_STATUS_OK;
  bool Unreachable = false;
  TAttributes() = default;
  TAttributes(const TAttributes&) = delete;
  TAttributes& operator=(const TAttributes&) = delete;
  ~TAttributes() { ippDelete(Response); }
  // The server answered what was asked: with the attributes, or that there
  // is no such job or queue. Anything else (no server, a broken or stalled
  // connection, a server error) tells nothing about the job or the queue.
  bool Answered() const {
    return Response && (Status < IPP_STATUS_ERROR_BAD_REQUEST || NotFound());
  }
  bool NotFound() const { return Status == IPP_STATUS_ERROR_NOT_FOUND; }
  int Enum(const char* Name) const {
    ipp_attribute_t* a = Response ? ippFindAttribute(Response, Name, IPP_TAG_ENUM) : nullptr;
    return a ? ippGetInteger(a, 0) : 0;
  }
  std::string Text(const char* Name) const {
    ipp_attribute_t* a = Response ? ippFindAttribute(Response, Name, IPP_TAG_ZERO) : nullptr;
    const char* v = a ? ippGetString(a, 0, nullptr) : nullptr;
    return v ? v : "";
  }
  bool Has(const char* Name, const std::string& Value) const {
    ipp_attribute_t* a = Response ? ippFindAttribute(Response, Name, IPP_TAG_ZERO) : nullptr;
    for (int i = 0; a && i < ippGetCount(a); ++i) {
      const char* v = ippGetString(a, i, nullptr);
      if (v && Value == v) return true;
    }
    return false;
  }
};

void Ask(TAttributes& Into, http_t* Http, ipp_t* Request, const std::vector<const char*>& Wanted) {
  ippAddStrings(Request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(Wanted.size()), nullptr, Wanted.data());
  Into.Response = cupsDoRequest(Http, Request, "/");
  Into.Status = cupsLastError();
  Into.Unreachable = !Into.Response && ServerUnreachable();
}

void AskPrinter(TAttributes& Into, const std::string& Queue, http_t* Http = CUPS_HTTP_DEFAULT) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               QueueUri(Queue).c_str());
  Ask(Into, Http, request, {"printer-state", "printer-state-message", "printer-state-reasons"});
}

void AskJob(TAttributes& Into, int Job, http_t* Http) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, JobUri(Job).c_str());
  Ask(Into, Http, request, {"job-state", "job-state-reasons", "job-printer-state-message"});
}

// A connection of its own for following a job, whose requests give up after
// CupsRequestMilliseconds: a stalled server then fails a request instead of
// holding it forever. Dropped after a failure, so a late answer to a request
// given up cannot be read as the answer to the next one.
class TConnection {
 public:
  TConnection() = default;
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  ~TConnection() { Drop(); }
  // Nullptr when the server cannot be reached.
  http_t* Get() {
    if (!FHttp) {
      FHttp = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           CupsRequestMilliseconds, nullptr);
      if (FHttp)
        httpSetTimeout(
            FHttp, CupsRequestMilliseconds / 1000.0,
            [](http_t*, void*) { return 0; },  // give up, do not wait again
            nullptr);
    }
    return FHttp;
  }
  void Drop() {
    httpClose(FHttp);
    FHttp = nullptr;
  }

 private:
  http_t* FHttp = nullptr;
};

// Follows one submitted job on the main thread's timer until its outcome is
// known, reporting each change. Only an answer of the server changes what is
// said: a request that failed means "not known yet", and only when no answer
// has come for CupsJobUnknownAfterMilliseconds is the outcome said unknown.
class TCupsJobWatch {
 public:
  TCupsJobWatch(std::string Queue, int Job, TJobReporter Report)
      : FQueue(std::move(Queue)), FJob(Job), FReport(std::move(Report)) {
    FLast = {joSent, FQueue, "Sent to " + FQueue + "."};
    if (FReport) FReport(FLast);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start(CupsJobPollMilliseconds);
  }
  bool Done() const { return FLast.Final(); }

 private:
  void Poll() {
    const TJobStatus now = Look();
    if (now.Outcome == FLast.Outcome && now.Message == FLast.Message) return;
    FLast = now;
    if (FLast.Final()) {
      FTimer.stop();
      FHttp.Drop();
    }
    if (FReport) FReport(FLast);
  }

  TJobStatus Say(TJobOutcome Outcome, const std::string& Message) const {
    return {Outcome, FQueue, Message};
  }

  // What was said last stands until the server answers again, within bounds.
  TJobStatus NotKnownYet() {
    FHttp.Drop();
    if (!FSilent.isValid()) FSilent.start();
    if (FSilent.elapsed() >= CupsJobUnknownAfterMilliseconds)
      return Say(joNoServer, "The print server stopped answering; whether the job on " + FQueue +
                                 " printed is not known.");
    return FLast;
  }

  TJobStatus Look() {
    http_t* http = FHttp.Get();
    if (!http) return NotKnownYet();
    TAttributes job;
    AskJob(job, FJob, http);
    if (!job.Answered()) return NotKnownYet();
    const int state = job.NotFound() ? 0 : job.Enum("job-state");
    if (state == IPP_JSTATE_COMPLETED) return Say(joPrinted, "Printed on " + FQueue + ".");
    TAttributes printer;
    AskPrinter(printer, FQueue, http);
    if (!printer.Answered()) return NotKnownYet();
    FSilent.invalidate();
    if (printer.NotFound())
      return Say(joQueueGone, "The printer " + FQueue + " was removed; the job was not printed.");
    std::string why = job.Text("job-printer-state-message");
    if (why.empty()) why = printer.Text("printer-state-message");
    if (job.NotFound())
      return Say(joFailed, "The job on " + FQueue + " was removed before it printed.");
    if (state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_STOPPED)
      return Say(joFailed, "Printing on " + FQueue + " failed: " +
                               (why.empty() ? std::string("the printer gave up") : why) + ".");
    if (state == IPP_JSTATE_CANCELED)
      return Say(joFailed, "The job on " + FQueue + " was cancelled.");
    if (state == IPP_JSTATE_HELD) {
      // Held after a failed attempt: the printer said why.
      if (job.Has("job-state-reasons", "resources-are-not-ready") ||
          !job.Text("job-printer-state-message").empty())
        return Say(joFailed, "Printing on " + FQueue + " stopped: " +
                                 (why.empty() ? std::string("the printer is not ready") : why) +
                                 ".");
      return Say(joWaiting, "The job is held on " + FQueue + ".");
    }
    if (printer.Enum("printer-state") == IPP_PSTATE_STOPPED)
      return Say(joWaiting, "Waiting: the printer " + FQueue + " is paused" +
                                (why.empty() ? std::string() : " (" + why + ")") + ".");
    return FLast;
  }

  std::string FQueue;
  int FJob;
  TJobReporter FReport;
  TJobStatus FLast;
  TConnection FHttp;
  QElapsedTimer FSilent;  // since the first request that got no answer
  QTimer FTimer;
};

// The user's words for a submission that failed. libcups reports a missing
// queue or server as a system error ("No such file or directory"): the
// server is asked what became of the queue.
std::string SubmitFailure(const std::string& Queue) {
  const ipp_status_t status = cupsLastError();
  const std::string said = cupsLastErrorString();
  TAttributes printer;
  AskPrinter(printer, Queue);
  if (printer.Unreachable)
    return "The print server is not running; nothing was sent to " + Queue + ".";
  if (printer.Status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_ERROR_NOT_FOUND)
    return "The printer " + Queue + " is no longer available; nothing was printed.";
  if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
    return "The printer " + Queue + " is not accepting jobs; nothing was printed.";
  return FormatMessage(PlatformMessages::PrintingFailed, Queue, said);
}

// A job drawn into a temporary PDF that is sent to the queue when it ends.
// The file goes however the job ends: sent, refused, failed or dropped.
class TCupsJob : public TPrintJob {
 public:
  TCupsJob(std::unique_ptr<TPrintJob> Pdf, std::string File)
      : FPdf(std::move(Pdf)), FFile(std::move(File)) {}
  ~TCupsJob() override { QFile::remove(ToQString(FFile)); }
  TDevice* Device() override { return FPdf->Device(); }
  void EndDoc() override {
    FPdf->Report = Report;
    FPdf->EndDoc();
  }
  void Abort() override { FPdf->Abort(); }

 private:
  std::unique_ptr<TPrintJob> FPdf;
  std::string FFile;
};

class TCupsPrinterDriver : public TPrinterDriver {
 public:
  TCupsPrinterDriver(std::string AName, std::string AUri, bool SupportsQuality)
      : FName(std::move(AName)), FUri(std::move(AUri)) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQString(FName));
    FDefaults.dmDeviceName = FName;
    FDefaults.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    FDefaults.dmPaperSize = PaperCodeOf(info.defaultPageSize());
    if (info.supportedColorModes().contains(QPrinter::Color)) {
      FDefaults.dmFields |= DM_COLOR;
      FDefaults.dmColor =
          info.defaultColorMode() == QPrinter::GrayScale ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    } else {
      FDefaults.dmColor = DMCOLOR_MONOCHROME;
    }
    const auto duplex = info.supportedDuplexModes();
    if (duplex.contains(QPrinter::DuplexLongSide) || duplex.contains(QPrinter::DuplexShortSide))
      FDefaults.dmFields |= DM_DUPLEX;
    if (SupportsQuality) FDefaults.dmFields |= DM_PRINTQUALITY;
  }

  std::string Name() const override { return FName; }
  std::string DriverName() const override { return "cups"; }
  std::string Port() const override { return FUri; }
  TDevMode DefaultDevMode() const override { return FDefaults; }

  TDeviceCaps Caps(const TDevMode& Mode) const override {
    const auto key = std::make_pair(Mode.dmPaperSize, Mode.dmOrientation);
    auto it = FCaps.find(key);
    if (it != FCaps.end()) return it->second;
    // The queue's printable area for that paper, from its driver.
    QPrinter qp(QPrinter::HighResolution);
    qp.setPrinterName(ToQString(FName));
    double w, h;
    PaperInches(Mode.dmPaperSize, w, h);
    qp.setPageSize(QPageSize(QSizeF(w, h), QPageSize::Inch, QString(), QPageSize::FuzzyMatch));
    qp.setPageOrientation(QPageLayout::Portrait);
    // In points, as the PPD gives them (inches would come rounded to 0.01).
    const QMarginsF m = qp.pageLayout().margins(QPageLayout::Point) / 72;
    int dpi = qp.resolution();
    if (dpi < 72 || dpi > 2400) dpi = 600;
    if (!FTurnRead) {
      FTurn = CupsLandscapeTurn(FName);
      FTurnRead = true;
    }
    TDeviceCaps caps = SheetCaps(Mode, dpi, m.left(), m.top(), m.right(), m.bottom(), FTurn);
    FCaps.emplace(key, caps);
    return caps;
  }

  std::unique_ptr<TPrintJob> StartDoc(const std::string& Title, const TDevMode& Mode) override {
    QTemporaryFile tmp(QDir::tempPath() + "/kerfline-job-XXXXXX.pdf");
    tmp.setAutoRemove(false);
    if (!tmp.open()) throw EPrinter(PlatformMessages::CannotCreateJobFile);
    const std::string file = FromQString(tmp.fileName());
    tmp.close();
    try {
      auto pdf = StartPdfJob(file, Title, Mode, *this,
                             [this, Title, Mode, Chosen = DialogOptions](
                                 const std::string& Pdf, const TJobReporter& Report) {
                               const int job =
                                   Submit(FName, Title, Mode, FDefaults.dmFields, Chosen, Pdf);
                               Follow(job, Report);
                             });
      return std::make_unique<TCupsJob>(std::move(pdf), file);
    } catch (...) {
      QFile::remove(ToQString(file));
      throw;
    }
  }

 private:
  void Follow(int Job, const TJobReporter& Report) {
    std::erase_if(FWatches, [](const auto& W) { return W->Done(); });
    FWatches.push_back(std::make_unique<TCupsJobWatch>(FName, Job, Report));
  }

  static int Submit(const std::string& Queue, const std::string& Title, const TDevMode& Mode,
                    uint32_t Fields, const TJobOptions& Chosen, const std::string& Pdf) {
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : CupsJobOptions(Mode, Fields, Chosen))
      count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    const int job =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, Queue.c_str(), Pdf.c_str(),
                       Title.empty() ? "Kerfline pattern" : Title.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (job == 0) throw EPrinter(SubmitFailure(Queue));
    return job;
  }

  std::string FName, FUri;
  TDevMode FDefaults;
  mutable std::map<std::pair<int16_t, int16_t>, TDeviceCaps> FCaps;
  mutable TLandscapeTurn FTurn = ltPlus90;
  mutable bool FTurnRead = false;
  std::vector<std::unique_ptr<TCupsJobWatch>> FWatches;
};

}  // namespace

TJobOptions CupsJobOptions(const TDevMode& Mode, uint32_t Fields, const TJobOptions& Chosen) {
  TJobOptions o;
  o.emplace_back("copies", std::to_string(std::max<int>(1, Mode.dmCopies)));
  o.emplace_back("media", PwgMedia(Mode.dmPaperSize));
  // Each page of the PDF already has its own orientation; portrait asks
  // CUPS to take the pages as they are instead of turning them again.
  o.emplace_back("orientation-requested", "3");
  o.emplace_back("print-scaling", "none");
  // A queue's defaults could still shrink, tile or mirror the pages: a
  // pattern prints one page a sheet, as drawn, unless the user chose otherwise.
  const auto chosen = [&Chosen](const std::string& Name) {
    return std::any_of(Chosen.begin(), Chosen.end(),
                       [&](const auto& C) { return C.first == Name; });
  };
  for (const auto& [name, value] : {std::pair<const char*, const char*>{"number-up", "1"},
                                    {"mirror", "false"},
                                    {"fit-to-page", "false"}})
    if (!chosen(name)) o.emplace_back(name, value);
  o.emplace_back("print-color-mode",
                 (Fields & DM_COLOR) && Mode.dmColor == DMCOLOR_COLOR ? "color" : "monochrome");
  if (Fields & DM_DUPLEX)
    o.emplace_back("sides", Mode.dmDuplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                            : Mode.dmDuplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                                : "one-sided");
  if (Fields & DM_PRINTQUALITY)
    o.emplace_back("print-quality", Mode.dmPrintQuality == DMRES_HIGH     ? "5"
                                    : Mode.dmPrintQuality == DMRES_MEDIUM ? "4"
                                                                          : "3");
  o.insert(o.end(), Chosen.begin(), Chosen.end());
  return o;
}

TLandscapeTurn CupsLandscapeTurn(const std::string& Queue) {
  TLandscapeTurn turn = ltPlus90;
  http_t* http =
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!http) return turn;
  QTemporaryFile ppd(QDir::tempPath() + "/kerfline-ppd-XXXXXX");
  if (ppd.open()) {
    ppd.close();
    // The server reads a PPD's path as it stands, name unescaped, as libcups
    // itself asks for it.
    const std::string resource = "/printers/" + Queue + ".ppd";
    const std::string name = FromQString(ppd.fileName());
    if (cupsGetFile(http, resource.c_str(), name.c_str()) == HTTP_STATUS_OK) {
      QFile f(ppd.fileName());
      if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd()) {
          const QByteArray line = f.readLine().trimmed();
          if (line.startsWith("*LandscapeOrientation:")) {
            if (line.contains("Minus90")) turn = ltMinus90;
            break;
          }
        }
      }
    }
  }
  httpClose(http);
  return turn;
}

std::vector<TCupsQueue> CupsQueues(bool* ServerAnswered) {
  std::vector<TCupsQueue> queues;
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  if (ServerAnswered) *ServerAnswered = count > 0 || !ServerUnreachable();
  for (int i = 0; i < count; ++i) {
    cups_dest_t* d = &dests[i];
    if (d->instance) continue;
    const char* uri = cupsGetOption("device-uri", d->num_options, d->options);
    bool quality = false;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d)) {
      quality = cupsCheckDestSupported(CUPS_HTTP_DEFAULT, d, info, CUPS_PRINT_QUALITY, nullptr);
      cupsFreeDestInfo(info);
    }
    queues.push_back({std::make_unique<TCupsPrinterDriver>(d->name, uri ? uri : "cups", quality),
                      d->is_default != 0});
  }
  cupsFreeDests(count, dests);
  return queues;
}
