// Drawing objects: their records, copies, drawing into page pictures and
// printing; and the typed stream beneath the records.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <functional>
#include <sstream>

#include "../TestPictures.h"
#include "PainterDevice.h"
#include "Printers.h"
#include "PvObjects.h"
#include "PvPrinter.h"
#include "PvStream.h"
#include "RecordingDevice.h"

namespace {

// ---- Helpers ----------------------------------------------------------------------

std::string Bytes(TMemoryStream& S) {
  // This takes the whole buffer from its first byte to Size, whatever the stream's position is, so
  // it works straight after writing without a rewind.
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// The high nibble comes first, so 0xAB becomes "ab". Reading the bytes as unsigned char matters: a
// signed char above 0x7f would turn negative and index before the start of the digit table.
std::string Hex(const std::string& B) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (unsigned char c : B) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// A picture is compared by its size and a hash of its saved bytes, which keeps failure messages
// short. Two pictures therefore match when they save to the same stream, and a null picture has
// its own text, "none".
std::string SavedPicture(const TGraphic* G) {
  if (!G) return "none";
  TStringStream s;
  G->SaveToStream(s);
  return std::to_string(G->Width()) + "x" + std::to_string(G->Height()) + ":" +
         std::to_string(std::hash<std::string>{}(s.DataString()));
}

// Every field of an object, as text, so that two objects compare at once.
std::string Describe(const TPvBaseObject& O) {
  // The class name comes first, so two classes with the same field values still give different
  // texts. The angle is printed with the stream's default six digits, so a difference beyond those
  // does not show here.
  std::ostringstream s;
  s << typeid(O).name() << " kind " << O.Kind << " at " << O.X << "," << O.Y << " " << O.X2 << ","
    << O.Y2 << " page " << O.PageNum << " printable " << O.Printable << " clip " << O.ClipToRect
    << " " << O.ClipRect.Left << "," << O.ClipRect.Top << "," << O.ClipRect.Right << ","
    << O.ClipRect.Bottom << " brush " << O.Brush.Color << "/" << int(O.Brush.Style) << " font "
    << static_cast<double>(O.Font.Angle) << "/" << O.Font.Color << "/" << O.Font.Name << "/"
    << O.Font.Size << "/" << int(O.Font.Style) << " pen " << O.Pen.Color << "/" << int(O.Pen.Style)
    << "/" << O.Pen.Width << "/" << int(O.Pen.Mode);
  // The casts that follow are separate tests and not an else-if chain, because a text box is also
  // a text object and has to contribute both parts.
  if (auto* t = dynamic_cast<const TPvTextObject*>(&O))
    s << " text " << int(t->Alignment) << " '" << t->Text << "'";
  if (auto* b = dynamic_cast<const TPvTextBoxObject*>(&O))
    s << " box " << b->BoxAlignment << " " << b->Layout << " " << b->WordWrap;
  if (auto* g = dynamic_cast<const TPvGraphicObject*>(&O))
    s << " picture " << g->CopyMode << " " << g->MetafileAsBitmap << " " << g->Reserved << " "
      << g->GraphicKind() << " " << SavedPicture(g->Graphic.get());
  if (auto* l = dynamic_cast<const TPvLineObject*>(&O)) s << " reserved " << int(l->Reserved);
  if (auto* r = dynamic_cast<const TPvRectangleShape*>(&O)) s << " fill " << int(r->FillMode);
  if (auto* r = dynamic_cast<const TPvRoundRectShape*>(&O))
    s << " corner " << r->CornerWidth << "," << r->CornerHeight;
  // Arc, chord and pie share this base, so one cast covers the end points of the three of them.
  if (auto* c = dynamic_cast<const TPvComplexShape*>(&O))
    s << " ends " << c->StartX << "," << c->StartY << "," << c->EndX << "," << c->EndY;
  return s.str();
}

// What the page-stream container would do: the class by the kind number.
std::unique_ptr<TPvBaseObject> ByKind(int32_t Kind) {
  // A kind without a class gives null instead of an exception. The two base shapes, TPvSimpleShape
  // and TPvComplexShape, carry kind 0 and so cannot be made here.
  switch (Kind) {
    case pvkText:
      return std::make_unique<TPvTextObject>();
    case pvkLine:
      return std::make_unique<TPvLineObject>();
    case pvkEllipse:
      return std::make_unique<TPvEllipseShape>();
    case pvkRectangle:
      return std::make_unique<TPvRectangleShape>();
    case pvkRoundRect:
      return std::make_unique<TPvRoundRectShape>();
    case pvkTextBox:
      return std::make_unique<TPvTextBoxObject>();
    case pvkGraphic:
      return std::make_unique<TPvGraphicObject>();
    case pvkArc:
      return std::make_unique<TPvArcShape>();
    case pvkChord:
      return std::make_unique<TPvChordShape>();
    case pvkPie:
      return std::make_unique<TPvPieShape>();
    default:
      return nullptr;
  }
}

// The bytes start with the four-byte kind number, followed by the blocks that LoadFromStream
// expects. Tests that call LoadFromStream themselves have to skip those four bytes first.
std::string Record(TPvBaseObject& O) {
  TMemoryStream s;
  O.SaveToStream(s);
  return Bytes(s);
}

// Reads a record written by Record; the whole record must be used up.
std::unique_ptr<TPvBaseObject> Read(const std::string& Rec, Extended Version = PvStreamVersion) {
  TStringStream s(Rec);
  int32_t k = 0;
  // The kind is consumed here because it decides the class. LoadFromStream takes over at the first
  // block and would misread the kind as a block length.
  s.ReadBuffer(&k, 4);
  auto o = ByKind(k);
  if (!o) throw Exception("unknown kind");
  o->LoadFromStream(s, Version);
  // Checked at the end so that a reader which leaves a block unread fails even when the fields it
  // did read are right.
  EXPECT_EQ(s.Position(), s.Size()) << "record not used up";
  return o;
}

// ---- Non-default objects of every kind --------------------------------------------

// The fields that every record carries, set away from their defaults.
void FillBase(TPvBaseObject& O) {
  O.X = 1000;
  O.Y = -2000;
  // The default is true, so false is the value that proves the flag travels through the record.
  O.Printable = false;
  // The rectangle is written only while this flag is set, so without it the ClipRect below would
  // be lost in a round trip. It also fixes the base block at 26 bytes, which the offsets in the
  // damaged-record test depend on.
  O.ClipToRect = true;
  O.ClipRect = {10, 20, 30000, 40000};
}
void FillBrush(TPvBaseObject& O) {
  O.Brush = {clRed, bsDiagCross};
}
void FillPen(TPvBaseObject& O) {
  O.Pen = {clGreen, psDashDot, 7, 13};
}
void FillBox(TPvBaseObject& O) {
  O.X2 = 5080;
  O.Y2 = 6350;
}

// Make is a factory and not a finished object, because the objects are held by unique_ptr and the
// tests change, move or give away what they receive. Each call builds a fresh one.
struct TKindCase {
  const char* Name;
  std::function<std::unique_ptr<TPvBaseObject>()> Make;
};

// The order matters to callers: 0 is text, 4 the rectangle, 10 the bitmap, and the last entry has
// to be a picture. The names matter too, since the printing test picks the expected call by them
// and the seed files are named after them. Add a new kind with these uses in mind.
std::vector<TKindCase> KindCases() {
  // A text box can be passed here as well, so both text cases start from the same fields.
  auto text = [](TPvTextObject& t) {
    FillBase(t);
    FillBrush(t);
    t.Font = {30.5L, clBlue, "DejaVu Sans", 14, fsBold | fsUnderline};
    // The token must be stored as it stands. Replacement happens when the text is drawn or
    // printed, not when it is saved.
    t.Text = "Page {PAGE}";
    t.Alignment = 2;
  };
  auto shape = [](TPvBaseObject& s) {
    FillBase(s);
    FillBrush(s);
    FillPen(s);
    FillBox(s);
  };
  // The picture is passed by value and moved in, so the new object becomes its owner.
  auto picture = [](std::unique_ptr<TGraphic> G) {
    auto g = std::make_unique<TPvGraphicObject>();
    FillBase(*g);
    FillBox(*g);
    g->MetafileAsBitmap = true;
    g->CopyMode = SRCPAINT;
    g->Reserved = true;
    g->Graphic = std::move(G);
    return g;
  };
  // The factories capture the helper lambdas by copy, because they run after this function has
  // returned and a reference to its locals would dangle.
  return {
      {"text",
       [=] {
         auto t = std::make_unique<TPvTextObject>();
         text(*t);
         return t;
       }},
      {"text box",
       [=] {
         auto t = std::make_unique<TPvTextBoxObject>();
         text(*t);
         FillPen(*t);
         FillBox(*t);
         t->BoxAlignment = taRightJustify;
         return t;
       }},
      {"line",
       [] {
         auto l = std::make_unique<TPvLineObject>();
         FillBase(*l);
         FillPen(*l);
         FillBox(*l);
         // 200 is above 127, so a reader that took this byte as signed would give -56 and fail the
         // comparison.
         l->Reserved = 200;
         return l;
       }},
      {"ellipse",
       [=] {
         auto e = std::make_unique<TPvEllipseShape>();
         shape(*e);
         return e;
       }},
      {"rectangle",
       [=] {
         auto r = std::make_unique<TPvRectangleShape>();
         shape(*r);
         return r;
       }},
      {"rounded rectangle",
       [=] {
         auto r = std::make_unique<TPvRoundRectShape>();
         shape(*r);
         r->CornerWidth = 500;
         r->CornerHeight = 250;
         return r;
       }},
      {"arc",
       [=] {
         auto a = std::make_unique<TPvArcShape>();
         shape(*a);
         // The four end-point values differ from one another and one is negative, so swapped
         // fields or a lost sign show up. Their sum is not zero in the arc, chord and pie cases,
         // which the Assign test relies on.
         a->StartX = 11, a->StartY = -12, a->EndX = 13, a->EndY = 14;
         return a;
       }},
      {"chord",
       [=] {
         auto a = std::make_unique<TPvChordShape>();
         shape(*a);
         a->StartX = 21, a->StartY = 22, a->EndX = -23, a->EndY = 24;
         return a;
       }},
      {"pie",
       [=] {
         auto a = std::make_unique<TPvPieShape>();
         shape(*a);
         a->StartX = 31, a->StartY = 32, a->EndX = 33, a->EndY = -34;
         return a;
       }},
      {"metafile", [=] { return picture(TestMetafile()); }},
      {"bitmap", [=] { return picture(TestBitmap()); }},
      {"JPEG", [=] { return picture(TestJpeg()); }},
      {"icon", [=] { return picture(TestIcon()); }},
  };
}

// ---- The typed stream -------------------------------------------------------------------

TEST(ExtStream, StyleLetters) {
  EXPECT_EQ(StyleToLetters(fsBold | fsUnderline), "BU");
  // Letters come out in the fixed order B, I, U, S however the flags were combined, while reading
  // accepts them in any order and skips letters it does not know.
  EXPECT_EQ(StyleToLetters(fsStrikeOut | fsItalic | fsBold | fsUnderline), "BIUS");
  EXPECT_EQ(StyleToLetters(0), "");
  EXPECT_EQ(StyleFromLetters("UB"), fsBold | fsUnderline);
  EXPECT_EQ(StyleFromLetters("xSxI"), fsStrikeOut | fsItalic);
  EXPECT_EQ(StyleFromLetters("bius"), 0);  // capitals only
}

TEST(ExtStream, ValuesAreLittleEndianAndBlocksNest) {
  // The expected bytes pin the stored format. A string is a four-byte length and its characters,
  // and a rectangle is four bare integers. Brushes, pens and fonts are blocks with their own
  // length in front: 8 bytes for a brush, 16 for a pen, since style and mode are widened to four
  // bytes each.
  TPvExtStream s;
  s.WriteInteger(0x01020304);
  s.WriteByte(0xAB);
  s.WriteBoolean(true);
  s.WriteString("ab");
  s.WriteString("");
  s.WriteRect({1, -1, 2, 3});
  s.WriteBrush({0x123456, 200});
  s.WritePen({clRed, psDot, 5, 255});
  EXPECT_EQ(Hex(Bytes(s)),
            "04030201"
            "ab"
            "01"
            "020000006162"
            "00000000"
            "01000000ffffffff0200000003000000"
            "08000000"
            "56341200"
            "c8000000"
            "10000000"
            "ff000000"
            "02000000"
            "05000000"
            "ff000000");
  TPvExtStream font;
  // The block length 0x1e is 30: 10 for the angle, 4 for the colour, 4 + 2 for the name, 4 for the
  // size and 4 + 2 for the style letters. The angle 2.5 is 1.25 times 2, giving the exponent word
  // 0x4000 and a mantissa whose top byte is 0xa0.
  font.WriteFont({2.5L, clBlue, "Ar", 12, fsItalic | fsStrikeOut});
  // Block length, 10 bytes of 2.5, colour, name, size, letters.
  EXPECT_EQ(Hex(Bytes(font)),
            "1e000000"
            "00000000000000a0"
            "0040"
            "0000ff00"
            "02000000"
            "4172"
            "0c000000"
            "02000000"
            "4953");

  // Reading must follow the order of writing, because the stream holds no type marks that could
  // tell one value from the next.
  s.SetPosition(0);
  EXPECT_EQ(s.ReadInteger(), 0x01020304);
  EXPECT_EQ(s.ReadByte(), 0xAB);
  EXPECT_TRUE(s.ReadBoolean());
  EXPECT_EQ(s.ReadString(), "ab");
  EXPECT_EQ(s.ReadString(), "");
  EXPECT_EQ(s.ReadRect(), (TRect{1, -1, 2, 3}));
  EXPECT_EQ(s.ReadBrush(), (TPvBrush{0x123456, 200}));
  EXPECT_EQ(s.ReadPen(), (TPvPen{clRed, psDot, 5, 255}));
  font.SetPosition(0);
  EXPECT_EQ(font.ReadFont(), (TPvFont{2.5L, clBlue, "Ar", 12, fsItalic | fsStrikeOut}));

  TPvExtStream e;
  // Three values at 10 bytes each give the 30 checked below, whatever size the compiler pads an
  // Extended to in memory. 2.61 and 1/3 have no exact binary form, so they come back equal only if
  // the full mantissa is kept.
  for (Extended v : {2.61L, -1e300L, 1.0L / 3}) e.WriteExtended(v);
  EXPECT_EQ(e.Size(), 30);
  e.SetPosition(0);
  for (Extended v : {2.61L, -1e300L, 1.0L / 3}) EXPECT_EQ(e.ReadExtended(), v);
}

TEST(ExtStream, ReadsPastTheEndOfABlockYieldZeros) {
  // A block of one byte, with more data behind it in the source stream.
  TStringStream source(
      std::string("\x01\x00\x00\x00\x01\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
                  "\xff\xff\xff",
                  18));
  TPvExtStream b;
  // The bytes behind the block are 0xff, so a read that ran on into the source stream would give
  // something other than zero in the checks below.
  b.ReadBlock(source);
  EXPECT_EQ(b.Size(), 1);
  EXPECT_TRUE(b.ReadBoolean());
  EXPECT_FALSE(b.ReadBoolean());
  EXPECT_EQ(b.ReadExtended(), 0);
  EXPECT_EQ(b.ReadByte(), 0);
  EXPECT_EQ(b.ReadInteger(), 0);
  // The string's length is itself read past the end and comes out as 0, so the result is an empty
  // string and no error. A nested block is stricter: its length has to be there, as the end of
  // this test shows.
  EXPECT_EQ(b.ReadString(), "");
  EXPECT_EQ(b.ReadRect(), TRect{});
  // A cut-off integer keeps zeros in its missing bytes.
  TStringStream cut(std::string("\x02\x00\x00\x00\x34\x12", 6));
  // The same object is used again on purpose: ReadBlock replaces the old contents and starts
  // reading from the beginning. The two bytes 34 12 fill the low half of the integer.
  b.ReadBlock(cut);
  EXPECT_EQ(b.ReadInteger(), 0x1234);
  // An empty block reads as zeros, but a block inside it has no length.
  TStringStream empty(std::string(4, '\0'));
  b.ReadBlock(empty);
  EXPECT_EQ(b.ReadInteger(), 0);
  EXPECT_THROW(b.ReadBrush(), EStreamError);
}

TEST(ExtStream, LengthsThatDoNotFitFailClearly) {
  struct TCase {
    const char* Name;
    std::string Data;
    const char* Message;
  };
  // The literals are split before "abcd" because those letters are hex digits, and a \xff written
  // directly in front of them would swallow them into one escape. The explicit lengths keep the
  // zero bytes, which would otherwise end the string.
  const std::vector<TCase> cases = {
      {"no prefix", std::string("\x05\x00", 2), "Stream read error"},
      {"negative",
       std::string("\xfe\xff\xff\xff"
                   "abcd",
                   8),
       "Block length -2 does not fit the 4 bytes that follow it"},
      {"too long",
       std::string("\xff\xff\xff\x7f"
                   "abcd",
                   8),
       "Block length 2147483647 does not fit the 4 bytes that follow it"},
  };
  for (const TCase& c : cases) {
    TStringStream source(c.Data);
    TPvExtStream b;
    // A try block is used instead of EXPECT_THROW because the message is compared too. If nothing
    // is thrown, ADD_FAILURE reports the case by name.
    try {
      b.ReadBlock(source);
      ADD_FAILURE() << c.Name;
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), c.Message) << c.Name;
    }
  }
  TPvExtStream s;
  // The integer 1000 stands where ReadString expects a length. Behind it are 7 bytes, the real
  // length and "xyz", so the claimed 1000 cannot fit.
  s.WriteInteger(1000);
  s.WriteString("xyz");
  s.SetPosition(0);
  try {
    s.ReadString();
    ADD_FAILURE();
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), "String length 1000 runs past the end of its block");
  }
}

