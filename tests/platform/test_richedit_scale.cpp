// Long rich text measured and drawn at 600 dpi: each shape's pages cover the
// text once, and drawing them gives back every character. This runs as its
// own test program under a time limit, so layout that stops growing linearly
// fails here rather than holding up the whole run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "LongRtf.h"
#include "RecordingDevice.h"
#include "RichEdit.h"

namespace {

std::string WithoutSpaces(std::string S) {
  S.erase(std::remove_if(S.begin(), S.end(),
                         [](unsigned char c) { return std::isspace(c) || c == 0xE2; }),
          S.end());
  return S;
}

class LongText : public ::testing::TestWithParam<TRtfShape> {};

TEST_P(LongText, PagesCoverTheTextOnceAndDrawItAll) {
  const std::string rtf = LongRtf(GetParam(), 2 << 20);
  TRichEdit holder;
  size_t pos = 0;
  holder.StreamIn(SF_RTF, [&](uint8_t* Buffer, int32_t Count, int32_t& Done) {
    Done = static_cast<int32_t>(std::min(rtf.size() - pos, static_cast<size_t>(Count)));
    std::memcpy(Buffer, rtf.data() + pos, static_cast<size_t>(Done));
    pos += static_cast<size_t>(Done);
    return 0;
  });
  const int length = holder.GetTextLength();
  ASSERT_GT(length, 400000);

  // Letter at 600 dpi, one-inch margins.
  TRecordingDevice target(TDeviceCaps::ForSurface(5100, 6600, 600));
  const TRect rc{1440, 1440, 1440 + 9360, 1440 + 12960};
  std::vector<std::pair<int, int>> pages;
  for (int start = 0;;) {
    TFormatRange r{&target, &target, rc, rc, {start, -1}};
    const int end = holder.FormatRange(false, &r);
    ASSERT_GT(end, start);
    pages.emplace_back(start, end);
    if (end >= length) break;
    start = end;
  }
  ASSERT_EQ(pages.back().second, length);
  for (size_t i = 1; i < pages.size(); ++i) ASSERT_EQ(pages[i].first, pages[i - 1].second);
  // Full pages of 12-point text: between 30 and 60 lines of up to 120 characters.
  EXPECT_GT(pages.size(), static_cast<size_t>(length) / (60 * 120));
  EXPECT_LT(pages.size(), static_cast<size_t>(length) / (30 * 20));

  // Every page drawn: its lines start at the rectangle's top however deep
  // into the text it is, and together they give back every character.
  std::string drawn;
  for (const auto& [from, to] : pages) {
    TRecordingDevice render(target.Caps());
    TFormatRange r{&render, &target, rc, rc, {from, to}};
    holder.FormatRange(true, &r);
    bool first = true;
    for (const auto& call : render.Calls) {
      if (call.Name != "TextOut") continue;
      if (first) {
        ASSERT_EQ(call.Args.at(1), 600) << "page from " << from;
      }
      first = false;
      drawn += call.Text;
    }
    ASSERT_LE(render.Calls.back().Args.at(1), 600 + 5400) << "page from " << from;
  }
  EXPECT_EQ(WithoutSpaces(drawn), WithoutSpaces(holder.Text()));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LongText,
                         ::testing::Values(TRtfShape::OneParagraph, TRtfShape::ShortParagraphs,
                                           TRtfShape::OneCharacterRuns, TRtfShape::OneWord),
                         [](const auto& Info) {
                           switch (Info.param) {
                             case TRtfShape::OneParagraph:
                               return std::string("OneParagraph");
                             case TRtfShape::ShortParagraphs:
                               return std::string("ShortParagraphs");
                             case TRtfShape::OneWord:
                               return std::string("OneWord");
                             default:
                               return std::string("OneCharacterRuns");
                           }
                         });

}  // namespace
