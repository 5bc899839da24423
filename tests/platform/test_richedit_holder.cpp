// The windowless holder that pagination makes, the layout kept between
// measuring and drawing, and finding a page's record among many.
#include <gtest/gtest.h>

#include <QImage>
#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "PvRtfFuncs.h"
#include "RangePainting.h"
#include "RecordingDevice.h"
#include "RichEdit.h"

namespace {

// Paragraphs of different lengths, alignments and sizes: a few pages.
TRichContent Text(int Paragraphs, const std::string& Lead = "P") {
  TRichContent c;
  const char* words[] = {"scroll", "saw",  "fretwork", "pattern",
                         "blade",  "kerf", "maple",    "walnut"};
  for (int p = 0; p < Paragraphs; ++p) {
    TRichParagraph para;
    para.Alignment = p % 3 == 0 ? paCenter : p % 3 == 1 ? paLeft : paRight;
    std::string text = Lead + std::to_string(p) + ":";
    for (int w = 0; w < 5 + (p * 7) % 40; ++w) text += std::string(" ") + words[(p + w) % 8];
    para.Runs.push_back({text, "DejaVu Sans", p % 5 == 0 ? 56 : 40, p % 4 ? clDefault : clRed,
                         static_cast<TFontStyles>(p % 2 ? fsBold : 0)});
    c.Paragraphs.push_back(para);
  }
  return c;
}

// Letter landscape at 600 dpi with its margins, in twips.
const TRect Rc{1133, 1440, 14707, 10800};
TRecordingDevice Target(TDeviceCaps::ForSurface(6600, 5100, 600));

std::vector<int> PageEnds(TCustomRichEdit& Holder) {
  std::vector<int> ends;
  const int length = Holder.GetTextLength();
  for (int start = 0;;) {
    TFormatRange r{&Target, &Target, Rc, Rc, {start, -1}};
    const int end = Holder.FormatRange(false, &r);
    ends.push_back(end);
    if (end <= start || end >= length) break;
    start = end;
  }
  return ends;
}

std::vector<std::string> Drawn(TCustomRichEdit& Holder, int From, int To) {
  TRecordingDevice render(Target.Caps());
  TFormatRange r{&render, &Target, Rc, Rc, {From, To}};
  Holder.FormatRange(true, &r);
  std::vector<std::string> calls;
  for (const auto& call : render.Calls)
    if (call.Name == "TextOut")
      calls.push_back(std::to_string(call.Args.at(0)) + "," + std::to_string(call.Args.at(1)) +
                      ":" + call.Text);
  return calls;
}

QImage Painted(TCustomRichEdit& Holder, int From, int To) {
  return PaintedRange(Holder, Target, Rc, From, To);
}

std::string ReadOut(TCustomRichEdit& Holder) {
  std::string rtf;
  Holder.StreamOut(SF_RTF, [&](uint8_t* Buffer, int32_t Count, int32_t& Done) {
    rtf.append(reinterpret_cast<char*>(Buffer), static_cast<size_t>(Count));
    Done = Count;
    return 0;
  });
  return rtf;
}

TEST(WindowlessHolder, IsATRichEditWithoutAWindow) {
  std::unique_ptr<TCustomRichEdit> holder = NewRichEdit();
  EXPECT_EQ(holder->ClassName(), "TRichEdit");
  EXPECT_EQ(dynamic_cast<QWidget*>(holder.get()), nullptr);
  TForm form;
  holder->SetBounds(0, 0, 0, 0);
  holder->SetParentForm(&form);
  holder->SetVisible(false);
  holder->SetParentForm(nullptr);
  EXPECT_EQ(holder->GetTextLength(), 0);
  EXPECT_EQ(holder->Content().Paragraphs.size(), 1u);
}

// Loading through the selection, as pagination and other callers do: the
// holder ends up with the content the editor has, and hands out the same RTF.
TEST(WindowlessHolder, TakesAndGivesTheEditorsContent) {
  struct TCase {
    const char* Name;
    TRichContent Content;
  };
  TRichContent pattern;
  pattern.Paragraphs.push_back({paCenter, {{".CHRISTOPHER/", "Kerfline", 400, clNavy, 0}}});
  const TCase cases[] = {{"pattern", pattern}, {"long", Text(40)}};
  for (const auto& c : cases) {
    TRichEdit editor;
    editor.SetContent(c.Content);
    const std::string rtf = ReadOut(editor);
    std::unique_ptr<TCustomRichEdit> holder = NewRichEdit();
    LoadRtfText(holder.get(), rtf);
    EXPECT_EQ(holder->Content(), editor.Content()) << c.Name;
    EXPECT_EQ(holder->GetTextLength(), editor.GetTextLength()) << c.Name;
    EXPECT_EQ(ReadOut(*holder), rtf) << c.Name;
  }
}

TEST(WindowlessHolder, ReplacesItsSelectionOrEverything) {
  std::unique_ptr<TCustomRichEdit> holder = NewRichEdit();
  holder->ReplaceSel("left");
  holder->ReplaceSel("{\\rtf1 {\\b MIDDLE}}");
  holder->ReplaceSel("right");
  EXPECT_EQ(holder->Content().PlainText(), "leftMIDDLEright");
  EXPECT_EQ(holder->Content().Paragraphs[0].Runs.at(1).Style, fsBold);
  const std::string rtf = "{\\rtf1 all new}";
  size_t pos = 0;
  holder->StreamIn(SF_RTF, [&](uint8_t* Buffer, int32_t Count, int32_t& Done) {
    Done = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(Count), rtf.size() - pos));
    std::copy_n(rtf.data() + pos, Done, Buffer);
    pos += static_cast<size_t>(Done);
    return 0;
  });
  EXPECT_EQ(holder->Content().PlainText(), "all new");
  holder->SetContent(Text(2));
  TRichEdit editor;
  editor.SetContent(Text(2));
  EXPECT_EQ(holder->Content(), editor.Content());
  EXPECT_EQ(holder->Content().PlainText(), Text(2).PlainText());
}

