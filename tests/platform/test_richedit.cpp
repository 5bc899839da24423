// The rich-edit control: its content, RTF in and out, and range layout.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>

#include "RangePainting.h"
#include "RecordingDevice.h"
#include "RichEdit.h"

namespace {

std::string WithoutSpaces(std::string S) {
  S.erase(std::remove_if(S.begin(), S.end(),
                         [](unsigned char c) { return std::isspace(c) || c == 0xE2; }),
          S.end());
  return S;
}

// Forty paragraphs of different lengths: a few pages of Letter landscape.
TRichContent LongText() {
  TRichContent c;
  const char* words[] = {"scroll", "saw",    "fretwork", "pattern", "blade",   "kerf",
                         "maple",  "walnut", "cherry",   "birch",   "plywood", "sanding"};
  for (int p = 0; p < 40; ++p) {
    TRichParagraph para;
    para.Alignment = p % 3 == 0 ? paCenter : paLeft;
    std::string text = "P" + std::to_string(p) + ":";
    for (int w = 0; w < 5 + (p * 7) % 40; ++w) text += std::string(" ") + words[(p + w) % 12];
    para.Runs.push_back({text, "DejaVu Sans", p % 5 == 0 ? 56 : 40, clDefault, 0});
    c.Paragraphs.push_back(para);
  }
  return c;
}

TEST(RichEdit, StreamsOutAndInThroughRtfInChunks) {
  TRichEdit editor;
  editor.SetPlainText(true);
  editor.Font()->SetName("Kerfline");
  editor.Font()->SetSize(120);
  editor.Font()->SetColor(clRed);
  editor.SetAlignment(taCenter);
  editor.SetText(".ADAM/");
  std::string rtf;
  int chunks = 0;
  editor.StreamOut(SF_RTF, [&](uint8_t* Buffer, int32_t Count, int32_t& Done) {
    rtf.append(reinterpret_cast<char*>(Buffer), Count);
    Done = Count;
    ++chunks;
    return 0;
  });
  EXPECT_GE(chunks, 1);
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);

  std::unique_ptr<TCustomRichEdit> holder(NewRichEdit());
  EXPECT_EQ(holder->ClassName(), "TRichEdit");
  size_t pos = 0;
  holder->StreamIn(SF_RTF | SFF_SELECTION, [&](uint8_t* Buffer, int32_t Count, int32_t& Done) {
    Done = static_cast<int32_t>(std::min<size_t>(Count, rtf.size() - pos));
    std::copy_n(rtf.data() + pos, Done, Buffer);
    pos += static_cast<size_t>(Done);
    return 0;
  });
  const TRichContent c = holder->Content();
  ASSERT_EQ(c.Paragraphs.size(), 1u);
  EXPECT_EQ(c.Paragraphs[0].Alignment, paCenter);
  ASSERT_EQ(c.Paragraphs[0].Runs.size(), 1u);
  const TRichRun& run = c.Paragraphs[0].Runs[0];
  EXPECT_EQ(run.Text, ".ADAM/");
  EXPECT_EQ(run.Face, "Kerfline");
  EXPECT_EQ(run.HalfPoints, 240);
  EXPECT_EQ(run.Color, clRed);
  EXPECT_EQ(holder->GetTextLength(), 6);
}

