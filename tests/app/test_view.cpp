// The preview pane as a view one can read (its width beside the editor, its
// zoom), the cut check one can act on (rings that never pile up, letters
// named by place and marked in the editor, a fix that passes), and a status
// line that keeps the pattern's message.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <string>

#include "ControlPeers.h"
#include "MainWindowTest.h"
#include "PatternSlabCheck.h"
#include "Unit1.h"

namespace {

class View : public TMainWindowTest {
 protected:
  void TearDown() override {
    form1->SetPaneWidth(0);  // the width is kept between runs: not into the next test
    TMainWindowTest::TearDown();
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // The sheet as the pane shows it, in screen pixels.
  QRect Paper() const {
    const TPvPaperImage* p = preview->PaperImage();
    const int g = preview->Gutter();
    return QRect(p->Left() + g, p->Top() + g, p->Width() - 2 * g, p->Height() - 2 * g);
  }
};

TEST_F(View, ThePaneGrowsWithTheWindowKeepsADraggedWidthAndZooms) {
  form1->resize(1000, 435);
  Settle();
  EXPECT_EQ(form1->PreviewPane()->width(), 256);
  const int small = Paper().width();
  // A window of a 1600 x 1000 screen: the sheet's 10 pt label is at least
  // 9 pixels high, as the window's own words.
  form1->resize(1600, 1000);
  Settle();
  EXPECT_GT(form1->PreviewPane()->width(), 700);
  EXPECT_GE(preview->Zoom(), 68);
  EXPECT_GT(Paper().width(), 2 * small);
  EXPECT_TRUE(QRect(0, 0, preview->ClientWidth(), preview->ClientHeight()).contains(Paper()));

  // A width the user chose stays through a resize and into the next run.
  form1->SetPaneWidth(500);
  form1->resize(1400, 900);
  Settle();
  EXPECT_EQ(form1->PreviewPane()->width(), 500);
  {
    TForm1 next;
    next.resize(1200, 700);
    next.show();
    Settle();
    EXPECT_EQ(next.PreviewPane()->width(), 500);
    EXPECT_EQ(next.PaneWidthChosen(), 500);
  }
  // As wide as the window, but for a strip of the editor.
  form1->SetPaneWidth(5000);
  Settle();
  EXPECT_GT(form1->PreviewPane()->width(), 1400 - 80);
  EXPECT_GT(editor->width(), 0);
  // A double click on the splitter's bar gives the pane back its usual width.
  QTest::mouseDClick(form1->Splitter->handle(1), Qt::LeftButton);
  Settle();
  EXPECT_EQ(form1->PaneWidthChosen(), 0);
  EXPECT_EQ(form1->PreviewPane()->width(), 256 + (form1->Splitter->width() - 1000) * 4 / 5);
  form1->SetPaneWidth(500);
  Settle();

  // The View menu's access keys are its own.
  QString keys;
  for (QAction* item : form1->View1->actions()) {
    if (item->isSeparator()) continue;
    const int at = item->text().indexOf('&');
    ASSERT_GE(at, 0) << item->text().toStdString();
    const QChar key = item->text().at(at + 1).toLower();
    EXPECT_FALSE(keys.contains(key)) << item->text().toStdString();
    keys += key;
  }

  // Zoom in and out by steps, about the pane's centre; the whole sheet and
  // the sheet's width again.
  const int whole = preview->Zoom();
  form1->ZoomIn1->trigger();
  EXPECT_EQ(form1->ZoomMode(), TForm1::zmFixed);
  EXPECT_EQ(preview->Zoom(), std::lround(whole * 1.25));
  form1->ZoomIn1->trigger();
  form1->ZoomIn1->trigger();
  EXPECT_GT(Paper().width(), preview->ClientWidth());
  // The sheet is larger than the pane: the scroll bars reach all of it.
  EXPECT_GT(preview->HorzScrollBar()->MaxPosition(), 0);
  EXPECT_EQ(preview->VertScrollBar()->MaxPosition() > 0, Paper().height() + 6 > preview->ClientHeight());
  // The pane's centre stays over the sheet's middle.
  EXPECT_NEAR(Paper().center().x(), preview->ClientWidth() / 2, Paper().width() / 20);
  form1->ZoomOut1->trigger();
  EXPECT_EQ(preview->Zoom(), std::lround(std::lround(std::lround(whole * 1.25) * 1.25) * 1.25 / 1.25));
  form1->WholeSheet1->trigger();
  EXPECT_EQ(preview->Zoom(), whole);
  EXPECT_EQ(preview->HorzScrollBar()->MaxPosition(), 0);
  // In a wide pane the whole sheet is as high as the pane; its width is
  // the pane's width, and follows it.
  form1->SetPaneWidth(1300);
  Settle();
  const int wholeWide = preview->Zoom();
  EXPECT_LE(Paper().height(), preview->ClientHeight());
  EXPECT_LT(Paper().width(), preview->ClientWidth() - 100);
  form1->FitWidth1->trigger();
  EXPECT_GT(preview->Zoom(), wholeWide);
  EXPECT_LE(Paper().width(), preview->ClientWidth());
  EXPECT_GT(Paper().width(), preview->ClientWidth() - 40);
  EXPECT_GT(preview->VertScrollBar()->MaxPosition(), 0);
  form1->SetPaneWidth(700);
  Settle();
  EXPECT_GT(Paper().width(), 700 - 60);
  EXPECT_LE(Paper().width(), 700);
  form1->WholeSheet1->trigger();

  // Ctrl and the wheel zoom about the pointer; the plain wheel still turns
  // sheets (and Ctrl does not).
  form1->TrackBar2->setValue(200);
  editor->SetText(".BARTHOLOMEW/");
  ASSERT_GE(preview->NumPages(), 2);
  const int before = preview->Zoom();
  const QPointF at(100, 100);
  QWheelEvent in(at, form1->PreviewPane()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(form1->PreviewPane(), &in);
  EXPECT_GT(preview->Zoom(), before);
  EXPECT_EQ(preview->CurrentPage(), 1);
  QWheelEvent down(at, form1->PreviewPane()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(form1->PreviewPane(), &down);
  EXPECT_EQ(preview->CurrentPage(), 2);
}

TEST_F(View, AFailedCheckRingsEachFaultOnceNamesItsLettersAndOffersAFixThatPasses) {
  form1->resize(1600, 1000);
  form1->TrackBar2->setValue(50);
  form1->SetNarrowestBridge(500);
  editor->SetText(".ADAM/");
  const Pattern::TCutCheck& check = form1->CutCheck();
  ASSERT_FALSE(check.Ok());
  Settle();

  // No ring over another, whatever the zoom.
  for (int step : {0, 1, 1, 1, -3, -1, -1}) {
    form1->ZoomBy(step);
    const std::vector<Pattern::TCutMark> rings = form1->RingsOnPage(1);
    ASSERT_FALSE(rings.empty());
    EXPECT_LE(rings.size(), form1->MarksOnPage(1).size());
    for (size_t i = 0; i < rings.size(); ++i)
      for (size_t j = i + 1; j < rings.size(); ++j)
        EXPECT_GE(std::hypot(rings[i].X - rings[j].X, rings[i].Y - rings[j].Y),
                  rings[i].Radius + rings[j].Radius - 1e-6)
            << "zoom " << preview->Zoom();
  }
  form1->WholeSheet1->trigger();

  // The letters by place, in the status line and in the editor.
  const std::string said = form1->StatusText().toStdString();
  EXPECT_EQ(said.rfind("A joint narrower than 5.0 mm near the ", 0), 0u) << said;
  EXPECT_NE(said.find("the 2nd 'A'"), std::string::npos) << said;
  const QList<QTextEdit::ExtraSelection> marked = editor->extraSelections();
  ASSERT_FALSE(marked.empty());
  bool secondA = false;
  for (const QTextEdit::ExtraSelection& s : marked) {
    EXPECT_EQ(s.format.underlineStyle(), QTextCharFormat::WaveUnderline);
    secondA = secondA || (s.cursor.selectionStart() == 3 && s.cursor.selectedText() == "A");
  }
  EXPECT_TRUE(secondA);
  // The text's own formatting is untouched.
  QTextCursor plain(editor->document());
  plain.setPosition(4);
  EXPECT_EQ(plain.charFormat().underlineStyle(), QTextCharFormat::NoUnderline);

  // The fix, once typing pauses: the size it names passes, one point less does not.
  EXPECT_TRUE(form1->CutAdvicePending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form1->CutAdvicePending(); }, 3000));
  const Pattern::TCutAdvice advice = form1->CutAdvice();
  ASSERT_GT(advice.Size, 50);
  const Pattern::TPatternShape shape(form1->PatternSpec());
  EXPECT_TRUE(Pattern::QuickCheckCut(shape.Resized(advice.Size), 500).Ok());
  EXPECT_FALSE(Pattern::QuickCheckCut(shape.Resized(advice.Size - 1), 500).Ok());
  const QString withFix = form1->StatusText();
  EXPECT_TRUE(withFix.contains(QString("it passes at %1 pt (%2 long)")
                                   .arg(advice.Size)
                                   .arg(QString::fromStdString(
                                       Pattern::FormatLength(advice.Length, form1->LengthUnit())))))
      << withFix.toStdString();
  std::printf("the check %.1f ms; advice worked out in %.1f ms, its longest check %.1f ms\n",
              form1->CutCheckMs(), form1->CutAdviceMs(), form1->CutAdviceStepMs());
  ASSERT_TRUE(form1->CutAdviceKnown());
  // The whole message is the status line's tooltip.
  EXPECT_EQ(form1->StatusLine->toolTip(), withFix);

  // Typing clears the marks until the check has looked again; at the size
  // offered, nothing is marked.
  QTest::keyClick(editor, Qt::Key_End);
  QTest::keyClicks(editor, "X");
  EXPECT_TRUE(editor->extraSelections().empty());
  QTest::keyClick(editor, Qt::Key_Backspace);
  form1->SetPatternSize(advice.Size);
  EXPECT_TRUE(form1->CutCheck().Ok());
  EXPECT_TRUE(editor->extraSelections().empty());
  EXPECT_TRUE(form1->RingsOnPage(1).empty());
  EXPECT_FALSE(form1->StatusText().contains("joint"));
  form1->SetNarrowestBridge(Pattern::DefaultBridge);
}

TEST_F(View, ThePatternsMessageStandsInPlaceOfTheMarquee) {
  form1->TrackBar2->setValue(200);
  editor->SetText(".BARTHOLOMEW/");
  const QString hint = form1->PatternMessage();
  ASSERT_TRUE(hint.contains("it prints on"));
  // A notice goes over it for a while; once it has gone the hint is back,
  // never the marquee.
  form1->ShowStatus("Exported somewhere.");
  EXPECT_EQ(form1->StatusText(), "Exported somewhere.");
  form1->ShowStatus("");
  EXPECT_EQ(form1->StatusText(), hint);
  Settle();
  EXPECT_TRUE(form1->StatusLine->isVisible());
  EXPECT_FALSE(form1->VrScrollText1->isVisible());
  EXPECT_EQ(form1->StatusLine->toolTip(), hint);
  // A pattern on one sheet has nothing to say: the marquee runs again.
  form1->TrackBar2->setValue(50);
  editor->SetText("ADAM");
  ASSERT_TRUE(form1->CutCheck().Ok());
  EXPECT_EQ(form1->StatusText(), "");
  EXPECT_TRUE(form1->VrScrollText1->isVisible());
}

}  // namespace
