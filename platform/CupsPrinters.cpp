#include "CupsPrinters.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <dlfcn.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <map>

#include "Application.h"
#include "QtBridge.h"

namespace {

// The CUPS client library is loaded when the print server is first asked,
// on its own thread: linked to the program, it and the score of libraries
// it pulls in would be loaded and relocated before the window could show.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define KERFLINE_CUPS_FUNCTIONS(F) \
  F(cupsAddOption)                 \
  F(cupsCancelJob2)                \
  F(cupsCheckDestSupported)        \
  F(cupsCopyDestInfo)              \
  F(cupsDoFileRequest)             \
  F(cupsDoRequest)                 \
  F(cupsEncodeOptions2)            \
  F(cupsEncryption)                \
  F(cupsFreeDestInfo)              \
  F(cupsFreeDests)                 \
  F(cupsFreeOptions)               \
  F(cupsGetDestMediaDefault)       \
  F(cupsGetDests2)                 \
  F(cupsGetFile)                   \
  F(cupsGetOption)                 \
  F(cupsLastError)                 \
  F(cupsLastErrorString)           \
  F(cupsServer)                    \
  F(cupsSetServer)                 \
  F(cupsUser)                      \
  F(httpAssembleURIf)              \
  F(httpClose)                     \
  F(httpConnect2)                  \
  F(httpError)                     \
  F(httpSeparateURI)               \
  F(httpSetTimeout)                \
  F(ippAddBoolean)                 \
  F(ippAddInteger)                 \
  F(ippAddString)                  \
  F(ippAddStrings)                 \
  F(ippDelete)                     \
  F(ippFindAttribute)              \
  F(ippGetCount)                   \
  F(ippGetInteger)                 \
  F(ippGetString)                  \
  F(ippNewRequest)                 \
  F(ippPort)                       \
  F(ppdClose)                      \
  F(ppdFindChoice)                 \
  F(ppdFindOption)                 \
  F(ppdOpenFile)                   \
  F(ppdPageSize)

struct TCupsLibrary {
  bool Loaded = false;
#define KERFLINE_CUPS_MEMBER(Name) decltype(&::Name) Name = nullptr;
  KERFLINE_CUPS_FUNCTIONS(KERFLINE_CUPS_MEMBER)
#undef KERFLINE_CUPS_MEMBER
};
#pragma GCC diagnostic pop

constexpr const char* CupsLibraryName = "libcups.so.2";

TCupsLibrary LoadCupsLibrary() {
  TCupsLibrary lib;
  // Kept for the program's life: libcups keeps data for each thread that
  // called it and frees it when the thread ends.
  void* handle = dlopen(CupsLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return lib;
  bool all = true;
#define KERFLINE_CUPS_RESOLVE(Name)                                      \
  lib.Name = reinterpret_cast<decltype(lib.Name)>(dlsym(handle, #Name)); \
  all = all && lib.Name;
  KERFLINE_CUPS_FUNCTIONS(KERFLINE_CUPS_RESOLVE)
#undef KERFLINE_CUPS_RESOLVE
  lib.Loaded = all;
  return lib;
}

// The library, loaded on first use (from any thread, once).
const TCupsLibrary& Cups() {
  static const TCupsLibrary lib = LoadCupsLibrary();
  return lib;
}

// Whether the library is in the process already, without loading it.
bool CupsInProcess() {
  void* handle = dlopen(CupsLibraryName, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// ---- The print server's thread ---------------------------------------------------

// What a request made on the print server's thread takes along from the main
// thread: the server libcups names there (CUPS_SERVER may change while the
// program runs) and the time limits in force.
struct TCupsContext {
  std::string Server;
  int RequestMs = CupsRequestMilliseconds;
  int PollMs = CupsJobPollMilliseconds;
  int UnknownAfterMs = CupsJobUnknownAfterMilliseconds;
  static TCupsContext Now() {
    TCupsContext c;
    // Read here only once the library is in: before that, the thread that
    // loads it finds the same server libcups would have named here.
    if (CupsInProcess() && Cups().Loaded) c.Server = Cups().cupsServer();
    return c;
  }
  // Makes this thread's libcups (its own settings, per thread) talk to that server.
  void Apply() const {
    if (Server.empty() || !Cups().Loaded) return;
    if (Server != Cups().cupsServer()) Cups().cupsSetServer(Server.c_str());
  }
};

// Whether the last request to the print server got an answer; read on the
// window's thread.
std::atomic<bool> ServerHeard{false};
// Jobs followed on the print server's thread.
std::atomic<int> JobsFollowed{0};

void Heard(bool Answered) {
  ServerHeard = Answered;
}

// Runs F on the main thread later, inside the error boundary.
void OnMainThread(std::function<void()> F) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app, [F = std::move(F)] { Application::Guard(F); }, Qt::QueuedConnection);
}

class TCupsJobWatch;

// One thread for all talk with the print server, and the jobs it follows.
// Started on first use; ended with the application, after the request under
// way (each is bounded in time).
class TCupsThread {
 public:
  static TCupsThread* Get() {
    if (!Instance && QCoreApplication::instance()) {
      Instance = new TCupsThread;
      qAddPostRoutine([] {
        TCupsThread* t = Instance;
        t->FThread.quit();
        // A request under way gives up within its time limit.
        if (t->FThread.wait(QDeadlineTimer(2 * std::max(CupsRequestMilliseconds, 1000)))) {
          Instance = nullptr;
          delete t;
        }
        // else left to the process's end: a running thread must not be destroyed.
      });
    }
    return Instance;
  }
  // Runs Task on the print server's thread with the main thread's server
  // (as it is now, or as it was when the task was asked for).
  void Post(std::function<void()> Task, TCupsContext Context = TCupsContext::Now()) {
    QMetaObject::invokeMethod(
        FContext,
        [Task = std::move(Task), c = std::move(Context)] {
          c.Apply();
          Task();
        },
        Qt::QueuedConnection);
  }
  // The thread while it runs (never started from here), for its own tasks.
  static TCupsThread* Running() { return Instance; }
  // On the print server's thread: follows a job until its outcome is known.
  void Follow(std::unique_ptr<TCupsJobWatch> Watch, int PollMs);

 private:
  TCupsThread() {
    FThread.setObjectName("kerfline-cups");
    FContext = new QObject;
    FContext->moveToThread(&FThread);
    QObject::connect(&FThread, &QThread::finished, FContext, &QObject::deleteLater);
    FThread.start();
  }
  ~TCupsThread() = default;
  void Poll();

  static inline TCupsThread* Instance = nullptr;
  QThread FThread;
  QObject* FContext = nullptr;
  // Used on the print server's thread only.
  std::vector<std::unique_ptr<TCupsJobWatch>> FWatches;
  QTimer* FTimer = nullptr;
};

// ---- Talking to the server --------------------------------------------------------

// The last request failed because no server answered (not because the server
// said no).
bool ServerUnreachable() {
  return Cups().cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

// A queue's IPP address, its name escaped as a URI needs: a queue may be
// named "KFREL%41" or "Atelieré".
std::string QueueUri(const std::string& Queue) {
  char uri[HTTP_MAX_URI];
  Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                          Cups().ippPort(), "/printers/%s", Queue.c_str());
  return uri;
}

std::string JobUri(int Job) {
  char uri[HTTP_MAX_URI];
  Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                          Cups().ippPort(), "/jobs/%d", Job);
  return uri;
}

struct TAttributes {
  ipp_t* Response = nullptr;
  ipp_status_t Status = IPP_STATUS_OK;
  bool Unreachable = false;
  TAttributes() = default;
  TAttributes(const TAttributes&) = delete;
  TAttributes& operator=(const TAttributes&) = delete;
  ~TAttributes() { Cups().ippDelete(Response); }
  // The server answered what was asked: with the attributes, or that there
  // is no such job or queue. Anything else (no server, a broken or stalled
  // connection, a server error) tells nothing about the job or the queue.
  bool Answered() const {
    return Response && (Status < IPP_STATUS_ERROR_BAD_REQUEST || NotFound());
  }
  bool NotFound() const { return Status == IPP_STATUS_ERROR_NOT_FOUND; }
  int Enum(const char* Name) const {
    ipp_attribute_t* a = Response ? Cups().ippFindAttribute(Response, Name, IPP_TAG_ENUM) : nullptr;
    return a ? Cups().ippGetInteger(a, 0) : 0;
  }
  std::string Text(const char* Name) const {
    ipp_attribute_t* a = Response ? Cups().ippFindAttribute(Response, Name, IPP_TAG_ZERO) : nullptr;
    const char* v = a ? Cups().ippGetString(a, 0, nullptr) : nullptr;
    return v ? v : "";
  }
  bool Has(const char* Name, const std::string& Value) const {
    ipp_attribute_t* a = Response ? Cups().ippFindAttribute(Response, Name, IPP_TAG_ZERO) : nullptr;
    for (int i = 0; a && i < Cups().ippGetCount(a); ++i) {
      const char* v = Cups().ippGetString(a, i, nullptr);
      if (v && Value == v) return true;
    }
    return false;
  }
};

void Ask(TAttributes& Into, http_t* Http, ipp_t* Request, const std::vector<const char*>& Wanted) {
  Cups().ippAddStrings(Request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(Wanted.size()), nullptr, Wanted.data());
  Into.Response = Cups().cupsDoRequest(Http, Request, "/");
  Into.Status = Cups().cupsLastError();
  Into.Unreachable = !Into.Response && ServerUnreachable();
}

void AskPrinter(TAttributes& Into, const std::string& Queue, http_t* Http) {
  ipp_t* request = Cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      QueueUri(Queue).c_str());
  Ask(Into, Http, request, {"printer-state", "printer-state-message", "printer-state-reasons"});
}

void AskJob(TAttributes& Into, int Job, http_t* Http) {
  ipp_t* request = Cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                      JobUri(Job).c_str());
  Ask(Into, Http, request, {"job-state", "job-state-reasons", "job-printer-state-message"});
}

// A connection of its own whose requests give up after RequestMs: a stalled
// server then fails a request instead of holding it forever. Dropped after a
// failure, so a late answer to a request given up cannot be read as the
// answer to the next one.
class TConnection {
 public:
  explicit TConnection(int RequestMs) : FRequestMs(std::max(RequestMs, 100)) {}
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  ~TConnection() { Drop(); }
  // Nullptr when the server cannot be reached.
  http_t* Get() {
    if (!FHttp && Cups().Loaded) {
      FHttp = Cups().httpConnect2(Cups().cupsServer(), Cups().ippPort(), nullptr, AF_UNSPEC,
                                  Cups().cupsEncryption(), 1, FRequestMs, nullptr);
      if (FHttp)
        Cups().httpSetTimeout(
            FHttp, FRequestMs / 1000.0,
            [](http_t*, void*) { return 0; },  // give up, do not wait again
            nullptr);
    }
    return FHttp;
  }
  void Drop() {
    if (FHttp) Cups().httpClose(FHttp);
    FHttp = nullptr;
  }

