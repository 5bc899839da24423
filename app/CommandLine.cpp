/*
 * Turns an argument list into one pattern job and writes it to a file or prints it, with no window
 * and no dialog. RunCommandLine works in stages: it gathers options into locals, lets a pattern
 * file fill the same locals, refuses combinations that contradict each other, resolves the font
 * and the names, then builds a TJobSpec and from it a TPatternJob. A single name and a list part
 * ways once the spec's common fields are set. A refusal returns through Fail, which prints the
 * reason and hands back the exit status. The message hook and Fail share Said, so that one problem
 * is not told twice.
 */
#include "CommandLine.h"

#include <QColor>
#include <QFontDatabase>
#include <QLocale>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "Application.h"
#include "Branding.h"
#include "PatternExport.h"
#include "PatternFonts.h"
#include "PatternNames.h"
#include "PatternPages.h"
#include "PatternUnits.h"
#include "Printers.h"
#include "PvPreview.h"
#include "PvPrinter.h"
#include "QtBridge.h"
#include "PatternDocument.h"
#include "SawSettings.h"
#include "SysBase.h"

namespace {

// The limits and defaults in this text are typed by hand, while the checks compare with the
// constants in Pattern and with ManySheets. Whoever changes one of those must change the words
// here as well, and likewise the fixed wording of the --size and --kerf refusals.
constexpr const char* Usage =
    "Usage: kerfline --export FILE [OPTION...] NAME...\n"
    "       kerfline --export FILE [OPTION...] --names LIST\n"
    "       kerfline --print [--printer QUEUE] [OPTION...] NAME... | --names LIST\n"
    "       kerfline --export FILE | --print [--printer QUEUE] PATTERN.kerfline\n"
    "       kerfline --help | --version\n"
    "\n"
    "Writes the pattern of each NAME, as typed in the window (\".LEO/\" has wings), to\n"
    "FILE at its real size, or prints it. FILE's extension picks the kind: .svg, .dxf\n"
    "or .pdf. Several names make one PDF of all their sheets; as SVG or DXF they stand\n"
    "in rows in one file, or each in a file of its own when FILE holds \"{name}\"\n"
    "(standard output then says which file holds which name).\n"
    "A pattern file saved by the window (File \u25b8 Save Pattern) is the whole job:\n"
    "its name, font, size, colour, unit, mirror and saw; --kerf, --outline,\n"
    "--one-page and --yes still apply.\n"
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
    "  --board WxH       one name as large as fits a board W by H millimetres\n"
    "                    (\"600x150\") instead of a size\n"
    "  --kerf MM         SVG, DXF and one-page PDF: the outline moved outward by half\n"
    "                    this cutter's kerf, 0 to 1, so parts come out at the size\n"
    "                    drawn (the cut check is of the pattern as drawn)\n"
    "  --mirror          the pattern turned over left to right, for the back of a\n"
    "                    board or carbon paper: each sheet within its pattern area\n"
    "                    (labels stay readable), a drawing within its own bounds\n"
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
    "  --yes             make more than 100 sheets (else refused: a slip of the size\n"
    "                    would make reams)\n"
    "  --printer QUEUE   the print queue (default: the system's default printer)\n"
    "  --paper NAME      the sheets' paper for --print and the PDF of the sheets:\n"
    "                    Letter, Legal, Tabloid, A3, A4, A5 or A6, in any case\n"
    "                    (default: the printer's own paper, Letter without one);\n"
    "                    the sheets are always landscape\n"
    "\n"
    "Names the face cannot draw are listed on standard error (a character the face\n"
    "lacks is never drawn from another face); the others are written. Every pattern\n"
    "written or printed is checked as the window checks it: one piece, no joint or\n"
    "part thinner than the bridge, no slit narrower than the blade; each that fails\n"
    "is listed on standard error with the reason, and written all the same.\n"
    "Each option is given once at most.\n"
    "Exit status: 0 done, 2 bad usage, 3 printing failed, 4 a file could not be read\n"
    "or written, 5 a name could not be drawn, 6 a pattern written fails the cut\n"
    "check (5 when both). A file is replaced only once complete.\n"
    "Without arguments the program opens its window.\n";

// What the window's message boxes said last, on standard error.
std::string Said;

// Sheets a run makes without --yes.
constexpr int ManySheets = 100;

// Scripts test these numbers, so a value once given keeps its meaning. They are repeated in the
// help text and beside RunCommandLine's declaration.
enum TExit { exOk = 0, exUsage = 2, exPrint = 3, exFile = 4, exNothing = 5, exCut = 6 };

// Prints the message and returns the status unchanged, so a caller can leave with one return
// statement. A message equal to Said has already gone to standard error through the message box
// hook, as when code shows an error and then throws it with the same text; it is not printed
// again, but the status still counts.
int Fail(int Status, const std::string& Message) {
  if (Message == Said) return Status;
  // Names, files and options come from outside: never a control character to the terminal.
  std::fprintf(stderr, "kerfline: %s\n", Pattern::Printable(Message).c_str());
  // Wrong options get the pointer to the help; a failed print or an unreadable file would gain
  // nothing from it.
  if (Status == exUsage) std::fprintf(stderr, "Try 'kerfline --help'.\n");
  return Status;
}

// Makes the queue a --print run prints on current (the system's default
// when Queue is empty), before the sheets are laid out on its paper. What
// keeps the job from it is returned, to be said when the job would go.
std::string ChoosePrinter(const std::string& Queue) {
  // The queues are loaded before the list is read, because the index set below is a position in
  // that list. A name is matched exactly, capitals included. Reasons are returned rather than
  // printed, so that a name that cannot be drawn or a job of too many sheets is reported first.
  TPrinter* printer = Printer();
  printer->LoadSystemPrinters();
  const std::vector<std::string> names = printer->Printers();
  if (!Queue.empty()) {
    const auto it = std::find(names.begin(), names.end(), Queue);
    if (it == names.end()) return "there is no printer named " + Queue;
    printer->SetPrinterIndex(static_cast<int>(it - names.begin()));
  }
  // With no queue asked for, a negative index means that the system offered no default either.
  if (printer->PrinterIndex() < 0) return "there is no printer to print on";
  // The PDF driver writes a file instead of feeding a queue, so a --print run does not accept it
  // as a printer. Setting KERFLINE_PDF_FILE to something other than an empty value lets it stand.
  if (dynamic_cast<TPdfPrinterDriver*>(printer->Driver()) &&
      qEnvironmentVariableIsEmpty("KERFLINE_PDF_FILE"))
    return "there is no print queue to print on (--export FILE.pdf writes the sheets)";
  return {};
}

// Prints the pages as one job on the printer chosen (Refused, when not
// empty, says why there is none), with no dialog, and waits for the print
// system's word on it.
int PrintSheets(Pattern::TJobPages& Pages, const std::string& Refused, const std::string& Title) {
  // The refusal found by ChoosePrinter is told here, after the names and the sheet count have
  // passed their checks.
  if (!Refused.empty()) return Fail(exPrint, Refused);
  TPrinter* printer = Printer();
  std::optional<TJobStatus> heard;
  // The handler already in place is kept, called first with each status, and put back after the
  // wait.
  const auto before = printer->OnJobStatus;
  printer->OnJobStatus = [&](const TJobStatus& Status) {
    if (before) before(Status);
    // The first final status stands: a later one cannot overwrite it, while one that is not final
    // gives way to the next.
    if (!heard || !heard->Final()) heard = Status;
  };
  // A file is named after the pattern, its wings left out.
  QString name = QString::fromStdString(Title);
  // Dots and slashes go wherever they stand, not just at the ends: ".St. Leo/" becomes "St Leo".
  // It has to be set before Print starts the job.
  TPdfPrinterDriver::DocumentName = name.remove('.').remove('/').trimmed().toStdString();
  Pages.Preview().Print();
  // A script learns how the job ended: the print system is followed until
  // it says, or for a minute (a job still queued then is reported as sent).
  QElapsedTimer waited;
  waited.start();
  // Events are run while waiting, so that a status delivered through the event loop can reach the
  // handler. When Print has already brought a final status, the loop is not entered at all.
  while ((!heard || !heard->Final()) && waited.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  // The handler refers to locals of this call, so the earlier one returns before the exits below.
  printer->OnJobStatus = before;
  // Not a single status came within the minute, which is told apart from a job that was heard of
  // but had not finished.
  if (!heard) return Fail(exPrint, "the print system did not take the job");
  // A job sent or still waiting counts as done, since the print system has it by then; its message
  // still goes to standard error. An outcome not listed here ends as a printing failure with the
  // job's own message.
  switch (heard->Outcome) {
    case joSent:
    case joWaiting:
    case joPrinted:
    case joToFile:
      std::fprintf(stderr, "kerfline: %s\n", Pattern::Printable(heard->Message).c_str());
      return exOk;
    default:
      return Fail(exPrint, heard->Message);
  }
}

// A number as given; nothing when it is missing or no finite number ("nan"
// and "inf" are none: a size of nan would never be laid out).
std::optional<double> Number(const std::optional<QString>& Value) {
  // A missing value leaves ok false, so the 0 standing in for it is never taken as a number. The
  // conversion uses the C locale: "0.5" is read the same on every system and "0,5" is refused.
  bool ok = false;
  const double v = Value ? Value->trimmed().toDouble(&ok) : 0;
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A width in millimetres within Min..Max (hundredths of a millimetre).
std::optional<double> Millimetres(const std::optional<QString>& Value, double Min, double Max) {
  // Nothing comes back both for text that is no number and for a width out of range. Callers that
  // want a different message for each ask Number first.
  const std::optional<double> mm = Number(Value);
  if (!mm) return std::nullopt;
  const double width = Pattern::FromMillimetres(*mm);
  // The small slack keeps a width typed exactly at a limit from being refused over a rounding
  // error in the conversion.
  if (width < Min - 1e-9 || width > Max + 1e-9) return std::nullopt;
  return width;
}

// What an option's value that is no number is told.
std::string NotANumber(const QString& Option, const std::optional<QString>& Value) {
  if (!Value) return Option.toStdString() + " needs a number";
  return Option.toStdString() + ": \"" + Value->toStdString() + "\" is not a number";
}

// Min and Max come in the pattern's own unit and are formatted as millimetres here, so this
// message follows the constants when they change.
std::string Range(const char* Option, double Min, double Max) {
  return std::string(Option) + " takes a width in millimetres from " +
         Pattern::FormatLength(Min, Pattern::luMillimetres) + " to " +
         Pattern::FormatLength(Max, Pattern::luMillimetres);
}

// Each pattern as written, checked as the window checks it; each that fails
// is told with the window's message. True when all pass.
bool CheckWritten(const Pattern::TPatternJob& Job, const std::string& Where) {
  // Failures are listed in millimetres whatever unit the job has, matching the unit of --bridge
  // and --blade. All of them are printed before the result is returned; nothing stops at the
  // first.
  const auto failures = Job.CutFailures(Pattern::luMillimetres);
  for (const Pattern::TPatternJob::TCutFailure& f : failures) {
    // The name as written, wings and all, so the letters' numbers count as the message does.
    const Pattern::TNameNote note{f.Line, Pattern::ShortName(f.Name), f.Message};
    std::fprintf(stderr, "kerfline: %s\n", Pattern::ReportLine(note, Where).c_str());
  }
  return failures.empty();
}

}  // namespace

// One argument that does not begin with a dash, or that begins with two, is enough. With no
// arguments, or with single-dash ones alone, the answer is false and the window opens. An empty
// argument has no dash, so it counts as a command line too.
bool WantsCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // -style, -platform, -display… belong to Qt and its window.
    if (a[0] != '-' || std::strncmp(a, "--", 2) == 0) return true;
  }
  return false;
}

