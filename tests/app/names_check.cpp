// Helper of names_list.sh.
//   names_check list FILE          writes the pickers' 600 names, one a line
//   names_check pdf FILE.pdf LIST  checks a PDF of the list's sheets: every
//     name in the PDF's text as often as in the list, and on each page each
//     name's ink one piece lying inside the sheet's text rectangle, the
//     piece under that name's text and no piece without a name.
//   names_check same A.pdf B.pdf   the same sheets: as many pages, each
//     with the same words at the same places (within 2 pt).
// A landscape sheet a printer turned onto a portrait page is turned back.
// Prints what it found; exit status 0 when all holds.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "NameLists.h"
#include "PatternLayout.h"

namespace {

// A word's box measured from the page's top-left corner, with T and B growing downwards, so T is
// less than B.
struct TWord {
  QString Text;
  double L, T, R, B;  // points
};
struct TPage {
  double Width = 0, Height = 0;
  std::vector<TWord> Words;
};

// Runs pdftotext and picks the page and word tags out of its output in one pass. Each word goes to
// the page tag last seen, so the order of the matches is what ties words to pages. If the tool
// gives no output the result is empty, which both callers report as a failure.
std::vector<TPage> ReadWords(const QString& Pdf) {
  QProcess p;
  p.start("pdftotext", {"-bbox", Pdf, "-"});
  p.waitForFinished(120000);
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  std::vector<TPage> pages;
  static const QRegularExpression tag(
      R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (auto it = tag.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    // Group 1 is filled only when the page half of the pattern matched; otherwise the match is a
    // word, with its box in groups 3 to 6 and its text in group 7.
    if (!m.captured(1).isEmpty()) {
      pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
    } else if (!pages.empty()) {
      pages.back().Words.push_back({m.captured(7), m.captured(3).toDouble(),
                                    m.captured(4).toDouble(), m.captured(5).toDouble(),
                                    m.captured(6).toDouble()});
    }
  }
  // Turned back: the sheet's top went to the page's left edge.
  for (TPage& page : pages) {
    if (page.Width >= page.Height) continue;
    // The distance from the bottom edge becomes the new x and the old x the new y. On a 612 by 792
    // page, a word with L 100, T 700, R 120, B 750 becomes L 42, T 100, R 92, B 120. B gives the
    // new left edge, which keeps L below R. The braces build a whole new word before the
    // assignment, so each value is read before it is overwritten.
    for (TWord& w : page.Words) w = {w.Text, page.Height - w.B, w.L, page.Height - w.T, w.R};
    std::swap(page.Width, page.Height);
  }
  return pages;
}

int CheckSame(const QString& A, const QString& B) {
  const std::vector<TPage> a = ReadWords(A), b = ReadWords(B);
  // Two PDFs without pages are equal in number but prove nothing, so that fails too.
  if (a.size() != b.size() || a.empty())
    return std::printf("FAIL: %zu pages and %zu pages\n", a.size(), b.size()), 1;
  int faults = 0;
  for (size_t n = 0; n < a.size(); ++n) {
    auto key = [](const TWord& W) { return std::make_pair(W.Text, std::make_pair(W.T, W.L)); };
    std::vector<TWord> wa = a[n].Words, wb = b[n].Words;
    // Sorting by text, then top, then left pairs the words up whatever order the two PDFs store
    // them in.
    auto byPlace = [&](const TWord& X, const TWord& Y) { return key(X) < key(Y); };
    std::sort(wa.begin(), wa.end(), byPlace);
    std::sort(wb.begin(), wb.end(), byPlace);
    // The lengths are compared first, so the loop below can index both lists with one counter. It
    // compares the centres of the boxes, not their edges: 100 to 140 against 101 to 142 is 1.5 pt
    // apart and passes.
    bool same = wa.size() == wb.size();
    for (size_t i = 0; same && i < wa.size(); ++i)
      same = wa[i].Text == wb[i].Text &&
             std::abs((wa[i].L + wa[i].R) - (wb[i].L + wb[i].R)) / 2 < 2 &&
             std::abs((wa[i].T + wa[i].B) - (wb[i].T + wb[i].B)) / 2 < 2;
    if (!same && ++faults <= 10) std::printf("FAIL: page %zu differs\n", n + 1);
  }
  std::printf("%zu pages, %d differ\n", a.size(), faults);
  return faults == 0 ? 0 : 1;
}

// The box around one joined piece of ink, in image pixels; R and B are the last dark column and
// row, not one past them.
struct TPiece {
  int L, T, R, B;
};

// Dark pixels joined in 8 directions.
std::vector<TPiece> Pieces(const QImage& Image) {
  const int w = Image.width(), h = Image.height();
  std::vector<char> seen(static_cast<size_t>(w) * h, 0);
  auto dark = [&](int X, int Y) { return qGray(Image.pixel(X, Y)) < 160; };
  std::vector<TPiece> pieces;
  // An explicit stack instead of recursion, so a large piece cannot exhaust the call stack.
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (seen[static_cast<size_t>(y) * w + x] || !dark(x, y)) continue;
      TPiece piece{x, y, x, y};
      stack.push_back({x, y});
      seen[static_cast<size_t>(y) * w + x] = 1;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        piece.L = std::min(piece.L, px), piece.R = std::max(piece.R, px);
        piece.T = std::min(piece.T, py), piece.B = std::max(piece.B, py);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            char& s = seen[static_cast<size_t>(ny) * w + nx];
            if (s || !dark(nx, ny)) continue;
            // Marked when pushed, not when popped, so a pixel with several dark neighbours enters
            // the stack once.
            s = 1;
            stack.push_back({nx, ny});
          }
      }
      pieces.push_back(piece);
    }
  return pieces;
}