 private:
  int FRequestMs;
  http_t* FHttp = nullptr;
};

// Follows one submitted job, on the print server's thread, until its outcome
// is known, reporting each change on the main thread. Only an answer of the
// server changes what is said: a request that failed means "not known yet",
// and only when no answer has come for UnknownAfterMs is the outcome said
// unknown.
class TCupsJobWatch {
 public:
  TCupsJobWatch(std::string Queue, int Job, TJobReporter Report, const TCupsContext& Context)
      : FQueue(std::move(Queue)),
        FJob(Job),
        FReport(std::move(Report)),
        FContext(Context),
        FHttp(Context.RequestMs) {
    FLast = Say(joSent, "Sent to " + FQueue + ".");
    Tell(FLast);
  }
  bool Done() const { return FLast.Final(); }

  void Poll() {
    if (Done()) return;
    FContext.Apply();
    const TJobStatus now = Look();
    if (now.Outcome == FLast.Outcome && now.Message == FLast.Message) return;
    FLast = now;
    if (FLast.Final()) FHttp.Drop();
    Tell(FLast);
  }

 private:
  void Tell(const TJobStatus& Status) const {
    if (FReport) OnMainThread([Report = FReport, Status] { Report(Status); });
  }

  TJobStatus Say(TJobOutcome Outcome, const std::string& Message) const {
    TJobStatus s{Outcome, FQueue, Message};
    s.Job = FJob;
    return s;
  }

