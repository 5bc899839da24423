// The main window's pattern as geometry: Export Pattern…, the narrowest
// bridge and the cut check's marks over the preview pane.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTextDocument>

#include <cstdio>
#include <optional>

#include "Application.h"
#include "ControlPeers.h"
#include "PatternSlabCheck.h"
#include "PatternPages.h"
#include "PatternUnits.h"
#include "PvPrinter.h"
#include "QtBridge.h"
#include "Settings.h"
#include "SysBase.h"
#include "SawSettings.h"
#include "Unit1.h"

namespace {

// Instrumented builds run the checks many times slower: the advice's time
// limits grow with them.
#if defined(__SANITIZE_ADDRESS__)
constexpr double Slower = 10;
#else
constexpr double Slower = 1;
#endif

// Red rings over the preview's paper where the cut check found a fault: on
// the screen only, never on a page that prints or exports.
class TCutMarks : public QWidget {
 public:
  TCutMarks(QWidget* Paper, TForm1* Form) : QWidget(Paper), FForm(Form) {
    setObjectName("CutMarks");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(Paper->rect());
    Paper->installEventFilter(this);
    show();
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == parent() && Event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    Application::Guarded([this] { PaintMarks(); })();
  }

 private:
  void PaintMarks() {
    // Marks of the text before the last change would stand in the wrong place.
    if (FForm->CutCheckPending()) return;
    TPvPaperImage* paper = FForm->PvPreview1->PaperImage();
    const std::vector<Pattern::TCutMark> rings = FForm->RingsOnPage(FForm->PvPreview1->CurrentPage());
    if (!paper || rings.empty()) return;
    const TRect r = paper->PaperRect();
    const Pattern::TSheetFrame& frame = FForm->SheetPlan().Frame;
    const double kx = static_cast<double>(r.Right - r.Left) / frame.PageWidth;
    const double ky = static_cast<double>(r.Bottom - r.Top) / frame.PageHeight;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    p.setPen(QPen(QColor(220, 0, 0), 2));
    p.setBrush(QColor(255, 0, 0, 40));
    for (const Pattern::TCutMark& m : rings) {
      const QPointF c(r.Left + m.X * kx, r.Top + m.Y * ky);
      p.drawEllipse(c, m.Radius * kx, m.Radius * ky);
    }
  }
  TForm1* FForm;
};

// The export window: the kind of file, the outline option and where it goes.
class TExportDialog : public QDialog {
 public:
  TExportDialog(QWidget* Parent, const TForm1::TExportChoice& Proposed) : QDialog(Parent) {
    setObjectName("ExportDialog");
    setWindowTitle("Export Pattern");
    Kind = new QComboBox(this);
    Kind->setObjectName("ExportKind");
    Kind->addItem("SVG drawing (outline as paths)");
    Kind->addItem("DXF drawing (closed polylines, mm)");
    Kind->addItem("PDF, the sheets as printed");
    Kind->addItem("PDF, one page the pattern's size");
    Outline = new QCheckBox("&Outline only (a 0.1 mm line, no fill)", this);
    Outline->setObjectName("ExportOutline");
    // A laser or a knife takes its kerf: the outline is moved outward by
    // half of it, so the parts come out at the size drawn.
    Kerf = new QDoubleSpinBox(this);
    Kerf->setObjectName("ExportKerf");
    Kerf->setRange(0, Pattern::ToMillimetres(Pattern::MaxKerf));
    Kerf->setDecimals(2);
    Kerf->setSingleStep(0.05);
    Kerf->setSuffix(" mm");
    Kerf->setSpecialValueText("None");
    Kerf->setValue(Pattern::ToMillimetres(Proposed.Kerf));
    File = new QLineEdit(QString::fromStdString(Proposed.File), this);
    File->setObjectName("ExportFile");
    File->setMinimumWidth(360);
    auto* browse = new QPushButton("&Browse\u2026", this);
    auto* where = new QHBoxLayout;
    where->addWidget(File, 1);
    where->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow("&Type:", Kind);
    form->addRow("", Outline);
    auto* kerfLabel = new QLabel("&Kerf:", this);
    kerfLabel->setBuddy(Kerf);
    form->addRow(kerfLabel, Kerf);
    auto* fileLabel = new QLabel("&File:", this);
    fileLabel->setBuddy(File);
    form->addRow(fileLabel, where);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&Export");
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
    Kind->setCurrentIndex(IndexOf(Proposed));
    Outline->setChecked(Proposed.OutlineOnly);
    KindChanged();
    connect(Kind, &QComboBox::currentIndexChanged, this, Application::Guarded([this] { KindChanged(); }));
    connect(browse, &QPushButton::clicked, this, Application::Guarded([this] { Browse(); }));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }

