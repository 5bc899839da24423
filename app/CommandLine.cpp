#include "CommandLine.h"

#include <QColor>
#include <QFontDatabase>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "Application.h"
#include "Branding.h"
#include "PatternExport.h"
#include "PatternFonts.h"
#include "PatternNames.h"
#include "Printers.h"
#include "PvPrinter.h"
#include "QtBridge.h"
#include "SysBase.h"
#include "Unit1.h"

namespace {

constexpr const char* Usage =
    "Usage: kerfline --export FILE [OPTION...] NAME...\n"
    "       kerfline --export FILE [OPTION...] --names LIST\n"
    "       kerfline --print [--printer QUEUE] [OPTION...] NAME... | --names LIST\n"
    "       kerfline --help | --version\n"
    "\n"
    "Writes the pattern of each NAME, as typed in the window (\".LEO/\" has wings), to\n"
    "FILE at its real size, or prints it. FILE's extension picks the kind: .svg, .dxf\n"
    "or .pdf. Several names make one PDF of all their sheets; as SVG or DXF they stand\n"
    "in rows in one file, or each in a file of its own when FILE holds \"{name}\".\n"
    "\n"
    "  --names LIST      names from a text file, one a line, or a CSV file's first\n"
    "                    column (a heading row is left out; UTF-8 or Latin-1)\n"
    "  --font NAME       Kerfline (the default), Kerfline02, Kerfline03 or another\n"
    "                    installed font family, in any case (\"z003\" finds the\n"
    "                    family listed as \"Z003 [urw]\")\n"
    "  --style STYLE     another family's style: Bold, Italic, \"Bold Italic\" or one\n"
    "                    of the family's own style names (\"Bold Oblique\")\n"
    "  --size PT         the size in points, 20 to 2000 (default 75)\n"
    "  --length MM       each name's length in millimetres instead of a size\n"
    "  --wings           every name between wings, as \".LEO/\"\n"
    "  --pack            as many whole names on each sheet as fit, in rows half an\n"
    "                    inch apart (else each name on sheets of its own)\n"
    "  --outline         SVG and one-page PDF: a 0.1 mm line along the outline, no fill\n"
    "  --one-page        PDF of one name: one page the pattern's size instead of the\n"
    "                    sheets as printed\n"
    "  --colour #RRGGBB  the fill or line colour (default black)\n"
    "  --bridge MM       the narrowest joint the saw leaves whole, 0.3 to 5 (default:\n"
    "                    the window's Size \u25b8 Narrowest Bridge, 1.0 unless changed)\n"
    "  --blade MM        the saw blade's width, 0.1 to 2: no slit narrower is left\n"
    "                    (default: the window's Size \u25b8 Blade Width, 0.5 unless\n"
    "                    changed)\n"
    "  --print           print the sheets as one job instead of writing a file\n"
    "  --printer QUEUE   the print queue (default: the system's default printer)\n"
    "\n"
    "Names the face cannot draw are listed on standard error (a character the face\n"
    "lacks is never drawn from another face); the others are written. Every pattern\n"
    "written or printed is checked as the window checks it: one piece, no joint or\n"
    "part thinner than the bridge, no slit narrower than the blade; each that fails\n"
    "is listed on standard error with the reason, and written all the same.\n"
    "Exit status: 0 done, 2 bad usage, 3 printing failed, 4 a file could not be read\n"
    "or written, 5 a name could not be drawn, 6 a pattern written fails the cut\n"
    "check (5 when both). A file is replaced only once complete.\n"
    "Without arguments the program opens its window.\n";

// What the window's message boxes said last, on standard error.
std::string Said;

enum TExit { exOk = 0, exUsage = 2, exPrint = 3, exFile = 4, exNothing = 5, exCut = 6 };

int Fail(int Status, const std::string& Message) {
  if (Message == Said) return Status;
  std::fprintf(stderr, "kerfline: %s\n", Message.c_str());
  if (Status == exUsage) std::fprintf(stderr, "Try 'kerfline --help'.\n");
  return Status;
}

// Prints what the main window shows as one job on the chosen queue, with no
// dialog, and waits for the print system's word on it.
int PrintSheets(TForm1& Form, const std::string& Queue) {
  TPrinter* printer = Printer();
  printer->LoadSystemPrinters();
  const std::vector<std::string> names = printer->Printers();
  if (!Queue.empty()) {
    const auto it = std::find(names.begin(), names.end(), Queue);
    if (it == names.end()) return Fail(exPrint, "there is no printer named " + Queue);
    printer->SetPrinterIndex(static_cast<int>(it - names.begin()));
  }
  if (printer->PrinterIndex() < 0) return Fail(exPrint, "there is no printer to print on");
  if (dynamic_cast<TPdfPrinterDriver*>(printer->Driver()) &&
      qEnvironmentVariableIsEmpty("KERFLINE_PDF_FILE"))
    return Fail(exPrint,
                "there is no print queue to print on (--export FILE.pdf writes the sheets)");
  std::optional<TJobStatus> heard;
  const auto before = printer->OnJobStatus;
  printer->OnJobStatus = [&](const TJobStatus& Status) {
    if (before) before(Status);
    if (!heard || !heard->Final()) heard = Status;
  };
  Form.PvPreview1->PvPrinter()->SetShowPrintDialog(false);
  TForm1::ConfirmHook = [](const QString&) { return true; };
  Form.SpeedButton1Click();
  // A script learns how the job ended: the print system is followed until
  // it says, or for a minute (a job still queued then is reported as sent).
  QElapsedTimer waited;
  waited.start();
  while ((!heard || !heard->Final()) && waited.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  printer->OnJobStatus = before;
  if (!heard) return Fail(exPrint, "the print system did not take the job");
  switch (heard->Outcome) {
    case joSent:
    case joWaiting:
    case joPrinted:
    case joToFile:
      std::fprintf(stderr, "kerfline: %s\n", heard->Message.c_str());
      return exOk;
    default:
      return Fail(exPrint, heard->Message);
  }
}

// A width in millimetres within Min..Max (hundredths of a millimetre).
std::optional<double> Millimetres(const std::optional<QString>& Value, double Min, double Max) {
  bool ok = false;
  const double mm = Value ? Value->toDouble(&ok) : 0;
  if (!ok || mm * 100 < Min - 1e-9 || mm * 100 > Max + 1e-9) return std::nullopt;
  return mm * 100;
}

std::string Range(const char* Option, double Min, double Max) {
  return std::string(Option) + " takes a width in millimetres from " +
         Pattern::FormatLength(Min, Pattern::luMillimetres) + " to " +
         Pattern::FormatLength(Max, Pattern::luMillimetres);
}

// Each pattern as written, checked as the window checks it; each that fails
// is told with the window's message. True when all pass.
bool CheckWritten(const std::vector<Pattern::TPatternShape>& Shapes, const std::vector<int>& Lines,
                  const std::string& Where, double Bridge, double Blade) {
  bool ok = true;
  for (size_t i = 0; i < Shapes.size(); ++i) {
    const Pattern::TPatternShape& shape = Shapes[i];
    const Pattern::TCutCheck check = Pattern::CheckCut(
        shape, Pattern::BuildGeometry(shape, Pattern::CheckTolerance(Bridge)), Bridge, Blade);
    if (check.Ok()) continue;
    ok = false;
    // The name as written, wings and all, so the letters' numbers count as the message does.
    Pattern::TNameNote note;
    note.Line = Lines[i];
    note.Text = Pattern::ShortName(shape.Spec().Text);
    note.Reason = Pattern::CutMessage(check, Bridge, Pattern::luMillimetres);
    std::fprintf(stderr, "kerfline: %s\n", Pattern::ReportLine(note, Where).c_str());
  }
  return ok;
}

}  // namespace

bool WantsCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // -style, -platform, -display… belong to Qt and its window.
    if (a[0] != '-' || std::strncmp(a, "--", 2) == 0) return true;
  }
  return false;
}

