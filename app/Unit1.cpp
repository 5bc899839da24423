#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>


#include <algorithm>
#include <cmath>
#include <functional>

#include "Application.h"
#include "Branding.h"
#include "ControlPeers.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "Icons.h"
#include "PatternSheets.h"
#include "Placement.h"
#include "QtBridge.h"
#include "Settings.h"
#include "Unit2.h"
#include "Unit3.h"

TForm1* Form1 = nullptr;

namespace {

// The window's natural (design) size.
constexpr QSize DesignSize(1000, 435);
// How long a notice stays in the status strip.
constexpr int StatusMs = 10000;

// Menus reachable from the keyboard: Alt alone enters the menu bar, and the
// access keys of the captions are underlined only while Alt is held or a
// menu is in use, so the captions otherwise look exactly as written.
class TMenuStyle : public QProxyStyle {
 public:
  explicit TMenuStyle(std::function<bool()> ShowMnemonics)
      : FShowMnemonics(std::move(ShowMnemonics)) {}
  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override {
    if (Hint == SH_MenuBar_AltKeyNavigation) return 1;
    if (Hint == SH_UnderlineShortcut) return FShowMnemonics() ? 1 : 0;
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }

 private:
  std::function<bool()> FShowMnemonics;
};

}  // namespace

std::string MainWindowCaption() {
  return std::string(Branding::ProgramName) + " V" + Branding::Version + "- " +
         Branding::WebSiteText;
}

std::string MarqueeText() {
  return std::string(Branding::ProgramName) + " " + Branding::Version +
         "  —  Type a name or pick one from Male Names or Female Names, choose a pattern font, "
         "size and colour, then print it and cut it out on your scroll saw.  —  Made by " +
         Branding::MakerName + ".";
}

std::string AboutText() {
  return std::string("<h3>") + Branding::ProgramName + " " + Branding::Version +
         "</h3><p>Prints a first name in a fretwork pattern font on a landscape Letter page, "
         "ready to glue to the board and cut out with a scroll saw.</p>"
         "<p>Type a name or pick one from the name lists, choose a pattern font, size and "
         "colour, check the page in the preview and press Print Pattern.</p><p>Made by " +
         Branding::MakerName + " &mdash; " + Branding::WebSiteText + "</p>";
}

bool TUrlStarter::Execute(std::function<void()> Failed) const {
  return Shell::OpenURL(Command, std::move(Failed));
}

TForm1::TForm1(QWidget* Parent) : QMainWindow(Parent) {
  if (!Form1) Form1 = this;
  setObjectName("Form1");
  setWindowTitle(ToQString(MainWindowCaption()));
  setWindowIcon(Icons::Application());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(ColorToRGB(clBtnFace)));
  setPalette(pal);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Panel1 = new QFrame(central);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(41);
  Panel1->setFrameShape(QFrame::StyledPanel);
  BuildToolBar();

  RichEdit1 = new TRichEdit(central);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->SetPlainText(true);
  RichEdit1->SetWantReturns(false);
  RichEdit1->SetWordWrap(false);
  RichEdit1->Font()->SetName("Kerfline");
  RichEdit1->Font()->SetHeight(-100);  // 75 points at 96 per inch
  RichEdit1->Font()->SetColor(clSilver);
  RichEdit1->Font()->SetCharSet(0);  // ANSI
  RichEdit1->SetAlignment(taCenter);
  RichEdit1->SetWantTabs(false);
  RichEdit1->SetMaxLength(PatternMaxLength);
  RichEdit1->setAccessibleName("Pattern");
  RichEdit1->setAccessibleDescription("The name to print, shown in the pattern font");
  RichEdit1->OnChange = [this](TObject* Sender) { RichEdit1Change(Sender); };
  RichEdit1->OnMaxText = [this](TObject*) {
    ShowStatus(QString("A pattern holds at most %L1 characters; the rest was left out.")
                   .arg(PatternMaxLength));
  };

  BuildPreview(central);
  BuildSheetBar(central);
  BuildPane(central);

  Panel2 = new QFrame(central);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(25);
  Panel2->setFrameShape(QFrame::StyledPanel);
  BuildStatusStrip();

  column->addWidget(Panel1);
  column->addWidget(Splitter, 1);
  column->addWidget(Panel2);

  Edit1 = new QLineEdit(central);  // kept from the form; no handler uses it
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(240, 72, 121, 21);
  Edit1->hide();

  setCentralWidget(central);
  BuildMenu();
  BuildViewMenu();
  BuildEditMenu();

  LMDStarter1.Command = Branding::WebSiteUrl;
  LMDStarter2.Command = Branding::DonationUrl;

  setTabOrder(RichEdit1, SpeedButton1);
  setTabOrder(SpeedButton1, SpeedButton2);
  setTabOrder(SpeedButton2, SpeedButton3);
  setTabOrder(SpeedButton3, SpeedButton4);
  setTabOrder(SpeedButton4, TrackBar2);
  setTabOrder(TrackBar2, VrHyperLink2);
  setTabOrder(VrHyperLink2, VrHyperLink1);
  setTabOrder(VrHyperLink1, FPreviewPane);

  // Narrow enough for a 640-pixel-wide screen, wide enough that the tool bar
  // and both links keep their place.
  setMinimumSize(480, 300);
  FitOnScreen();
  Panel1->installEventFilter(this);
  Panel2->installEventFilter(this);
  qApp->installEventFilter(this);  // Alt held: show the menus' access keys

  FStatusTimer.setSingleShot(true);
  connect(&FStatusTimer, &QTimer::timeout, this, Application::Guarded([this] {
            FStatus.clear();
            LayOutStatusStrip();
          }));
  FCheckTimer.setSingleShot(true);
  FCheckTimer.setInterval(40);
  connect(&FCheckTimer, &QTimer::timeout, this, Application::Guarded([this] { CheckPattern(); }));
  // The advice checks the pattern again and again: only once typing pauses.
  FAdviceTimer.setSingleShot(true);
  connect(&FAdviceTimer, &QTimer::timeout, this, Application::Guarded([this] { AdviseCut(); }));
  FocusRing = new TFocusRing(this);
  RichEdit1->setFocus();
  PatternFontApplied();
  FPreviewPane->installEventFilter(this);  // PgUp/PgDn/Home/End and the wheel turn sheets
  LoadCutSafeSettings();
  SetLengthUnit(QLocale().measurementSystem() == QLocale::MetricSystem ? Pattern::luMillimetres
                                                                      : Pattern::luInches);
  // The last run's pattern and place; from here on each change is a step.
  RestoreSession();
}