  TForm1::TExportChoice Choice() const {
    TForm1::TExportChoice c;
    c.File = File->text().trimmed().toStdString();
    const int i = Kind->currentIndex();
    c.Kind = i == 0 ? Pattern::ekSvg : i == 1 ? Pattern::ekDxf : Pattern::ekPdf;
    c.SheetsAsPrinted = i == 2;
    c.OutlineOnly = Outline->isEnabled() && Outline->isChecked();
    c.Kerf = Kerf->isEnabled() ? Pattern::FromMillimetres(Kerf->value()) : 0;
    return c;
  }

 private:
  static int IndexOf(const TForm1::TExportChoice& C) {
    if (C.Kind == Pattern::ekSvg) return 0;
    if (C.Kind == Pattern::ekDxf) return 1;
    return C.SheetsAsPrinted ? 2 : 3;
  }
  void KindChanged() {
    const TForm1::TExportChoice c = Choice();
    Outline->setEnabled(c.Kind == Pattern::ekSvg || (c.Kind == Pattern::ekPdf && !c.SheetsAsPrinted));
    // The sheets show the pattern as drawn, to be cut along its line.
    Kerf->setEnabled(c.Kind != Pattern::ekPdf || !c.SheetsAsPrinted);
    // The file's extension follows the kind.
    QFileInfo info(File->text());
    const QString ext = Pattern::ExportExtension(c.Kind);
    if (!File->text().isEmpty() && info.suffix().toLower() != ext)
      File->setText(QDir(info.path()).filePath(info.completeBaseName() + "." + ext));
  }
  void Browse() {
    const QString ext = Pattern::ExportExtension(Choice().Kind);
    const QString chosen = QFileDialog::getSaveFileName(
        this, "Export Pattern", File->text(), QString("%1 files (*.%2)").arg(ext.toUpper(), ext));
    if (!chosen.isEmpty()) File->setText(chosen);
  }
  QComboBox* Kind;
  QCheckBox* Outline;
  QDoubleSpinBox* Kerf;
  QLineEdit* File;
};

}  // namespace

void TForm1::ExportPattern1Click() {
  if (FPrintRunning) return;
  if (QString::fromStdString(FShape.Spec().Text).trimmed().isEmpty()) {
    ShowStatus("Type a name first.");
    return;
  }
  if (const std::string lacked = LackedCharacter(); !lacked.empty()) {
    ShowStatus(QString::fromStdString(lacked));
    return;
  }
  QSettings settings = KerflineSettings();
  const QString folder = StartFolder("export/folder");
  TExportChoice proposed;
  const QString kind = settings.value("export/kind", "svg").toString();
  proposed.Kind = kind == "dxf" ? Pattern::ekDxf : kind.startsWith("pdf") ? Pattern::ekPdf : Pattern::ekSvg;
  proposed.SheetsAsPrinted = kind != "pdf-page";
  proposed.OutlineOnly = settings.value("export/outline", false).toBool();
  proposed.Kerf = std::clamp(Pattern::FromMillimetres(settings.value("export/kerf", 0.0).toDouble()), 0.0,
                             Pattern::MaxKerf);
  proposed.File = QDir(folder)
                      .filePath(QString::fromStdString(
                          Pattern::DefaultExportName(FShape.Spec().Text, proposed.Kind)))
                      .toStdString();
  std::optional<TExportChoice> choice;
  if (ExportPrompt) {
    choice = ExportPrompt(proposed);
  } else {
    TExportDialog dialog(this, proposed);
    if (dialog.exec() == QDialog::Accepted) choice = dialog.Choice();
  }
  if (!choice || choice->File.empty()) return;
  ExportPattern(*choice);
  settings.setValue("export/folder", QFileInfo(QString::fromStdString(choice->File)).absolutePath());
  settings.setValue("export/kind", choice->Kind == Pattern::ekSvg   ? "svg"
                                   : choice->Kind == Pattern::ekDxf ? "dxf"
                                   : choice->SheetsAsPrinted        ? "pdf-sheets"
                                                                    : "pdf-page");
  settings.setValue("export/outline", choice->OutlineOnly);
  settings.setValue("export/kerf", Pattern::ToMillimetres(choice->Kerf));
  ShowStatus(QString("Exported %1.").arg(QString::fromStdString(choice->File)));
}

void TForm1::ExportPattern(const TExportChoice& Choice) {
  if (FNames) throw Exception("The names list is written from its own window.");
  WriteJob(Choice);
}