// ---- Kinds, records, copies -----------------------------------------------------------------

TEST(Objects, KindNumbersAndDefaults) {
  // The list is filled inside a lambda because an initializer list would have to copy its
  // elements, and a unique_ptr cannot be copied. The numbers are written out instead of using the
  // pvk constants: they are stored in records, so renumbering a constant has to fail here.
  const std::vector<std::pair<std::unique_ptr<TPvBaseObject>, int32_t>> kinds = [] {
    std::vector<std::pair<std::unique_ptr<TPvBaseObject>, int32_t>> v;
    v.emplace_back(std::make_unique<TPvTextObject>(), 1);
    v.emplace_back(std::make_unique<TPvLineObject>(), 2);
    v.emplace_back(std::make_unique<TPvEllipseShape>(), 3);
    v.emplace_back(std::make_unique<TPvRectangleShape>(), 4);
    v.emplace_back(std::make_unique<TPvRoundRectShape>(), 5);
    v.emplace_back(std::make_unique<TPvTextBoxObject>(), 6);
    v.emplace_back(std::make_unique<TPvGraphicObject>(), 9);
    v.emplace_back(std::make_unique<TPvArcShape>(), 10);
    v.emplace_back(std::make_unique<TPvChordShape>(), 11);
    v.emplace_back(std::make_unique<TPvPieShape>(), 12);
    v.emplace_back(std::make_unique<TPvSimpleShape>(), 0);
    v.emplace_back(std::make_unique<TPvComplexShape>(), 0);
    return v;
  }();
  for (const auto& [o, kind] : kinds) {
    EXPECT_EQ(o->Kind, kind) << typeid(*o).name();
    EXPECT_TRUE(o->Printable);
    EXPECT_FALSE(o->ClipToRect);
    EXPECT_EQ(o->X + o->Y + o->X2 + o->Y2 + o->PageNum, 0);
    EXPECT_EQ(o->Brush, TPvBrush{});
    EXPECT_EQ(o->Font, TPvFont{});
    EXPECT_EQ(o->Pen, TPvPen{});
  }
  TPvTextBoxObject box;
  EXPECT_TRUE(box.WordWrap);
  EXPECT_EQ(box.Layout, tlTop);
  TPvGraphicObject g;
  EXPECT_EQ(g.CopyMode, SRCCOPY);
  EXPECT_EQ(g.Graphic, nullptr);
  EXPECT_FALSE(g.MetafileAsBitmap || g.Reserved);
}

