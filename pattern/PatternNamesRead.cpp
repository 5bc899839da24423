// Reading names lists: bytes to text, text to names with their lines.
#include <QChar>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "PatternNamesRead.h"
#include "SysBase.h"

namespace Pattern {

namespace {

QString Q(const std::string& S) {
  return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size()));
}

// The UTF-8 sequence at S[I]: its length and code point, or 0 when the
// bytes there are no well-formed sequence (overlong, a surrogate, cut short).
size_t Utf8At(const std::string& S, size_t I, char32_t& Code) {
  const auto byte = [&](size_t K) { return static_cast<unsigned char>(S[K]); };
  const unsigned char b = byte(I);
  if (b < 0x80) {
    Code = b;
    return 1;
  }
  size_t length;
  char32_t least;
  if ((b & 0xE0) == 0xC0) {
    length = 2, least = 0x80, Code = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, least = 0x800, Code = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, least = 0x10000, Code = b & 0x07;
  } else {
    return 0;
  }
  if (I + length > S.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(I + k) & 0xC0) != 0x80) return 0;
    Code = (Code << 6) | (byte(I + k) & 0x3F);
  }
  if (Code < least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
  return length;
}

bool IsUtf8(const std::string& S) {
  char32_t code;
  for (size_t i = 0; i < S.size();) {
    // Runs of ASCII, the most of any list, a byte at a time without decoding.
    if (static_cast<unsigned char>(S[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t n = Utf8At(S, i, code);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

int64_t CodePoints(const std::string& S) {
  return std::count_if(S.begin(), S.end(),
                       [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; });
}

std::string Hex(char32_t Code, const char* Format) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, Format, static_cast<unsigned>(Code));
  return buffer;
}

// 100000 as "100,000", whatever the locale: the messages are English.
std::string Grouped(int64_t N) {
  std::string digits = std::to_string(N);
  for (auto at = static_cast<ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

[[noreturn]] void TooLarge(const std::string& What) {
  throw Exception("the list is larger than " + What);
}

}  // namespace

std::string Printable(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    char32_t code = 0;
    const size_t n = Utf8At(Text, i, code);
    if (n == 0) {
      out += Hex(static_cast<unsigned char>(Text[i]), "\\x%02x");
      ++i;
      continue;
    }
    const QChar::Category kind = QChar::category(static_cast<uint>(code));
    if (kind == QChar::Other_Control || kind == QChar::Other_Format ||
        kind == QChar::Separator_Line || kind == QChar::Separator_Paragraph)
      out += Hex(code, code < 0x100 ? "\\x%02x" : "\\u%04x");
    else
      out.append(Text, i, n);
    i += n;
  }
  return out;
}

std::string LengthProblem(int64_t Characters) {
  if (Characters <= MaxNameLength) return {};
  return std::to_string(Characters) + " characters: longer than a name (" +
         std::to_string(MaxNameLength) + " at most)";
}

std::string DecodeListText(const std::string& Bytes) {
  auto startsWith = [&](std::initializer_list<unsigned char> Mark) {
    return Bytes.size() >= Mark.size() &&
           std::equal(Mark.begin(), Mark.end(), Bytes.begin(),
                      [](unsigned char M, char B) { return M == static_cast<unsigned char>(B); });
  };
  if (startsWith({0xEF, 0xBB, 0xBF})) {
    std::string text = Bytes.substr(3);
    if (!IsUtf8(text)) throw Exception("the list is marked as UTF-8 but is not UTF-8");
    return text;
  }
  // UTF-32's marks begin as UTF-16's: asked first.
  if (startsWith({0xFF, 0xFE, 0x00, 0x00}) || startsWith({0x00, 0x00, 0xFE, 0xFF}))
    throw Exception("the list is in UTF-32, which is not read: save it as UTF-8");
  const bool little = startsWith({0xFF, 0xFE}), big = startsWith({0xFE, 0xFF});
  if (little || big) {
    QStringDecoder utf16(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                         QStringDecoder::Flag::Stateless);
    const QString text =
        utf16.decode(QByteArrayView(Bytes.data() + 2, static_cast<qsizetype>(Bytes.size() - 2)));
    if (utf16.hasError() || Bytes.size() % 2 != 0)
      throw Exception("the list is marked as UTF-16 but is not UTF-16");
    return text.toStdString();
  }
  // Text in UTF-16 or UTF-32 without a mark is half or more NUL bytes; a
  // stray NUL in a name is only a control character, reported as such.
  const auto nuls = std::count(Bytes.begin(), Bytes.end(), '\0');
  if (nuls > 0 && nuls * 4 >= static_cast<int64_t>(Bytes.size()))
    throw Exception(
        "the list is in an encoding not understood (many NUL bytes: UTF-16 or UTF-32 without a "
        "byte-order mark?): save it as UTF-8");
  if (IsUtf8(Bytes)) return Bytes;
  return QString::fromLatin1(Bytes.data(), static_cast<qsizetype>(Bytes.size())).toStdString();
}

namespace {

bool IsHeadingWord(const std::string& Field) {
  const QString word = Q(Field).trimmed().toLower();
  return word == QLatin1String("name") || word == QLatin1String("names") ||
         word == QLatin1String("first name");
}

std::string Trimmed(const std::string& S) {
  // Most names need no trimming, nor a trip through UTF-16.
  auto plain = [](char C) { return C > ' ' && C < '\x7f'; };
  if (S.empty() || (plain(S.front()) && plain(S.back()))) return S;
  return Q(S).trimmed().toStdString();
}

// One row of the text, from its first byte to past its line break.
struct TRow {
  std::string First;   // its first field (the whole line, for a text list)
  std::string Broken;  // why its quotes are broken; empty when they are not
  size_t Next = 0;     // where the next row begins
  int Lines = 1;       // lines it spans (line breaks inside quotes)
};

// The separator of a CSV: the first comma, semicolon or tab of its first
// row that is outside quotes.
char SeparatorOf(const std::string& T, size_t From, size_t End) {
  bool quoted = false;
  for (size_t i = From; i < End; ++i) {
    if (T[i] == '"')
      quoted = !quoted;
    else if (!quoted && (T[i] == ',' || T[i] == ';' || T[i] == '\t'))
      return T[i];
  }
  return ',';
}

// A row's fields as RFC 4180 has them: a field in quotes may hold the
// separator, line breaks and doubled quotes; a field not in quotes holds
// no quote. Spaces round a quoted field are let pass, as people type them.
TRow CsvRow(const std::string& T, size_t From, char Separator) {
  TRow row;
  const size_t n = T.size();
  auto blank = [&](size_t I) {
    return I < n && (T[I] == ' ' || (T[I] == '\t' && Separator != '\t'));
  };
  size_t i = From;
  for (bool first = true;; first = false) {
    size_t start = i;
    while (blank(start)) ++start;
    std::string value;
    if (start < n && T[start] == '"') {
      i = start + 1;
      for (;;) {
        const size_t quote = T.find('"', i);
        if (quote == std::string::npos) {
          row.Broken = "a quote never closed: row left out";
          return row;
        }
        row.Lines += static_cast<int>(std::count(T.begin() + static_cast<ptrdiff_t>(i),
                                                 T.begin() + static_cast<ptrdiff_t>(quote), '\n'));
        if (first) value.append(T, i, quote - i);
        i = quote + 1;
        if (i < n && T[i] == '"') {
          if (first) value += '"';
          ++i;
          continue;
        }
        break;
      }
      while (blank(i)) ++i;
      if (i < n && T[i] != Separator && T[i] != '\n') {
        // Closed lines further on, by another row's quote: this one never was.
        row.Broken = row.Lines > 1 ? "a quote never closed: row left out"
                                   : "text after a closing quote: row left out";
        return row;
      }
    } else {
      const char ends[] = {Separator, '\n', '\0'};
      const size_t end = std::min(T.find_first_of(ends, i), n);
      if (std::memchr(T.data() + i, '"', end - i) != nullptr) {
        row.Broken = "a quote in a field not in quotes: row left out";
        return row;
      }
      if (first) value = T.substr(i, end - i);
      i = end;
    }
    if (first) row.First = std::move(value);
    if (i >= n) {
      row.Next = n;
      return row;
    }
    if (T[i] == '\n') {
      row.Next = i + 1;
      return row;
    }
    ++i;  // the separator
  }
}

// Text as names. Progress goes from Done0 to Total as the text is read.
bool Parse(const std::string& Text, bool Csv, TNamesList& List, const TNamesProgress& Progress,
           int Done0, int Total) {
  List = TNamesList{};
  // Every line break as "\n": CR LF from Windows, a lone CR from old Macs.
  std::string t;
  t.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r') {
      t += Text[i];
    } else {
      t += '\n';
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    }
  }
  char separator = ',';
  bool separatorKnown = !Csv, first = true;
  int line = 1, rows = 0;
  for (size_t p = 0; p < t.size();) {
    if (Progress && rows % 4096 == 0 &&
        !Progress(Done0 + static_cast<int>(static_cast<double>(p) / static_cast<double>(t.size()) *
                                           (Total - Done0)),
                  Total)) {
      List = TNamesList{};
      return false;
    }
    if (++rows > MaxListLines)
      throw Exception("the list is longer than " + Grouped(MaxListLines) + " lines");
    const int rowLine = line;
    const size_t eol = std::min(t.find('\n', p), t.size());
    const std::string lineText = t.substr(p, eol - p);
    if (!separatorKnown && !Trimmed(lineText).empty()) {
      separator = SeparatorOf(t, p, eol);
      separatorKnown = true;
    }
    TRow row;
    if (Csv) {
      row = CsvRow(t, p, separator);
    } else {
      row.First = lineText;
      row.Next = eol + 1;
    }
    if (!row.Broken.empty()) {
      // The row is left out; reading goes on with the next line, so one
      // stray quote does not swallow the rest of the list.
      first = false;
      List.Notes.push_back({rowLine, ShortName(lineText), row.Broken});
      p = eol + 1;
      line = rowLine + 1;
      continue;
    }
    p = row.Next;
    line = rowLine + row.Lines;
    const std::string name = Trimmed(row.First);
    if (name.empty()) {
      List.Notes.push_back({rowLine, "", "blank line, left out"});
      continue;
    }
    if (first) {
      first = false;
      // A heading over the column; in a text list too, where it may be a
      // spreadsheet's row saved as text.
      const std::string head = Csv ? name : lineText.substr(0, lineText.find_first_of(",;\t"));
      if (IsHeadingWord(head)) {
        List.Notes.push_back({rowLine, "", "heading, left out"});
        continue;
      }
    }
    if (const int64_t length = CodePoints(name); length > MaxNameLength) {
      List.Notes.push_back({rowLine, ShortName(name), LengthProblem(length), true});
      continue;
    }
    if (static_cast<int>(List.Names.size()) >= MaxListNames)
      TooLarge(Grouped(MaxListNames) + " names");
    List.Names.push_back({name, rowLine});
  }
  return true;
}

std::string Megabytes() {
  return std::to_string(MaxListBytes / 1'000'000) + " MB";
}

}  // namespace

TNamesList ParseNames(const std::string& Text, bool Csv) {
  if (static_cast<int64_t>(Text.size()) > MaxListBytes) TooLarge(Megabytes());
  TNamesList list;
  Parse(Text, Csv, list, {}, 0, 1);
  return list;
}

bool ReadNamesFile(const std::string& File, TNamesList& List, const TNamesProgress& Progress) {
  constexpr int Total = 1000, Read = 400;  // reading the bytes is the first 40 %
  const std::string shown = Printable(File);
  auto fail = [&](const std::string& Why) -> Exception {
    return Exception("Could not read " + shown + ": " + Printable(Why));
  };
  QFile file(Q(File));
  if (QFileInfo(file).isDir()) throw fail("it is a folder");
  if (!file.open(QIODevice::ReadOnly)) throw fail(file.errorString().toStdString());
  // A device or a pipe has no size to go by: read until its end or the limit.
  const int64_t size = file.isSequential() ? -1 : file.size();
  const std::string tooLarge = "the list is larger than " + Megabytes();
  if (size > MaxListBytes) throw fail(tooLarge);
  std::string bytes;
  bytes.reserve(static_cast<size_t>(std::max<int64_t>(size, 0)));
  constexpr int64_t Chunk = 1 << 16;
  std::vector<char> chunk(Chunk);
  for (;;) {
    // One byte past the limit tells a list just at it from a larger one.
    const int64_t want =
        std::min<int64_t>(Chunk, MaxListBytes + 1 - static_cast<int64_t>(bytes.size()));
    const qint64 got = file.read(chunk.data(), want);
    if (got < 0) throw fail(file.errorString().toStdString());
    if (got == 0) break;
    bytes.append(chunk.data(), static_cast<size_t>(got));
    if (static_cast<int64_t>(bytes.size()) > MaxListBytes) throw fail(tooLarge);
    if (Progress &&
        !Progress(size > 0 ? static_cast<int>(static_cast<int64_t>(bytes.size()) * Read / size) : 0,
                  Total)) {
      List = TNamesList{};
      return false;
    }
  }
  const QString suffix = QFileInfo(file).suffix().toLower();
  try {
    return Parse(DecodeListText(bytes), suffix == "csv" || suffix == "tsv", List, Progress, Read,
                 Total);
  } catch (const Exception& e) {
    throw fail(e.Message());
  }
}

TNamesList ReadNamesFile(const std::string& File) {
  TNamesList list;
  ReadNamesFile(File, list, {});
  return list;
}

}  // namespace Pattern