// Compares the text pdftotext finds with the ink pdftoppm draws, page by page, then the totals
// with the list. Returns 2 when the list cannot be read, 1 on any fault and 0 otherwise.
int CheckPdf(const QString& Pdf, const QString& List) {
  QFile list(List);
  if (!list.open(QIODevice::ReadOnly))
    return std::fprintf(stderr, "cannot read %s\n", qPrintable(List)), 2;
  // A name listed twice is wanted twice, so repeats are counted rather than merged.
  std::map<QString, int> wanted;
  for (const QString& line : QString::fromUtf8(list.readAll()).split('\n'))
    if (!line.trimmed().isEmpty()) ++wanted[line.trimmed()];
  const std::vector<TPage> pages = ReadWords(Pdf);
  if (pages.empty()) return std::printf("FAIL: no pages in %s\n", qPrintable(Pdf)), 1;
  QTemporaryDir dir;
  QProcess render;
  constexpr int Dpi = 72;
  render.start("pdftoppm", {"-r", QString::number(Dpi), "-gray", Pdf, dir.filePath("p")});
  render.waitForFinished(600000);
  const Pattern::TSheetFrame f;  // the program's Letter landscape sheet
  // 2540 hundredths of a millimetre are one inch, which gives 72 points.
  const double k = 72.0 / 2540;  // hundredths of a millimetre to points
  int faults = 0;
  std::map<QString, int> found;
  // Every fault counts towards the exit status, but only the first 20 are printed.
  auto fault = [&](const QString& What) {
    if (++faults <= 20) std::printf("FAIL: %s\n", qPrintable(What));
  };
  // pdftoppm pads page numbers to the width of the last one: with 12 pages the first file is
  // p-01.pgm.
  const int digits = QString::number(pages.size()).size();
  for (size_t n = 0; n < pages.size(); ++n) {
    const TPage& page = pages[n];
    QImage image(dir.filePath(QString("p-%1.pgm").arg(n + 1, digits, 10, QChar('0'))));
    // A clockwise quarter turn, the same one ReadWords gives the words, so ink and text share one
    // frame. A missing file gives a null image of size 0 by 0, which passes through here to the
    // check below.
    if (image.height() > image.width()) image = image.transformed(QTransform().rotate(90));
    if (image.isNull()) {
      fault(QString("page %1 was not rendered").arg(n + 1));
      continue;
    }
    // Pixels per point, taken from the image's real width because the rendered size is rounded to
    // whole pixels. Dividing by it brings a piece into the words' units.
    const double px = image.width() / page.Width;
    // The names: words inside the text rectangle (the label stands below it).
    std::vector<const TWord*> names;
    // The pointers refer into the page's own word list, which stays unchanged while they are used.
    for (const TWord& w : page.Words)
      if (w.T < f.TextBottom * k) names.push_back(&w), ++found[w.Text];
    std::vector<int> pieces(names.size(), 0);
    for (const TPiece& p : Pieces(image)) {
      const double cx = (p.L + p.R) / 2.0 / px, cy = (p.T + p.B) / 2.0 / px;
      if (p.T / px > f.TextBottom * k) continue;  // the label
      // One point of slack allows for antialiased edges and rounding.
      if (p.L / px < f.TextLeft * k - 1 || p.R / px > f.TextRight * k + 1 ||
          p.T / px < f.TextTop * k - 1)
        fault(QString("page %1: ink outside the text rectangle at %2,%3 pt")
                  .arg(n + 1)
                  .arg(cx)
                  .arg(cy));
      int owner = -1;
      // A name owns a piece whose centre lies within its width and at most 20 pt above or below
      // its box: for a box from 100 to 130, centres from 80 to 150. If several names fit, the last
      // one wins.
      for (size_t i = 0; i < names.size(); ++i)
        if (cx >= names[i]->L && cx <= names[i]->R && cy >= names[i]->T - 20 &&
            cy <= names[i]->B + 20)
          owner = static_cast<int>(i);
      if (owner < 0)
        fault(QString("page %1: a piece at %2,%3 pt under no name").arg(n + 1).arg(cx).arg(cy));
      else
        ++pieces[owner];
    }
    // A name cut apart shows as two or more pieces, one without ink as none. Two names run
    // together make a single piece, which leaves at least one of them with none.
    for (size_t i = 0; i < names.size(); ++i)
      if (pieces[i] != 1)
        fault(QString("page %1: %2 in %3 pieces").arg(n + 1).arg(names[i]->Text).arg(pieces[i]));
  }
  for (const auto& [name, count] : wanted)
    if (found[name] != count)
      fault(
          QString("%1 %2 times in the text, %3 in the list").arg(name).arg(found[name]).arg(count));
  std::printf("%zu pages, %d fault(s)\n", pages.size(), faults);
  return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the application object is built, which is when Qt picks its platform; it
  // lets the program run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == "list") {
    QFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly)) return 2;
    // One name a line, the form CheckPdf splits the list by when it reads it back.
    for (const auto* names : {&MaleNames(), &FemaleNames()})
      for (const std::string& n : *names) out.write((n + "\n").c_str());
    return 0;
  }
  if (args.size() == 4 && args[1] == "pdf") return CheckPdf(args[2], args[3]);
  if (args.size() == 4 && args[1] == "same") return CheckSame(args[2], args[3]);
  std::fprintf(stderr, "usage: names_check list FILE | pdf FILE.pdf LIST | same A.pdf B.pdf\n");
  return 2;
}