  // What was said last stands until the server answers again, within bounds.
  TJobStatus NotKnownYet() {
    FHttp.Drop();
    Heard(false);
    if (!FSilent.isValid()) FSilent.start();
    if (FSilent.elapsed() >= FContext.UnknownAfterMs)
      return Say(joNoServer, "The print server stopped answering; the job may still print.");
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
    Heard(true);
    if (printer.NotFound())
      return Say(joQueueGone, "The printer " + FQueue + " was removed; the job was not printed.");
    // The job was taken, and the server keeps no record of it: one that
    // keeps no job history forgets a job once it has finished.
    if (job.NotFound()) return Say(joPrinted, "Printed on " + FQueue + ".");
    std::string why = job.Text("job-printer-state-message");
    if (why.empty()) why = printer.Text("printer-state-message");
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
    // Pending or printing again after a pause: sent, as at first.
    if (FLast.Outcome == joWaiting) return Say(joSent, "Sent to " + FQueue + ".");
    return FLast;
  }

  std::string FQueue;
  int FJob;
  TJobReporter FReport;
  TCupsContext FContext;
  TJobStatus FLast;
  TConnection FHttp;
  QElapsedTimer FSilent;  // since the first request that got no answer
};

void TCupsThread::Follow(std::unique_ptr<TCupsJobWatch> Watch, int PollMs) {
  FWatches.push_back(std::move(Watch));
  JobsFollowed = static_cast<int>(FWatches.size());
  if (!FTimer) {
    FTimer = new QTimer(FContext);
    QObject::connect(FTimer, &QTimer::timeout, FContext, [this] { Poll(); });
  }
  FTimer->setInterval(std::max(PollMs, 10));
  if (!FTimer->isActive()) FTimer->start();
}

void TCupsThread::Poll() {
  // A watch's look may take up to its time limit; the others wait their turn.
  for (auto& w : FWatches) w->Poll();
  std::erase_if(FWatches, [](const auto& W) { return W->Done(); });  // finished: dropped
  JobsFollowed = static_cast<int>(FWatches.size());
  if (FWatches.empty()) FTimer->stop();
}

// The user's words for a job the server did not take. libcups reports a
// missing queue or server as a system error ("No such file or directory"):
// the server is asked what became of the queue.
std::string SubmitFailure(const std::string& Queue, http_t* Http) {
  const ipp_status_t status = Cups().cupsLastError();
  const std::string said = Cups().cupsLastErrorString();
  TAttributes printer;
  AskPrinter(printer, Queue, Http);
  if (printer.Unreachable)
    return "The print server is not running; nothing was sent to " + Queue + ".";
  if (printer.Status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_ERROR_NOT_FOUND)
    return "The printer " + Queue + " is no longer available; nothing was printed.";
  if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
    return "The printer " + Queue + " is not accepting jobs; nothing was printed.";
  return FormatMessage(PlatformMessages::PrintingFailed, Queue, said);
}

// A finished PDF on its way to a queue.
struct TSubmission {
  std::string Queue, Title, Pdf;
  TJobOptions Options;
  TJobReporter Report;
};

// On the print server's thread: sends the PDF to the queue (the file goes
// afterwards, however that ends), then follows the job. A request that gets
// no answer ends the attempt with words for it, never a wait without end.
void Submit(const TSubmission& S, const TCupsContext& Context) {
  // Gone before anything is said of the job.
  auto remove = [&S] { QFile::remove(ToQString(S.Pdf)); };
  struct TRemove {
    std::function<void()> Remove;
    ~TRemove() { Remove(); }
  } removeAnyway{remove};
  auto fail = [&S, &remove](TJobOutcome Outcome, const std::string& Message) {
    remove();
    TJobStatus status{Outcome, S.Queue, Message};
    if (S.Report) OnMainThread([Report = S.Report, status] { Report(status); });
  };
  TConnection connection(Context.RequestMs);
  http_t* http = connection.Get();
  if (!http) {
    Heard(false);
    return fail(joNoServer,
                "The print server is not running; nothing was sent to " + S.Queue + ".");
  }
  // The requests are made here rather than through libcups's job calls,
  // which look the queue up again over a connection without a time limit.
  const std::string uri = QueueUri(S.Queue);
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  Cups().httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user,
                         host, sizeof host, &port, resource, sizeof resource);
  const char* title = S.Title.empty() ? "Kerfline pattern" : S.Title.c_str();
  auto request = [&](ipp_op_t Operation) {
    ipp_t* r = Cups().ippNewRequest(Operation);
    Cups().ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    Cups().ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                        Cups().cupsUser());
    return r;
  };
  ipp_t* create = request(IPP_OP_CREATE_JOB);
  Cups().ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title);
  cups_option_t* options = nullptr;
  int count = 0;
  for (const auto& [name, value] : S.Options)
    count = Cups().cupsAddOption(name.c_str(), value.c_str(), count, &options);
  Cups().cupsEncodeOptions2(create, count, options, IPP_TAG_OPERATION);
  Cups().cupsEncodeOptions2(create, count, options, IPP_TAG_JOB);
  Cups().cupsFreeOptions(count, options);
  int job = 0;
  {
    TAttributes created;
    created.Response = Cups().cupsDoRequest(http, create, resource);
    created.Status = Cups().cupsLastError();
    if (ipp_attribute_t* id =
            created.Response ? Cups().ippFindAttribute(created.Response, "job-id", IPP_TAG_INTEGER)
                             : nullptr)
      job = Cups().ippGetInteger(id, 0);
    if (!created.Response) {  // no answer: the connection broke or the time ran out
      Heard(false);
      return fail(joNoServer,
                  "The print server did not answer; nothing was sent to " + S.Queue + ".");
    }
    Heard(true);
    if (job == 0 || created.Status >= IPP_STATUS_ERROR_BAD_REQUEST)
      return fail(joFailed, SubmitFailure(S.Queue, http));
  }
  ipp_t* send = request(IPP_OP_SEND_DOCUMENT);
  Cups().ippAddInteger(send, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
  Cups().ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, title);
  Cups().ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                      "application/pdf");
  Cups().ippAddBoolean(send, IPP_TAG_OPERATION, "last-document", 1);
  TAttributes sent;
  sent.Response = Cups().cupsDoFileRequest(http, send, resource, S.Pdf.c_str());
  sent.Status = Cups().cupsLastError();
  if (!sent.Response) {
    Heard(false);
    return fail(joNoServer, "The print server stopped answering; the job may still print.");
  }
  if (sent.Status >= IPP_STATUS_ERROR_BAD_REQUEST) {
    const std::string said = Cups().cupsLastErrorString();
    Cups().cupsCancelJob2(http, S.Queue.c_str(), job, 0);
    return fail(joFailed, FormatMessage(PlatformMessages::PrintingFailed, S.Queue, said));
  }
  connection.Drop();
  remove();
  if (TCupsThread* thread = TCupsThread::Running())
    thread->Follow(std::make_unique<TCupsJobWatch>(S.Queue, job, S.Report, Context),
                   Context.PollMs);
}

