/*
 * Describes paper, keeps the list of printers with one device mode each, and runs print jobs from
 * BeginDoc through NewPage to EndDoc or Abort. TPrinter asks the chosen driver for a job, points
 * its single canvas at the job's device and, when the job ends, detaches the canvas before the
 * device goes. The PDF driver heads the system list at once, and the print server's queues are
 * merged in when it answers. PDF jobs write to a temporary file that takes its name only after its
 * length has been checked. FPrinting blocks changes to the printers while a job runs.
 */
#include "Printers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Application.h"
#include "CupsPrinters.h"
#include "MeasuringDevice.h"
#include "PainterDevice.h"
#include "QtBridge.h"
#include "RecordingDevice.h"

// ---- Sheets ------------------------------------------------------------------------

void PaperInches(int16_t PaperCode, double& Width, double& Height) {
  // Sizes are for the upright sheet; orientation is applied elsewhere. A code not listed here gets
  // Letter, the same fallback PaperMillimetres uses. A4 comes out as about 8.27 by 11.69 inches.
  switch (PaperCode) {
    case DMPAPER_LEGAL:
      Width = 8.5, Height = 14;
      break;
    case DMPAPER_A4:
      Width = 210 / 25.4, Height = 297 / 25.4;
      break;
    case DMPAPER_A3:
      Width = 297 / 25.4, Height = 420 / 25.4;
      break;
    case DMPAPER_A5:
      Width = 148 / 25.4, Height = 210 / 25.4;
      break;
    case DMPAPER_A6:
      Width = 105 / 25.4, Height = 148 / 25.4;
      break;
    case DMPAPER_TABLOID:
      Width = 11, Height = 17;
      break;
    default:
      Width = 8.5, Height = 11;
  }
}

// Sizes are in millimetres with the shorter side first, which SetPaperMillimetres relies on when
// it compares. The table lives as long as the program, so pointers to its entries stay good.
const std::vector<TPaperInfo>& KnownPapers() {
  static const std::vector<TPaperInfo> papers = {
      {DMPAPER_LETTER, "Letter", "Letter", "na_letter_8.5x11in", 215.9, 279.4},
      {DMPAPER_LEGAL, "Legal", "Legal", "na_legal_8.5x14in", 215.9, 355.6},
      {DMPAPER_TABLOID, "Tabloid", "Tabloid", "na_ledger_11x17in", 279.4, 431.8},
      {DMPAPER_A3, "A3", "A3", "iso_a3_297x420mm", 297, 420},
      {DMPAPER_A4, "A4", "A4", "iso_a4_210x297mm", 210, 297},
      {DMPAPER_A5, "A5", "A5", "iso_a5_148x210mm", 148, 210},
      {DMPAPER_A6, "A6", "A6", "iso_a6_105x148mm", 105, 148},
  };
  return papers;
}

namespace {

// Returns null for a code outside the table, DMPAPER_USER included.
const TPaperInfo* PaperOfCode(int16_t Code) {
  for (const TPaperInfo& p : KnownPapers())
    if (p.Code == Code) return &p;
  return nullptr;
}

}  // namespace

// A custom size is stored in tenths of a millimetre, so 2100 means 210 mm. A custom mode without
// two positive sides finds no entry in the table and falls back to Letter, as an unknown code
// does.
void PaperMillimetres(const TDevMode& Mode, double& Width, double& Height) {
  if (Mode.dmPaperSize == DMPAPER_USER && Mode.dmPaperWidth > 0 && Mode.dmPaperLength > 0) {
    Width = Mode.dmPaperWidth / 10.0;
    Height = Mode.dmPaperLength / 10.0;
    return;
  }
  const TPaperInfo* p = PaperOfCode(Mode.dmPaperSize);
  if (!p) p = PaperOfCode(DMPAPER_LETTER);
  Width = p->Width;
  Height = p->Height;
}

// Known codes take the table in inches; a custom size goes through millimetres, which also brings
// the Letter fallback for an incomplete one.
void PaperInches(const TDevMode& Mode, double& Width, double& Height) {
  if (Mode.dmPaperSize != DMPAPER_USER) return PaperInches(Mode.dmPaperSize, Width, Height);
  PaperMillimetres(Mode, Width, Height);
  Width /= 25.4;
  Height /= 25.4;
}

void SetPaperMillimetres(TDevMode& Mode, double Width, double Height) {
  const double w = std::min(Width, Height), h = std::max(Width, Height);
  for (const TPaperInfo& p : KnownPapers())
    if (std::abs(p.Width - w) <= 0.5 && std::abs(p.Height - h) <= 0.5) {
      Mode.dmPaperSize = p.Code;
      Mode.dmPaperWidth = Mode.dmPaperLength = 0;
      return;
    }
  Mode.dmPaperSize = DMPAPER_USER;
  // Rounded to tenths of a millimetre and held between 1 and 32767, the most the 16-bit field can
  // take, which is 3276.7 mm. The lower bound matters because a zero side would be read back as
  // Letter.
  Mode.dmPaperWidth = static_cast<int16_t>(std::clamp<long>(std::lround(w * 10), 1, 32767));
  Mode.dmPaperLength = static_cast<int16_t>(std::clamp<long>(std::lround(h * 10), 1, 32767));
}

namespace {

// A length in millimetres as a maker reads it: "210", "148.5".
std::string Millimetres(double Value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(Value * 10) / 10);
  return text;
}

}  // namespace

// Known papers give their short name, others their measure, such as "200 × 300 mm". An unknown
// code that is not custom is described by the Letter size that would be used for it.
std::string PaperName(const TDevMode& Mode) {
  if (Mode.dmPaperSize != DMPAPER_USER)
    if (const TPaperInfo* p = PaperOfCode(Mode.dmPaperSize)) return p->Name;
  double w, h;
  PaperMillimetres(Mode, w, h);
  return Millimetres(w) + " \u00d7 " + Millimetres(h) + " mm";
}

