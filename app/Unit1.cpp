#include "Unit1.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include "Application.h"
#include "Branding.h"
#include "Icons.h"
#include "QtBridge.h"
#include "Unit2.h"
#include "Unit3.h"

TForm1* Form1 = nullptr;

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

bool TUrlStarter::Execute() const {
  return Shell::OpenURL(Command);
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

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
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
  RichEdit1->OnChange = [this](TObject* Sender) { RichEdit1Change(Sender); };
  middle->addWidget(RichEdit1, 1);

  // The page preview arrives with the preview engine; until then the pane
  // keeps its place and size.
  PvPreview1 = new QFrame(central);
  PvPreview1->setObjectName("PvPreview1");
  PvPreview1->setFixedWidth(256);
  PvPreview1->setFrameShape(QFrame::Box);
  PvPreview1->setAutoFillBackground(true);
  QPalette silver = PvPreview1->palette();
  silver.setColor(QPalette::Window, ToQColor(clSilver));
  PvPreview1->setPalette(silver);
  PvPreview1->setFocusPolicy(Qt::StrongFocus);
  middle->addWidget(PvPreview1);

  Panel2 = new QFrame(central);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(25);
  Panel2->setFrameShape(QFrame::StyledPanel);
  BuildStatusStrip();

  column->addWidget(Panel1);
  column->addLayout(middle, 1);
  column->addWidget(Panel2);

  Edit1 = new QLineEdit(central);  // kept from the form; no handler uses it
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(240, 72, 121, 21);
  Edit1->hide();

  setCentralWidget(central);
  BuildMenu();

  LMDStarter1.Command = Branding::WebSiteUrl;
  LMDStarter2.Command = Branding::DonationUrl;
  LMDAboutDlg1 = new QMessageBox(QMessageBox::Information,
                                 ToQString(std::string("About ") + Branding::ProgramName),
                                 ToQString(AboutText()), QMessageBox::Ok, this);
  LMDAboutDlg1->setObjectName("LMDAboutDlg1");
  LMDAboutDlg1->setTextFormat(Qt::RichText);
  LMDAboutDlg1->setIconPixmap(Icons::Application().pixmap(64, 64));

  setTabOrder(RichEdit1, SpeedButton1);
  setTabOrder(SpeedButton1, SpeedButton2);
  setTabOrder(SpeedButton2, SpeedButton3);
  setTabOrder(SpeedButton3, SpeedButton4);
  setTabOrder(SpeedButton4, TrackBar2);
  setTabOrder(TrackBar2, VrHyperLink2);
  setTabOrder(VrHyperLink2, VrHyperLink1);
  setTabOrder(VrHyperLink1, PvPreview1);

  resize(1000, 435);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->availableGeometry();
    move(desk.center() - rect().center());
  }
  RichEdit1->setFocus();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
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
  connect(SpeedButton1, &QToolButton::clicked, this,
          Application::Guarded([this] { SpeedButton1Click(); }));
  connect(SpeedButton2, &QToolButton::clicked, this,
          Application::Guarded([this] { SpeedButton2Click(); }));
  connect(SpeedButton3, &QToolButton::clicked, this,
          Application::Guarded([this] { SpeedButton3Click(); }));
  connect(SpeedButton4, &QToolButton::clicked, this,
          Application::Guarded([this] { SpeedButton4Click(); }));

  TrackBar2 = new QSlider(Qt::Horizontal, Panel1);
  TrackBar2->setObjectName("TrackBar2");
  TrackBar2->setGeometry(136, 7, 281, 26);
  TrackBar2->setRange(50, 200);
  TrackBar2->setValue(75);
  TrackBar2->setTickInterval(10);
  TrackBar2->setTickPosition(QSlider::TicksBelow);
  TrackBar2->setPageStep(10);
  TrackBar2->setToolTip("Pattern size in points");
  connect(TrackBar2, &QSlider::valueChanged, this,
          Application::Guarded([this] { TrackBar1Change(); }));

  Label1 = new QLabel("75", Panel1);
  Label1->setObjectName("Label1");
  Label1->move(426, 11);
  Label1->setMinimumWidth(40);
}