TForm1::~TForm1() {
  // The Names List window talks to this one while it closes.
  delete FNamesWindow;
  FMalePicker.reset();
  FFemalePicker.reset();
  qApp->removeEventFilter(this);
  Printer()->OnJobStatus = nullptr;
  Printer()->OnPrintersChanged = nullptr;
  // The engine's controls go before the widgets that show them.
  FPages.reset();
  FRtfPreview.reset();
  FPreview.reset();
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildPreview(QWidget* Parent) {
  FPreview = std::make_unique<TPvPreview>(nullptr);
  PvPreview1 = FPreview.get();
  PvPreview1->SetName("PvPreview1");
  FRtfPreview = std::make_unique<TPvRtfPreview>(nullptr);
  rtfpreview1 = FRtfPreview.get();
  rtfpreview1->SetName("rtfpreview1");
  // Laid out as every run lays a pattern out (the command line's too).
  Pattern::SetUpPatternPreview(*PvPreview1, *rtfpreview1);
  FPages = std::make_unique<Pattern::TJobPages>(*PvPreview1, *rtfpreview1);
  TPvPreview& p = *PvPreview1;
  p.PvPrinter()->SetPrintDialog(&PrintDialog1);

  // The run's progress and its end; the program's own additions to the
  // print, so a longer job can be followed and cancelled.
  p.OnPrintProgress = [this](TObject*, int Printed, int Total) { PrintProgressed(Printed, Total); };
  p.OnAbortPrint = [this](TObject*) { FPrintAborted = true; };
  Printer()->OnJobStatus = [this](const TJobStatus& Status) { JobReported(Status); };
  // The queues come from the print server after the window is up: the page
  // is laid out again for the printer that became current.
  Printer()->OnPrintersChanged = [this] {
    if (!FPrintRunning) PvPreview1->PvPrinter()->RefreshPrinter();
    Paginate();
  };

  FPreviewPane = EmbedControl(PvPreview1, Parent);
  FPreviewPane->setObjectName("PvPreview1");
  FPreviewPane->setFocusPolicy(Qt::StrongFocus);
  FPreviewPane->setAccessibleName("Page preview");
  FPreviewPane->setAccessibleDescription("How the pattern falls on the printed page");
}

void TForm1::BuildToolBar() {
  auto button = [this](QToolButton*& B, const char* Name, const QIcon& Icon, const char* Hint,
                       int X, int W) {
    B = new QToolButton(Panel1);
    B->setObjectName(Name);
    B->setIcon(Icon);
    B->setIconSize(QSize(16, 16));
    B->setToolTip(Hint);
    B->setAccessibleName(Hint);
    B->setAutoRaise(true);
    B->setGeometry(X, 8, W, 25);
  };
  button(SpeedButton1, "SpeedButton1", Icons::Print(), "Print Pattern", 8, 25);
  button(SpeedButton2, "SpeedButton2", Icons::Clear(), "Clear Pattern", 40, 25);
  button(SpeedButton3, "SpeedButton3", Icons::FontColor(), "Font Color", 72, 25);
  button(SpeedButton4, "SpeedButton4", Icons::About(), "About", 104, 23);
  connect(SpeedButton1, &QToolButton::clicked, this, Application::Guarded([this] { SpeedButton1Click(); }));
  connect(SpeedButton2, &QToolButton::clicked, this, Application::Guarded([this] { SpeedButton2Click(); }));
  connect(SpeedButton3, &QToolButton::clicked, this, Application::Guarded([this] { SpeedButton3Click(); }));
  connect(SpeedButton4, &QToolButton::clicked, this, Application::Guarded([this] { SpeedButton4Click(); }));

  TrackBar2 = new QSlider(Qt::Horizontal, Panel1);
  TrackBar2->setObjectName("TrackBar2");
  TrackBar2->setGeometry(136, 7, 281, 26);
  TrackBar2->setRange(50, 200);
  TrackBar2->setValue(75);
  TrackBar2->setTickInterval(10);
  TrackBar2->setTickPosition(QSlider::TicksBelow);
  TrackBar2->setPageStep(10);
  TrackBar2->setToolTip("Pattern size in points");
  TrackBar2->setAccessibleName("Pattern size in points");
  connect(TrackBar2, &QSlider::valueChanged, this, Application::Guarded([this] { TrackBar1Change(); }));

  Label1 = new QLabel("75", Panel1);
  Label1->setObjectName("Label1");
  Label1->move(426, 11);
  Label1->setMinimumWidth(40);
  Label1->setAccessibleDescription("Pattern size in points");

  SizeInfo = new QLabel(Panel1);
  SizeInfo->setObjectName("SizeInfo");
  SizeInfo->setAccessibleDescription("The pattern's real size and the sheets it prints on");
  SizeInfo->setGeometry(480, 11, 300, 20);
}

void TForm1::BuildSheetBar(QWidget* Parent) {
  SheetBar = new QWidget(Parent);
  SheetBar->setObjectName("SheetBar");
  auto* row = new QHBoxLayout(SheetBar);
  row->setContentsMargins(4, 2, 4, 2);
  PrevSheet = new QToolButton(SheetBar);
  PrevSheet->setObjectName("PrevSheet");
  PrevSheet->setArrowType(Qt::LeftArrow);
  PrevSheet->setToolTip("Previous sheet (Page Up)");
  PrevSheet->setAccessibleName("Previous sheet");
  NextSheet = new QToolButton(SheetBar);
  NextSheet->setObjectName("NextSheet");
  NextSheet->setArrowType(Qt::RightArrow);
  NextSheet->setToolTip("Next sheet (Page Down)");
  NextSheet->setAccessibleName("Next sheet");
  SheetInfo = new QLabel(SheetBar);
  SheetInfo->setObjectName("SheetInfo");
  SheetInfo->setAlignment(Qt::AlignCenter);
  row->addWidget(PrevSheet);
  row->addWidget(SheetInfo, 1);
  row->addWidget(NextSheet);
  connect(PrevSheet, &QToolButton::clicked, this,
          Application::Guarded([this] { ShowSheet(PvPreview1->CurrentPage() - 1); }));
  connect(NextSheet, &QToolButton::clicked, this,
          Application::Guarded([this] { ShowSheet(PvPreview1->CurrentPage() + 1); }));
  SheetBar->hide();
}

void TForm1::BuildStatusStrip() {
  VrScrollText1 = new TScrollText(Panel2);
  VrScrollText1->setObjectName("VrScrollText1");
  VrScrollText1->setGeometry(8, 4, 505, 18);
  VrScrollText1->SetText(MarqueeText());
  VrScrollText1->SetInterval(25);
  VrScrollText1->SetPixelStep(2);
  VrScrollText1->SetActive(true);

  StatusLine = new QLabel(Panel2);
  StatusLine->setObjectName("StatusLine");
  StatusLine->setGeometry(VrScrollText1->geometry());
  StatusLine->hide();

  QFont normal("Arial");
  normal.setPixelSize(16);
  normal.setBold(true);
  normal.setUnderline(true);
  VrHyperLink2 = new THyperLink(Panel2);
  VrHyperLink2->setObjectName("VrHyperLink2");
  VrHyperLink2->setGeometry(520, 0, 321, 25);
  VrHyperLink2->setText(Branding::WebSiteText);
  VrHyperLink2->setToolTip("Visit my Blog for Kerfline info.");
  VrHyperLink2->setAccessibleName(Branding::WebSiteText);
  VrHyperLink2->setAccessibleDescription(VrHyperLink2->toolTip());
  VrHyperLink2->SetFonts(normal, clGreen, normal, clLime);
  VrHyperLink2->OnClick = Application::Guarded([this] { VrHyperLink2Click(); });

  VrHyperLink1 = new THyperLink(Panel2);
  VrHyperLink1->setObjectName("VrHyperLink1");
  VrHyperLink1->setGeometry(848, 0, 135, 25);
  VrHyperLink1->setText("Donation");
  VrHyperLink1->setAccessibleName("Donation");
  VrHyperLink1->SetFonts(normal, clGreen, normal, clLime);
  VrHyperLink1->OnClick = Application::Guarded([this] { VrHyperLink1Click(); });
}

void TForm1::BuildMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");
  File1 = MainMenu1->addMenu("&File");
  File1->setObjectName("File1");
  Print1 = File1->addAction(Icons::Print(), "&Print\u2026");
  Print1->setObjectName("Print1");
  Print1->setShortcut(QKeySequence::Print);
  connect(Print1, &QAction::triggered, this, Application::Guarded([this] { SpeedButton1Click(); }));
  ExportPattern1 = File1->addAction("&Export Pattern\u2026");
  ExportPattern1->setObjectName("ExportPattern1");
  ExportPattern1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(ExportPattern1, &QAction::triggered, this, Application::Guarded([this] { ExportPattern1Click(); }));
  NamesList1 = File1->addAction("&Names List\u2026");
  NamesList1->setObjectName("NamesList1");
  NamesList1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
  connect(NamesList1, &QAction::triggered, this, Application::Guarded([this] { NamesList1Click(); }));
  File1->addSeparator();
  Exit1 = File1->addAction("E&xit");
  Exit1->setObjectName("Exit1");
  Exit1->setShortcut(QKeySequence::Quit);
  connect(Exit1, &QAction::triggered, this, Application::Guarded([this] { Exit1Click(); }));
  BuildFileItems();

  Fonts1 = MainMenu1->addMenu("F&onts");
  Fonts1->setObjectName("Fonts1");
  Kerfline1 = Fonts1->addAction("&Kerfline");
  Kerfline1->setObjectName("Kerfline1");
  Kerfline1->setData("kerfline");
  Kerfline021 = Fonts1->addAction("Kerfline0&2");
  Kerfline021->setObjectName("Kerfline021");
  Kerfline021->setData("kerfline02");
  Kerfline031 = Fonts1->addAction("Kerfline0&3");
  Kerfline031->setObjectName("Kerfline031");
  Kerfline031->setData("kerfline03");
  // A check mark on the editor's font (set where the font is applied).
  for (QAction* item : {Kerfline1, Kerfline021, Kerfline031}) item->setCheckable(true);
  connect(Kerfline1, &QAction::triggered, this, Application::Guarded([this] { Kerfline1Click(); }));
  connect(Kerfline021, &QAction::triggered, this, Application::Guarded([this] { Kerfline021Click(); }));
  connect(Kerfline031, &QAction::triggered, this, Application::Guarded([this] { Kerfline031Click(); }));
  BuildOtherFontItems();

  Size1 = MainMenu1->addMenu("&Size");
  Size1->setObjectName("Size1");
  FitToSheet1 = Size1->addAction("&Fit to One Sheet");
  FitToSheet1->setObjectName("FitToSheet1");
  Length1 = Size1->addAction("&Length\u2026");
  Length1->setObjectName("Length1");
  Length1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  FitToBoard1 = Size1->addAction("Fit to B&oard\u2026");
  FitToBoard1->setObjectName("FitToBoard1");
  connect(FitToBoard1, &QAction::triggered, this, Application::Guarded([this] { FitToBoard1Click(); }));
  Mirror1 = Size1->addAction("Mi&rror");
  Mirror1->setObjectName("Mirror1");
  Mirror1->setCheckable(true);
  Mirror1->setToolTip("Mirrored left-right: for the back of a board or carbon paper");
  connect(Mirror1, &QAction::triggered, this, Application::Guarded([this] { SetMirrored(Mirror1->isChecked()); }));
  Size1->addSeparator();
  Millimetres1 = Size1->addAction("&Millimetres");
  Millimetres1->setObjectName("Millimetres1");
  Inches1 = Size1->addAction("&Inches");
  Inches1->setObjectName("Inches1");
  for (QAction* item : {Millimetres1, Inches1}) item->setCheckable(true);
  Size1->addSeparator();
  NarrowestBridge1 = Size1->addAction("Narrowest &Bridge\u2026");
  NarrowestBridge1->setObjectName("NarrowestBridge1");
  connect(NarrowestBridge1, &QAction::triggered, this,
          Application::Guarded([this] { NarrowestBridge1Click(); }));
  BladeWidth1 = Size1->addAction("Bla&de Width\u2026");
  BladeWidth1->setObjectName("BladeWidth1");
  connect(BladeWidth1, &QAction::triggered, this,
          Application::Guarded([this] { BladeWidth1Click(); }));
  connect(FitToSheet1, &QAction::triggered, this, Application::Guarded([this] { FitToSheet1Click(); }));
  connect(Length1, &QAction::triggered, this, Application::Guarded([this] { Length1Click(); }));
  connect(Millimetres1, &QAction::triggered, this,
          Application::Guarded([this] { SetLengthUnit(Pattern::luMillimetres); }));
  connect(Inches1, &QAction::triggered, this,
          Application::Guarded([this] { SetLengthUnit(Pattern::luInches); }));

  MaleNames1 = MainMenu1->addAction("&Male Names");
  MaleNames1->setObjectName("MaleNames1");
  FemaleNames1 = MainMenu1->addAction("F&emale Names");
  FemaleNames1->setObjectName("FemaleNames1");
  connect(MaleNames1, &QAction::triggered, this, Application::Guarded([this] { MaleNames1Click(); }));
  connect(FemaleNames1, &QAction::triggered, this, Application::Guarded([this] { FemaleNames1Click(); }));

  auto* style = new TMenuStyle([this] { return MnemonicsShown(); });
  style->setParent(this);
  for (QWidget* w : std::initializer_list<QWidget*>{MainMenu1, File1, Fonts1, Size1})
    w->setStyle(style);
  FAltPoll.setInterval(200);
  FAltPoll.setSingleShot(true);
  connect(&FAltPoll, &QTimer::timeout, this, Application::Guarded([this] { CheckMnemonics(); }));
  for (QMenu* menu : {File1, Fonts1, Size1}) {
    connect(menu, &QMenu::aboutToShow, this, Application::Guarded([this] { CheckMnemonics(); }));
    connect(menu, &QMenu::aboutToHide, this, Application::Guarded([this] { CheckMnemonics(); }));
  }
  // F10 opens the first menu, as on the other desktops' windows.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(f10, &QShortcut::activated, this,
          Application::Guarded([this] { MainMenu1->setActiveAction(File1->menuAction()); }));
}