// ---- Queues --------------------------------------------------------------------------

// A queue as the server describes it: everything the driver needs, read on
// the print server's thread so that the window's thread never asks.
struct TQueueInfo {
  std::string Name, Uri;
  bool IsDefault = false;
  TDevMode Defaults;
  struct TSheet {
    int Dpi = 600;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;  // inches, portrait
  };
  std::map<int16_t, TSheet> Sheets;  // by paper code
  TLandscapeTurn Turn = ltPlus90;
  bool HasPpd = false;
};

// The queue's PPD, fetched over Http into File. The server reads a PPD's
// path as it stands, name unescaped, as libcups itself asks for it.
bool FetchPpd(http_t* Http, const std::string& Queue, QTemporaryFile& File) {
  if (!File.open()) return false;
  File.close();
  const std::string resource = "/printers/" + Queue + ".ppd";
  return Cups().cupsGetFile(Http, resource.c_str(), FromQString(File.fileName()).c_str()) ==
         HTTP_STATUS_OK;
}

// What the queue's driver says of its defaults, its printable area on each
// paper the program knows, and its landscape turn, read from its PPD here
// (Qt's printer classes would ask the server again, on a connection without
// a time limit, and belong to the window's thread).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void ReadDriver(TQueueInfo& Q, http_t* Http) {
  TDevMode& m = Q.Defaults;
  m.dmDeviceName = Q.Name;
  m.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
  m.dmPaperSize = DMPAPER_LETTER;
  m.dmColor = DMCOLOR_MONOCHROME;
  // Pages are drawn at the resolution Qt's printer takes in high resolution.
  constexpr int Dpi = 1200;
  for (const TPaperInfo& paper : KnownPapers()) Q.Sheets[paper.Code] = {Dpi, 0, 0, 0, 0};
  QTemporaryFile file(QDir::tempPath() + "/kerfline-ppd-XXXXXX");
  ppd_file_t* ppd = FetchPpd(Http, Q.Name, file)
                        ? Cups().ppdOpenFile(FromQString(file.fileName()).c_str())
                        : nullptr;
  if (!ppd) return;
  Q.HasPpd = true;
  // A sheet's unprintable edges, in inches, from the PPD's points.
  auto edges = [](const ppd_size_t& Size, TQueueInfo::TSheet& Sheet) {
    Sheet.Left = Size.left / 72;
    Sheet.Top = (Size.length - Size.top) / 72;
    Sheet.Right = (Size.width - Size.right) / 72;
    Sheet.Bottom = Size.bottom / 72;
  };
  if (ppd_option_t* size = Cups().ppdFindOption(ppd, "PageSize")) {
    bool known = false;
    for (const TPaperInfo& paper : KnownPapers())
      if (std::string(size->defchoice) == paper.Ppd) {
        m.dmPaperSize = paper.Code;
        known = true;
      }
    // A default paper of no code: its own size and edges.
    if (ppd_size_t* own = known ? nullptr : Cups().ppdPageSize(ppd, size->defchoice)) {
      if (own->width > 0 && own->length > 0) {
        SetPaperMillimetres(m, own->width / 72 * 25.4, own->length / 72 * 25.4);
        TQueueInfo::TSheet sheet{Dpi, 0, 0, 0, 0};
        edges(*own, sheet);
        if (m.dmPaperSize == DMPAPER_USER) Q.Sheets[DMPAPER_USER] = sheet;
      }
    }
  }
  if (ppd->color_device) {
    m.dmFields |= DM_COLOR;
    ppd_option_t* model = Cups().ppdFindOption(ppd, "DefaultColorModel");
    if (!model) model = Cups().ppdFindOption(ppd, "ColorModel");
    m.dmColor =
        model && std::string(model->defchoice) == "Gray" ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
  }
  if (ppd_option_t* duplex = Cups().ppdFindOption(ppd, "Duplex"))
    if (Cups().ppdFindChoice(duplex, "DuplexNoTumble") ||
        Cups().ppdFindChoice(duplex, "DuplexTumble"))
      m.dmFields |= DM_DUPLEX;
  for (const TPaperInfo& paper : KnownPapers()) {
    TQueueInfo::TSheet& sheet = Q.Sheets[paper.Code];
    if (ppd_size_t* size = Cups().ppdPageSize(ppd, paper.Ppd)) {
      edges(*size, sheet);
    } else if (ppd->variable_sizes) {
      sheet.Left = ppd->custom_margins[0] / 72;
      sheet.Bottom = ppd->custom_margins[1] / 72;
      sheet.Right = ppd->custom_margins[2] / 72;
      sheet.Top = ppd->custom_margins[3] / 72;
    }
  }
  Q.Turn = ppd->landscape < 0 ? ltMinus90 : ltPlus90;
  Cups().ppdClose(ppd);
}
#pragma GCC diagnostic pop