// The editor and the windowless holder break and draw the same text alike.
TEST(WindowlessHolder, LaysOutAsTheEditorDoes) {
  TRichEdit editor;
  editor.SetContent(Text(40));
  std::unique_ptr<TCustomRichEdit> holder = NewRichEdit();
  LoadRtfText(holder.get(), ReadOut(editor));
  const std::vector<int> ends = PageEnds(editor);
  ASSERT_GE(ends.size(), 3u);
  EXPECT_EQ(PageEnds(*holder), ends);
  EXPECT_EQ(Drawn(*holder, ends[0], ends[1]), Drawn(editor, ends[0], ends[1]));
}

// A change of the text drops the kept layout, in the editor and in the
// holder; releasing it with an empty request changes no result.
TEST(KeptLayout, FollowsEveryChangeOfTheText) {
  TRichEdit editor;
  editor.SetContent(Text(40));
  std::unique_ptr<TCustomRichEdit> holder = NewRichEdit();
  holder->SetContent(Text(40));
  for (TCustomRichEdit* h : {static_cast<TCustomRichEdit*>(&editor), holder.get()}) {
    const std::vector<int> before = PageEnds(*h);
    EXPECT_EQ(h->FormatRange(false, nullptr), 0);
    EXPECT_EQ(PageEnds(*h), before);
    // More text where the selection is (the end): the last page ends later.
    h->ReplaceSel("{\\rtf1 A new paragraph that takes some room on the last page.\\par}");
    std::unique_ptr<TCustomRichEdit> fresh = NewRichEdit();
    fresh->SetContent(h->Content());
    EXPECT_EQ(PageEnds(*h), PageEnds(*fresh));
    EXPECT_NE(PageEnds(*h), before);
    EXPECT_EQ(Drawn(*h, 0, -1), Drawn(*fresh, 0, -1));
  }
  // The editor's own typing too.
  const std::vector<int> typed = PageEnds(editor);
  QTextCursor c = editor.textCursor();
  c.setPosition(0);
  c.insertText("More words typed at the very start of the text, ahead of everything. ");
  EXPECT_NE(PageEnds(editor), typed);
}