bool TForm1::MnemonicsShown() const {
  return FAltHeld || MainMenu1->activeAction() || File1->isVisible() || Fonts1->isVisible() ||
         Size1->isVisible() || View1->isVisible() || EditMenu1->isVisible();
}

void TForm1::CheckMnemonics() {
  // The menu bar repaints only the items whose state changed; the
  // underlines come and go on all of them.
  QTimer::singleShot(0, this, Application::Guarded([this] {
    // Alt may come up over another window, where no event tells of it: ask
    // the keyboard, and again a little later while it is held.
    if (FAltHeld && !(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier))
      FAltHeld = false;
    MainMenu1->update();
    if (FAltHeld && !FAltPoll.isActive()) FAltPoll.start();
  }));
}

void TForm1::ShowStatus(const QString& Text) {
  FStatus = Text;
  FStatusTimer.start(StatusMs);
  LayOutStatusStrip();
}

void TForm1::UpdatePatternMessage() {
  // Once the check has looked at the pattern as it stands: a character the
  // face lacks first, then what the check found; else the sheets.
  const QString message = FCutStale              ? FSheetHint
                          : !FLackedShown.isEmpty() ? FLackedShown
                          : !FCut.Ok()
                              ? QString::fromStdString(Pattern::CutAdviceMessage(
                                    FCut, FShape, FUnit, FAdviceKnown ? &FAdvice : nullptr))
                              : FSheetHint;
  if (message == FPatternMessage) return;
  FPatternMessage = message;
  // A notice from before the change no longer stands over what the
  // pattern now has to say.
  if (!message.isEmpty()) {
    FStatus.clear();
    FStatusTimer.stop();
  }
  LayOutStatusStrip();
}