TEST(Objects, EveryKindRoundTripsAtTheCurrentVersion) {
  for (const TKindCase& c : KindCases()) {
    SCOPED_TRACE(c.Name);
    auto original = c.Make();
    const std::string rec = Record(*original);
    auto back = Read(rec);
    EXPECT_EQ(Describe(*back), Describe(*original));
    // Guards the comparison above: if a case left its fields at their defaults, a record that lost
    // them would still seem to round-trip.
    EXPECT_NE(Describe(*back), Describe(*ByKind(original->Kind)));  // not just defaults
    // Writing the loaded object again has to give the same bytes, which also covers stored data
    // that Describe does not print.
    EXPECT_EQ(Record(*back), rec);
    // The fuzz target's seeds are these records.
    if (!qEnvironmentVariableIsEmpty("KERFLINE_SEED_DIR")) {
      QFile f(qEnvironmentVariable("KERFLINE_SEED_DIR") + "/" + QString(c.Name).replace(' ', '-'));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(rec.data(), static_cast<qint64>(rec.size()));
    }
  }
}

TEST(Objects, BaseRecordLayout) {
  TPvEllipseShape e;
  e.X = 1;
  e.Y = 2;
  // An ellipse is enough here, as the test looks only at the kind and the base block. The length
  // 0x0a is 10: two integers of four bytes and two Booleans of one byte. The closing 0100 is
  // Printable true and ClipToRect false.
  std::string rec = Record(e);
  // Kind, then the base block: X, Y, Printable, ClipToRect, no rectangle.
  EXPECT_EQ(Hex(rec.substr(0, 18)),
            "03000000"
            "0a000000"
            "01000000"
            "02000000"
            "0100");
  e.ClipToRect = true;
  e.ClipRect = {5, 6, 7, 8};
  rec = Record(e);
  EXPECT_EQ(Hex(rec.substr(4, 4)), "1a000000");  // 10 + 16 bytes of rectangle
}

