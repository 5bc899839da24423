#include <gtest/gtest.h>

#include <QPointer>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application.h"
#include "Forms.h"
#include "PvErrors.h"
#include "PvPreview.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "PvRtfPreview.h"
#include "LongRtf.h"
#include "RichEdit.h"
#include "RichText.h"
#include "TestSupport.h"

namespace {

// A holder whose measuring passes answer from a script, and which keeps what
// was asked of it.
class TScriptedHolder : public TCustomRichEdit {
 public:
  int32_t Length = 30;
  int32_t LengthEx = 30;
  std::vector<int32_t> Ends;  // one per measuring pass
  size_t Next = 0;
  bool FailPastScript = false;  // a pass past the script fails instead of placing the rest
  std::vector<TFormatRange> Requests;
  std::vector<TFormatRange> Drawn;  // the drawing passes
  int Releases = 0;
  std::string Loaded, Replaced;
  std::vector<TForm*> Parents;
  bool Visible = true;

  int32_t StreamOut(uint32_t, const TEditStreamCallback&) override { return 0; }
  int32_t StreamIn(uint32_t, const TEditStreamCallback& Reader) override {
    uint8_t buffer[256];
    int32_t done = 0;
    while (Reader(buffer, sizeof buffer, done) == 0 && done > 0)
      Loaded.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(done));
    return static_cast<int32_t>(Loaded.size());
  }
  void ReplaceSel(const std::string& Text) override { Replaced = Text; }
  int32_t GetTextLength() override { return Length; }
  int32_t GetTextLengthEx(uint32_t, uint32_t) override { return LengthEx; }
  int32_t FormatRange(bool, const TFormatRange* Range) override {
    if (!Range) {
      ++Releases;
      return 0;
    }
    // Drawing a page (its rectangle is its whole page) places the range.
    if (Range->rcPage == Range->rc) {
      Drawn.push_back(*Range);
      return Range->chrg.cpMax;
    }
    Requests.push_back(*Range);
    if (Next < Ends.size()) return Ends[Next++];
    if (FailPastScript) throw std::runtime_error("the layout failed");
    return Range->chrg.cpMax;
  }
  void SetParentForm(TForm* Parent) override { Parents.push_back(Parent); }
  void SetBounds(int, int, int, int) override {}
  void SetVisible(bool Value) override { Visible = Value; }
  TRichContent Content() override { return {}; }
  void SetContent(const TRichContent&) override {}
};
// Holders of other component libraries, known by their class names.
class TRxRichEdit : public TScriptedHolder {};
class TRichEdit98 : public TScriptedHolder {};

struct TRecord {
  int Page, Start, End;
  Extended Top;
  friend bool operator==(const TRecord&, const TRecord&) = default;
};

class RtfPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    preview.SetPaperSize(Letter);
    preview.SetOrientation(pvLandscape);
    rtf.SetPreview(&preview);
    preview.OnNeedRichEdit = [this](TObject*, TCustomRichEdit*& Holder) { Holder = holder; };
    preview.OnNewPage = [this](TObject*) { log.push_back("new"); };
    rtf.BeforeNewPage = [this](TObject*, std::unique_ptr<TPvValue>& Top,
                               std::unique_ptr<TPvValue>&) {
      log.push_back("before");
      Top->SetAsInches(Top->AsInches() + 1);  // one inch more for every later page
    };
    rtf.OnNewPage = [this](TObject*, std::unique_ptr<TPvValue>&, std::unique_ptr<TPvValue>&) {
      log.push_back("after " + std::to_string(preview.CurrentPage()));
    };
  }
  std::vector<TRecord> Records() const {
    std::vector<TRecord> out;
    TPvRtfInformation* info = preview.RtfInformation();
    for (int i = 0; i < info->Count(); ++i) {
      const TPvRtfOffset* r = info->Offsets(i);
      out.push_back({r->Page, r->StartPos, r->EndPos, r->TopMargin});
    }
    return out;
  }
  void Run() { rtf.RichEditToPreview(editor.get()); }

  TSimulatedPrinters printers;
  TPvPreview preview{nullptr};
  TPvRtfPreview rtf{nullptr};
  std::unique_ptr<TScriptedHolder> owned = std::make_unique<TScriptedHolder>();
  TScriptedHolder* holder = owned.get();
  std::unique_ptr<TCustomRichEdit> editor = NewRichEdit();
  std::vector<std::string> log;
  // The texts of the message boxes shown.
  std::vector<std::string> boxes;
  TScopedValue<decltype(Application::MessageBoxHook)> hook{
      Application::MessageBoxHook, [this](const std::string&, const std::string&,
                                          const std::string& Text) { boxes.push_back(Text); }};
};