std::vector<TQueueInfo> ReadQueues(int RequestMs, TCupsServerState& State) {
  std::vector<TQueueInfo> queues;
  TConnection connection(RequestMs);
  http_t* http = connection.Get();
  if (!http) {
    State = csNone;
    return queues;
  }
  cups_dest_t* dests = nullptr;
  const int count = Cups().cupsGetDests2(http, &dests);
  const ipp_status_t status = Cups().cupsLastError();
  if (count > 0 || status < IPP_STATUS_ERROR_BAD_REQUEST || status == IPP_STATUS_ERROR_NOT_FOUND)
    State = csAnswered;
  else
    State = status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE && Cups().httpError(http) == 0
                ? csNone
                : csSilent;
  for (int i = 0; i < count; ++i) {
    cups_dest_t* d = &dests[i];
    if (d->instance) continue;
    TQueueInfo q;
    q.Name = d->name;
    const char* uri = Cups().cupsGetOption("device-uri", d->num_options, d->options);
    q.Uri = uri ? uri : "cups";
    q.IsDefault = d->is_default != 0;
    bool quality = false;
    cups_size_t media{};
    bool hasMedia = false;
    if (cups_dinfo_t* info = Cups().cupsCopyDestInfo(http, d)) {
      quality = Cups().cupsCheckDestSupported(http, d, info, CUPS_PRINT_QUALITY, nullptr);
      hasMedia = Cups().cupsGetDestMediaDefault(http, d, info, CUPS_MEDIA_FLAGS_DEFAULT, &media) &&
                 media.width > 0 && media.length > 0;
      Cups().cupsFreeDestInfo(info);
    }
    ReadDriver(q, http);
    // A queue with no PPD (a driverless printer): its default media as the
    // print server reports it, with that paper's unprintable edges.
    if (!q.HasPpd && hasMedia) {
      SetPaperMillimetres(q.Defaults, media.width / 100.0, media.length / 100.0);
      q.Sheets[q.Defaults.dmPaperSize] = {q.Sheets[DMPAPER_LETTER].Dpi, media.left / 2540.0,
                                          media.top / 2540.0, media.right / 2540.0,
                                          media.bottom / 2540.0};
    }
    if (quality) q.Defaults.dmFields |= DM_PRINTQUALITY;
    queues.push_back(std::move(q));
  }
  Cups().cupsFreeDests(count, dests);
  return queues;
}