void TForm1::PatternFontApplied() {
  const QString wanted = ToQString(RichEdit1->Font()->Name());
  for (QAction* item : Fonts1->actions())
    item->setChecked(item->data().toString().compare(wanted, Qt::CaseInsensitive) == 0);
  const QString real = QFontInfo(RichEdit1->font()).family();
  if (real.compare(wanted, Qt::CaseInsensitive) != 0)
    ShowStatus(QString("The pattern font \"%1\" is not installed; \"%2\" stands in for it.")
                   .arg(wanted, real));
  OtherFontApplied();
}

void TForm1::LayOutToolBar() {
  // The slider gives up width so that the size label stays in view.
  const int room = Panel1->width() - 136 - 9 - Label1->width() - 8;
  const int slider = std::clamp(room, 60, 281);
  TrackBar2->setGeometry(136, 7, slider, 26);
  Label1->move(136 + slider + 9, 11);
  const int infoX = Label1->x() + Label1->width() + 8;
  SizeInfo->setGeometry(infoX, 11, std::max(0, Panel1->width() - infoX - 8), 20);
}

void TForm1::LayOutStatusStrip() {
  // At the natural width the design's places; below it the marquee gives up
  // width first, then the links' spare room, then the marquee the rest, and
  // only then is the web site's text elided.
  int marquee = 505, site = 321, donation = 135;
  int deficit = std::max(0, DesignSize.width() - Panel2->width());
  // Above it the status line takes the room, so a longer message shows whole.
  marquee += std::max(0, Panel2->width() - DesignSize.width());
  auto take = [&deficit](int& Width, int Floor) {
    const int cut = std::clamp(deficit, 0, std::max(0, Width - Floor));
    Width -= cut;
    deficit -= cut;
  };
  const QString siteText = Branding::WebSiteText;
  const int siteNeeds = VrHyperLink2->fontMetrics().horizontalAdvance(siteText) + 8;
  const int donationNeeds = VrHyperLink1->fontMetrics().horizontalAdvance("Donation") + 8;
  take(marquee, 160);
  take(site, std::min(site, siteNeeds));
  take(donation, std::min(donation, donationNeeds));
  take(marquee, 0);
  take(site, 40);
  VrScrollText1->setGeometry(8, 4, marquee, 18);
  StatusLine->setGeometry(VrScrollText1->geometry());
  VrHyperLink2->setGeometry(8 + marquee + 7, 0, site, 25);
  VrHyperLink1->setGeometry(VrHyperLink2->geometry().right() + 1 + 7, 0, donation, 25);
  VrHyperLink2->setText(
      VrHyperLink2->fontMetrics().elidedText(siteText, Qt::ElideRight, std::max(0, site - 8)));
  if (site >= siteNeeds) VrHyperLink2->setText(siteText);
  // A message longer than the line shows whole in its tooltip.
  const QString shown = StatusText();
  const bool notice = !shown.isEmpty();
  StatusLine->setText(StatusLine->fontMetrics().elidedText(shown, Qt::ElideRight, marquee));
  StatusLine->setToolTip(shown);
  StatusLine->setAccessibleName(shown);
  StatusLine->setVisible(notice && marquee > 0);
  VrScrollText1->setVisible(!notice && marquee > 0);
}