int RunCommandLine(const QStringList& Args) {
  std::string file, namesFile, queue;
  QStringList texts;
  QString font = "Kerfline", styleName;
  std::optional<double> bridge, blade;
  double size = 75, length = 0;
  bool sized = false, outline = false, onePage = false, wings = false, pack = false, print = false;
  TColor colour = clBlack;
  bool optionsEnded = false;
  for (int i = 1; i < Args.size(); ++i) {
    const QString a = Args[i];
    // The option's value: the next argument.
    auto value = [&]() -> std::optional<QString> {
      if (i + 1 >= Args.size()) return std::nullopt;
      return Args[++i];
    };
    if (!optionsEnded && a.startsWith("--")) {
      if (a == "--") {
        optionsEnded = true;
      } else if (a == "--help") {
        std::fputs(Usage, stdout);
        return exOk;
      } else if (a == "--version") {
        std::printf("kerfline %s\n", Branding::Version);
        return exOk;
      } else if (a == "--export") {
        const auto v = value();
        if (!v || v->isEmpty()) return Fail(exUsage, "--export needs a file name");
        file = v->toStdString();
      } else if (a == "--names") {
        const auto v = value();
        if (!v || v->isEmpty()) return Fail(exUsage, "--names needs a list file");
        if (!namesFile.empty()) return Fail(exUsage, "one --names LIST only");
        namesFile = v->toStdString();
      } else if (a == "--font") {
        const auto v = value();
        if (!v || v->isEmpty()) return Fail(exUsage, "--font needs a font name");
        font = *v;
      } else if (a == "--style") {
        const auto v = value();
        if (!v || v->trimmed().isEmpty()) return Fail(exUsage, "--style needs a style name");
        styleName = *v;
      } else if (a == "--bridge") {
        bridge = Millimetres(value(), Pattern::MinBridge, Pattern::MaxBridge);
        if (!bridge)
          return Fail(exUsage, Range("--bridge", Pattern::MinBridge, Pattern::MaxBridge));
      } else if (a == "--blade") {
        blade = Millimetres(value(), Pattern::MinBlade, Pattern::MaxBlade);
        if (!blade) return Fail(exUsage, Range("--blade", Pattern::MinBlade, Pattern::MaxBlade));
      } else if (a == "--size") {
        const auto v = value();
        bool ok = false;
        size = v ? v->toDouble(&ok) : 0;
        if (!ok || size < Pattern::MinSize || size > Pattern::MaxSize)
          return Fail(exUsage, "--size takes a size in points from 20 to 2000");
        sized = true;
      } else if (a == "--length") {
        const auto v = value();
        bool ok = false;
        length = v ? v->toDouble(&ok) : 0;
        if (!ok || length < 10 || length > 50000)
          return Fail(exUsage, "--length takes a length in millimetres from 10 to 50000");
      } else if (a == "--wings") {
        wings = true;
      } else if (a == "--pack") {
        pack = true;
      } else if (a == "--print") {
        print = true;
      } else if (a == "--printer") {
        const auto v = value();
        if (!v || v->isEmpty()) return Fail(exUsage, "--printer needs a queue name");
        queue = v->toStdString();
      } else if (a == "--outline") {
        outline = true;
      } else if (a == "--one-page") {
        onePage = true;
      } else if (a == "--colour" || a == "--color") {
        const auto v = value();
        const QColor c = v ? QColor::fromString(*v) : QColor();
        if (!v || !v->startsWith('#') || v->size() != 7 || !c.isValid())
          return Fail(exUsage, "--colour takes a colour as #RRGGBB");
        colour = RGB(c.red(), c.green(), c.blue());
      } else {
        return Fail(exUsage, "unknown option " + a.toStdString());
      }
    } else {
      texts << a;
    }
  }
  if (print && !file.empty()) return Fail(exUsage, "--print or --export FILE, not both");
  if (!queue.empty() && !print) return Fail(exUsage, "--printer is for --print");
  if (!print && file.empty()) return Fail(exUsage, "no --export FILE or --print given");
  if (texts.isEmpty() && namesFile.empty()) return Fail(exUsage, "no NAME given");
  if (sized && length > 0) return Fail(exUsage, "--size or --length, not both");
  Pattern::TExportKind kind = Pattern::ekPdf;
  if (!print && !Pattern::ExportKindOf(file, kind))
    return Fail(exUsage, "FILE must end in .svg, .dxf or .pdf: " + file);
  const bool perNameFiles = file.find("{name}") != std::string::npos;
  if (perNameFiles && kind == Pattern::ekPdf)
    return Fail(exUsage,
                "\"{name}\" in FILE is for SVG and DXF; a PDF holds all the names' sheets");
  // One name goes the window's own way; a list, its names list.
  const bool list = texts.size() > 1 || !namesFile.empty() || pack || perNameFiles;
  if (onePage && (print || kind != Pattern::ekPdf)) return Fail(exUsage, "--one-page is for a PDF");
  if (onePage && list) return Fail(exUsage, "--one-page is for one name");
  // The shipped faces by their names in any case; other families as installed.
  const QString family = MatchFamily(font);
  if (family.isEmpty())
    return Fail(exUsage, "no font named " + font.toStdString() + " is installed");
  TFontStyles style = 0;
  if (!styleName.isEmpty()) {
    if (PatternFontFamilies().contains(family))
      return Fail(exUsage,
                  "--style is for other fonts: " + family.toStdString() + " has one style");
    QString why;
    const std::optional<TFontStyles> found = FindStyle(family, styleName, &why);
    if (!found) return Fail(exUsage, why.toStdString());
    style = *found;
  }

  Pattern::TNamesList names;
  if (!namesFile.empty()) {
    try {
      names = Pattern::ReadNamesFile(namesFile);
    } catch (const Exception& e) {
      return Fail(exFile, e.Message());
    }
  }
  for (int i = 0; i < texts.size(); ++i) {
    const QString t = texts[i].trimmed();
    if (!t.isEmpty()) names.Names.push_back({t.toStdString(), i + 1});
  }
  if (!list && names.Names.empty()) return Fail(exNothing, "the pattern is empty: nothing to draw");

  // No one is there to close a message box: what the window would show in
  // one goes to standard error.
  Application::MessageBoxHook = [](const std::string&, const std::string&,
                                   const std::string& Text) {
    std::fprintf(stderr, "kerfline: %s\n", Text.c_str());
    Said = Text;
  };
  try {
    // The main window, never shown, does what its menus do.
    auto form = std::make_unique<TForm1>();
    form->RichEdit1->Font()->SetName(family.toStdString());
    form->RichEdit1->Font()->SetStyle(style);
    form->RichEdit1->Font()->SetColor(colour);
    // For this run only: the window's settings stay as the user left them.
    if (bridge) form->SetNarrowestBridge(*bridge, false);
    if (blade) form->SetBladeWidth(*blade, false);
    form->SetPatternSize(size);
    const double bridgeUsed = form->NarrowestBridge(), bladeUsed = form->BladeWidth();
    const std::string where = namesFile.empty() ? "name" : "line";
    if (!list) {
      const Pattern::TNameEntry& entry = names.Names.front();
      std::string text = entry.Name;
      // As the names list says it: never drawn from another face.
      Pattern::TPatternSpec asked = form->PatternSpec();
      asked.Text = text;
      if (const std::string lacked = Pattern::LackedCharacter(text, asked); !lacked.empty()) {
        const Pattern::TNameNote note{entry.Line, Pattern::ShortName(text), lacked, true};
        return Fail(exNothing, Pattern::ReportLine(note, where));
      }
      if (wings) text = "." + text + "/";
      if (length > 0) {
        Pattern::TPatternSpec spec = form->PatternSpec();
        spec.Text = text;
        form->SetPatternSize(Pattern::SizeForLength(Pattern::TPatternShape(spec), length * 100));
      }
      form->RichEdit1->SetText(text);
      if (print) {
        const int printed = PrintSheets(*form, queue);
        if (printed != exOk) return printed;
      } else {
        TForm1::TExportChoice choice;
        choice.File = file;
        choice.Kind = kind;
        choice.SheetsAsPrinted = kind == Pattern::ekPdf && !onePage;
        choice.OutlineOnly = outline;
        form->ExportPattern(choice);
      }
      return CheckWritten({form->PatternShape()}, {entry.Line}, where, bridgeUsed, bladeUsed)
                 ? exOk
                 : exCut;
    }
    TForm1::TNamesChoice choice;
    choice.Mode = pack ? Pattern::nmPacked : Pattern::nmPerName;
    choice.Wings = wings;
    choice.Length = length * 100;
    form->ShowNames(names, choice);
    const Pattern::TNamesLayout& layout = *form->NamesLayout();
    const std::string report = Pattern::NamesReport(layout, where);
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
      std::fprintf(stderr, "kerfline: %s\n", line.c_str());
    const int status = layout.Undrawn() > 0 || layout.Shapes.empty() ? exNothing : exOk;
    if (layout.Shapes.empty()) return Fail(exNothing, "no name to draw");
    // Checked whatever becomes of the job: a name the saw breaks is named at once.
    const bool cutOk = CheckWritten(layout.Shapes, layout.Lines, where, bridgeUsed, bladeUsed);
    if (print) {
      const int printed = PrintSheets(*form, queue);
      return printed != exOk ? printed : status != exOk ? status : cutOk ? exOk : exCut;
    }
    if (kind == Pattern::ekPdf) {
      form->ExportSheets(file);
    } else {
      Pattern::TExportOptions options;
      options.OutlineOnly = outline;
      options.Color = colour;
      Pattern::ExportNames(layout, file, kind, options);
    }
    if (status != exOk)
      std::fprintf(stderr, "kerfline: %d name(s) could not be drawn; the others were written\n",
                   layout.Undrawn());
    return status != exOk ? status : cutOk ? exOk : exCut;
  } catch (const Exception& e) {
    return Fail(print ? exPrint : exFile, e.Message());
  }
}