// A short text keeps its shaped lines from measuring for drawing; they
// draw what a text too long to keep them draws afresh.
TEST(KeptLayout, ShortTextDrawsAsALongOne) {
  const TRichContent shortText = Text(3, "S");
  TRichContent longText = shortText;
  for (const auto& p : Text(60).Paragraphs) longText.Paragraphs.push_back(p);
  std::unique_ptr<TCustomRichEdit> a = NewRichEdit(), b = NewRichEdit();
  a->SetContent(shortText);
  b->SetContent(longText);
  ASSERT_LT(a->GetTextLength(), 4096);
  ASSERT_GT(b->GetTextLength(), 4096);
  const int end = a->GetTextLength();
  TFormatRange r{&Target, &Target, Rc, Rc, {0, -1}};
  EXPECT_EQ(a->FormatRange(false, &r), end);
  EXPECT_GT(b->FormatRange(false, &r), end);
  EXPECT_EQ(Drawn(*a, 0, end), Drawn(*b, 0, end));
  EXPECT_EQ(Painted(*a, 0, end), Painted(*b, 0, end));
  EXPECT_EQ(Painted(*a, 3, 17), Painted(*b, 3, 17));  // a range inside a line
}

// A paragraph with stretches that have nowhere to break a line (one long
// word of alternating bold and plain letters) is laid out in pieces; its
// lines must start where one layout of the whole paragraph starts them.
TEST(KeptLayout, LongUnbrokenWordsBreakAsOneLayoutWould) {
  TRichParagraph para;
  auto words = [&](int N) {
    for (int w = 0; w < N; ++w) para.Runs.push_back({"fret saw ", "DejaVu Sans", 24, clDefault, 0});
  };
  auto unbroken = [&](int N) {
    for (int i = 0; i < N; ++i)
      para.Runs.push_back({std::string(1, static_cast<char>('a' + i % 26)), "DejaVu Sans", 24,
                           clDefault, static_cast<TFontStyles>(i % 2 ? fsBold : 0)});
  };
  words(30);
  unbroken(5000);
  words(200);
  unbroken(1500);
  words(10);
  TRichContent content;
  content.Paragraphs.push_back(para);
  std::unique_ptr<TCustomRichEdit> holder = NewRichEdit();
  holder->SetContent(content);
  const int length = holder->GetTextLength();

  // Our lines: a rectangle one twip high takes one line at a time.
  std::vector<int> ours;
  TRect oneLine = Rc;
  oneLine.Bottom = oneLine.Top + 1;
  for (int start = 0; start < length;) {
    ours.push_back(start);
    TFormatRange r{&Target, &Target, oneLine, oneLine, {start, -1}};
    const int end = holder->FormatRange(false, &r);
    ASSERT_GT(end, start);
    start = end;
  }

  // One layout of the whole paragraph, set up as the holder sets up its own.
  QImage resolution(1, 1, QImage::Format_RGB32);
  resolution.setDotsPerMeterX(static_cast<int>(std::lround(600 / 0.0254)));
  resolution.setDotsPerMeterY(static_cast<int>(std::lround(600 / 0.0254)));
  QString text;
  QList<QTextLayout::FormatRange> formats;
  for (const TRichRun& run : para.Runs) {
    QTextCharFormat cf;
    cf.setFontFamilies({"DejaVu Sans"});
    cf.setFontPointSize(12);
    cf.setFontWeight(run.Style & fsBold ? QFont::Bold : QFont::Normal);
    cf.setFontHintingPreference(QFont::PreferNoHinting);
    formats.push_back({static_cast<int>(text.size()), static_cast<int>(run.Text.size()), cf});
    text += QString::fromStdString(run.Text);
  }
  QFont base("DejaVu Sans");
  base.setPointSizeF(12);
  base.setHintingPreference(QFont::PreferNoHinting);
  QTextLayout whole(text, QFont(base, &resolution), &resolution);
  whole.setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  whole.setTextOption(option);
  std::vector<int> reference;
  whole.beginLayout();
  const qreal width = std::lround((Rc.Right - Rc.Left) * 600.0 / 1440);
  for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine()) {
    line.setLeadingIncluded(true);
    line.setLineWidth(width);
    reference.push_back(line.textStart());
  }
  whole.endLayout();
  ASSERT_GT(reference.size(), 80u);
  EXPECT_EQ(ours, reference);
}

}  // namespace