TEST_F(RtfPreview, CreatedWithInchMarginsAndArial) {
  TPvRtfPreview fresh(nullptr);
  EXPECT_EQ(fresh.TopMargin()->AsHundredthsMm(), 2540);
  EXPECT_EQ(fresh.BottomMargin()->AsHundredthsMm(), 2540);
  EXPECT_EQ(fresh.TextFileFont()->Name(), "Arial");
  EXPECT_EQ(fresh.TextFileFont()->Size(), 12);
  EXPECT_EQ(fresh.Preview(), nullptr);
  EXPECT_EQ(fresh.About(), "TPvRtfPreview v2.61");
}

// One, two and three ranges: the records, the page step's events and the
// margins each record carries.
TEST_F(RtfPreview, RangesBecomeRecordsWithTheirPagesAndEvents) {
  struct {
    std::vector<int32_t> Ends;
    std::vector<TRecord> Records;
    std::vector<std::string> Log;
  } cases[] = {
      {{30}, {{1, 0, 30, 1}}, {}},
      {{12, 30}, {{1, 0, 12, 1}, {2, 12, 30, 2}}, {"before", "new", "after 2"}},
      {{10, 20, 30},
       {{1, 0, 10, 1}, {2, 10, 20, 1}, {3, 20, 30, 3}},
       {"before", "new", "after 2", "before", "new", "after 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ends.size());
    TPvPreview fresh(nullptr);
    fresh.SetPaperSize(Letter);
    fresh.SetOrientation(pvLandscape);
    fresh.OnNeedRichEdit = preview.OnNeedRichEdit;
    fresh.OnNewPage = preview.OnNewPage;
    rtf.SetPreview(&fresh);
    rtf.TopMargin()->SetAsInches(1);
    *holder = TScriptedHolder();
    holder->Ends = c.Ends;
    log.clear();
    std::vector<int> updating;
    rtf.OnNewPage = [&](TObject*, std::unique_ptr<TPvValue>&, std::unique_ptr<TPvValue>&) {
      log.push_back("after " + std::to_string(fresh.CurrentPage()));
      updating.push_back(fresh.IsUpdating());
    };
    Run();
    TPvRtfInformation* info = fresh.RtfInformation();
    std::vector<TRecord> got;
    for (int i = 0; i < info->Count(); ++i)
      got.push_back({info->Offsets(i)->Page, info->Offsets(i)->StartPos, info->Offsets(i)->EndPos,
                     info->Offsets(i)->TopMargin});
    EXPECT_EQ(got, c.Records);
    EXPECT_EQ(log, c.Log);
    EXPECT_EQ(fresh.NumPages(), static_cast<int>(c.Ends.size()));
    EXPECT_EQ(fresh.CurrentPage(), 1);
    EXPECT_FALSE(fresh.IsUpdating());
    for (int u : updating) EXPECT_TRUE(u);
    // The page shown was rebuilt when the bracket closed; the others wait.
    EXPECT_FALSE(fresh.GetPage(1)->RtfPictureStale());
    for (int n = 2; n <= fresh.NumPages(); ++n) EXPECT_TRUE(fresh.GetPage(n)->RtfPictureStale());
    // Every pass measured the same rectangle, the whole text, from where the
    // last one stopped; the layout was dropped before and after.
    ASSERT_EQ(holder->Requests.size(), c.Ends.size());
    for (size_t i = 0; i < holder->Requests.size(); ++i) {
      const TFormatRange& r = holder->Requests[i];
      EXPECT_EQ(r.rc, TRect({1133, 1440, 14707, 10800}));  // Letter landscape, 20 mm, 1 in
      EXPECT_EQ(r.rcPage, TRect({0, 0, 15840, 12240}));
      EXPECT_EQ(r.chrg.cpMin, i == 0 ? 0 : c.Ends[i - 1]);
      EXPECT_EQ(r.chrg.cpMax, 30);
      EXPECT_EQ(r.hdcTarget, Printer()->Handle());
    }
    EXPECT_EQ(holder->Releases, 2);
    rtf.SetPreview(&preview);
  }
}

TEST_F(RtfPreview, ARunStartsOnTheCurrentPageAndReusesPagesBeforeAppending) {
  preview.NewPage();
  preview.NewPage();
  preview.SetCurrentPage(3);
  holder->Ends = {12, 30};
  Run();
  EXPECT_EQ(Records(), (std::vector<TRecord>{{3, 0, 12, 1}, {4, 12, 30, 2}}));
  EXPECT_EQ(preview.NumPages(), 4);
  EXPECT_EQ(preview.CurrentPage(), 3);
  EXPECT_EQ(preview.RtfInformation()->FindPage(1), nullptr);

  // From page 1 again, with fewer pages than there are: existing pages are
  // taken with NextPage, and the surplus stays, without a range.
  preview.SetCurrentPage(1);
  *holder = TScriptedHolder();
  holder->Ends = {10, 30};
  log.clear();
  Run();
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after 2"}));
  EXPECT_EQ(preview.NumPages(), 4);
  EXPECT_EQ(preview.RtfInformation()->FindPage(3), nullptr);
  EXPECT_EQ(preview.RtfInformation()->FindPage(2)->StartPos, 10);
}

TEST_F(RtfPreview, MinusOneEndsTheLoopAndTheLastRecordRunsToTheEnd) {
  holder->Ends = {12, -1};
  Run();
  EXPECT_EQ(Records(), (std::vector<TRecord>{{1, 0, 12, 1}, {2, 12, -1, 2}}));
  EXPECT_EQ(holder->Requests.size(), 2u);
}

TEST_F(RtfPreview, APassThatPlacesNothingStopsWithAMessageAndConsistentPages) {
  holder->Ends = {10, 20, 20, 25};
  Run();
  EXPECT_EQ(Records(), (std::vector<TRecord>{{1, 0, 10, 1}, {2, 10, 20, 1}}));
  EXPECT_EQ(preview.NumPages(), 2);
  EXPECT_EQ(preview.CurrentPage(), 1);
  EXPECT_FALSE(preview.IsUpdating());
  EXPECT_EQ(holder->Requests.size(), 3u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], ErrorText(&rtf, FormatMessage(TPvRtfPreview::NoProgressMessage, 3)));

  // Nothing fits on the first page at all: no record, and no page taken.
  boxes.clear();
  *holder = TScriptedHolder();
  holder->Ends = {0};
  Run();
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(boxes.size(), 1u);
  // The page was rebuilt: its picture of the earlier range is gone.
  EXPECT_EQ(preview.GetPage(1)->RtfPictureData(), nullptr);
}

TEST_F(RtfPreview, AFailingPassStillClosesTheRun) {
  holder->Ends = {10};  // the second pass fails
  holder->FailPastScript = true;
  EXPECT_THROW(Run(), std::runtime_error);
  EXPECT_FALSE(preview.IsUpdating());
  EXPECT_EQ(preview.CurrentPage(), 1);
  // The last page step ran: the second page was taken and recorded.
  EXPECT_EQ(Records(), (std::vector<TRecord>{{1, 0, 10, 1}, {2, 10, 10, 2}}));
  EXPECT_EQ(holder->Releases, 2);
}

TEST_F(RtfPreview, TheHorizontalResolutionServesBothDirections) {
  TDeviceCaps caps = TDeviceCaps::ForSurface(612, 1100, 72);
  caps.LogPixelsY = 100;
  printers.Install(caps);
  rtf.TopMargin()->SetAsInches(0.3L);
  holder->Ends = {30};
  Run();
  ASSERT_EQ(holder->Requests.size(), 1u);
  // Round(0.3 × 72) = 22 dots = 440 twips; by the vertical 100 dpi it would be 432.
  EXPECT_EQ(holder->Requests[0].rc.Top, 440);
  EXPECT_EQ(preview.RtfInformation()->Offsets(0)->TextRect.Top, 440);
}

// A page is drawn in the rectangle it was measured in, at every resolution
// (20-mm sides fall between two dots at 720, 1200 and 1440 dpi), so the
// lines break alike on screen and paper and the holder keeps its layout.
TEST_F(RtfPreview, MeasuringAndDrawingAPageUseOneTextRectangle) {
  preview.Margins()->Left()->SetAsHundredthsMm(2000);
  preview.Margins()->Right()->SetAsHundredthsMm(2000);
  rtf.TopMargin()->SetAsHundredthsMm(2000);
  rtf.BeforeNewPage = nullptr;
  for (int dpi : {300, 600, 720, 1200, 1440}) {
    SCOPED_TRACE(dpi);
    printers.Install(TDeviceCaps::ForSurface(dpi * 17 / 2, dpi * 11, dpi));
    *holder = TScriptedHolder();
    holder->Ends = {20, 30};
    Run();
    ASSERT_EQ(holder->Requests.size(), 2u);
    for (int page = 1; page <= 2; ++page) {
      holder->Drawn.clear();
      preview.GetPage(page)->SetStale(true);
      ASSERT_NE(preview.GetPage(page)->RtfPicture(), nullptr);
      ASSERT_FALSE(holder->Drawn.empty());
      for (const TFormatRange& drawn : holder->Drawn) {
        EXPECT_EQ(drawn.rc, holder->Requests[static_cast<size_t>(page - 1)].rc);
        EXPECT_EQ(drawn.rc, preview.RtfInformation()->FindPage(page)->TextRect);
      }
    }
  }
}

TEST_F(RtfPreview, HoldersOfOtherLibrariesAreLoadedTheirWay) {
  TForm mainForm;
  SetApplicationMainForm(&mainForm);
  struct {
    std::unique_ptr<TScriptedHolder> Holder;
    bool ByReplace;
    int32_t LoopBound;
  } cases[3];
  cases[0] = {std::make_unique<TScriptedHolder>(), false, 30};
  cases[1] = {std::make_unique<TRxRichEdit>(), true, 20};
  cases[2] = {std::make_unique<TRichEdit98>(), false, 30};
  for (auto& c : cases) {
    SCOPED_TRACE(c.Holder->ClassName());
    holder = c.Holder.get();
    holder->LengthEx = 20;
    holder->Ends = {20, 30};
    Run();
    if (c.ByReplace) {
      EXPECT_EQ(holder->Replaced.rfind("{\\rtf", 0), 0u);
    } else {
      EXPECT_EQ(holder->Loaded.rfind("{\\rtf", 0), 0u);
      EXPECT_FALSE(holder->Visible);
    }
    // The handler's holder stays where its owner put it: on no form of ours.
    EXPECT_TRUE(holder->Parents.empty());
    // The loop bound comes from the library's own length message; the range
    // asked for is always the plain length.
    EXPECT_EQ(preview.RtfInformation()->Count(), c.LoopBound == 20 ? 1 : 2);
    EXPECT_EQ(holder->Requests[0].chrg.cpMax, 30);
    EXPECT_EQ(preview.RtfInformation()->RichEditClassName(), holder->ClassName());
    EXPECT_FALSE(preview.RtfInformation()->OwnsRichEdit());
    preview.SetCurrentPage(1);
  }
  preview.RtfInformation()->SetRichEdit(nullptr);
  SetApplicationMainForm(nullptr);
  EXPECT_TRUE(TPvRtfPreview::IsRxRichEdit(cases[1].Holder.get()));
  EXPECT_FALSE(TPvRtfPreview::IsRxRichEdit(cases[2].Holder.get()));
}

// A real editor widget handed over by the handler and owned by it: the
// records go first, then its owner frees it, once (the sanitizers see a
// second free).
TEST_F(RtfPreview, AHandlersEditorHasOneOwner) {
  TForm mainForm;
  SetApplicationMainForm(&mainForm);
  auto own = std::make_unique<TRichEdit>();
  own->SetText("Kerfline");
  QPointer<QWidget> alive(own.get());
  {
    TPvPreview fresh(nullptr);
    fresh.SetPaperSize(Letter);
    rtf.SetPreview(&fresh);
    fresh.OnNeedRichEdit = [&](TObject*, TCustomRichEdit*& Holder) { Holder = own.get(); };
    rtf.RichEditToPreview(editor.get());
    EXPECT_EQ(fresh.RtfInformation()->RichEdit(), own.get());
    EXPECT_EQ(own->parentWidget(), nullptr);
    rtf.SetPreview(nullptr);
  }
  EXPECT_FALSE(alive.isNull());  // the hidden form went without it
  own.reset();
  SetApplicationMainForm(nullptr);
}

TEST_F(RtfPreview, GuardsShowTheirMessageAndDoNothingElse) {
  TPvRtfPreview alone(nullptr);
  alone.RichEditToPreview(editor.get());
  printers.Install(TSimulatedPrinterDriver::Letter600(), TSimulatedPrinterDriver::AllFields, {});
  Run();
  EXPECT_EQ(boxes,
            (std::vector<std::string>{
                "TPvRtfPreview Error...\r\rThere is no preview assigned to this component",
                "TPvRtfPreview Error...\r\rYou need to have a printer driver installed to preview "
                "text or rich text"}));
  EXPECT_TRUE(holder->Requests.empty());
  EXPECT_FALSE(preview.IsUpdating());
}

TEST_F(RtfPreview, APreviewThatGoesLeavesNoLink) {
  auto other = std::make_unique<TPvPreview>(nullptr);
  rtf.SetPreview(other.get());
  other.reset();
  EXPECT_EQ(rtf.Preview(), nullptr);
  // And the other way round: the component goes first, the preview lives on.
  {
    TPvRtfPreview second(nullptr);
    second.SetPreview(&preview);
  }
  preview.NewPage();  // would reach a freed listener otherwise (under the sanitizers)
  SUCCEED();
}

// The program's own holder, on real text.
TEST_F(RtfPreview, RealTextFillsPagesWithContiguousRanges) {
  preview.OnNeedRichEdit = nullptr;
  // Empty: one record for the start page, no page taken.
  Run();
  ASSERT_EQ(preview.RtfInformation()->Count(), 1);
  EXPECT_EQ(preview.RtfInformation()->Offsets(0)->StartPos, 0);
  EXPECT_EQ(preview.NumPages(), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(preview.RtfInformation()->OwnsRichEdit());
  EXPECT_EQ(preview.RtfInformation()->RichEditClassName(), "TRichEdit");

  TRichContent content;
  for (int i = 0; i < 80; ++i) {
    TRichParagraph p;
    p.Runs.push_back({"Paragraph " + std::to_string(i) + " of a text that fills pages.",
                      "DejaVu Sans", 28, clDefault, 0});
    content.Paragraphs.push_back(p);
  }
  editor->SetContent(content);
  Run();
  TPvRtfInformation* info = preview.RtfInformation();
  ASSERT_GE(info->Count(), 2);
  EXPECT_EQ(preview.NumPages(), info->Count());
  const int32_t length = info->RichEdit()->GetTextLength();
  for (int i = 0; i < info->Count(); ++i) {
    EXPECT_EQ(info->Offsets(i)->Page, i + 1);
    if (i > 0) {
      EXPECT_EQ(info->Offsets(i)->StartPos, info->Offsets(i - 1)->EndPos);
    }
    EXPECT_LT(info->Offsets(i)->StartPos, length);
  }
  const int32_t last = info->Offsets(info->Count() - 1)->EndPos;
  EXPECT_TRUE(last == -1 || last >= length);
  // The second page draws its range.
  ASSERT_NE(preview.GetPage(2)->RtfPicture(), nullptr);
}

// The holder made for the run takes the editor's content directly; it must
// be what writing and reading the RTF gives, and the pages the same as when
// a holder is loaded with that RTF.
TEST_F(RtfPreview, TheDirectCopyEqualsTheRtfRoundTrip) {
  const std::vector<std::string> corpus = {
      "",
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 DejaVu Serif;}{\\f2 Kerfline;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
      "\\pard\\qc\\f2\\fs240\\cf2 .ADAM/\\par"
      "\\pard\\qr\\f0\\fs20 right {\\b bold} {\\i italic} {\\ul under} {\\strike struck}\\par"
      "\\pard\\qj\\f1\\fs28\\cf1 justified red serif text that runs on for a while\\line after a break\\par"
      "\\pard\\par\\pard\\ql\\f0\\fs24 caf\\u233? \\u8364? \\'e9t\\'e9\\tab tab\\par"
      "\\pard\\f0\\fs24 last paragraph without a mark}",
      "{\\rtf1{\\fonttbl{\\f0\\fnil Kerfline \\u233?t\\u233?;}}\\f0\\fs96 \\u-4064?x\\par\\par}",
      LongRtf(TRtfShape::OneParagraph, 20000),
      LongRtf(TRtfShape::ShortParagraphs, 20000),
      LongRtf(TRtfShape::OneCharacterRuns, 20000),
      LongRtf(TRtfShape::OneWord, 20000),
  };
  preview.OnNeedRichEdit = nullptr;
  rtf.BeforeNewPage = nullptr;  // the same margins on every page of every run
  for (const std::string& sample : corpus) {
    SCOPED_TRACE(sample.substr(0, 60));
    LoadRtfText(editor.get(), sample);
    TRichContent roundTrip = ReadRtf(WriteRtf(editor->Content()));
    roundTrip.Normalize();

    Run();
    TPvRtfInformation* info = preview.RtfInformation();
    ASSERT_TRUE(info->OwnsRichEdit());
    EXPECT_EQ(info->RichEdit()->Content(), roundTrip);
    const std::vector<TRecord> direct = Records();
    preview.SetCurrentPage(1);

    // A holder handed over by the handler is loaded with the RTF.
    std::unique_ptr<TCustomRichEdit> loaded = NewRichEdit();
    preview.OnNeedRichEdit = [&](TObject*, TCustomRichEdit*& Holder) { Holder = loaded.get(); };
    Run();
    EXPECT_EQ(loaded->Content(), roundTrip);
    EXPECT_EQ(Records(), direct);
    preview.RtfInformation()->SetRichEdit(nullptr);
    preview.OnNeedRichEdit = nullptr;
    preview.SetCurrentPage(1);
  }
}

}  // namespace