TEST(Objects, OlderVersionsReadLess) {
  auto cases = KindCases();
  // Base before 2.6: X and Y only; Printable and the clip keep their values.
  auto rect = cases[4].Make();
  TStringStream s(Record(*rect));
  s.Seek(4, soBeginning);
  TPvRectangleShape r;
  r.LoadFromStream(s, 2.5L);
  EXPECT_EQ(r.X, 1000);
  EXPECT_EQ(r.Y, -2000);
  EXPECT_TRUE(r.Printable);
  EXPECT_FALSE(r.ClipToRect);
  EXPECT_EQ(r.X2, 5080);  // later blocks are read as usual
  EXPECT_EQ(r.Brush.Color, clRed);
  // A double 2.6 from a caller counts as 2.6.
  s.Seek(4, soBeginning);
  // This second load goes into the same object. Printable was left at its default true by the
  // first load and now takes the false that FillBase stored.
  r.LoadFromStream(s, 2.6);
  EXPECT_FALSE(r.Printable);

  // Text before 2.6: the alignment byte is not read.
  auto text = cases[0].Make();
  TStringStream ts(Record(*text));
  ts.Seek(4, soBeginning);
  TPvTextObject t;
  // Three outcomes can be told apart: 1 would mean the old value was kept, 2 that the stored byte
  // was read, and 0 that the field was reset. Unlike Printable above, it is reset.
  t.Alignment = 1;
  t.LoadFromStream(ts, 2.5L);
  EXPECT_EQ(t.Alignment, 0);
  EXPECT_EQ(t.Text, "Page {PAGE}");

  // Pictures: CopyMode from 2.32 on, the reserved flag from 2.42 on.
  for (Extended version : {2.3L, 2.32L, 2.42L}) {
    auto pic = cases[10].Make();  // bitmap, CopyMode SRCPAINT, reserved set
    TStringStream ps(Record(*pic));
    ps.Seek(4, soBeginning);
    TPvGraphicObject g;
    // WHITENESS is neither the default nor the stored mode. At 2.3 the result is SRCCOPY, so the
    // loader resets the mode when the record is too old to give one.
    g.CopyMode = WHITENESS;
    g.LoadFromStream(ps, version);
    EXPECT_EQ(g.CopyMode, version >= 2.32L ? SRCPAINT : SRCCOPY) << static_cast<double>(version);
    EXPECT_EQ(g.Reserved, version >= 2.42L) << static_cast<double>(version);
    EXPECT_EQ(g.GraphicKind(), 1);
  }
}

TEST(Objects, TextBoxLayoutAndWordWrapAreNotStored) {
  TPvTextBoxObject box;
  // Both values are set away from the defaults tlTop and true. The loaded box shows the defaults
  // again, while its text proves that the record itself was read.
  box.Layout = tlCenter;
  box.WordWrap = false;
  box.Text = "in a box";
  auto back = Read(Record(box));
  auto* b = dynamic_cast<TPvTextBoxObject*>(back.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Layout, tlTop);
  EXPECT_TRUE(b->WordWrap);
  EXPECT_EQ(b->Text, "in a box");
}

TEST(Objects, TruncatedBlocksReadZeros) {
  // A line record whose base block holds only X and whose line block holds
  // only the pen.
  TPvExtStream pen;
  // WritePen puts its own length in front, so pen.Size() is 20: 4 for that length and 16 for the
  // fields. The 20 then serves as the length of the surrounding line block.
  pen.WritePen({clRed, psDash, 3, 4});
  TPvExtStream rec;
  // The record is built by hand and has no kind number, because LoadFromStream starts behind it.
  // This 4 is the length of the base block, just enough for X.
  rec.WriteInteger(4);
  rec.WriteInteger(777);
  rec.WriteInteger(static_cast<int32_t>(pen.Size()));
  rec.WriteBuffer(pen.Memory(), pen.Size());
  TPvLineObject l;
  // The fives and the nine are there to be overwritten. Fields beyond the end of a block become
  // zero and do not keep what the object held before.
  l.Y = l.X2 = l.Y2 = 5;
  l.Reserved = 9;
  rec.SetPosition(0);
  l.LoadFromStream(rec, PvStreamVersion);
  EXPECT_EQ(l.X, 777);
  EXPECT_EQ(l.Y, 0);
  EXPECT_FALSE(l.Printable);  // the Boolean is missing too
  EXPECT_EQ(l.Pen, (TPvPen{clRed, psDash, 3, 4}));
  EXPECT_EQ(l.X2, 0);
  EXPECT_EQ(l.Y2, 0);
  EXPECT_EQ(l.Reserved, 0);
}

TEST(Objects, DamagedRecordsFailAndLeaveTheObjectAsItWas) {
  auto cases = KindCases();
  // Both records are taken with ClipToRect set, so their base blocks have the full 26 bytes and
  // the offsets below hold for both of them.
  const std::string text = Record(*cases[0].Make());
  const std::string bitmap = Record(*cases[10].Make());
  // The text block starts after the kind (4) and the base block (4 + 26).
  const size_t textBlock = 4 + 4 + 26;
  // The picture block: X2, Y2, MetafileAsBitmap, then GraphicKind.
  const size_t kindAt = textBlock + 4 + 4 + 4 + 1;
  // The record is taken by value, so the good original stays intact for the next case. The copy
  // through memcpy is needed because the offsets, such as 47, are not aligned for an integer.
  auto patch = [](std::string R, size_t At, int32_t V) {
    std::memcpy(R.data() + At, &V, 4);
    return R;
  };
  struct TCase {
    const char* Name;
    std::string Rec;
  };
  const std::vector<TCase> damaged = {
      {"negative block length", patch(text, textBlock, -1)},
      {"block longer than the record", patch(text, textBlock, 1 << 30)},
      {"string longer than its block", patch(text, textBlock + 4 + 12, 5000)},
      {"record cut in a block", text.substr(0, text.size() - 3)},
      {"record cut before a block", text.substr(0, textBlock + 2)},
      {"picture kind 7", patch(bitmap, kindAt, 7)},
      {"picture kind -1", patch(bitmap, kindAt, -1)},
      {"picture longer than its block", patch(bitmap, kindAt + 4 + 2, 1 << 20)},
  };
  for (const TCase& c : damaged) {
    SCOPED_TRACE(c.Name);
    int32_t kind = 0;
    std::memcpy(&kind, c.Rec.data(), 4);
    auto target = ByKind(kind);
    // The base block is undamaged in each of these records and holds X = 1000. A loader that
    // stored fields as it read them would replace 4242 before reaching the damage, so values may
    // reach the object only after the whole record has been read.
    target->X = 4242;
    // The target starts with a picture of its own, so a load that dropped the old picture before
    // failing would show in Describe.
    if (auto* g = dynamic_cast<TPvGraphicObject*>(target.get())) g->Graphic = TestIcon();
    const std::string before = Describe(*target);
    TStringStream s(c.Rec);
    s.Seek(4, soBeginning);
    // The cases fail in different ways, some in the stream and some on the picture kind, so the
    // common base class is expected here.
    EXPECT_THROW(target->LoadFromStream(s, PvStreamVersion), Exception);
    EXPECT_EQ(Describe(*target), before);
  }
  // The error says what is wrong.
  TStringStream s(patch(bitmap, kindAt, 7));
  s.Seek(4, soBeginning);
  TPvGraphicObject g;
  try {
    g.LoadFromStream(s, PvStreamVersion);
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unknown picture kind 7 in a picture record");
  }
}