// Ignores case and surrounding blanks, so " a4 " is found. An unknown name returns false and
// leaves the mode as it was.
bool SetPaperNamed(TDevMode& Mode, const std::string& Name) {
  const QString name = QString::fromStdString(Name).trimmed();
  for (const TPaperInfo& p : KnownPapers())
    if (name.compare(QLatin1String(p.Name), Qt::CaseInsensitive) == 0) {
      Mode.dmPaperSize = p.Code;
      Mode.dmPaperWidth = Mode.dmPaperLength = 0;
      return true;
    }
  return false;
}

// A custom sheet of 200 by 300 mm gives "custom_200x300mm_200x300mm": the size serves as the name
// and again as the dimensions.
std::string PwgPaperName(const TDevMode& Mode) {
  if (Mode.dmPaperSize != DMPAPER_USER)
    if (const TPaperInfo* p = PaperOfCode(Mode.dmPaperSize)) return p->Pwg;
  double w, h;
  PaperMillimetres(Mode, w, h);
  const std::string size = Millimetres(w) + "x" + Millimetres(h) + "mm";
  return "custom_" + size + "_" + size;
}

// Margins are in inches and belong to the upright sheet, whatever the orientation. Letter at 600
// dpi with quarter-inch margins gives 5100 by 6600 physical, offsets of 150 and a printable area
// of 4800 by 6300. For landscape the sizes swap, and Turn decides which sheet margins end up at
// the page's left and top.
TDeviceCaps SheetCaps(const TDevMode& Mode, int Dpi, double Left, double Top, double Right,
                      double Bottom, TLandscapeTurn Turn) {
  double w, h;
  PaperInches(Mode, w, h);
  TDeviceCaps c;
  c.LogPixelsX = c.LogPixelsY = Dpi;
  // Each length is rounded on its own to the nearest pixel: the A4 width at 600 dpi is 4960.6 and
  // becomes 4961.
  auto px = [Dpi](double in) { return static_cast<int>(std::lround(in * Dpi)); };
  c.PhysicalWidth = px(w);
  c.PhysicalHeight = px(h);
  c.PhysicalOffsetX = px(Left);
  c.PhysicalOffsetY = px(Top);
  c.HorzRes = c.PhysicalWidth - px(Left) - px(Right);
  c.VertRes = c.PhysicalHeight - px(Top) - px(Bottom);
  if (Mode.dmOrientation == DMORIENT_LANDSCAPE) {
    std::swap(c.PhysicalWidth, c.PhysicalHeight);
    std::swap(c.HorzRes, c.VertRes);
    // With a bottom margin of 0.5 and a left one of 0.25 inch at 600 dpi, this turn gives offsets
    // of 300 across and 150 down.
    if (Turn == ltPlus90) {
      // The page's top on the sheet's left edge: its left edge is the sheet's bottom.
      c.PhysicalOffsetX = px(Bottom);
      c.PhysicalOffsetY = px(Left);
    } else {
      // The page's top on the sheet's right edge: its left edge is the sheet's top.
      c.PhysicalOffsetX = px(Top);
      c.PhysicalOffsetY = px(Right);
    }
  }
  return c;
}

// ---- Simulated printer ------------------------------------------------------------------

namespace {

// Turns portrait caps for a landscape mode.
TDeviceCaps Oriented(TDeviceCaps C, const TDevMode& Mode) {
  // Here the margins are known only as left and top offsets, so they are simply exchanged with the
  // sizes and resolutions. Portrait caps pass through unchanged.
  if (Mode.dmOrientation == DMORIENT_LANDSCAPE) {
    std::swap(C.PhysicalWidth, C.PhysicalHeight);
    std::swap(C.HorzRes, C.VertRes);
    std::swap(C.PhysicalOffsetX, C.PhysicalOffsetY);
    std::swap(C.LogPixelsX, C.LogPixelsY);
  }
  return C;
}

// Writes its outcome into the driver's record instead of printing. It holds a reference to that
// record, which must stay in place for as long as the job exists. The first page is opened on
// construction, so a caller starts further pages only.
class TSimulatedJob : public TPrintJob {
 public:
  TSimulatedJob(TSimulatedPrinterDriver::TRecordedJob& Record, bool FailEnd)
      : FRecord(Record), FFailEnd(FailEnd) {
    FRecord.Device->StartPage();
  }
  TDevice* Device() override { return FRecord.Device.get(); }
  void EndDoc() override {
    FRecord.Device->EndPage();
    // Thrown after the page is closed but before Ended is set or anything is reported, so a failed
    // job can be told from a finished one by its record.
    if (FFailEnd) throw EPrinter("The simulated printer failed to end the job");
    FRecord.Ended = true;
    if (Report) Report({joPrinted, FRecord.Mode.dmDeviceName, "Printed."});
  }
  void Abort() override { FRecord.Aborted = true; }

 private:
  TSimulatedPrinterDriver::TRecordedJob& FRecord;
  bool FFailEnd;
};

}  // namespace

// The caps must be those of the upright sheet, because Caps turns them for landscape.
TSimulatedPrinterDriver::TSimulatedPrinterDriver(std::string AName, const TDeviceCaps& PortraitCaps,
                                                 uint32_t Fields)
    : FName(std::move(AName)), FPortrait(PortraitCaps) {
  FDefaults.dmDeviceName = FName;
  FDefaults.dmFields = Fields;
}

// Letter at 600 dpi: 8.5 x 600 = 5100 by 11 x 600 = 6600, with a margin of 150 pixels on each side
// leaving 4800 by 6300.
TDeviceCaps TSimulatedPrinterDriver::Letter600() {
  TDeviceCaps c;
  c.LogPixelsX = c.LogPixelsY = 600;
  c.PhysicalWidth = 5100;
  c.PhysicalHeight = 6600;
  c.HorzRes = 4800;
  c.VertRes = 6300;
  c.PhysicalOffsetX = c.PhysicalOffsetY = 150;
  return c;
}