void TForm1::BuildStatusStrip() {
  VrScrollText1 = new TScrollText(Panel2);
  VrScrollText1->setObjectName("VrScrollText1");
  VrScrollText1->setGeometry(8, 4, 505, 18);
  VrScrollText1->SetText(MarqueeText());
  VrScrollText1->SetInterval(25);
  VrScrollText1->SetPixelStep(2);
  VrScrollText1->SetActive(true);

  QFont normal("Arial");
  normal.setPixelSize(16);
  normal.setBold(true);
  normal.setUnderline(true);
  VrHyperLink2 = new THyperLink(Panel2);
  VrHyperLink2->setObjectName("VrHyperLink2");
  VrHyperLink2->setGeometry(520, 0, 321, 25);
  VrHyperLink2->setText(Branding::WebSiteText);
  VrHyperLink2->setToolTip("Visit my Blog for Kerfline info.");
  VrHyperLink2->SetFonts(normal, clGreen, normal, clLime);
  VrHyperLink2->OnClick = [this] { VrHyperLink2Click(); };

  VrHyperLink1 = new THyperLink(Panel2);
  VrHyperLink1->setObjectName("VrHyperLink1");
  VrHyperLink1->setGeometry(848, 0, 135, 25);
  VrHyperLink1->setText("Donation");
  VrHyperLink1->SetFonts(normal, clGreen, normal, clLime);
  VrHyperLink1->OnClick = [this] { VrHyperLink1Click(); };
}

void TForm1::BuildMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");
  File1 = MainMenu1->addMenu("File");
  File1->setObjectName("File1");
  Exit1 = File1->addAction("Exit");
  Exit1->setObjectName("Exit1");
  Exit1->setShortcut(QKeySequence::Quit);
  connect(Exit1, &QAction::triggered, this, Application::Guarded([this] { Exit1Click(); }));

  Fonts1 = MainMenu1->addMenu("Fonts");
  Fonts1->setObjectName("Fonts1");
  Kerfline1 = Fonts1->addAction("Kerfline");
  Kerfline1->setObjectName("Kerfline1");
  Kerfline021 = Fonts1->addAction("Kerfline02");
  Kerfline021->setObjectName("Kerfline021");
  Kerfline031 = Fonts1->addAction("Kerfline03");
  Kerfline031->setObjectName("Kerfline031");
  connect(Kerfline1, &QAction::triggered, this, Application::Guarded([this] { Kerfline1Click(); }));
  connect(Kerfline021, &QAction::triggered, this,
          Application::Guarded([this] { Kerfline021Click(); }));
  connect(Kerfline031, &QAction::triggered, this,
          Application::Guarded([this] { Kerfline031Click(); }));

  MaleNames1 = MainMenu1->addAction("Male Names");
  MaleNames1->setObjectName("MaleNames1");
  FemaleNames1 = MainMenu1->addAction("Female Names");
  FemaleNames1->setObjectName("FemaleNames1");
  connect(MaleNames1, &QAction::triggered, this,
          Application::Guarded([this] { MaleNames1Click(); }));
  connect(FemaleNames1, &QAction::triggered, this,
          Application::Guarded([this] { FemaleNames1Click(); }));
}

// ---- Handlers ---------------------------------------------------------------------

void TForm1::SpeedButton1Click() {
  // Printing arrives with the preview engine.
}

void TForm1::SpeedButton2Click() {
  RichEdit1->Clear();
  RichEdit1->SetFocus();
}

void TForm1::SpeedButton3Click() {
  ColorDialog1.SetColor(RichEdit1->Font()->Color());
  if (ColorDialog1.Execute(this)) RichEdit1->Font()->SetColor(ColorDialog1.Color());
}

void TForm1::TrackBar1Change() {
  RichEdit1->Font()->SetSize(TrackBar2->value());
  Label1->setText(QString::number(TrackBar2->value()));
  RichEdit1->SetFocus();
}

void TForm1::SpeedButton4Click() {
  LMDAboutDlg1->exec();
}

void TForm1::VrHyperLink2Click() {
  LMDStarter1.Execute();
}

void TForm1::VrHyperLink1Click() {
  LMDStarter2.Execute();
}

void TForm1::RichEdit1Change(TObject*) {
  // The preview pane follows the editor once the preview engine is in place.
}

void TForm1::Exit1Click() {
  close();
}

void TForm1::SetPatternFont(const char* Name) {
  RichEdit1->Font()->SetName(Name);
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

void TForm1::MaleNames1Click() {
  if (Form2) {
    Form2->show();
    Form2->raise();
  }
}

void TForm1::FemaleNames1Click() {
  if (Form3) {
    Form3->show();
    Form3->raise();
  }
}

void TForm1::closeEvent(QCloseEvent* Event) {
  // The pickers close with the main window, which ends the program.
  if (Form2) Form2->close();
  if (Form3) Form3->close();
  Event->accept();
}