TEST(Objects, OffsetMovesBothCornersByWholeHundredths) {
  TPvRectangleShape r;
  r.X = 100, r.Y = 200, r.X2 = 300, r.Y2 = 400;
  // Offsets are in inches, and one inch is 2540 hundredths of a millimetre. X goes from 100 to
  // 2640, and the half inch takes Y from 200 to 1470.
  r.Offset(1, 0.5L);
  EXPECT_EQ(r.X, 2640);
  EXPECT_EQ(r.X2, 2840);
  EXPECT_EQ(r.Y, 1470);
  EXPECT_EQ(r.Y2, 1670);
  // The exact result would be 2640 - 2.54 = 2637.46, which ends as the whole number 2637. Cutting
  // the shift itself down to 2 would give 2638.
  r.Offset(-0.001L, 0);  // 2.54 hundredths
  EXPECT_EQ(r.X, 2637);
}

TEST(Objects, AssignCopiesItsFieldListOnly) {
  for (const TKindCase& c : KindCases()) {
    SCOPED_TRACE(c.Name);
    auto src = c.Make();
    src->PageNum = 7;
    // These fields are set for each case because not every factory fills them: a plain text has no
    // box or pen, and a picture has no font.
    src->X2 = 11, src->Y2 = 12;
    src->Pen = {clGreen, psDashDot, 7, 13};
    src->Font = {45, clBlue, "DejaVu Serif", 9, fsItalic};
    // The target is a fresh object of the same kind, so any field that Assign leaves out still
    // shows its default below.
    auto dst = ByKind(src->Kind);
    dst->Assign(src.get());
    EXPECT_EQ(dst->Kind, src->Kind);
    EXPECT_EQ(dst->X, src->X);
    EXPECT_EQ(dst->Y, src->Y);
    EXPECT_EQ(dst->X2, 11);
    EXPECT_EQ(dst->Y2, 12);
    EXPECT_EQ(dst->Printable, src->Printable);
    EXPECT_EQ(dst->Brush, src->Brush);
    EXPECT_EQ(dst->Font, src->Font);
    EXPECT_EQ(dst->Pen, src->Pen);
    // Not copied.
    EXPECT_EQ(dst->PageNum, 0);
    EXPECT_FALSE(dst->ClipToRect);
    EXPECT_EQ(dst->ClipRect, TRect{});
    if (auto* t = dynamic_cast<TPvTextObject*>(dst.get())) {
      EXPECT_EQ(t->Text, "Page {PAGE}");
      EXPECT_EQ(t->Alignment, 0);
    }
    if (auto* b = dynamic_cast<TPvTextBoxObject*>(dst.get())) {
      EXPECT_EQ(b->BoxAlignment, 0);
    }
    if (auto* l = dynamic_cast<TPvLineObject*>(dst.get())) {
      EXPECT_EQ(l->Reserved, 200);
    }
    if (auto* r = dynamic_cast<TPvRoundRectShape*>(dst.get())) {
      EXPECT_EQ(r->CornerWidth, 500);
      EXPECT_EQ(r->CornerHeight, 250);
    }
    if (auto* x = dynamic_cast<TPvComplexShape*>(dst.get())) {
      // A sum is enough, because the source end points add up to 26, 44 and 62 for arc, chord and
      // pie. Copying them would not cancel out to zero.
      EXPECT_EQ(x->StartX + x->StartY + x->EndX + x->EndY, 0);
    }
    if (auto* g = dynamic_cast<TPvGraphicObject*>(dst.get())) {
      EXPECT_EQ(g->Graphic, nullptr);  // a copied picture object has no picture
      EXPECT_EQ(g->CopyMode, SRCCOPY);
      EXPECT_FALSE(g->MetafileAsBitmap);
    }
  }
  TPvRectangleShape filled;
  // KindCases does not set FillMode, so the loop above could not tell whether Assign copies it. It
  // does not.
  filled.FillMode = 1;
  TPvRectangleShape copy;
  copy.Assign(&filled);
  EXPECT_EQ(copy.FillMode, 0);
  // Another kind is refused, not half-copied.
  TPvEllipseShape ellipse;
  EXPECT_THROW(ellipse.Assign(&filled), Exception);
  EXPECT_EQ(ellipse.Kind, pvkEllipse);
}

TEST(Objects, ClonesKeepTheirClassAndPagesCopyThem) {
  TPvPageList list;
  TPvPage* page = list.AddPage();
  // AddObject takes over the object, and the pages themselves belong to the list, so page and copy
  // are plain pointers that are valid as long as the list is.
  for (const TKindCase& c : KindCases()) page->AddObject(c.Make());
  TPvPage* copy = list.AddPage();
  copy->Assign(page);
  ASSERT_EQ(copy->ObjectCount(), page->ObjectCount());
  for (int i = 0; i < page->ObjectCount(); ++i) {
    const auto* a = page->Objects(i);
    const auto* b = copy->Objects(i);
    // Different addresses with equal class and kind mean that each object was cloned and not
    // shared between the pages.
    EXPECT_NE(a, b);
    EXPECT_EQ(typeid(*a), typeid(*b));
    EXPECT_EQ(static_cast<const TPvBaseObject*>(a)->Kind,
              static_cast<const TPvBaseObject*>(b)->Kind);
  }
  // A saved copy reads back as the copy: a picture object without its picture
  // writes an empty metafile.
  auto* g = dynamic_cast<TPvGraphicObject*>(copy->Objects(copy->ObjectCount() - 1));
  ASSERT_NE(g, nullptr);
  auto back = Read(Record(*g));
  EXPECT_EQ(dynamic_cast<TPvGraphicObject*>(back.get())->GraphicKind(), 0);
}

// ---- Drawing into a page picture ----------------------------------------------------------

// The preview's side of caption tokens, for a preview of three pages.
struct TThreePages : TPvCaptionProvider {
  std::string ReplaceCaptionTokens(const std::string& Text, int PageNum) override {
    // The leading :: is needed. Without it the name would find this member, which hides the free
    // function and takes two arguments.
    return ::ReplaceCaptionTokens(Text, PageNum, 3);
  }
};

// Notes the font selected for each text drawn.
class TFontSpy : public TRecordingDevice {
 public:
  using TRecordingDevice::TRecordingDevice;
  std::vector<TLogFont> Fonts;
  // The font is noted before the call is passed on, so Fonts holds one entry for each text in
  // drawing order.
  void TextOut(int X, int Y, const std::string& Text) override {
    Fonts.push_back(CurrentFont());
    TRecordingDevice::TextOut(X, Y, Text);
  }
};

// The surface is 11 by 8.5 inches at 600 dpi, so 2540 hundredths come out as 600 pixels. The
// canvas keeps a pointer to the device, so dev has to be declared before it and outlive it.
class ObjectDrawing : public ::testing::Test {
 protected:
  TFontSpy dev{TDeviceCaps::ForSurface(6600, 5100, 600)};
  TCanvas canvas{&dev};
  TThreePages pages;
};