TDeviceCaps TSimulatedPrinterDriver::Caps(const TDevMode& Mode) const {
  return Oriented(FPortrait, Mode);
}

// A start that is made to fail throws before a record is added, so Jobs lists only jobs that were
// opened. The recorded device gets caps already turned for the mode.
std::unique_ptr<TPrintJob> TSimulatedPrinterDriver::StartDoc(const std::string& Title,
                                                             const TDevMode& Mode) {
  if (FailStart) throw EPrinter("The simulated printer failed to open the job");
  Jobs.push_back({Title, Mode, std::make_shared<TRecordingDevice>(Caps(Mode))});
  return std::make_unique<TSimulatedJob>(Jobs.back(), FailEnd);
}

// ---- PDF jobs ------------------------------------------------------------------------------

namespace {

QPageLayout LayoutFor(const TDevMode& Mode) {
  double w, h;
  PaperInches(Mode, w, h);
  // The page size is given upright and the orientation turns it. Margins are zero in full page
  // mode so that the painter's origin is the corner of the sheet; the device adds its own offset
  // for a printable area.
  QPageLayout layout(
      QPageSize(QSizeF(w, h), QPageSize::Inch, QString(), QPageSize::ExactMatch),
      Mode.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait,
      QMarginsF(0, 0, 0, 0));
  layout.setMode(QPageLayout::FullPageMode);
  return layout;
}

// The user's words for a PDF file that could not be written.
// Errno is the system's error of the write that failed, when known: Qt
// gives no reason for a write cut short (as by a file size limit).
std::string NotWritten(const QFileDevice& File, const QString& Name, int Errno = 0) {
  // A full disk is assumed when Qt reports a resource error or the system ENOSPC; the block below
  // replaces this reason in other cases.
  std::string reason = "the disk is full";
  if (File.error() != QFileDevice::ResourceError && Errno != ENOSPC) {
    QString said = File.errorString();
    if (Errno != 0 && (said.isEmpty() || said == "Unknown error"))
      said = QString::fromLocal8Bit(std::strerror(Errno));
    if (said.isEmpty() || File.error() == QFileDevice::NoError) said = "it could not be completed";
    // The reason is put into the middle of a sentence, so its capital is lowered, but only before
    // a small letter: "Permission denied" becomes "permission denied", while "I/O error" keeps its
    // capital.
    if (said.size() > 1 && said.at(1).isLower()) said[0] = said.at(0).toLower();
    reason = FromQString(said);
  }
  return FormatMessage(PlatformMessages::PatternNotWritten, reason,
                       FromQString(QDir::toNativeSeparators(Name)));
}

// Pages drawn with Qt into a PDF file at the printer's resolution; each page
// takes the size and orientation of the device mode in force when it starts.
// The file is written beside its name and takes the name only when every
// byte of it is on the disk, so a failed or dropped job leaves no half file.
class TPdfJobDevice : public TPainterDevice {
 public:
  // The order of members matters: the writer writes into the file and the painter draws on the
  // writer, so they are destroyed painter first and file last. Construction throws EPrinter when
  // the file cannot be opened or painting cannot begin.
  struct TSurface {
    QString Name;
    QSaveFile File;
    QPdfWriter Writer;
    QPainter Painter;
    TSurface(const QString& AName, const QString& Title, const TDevMode& Mode, int Dpi)
        : Name(AName), File(AName), Writer(&File) {
      if (!File.open(QIODevice::WriteOnly)) throw EPrinter(NotWritten(File, Name));
      // Resolution and layout are set before the painter begins, since beginning opens the first
      // page with them.
      Writer.setResolution(Dpi);
      Writer.setTitle(Title);
      Writer.setCreator("Kerfline Pattern Printer");
      Writer.setPageLayout(LayoutFor(Mode));
      if (!Painter.begin(&Writer))
        throw EPrinter(FormatMessage(PlatformMessages::CannotWriteFile, FromQString(Name)));
    }
  };
  TPdfJobDevice(std::unique_ptr<TSurface> S, const TDeviceCaps& Caps,
                std::function<TDeviceCaps(const TDevMode&)> CapsOf)
      : TPainterDevice(&S->Painter, Caps), FSurface(std::move(S)), FCapsOf(std::move(CapsOf)) {
    // Drawing coordinates start at the printable corner, whereas the PDF page starts at the corner
    // of the sheet. With offsets of 150, a point at (0,0) lands at (150,150) on the page.
    SetDeviceOffset(Caps.PhysicalOffsetX, Caps.PhysicalOffsetY);
  }
  // A job destroyed without Commit leaves no file. Drop also finishes the base's painter here,
  // while the surface still exists.
  ~TPdfJobDevice() override { Drop(); }