void TForm1::FitOnScreen() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    resize(DesignSize);
    return;
  }
  // The frame (title bar, borders) is known once the window is shown; until
  // then it counts as nothing.
  const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
  const QSize minimum = minimumSize().expandedTo(minimumSizeHint());
  const QRect placed = FitCentred(DesignSize + frame, minimum + frame, screen->availableGeometry());
  resize(placed.size() - frame);
  move(placed.topLeft());
}

void TForm1::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (!FShown) {
    FShown = true;
    // Once more with the real frame, after the window manager has added it
    // (a place kept from the last run stands as it is).
    if (!FGeometryRestored) QTimer::singleShot(0, this, Application::Guarded([this] { FitOnScreen(); }));
  }
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (Watched == RichEdit1 && type == QEvent::ShortcutOverride) {
    // Undo and redo are the window's, for every change, not the editor's
    // for its text: the key is left to the window's shortcut.
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
        key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y) ||
        key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z))
      return true;
  }
  if ((Watched == FPreviewPane || Watched == Splitter) && PaneEvent(Watched, Event)) return true;
  if (Watched == FPreviewPane && type == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    const int at = PvPreview1->CurrentPage();
    const int to = key == Qt::Key_PageUp     ? at - 1
                   : key == Qt::Key_PageDown ? at + 1
                   : key == Qt::Key_Home     ? 1
                   : key == Qt::Key_End      ? PvPreview1->NumPages()
                                             : 0;
    if (to != 0) {
      Application::Guard([&] { ShowSheet(to); });
      return true;
    }
  }
  if (Watched == TrackBar2) {
    if (type == QEvent::KeyPress)
      FSliderByKey = true;
    else if (type == QEvent::MouseButtonPress || type == QEvent::Wheel)
      FSliderByKey = false;
  }
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    if (static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Alt) FAltHeld = type == QEvent::KeyPress;
    CheckMnemonics();
  } else if (type == QEvent::ApplicationDeactivate || type == QEvent::WindowActivate) {
    CheckMnemonics();
  } else if (Watched == FPreviewPane && type == QEvent::Wheel) {
    const int delta = static_cast<QWheelEvent*>(Event)->angleDelta().y();
    if (delta != 0) {
      Application::Guard([&] { ShowSheet(PvPreview1->CurrentPage() + (delta < 0 ? 1 : -1)); });
      return true;
    }
  } else if (type == QEvent::Resize) {
    if (Watched == Panel1) Application::Guard([this] { LayOutToolBar(); });
    if (Watched == Panel2) Application::Guard([this] { LayOutStatusStrip(); });
  }
  return QMainWindow::eventFilter(Watched, Event);
}

// ---- Handlers ---------------------------------------------------------------------

