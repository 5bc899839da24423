// Reading a names list: typed text or a file's bytes made into names, each
// with the line of the file (or of the text) it came from, and notes on the
// lines that are no names. Bounded in size, so any file or device can be
// named without the program running out of memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Pattern {

// Longer than this a line is not taken for a name (characters).
inline constexpr int MaxNameLength = 100;
// A list is read up to these: bytes, names, and lines of any kind (a file
// of blank lines would otherwise make millions of notes).
inline constexpr int64_t MaxListBytes = 10'000'000;
inline constexpr int MaxListNames = 100'000;
inline constexpr int MaxListLines = 200'000;

// A name as the list holds it, with its line (from 1).
struct TNameEntry {
  std::string Name;
  int Line = 0;
};

// Something said of a line: a name not drawn and why, or a notice (a
// blank line, a heading, a name met again, a broken CSV row).
struct TNameNote {
  int Line = 0;
  std::string Text;  // the line as read, shortened when long
  std::string Reason;
  bool Undrawable = false;  // a name left out because it cannot be drawn
  int Again = 0;            // a name met before: the line it was first on
};

struct TNamesList {
  std::vector<TNameEntry> Names;  // in order, duplicates kept
  std::vector<TNameNote> Notes;   // blank lines, a heading, broken rows, lines too long
};

// Called as names are read or laid out or written; false stops the work.
using TNamesProgress = std::function<bool(int Done, int Total)>;

// Text as a message or report may show it: control characters (C0, DEL,
// C1), line and paragraph separators, bidirectional controls and bytes that
// are not UTF-8 are written out ("\x1b", "\u202e"), so what a list holds
// can neither steer a terminal nor cut a message short. Everything else,
// backslashes included, stands as it is; Printable(Printable(S)) ==
// Printable(S).
std::string Printable(const std::string& Text);

// A name as a report quotes it: cut short when long (not escaped; the
// report line is made printable whole).
std::string ShortName(const std::string& Name);

// Why a name of so many characters is no name; empty when it is short enough.
std::string LengthProblem(int64_t Characters);

// A file's bytes as UTF-8 text: UTF-16 (little or big endian) when it starts
// with that byte-order mark; else UTF-8 when the bytes are valid UTF-8 (a
// byte-order mark dropped); else Latin-1, as older spreadsheets save.
// UTF-32, UTF-16 without a mark (many NUL bytes), and text that its mark
// misnames are refused with an Exception saying so in one line.
std::string DecodeListText(const std::string& Bytes);

// One name a line; with Csv, the first field of each row (comma, semicolon
// or tab, whichever the first row uses), quoted as RFC 4180 has it: quoted
// separators, doubled quotes and line breaks inside quotes; a row whose
// quotes are broken is noted by its line and left out. A first row that is
// exactly "Name", "Names" or "First name" (any case; in a CSV its first
// field) is a heading, noted and left out. Lines longer than a name are
// noted as names that cannot be drawn. Throws Exception beyond MaxListBytes,
// MaxListNames or MaxListLines.
TNamesList ParseNames(const std::string& Text, bool Csv);

// A text or CSV file (by its extension: .csv and .tsv are CSV), read by
// chunks up to MaxListBytes, never further; throws Exception when it cannot
// be read, is too large, or is in an encoding not understood.
TNamesList ReadNamesFile(const std::string& File);
// The same, telling Progress (Done of Total) as it goes; false when Progress
// stopped it, List then left empty.
bool ReadNamesFile(const std::string& File, TNamesList& List, const TNamesProgress& Progress);

}  // namespace Pattern