  int StartPage() override {
    // The painter opened the first page when it began, so only the second and later calls add one.
    if (FPages++ > 0) FSurface->Writer.newPage();
    Reapply();
    return 1;
  }
  int EndPage() override { return 1; }
  // To be called between pages: the writer applies a new layout at the next newPage, while the
  // caps and offset change at once. The caps come from the driver the job was started with.
  bool ResetDC(const TDevMode& Mode) override {
    FSurface->Writer.setPageLayout(LayoutFor(Mode));
    FCaps = FCapsOf(Mode);
    SetDeviceOffset(FCaps.PhysicalOffsetX, FCaps.PhysicalOffsetY);
    return true;
  }
  // Ends the document and puts the file under its name, checked to the last
  // byte; fails with the reason when any write, the flush or the rename did.
  void Commit() {
    if (FEnded) return;
    // Must come first, because ending the painter writes the rest of the document. After that, pos
    // is the full length handed to the file, including bytes still in its buffer.
    End();
    QSaveFile& file = FSurface->File;
    const qint64 written = file.pos();
    // Flushed and measured before the rename: a commit reports a write that
    // failed while the last buffer was flushed only after the empty file
    // has taken the name.
    errno = 0;
    const bool flushed = file.flush();
    // Read right after the flush, before another call can change errno.
    const int error = errno;
    if (!flushed || file.error() != QFileDevice::NoError) {
      const std::string why = NotWritten(file, FSurface->Name, error);
      file.cancelWriting();
      throw EPrinter(why);
    }
    const qint64 onDisk = file.size();
    // An empty document counts as a failure too. If 52000 bytes were handed over and 49152 are on
    // the disk, the file is cancelled and the message names both numbers.
    if (written <= 0 || onDisk != written) {
      file.cancelWriting();
      throw EPrinter(FormatMessage(PlatformMessages::PatternNotWritten,
                                   "only " + std::to_string(std::max<qint64>(onDisk, 0)) +
                                       " of its " + std::to_string(written) +
                                       " bytes reached the disk",
                                   FromQString(QDir::toNativeSeparators(FSurface->Name))));
    }
    // Puts the finished file under its final name, replacing an earlier one.
    if (!file.commit()) throw EPrinter(NotWritten(file, FSurface->Name));
  }
  // Ends the document and leaves nothing under its name.
  void Drop() {
    // Does nothing after a Commit, successful or not, since a failed one has already cancelled the
    // file where that was needed.
    if (FEnded) return;
    End();
    FSurface->File.cancelWriting();
  }

 private:
  void End() {
    // Set before the work, so the destructor's Drop does not end the document again when Commit
    // has thrown.
    FEnded = true;
    if (FSurface->Painter.isActive()) {
      // The saved painter states are restored while the painter is still active; only then is it
      // ended.
      Finish();
      FSurface->Painter.end();
    }
  }
  std::unique_ptr<TSurface> FSurface;
  std::function<TDeviceCaps(const TDevMode&)> FCapsOf;
  int FPages = 0;
  bool FEnded = false;
};

class TPdfJob : public TPrintJob {
 public:
  TPdfJob(const std::string& File, const std::string& Title, const TDevMode& Mode,
          const TPrinterDriver& Driver, TPdfJobDone OnDone)
      : FFile(File), FOnDone(std::move(OnDone)) {
    const TDeviceCaps caps = Driver.Caps(Mode);
    // Keeps a reference to the driver for later mode changes, so the driver must outlive the job.
    // The writer gets the driver's own resolution, which makes one device pixel one unit of the
    // page.
    auto capsOf = [&Driver](const TDevMode& M) { return Driver.Caps(M); };
    FDevice = std::make_unique<TPdfJobDevice>(
        std::make_unique<TPdfJobDevice::TSurface>(ToQString(File), ToQString(Title), Mode,
                                                  caps.LogPixelsX),
        caps, capsOf);
    FDevice->StartPage();
  }
  TDevice* Device() override { return FDevice.get(); }
  void EndDoc() override {
    FDevice->Commit();  // a file that is not whole goes nowhere
    // Reached only when Commit did not throw, so the callback can count on a complete file under
    // its name. What happens to that file next is the callback's affair.
    FOnDone(FFile, Report);
  }
  void Abort() override { FDevice->Drop(); }

 private:
  TPrintRunMemory FMemory;  // first made, last gone: the writer's pages come and go within it
  std::string FFile;
  TPdfJobDone FOnDone;
  std::unique_ptr<TPdfJobDevice> FDevice;
};

}  // namespace