TEST_F(ObjectDrawing, TextStandsByItsAlignmentWithTokensReplaced) {
  TPvTextObject t;
  t.Preview = &pages;
  t.PageNum = 2;
  t.Text = "Page {PAGE} of {NUMPAGES}";
  t.X = 2540;
  t.Y = 1270;
  t.Font = {0, clBlack, "DejaVu Sans", 12, 0};
  // The canvas font is set to match the text object's font at the same resolution, so the width
  // measured below is the one the expected positions can be built from.
  canvas.Font()->SetPixelsPerInch(600);
  canvas.Font()->SetName("DejaVu Sans");
  canvas.Font()->SetSize(12);
  // The width is taken from the replaced text. Aligning by the raw text with its tokens would put
  // the right-aligned and centred cases in the wrong place.
  const int w = canvas.TextWidth("Page 2 of 3");
  ASSERT_GT(w, 0);
  // X is the anchor at 600 pixels: 0 starts the text there, 1 ends it there and 2 centres it
  // there. A value of 3, tried below, draws no text.
  const std::vector<std::pair<uint8_t, int>> cases = {{0, 600}, {1, 600 - w}, {2, 600 - w / 2}};
  for (const auto& [alignment, x] : cases) {
    t.Alignment = alignment;
    dev.ClearLog();
    t.Draw(canvas, 600, 0);
    EXPECT_EQ(dev.Log("TextOut"),
              std::vector<std::string>{"TextOut(" + std::to_string(x) + ",300,\"Page 2 of 3\")"});
  }
  t.Alignment = 3;
  dev.ClearLog();
  t.Draw(canvas, 600, 0);
  EXPECT_TRUE(dev.Log("TextOut").empty());
  // Without a preview the text is drawn as it stands.
  t.Preview = nullptr;
  t.Alignment = 0;
  dev.ClearLog();
  t.Draw(canvas, 600, 0);
  EXPECT_EQ(dev.Log("TextOut").back(), "TextOut(600,300,\"Page {PAGE} of {NUMPAGES}\")");
}

TEST_F(ObjectDrawing, RotatedTextUsesAndDeletesItsOwnFont) {
  TPvTextObject t;
  t.Text = "turned";
  t.Font = {30.25L, clBlack, "DejaVu Sans", 12, fsBold | fsItalic};
  t.Draw(canvas, 600, 0);
  // The count is taken after a first draw, so handles that are made once and then kept do not look
  // like a leak in the second.
  const size_t objects = GdiObjectCount();
  t.Draw(canvas, 600, 0);
  t.Font.Angle = 0;
  t.Draw(canvas, 600, 0);
  ASSERT_EQ(dev.Fonts.size(), 3u);
  // Escapement is in tenths of a degree, so 30.25 degrees would be 302.5 and ends as 302. Index 1
  // is the second draw, made after the handle count was taken.
  EXPECT_EQ(dev.Fonts[1].lfEscapement, 302);
  EXPECT_EQ(dev.Fonts[1].lfOrientation, 302);
  EXPECT_EQ(dev.Fonts[1].lfWeight, FW_EXTRABOLD);
  EXPECT_EQ(dev.Fonts[1].lfItalic, 1);
  EXPECT_EQ(dev.Fonts[2].lfEscapement, 0);  // the canvas font is back
  EXPECT_EQ(GdiObjectCount(), objects);     // the rotated copy is deleted
}

TEST_F(ObjectDrawing, OwnClipIsIntersectedWithThePageRegion) {
  TPvEllipseShape e;
  e.X2 = e.Y2 = 2540;
  const HRGN page = CreateRectRgn(100, 100, 6000, 4000);
  e.Draw(canvas, 600, page);
  const size_t objects = GdiObjectCount();
  EXPECT_EQ(dev.Log("SelectClipRgn").back(), "SelectClipRgn(100,100,6000,4000)");
  e.ClipToRect = true;
  // The page region runs from 100,100 to 6000,4000. Intersecting takes the larger left and top and
  // the smaller right and bottom, so the result is 100,100,600,4000. With no page region, the
  // object's own rectangle is selected as it is.
  e.ClipRect = {0, 254, 2540, 50800};  // 0, 60, 600, 12000 pixels
  e.Draw(canvas, 600, page);
  EXPECT_EQ(dev.Log("SelectClipRgn").back(), "SelectClipRgn(100,100,600,4000)");
  e.Draw(canvas, 600, 0);
  EXPECT_EQ(dev.Log("SelectClipRgn").back(), "SelectClipRgn(0,60,600,12000)");
  EXPECT_EQ(GdiObjectCount(), objects);  // the own region is deleted
  // The region still belongs to the caller: Draw deletes the one it makes itself but leaves this
  // one, so the test frees it.
  DeleteObject(page);
}