void TForm1::SpeedButton1Click() {
  if (FPrintRunning) return;
  // A blank sheet is no pattern.
  if (FNames && FNames->Job.Names().Sheets.empty()) {
    ShowStatus("The names list has no name to print.");
    return;
  }
  if (!FNames && QString::fromStdString(FShape.Spec().Text).trimmed().isEmpty()) {
    ShowStatus("Type a name first.");
    return;
  }
  if (const std::string lacked = FNames ? std::string() : LackedCharacter(); !lacked.empty()) {
    ShowStatus(QString::fromStdString(lacked));
    return;
  }
  if (PvPreview1->NumPages() > ManySheets &&
      !Confirm(QString("This pattern needs %1 sheets of paper. Print them all?")
                   .arg(PvPreview1->NumPages())))
    return;
  FPrintRunning = true;
  FPrintAborted = false;
  SpeedButton1->setEnabled(false);
  // A file is named after the pattern, its wings left out.
  QString name = FNames ? QString("names") : QString::fromStdString(FShape.Spec().Text);
  TPdfPrinterDriver::DocumentName = name.remove('.').remove('/').trimmed().toStdString();
  RunPrint([this] {
    if (FProgress) FProgress->deleteLater();
    FProgress = nullptr;
    SpeedButton1->setEnabled(true);
    if (FPrintAborted) ShowStatus("Printing was cancelled; nothing was printed.");
  });
}

void TForm1::RunPrint(const std::function<void()>& Finished) {
  auto end = [&] {
    Finished();
    FPrintRunning = false;
    // Another printer or paper chosen in the print dialog: the sheets follow it.
    if (FPaginationPending || FPages->PaperStale()) {
      FPaginationPending = false;
      Paginate();
    }
  };
  try {
    PvPreview1->Print();
  } catch (...) {
    end();
    throw;
  }
  end();
}

void TForm1::PrintProgressed(int Printed, int Total) {
  // Shown only when the run lasts longer than a moment; Cancel aborts the job.
  if (!FProgress) {
    FProgress = new QProgressDialog(this);
    FProgress->setObjectName("PrintProgress");
    FProgress->setWindowTitle("Printing");
    FProgress->setWindowModality(Qt::WindowModal);
    FProgress->setAutoClose(false);
    FProgress->setAutoReset(false);
    FProgress->setMinimumDuration(500);
    connect(FProgress, &QProgressDialog::canceled, this, Application::Guarded([this] {
              if (PvPreview1->PvPrinter()->Printing()) PvPreview1->PvPrinter()->Abort();
            }));
    // The window's own half-second clock starts only from a value at its
    // minimum (a new bar holds one below it): without this it shows only
    // when its estimate, from the pages so far, says the run is long.
    FProgress->setRange(0, Total + 1);
    FProgress->setValue(0);
  }
  const int pages = Total + 1;
  const int done = PvPreview1->ReversePrintOrder() ? pages - Printed + 1 : Printed;
  FProgress->setMaximum(pages);
  FProgress->setLabelText(QString("Printing page %1 of %2").arg(done).arg(pages));
  FProgress->setValue(done);
}

void TForm1::JobReported(const TJobStatus& Status) {
  ShowStatus(ToQString(Status.Message));
  switch (Status.Outcome) {
    case joFailed:
    case joQueueGone:
    case joNoServer:
    case joWaiting:
      break;
    default:
      return;
  }
  // Never a quiet failure: a box, queued through the error boundary, once
  // for each outcome of a job (a waiting job saying more says it in the
  // status line). While a print run is open the status line carries it.
  if (Status.Job != 0 && !FJobBoxes.insert({Status.Job, Status.Outcome}).second) return;
  if (FPrintRunning) return;
  Application::QueueErrorBox(Status.Message);
}

void TForm1::SpeedButton2Click() {
  FLastStepKind = 0;  // a step of its own, never merged with the typing before
  RichEdit1->Clear();
  RichEdit1->SetFocus();
}

void TForm1::SpeedButton3Click() {
  ColorDialog1.SetColor(RichEdit1->Font()->Color());
  if (ColorDialog1.Execute(this)) {
    RichEdit1->Font()->SetColor(ColorDialog1.Color());
    Paginate();  // the preview and the print show the new colour at once
  }
}

void TForm1::TrackBar1Change() {
  FSizedBy = Pattern::TPatternDocument::sbPoints;
  SetPatternSize(TrackBar2->value());
  // Moved by the keyboard, the slider keeps the focus so that the arrows
  // and Page Up/Down go on moving it; after the mouse one types again.
  if (!FSliderByKey) RichEdit1->SetFocus();
}

void TForm1::SetPatternSize(double Size) {
  FPatternSize = std::clamp(Size, Pattern::MinSize, Pattern::MaxSize);
  const int whole = static_cast<int>(std::lround(FPatternSize));
  // The editor is where one types: it shows the pattern up to its largest size.
  RichEdit1->Font()->SetSize(std::min(whole, Pattern::MaxEditorSize));
  {
    const QSignalBlocker quiet(TrackBar2);  // outside its range the slider shows its end
    TrackBar2->setValue(std::clamp(whole, TrackBar2->minimum(), TrackBar2->maximum()));
  }
  Label1->setText(QString::fromStdString(Pattern::FormatPoints(FPatternSize)));
  Paginate();
}

Pattern::TPatternSpec TForm1::PatternSpec() const {
  Pattern::TPatternSpec spec;
  spec.Text = RichEdit1->Text();
  spec.Face = RichEdit1->Font()->Name();
  spec.Style = RichEdit1->Font()->Style();
  spec.Size = FPatternSize;
  spec.Color = RichEdit1->Font()->Color();
  spec.CutSafe.On = CutSafeFace();
  spec.CutSafe.Bridge = FBridge;
  spec.CutSafe.Overlap = FOverlap;
  spec.CutSafe.Rail = FRail;
  spec.CutSafe.Blade = FBlade;
  return spec;
}

Pattern::TJobSpec TForm1::JobSpec() const {
  Pattern::TJobSpec spec;
  spec.Pattern = PatternSpec();
  spec.Unit = FUnit;
  spec.Mirror = FMirror;
  return spec;
}