// Changes malloc's settings for the whole process while a print run lasts. Blocks below 32 MiB
// then come from the heap and can be reused instead of being mapped and returned one by one, and
// up to 64 MiB of free heap is kept. FSet remembers the choice, so the destructor matches it even
// if Enabled changes meanwhile.
TPrintRunMemory::TPrintRunMemory() : FSet(Enabled) {
  if (!FSet) return;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

TPrintRunMemory::~TPrintRunMemory() {
  if (!FSet) return;
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
  // Hands the free heap that was held during the run back to the system.
  malloc_trim(0);
}

// Opens the file at once and throws EPrinter if that fails. The caller owns the job; the driver is
// only referred to and must last as long as the job does.
std::unique_ptr<TPrintJob> StartPdfJob(const std::string& File, const std::string& Title,
                                       const TDevMode& Mode, const TPrinterDriver& Driver,
                                       TPdfJobDone OnDone) {
  return std::make_unique<TPdfJob>(File, Title, Mode, Driver, std::move(OnDone));
}

std::string TPdfPrinterDriver::DefaultFile() {
  const QString given = qEnvironmentVariable("KERFLINE_PDF_FILE");
  // A path given in the environment is used whole, without the folder or the name built below.
  if (!given.isEmpty()) return FromQString(given);
  QString name = ToQString(DocumentName).trimmed();
  // A slash would be taken for a folder: a document called "Skirt 3/4" is saved as "Skirt
  // 3_4.pdf".
  name.replace('/', '_');
  if (name.isEmpty()) name = "pattern";
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The documents folder is made when it is missing, as on a new account.
  if (folder.isEmpty() || !QDir().mkpath(folder)) folder = QDir::homePath();
  return FromQString(QDir(folder).filePath(name + ".pdf"));
}

TDevMode TPdfPrinterDriver::DefaultDevMode() const {
  TDevMode m;
  m.dmDeviceName = PrinterName;
  m.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR;
  return m;
}

TDeviceCaps TPdfPrinterDriver::Caps(const TDevMode& Mode) const {
  return SheetCaps(Mode, 600, 0, 0, 0, 0);  // a file prints to the edge
}

// The file is sought in a fixed order: OutputFile, then the environment, then a question to the
// user. A null result means that the user declined, which BeginDoc treats as no job; having no
// name and no way to ask is an error. A name typed into the dialog is not stored, so the next job
// asks again.
std::unique_ptr<TPrintJob> TPdfPrinterDriver::StartDoc(const std::string& Title,
                                                       const TDevMode& Mode) {
  std::string file = OutputFile;
  if (file.empty()) file = FromQString(qEnvironmentVariable("KERFLINE_PDF_FILE"));
  // The file dialog needs a widget application; under a plain QCoreApplication, or none, the
  // question is skipped.
  if (file.empty() && AskForFile && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    file = FromQString(QFileDialog::getSaveFileName(QApplication::activeWindow(), "Print to File",
                                                    ToQString(DefaultFile()), "PDF files (*.pdf)"));
    if (file.empty()) return nullptr;  // the user chose not to print
  }
  if (file.empty()) throw EPrinter(PlatformMessages::NoPrintFile);
  return StartPdfJob(file, Title, Mode, *this,
                     [](const std::string& File, const TJobReporter& Report) {
                       if (Report) Report({joPrinted, PrinterName, "Saved as " + File + "."});
                     });
}

// ---- The printer ---------------------------------------------------------------------------

TPrinter::TPrinter() = default;
TPrinter::~TPrinter() {
  // The canvas may still point at the job's device, so it goes first.
  FCanvas.reset();
  FJob.reset();
}

void TPrinter::EnsureLoaded() {
  if (!FLoaded) RequestSystemPrinters();
}

// Asks the print server and waits for the answer, unlike RequestSystemPrinters. The PDF printer is
// entry 0 and the queues follow in the server's order.
void TPrinter::LoadSystemPrinters() {
  std::vector<std::unique_ptr<TPrinterDriver>> drivers;
  drivers.push_back(std::make_unique<TPdfPrinterDriver>());
  int defaultIndex = 0;
  bool server = true;
  std::vector<TCupsQueue> queues = CupsQueues(&server);
  if (!server && !FNoServerSaid) {
    FNoServerNotice = true;
    FNoServerMessage = "No print server is running: printing goes to a PDF file.";
  }
  for (auto& queue : queues) {
    // The size before the queue is added is the index it will get: behind the PDF printer, the
    // second queue has index 2.
    if (queue.IsDefault) defaultIndex = static_cast<int>(drivers.size());
    drivers.push_back(std::move(queue.Driver));
  }
  SetDrivers(std::move(drivers));
  // Set after SetDrivers, which clears FSystem and resets the index to the first entry.
  FSystem = true;
  FIndex = FDrivers.empty() ? -1 : defaultIndex;
  SayNoServer();
}

void TPrinter::RequestSystemPrinters() {
  // On the first call the PDF printer alone is put in place, so there is something to print with
  // while the server is being asked. FFollowDefault lets the server's default take over later
  // unless a choice is made first.
  if (!FSystem) {
    std::vector<std::unique_ptr<TPrinterDriver>> drivers;
    drivers.push_back(std::make_unique<TPdfPrinterDriver>());
    SetDrivers(std::move(drivers));
    FSystem = true;
    FFollowDefault = true;
  }
  if (FRequests > 0) return;  // the answer under way will do
  ++FRequests;
  // SetDrivers raises FGeneration, so an answer to a question asked before the list was replaced
  // is recognised by its older number and dropped.
  const int generation = FGeneration;
  CupsQueuesLater([this, generation](std::vector<TCupsQueue> Queues, TCupsServerState State) {
    if (generation != FGeneration) return;  // the printers were replaced since
    FRequests = 0;
    // Merging would change the list under a running job. The answer is thrown away and the server
    // asked again after a second.
    if (FPrinting) {
      // Not in the middle of a job: asked again once it has had time to end.
      QTimer::singleShot(1000, QCoreApplication::instance(), [this] {
        Application::Guard([this] {
          if (FSystem) RequestSystemPrinters();
        });
      });
      return;
    }
    MergeSystemPrinters(std::move(Queues), State == csAnswered, State == csSilent);
    // Wakes AwaitSystemPrinters when it is waiting for this answer.
    if (FAwaiting) FAwaiting->quit();
    if (OnPrintersChanged) OnPrintersChanged();
  });
}

// Waits only while an answer could still change which printer is used: a request is under way and
// nobody has chosen a printer. Events are processed meanwhile so that the answer can arrive.
// FAwaiting guards against a second wait inside the first.
void TPrinter::AwaitSystemPrinters() {
  if (!FFollowDefault || FRequests == 0 || FAwaiting || FPrinting) return;
  if (!QCoreApplication::instance()) return;
  QEventLoop loop;
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  // The server's thread gives up on a silent server after one request's time.
  bound.start(std::max(CupsRequestMilliseconds, 0) + 1000);
  FAwaiting = &loop;
  // User input is held back so that no click can change settings or start another job in the
  // middle of BeginDoc.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  FAwaiting = nullptr;
}

// Asks the server on this thread and merges the answer before returning. A list set through
// SetDrivers, or a running job, is left alone.
void TPrinter::RefreshSystemPrinters() {
  if (!FSystem || FPrinting) return;
  bool server = true;
  std::vector<TCupsQueue> queues = CupsQueues(&server);
  MergeSystemPrinters(std::move(queues), server);
}

void TPrinter::MergeSystemPrinters(std::vector<TCupsQueue> Queues, bool Answered, bool Silent) {
  // The name is taken now, because the entries of FDrivers are moved away below.
  const std::string current = FIndex >= 0 ? FDrivers[static_cast<size_t>(FIndex)]->Name() : "";
  if (!Answered && !FNoServerSaid) {
    FNoServerNotice = true;
    FNoServerMessage = Silent ? "The print server does not answer: printing goes to a PDF file."
                              : "No print server is running: printing goes to a PDF file.";
  }
  std::vector<std::unique_ptr<TPrinterDriver>> drivers;
  std::vector<std::unique_ptr<TDevMode>> modes;
  // The one that is still installed keeps its driver and its device mode,
  // at the same address.
  auto take = [&](std::unique_ptr<TPrinterDriver> Fresh) {
    const std::string name = Fresh->Name();
    // Entries already taken are null and skipped. Driver and mode are moved together, since
    // FDrivers and FModes must match index by index.
    for (size_t i = 0; i < FDrivers.size(); ++i)
      if (FDrivers[i] && FDrivers[i]->Name() == name) {
        drivers.push_back(std::move(FDrivers[i]));
        modes.push_back(std::move(FModes[i]));
        return;
      }
    modes.push_back(std::make_unique<TDevMode>(Fresh->DefaultDevMode()));
    drivers.push_back(std::move(Fresh));
  };
  take(std::make_unique<TPdfPrinterDriver>());
  int defaultIndex = 0;
  for (auto& queue : Queues) {
    if (queue.IsDefault) defaultIndex = static_cast<int>(drivers.size());
    take(std::move(queue.Driver));
  }
  for (size_t i = 0; i < FDrivers.size(); ++i)
    if (FDrivers[i]) {
      // Printers that have disappeared are kept aside, not destroyed, so pointers to their drivers
      // and device modes held by callers or jobs stay valid.
      FRetired.push_back(std::move(FDrivers[i]));
      FRetiredModes.push_back(std::move(FModes[i]));
    }
  FDrivers = std::move(drivers);
  FModes = std::move(modes);
  FInfo.reset();
  FIndex = defaultIndex;
  // The server's default applies only when it answered and no choice had been made. Otherwise the
  // printer in use is looked up again by name, as its index may have moved; if it has gone, the
  // default stands.
  if (!FFollowDefault || !Answered)
    for (size_t i = 0; i < FDrivers.size(); ++i)
      if (FDrivers[i]->Name() == current) FIndex = static_cast<int>(i);
  // The default is adopted once; later merges keep the current printer.
  if (Answered) FFollowDefault = false;
  SayNoServer();
}

void TPrinter::SayNoServer() {
  if (!FNoServerNotice || !OnJobStatus) return;  // kept until someone listens
  // The flags change before the handler is called, so a handler that reports a status itself does
  // not bring up the notice again.
  FNoServerNotice = false;
  FNoServerSaid = true;
  OnJobStatus({joToFile, TPdfPrinterDriver::PrinterName, FNoServerMessage});
}

// A waiting notice about the server goes out before the status it may explain.
void TPrinter::ReportJobStatus(const TJobStatus& Status) {
  SayNoServer();
  if (OnJobStatus) OnJobStatus(Status);
}

// Replaces the whole list and selects its first entry. Unlike a merge, it destroys the old drivers
// and modes, so pointers obtained earlier from GetPrinter or Driver are no longer valid. It throws
// during a job, before anything is changed.
void TPrinter::SetDrivers(std::vector<std::unique_ptr<TPrinterDriver>> Drivers) {
  CheckNotPrinting();
  FLoaded = true;
  FSystem = false;
  FFollowDefault = false;
  // Cleared together with the new generation, so the next request is sent at once instead of
  // waiting for an answer that will be ignored.
  FRequests = 0;
  ++FGeneration;
  FInfo.reset();
  FDrivers = std::move(Drivers);
  FModes.clear();
  for (const auto& d : FDrivers) FModes.push_back(std::make_unique<TDevMode>(d->DefaultDevMode()));
  FIndex = FDrivers.empty() ? -1 : 0;
}

void TPrinter::CheckNotPrinting() const {
  if (FPrinting) throw EPrinter(PlatformMessages::PrintingInProgress);
}

// The first call starts the request to the server, so it may list the PDF printer alone;
// OnPrintersChanged tells when the queues have been added.
std::vector<std::string> TPrinter::Printers() {
  EnsureLoaded();
  std::vector<std::string> names;
  for (const auto& d : FDrivers) names.push_back(d->Name());
  return names;
}

int TPrinter::PrinterIndex() {
  EnsureLoaded();
  return FIndex;
}

// Accepts -1 for no printer. Choosing an index returns that printer to its default mode and clears
// its dialog options, even when it was already selected.
void TPrinter::SetPrinterIndex(int Index) {
  EnsureLoaded();
  CheckNotPrinting();
  if (Index < -1 || Index >= static_cast<int>(FDrivers.size()))
    throw EPrinter(PlatformMessages::PrinterNotValid);
  FFollowDefault = false;
  FIndex = Index;
  if (Index >= 0) {
    TPrinterDriver& d = *FDrivers[static_cast<size_t>(Index)];
    *FModes[static_cast<size_t>(Index)] = d.DefaultDevMode();
    d.DialogOptions.clear();
  }
  FInfo.reset();
}

TPrinterDriver* TPrinter::Driver() {
  EnsureLoaded();
  if (FIndex < 0) throw EPrinter(PlatformMessages::NoDefaultPrinter);
  return FDrivers[static_cast<size_t>(FIndex)].get();
}

TDevMode& TPrinter::CurrentMode() {
  Driver();  // fails without a printer
  return *FModes[static_cast<size_t>(FIndex)];
}

// DevMode points at the record in use, not at a copy, so changes made through it take effect for
// the next job.
void TPrinter::GetPrinter(std::string& Device, std::string& DriverName, std::string& Port,
                          TDevMode*& DevMode) {
  TPrinterDriver* d = Driver();
  Device = d->Name();
  DriverName = d->DriverName();
  Port = d->Port();
  DevMode = &CurrentMode();
}

// Selects by exact name and throws for an unknown one before changing anything. With a mode given,
// the settings are copied into the printer's own record; with null it returns to the driver's
// defaults and its dialog options are cleared.
void TPrinter::SetPrinter(const std::string& Device, const TDevMode* DevMode) {
  EnsureLoaded();
  CheckNotPrinting();
  int found = -1;
  for (size_t i = 0; i < FDrivers.size(); ++i)
    if (FDrivers[i]->Name() == Device) found = static_cast<int>(i);
  if (found < 0) throw EPrinter(PlatformMessages::PrinterNotValid);
  // Another printer, or settings for one, chosen: that choice stands when
  // the server's default arrives.
  if (found != FIndex || DevMode) FFollowDefault = false;
  FIndex = found;
  FInfo.reset();
  TDevMode& mode = *FModes[static_cast<size_t>(found)];
  // Assigned in place: whoever holds the record keeps a good one.
  if (DevMode) {
    // The caller may pass the very record it got from GetPrinter, in which case there is nothing
    // to copy.
    if (DevMode != &mode) mode = *DevMode;
  } else {
    mode = FDrivers[static_cast<size_t>(found)]->DefaultDevMode();
    FDrivers[static_cast<size_t>(found)]->DialogOptions.clear();
  }
}

TDevMode* TPrinter::LockDevMode() {
  ++FLocks;
  return &CurrentMode();
}

void TPrinter::UnlockDevMode() {
  if (FLocks > 0) --FLocks;
}

// During a job this is the device being printed on; otherwise it is a measuring device for the
// current settings. Comparing caps catches changes made directly in the device mode, such as a new
// orientation, but then replaces the device, so the pointer should be fetched again after a
// change.
TDevice* TPrinter::Handle() {
  if (FPrinting && FJob) return FJob->Device();
  const TDeviceCaps caps = Driver()->Caps(CurrentMode());
  if (!FInfo || !(caps == FInfoCaps)) {
    FInfo = std::make_unique<TMeasuringDevice>(caps);
    FInfoCaps = caps;
  }
  return FInfo.get();
}

namespace {
class TPrinterCanvas : public TCanvas {
 public:
  explicit TPrinterCanvas(TPrinter* Owner) : FOwner(Owner) {}

 protected:
  // Drawing outside a job raises an error here instead of reaching a canvas without a device.
  void CheckDevice() override {
    if (!FOwner->Printing()) throw EPrinter(PlatformMessages::NotPrinting);
    TCanvas::CheckDevice();
  }

 private:
  TPrinter* FOwner;
};
}  // namespace

TCanvas* TPrinter::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TPrinterCanvas>(this);
  return FCanvas.get();
}