// A job drawn into a temporary PDF that is sent to the queue when it ends.
// The file goes however the job ends: refused, failed or dropped here, or
// by the print server's thread once it has sent it.
class TCupsJob : public TPrintJob {
 public:
  TCupsJob(std::unique_ptr<TPrintJob> Pdf, std::string File, std::shared_ptr<bool> HandedOver)
      : FPdf(std::move(Pdf)), FFile(std::move(File)), FHandedOver(std::move(HandedOver)) {}
  ~TCupsJob() override {
    if (!*FHandedOver) QFile::remove(ToQString(FFile));
  }
  TDevice* Device() override { return FPdf->Device(); }
  void EndDoc() override {
    FPdf->Report = Report;
    FPdf->EndDoc();
  }
  void Abort() override { FPdf->Abort(); }

 private:
  std::unique_ptr<TPrintJob> FPdf;
  std::string FFile;
  std::shared_ptr<bool> FHandedOver;
};

class TCupsPrinterDriver : public TPrinterDriver {
 public:
  explicit TCupsPrinterDriver(TQueueInfo Info) : FInfo(std::move(Info)) {}

  std::string Name() const override { return FInfo.Name; }
  std::string DriverName() const override { return "cups"; }
  std::string Port() const override { return FInfo.Uri; }
  TDevMode DefaultDevMode() const override { return FInfo.Defaults; }