void TForm1::Paginate() {
  if (FHoldPagination > 0) return;
  if (FPrintRunning) {
    FPaginationPending = true;
    return;
  }
  if (FNames) {
    PaginateNames();
    NoteChange();
    return;
  }
  const int keep = PvPreview1->CurrentPage();
  FJob = Pattern::TPatternJob(JobSpec(), FPages->Frame());
  FShape = FJob.Shape();
  const Pattern::TJobPages::TPlaced placed = FPages->Place(FJob);
  FPlan = placed.Plan;
  FOnSheets = placed.OnSheets;
  if (keep >= 1 && keep <= PvPreview1->NumPages() && keep != PvPreview1->CurrentPage())
    PvPreview1->SetCurrentPage(keep);
  UpdateSizeInfo();
  UpdateSheetBar();
  FSheetHint.clear();
  if (FPlan.Count() > 1) {
    const Pattern::TSheetFrame& f = FPlan.Frame;
    const double fit = Pattern::FitSize(FShape, f);
    FSheetHint = (QString("%1 at %2 pt is %3 long: it prints on %4 sheets \u2014 overlap them at the "
                       "marks, or choose Fit to one sheet (%5 pt)")
                   .arg(QString::fromStdString(FShape.Spec().Text),
                        QString::fromStdString(Pattern::FormatPoints(FPatternSize)),
                        QString::fromStdString(Pattern::FormatLength(FShape.Ink().Width(), FUnit)))
                   .arg(FPlan.Count())
                   .arg(QString::fromStdString(Pattern::FormatPoints(fit))));
  }
  // The cut check follows once the pane shows the change, and only after
  // the last of a burst of keys; its marks and words of the text before
  // stand until then no more.
  FCutStale = true;
  FAdviceTimer.stop();
  FAdvisor.reset();
  FCheckTimer.start();
  MarkEditorLetters();
  UpdatePatternMessage();
  NoteChange();
}

void TForm1::UpdateSizeInfo() {
  if (!FShape.HasInk()) {
    SizeInfo->clear();
    return;
  }
  const int sheets = FPlan.Count();
  // The paper the sheets are laid out on: the chosen printer's.
  const TPvPaper& paper = FPages->Paper();
  QString paperName = QString::fromStdString(paper.Name);
  if (paperName.isEmpty()) {
    const TSize sheet = paper.HundredthsMm();
    paperName = QString::fromStdString(Pattern::FormatSize(sheet.cx, sheet.cy, Pattern::luMillimetres));
  }
  SizeInfo->setText(QString("%1 \u00b7 %2 of %3")
                        .arg(QString::fromStdString(
                                 Pattern::FormatSize(FShape.Ink().Width(), FShape.Ink().Height(), FUnit)),
                             sheets == 1 ? QString("1 sheet") : QString("%1 sheets").arg(sheets), paperName));
  SizeInfo->setAccessibleName(SizeInfo->text());
}

void TForm1::UpdateSheetBar() {
  const int pages = PvPreview1->NumPages();
  SheetBar->setVisible(FOnSheets && pages > 1);
  SheetInfo->setText(QString("Sheet %1 of %2").arg(PvPreview1->CurrentPage()).arg(pages));
  PrevSheet->setEnabled(PvPreview1->CurrentPage() > 1);
  NextSheet->setEnabled(PvPreview1->CurrentPage() < pages);
}

void TForm1::ShowSheet(int Num) {
  const int to = std::clamp(Num, 1, PvPreview1->NumPages());
  if (to != PvPreview1->CurrentPage()) PvPreview1->SetCurrentPage(to);
  UpdateSheetBar();
}

void TForm1::SetLengthUnit(Pattern::TLengthUnit Unit) {
  const bool changed = Unit != FUnit;
  FUnit = Unit;
  Millimetres1->setChecked(Unit == Pattern::luMillimetres);
  Inches1->setChecked(Unit == Pattern::luInches);
  UpdateSizeInfo();
  // The sheets give the pattern's length and carry the scale bar in the unit.
  if (changed) {
    if (FNames) FNames->Placed = false;
    Paginate();
  }
}