std::vector<std::string> TForm1::WriteJob(const TExportChoice& Choice, const Pattern::TNamesProgress& Progress) {
  if (FPrintRunning || Printer()->Printing()) throw Exception("Printing in progress");
  // A pagination put off by a print run would leave the job behind the editor.
  if (FPaginationPending) {
    FPaginationPending = false;
    Paginate();
  }
  return Pattern::WriteJob(Job(), Choice, Progress);
}

std::string TForm1::LackedCharacter() const {
  return Pattern::LackedCharacter(FShape.Spec().Text, FShape.Spec());
}

namespace {
// A width for the saw, asked in the window's unit: from Prompt when it is set
// (tests), else a dialog titled Title whose label ends "in millimetres:" or
// "in inches:". In hundredths of a millimetre; nothing when cancelled.
std::optional<double> AskSawWidth(QWidget* Parent, const TForm1::TWidthPrompt& Prompt, const char* Title,
                                  const char* What, int Decimals, double Min, double Max, double Current,
                                  Pattern::TLengthUnit Unit) {
  const double per = Pattern::UnitLength(Unit);
  std::optional<double> wanted;
  if (Prompt) {
    wanted = Prompt(Current / per, Unit);
  } else {
    QInputDialog dialog(Parent);
    dialog.setWindowTitle(Title);
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setLabelText(QString::fromUtf8(What) +
                        (Unit == Pattern::luInches ? ", in inches:" : ", in millimetres:"));
    dialog.setDoubleDecimals(Unit == Pattern::luInches ? 3 : Decimals);
    dialog.setDoubleRange(Min / per, Max / per);
    dialog.setDoubleValue(Current / per);
    if (dialog.exec() == QDialog::Accepted) wanted = dialog.doubleValue();
  }
  if (!wanted) return std::nullopt;
  return *wanted * per;
}
}  // namespace

void TForm1::NarrowestBridge1Click() {
  if (const auto wanted = AskSawWidth(this, BridgePrompt, "Narrowest Bridge", "The narrowest joint your saw leaves whole",
                                      1, Pattern::MinBridge, Pattern::MaxBridge, FBridge, FUnit))
    SetNarrowestBridge(*wanted);
}

void TForm1::SetNarrowestBridge(double Bridge, bool Keep) {
  FBridge = std::clamp(Bridge, Pattern::MinBridge, Pattern::MaxBridge);
  if (Keep) SawSettings::KeepBridge(FBridge);
  // An other face's pattern is built for the bridge: build it anew.
  if (CutSafeFace()) Paginate();
  CheckPattern();
  NoteChange();
}

void TForm1::BladeWidth1Click() {
  if (const auto wanted = AskSawWidth(this, BladePrompt, "Blade Width", "The width of your saw blade's cut", 2,
                                      Pattern::MinBlade, Pattern::MaxBlade, FBlade, FUnit))
    SetBladeWidth(*wanted);
}

void TForm1::SetBladeWidth(double Blade, bool Keep) {
  FBlade = std::clamp(Blade, Pattern::MinBlade, Pattern::MaxBlade);
  if (Keep) SawSettings::KeepBlade(FBlade);
  // An other face's weld closes slits narrower than the blade: build it anew.
  if (CutSafeFace()) Paginate();
  CheckPattern();
  NoteChange();
}

const Pattern::TCutCheck& TForm1::CutCheck() {
  if (FCutStale) CheckPattern();
  return FCut;
}

void TForm1::CheckPattern() {
  FCheckTimer.stop();
  FCutStale = false;
  const bool hadFault = !FCut.Ok();
  // Slabs kept from the check before: a keystroke works out only what it changed.
  QElapsedTimer clock;
  clock.start();
  FCut = Pattern::QuickCheckCut(FShape, FBridge, FBlade);
  FCheckMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (!FCutMarks && (!FCut.Marks.empty() || hadFault)) {
    if (QWidget* paper = PeerWidget(PvPreview1->PaperImage())) FCutMarks = new TCutMarks(paper, this);
  }
  if (FCutMarks) FCutMarks->update();
  FAdvice = {};
  FAdviceKnown = false;
  FAdvisor.reset();
  // A character the face lacks comes first: what the check saw was drawn
  // from another face. It is said as long as the character is there.
  FLackedShown = FNames ? QString() : QString::fromStdString(LackedCharacter());
  // The search's checks cost more than this one: after a slow check (a long
  // name) the window would stall on each of them.
  if (FCut.Ok() || !FLackedShown.isEmpty() || FCheckMs > AdviceCheckMs * Slower)
    FAdviceTimer.stop();
  else
    FAdviceTimer.start(AdvicePauseMs);
  MarkEditorLetters();
  UpdatePatternMessage();
}