// A picture drawn through a bitmap over a box far larger than the page (a
// damaged or hostile record): the bitmap is only as large as the part of the
// page it covers, and that part shows the picture.
TEST(PictureObjects, ABoxLargerThanThePageMakesABitmapNoLargerThanThePage) {
  TRecordingDevice dev(TDeviceCaps::ForSurface(660, 510, 60));
  TCanvas canvas(&dev);
  TPvGraphicObject g;
  g.Graphic = TestMetafile();
  g.MetafileAsBitmap = true;
  // The first box is 4,000,000,000 hundredths wide, more than an int32_t can hold, so X2 - X
  // cannot be worked out in that type. In the second, the start at pixel 60,30 leaves 660 - 60 =
  // 600 by 510 - 30 = 480 pixels of the page. The third is 60 by 30 pixels and fits as it is.
  const struct {
    int32_t X, Y, X2, Y2;
    std::string Expected;
  } cases[] = {
      // Far beyond every edge: the whole page, and no more.
      {-2000000000, -2000000000, 2000000000, 2000000000,
       "StretchDIBits(0,0,660,510,0,0,660,510,13369376)"},
      // From the middle of the page to far beyond its right and bottom.
      {2540, 1270, 2000000000, 2000000000, "StretchDIBits(60,30,600,480,0,0,600,480,13369376)"},
      // Inside the page: the box itself.
      {2540, 1270, 5080, 2540, "StretchDIBits(60,30,60,30,0,0,60,30,13369376)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    g.X = c.X, g.Y = c.Y, g.X2 = c.X2, g.Y2 = c.Y2;
    dev.ClearLog();
    g.Draw(canvas, 60, 0);
    EXPECT_EQ(dev.Log("StretchDIBits"), std::vector<std::string>{c.Expected});
  }
}

TEST_F(ObjectDrawing, EveryKindInPixels) {
  // Geometry in hundredths: 2540 is 600 pixels; 1270 is 300.
  auto set = [](TPvBaseObject& O) {
    // At 600 dpi these become 60, 120, 600 and 300, the corners that recur in the expected calls.
    O.X = 254, O.Y = 508, O.X2 = 2540, O.Y2 = 1270;
    O.Pen = {clRed, psSolid, 1, 0};
    O.Brush = {clBlue, bsSolid};
  };
  struct TCase {
    std::unique_ptr<TPvBaseObject> Object;
    const char* Call;
    std::string Expected;
  };
  std::vector<TCase> cases;
  // This sets position, pen and brush on the object after the caller has filled the special
  // fields, so FillMode, corners, end points and pictures are left as the caller made them.
  auto add = [&](std::unique_ptr<TPvBaseObject> O, const char* Call, std::string Expected) {
    set(*O);
    cases.push_back({std::move(O), Call, std::move(Expected)});
  };
  add(std::make_unique<TPvLineObject>(), "Polyline", "Polyline(60,120,600,300)");
  add(std::make_unique<TPvEllipseShape>(), "Ellipse", "Ellipse(60,120,600,300)");
  add(std::make_unique<TPvRectangleShape>(), "Polygon", "Polygon(60,120,600,120,600,300,60,300)");
  {
    auto r = std::make_unique<TPvRectangleShape>();
    // Fill mode 1 goes through FillRect with the brush colour and no outline call is expected,
    // while the default mode draws the four corners as a polygon.
    r->FillMode = 1;
    add(std::move(r), "FillRect", "FillRect(60,120,600,300,16711680)");
  }
  {
    auto r = std::make_unique<TPvRoundRectShape>();
    r->CornerWidth = 254, r->CornerHeight = 127;
    add(std::move(r), "RoundRect", "RoundRect(60,120,600,300,60,30)");
  }
  for (auto [shape, name] :
       std::vector<std::pair<std::function<std::unique_ptr<TPvComplexShape>()>, const char*>>{
           {[] { return std::make_unique<TPvArcShape>(); }, "Arc"},
           {[] { return std::make_unique<TPvChordShape>(); }, "Chord"},
           {[] { return std::make_unique<TPvPieShape>(); }, "Pie"}}) {
    // The end points are converted like the corners: 2540 becomes 600 and 0 stays 0. They are kept
    // apart from the bounding box, so the two pairs cannot be confused.
    auto c = shape();
    c->StartX = 2540, c->StartY = 0, c->EndX = 0, c->EndY = 2540;
    add(std::move(c), name, std::string(name) + "(60,120,600,300,600,0,0,600)");
  }
  {
    auto b = std::make_unique<TPvTextBoxObject>();
    b->Text = "boxed";
    b->BoxAlignment = taCenter;
    b->Layout = tlBottom;
    add(std::move(b), "DrawText", "DrawText(60,120,600,300,2169,\"boxed\")");
  }
  {
    // StretchDIBits takes a width and a height where the shapes take corners, so the box becomes
    // 600 - 60 = 540 by 300 - 120 = 180. The 4 and 3 are the size of the test bitmap.
    auto g = std::make_unique<TPvGraphicObject>();
    g->Graphic = TestBitmap();
    g->CopyMode = SRCAND;
    add(std::move(g), "StretchDIBits",
        "StretchDIBits(60,120,540,180,0,0,4,3," + std::to_string(SRCAND) + ")");
  }
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Call);
    dev.ClearLog();
    c.Object->Draw(canvas, 600, 0);
    const auto calls = dev.Log(c.Call);
    // Exactly one call is required, so drawing an object twice fails as well as not drawing it.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], c.Expected);
  }
  // A kind of rectangle fill that does not exist draws nothing.
  TPvRectangleShape odd;
  odd.FillMode = 2;
  dev.ClearLog();
  odd.Draw(canvas, 600, 0);
  EXPECT_TRUE(dev.Log("Polygon").empty() && dev.Log("FillRect").empty());
}

// Every kind on one page, the page picture played into an image at 100 dpi.
class PagePicture : public ::testing::Test {
 protected:
  void SetUp() override {
    page = list.AddPage();
    list.SetPaperSize(Letter);
  }
  QImage Render() {
    // 850 by 1100 pixels is Letter paper at 100 dpi, so the page fills the image at its own scale
    // and the sample points can be worked out from page positions.
    QImage img(850, 1100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      // The painter lives in its own scope because it has to finish before the image is saved or
      // returned. Canvas, device and painter are then destroyed in that order, each before the one
      // it draws through.
      QPainter p(&img);
      TPainterDevice d(&p, TDeviceCaps::ForSurface(850, 1100, 100));
      TCanvas c(&d);
      c.StretchDraw(Rect(0, 0, 850, 1100), page->Picture());
    }
    if (!qEnvironmentVariableIsEmpty("KERFLINE_DUMP_DIR"))
      img.save(qEnvironmentVariable("KERFLINE_DUMP_DIR") + "/objects.png");
    return img;
  }
  // Hundredths of a millimetre from tenths of an inch, which are 10 pixels.
  static int32_t T(int Tenths) { return Tenths * 254; }
  TPvPageList list;
  TPvPage* page = nullptr;
};

TEST_F(PagePicture, EveryKindLandsWhereItBelongs) {
  TThreePages pages;
  // Positions are in tenths of an inch and so are a tenth of the pixel coordinates sampled below:
  // a box from 10,10 to 30,20 covers pixels 100,100 to 300,200.
  auto box = [&](TPvBaseObject& O, int L, int Tp, int R, int B) {
    O.X = T(L), O.Y = T(Tp), O.X2 = T(R), O.Y2 = T(B);
    O.Pen = {clBlack, psSolid, 1, 0};
  };
  auto rect = std::make_unique<TPvRectangleShape>();
  box(*rect, 10, 10, 30, 20);
  rect->Brush = {clRed, bsSolid};
  auto hidden = std::make_unique<TPvEllipseShape>();  // not printable, still drawn
  box(*hidden, 40, 10, 60, 30);
  hidden->Brush = {clLime, bsSolid};
  // Printable matters to Print and not to the page picture, so the ellipse is still expected at
  // its centre.
  hidden->Printable = false;
  auto clipped = std::make_unique<TPvRectangleShape>();
  box(*clipped, 10, 40, 30, 50);
  clipped->Brush = {clBlue, bsSolid};
  clipped->FillMode = 1;
  clipped->ClipToRect = true;
  clipped->ClipRect = {T(10), T(40), T(20), T(50)};  // the left half only
  auto line = std::make_unique<TPvLineObject>();
  box(*line, 10, 60, 70, 60);
  // A width of 8 makes sure that the sample on the line's centre is black even if rounding moves
  // the line by a pixel.
  line->Pen = {clBlack, psSolid, 8, 0};
  auto bitmap = std::make_unique<TPvGraphicObject>();
  box(*bitmap, 10, 70, 18, 76);
  bitmap->Graphic = TestBitmap();  // 4 x 3: red, green, blue, white columns
  auto icon = std::make_unique<TPvGraphicObject>();
  box(*icon, 40, 70, 56, 86);
  icon->Graphic = TestIcon();                         // left half transparent, right half red
  auto back = std::make_unique<TPvRectangleShape>();  // behind the icon
  box(*back, 38, 68, 58, 88);
  back->Brush = {clYellow, bsSolid};
  back->FillMode = 1;
  auto metafile = std::make_unique<TPvGraphicObject>();
  box(*metafile, 10, 90, 30, 100);
  metafile->Graphic = TestMetafile();  // a green rectangle over all of it
  metafile->MetafileAsBitmap = true;
  auto text = std::make_unique<TPvTextObject>();
  text->X = T(10), text->Y = T(20 * 5);
  text->Font = {0, clBlack, "DejaVu Sans", 24, 0};
  text->Brush = {clWhite, bsClear};
  text->Text = "Page {PAGE}";
  // pages is local to the test, so the page has to be rendered before the test body ends.
  text->Preview = &pages;
  text->PageNum = 1;
  page->AddObject(std::move(rect));
  page->AddObject(std::move(hidden));
  page->AddObject(std::move(clipped));
  page->AddObject(std::move(line));
  page->AddObject(std::move(bitmap));
  // The yellow back goes in before the icon, although it is created after it. Objects are drawn in
  // the order they are added, and the other way round the back would cover the icon.
  page->AddObject(std::move(back));
  page->AddObject(std::move(icon));
  page->AddObject(std::move(metafile));
  page->AddObject(std::move(text));
  const QImage img = Render();
  auto at = [&](int x, int y) { return img.pixelColor(x, y); };
  EXPECT_EQ(at(200, 150), QColor(Qt::red));    // rectangle fill
  EXPECT_EQ(at(500, 200), QColor(Qt::green));  // ellipse centre, not printable
  EXPECT_EQ(at(150, 450), QColor(Qt::blue));   // inside the own clip
  EXPECT_EQ(at(250, 450), QColor(Qt::white));  // outside it
  EXPECT_EQ(at(400, 600), QColor(Qt::black));  // the line
  // The bitmap is 80 pixels wide with four columns, so each takes 20, and 110, 130 and 150 are the
  // middles of the first three.
  EXPECT_EQ(at(110, 730), QColor(Qt::red));    // bitmap columns
  EXPECT_EQ(at(130, 730), QColor(Qt::green));
  EXPECT_EQ(at(150, 730), QColor(Qt::blue));
  // The icon spans 400 to 560, so its halves meet at 480. 430 lies in the clear half and 530 in
  // the opaque one.
  EXPECT_EQ(at(430, 780), QColor(Qt::yellow));  // through the icon's clear half
  EXPECT_EQ(at(530, 780), QColor(Qt::red));     // its opaque half
  EXPECT_EQ(at(200, 950), QColor(Qt::green));   // the metafile through a bitmap
  int ink = 0;                                  // the text "Page 1" right of and below (100, 1000)
  for (int y = 1000; y < 1050; ++y)
    for (int x = 100; x < 300; ++x) ink += at(x, y).lightness() < 128;
  // Just over 100 dark pixels out of the 10,000 searched are enough, so the check does not depend
  // on the exact letter shapes or smoothing of the installed font.
  EXPECT_GT(ink, 100);
}