bool TForm1::Confirm(const QString& Question) {
  if (ConfirmHook) return ConfirmHook(Question);
  return QMessageBox::question(this, Application::Title().c_str(), Question,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void TForm1::FitToSheet1Click() {
  if (!FShape.HasInk()) {
    ShowStatus("Type a name first.");
    return;
  }
  FSizedBy = Pattern::TPatternDocument::sbPoints;
  SetPatternSize(Pattern::FitSize(FShape, FPlan.Frame));
}

void TForm1::FitToBoard1Click() {
  if (!FShape.HasInk()) {
    ShowStatus("Type a name first.");
    return;
  }
  const double per = Pattern::UnitLength(FUnit);
  const bool inches = FUnit == Pattern::luInches;
  std::optional<std::pair<double, double>> board;
  if (BoardPrompt) {
    board = BoardPrompt(FBoardWidth / per, FBoardHeight / per, FUnit);
  } else {
    QDialog dialog(this);
    dialog.setObjectName("BoardDialog");
    dialog.setWindowTitle("Fit to Board");
    auto side = [&](double Value) {
      auto* box = new QDoubleSpinBox(&dialog);
      box->setDecimals(inches ? 2 : 1);
      box->setRange(10 * 100 / per, 50000 * 100 / per);
      box->setSuffix(inches ? " in" : " mm");
      box->setValue(Value / per);
      return box;
    };
    QDoubleSpinBox* width = side(FBoardWidth);
    QDoubleSpinBox* height = side(FBoardHeight);
    auto* form = new QFormLayout;
    form->addRow(new QLabel("The largest pattern whose ink fits the board:", &dialog));
    form->addRow("&Width:", width);
    form->addRow("&Height:", height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* column = new QVBoxLayout(&dialog);
    column->addLayout(form);
    column->addWidget(buttons);
    if (dialog.exec() == QDialog::Accepted) board = std::make_pair(width->value(), height->value());
  }
  if (!board || board->first <= 0 || board->second <= 0) return;
  FBoardWidth = board->first * per;
  FBoardHeight = board->second * per;
  const double size = Pattern::SizeForBoard(PatternSpec(), FBoardWidth, FBoardHeight);
  if (size <= 0) return;
  FSizedBy = Pattern::TPatternDocument::sbBoard;
  SetPatternSize(size);
  const Pattern::TExtent& ink = FShape.Ink();
  if (ink.Width() > FBoardWidth + 1 || ink.Height() > FBoardHeight + 1)
    ShowStatus(QString("Even at %1 pt the pattern is %2: larger than the board.")
                   .arg(QString::fromStdString(Pattern::FormatPoints(size)),
                        QString::fromStdString(Pattern::FormatSize(ink.Width(), ink.Height(), FUnit))));
  else
    ShowStatus(QString("Fitted to the board: %1 at %2 pt.")
                   .arg(QString::fromStdString(Pattern::FormatSize(ink.Width(), ink.Height(), FUnit)),
                        QString::fromStdString(Pattern::FormatPoints(size))));
}

void TForm1::Length1Click() {
  if (!FShape.HasInk()) {
    ShowStatus("Type a name first.");
    return;
  }
  const double per = Pattern::UnitLength(FUnit);
  const double now = FShape.Ink().Width() / per;
  const double shortest = FShape.Resized(Pattern::MinSize).Ink().Width();
  const double longest = FShape.Resized(Pattern::MaxSize).Ink().Width();
  std::optional<double> wanted;
  if (LengthPrompt) {
    wanted = LengthPrompt(now, FUnit);
  } else {
    QInputDialog dialog(this);
    dialog.setObjectName("LengthDialog");
    dialog.setWindowTitle("Pattern Length");
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setLabelText(FUnit == Pattern::luInches ? "Length of the pattern, in inches:"
                                                   : "Length of the pattern, in millimetres:");
    dialog.setDoubleRange(shortest / per, longest / per);
    dialog.setDoubleDecimals(FUnit == Pattern::luInches ? 2 : 1);
    dialog.setDoubleValue(now);
    if (dialog.exec() == QDialog::Accepted) wanted = dialog.doubleValue();
  }
  if (!wanted) return;
  FSizedBy = Pattern::TPatternDocument::sbLength;
  SetPatternSize(Pattern::SizeForLength(FShape, *wanted * per));
  const double got = FShape.Ink().Width();
  if (std::abs(got - *wanted * per) > 20)
    ShowStatus(QString("A pattern of this name can be %1 to %2 long; it is now %3.")
                   .arg(QString::fromStdString(Pattern::FormatLength(shortest, FUnit)),
                        QString::fromStdString(Pattern::FormatLength(longest, FUnit)),
                        QString::fromStdString(Pattern::FormatLength(got, FUnit))));
}

void TForm1::SpeedButton4Click() {
  // Made when first asked for: its button's icon would wake the icon theme
  // while the window is being built.
  if (!LMDAboutDlg1) {
    LMDAboutDlg1 = new QMessageBox(QMessageBox::NoIcon,
                                   ToQString(std::string("About ") + Branding::ProgramName),
                                   ToQString(AboutText()), QMessageBox::Ok, this);
    LMDAboutDlg1->setObjectName("LMDAboutDlg1");
    LMDAboutDlg1->setTextFormat(Qt::RichText);
    LMDAboutDlg1->setIconPixmap(Icons::Application().pixmap(64, 64));
  }
  LMDAboutDlg1->exec();
}

namespace {
void StartOrSay(const TUrlStarter& Starter) {
  const std::string url = Starter.Command;
  auto say = [url] {
    Application::ShowErrorBox(Application::Title(),
                              "The web address " + url +
                                  " could not be opened: no web browser seems to be set up on "
                                  "this computer. You can type the address into a browser "
                                  "yourself.");
  };
  if (!Starter.Execute(say)) say();
}
}  // namespace

void TForm1::VrHyperLink2Click() {
  StartOrSay(LMDStarter1);
}

void TForm1::VrHyperLink1Click() {
  StartOrSay(LMDStarter2);
}

void TForm1::RichEdit1Change(TObject*) {
  Paginate();
}

void TForm1::Exit1Click() {
  close();
}

void TForm1::SetPatternFont(const char* Name) {
  RichEdit1->Font()->SetName(Name);
  RichEdit1->Font()->SetStyle(0);  // the pattern faces have one style
  PatternFontApplied();
  Paginate();
  RichEdit1->SetFocus();
}

void TForm1::Kerfline1Click() {
  SetPatternFont("kerfline");
}
void TForm1::Kerfline021Click() {
  SetPatternFont("kerfline02");
}
void TForm1::Kerfline031Click() {
  SetPatternFont("kerfline03");
}

void TForm1::ShowPicker(QWidget* Picker) {
  Picker->show();
  Picker->raise();
  Picker->activateWindow();
}

void TForm1::MaleNames1Click() {
  // Made when first asked for: 600 names and a window nobody sees at start.
  if (!Form2) FMalePicker = std::make_unique<TForm2>();
  ShowPicker(Form2);
}

void TForm1::FemaleNames1Click() {
  if (!Form3) FFemalePicker = std::make_unique<TForm3>();
  ShowPicker(Form3);
}

void TForm1::closeEvent(QCloseEvent* Event) {
  if (!SaveChangesFirst()) {
    Event->ignore();
    return;
  }
  KeepSession();
  // The pickers close with the main window, which ends the program.
  if (Form2) Form2->close();
  if (Form3) Form3->close();
  Event->accept();
}