TPrinterOrientation TPrinter::Orientation() {
  // Any value other than portrait counts as landscape.
  return CurrentMode().dmOrientation == DMORIENT_PORTRAIT ? poPortrait : poLandscape;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  CheckNotPrinting();
  TDevMode& m = CurrentMode();
  m.dmOrientation = Value == poPortrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  m.dmFields |= DM_ORIENTATION;
}

// Waits for the default printer before choosing the driver, then opens the job and attaches the
// canvas. FPrinting is set last, so a failure on the way leaves the printer ready for another
// attempt. Callers must check afterwards whether printing began, because a declined file dialog
// returns without an error.
void TPrinter::BeginDoc() {
  CheckNotPrinting();
  AwaitSystemPrinters();
  TPrinterDriver* d = Driver();
  SayNoServer();
  FAborted = false;
  FPageNumber = 1;
  FJob = d->StartDoc(FTitle, CurrentMode());
  if (!FJob) {  // the user declined (e.g. no file chosen)
    FAborted = true;
    return;
  }
  FJob->Report = [this](const TJobStatus& Status) { ReportJobStatus(Status); };
  // The one canvas starts the job with default pen, brush and font, as a new
  // device context has; whoever holds it keeps a good pointer.
  TCanvas* canvas = Canvas();
  const TPen pen;
  const TBrush brush;
  const TFont font;
  canvas->SetPen(&pen);
  canvas->SetBrush(&brush);
  canvas->SetFont(&font);
  canvas->SetDevice(FJob->Device());
  FPrinting = true;
}

