/*
 * Exercises the helpers that bring rich text into a preview: the page records with their rich-edit
 * holder, RTF streaming, drawing a text range and the error box. Most tests pass in a fake edit
 * that logs calls and lays out nothing, which exposes the order and arguments of the passes; a few
 * use a real holder to check lengths, formatting and pixels. Drawing needs a printer, because its
 * handle is the target the text is measured for, so the drawing fixture installs simulated ones.
 * The destruction count and the message-box hook are global, so the tests that use them reset
 * them.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "Application.h"
#include "PainterDevice.h"
#include "Printers.h"
#include "PvErrors.h"
#include "PvRtfFuncs.h"
#include "RecordingDevice.h"
#include "RichEdit.h"
#include "TestSupport.h"

namespace {

// A rich-edit stand-in that logs what it is asked.
class TFakeEdit : public TCustomRichEdit {
 public:
  // One count serves the derived fakes too and never falls by itself, so a test sets it to 0
  // before relying on it.
  static inline int Destroyed = 0;
  ~TFakeEdit() override { ++Destroyed; }
  struct TCall {
    bool Render;
    // Kept as a copy, since the caller's range may be gone by the time a test looks at it.
    TFormatRange Range;
  };
  std::vector<TCall> Calls;
  bool FailDrawing = false;
  std::vector<int32_t> ReaderAnswers;
  // Must not exceed the 64-byte buffer in StreamIn.
  int32_t ChunkSize = 16;

  int32_t StreamOut(uint32_t, const TEditStreamCallback&) override { return 0; }
  int32_t StreamIn(uint32_t, const TEditStreamCallback& Reader) override {
    uint8_t buf[64];
    // Keeps asking until the reader answers with an error or delivers no bytes; the answer that
    // ends the loop is recorded as well.
    for (;;) {
      int32_t done = 0;
      const int32_t answer = Reader(buf, ChunkSize, done);
      ReaderAnswers.push_back(answer);
      if (answer != 0 || done == 0) return 0;
    }
  }
  void ReplaceSel(const std::string&) override {}
  int32_t GetTextLength() override { return 0; }
  int32_t GetTextLengthEx(uint32_t, uint32_t) override { return 0; }
  int32_t FormatRange(bool Render, const TFormatRange* Range) override {
    // Logged before the throw, so a failed drawing pass still counts as a call. Range must not be
    // null here.
    Calls.push_back({Render, *Range});
    if (Render && FailDrawing) throw Exception("drawing failed");
    return 0;
  }
  void SetParentForm(TForm*) override {}
  void SetBounds(int, int, int, int) override {}
  void SetVisible(bool) override {}
  TRichContent Content() override { return {}; }
  void SetContent(const TRichContent&) override {}
};
// Only the names matter: these two differ just in case, and neither may influence who owns the
// holder.
class TRichEdit98 : public TFakeEdit {};
class TRICHEDIT98 : public TFakeEdit {};
class TPvRtfPreview : public TObject {};

TEST(RtfInformation, RecordsAndFindPage) {
  TPvRtfInformation info;
  int changes = 0;
  info.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &info);
    ++changes;
  };
  info.Clear();
  EXPECT_EQ(changes, 1);  // also when empty
  info.AddOffset({1, 2, 3, 4}, 1, 0, 10, 1.0L, 1.5L);
  info.AddOffset({1, 2, 3, 4}, 2, 10, 20, 1.0L, 1.0L);
  info.AddOffset({5, 6, 7, 8}, 1, 20, -1, 0.5L, 0.25L);
  // One event for each record added: 1 from Clear and 3 from here make 4.
  EXPECT_EQ(changes, 4);
  TPvRtfOffset* found = info.FindPage(1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, info.Offsets(2));  // the later of the two
  EXPECT_EQ(found->StartPos, 20);
  EXPECT_EQ(found->EndPos, -1);
  EXPECT_EQ(found->TextRect, Rect(5, 6, 7, 8));
  EXPECT_EQ(found->BottomMargin, 0.25L);
  EXPECT_EQ(found->Information, &info);
  EXPECT_EQ(info.FindPage(3), nullptr);
  // Three records have the indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_THROW(info.Offsets(3), EListError);
  info.Clear();
  EXPECT_EQ(info.Count(), 0);
  // Clearing three records fires a single event, not one for each.
  EXPECT_EQ(changes, 5);
}

// Ownership is said when the holder is given, whatever its class is called.
TEST(RtfInformation, HolderOwnershipIsExplicit) {
  TFakeEdit::Destroyed = 0;
  // Declared outside the blocks so that it outlives both sets of records and is not yet counted in
  // the last check.
  auto linked = std::make_unique<TFakeEdit>();
  {
    TPvRtfInformation info;
    info.SetRichEdit(linked.get());
    EXPECT_FALSE(info.OwnsRichEdit());
    EXPECT_EQ(info.RichEditClassName(), "TFakeEdit");
  }
  EXPECT_EQ(TFakeEdit::Destroyed, 0);  // a link is never freed by the records
  {
    TPvRtfInformation info;
    info.AdoptRichEdit(std::make_unique<TRichEdit98>());
    EXPECT_TRUE(info.OwnsRichEdit());
    EXPECT_EQ(info.RichEditClassName(), "TRichEdit98");
    info.SetRichEdit(nullptr);  // a nil holder keeps the name; the owned one is freed
    EXPECT_EQ(TFakeEdit::Destroyed, 1);
    EXPECT_EQ(info.RichEditClassName(), "TRichEdit98");
    info.AdoptRichEdit(std::make_unique<TRICHEDIT98>());
    info.AdoptRichEdit(std::make_unique<TFakeEdit>());  // replacing frees the one before
    EXPECT_EQ(TFakeEdit::Destroyed, 2);
    info.SetRichEdit(linked.get());
    EXPECT_EQ(TFakeEdit::Destroyed, 3);
    // Replacing the link frees nothing, so the count stays at 3 until the records go and take this
    // holder with them.
    info.AdoptRichEdit(std::make_unique<TFakeEdit>());
  }
  EXPECT_EQ(TFakeEdit::Destroyed, 4);
}

// The owned holder lives on the hidden form: destroying the records frees it
// once, before the form would take it along.
TEST(RtfInformation, OwnedHolderOnTheHiddenFormIsFreedOnce) {
  auto info = std::make_unique<TPvRtfInformation>();
  info->AdoptRichEdit(NewRichEdit());
  info->RichEdit()->SetParentForm(info->HiddenForm());
  LoadRtfText(info->RichEdit(), "{\\rtf1 Kerfline\\par}");
  // The eight letters alone; the closing paragraph mark adds nothing to the length.
  EXPECT_EQ(info->RichEdit()->GetTextLength(), 8);
  info.reset();  // a double free under ASan if the form went first
}

TEST(RtfStreams, EditorContentReachesAHolderThroughRtf) {
  TRichEdit editor;
  // Plain text mode must not strip the saved stream: font, size, colour and alignment are expected
  // back below.
  editor.SetPlainText(true);
  editor.Font()->SetName("Kerfline");
  editor.Font()->SetSize(120);
  editor.Font()->SetColor(clRed);
  editor.SetAlignment(taCenter);
  editor.SetText(".ADAM/");
  TStringStream stream;
  SaveRtfToStream(&editor, &stream);
  const std::string rtf = stream.DataString();
  std::unique_ptr<TCustomRichEdit> holder(NewRichEdit());
  LoadRtfText(holder.get(), "");  // nothing happens
  EXPECT_EQ(holder->GetTextLength(), 0);
  LoadRtfText(holder.get(), rtf);
  const TRichContent c = holder->Content();
  ASSERT_EQ(c.Paragraphs.size(), 1u);
  ASSERT_EQ(c.Paragraphs[0].Runs.size(), 1u);
  EXPECT_EQ(c.Paragraphs[0].Alignment, paCenter);
  EXPECT_EQ(c.Paragraphs[0].Runs[0].Text, ".ADAM/");
  EXPECT_EQ(c.Paragraphs[0].Runs[0].Face, "Kerfline");
  // RTF counts sizes in half points, so 120 points come back as 240.
  EXPECT_EQ(c.Paragraphs[0].Runs[0].HalfPoints, 240);
  EXPECT_EQ(c.Paragraphs[0].Runs[0].Color, clRed);
}

// A stream that hands out fewer bytes than it has.
class TStingyStream : public TMemoryStream {
 public:
  // Delivers at most 5 bytes although more are waiting, so a read falls short before the end of
  // the stream.
  int64_t Read(void* Buffer, int64_t Count) override {
    return TMemoryStream::Read(Buffer, std::min<int64_t>(Count, 5));
  }
};

TEST(RtfStreams, ReaderAnswersFailOnAShortRead) {
  TFakeEdit edit;
  TMemoryStream full;
  full.WriteBuffer(std::string(40, 'x').data(), 40);
  full.SetPosition(0);
  LoadRtfFromStream(&edit, &full);
  EXPECT_EQ(edit.ReaderAnswers, (std::vector<int32_t>{0, 0, 0, 0}));  // 16, 16, 8, then 0 bytes
  TFakeEdit edit2;
  TStingyStream stingy;
  stingy.WriteBuffer(std::string(40, 'x').data(), 40);
  stingy.SetPosition(0);
  LoadRtfFromStream(&edit2, &stingy);
  // The first request gets 5 of 16 bytes with 35 still unread, which is a failure and stops the
  // loading. The 8 bytes in the case above were also fewer than asked, but they were all that was
  // left, so they count as success.
  EXPECT_EQ(edit2.ReaderAnswers, (std::vector<int32_t>{E_FAIL}));
}

class RangeDrawing : public ::testing::Test {
 protected:
  // Has to exist before a range is drawn, as DrawRtfRange fails without a printer.
  TSimulatedPrinters printers;
  // Left, top, right, bottom in inches: 20 mm at the sides, one inch above and below.
  const TPvFloatRect margins = FloatRect(2000 / 2540.0L, 1, 2000 / 2540.0L, 1);
  const TPvFloatSize letterLandscape = FloatSize(11, 8.5L);
};

TEST_F(RangeDrawing, MeasuresDrawsAndMeasuresAgainInPrinterTwips) {
  TRecordingDevice dev(TDeviceCaps::ForSurface(6600, 5100, 600));
  TCanvas canvas(&dev);
  TFakeEdit edit;
  DrawRtfRange(&canvas, &edit, 7, -1, margins, letterLandscape);
  ASSERT_EQ(edit.Calls.size(), 3u);
  EXPECT_FALSE(edit.Calls[0].Render);
  EXPECT_TRUE(edit.Calls[1].Render);
  EXPECT_FALSE(edit.Calls[2].Render);
  // Margins are rounded to whole dots before they become twips: 20 mm is 472.44 dots, so 472, and
  // 472 * 2.4 = 1132.8 gives 1133. Converting the inches directly would give 1134. On the right,
  // 6128 * 2.4 = 14707.2 gives 14707.
  const TFormatRange& r = edit.Calls[1].Range;
  // 472, 600, 6600 - 472, 5100 - 600 dots at 1440 / 600 twips each.
  EXPECT_EQ(r.rc, Rect(1133, 1440, 14707, 10800));
  EXPECT_EQ(r.rcPage, r.rc);
  EXPECT_EQ(r.hdc, &dev);
  // Drawing goes to the canvas's device, but the text is measured for the printer, so that lines
  // break as they will on paper.
  EXPECT_EQ(r.hdcTarget, Printer()->Handle());
  EXPECT_EQ(r.chrg.cpMin, 7);
  EXPECT_EQ(r.chrg.cpMax, -1);
}

TEST_F(RangeDrawing, TheLastMeasureRunsAlsoWhenDrawingFails) {
  TRecordingDevice dev(TDeviceCaps::ForSurface(6600, 5100, 600));
  TCanvas canvas(&dev);
  TFakeEdit edit;
  edit.FailDrawing = true;
  // The exception still reaches the caller, after the third pass has run.
  EXPECT_THROW(DrawRtfRange(&canvas, &edit, 0, 5, margins, letterLandscape), Exception);
  ASSERT_EQ(edit.Calls.size(), 3u);
  EXPECT_FALSE(edit.Calls[2].Render);
}

TEST_F(RangeDrawing, TextLandsInsideTheMarginsOfThePicture) {
  std::unique_ptr<TCustomRichEdit> holder(NewRichEdit());
  LoadRtfText(holder.get(),
              "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs48 Kerfline line one\\par "
              "line two\\par}");
  QImage img(1100, 850, QImage::Format_RGB32);  // the page at 100 dpi
  img.fill(Qt::white);
  {
    // The painter is declared first in this block, so it outlives the device and canvas and ends
    // before the pixels are read.
    QPainter p(&img);
    TPainterDevice dev(&p, TDeviceCaps::ForSurface(1100, 850, 100));
    TCanvas canvas(&dev);
    DrawRtfRange(&canvas, holder.get(), 0, -1, margins, letterLandscape);
  }
  // The left edge starts beyond the 1100-pixel width so that the first dark pixel replaces it; -1
  // means no ink found yet.
  int top = -1, left = 2000, bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        // Rows are scanned downwards, so the first dark one is the top and the latest one the
        // bottom.
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
      }
  // Also fails when nothing was drawn, as top is then still -1.
  EXPECT_GE(top, 100);  // one inch
  EXPECT_LE(top, 110);
  EXPECT_NEAR(left, 79, 3);  // 20 mm
  // Two lines of 24 points (33 pixels each at 100 dpi): more than one, fewer than three.
  EXPECT_GT(bottom - top, 40);
  EXPECT_LT(bottom - top, 75);
}

// Stays off the fixture above, which would install printers.
TEST(RangeDrawingNoPrinter, FailsWithThePlatformsError) {
  Printer()->SetDrivers({});
  TRecordingDevice dev(TDeviceCaps::ForSurface(100, 100, 96));
  TCanvas canvas(&dev);
  TFakeEdit edit;
  try {
    DrawRtfRange(&canvas, &edit, 0, -1, {}, FloatSize(11, 8.5L));
    FAIL();
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), "There is no default printer currently selected");
  }
  // The printer is looked up before the first pass, so the edit is never asked.
  EXPECT_TRUE(edit.Calls.empty());
}

TEST(ErrorBox, ClassNameErrorTwoCarriageReturnsMessage) {
  std::vector<std::string> shown;
  // The hook refers to a local vector and would outlive it, so it is cleared as soon as the box
  // has been shown.
  Application::MessageBoxHook = [&](const std::string& Kind, const std::string&,
                                    const std::string& Text) {
    shown.push_back(Kind);
    shown.push_back(Text);
  };
  TPvRtfPreview sender;
  ShowError(&sender, "You need to have a printer driver installed to preview text or rich text");
  Application::MessageBoxHook = nullptr;
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "information",
                       "TPvRtfPreview Error...\r\rYou need to have a printer driver installed to "
                       "preview text or rich text"}));
}

// Records as pagination adds them ascend by page; any other order, or a
// list changed by the plain list operations, still finds the last record of
// the page.
TEST(RtfRecords, FindPageGivesTheLastRecordOfThePage) {
  struct TCase {
    const char* Name;
    std::vector<int> Pages;  // in the order added
  };
  const TCase cases[] = {
      {"ascending", {1, 2, 3, 4, 5, 6, 7}},
      {"repeated", {1, 1, 2, 2, 2, 5, 5}},
      {"descending", {7, 6, 5, 4, 3, 2, 1}},
      {"mixed", {3, 1, 3, 2, 1, 9, 2}},
  };
  for (const auto& c : cases) {
    TPvRtfInformation info;
    for (size_t i = 0; i < c.Pages.size(); ++i)
      info.AddOffset({}, c.Pages[i], static_cast<int32_t>(i), static_cast<int32_t>(i + 1), 1, 1);
    // Pages 0 and 10 occur in no case, so absent pages below and above the range are covered too.
    for (int page = 0; page <= 10; ++page) {
      // The expected record comes from a plain scan in which later matches overwrite earlier ones.
      TPvRtfOffset* want = nullptr;
      for (int i = 0; i < info.Count(); ++i)
        if (info.Offsets(i)->Page == page) want = info.Offsets(i);
      EXPECT_EQ(info.FindPage(page), want) << c.Name << " page " << page;
    }
  }

  // Changed behind the records' back: put out of order, then in order again.
  TPvRtfInformation info;
  for (int page = 1; page <= 5; ++page) info.AddOffset({}, page, page, page + 1, 1, 1);
  // Looks up once while the list is in order, so anything FindPage might remember from that would
  // be wrong after the changes below.
  ASSERT_EQ(info.FindPage(2), info.Offsets(1));
  TPvRtfOffset* moved = info.Offsets(4);  // page 5
  // Takes the record out of the list without freeing it, since the same pointer is inserted again.
  info.Delete(4);
  info.Insert(0, moved);  // 5 1 2 3 4
  // Remains owned by the test, so it must leave the list again before it is destroyed.
  auto late = std::make_unique<TPvRtfOffset>(&info, 5, 99, 100, TRect{}, 1, 1);
  info.Insert(2, late.get());  // 5 1 5 2 3 4: the same last record, one more
  EXPECT_EQ(info.FindPage(5), late.get());
  EXPECT_EQ(info.FindPage(4), info.Offsets(5));
  // The higher index goes first, so index 0 still means the moved record; 1 2 3 4 remain.
  info.Delete(2);
  info.Delete(0);
  info.Add(moved);  // 1 2 3 4 5 again
  EXPECT_EQ(info.FindPage(5), moved);
  EXPECT_EQ(info.FindPage(1), info.Offsets(0));
  info.AddOffset({}, 5, 0, 1, 1, 1);
  // The new record at index 5 wins over the moved one at index 4.
  EXPECT_EQ(info.FindPage(5), info.Offsets(5));
  info.Clear();
  EXPECT_EQ(info.FindPage(5), nullptr);
}

}  // namespace