TEST(RichEdit, StreamInReplacesOnlyTheSelectionAndStopsOnAFailedRead) {
  TRichEdit holder;
  holder.SetText("left|right");
  QTextCursor c = holder.textCursor();
  c.setPosition(4);
  c.setPosition(5, QTextCursor::KeepAnchor);
  holder.setTextCursor(c);
  const std::string rtf = "{\\rtf1 MIDDLE}";
  holder.StreamIn(SF_RTF | SFF_SELECTION, [&](uint8_t* Buffer, int32_t, int32_t& Done) {
    Done = static_cast<int32_t>(rtf.size());
    std::copy(rtf.begin(), rtf.end(), Buffer);
    return E_FAIL;  // what was read still counts; nothing more is asked
  });
  EXPECT_EQ(holder.Text(), "leftMIDDLEright");
  holder.ReplaceSel("{\\rtf1 {\\b !}}");
  EXPECT_EQ(holder.Text(), "leftMIDDLE!right");
  const auto runs = holder.Content().Paragraphs[0].Runs;
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[2].Text, "!");
  EXPECT_EQ(runs[2].Style, fsBold);
  EXPECT_EQ(runs[1].Style, 0);
}

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    holder.SetContent(LongText());
    length = holder.GetTextLength();
    // Letter landscape at 600 dpi: left/right 472 dots, top/bottom 600.
    rc = {Twips(472), Twips(600), Twips(6600 - 472), Twips(5100 - 600)};
  }
  static int Twips(int Dots) { return static_cast<int>(Round(Dots * 1440.0L / 600)); }
  int Measure(int From, int To = -1) {
    TFormatRange r{&target, &target, rc, rc, {From, To}};
    return holder.FormatRange(false, &r);
  }
  // The lines a range draws, as a device without a painter receives them.
  std::vector<std::string> DrawnLines(int From, int To) {
    TRecordingDevice render(target.Caps());
    TFormatRange r{&render, &target, rc, rc, {From, To}};
    holder.FormatRange(true, &r);
    std::vector<std::string> lines;
    for (const auto& call : render.Calls)
      if (call.Name == "TextOut") lines.push_back(call.Text);
    return lines;
  }
  // The same range drawn by a painter at 100 dpi.
  QImage Painted(int From, int To) { return PaintedRange(holder, target, rc, From, To); }
  TRichEdit holder;
  TRecordingDevice target{[] {
    TDeviceCaps c = TDeviceCaps::ForSurface(6600, 5100, 600);
    return c;
  }()};
  int length = 0;
  TRect rc;
};

TEST_F(Layout, RangesCoverTheTextOnceAndDrawWhatWasMeasured) {
  std::vector<std::pair<int, int>> ranges;
  for (int start = 0;;) {
    const int end = Measure(start);
    ASSERT_GT(end, start);
    ranges.emplace_back(start, end);
    if (end >= length || end == -1) break;
    start = end;
  }
  ASSERT_GE(ranges.size(), 3u);
  EXPECT_EQ(ranges.front().first, 0);
  EXPECT_EQ(ranges.back().second, length);
  std::string all;
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (i) {
      EXPECT_EQ(ranges[i].first, ranges[i - 1].second);
    }
    for (const auto& line : DrawnLines(ranges[i].first, ranges[i].second)) all += line;
  }
  // Every character drawn once: no line cut or lost at a page break.
  EXPECT_EQ(WithoutSpaces(all), WithoutSpaces(holder.Content().PlainText()));

  // The same ranges drawn by a painter show as many lines of ink as were
  // measured; the image is at 100 dpi while the layout is for 600.
  for (const auto& [from, to] : ranges) {
    const QImage img = Painted(from, to);
    if (!qEnvironmentVariableIsEmpty("KERFLINE_DUMP_DIR"))
      img.save(qEnvironmentVariable("KERFLINE_DUMP_DIR") + QString("/range-%1.png").arg(from));
    int bands = 0;
    bool inInk = false;
    int firstInk = -1, lastInk = -1;
    for (int y = 0; y < img.height(); ++y) {
      bool ink = false;
      for (int x = 0; x < img.width() && !ink; ++x) ink = qGray(img.pixel(x, y)) < 128;
      if (ink && !inInk) ++bands;
      if (ink && firstInk < 0) firstInk = y;
      if (ink) lastInk = y;
      inInk = ink;
    }
    EXPECT_EQ(bands, static_cast<int>(DrawnLines(from, to).size())) << from << ".." << to;
    EXPECT_GE(firstInk, 100);  // inside the top margin of one inch
    EXPECT_LE(lastInk, 750);   // and above the bottom one
  }
}

