#include "CommandLine.h"

#include <QColor>
#include <QFontDatabase>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "Branding.h"
#include "PatternExport.h"
#include "PatternFonts.h"
#include "QtBridge.h"
#include "SysBase.h"
#include "Unit1.h"

namespace {

constexpr const char* Usage =
    "Usage: kerfline --export FILE [--font NAME] [--size PT] [--outline] [--one-page]\n"
    "                [--colour #RRGGBB] TEXT\n"
    "       kerfline --help | --version\n"
    "\n"
    "Writes the pattern of TEXT, as typed in the window (\".LEO/\" has wings), to FILE\n"
    "at its real size. FILE's extension picks the kind: .svg, .dxf or .pdf.\n"
    "\n"
    "  --font NAME       Kerfline (the default), Kerfline02, Kerfline03 or another\n"
    "                    installed font family\n"
    "  --size PT         the size in points, 20 to 2000 (default 75)\n"
    "  --outline         SVG and one-page PDF: a 0.1 mm line along the outline, no fill\n"
    "  --one-page        PDF: one page the pattern's size instead of the sheets as printed\n"
    "  --colour #RRGGBB  the fill or line colour (default black)\n"
    "\n"
    "Without arguments the program opens its window.\n";

enum TExit { exOk = 0, exUsage = 2, exFile = 4, exNothing = 5 };

int Fail(int Status, const std::string& Message) {
  std::fprintf(stderr, "kerfline: %s\n", Message.c_str());
  if (Status == exUsage) std::fprintf(stderr, "Try 'kerfline --help'.\n");
  return Status;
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
  std::string file;
  std::optional<QString> text;
  QString font = "Kerfline";
  double size = 75;
  bool outline = false, onePage = false;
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
      } else if (a == "--font") {
        const auto v = value();
        if (!v || v->isEmpty()) return Fail(exUsage, "--font needs a font name");
        font = *v;
      } else if (a == "--size") {
        const auto v = value();
        bool ok = false;
        size = v ? v->toDouble(&ok) : 0;
        if (!ok || size < Pattern::MinSize || size > Pattern::MaxSize)
          return Fail(exUsage, "--size takes a size in points from 20 to 2000");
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
      if (text) return Fail(exUsage, "one TEXT only (quote a name with spaces)");
      text = a;
    }
  }
  if (file.empty()) return Fail(exUsage, "no --export FILE given");
  if (!text) return Fail(exUsage, "no TEXT given");
  Pattern::TExportKind kind;
  if (!Pattern::ExportKindOf(file, kind))
    return Fail(exUsage, "FILE must end in .svg, .dxf or .pdf: " + file);
  if (onePage && kind != Pattern::ekPdf) return Fail(exUsage, "--one-page is for a PDF");
  // The shipped faces by their names in any case; other families as installed.
  QString family;
  for (const QString& f : PatternFontFamilies())
    if (f.compare(font, Qt::CaseInsensitive) == 0) family = f;
  if (family.isEmpty())
    for (const QString& f : QFontDatabase::families())
      if (f.compare(font, Qt::CaseInsensitive) == 0) family = f;
  if (family.isEmpty()) return Fail(exUsage, "no font named " + font.toStdString() + " is installed");
  if (text->trimmed().isEmpty()) return Fail(exNothing, "the pattern is empty: nothing to draw");

  try {
    // The main window, never shown, does what its menu does.
    auto form = std::make_unique<TForm1>();
    form->RichEdit1->Font()->SetName(family.toStdString());
    form->RichEdit1->Font()->SetColor(colour);
    form->SetPatternSize(size);
    form->RichEdit1->SetText(text->toStdString());
    TForm1::TExportChoice choice;
    choice.File = file;
    choice.Kind = kind;
    choice.SheetsAsPrinted = kind == Pattern::ekPdf && !onePage;
    choice.OutlineOnly = outline;
    form->ExportPattern(choice);
  } catch (const Exception& e) {
    return Fail(exFile, e.Message());
  }
  return exOk;
}