  TDeviceCaps Caps(const TDevMode& Mode) const override {
    auto it = FInfo.Sheets.find(Mode.dmPaperSize);
    if (it == FInfo.Sheets.end()) it = FInfo.Sheets.find(DMPAPER_LETTER);
    const TQueueInfo::TSheet sheet = it != FInfo.Sheets.end() ? it->second : TQueueInfo::TSheet{};
    return SheetCaps(Mode, sheet.Dpi, sheet.Left, sheet.Top, sheet.Right, sheet.Bottom, FInfo.Turn);
  }

  std::unique_ptr<TPrintJob> StartDoc(const std::string& Title, const TDevMode& Mode) override {
    QTemporaryFile tmp(QDir::tempPath() + "/kerfline-job-XXXXXX.pdf");
    tmp.setAutoRemove(false);
    if (!tmp.open()) throw EPrinter(PlatformMessages::CannotCreateJobFile);
    const std::string file = FromQString(tmp.fileName());
    tmp.close();
    auto handedOver = std::make_shared<bool>(false);
    try {
      auto pdf =
          StartPdfJob(file, Title, Mode, *this,
                      [Queue = FInfo.Name, Title,
                       Options = CupsJobOptions(Mode, FInfo.Defaults.dmFields, DialogOptions),
                       handedOver](const std::string& Pdf, const TJobReporter& Report) {
                        TSubmission s{Queue, Title, Pdf, Options, Report};
                        TCupsThread* thread = TCupsThread::Get();
                        if (!thread) throw EPrinter("Printing needs the program's event loop");
                        *handedOver = true;
                        thread->Post([s] { Submit(s, TCupsContext::Now()); });
                      });
      return std::make_unique<TCupsJob>(std::move(pdf), file, handedOver);
    } catch (...) {
      QFile::remove(ToQString(file));
      throw;
    }
  }