// ---- Printing ----------------------------------------------------------------------------

class ObjectPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::unique_ptr<TPrinterDriver>> drivers;
    auto d = std::make_unique<TSimulatedPrinterDriver>("Simulated",
                                                       TSimulatedPrinterDriver::Letter600());
    // The plain pointer is taken before ownership moves to Printer(). It stays good until TearDown
    // replaces the driver list.
    driver = d.get();
    drivers.push_back(std::move(d));
    Printer()->SetDrivers(std::move(drivers));
    owned = std::make_unique<TPvPrinter>();
    // Starting the document creates the job whose device Job() returns, so Job() may not be called
    // earlier. The log is then cleared so that the tests see their own calls and not those of the
    // start.
    owned->BeginDoc();
    Job().ClearLog();
  }
  void TearDown() override {
    // The order matters: the document is ended first, then the printer object goes, and the
    // drivers it was using are removed last.
    if (owned && owned->Printing()) owned->EndDoc();
    owned.reset();
    Printer()->SetDrivers({});
  }
  TRecordingDevice& Job() { return *driver->Jobs.back().Device; }
  TSimulatedPrinterDriver* driver = nullptr;
  std::unique_ptr<TPvPrinter> owned;
  TThreePages pages;
};

TEST_F(ObjectPrinting, EveryKindPrintsInPrinterPixels) {
  std::vector<std::pair<std::unique_ptr<TPvBaseObject>, std::string>> cases;
  for (const TKindCase& c : KindCases()) {
    auto o = c.Make();
    // The factories switch Printable off and the clip on. Both are undone here so that the object
    // prints, and prints without a clip of its own.
    o->Printable = true;
    o->ClipToRect = false;
    // At the printer's 600 dpi this box becomes 600,300 to 1200,900.
    o->X = 2540, o->Y = 1270, o->X2 = 5080, o->Y2 = 3810;
    const std::string name = c.Name;
    // Printing does not always use the call that drawing uses: a rectangle is a Rectangle here and
    // a Polygon on the page picture. The metafile case has MetafileAsBitmap set, yet it is still
    // expected to be played directly on the job.
    const std::string call = name == "text"                ? "TextOut"
                             : name == "text box"          ? "DrawText"
                             : name == "line"              ? "Polyline"
                             : name == "ellipse"           ? "Ellipse"
                             : name == "rectangle"         ? "Rectangle"
                             : name == "rounded rectangle" ? "RoundRect"
                             : name == "arc"               ? "Arc"
                             : name == "chord"             ? "Chord"
                             : name == "pie"               ? "Pie"
                             : name == "metafile"          ? "PlayEnhMetaFile"
                                                           : "StretchDIBits";
    cases.emplace_back(std::move(o), call);
  }
  for (auto& [o, call] : cases) {
    SCOPED_TRACE(call);
    Job().ClearLog();
    o->Print(*owned, 0);
    const auto calls = Job().Log(call);
    ASSERT_FALSE(calls.empty());
    if (call == "Rectangle" || call == "Ellipse" || call == "PlayEnhMetaFile") {
      // rfind with position 0 tests for a prefix, which leaves room for further arguments behind
      // the four coordinates.
      EXPECT_EQ(calls.back().rfind(call + "(600,300,1200,900", 0), 0u) << calls.back();
    }
    o->Printable = false;
    Job().ClearLog();
    o->Print(*owned, 0);
    EXPECT_TRUE(Job().Log().empty());  // nothing at all, not even the clip
  }
}

TEST_F(ObjectPrinting, TextPrintsWithItsTokensReplaced) {
  TPvTextObject t;
  t.Preview = &pages;
  t.PageNum = 2;
  t.Text = "Page {PAGE} of {NUMPAGES}";
  t.Font = {0, clBlack, "DejaVu Sans", 12, 0};
  t.Print(*owned, 0);
  const auto texts = Job().Log("TextOut");
  ASSERT_EQ(texts.size(), 1u);
  // The search is for the quoted text inside the call, because the position is not what this test
  // is about.
  EXPECT_NE(texts[0].find("\"Page 2 of 3\""), std::string::npos) << texts[0];
}

TEST_F(ObjectPrinting, RotationIsUndoneAndTheOwnClipLosesTheOffset) {
  TPvTextObject t;
  t.Font = {90, clBlack, "DejaVu Sans", 12, 0};
  t.Text = "up";
  t.ClipToRect = true;
  t.ClipRect = {2540, 2540, 5080, 7620};  // 600..1200 by 600..1800 pixels
  t.Print(*owned, 0);
  // The angle is set on the printer's canvas while the text prints. Left there, it would turn
  // whatever is printed next.
  EXPECT_EQ(owned->Canvas()->Angle, 0);
  // Each edge is 150 pixels less than in the clip rectangle: 600 becomes 450, 1200 becomes 1050
  // and 1800 becomes 1650. The shapes in the test of all kinds are logged without such a shift.
  EXPECT_EQ(Job().Log("SelectClipRgn").front(), "SelectClipRgn(450,450,1050,1650)");
  const HRGN page = CreateRectRgn(0, 0, 800, 800);
  t.Print(*owned, page);
  // The page region is not shifted. Its 800 stays 800 and cuts the shifted own clip of 450..1050
  // by 450..1650 down to 450..800 both ways.
  EXPECT_EQ(Job().Log("SelectClipRgn").back(), "SelectClipRgn(450,450,800,800)");
  DeleteObject(page);
}

}  // namespace