// Up to the try block the arguments and input files are read and checked, and apart from --help
// and --version nothing is put out but refusals. Files are written and sheets printed last, once
// the names and the number of sheets have been looked at. The first refusal ends the run, so the
// order of the checks decides which message a command line with several mistakes gets.
int RunCommandLine(const QStringList& Args) {
  std::string file, namesFile, queue, patternFile;
  std::optional<Pattern::TPatternDocument> fromFile;
  QStringList texts;
  QString font = "Kerfline", styleName;
  // Left empty when not given, so that the saved saw settings show through later on.
  std::optional<double> bridge, blade;
  // The size is in points and the length stays in millimetres as typed until the spec is filled. A
  // length of 0 means none was asked for, which works because --length refuses anything below 10.
  double size = 75, length = 0;
  bool sized = false, outline = false, onePage = false, wings = false, pack = false, print = false;
  TColor colour = clBlack;
  bool optionsEnded = false, yes = false, mirror = false;
  // Unlike the length, these are converted from millimetres as they are read. Zero again means not
  // given; for the kerf, an explicit 0 has the same effect.
  double boardWidth = 0, boardHeight = 0, kerf = 0;
  std::optional<TPvPaper> paper;
  std::set<QString> given;
  for (int i = 1; i < Args.size(); ++i) {
    const QString a = Args[i];
    // The option's value: the next argument.
    auto value = [&]() -> std::optional<QString> {
      // Moving i past the value keeps the loop from reading it again as a name or an option. Each
      // branch calls this once at most, since a second call would swallow the next argument. The
      // value is taken whatever it looks like, even when it begins with two dashes.
      if (i + 1 >= Args.size()) return std::nullopt;
      return Args[++i];
    };
    if (!optionsEnded && a.startsWith("--")) {
      // Each option once: a second value would silently win over the first.
      const QString option = a == "--color" ? QString("--colour") : a;
      // Both spellings of --colour are stored as one, so giving each of them once is still refused
      // as a repeat.
      if (a != "--" && !given.insert(option).second)
        return Fail(exUsage, option.toStdString() + " is given more than once");
      if (a == "--") {
        // Later arguments that begin with two dashes are names, so a name such as "--LEO" can be
        // given after this one.
        optionsEnded = true;
      } else if (a == "--help") {
        // Answered as soon as it is met: a mistake earlier on the line is reported instead, and
        // whatever follows is not looked at.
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
        const auto v = value();
        // Asked before the range is checked, so that "abc" is told it is not a number and an
        // excessive width is told the limits. --blade does the same.
        if (!Number(v)) return Fail(exUsage, NotANumber(a, v));
        bridge = Millimetres(v, Pattern::MinBridge, Pattern::MaxBridge);
        if (!bridge)
          return Fail(exUsage, Range("--bridge", Pattern::MinBridge, Pattern::MaxBridge));
      } else if (a == "--blade") {
        const auto v = value();
        if (!Number(v)) return Fail(exUsage, NotANumber(a, v));
        blade = Millimetres(v, Pattern::MinBlade, Pattern::MaxBlade);
        if (!blade) return Fail(exUsage, Range("--blade", Pattern::MinBlade, Pattern::MaxBlade));
      } else if (a == "--size") {
        const auto v = value();
        const std::optional<double> n = Number(v);
        if (!n) return Fail(exUsage, NotANumber(a, v));
        size = *n;
        if (size < Pattern::MinSize || size > Pattern::MaxSize)
          return Fail(exUsage, "--size takes a size in points from 20 to 2000");
        sized = true;
      } else if (a == "--board") {
        const auto v = value();
        // "600x150" splits into 600 and 150, and lowering the case lets "600X150" through as well.
        // "600" gives one side and "600x150x20" three, and both are refused. Number trims each
        // side, so "600 x 150" works inside quotes.
        const QStringList sides = v ? v->toLower().split('x') : QStringList();
        const std::optional<double> w = sides.size() == 2 ? Number(sides[0]) : std::nullopt;
        const std::optional<double> h = sides.size() == 2 ? Number(sides[1]) : std::nullopt;
        if (!w || !h || *w < 10 || *h < 10 || *w > 50000 || *h > 50000)
          return Fail(exUsage, "--board takes a board as WxH in millimetres, 10 to 50000 each (\"600x150\")");
        boardWidth = Pattern::FromMillimetres(*w);
        boardHeight = Pattern::FromMillimetres(*h);
      } else if (a == "--kerf") {
        const auto v = value();
        const std::optional<double> n = Number(v);
        if (!n) return Fail(exUsage, NotANumber(a, v));
        // The upper limit is compared after conversion because MaxKerf is in the pattern's unit,
        // not in millimetres.
        if (*n < 0 || Pattern::FromMillimetres(*n) > Pattern::MaxKerf)
          return Fail(exUsage, "--kerf takes a width in millimetres from 0 to 1");
        kerf = Pattern::FromMillimetres(*n);
      } else if (a == "--length") {
        const auto v = value();
        const std::optional<double> n = Number(v);
        if (!n) return Fail(exUsage, NotANumber(a, v));
        length = *n;
        if (length < 10 || length > 50000)
          return Fail(exUsage, "--length takes a length in millimetres from 10 to 50000");
      } else if (a == "--wings") {
        wings = true;
      } else if (a == "--mirror") {
        mirror = true;
      } else if (a == "--yes") {
        yes = true;
      } else if (a == "--pack") {
        pack = true;
      } else if (a == "--print") {
        print = true;
      } else if (a == "--printer") {
        const auto v = value();
        if (!v || v->isEmpty()) return Fail(exUsage, "--printer needs a queue name");
        queue = v->toStdString();
      } else if (a == "--paper") {
        const auto v = value();
        TPvPaper named;
        if (!v || !PaperNamed(v->toStdString(), named)) {
          std::string known;
          const std::vector<std::string> names = PaperNames();
          // The first name gets no separator, the last one " or " and those between a comma: three
          // names would read "A4, A5 or A6". Testing for the first before the last keeps a lone
          // name free of " or ".
          for (size_t n = 0; n < names.size(); ++n)
            known += (n == 0 ? "" : n + 1 == names.size() ? " or " : ", ") + names[n];
          return Fail(exUsage, (v ? "unknown paper \"" + v->toStdString() + "\": " : std::string()) +
                                   "--paper takes " + known);
        }
        paper = named;
      } else if (a == "--outline") {
        outline = true;
      } else if (a == "--one-page") {
        onePage = true;
      } else if (a == "--colour" || a == "--color") {
        const auto v = value();
        // QColor also reads colour names and hex forms of other lengths, so the leading # and the
        // seven characters are tested separately. "red" and "#F80" are refused, "#12345G" fails as
        // invalid, and "#FF8000" gives 255, 128, 0.
        const QColor c = v ? QColor::fromString(*v) : QColor();
        if (!v || !v->startsWith('#') || v->size() != 7 || !c.isValid())
          return Fail(exUsage, "--colour takes a colour as #RRGGBB");
        colour = RGB(c.red(), c.green(), c.blue());
      } else {
        return Fail(exUsage, "unknown option " + a.toStdString());
      }
    } else if (a.endsWith(Pattern::PatternFileSuffix, Qt::CaseInsensitive)) {
      // The suffix is tested after a lone "--" too, so an argument ending in it is taken as a file
      // there as well, not as a name.
      if (!patternFile.empty()) return Fail(exUsage, "one pattern file at a time");
      patternFile = a.toStdString();
    } else {
      texts << a;
    }
  }
  // A saved pattern is the whole job: what it sets is not asked for twice.
  if (!patternFile.empty()) {
    // Each option whose value the file replaces has to be in this list, or what the user typed
    // would be dropped without a word. "--colour" covers both spellings, as the set holds just
    // that one.
    for (const char* o : {"--names", "--font", "--style", "--size", "--length", "--board", "--wings", "--pack",
                          "--colour", "--bridge", "--blade", "--mirror"})
      if (given.count(o)) return Fail(exUsage, std::string(o) + " is the pattern file's to set");
    if (!texts.isEmpty()) return Fail(exUsage, "a pattern file or names, not both");
    try {
      fromFile = Pattern::ReadPatternFile(patternFile);
    } catch (const Exception& e) {
      return Fail(exFile, e.Message());
    }
    const Pattern::TPatternSpec& p = fromFile->Job.Pattern;
    // The file's values go into the same variables as the options', so the checks further down
    // serve both. The style waits until the family is matched; the unit, mirror, overlap and rail
    // wait until the spec exists.
    font = QString::fromStdString(p.Face);
    size = p.Size;
    sized = true;
    colour = p.Color;
    bridge = p.CutSafe.Bridge;
    blade = p.CutSafe.Blade;
    texts << QString::fromStdString(p.Text);
  }
  if (print && !file.empty()) return Fail(exUsage, "--print or --export FILE, not both");
  if (!queue.empty() && !print) return Fail(exUsage, "--printer is for --print");
  if (!print && file.empty()) return Fail(exUsage, "no --export FILE or --print given");
  if (texts.isEmpty() && namesFile.empty()) return Fail(exUsage, "no NAME given");
  // Each term counts as 0 or 1, so --size together with --length makes 2 and is refused. None of
  // them is fine too: the size is then the default 75.
  if (sized + (length > 0) + (boardWidth > 0) > 1)
    return Fail(exUsage, "one of --size, --length and --board");
  // With --print the kind keeps this value, which is why the checks below that look at the kind
  // test print as well.
  Pattern::TExportKind kind = Pattern::ekPdf;
  if (!print && !Pattern::ExportKindOf(file, kind))
    return Fail(exUsage, "FILE must end in .svg, .dxf or .pdf: " + file);
  const bool perNameFiles = file.find("{name}") != std::string::npos;
  if (perNameFiles && kind == Pattern::ekPdf)
    return Fail(exUsage,
                "\"{name}\" in FILE is for SVG and DXF; a PDF holds all the names' sheets");
  // One name goes the window's own way; a list, its names list.
  const bool list = texts.size() > 1 || !namesFile.empty() || pack || perNameFiles;
  // A list is more than several names: --pack, a names file with a single line and "{name}" in
  // FILE each make one, and so rule out --one-page and --board.
  if (onePage && (print || kind != Pattern::ekPdf)) return Fail(exUsage, "--one-page is for a PDF");
  if (onePage && list) return Fail(exUsage, "--one-page is for one name");
  if (boardWidth > 0 && list) return Fail(exUsage, "--board is for one name");
  if (kerf > 0 && (print || (kind == Pattern::ekPdf && !onePage)))
    return Fail(exUsage, "--kerf is for SVG, DXF and the one-page PDF: the sheets show the pattern as drawn");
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
  // --style was refused along with a pattern file, so no style found above is overwritten. A
  // family among the shipped ones has a single style, so what the file says is set aside for it.
  if (fromFile) style = PatternFontFamilies().contains(family) ? 0 : fromFile->Job.Pattern.Style;

  Pattern::TNamesList names;
  if (!namesFile.empty()) {
    try {
      names = Pattern::ReadNamesFile(namesFile);
    } catch (const Exception& e) {
      return Fail(exFile, e.Message());
    }
  }
  // Names from the list file come first and those from the arguments follow. A blank argument is
  // dropped but keeps its place in the count: LEO, a blank and MIA are numbered 1 and 3, so a
  // report points at the argument as typed.
  for (int i = 0; i < texts.size(); ++i) {
    // A saved pattern's text stands exactly as it was drawn.
    const QString t = fromFile ? texts[i] : texts[i].trimmed();
    if (!t.isEmpty()) names.Names.push_back({t.toStdString(), i + 1});
  }
  // A list with no names goes on and is refused after the layout, once its report has been
  // printed.
  if (!list && names.Names.empty()) return Fail(exNothing, "the pattern is empty: nothing to draw");

  // No one is there to answer a file dialog or close a message box: what
  // would show in one goes to standard error.
  TPdfPrinterDriver::AskForFile = false;
  // The hook captures nothing and writes to Said alone, so it can stay set after this function
  // returns.
  Application::MessageBoxHook = [](const std::string&, const std::string&,
                                   const std::string& Text) {
    std::fprintf(stderr, "kerfline: %s\n", Pattern::Printable(Text).c_str());
    // Kept as it came, not as Printable shows it, because Fail compares it with the raw message.
    Said = Text;
  };
  try {
    Pattern::TJobSpec spec;
    spec.Pattern.Face = family.toStdString();
    spec.Pattern.Style = style;
    spec.Pattern.Size = size;
    spec.Pattern.Color = colour;
    // The saw as the window keeps it, unless told otherwise for this run.
    spec.Pattern.CutSafe = SawSettings::Saved();
    // Shipped faces are cut as they are; for another family the pattern is made with CutSafe on.
    // This follows the family, not what a pattern file says.
    spec.Pattern.CutSafe.On = !PatternFontFamilies().contains(family, Qt::CaseInsensitive);
    // These hold the option's value or the pattern file's, never a mix, since the options are
    // refused with a file.
    if (bridge) spec.Pattern.CutSafe.Bridge = *bridge;
    if (blade) spec.Pattern.CutSafe.Blade = *blade;
    spec.Unit = QLocale().measurementSystem() == QLocale::MetricSystem ? Pattern::luMillimetres
                                                                       : Pattern::luInches;
    if (fromFile) {
      spec.Pattern.CutSafe.Overlap = fromFile->Job.Pattern.CutSafe.Overlap;
      spec.Pattern.CutSafe.Rail = fromFile->Job.Pattern.CutSafe.Rail;
      spec.Unit = fromFile->Job.Unit;
      spec.Mirror = fromFile->Job.Mirror;
    }
    spec.Length = Pattern::FromMillimetres(length);
    if (mirror) spec.Mirror = true;
    // Pages with no window: what a print run prints, and the sheets' frame,
    // on the paper asked for, or else the paper of the printer that prints
    // them (the system's default printer's for the PDF of the sheets).
    Pattern::TJobPages pages;
    std::string refused;
    // This has to come before the first use of the pages' frame, which depends on the paper of the
    // current printer.
    if (print) refused = ChoosePrinter(queue);
    if (paper)
      pages.SetPaper(*paper);
    else if (!print && kind == Pattern::ekPdf && !onePage)
      Printer()->LoadSystemPrinters();
    const std::string where = namesFile.empty() ? "name" : "line";
    Pattern::TExportChoice choice;
    choice.File = file;
    choice.Kind = kind;
    choice.SheetsAsPrinted = kind == Pattern::ekPdf && !onePage;
    choice.OutlineOnly = outline;
    choice.Kerf = kerf;
    if (!list) {
      const Pattern::TNameEntry& entry = names.Names.front();
      // As a names list checks a name: never drawn from another face, never
      // longer than a name.
      Pattern::TPatternSpec asked = spec.Pattern;
      // The name is checked without its wings, which are added once it has passed.
      asked.Text = entry.Name;
      if (const std::string problem = Pattern::NameProblem(entry.Name, asked); !problem.empty()) {
        const Pattern::TNameNote note{entry.Line, Pattern::ShortName(entry.Name), problem, true};
        return Fail(exNothing, Pattern::ReportLine(note, where));
      }
      spec.Pattern.Text = wings ? "." + entry.Name + "/" : entry.Name;
      // A face with no outlines (a colour emoji face) draws nothing.
      Pattern::TPatternSpec plain = spec.Pattern;
      // The sketch is the plain letters, without CutSafe. It serves the test for ink, the range of
      // lengths and the count of sheets, resized each time instead of built anew.
      plain.CutSafe.On = false;
      const Pattern::TPatternShape sketch(plain);
      if (!sketch.HasInk())
        return Fail(exNothing, "the face " + family.toStdString() + " has no outlines for " +
                                   Pattern::ShortName(spec.Pattern.Text));
      if (length > 0) {
        // A length the sizes cannot give is said, not quietly held to them.
        const double shortest = Pattern::ToMillimetres(sketch.Resized(Pattern::MinSize).Ink().Width());
        const double longest = Pattern::ToMillimetres(sketch.Resized(Pattern::MaxSize).Ink().Width());
        if (length < shortest - 0.05 || length > longest + 0.05) {
          char range[64];
          // Rounded inward, so that both numbers quoted would be accepted: 41.3 to 4130.8 is told
          // as 42–4130 mm.
          std::snprintf(range, sizeof range, "%.0f\u2013%.0f mm", std::ceil(shortest), std::floor(longest));
          return Fail(exUsage, Pattern::ShortName(spec.Pattern.Text) + " can be " + range + " long in " +
                                   family.toStdString());
        }
      }
      const double boardSize = boardWidth > 0 ? Pattern::SizeForBoard(plain, boardWidth, boardHeight) : 0;
      // This size is for counting sheets. The job gets its own from the spec, as a length or as a
      // size in points.
      const double drawnSize = length > 0 ? Pattern::SizeForLength(sketch, Pattern::FromMillimetres(length))
                               : boardWidth > 0 ? boardSize
                                                : size;
      // Sheets beyond a hundred are asked for: a slip of the size makes reams.
      const int sheets = Pattern::PlanSheets(sketch.Resized(drawnSize), pages.Frame()).Count();
      // Exactly 100 sheets pass; 101 need --yes.
      if (sheets > ManySheets && !yes)
        return Fail(exUsage, Pattern::ShortName(spec.Pattern.Text) + " needs " + std::to_string(sheets) +
                                 " sheets: add --yes to make them all");
      // A cut-safe pattern's rail and bridges do not grow with it: its board
      // size is found on the weld itself.
      if (boardWidth > 0) {
        // Without CutSafe the plain size found above is already the answer, so there is no second
        // search.
        const double fitted =
            spec.Pattern.CutSafe.On ? Pattern::SizeForBoard(spec.Pattern, boardWidth, boardHeight) : boardSize;
        if (fitted > 0) spec.Pattern.Size = fitted;
      }
      // Built once the spec is final, as the job that is printed or written is also the one that
      // is checked.
      const Pattern::TPatternJob job(spec, pages.Frame());
      if (print) {
        pages.Place(job);
        const int printed = PrintSheets(pages, refused, spec.Pattern.Text);
        if (printed != exOk) return printed;
      } else {
        Pattern::WriteJob(job, choice);
      }
      // The check comes after the output, so a pattern that fails it exists all the same and just
      // the exit status differs. A failed print has returned before this.
      return CheckWritten(job, where) ? exOk : exCut;
    }
    spec.List = names;
    spec.Mode = pack ? Pattern::nmPacked : Pattern::nmPerName;
    // The wings are left to the layout here; the names in the list stay as they were given.
    spec.Wings = wings;
    const Pattern::TPatternJob job(spec, pages.Frame());
    const Pattern::TNamesLayout& layout = job.Names();
    const std::string report = Pattern::NamesReport(layout, where);
    // The report is split so that each of its lines carries the program's name on standard error.
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
      std::fprintf(stderr, "kerfline: %s\n", line.c_str());
    const int status = layout.Undrawn() > 0 || layout.Shapes.empty() ? exNothing : exOk;
    if (layout.Shapes.empty()) return Fail(exNothing, "no name to draw");
    // As SVG or DXF the names of a list stand in drawings, not on sheets, so the limit is for
    // printing and PDF.
    if (static_cast<int>(layout.Sheets.size()) > ManySheets && !yes && (print || kind == Pattern::ekPdf))
      return Fail(exUsage, "the names need " + std::to_string(layout.Sheets.size()) +
                               " sheets: add --yes to make them all");
    // Checked whatever becomes of the job: a name the saw breaks is named at once.
    const bool cutOk = CheckWritten(job, where);
    if (print) {
      pages.Place(job);
      const int printed = PrintSheets(pages, refused, "names");
      // A failed print outranks a name that could not be drawn, and that outranks a failed cut
      // check. With one name undrawn and another too thin the status is 5, though both are listed.
      return printed != exOk ? printed : status != exOk ? status : cutOk ? exOk : exCut;
    }
    // One file name comes back for each shape when FILE holds "{name}". The file names, shapes and
    // line numbers are then read by the same index, so the sizes are compared before the pairs are
    // printed.
    const std::vector<std::string> written = Pattern::WriteJob(job, choice);
    // Which file holds which name: a name met again has a numbered file.
    if (perNameFiles && written.size() == layout.Shapes.size())
      for (size_t i = 0; i < written.size(); ++i)
        std::printf("%s %d: %s \u2192 %s\n", where.c_str(), layout.Lines[i],
                    Pattern::Printable(layout.Shapes[i].Spec().Text).c_str(),
                    Pattern::Printable(written[i]).c_str());
    if (status != exOk)
      std::fprintf(stderr, "kerfline: %d name(s) could not be drawn; the others were written\n",
                   layout.Undrawn());
    return status != exOk ? status : cutOk ? exOk : exCut;
  } catch (const Exception& e) {
    // The same kinds of failure can come from either way of output, so the status follows what was
    // asked for. A message the hook has just shown is not repeated by Fail.
    return Fail(print ? exPrint : exFile, e.Message());
  } catch (const std::bad_alloc&) {
    return Fail(exFile, "out of memory");
  }
}