 private:
  TQueueInfo FInfo;
};

std::vector<TCupsQueue> Drivers(std::vector<TQueueInfo> Infos) {
  std::vector<TCupsQueue> queues;
  for (auto& info : Infos) {
    const bool isDefault = info.IsDefault;
    queues.push_back({std::make_unique<TCupsPrinterDriver>(std::move(info)), isDefault});
  }
  return queues;
}

}  // namespace

TJobOptions CupsJobOptions(const TDevMode& Mode, uint32_t Fields, const TJobOptions& Chosen) {
  TJobOptions o;
  o.emplace_back("copies", std::to_string(std::max<int>(1, Mode.dmCopies)));
  o.emplace_back("media", PwgPaperName(Mode));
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
  TConnection connection(CupsRequestMilliseconds);
  http_t* http = connection.Get();
  QTemporaryFile ppd(QDir::tempPath() + "/kerfline-ppd-XXXXXX");
  if (!http || !FetchPpd(http, Queue, ppd)) return turn;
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
  return turn;
}

std::vector<TCupsQueue> CupsQueues(bool* ServerAnswered) {
  TCupsServerState state = csNone;
  std::vector<TQueueInfo> infos = ReadQueues(CupsRequestMilliseconds, state);
  Heard(state == csAnswered);
  if (ServerAnswered) *ServerAnswered = state == csAnswered;
  return Drivers(std::move(infos));
}

void CupsQueuesLater(TCupsQueuesDone Done) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {  // no event loop to come back to: asked here
    bool answered = false;
    auto queues = CupsQueues(&answered);
    Done(std::move(queues), answered ? csAnswered : csNone);
    return;
  }
  // Asked once the event loop runs: at start that is when the window is up,
  // so the thread, and the library it loads, do not compete with building it.
  // The server is the one named now (a dialog may hide it from this thread
  // by then).
  QTimer::singleShot(0, app, [Done = std::move(Done), c = TCupsContext::Now()] {
    TCupsThread* thread = TCupsThread::Get();
    if (!thread) return;  // the application is ending
    thread->Post(
        [Done, ms = CupsRequestMilliseconds] {
          TCupsServerState state = csNone;
          auto infos = std::make_shared<std::vector<TQueueInfo>>(ReadQueues(ms, state));
          Heard(state == csAnswered);
          OnMainThread([Done, infos, state] { Done(Drivers(std::move(*infos)), state); });
        },
        c);
  });
}

bool CupsServerAnswered() {
  return ServerHeard;
}

int CupsJobsFollowed() {
  return JobsFollowed;
}

TCupsServerHidden::TCupsServerHidden(bool Hide) : FHidden(Hide) {
  if (!FHidden || !Cups().Loaded) {
    FHidden = false;
    return;
  }
  FServer = Cups().cupsServer();
  // A socket that cannot exist: every request fails at once.
  Cups().cupsSetServer("/nonexistent/kerfline-no-print-server");
}

TCupsServerHidden::~TCupsServerHidden() {
  if (!FHidden) return;
  Cups().cupsSetServer(FServer.c_str());
}