TEST_F(Layout, MinusOneDrawsToTheEndOfTheText) {
  const int end1 = Measure(0);
  EXPECT_EQ(DrawnLines(end1, -1), DrawnLines(end1, Measure(end1)));
  rc.Bottom = rc.Top + 1440 * 1000;  // tall enough for everything
  EXPECT_EQ(Measure(0, -1), length);
  std::string all;
  for (const auto& l : DrawnLines(0, -1)) all += l;
  EXPECT_EQ(WithoutSpaces(all), WithoutSpaces(holder.Content().PlainText()));
}

TEST_F(Layout, ALineTallerThanTheRectangleStillMovesOn) {
  rc.Bottom = rc.Top + 20;  // one point: no line fits
  const int end = Measure(0);
  EXPECT_GT(end, 0);
  EXPECT_EQ(DrawnLines(0, end).size(), 1u);
}

// A range that starts or ends inside a line draws just its characters, on a
// device without a painter and on one with.
TEST_F(Layout, ARangeInsideALineDrawsOnlyItsCharacters) {
  const std::string plain = holder.Content().PlainText();
  ASSERT_EQ(plain.substr(4, 6), "scroll");
  EXPECT_EQ(DrawnLines(4, 10), std::vector<std::string>{"scroll"});
  // Across line and paragraph ends: each piece once, nothing beyond.
  std::string all;
  for (const auto& l : DrawnLines(30, 700)) all += l;
  EXPECT_EQ(WithoutSpaces(all), WithoutSpaces(plain.substr(30, 670)));

  const QImage whole = Painted(0, 400);
  const QImage part = Painted(4, 10);
  int partInk = 0, left = 1100, right = -1, top = 850, bottom = -1;
  for (int y = 0; y < 850; ++y)
    for (int x = 0; x < 1100; ++x) {
      if (qGray(part.pixel(x, y)) >= 128) continue;
      ++partInk;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      EXPECT_LT(qGray(whole.pixel(x, y)), 160) << "ink where the text is not: " << x << "," << y;
    }
  ASSERT_GT(partInk, 50);
  // On the same line the whole text reaches further both ways: "P0: " and
  // what follows "scroll" stay blank.
  int wholeLeft = 1100, wholeRight = -1;
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < 1100; ++x)
      if (qGray(whole.pixel(x, y)) < 128) {
        wholeLeft = std::min(wholeLeft, x);
        wholeRight = std::max(wholeRight, x);
      }
  EXPECT_GT(left, wholeLeft + 20);
  EXPECT_LT(right, wholeRight - 20);
}

// The layout kept between measuring and drawing follows a change of the
// control's alignment (a change that is not a change of the text).
TEST_F(Layout, AnAlignmentChangeDropsTheKeptLayout) {
  holder.SetText("short line");
  auto lineX = [this] {
    TRecordingDevice render(target.Caps());
    TFormatRange r{&render, &target, rc, rc, {0, -1}};
    holder.FormatRange(true, &r);
    for (const auto& call : render.Calls)
      if (call.Name == "TextOut") return call.Args.at(0);
    return -1LL;
  };
  const long long left = lineX();
  ASSERT_GE(left, 472 - 2);
  holder.SetAlignment(taRightJustify);
  const long long right = lineX();
  EXPECT_GT(right, left + 2000);
  holder.SetAlignment(taCenter);
  const long long centre = lineX();
  EXPECT_GT(centre, left + 1000);
  EXPECT_LT(centre, right - 1000);
}

TEST(RichEditEmpty, MeasuringEmptyTextEndsAtOnce) {
  TRichEdit holder;
  TRecordingDevice target(TDeviceCaps::ForSurface(6600, 5100, 600));
  TFormatRange r{&target, &target, {0, 0, 14400, 10000}, {0, 0, 14400, 10000}, {0, -1}};
  EXPECT_EQ(holder.GetTextLength(), 0);
  EXPECT_EQ(holder.FormatRange(false, &r), 0);
  EXPECT_EQ(holder.FormatRange(false, nullptr), 0);  // releasing the layout
}

}  // namespace