void TPrinter::NewPage() {
  if (!FPrinting) throw EPrinter(PlatformMessages::NotPrinting);
  TDevice* dev = FJob->Device();
  // The old page must be closed before the next is started. The canvas keeps its device, so
  // holders of the canvas go on drawing with the same pointer.
  dev->EndPage();
  dev->StartPage();
  ++FPageNumber;
  Canvas()->Refresh();
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter(PlatformMessages::NotPrinting);
  // The state is cleared and the job moved to a local before it is ended, because ending can
  // throw, as when a PDF is incomplete. The printer is then free for the next job, and the canvas
  // no longer points at the device destroyed with this one.
  FPrinting = false;
  std::unique_ptr<TPrintJob> job = std::move(FJob);
  Canvas()->SetDevice(nullptr);
  if (!FAborted) job->EndDoc();
}

// Takes the same steps as EndDoc but discards the job. A later EndDoc throws NotPrinting, since
// FPrinting is already false.
void TPrinter::Abort() {
  if (!FPrinting) throw EPrinter(PlatformMessages::NotPrinting);
  FPrinting = false;
  FAborted = true;
  std::unique_ptr<TPrintJob> job = std::move(FJob);
  Canvas()->SetDevice(nullptr);
  job->Abort();
}

namespace {
// A replacement set by SetPrinter; it is not owned here. Null means the built-in printer.
TPrinter* InUse = nullptr;
}  // namespace

TPrinter* Printer() {
  static TPrinter printer;
  return InUse ? InUse : &printer;
}

// Returns the printer in use before, so a caller can put it back afterwards. Passing null goes
// back to the built-in one.
TPrinter* SetPrinter(TPrinter* Value) {
  TPrinter* before = Printer();
  InUse = Value;
  return before;
}