void TForm1::AdviseCut() {
  FAdviceTimer.stop();
  if (FCutStale || FCut.Ok()) {
    FAdvisor.reset();
    return;
  }
  // One check of the search at a time, between the window's events: a key
  // pressed meanwhile is taken at once and ends the search.
  if (!FAdvisor) {
    FAdvisor = std::make_unique<Pattern::TCutAdvisor>(FShape, FCut);
    FAdviceMs = FAdviceStepMs = 0;
  }
  QElapsedTimer clock;
  clock.start();
  const bool more = FAdvisor->Step();
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  FAdviceMs += ms;
  FAdviceStepMs = std::max(FAdviceStepMs, ms);
  if (ms > AdviceStepMs * Slower) {
    // Larger sizes cost more still: no advice rather than a stalling window.
    FAdvisor.reset();
    return;
  }
  if (more) {
    FAdviceTimer.start(0);
    return;
  }
  FAdvice = FAdvisor->Advice();
  FAdviceKnown = true;
  FAdvisor.reset();
  UpdatePatternMessage();
}

void TForm1::MarkEditorLetters() {
  // Over the letters, never in the text's own formatting: the editor's
  // content stays exactly what was typed.
  QList<QTextEdit::ExtraSelection> marks;
  if (!FCutStale && !FNames) {
    QTextCharFormat look;
    look.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    look.setUnderlineColor(QColor(220, 0, 0));
    look.setBackground(QColor(255, 0, 0, 60));
    QTextDocument* doc = RichEdit1->document();
    const int end = doc->characterCount() - 1;
    for (const Pattern::TCutMark& m : Pattern::MarkedLetters(FCut)) {
      const int length = static_cast<int>(QString::fromStdString(m.Letter).size());
      if (m.Offset < 0 || m.Offset + length > end) continue;
      QTextEdit::ExtraSelection mark;
      mark.cursor = QTextCursor(doc);
      mark.cursor.setPosition(m.Offset);
      mark.cursor.setPosition(m.Offset + length, QTextCursor::KeepAnchor);
      mark.format = look;
      marks.push_back(mark);
    }
  }
  RichEdit1->setExtraSelections(marks);
}

std::vector<Pattern::TCutMark> TForm1::MarksOnPage(int Page) {
  std::vector<Pattern::TCutMark> marks;
  if (FNames || CutCheck().Marks.empty() || Page < 1) return marks;
  const Pattern::TSheetFrame& f = FPlan.Frame;
  double x0 = 0, y0 = 0;
  if (FOnSheets) {
    if (Page > FPlan.Count()) return marks;
    x0 = f.TextLeft + FPlan.LineX - FPlan.WindowX(Page - 1);
    y0 = f.TextTop + FPlan.LineY - FPlan.WindowY(Page - 1);
  } else {
    if (Page != 1) return marks;
    // The one-line path centres the line at the text rectangle's top.
    x0 = f.TextLeft + (f.TextWidth() - FShape.Advance()) / 2;
    y0 = f.TextTop;
  }
  for (Pattern::TCutMark m : FCut.Marks) {
    m.X += x0;
    m.Y += y0;
    // A mirrored sheet is turned over within its text rectangle.
    if (FOnSheets && FJob.Spec().Mirror) m.X = f.TextLeft + f.TextRight - m.X;
    if (m.X + m.Radius < f.TextLeft || m.X - m.Radius > f.TextRight || m.Y + m.Radius < f.TextTop ||
        m.Y - m.Radius > f.TextBottom)
      continue;
    marks.push_back(m);
  }
  return marks;
}

std::vector<Pattern::TCutMark> TForm1::RingsOnPage(int Page) {
  // One ring for each fault, as large as it and at least a few pixels at
  // the pane's zoom; rings that would overlap, or whose strokes would
  // touch, become one around both.
  constexpr double MinRadiusPx = 6, GapPx = 4;
  const TPvPaperImage* paper = PvPreview1->PaperImage();
  const TRect r = paper ? paper->PaperRect() : TRect{};
  const double pxPerUnit = static_cast<double>(r.Right - r.Left) / FPlan.Frame.PageWidth;
  if (pxPerUnit <= 0) return Pattern::MergeMarks(MarksOnPage(Page));
  return Pattern::MergeMarks(MarksOnPage(Page), MinRadiusPx / pxPerUnit, GapPx / pxPerUnit);
}