// ---- Print dialog ------------------------------------------------------------------------

void SetPaperOf(TDevMode& Mode, const QPageSize& Size) {
  const QSizeF mm = Size.size(QPageSize::Millimeter);
  SetPaperMillimetres(Mode, mm.width(), mm.height());
}

QPageSize PageSizeOf(const TDevMode& Mode) {
  double w, h;
  PaperMillimetres(Mode, w, h);
  // Fuzzy matching turns a size close to a standard one into that standard size, so the dialog can
  // show it by name.
  return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

namespace {

// The job options Qt's print dialog keeps for CUPS, as name and value pairs
// (a property of the print engine that Qt's own dialog and engine share).
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// What the user chose in the dialog among the options that would otherwise
// be set to keep the pattern at its size.
TJobOptions ChosenSizeOptions(QPrinter& Printer) {
  TJobOptions chosen;
  const QStringList pairs = Printer.printEngine()->property(CupsOptionsKey).toStringList();
  // Names and values alternate in the list, hence the step of two; a last name without a value is
  // ignored. Options other than the four listed are left behind.
  for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
    if (QStringList{"number-up", "number-up-layout", "mirror", "fit-to-page"}.contains(pairs[i]))
      chosen.emplace_back(FromQString(pairs[i]), FromQString(pairs[i + 1]));
  return chosen;
}

bool Installed(TPrinter& Printer, const std::string& Name) {
  const auto names = Printer.Printers();
  return std::find(names.begin(), names.end(), Name) != names.end();
}

}  // namespace

bool TPrintDialog::Execute() {
  TPrinter& printer = *Printer();
  // Queues added since the program started are asked for; the dialog itself
  // lists them as they are now, and one chosen there is read below.
  if (printer.SystemPrinters()) printer.RequestSystemPrinters();
  // A runner set from outside replaces the dialog entirely, and its result is returned as it is.
  if (Runner) return Runner(printer);
  // The toolkit's dialog asks the print server on this thread and waits
  // for its answers without a limit: a server not known to answer is kept
  // from it, and the dialog offers the PDF printer.
  const TCupsServerHidden hidden(!CupsServerAnswered());

  std::string device, driver, port;
  TDevMode* mode = nullptr;
  printer.GetPrinter(device, driver, port, mode);
  QPrinter qp(QPrinter::HighResolution);
  const bool toFile = device == TPdfPrinterDriver::PrinterName;
  if (toFile) {
    qp.setOutputFormat(QPrinter::PdfFormat);
    qp.setOutputFileName(ToQString(TPdfPrinterDriver::DefaultFile()));
  } else {
    qp.setPrinterName(ToQString(device));
  }
  // The dialog opens with the current mode's settings, so accepting it untouched keeps them.
  qp.setPageSize(PageSizeOf(*mode));
  qp.setPageOrientation(mode->dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait);
  qp.setCopyCount(mode->dmCopies);
  qp.setColorMode(mode->dmColor == DMCOLOR_COLOR ? QPrinter::Color : QPrinter::GrayScale);
  QPrintDialog dialog(&qp, QApplication::activeWindow());
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (toFile) {
    // The dialog picks the system's default even for a PDF printer: the
    // file printer chosen last time is offered again, once the dialog has
    // filled its list (the file printer is its last entry).
    QTimer::singleShot(0, &dialog, [&dialog] {
      auto* list = dialog.findChild<QComboBox*>("printers");
      if (!list || list->count() == 0) return;
      int file = list->findText(TPdfPrinterDriver::PrinterName);
      if (file < 0) file = list->count() - 1;
      list->setCurrentIndex(file);
    });
  }
  // Cancelling leaves the selected printer's settings as they were.
  if (dialog.exec() != QDialog::Accepted) return false;

  // The printer and settings chosen become current.
  const bool chosenFile = qp.outputFormat() == QPrinter::PdfFormat;
  // The mode pointer is still good after the dialog: a merge that ran meanwhile keeps or retires
  // the record but does not destroy it.
  TDevMode chosen = *mode;
  const std::string name =
      chosenFile ? std::string(TPdfPrinterDriver::PrinterName) : FromQString(qp.printerName());
  if (!Installed(printer, name)) printer.RefreshSystemPrinters();  // added while it was open
  if (name != device) {
    // Another printer starts from its own defaults, so settings the dialog does not cover are not
    // carried over from the previous one. A name that is still unknown after the refresh makes
    // this throw.
    printer.SetPrinter(name, nullptr);
    printer.GetPrinter(device, driver, port, mode);
    chosen = *mode;
  }
  // The paper's sides are sorted on storing, so the orientation has to be taken separately from
  // the layout.
  SetPaperOf(chosen, qp.pageLayout().pageSize());
  chosen.dmOrientation = qp.pageLayout().orientation() == QPageLayout::Landscape
                             ? DMORIENT_LANDSCAPE
                             : DMORIENT_PORTRAIT;
  chosen.dmCopies = static_cast<int16_t>(std::max(1, qp.copyCount()));
  chosen.dmColor = qp.colorMode() == QPrinter::Color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  chosen.dmDuplex = qp.duplex() == QPrinter::DuplexLongSide    ? DMDUP_VERTICAL
                    : qp.duplex() == QPrinter::DuplexShortSide ? DMDUP_HORIZONTAL
                                                               : DMDUP_SIMPLEX;
  printer.SetPrinter(name, &chosen);
  // Set after SetPrinter and even when empty, so options from an earlier dialog do not linger:
  // SetPrinter leaves them alone when a mode is given.
  printer.Driver()->DialogOptions = chosenFile ? TJobOptions() : ChosenSizeOptions(qp);
  if (chosenFile)
    if (auto* pdf = dynamic_cast<TPdfPrinterDriver*>(printer.Driver()))
      pdf->OutputFile = FromQString(qp.outputFileName());
  return true;
}
