// The main window and the name pickers, driven as a user would.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <set>

#include "Application.h"
#include "Branding.h"
#include "Icons.h"
#include "NameLists.h"
#include "QtBridge.h"
#include "TestSupport.h"
#include "Settings.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

// Fixture that builds the main window and both pickers afresh for each test and counts the
// editor's changes on their way to the main window. Members are destroyed in reverse order of
// declaration, so the windows go before the hooks are put back.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts as a first run: no pattern kept from the one before.
    KerflineSettings().clear();
    form1 = std::make_unique<TForm1>();
    form2 = std::make_unique<TForm2>();
    form3 = std::make_unique<TForm3>();
    form1->show();
    form1->activateWindow();
    // Keyboard focus counts only in the active window, so the many hasFocus() checks need this
    // wait. If it fails, the test body is not run.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
    editor = form1->RichEdit1;
    // This takes the place of the form's own handler, so it must pass the event on or the window
    // would no longer follow the text. Set after construction, it leaves changes made while
    // building uncounted.
    editor->OnChange = [this](TObject* Sender) {
      ++changes;
      form1->RichEdit1Change(Sender);
    };
  }
  // Hooks a test sets are cleared again after it.
  TScopedValue<std::function<bool(const std::string&)>> urlOpener{Shell::UrlOpener, nullptr};
  TScopedValue<std::function<std::optional<TColor>(TColor)>> colourDialog{TColorDialog::Runner,
                                                                          nullptr};
  // Clicks the name in the picker's list.
  void Choose(TNamePicker* Picker, const std::string& Name, bool Wings) {
    // Wings is set before the click because the click itself transfers the name, with or without
    // the wings as the box then stands.
    Picker->CheckBox1->setChecked(Wings);
    auto items = Picker->ListBox1->findItems(ToQString(Name), Qt::MatchExactly);
    // Guards items[0]. A failed ASSERT leaves only this helper, so the calling test goes on and
    // its own checks then fail as well.
    ASSERT_EQ(items.size(), 1);
    // A row scrolled out of view has its rectangle outside the viewport, and the click would miss
    // it.
    Picker->ListBox1->scrollToItem(items[0]);
    QTest::mouseClick(Picker->ListBox1->viewport(), Qt::LeftButton, {},
                      Picker->ListBox1->visualItemRect(items[0]).center());
  }
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
  std::unique_ptr<TForm3> form3;
  TRichEdit* editor = nullptr;
  int changes = 0;
};

TEST_F(Windows, StartUpState) {
  EXPECT_EQ(Form1, form1.get());
  EXPECT_EQ(form1->windowTitle().toStdString(),
            std::string("Kerfline Pattern Printer V1.1- ") + Branding::WebSiteText);
  EXPECT_EQ(editor->Text(), "");
  EXPECT_EQ(editor->Font()->Name(), "Kerfline");
  EXPECT_EQ(editor->Font()->Size(), 75);
  // A negative height is the character height in pixels: 75 pt at 96 dots per inch is 75 * 96 / 72
  // = 100.
  EXPECT_EQ(editor->Font()->Height(), -100);
  EXPECT_EQ(editor->Font()->Color(), clSilver);
  EXPECT_EQ(editor->Alignment(), taCenter);
  EXPECT_TRUE(editor->PlainText());
  EXPECT_EQ(form1->TrackBar2->value(), 75);
  EXPECT_EQ(form1->TrackBar2->minimum(), 50);
  EXPECT_EQ(form1->TrackBar2->maximum(), 200);
  EXPECT_EQ(form1->TrackBar2->tickInterval(), 10);
  EXPECT_EQ(form1->Label1->text(), "75");
  EXPECT_FALSE(form2->isVisible());
  EXPECT_FALSE(form3->isVisible());
  EXPECT_EQ(form1->SpeedButton1->toolTip(), "Print Pattern");
  EXPECT_EQ(form1->SpeedButton2->toolTip(), "Clear Pattern");
  EXPECT_EQ(form1->SpeedButton3->toolTip(), "Font Color");
  EXPECT_EQ(form1->SpeedButton4->toolTip(), "About");
  EXPECT_EQ(form1->PreviewPane()->width(), 256);
  // The design size where the screen has room for it; narrower screens get
  // a narrower window, fully on the screen.
  const QRect desk = form1->screen()->availableGeometry();
  // width() leaves out the window frame, which must also fit on the screen. With 800 pixels
  // available and a frame 2 wide, the window is expected to be 798 wide rather than 1000.
  const int frameWidth = form1->frameGeometry().width() - form1->width();
  EXPECT_EQ(form1->width(), std::min(1000, desk.width() - frameWidth));
  EXPECT_EQ(form1->height(), 435);
  EXPECT_TRUE(desk.contains(form1->frameGeometry()));
  EXPECT_TRUE(editor->hasFocus());
}

TEST_F(Windows, SliderSetsSizeInPointsAndLabel) {
  // Both ends of the range and a value between them. By the start-up ratio of 100 pixels to 75 pt,
  // 120 pt comes to 160 pixels.
  for (int pos : {50, 200, 120}) {
    form1->TrackBar2->setValue(pos);
    EXPECT_EQ(editor->Font()->Size(), pos);
    EXPECT_EQ(form1->Label1->text().toInt(), pos);
    EXPECT_EQ(editor->font().pixelSize(), -editor->Font()->Height());
    EXPECT_TRUE(editor->hasFocus());
  }
  // The slider stood at 120, so a label of 50 shows that 20 was moved to the minimum and not
  // simply ignored.
  form1->TrackBar2->setValue(20);  // held to the range
  EXPECT_EQ(form1->Label1->text(), "50");
}

TEST_F(Windows, ClearPatternEmptiesTheEditorAndFocusesIt) {
  // Focus is moved off the editor first, otherwise the focus check below would pass even if the
  // click did nothing about it.
  form1->SpeedButton2->setFocus();
  QTest::mouseClick(form1->SpeedButton2, Qt::LeftButton);
  EXPECT_EQ(editor->Text(), "");
  EXPECT_TRUE(editor->hasFocus());
  QTest::keyClicks(editor, "ROSE");
  EXPECT_EQ(editor->Text(), "ROSE");
  // Taken after the typing, so that only what the clearing adds is measured.
  const int before = changes;
  QTest::mouseClick(form1->SpeedButton2, Qt::LeftButton);
  EXPECT_EQ(editor->Text(), "");
  EXPECT_GT(changes, before);  // clearing is a change
  EXPECT_TRUE(editor->hasFocus());
}

TEST_F(Windows, EnterAddsNoLine) {
  QTest::keyClicks(editor, "AB");
  QTest::keyClick(editor, Qt::Key_Return);
  // Return is the main key and Enter the one on the number pad; the toolkit reports them as
  // different keys, so both are tried.
  QTest::keyClick(editor, Qt::Key_Enter);
  QTest::keyClicks(editor, "C");
  EXPECT_EQ(editor->Text(), "ABC");
  EXPECT_EQ(editor->document()->blockCount(), 1);
  EXPECT_EQ(changes, 3);  // one per typed character
}

TEST_F(Windows, FontsMenuChangesTheEditorAtOnceAndFocusesIt) {
  const struct {
    QAction* Item;
    const char* Name;
  } cases[] = {{form1->Kerfline021, "kerfline02"},
               {form1->Kerfline031, "kerfline03"},
               {form1->Kerfline1, "kerfline"}};
  QTest::keyClicks(editor, "AMY");
  const int before = changes;
  for (const auto& c : cases) {
    // Puts the focus elsewhere before each choice, so that the menu item has to bring it back.
    form1->TrackBar2->setFocus();
    c.Item->trigger();
    EXPECT_EQ(editor->Font()->Name(), c.Name);
    EXPECT_EQ(editor->font().family().toStdString(), c.Name);
    EXPECT_TRUE(editor->hasFocus());
  }
  EXPECT_EQ(changes, before);  // the text did not change
  // The three pattern faces head the menu; the other faces come after a separator.
  const QList<QAction*> items = form1->Fonts1->actions();
  // Guards the indexing below, and also asks for at least one more entry behind the separator at
  // index 3.
  ASSERT_GT(items.size(), 4);
  EXPECT_EQ(items[0], form1->Kerfline1);
  EXPECT_EQ(items[1], form1->Kerfline021);
  EXPECT_EQ(items[2], form1->Kerfline031);
  EXPECT_TRUE(items[3]->isSeparator());
}

TEST_F(Windows, OnlyAConfirmedColourChangesTheEditor) {
  // No colour the editor has at start, so the check below also proves that the dialog was asked.
  TColor offered = -1;
  TColorDialog::Runner = [&](TColor Current) -> std::optional<TColor> {
    offered = Current;
    return std::nullopt;  // cancelled
  };
  form1->SpeedButton3Click();
  EXPECT_EQ(offered, clSilver);
  EXPECT_EQ(editor->Font()->Color(), clSilver);
  TColorDialog::Runner = [](TColor) -> std::optional<TColor> { return clRed; };
  form1->SpeedButton3Click();
  EXPECT_EQ(editor->Font()->Color(), clRed);
  // Pure red shows the order of the channels: with red and blue swapped this would be QColor(0, 0,
  // 255).
  EXPECT_EQ(editor->palette().color(QPalette::Text), QColor(255, 0, 0));
}

TEST_F(Windows, LinksOpenTheWebSiteAndTheDonationPage) {
  std::vector<std::string> opened;
  // Records the address in place of opening it. The order of the clicks matters, as the list is
  // compared in order: the web site first, then the donation page.
  Shell::UrlOpener = [&](const std::string& Url) {
    opened.push_back(Url);
    return true;
  };
  QTest::mouseClick(form1->VrHyperLink2, Qt::LeftButton);
  QTest::mouseClick(form1->VrHyperLink1, Qt::LeftButton);
  EXPECT_EQ(opened, (std::vector<std::string>{Branding::WebSiteUrl, Branding::DonationUrl}));
  EXPECT_EQ(form1->VrHyperLink1->text(), "Donation");
  EXPECT_EQ(form1->VrHyperLink2->toolTip(), "Visit my Blog for Kerfline info.");
  // Hovering turns the link lime.
  EXPECT_EQ(form1->VrHyperLink1->palette().color(QPalette::WindowText), ToQColor(clGreen));
  // The enter event is sent straight to the link, so the test does not depend on where the real
  // pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(form1->VrHyperLink1, &enter);
  EXPECT_TRUE(form1->VrHyperLink1->Hovered());
  EXPECT_EQ(form1->VrHyperLink1->palette().color(QPalette::WindowText), ToQColor(clLime));
  EXPECT_TRUE(form1->VrHyperLink1->font().bold());
  EXPECT_TRUE(form1->VrHyperLink1->font().underline());
}

TEST(ShippedIcons, EveryIconHasItsSizesAndIsDrawn) {
  struct Case {
    const char* Name;
    QIcon Icon;
    std::vector<int> Sizes;
  };
  const std::vector<int> toolBar{16, 22, 24, 32, 48};
  const Case cases[] = {{"print", Icons::Print(), toolBar},
                        {"clear", Icons::Clear(), toolBar},
                        {"font colour", Icons::FontColor(), toolBar},
                        {"about", Icons::About(), toolBar},
                        {"application", Icons::Application(), {16, 22, 24, 32, 48, 64, 128}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<int> sizes;
    // The comparison is of whole lists, so a missing size, an extra one or another order fails.
    for (const QSize& s : c.Icon.availableSizes()) sizes.push_back(s.width());
    EXPECT_EQ(sizes, c.Sizes);
    for (const int s : c.Sizes) {
      const QImage image = c.Icon.pixmap(s, s).toImage();
      // An icon may hand back a smaller pixmap than asked for; stopping here keeps the pixel loop
      // inside the image.
      ASSERT_EQ(image.size(), QSize(s, s));
      // Something drawn, on a transparent ground.
      int opaque = 0;
      for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) opaque += qAlpha(image.pixel(x, y)) == 255;
      // At 16 pixels the image has 256 points and 256 / 10 is 25, so between 26 and 255 of them
      // must be fully opaque.
      EXPECT_GT(opaque, s * s / 10) << s;
      EXPECT_LT(opaque, s * s) << s;
    }
  }
}

TEST_F(Windows, AboutBoxIsModal) {
  bool wasModal = false;
  // Queued before the click, because the click does not return while the modal box is open. The
  // timer fires inside the box's own event loop, notes which window is modal and closes it, which
  // lets the click return.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    wasModal = modal == form1->LMDAboutDlg1;
    if (modal) modal->close();
  });
  QTest::mouseClick(form1->SpeedButton4, Qt::LeftButton);
  EXPECT_TRUE(wasModal);
  EXPECT_TRUE(form1->LMDAboutDlg1->text().contains("1.1"));
}

TEST_F(Windows, MarqueeScrollsRightToLeftTwoPixelsAStep) {
  TScrollText* m = form1->VrScrollText1;
  EXPECT_TRUE(m->Active());
  EXPECT_EQ(m->Interval(), 25);
  // Steps are made by hand, and no events are processed between them, so the marquee's own timer
  // cannot add one.
  m->Step();
  const int first = m->Offset();
  m->Step();
  EXPECT_EQ(m->Offset(), first - 2);
  // After the text has gone out at the left it comes in again at the right.
  const int steps = (m->width() + m->fontMetrics().horizontalAdvance(ToQString(m->Text()))) / 2;
  int wrapped = 0;
  for (int i = 0; i < steps + 2; ++i) {
    const int before = m->Offset();
    m->Step();
    if (m->Offset() > before) ++wrapped;
  }
  EXPECT_EQ(wrapped, 1);
}

TEST_F(Windows, MenuShowsThePickersAndExitClosesEverything) {
  form1->MaleNames1->trigger();
  form1->FemaleNames1->trigger();
  EXPECT_TRUE(form2->isVisible());
  EXPECT_TRUE(form3->isVisible());
  EXPECT_TRUE(form2->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form2->windowTitle(), "Male Names");
  EXPECT_EQ(form3->windowTitle(), "Female Names");
  form1->Exit1->trigger();
  EXPECT_FALSE(form1->isVisible());
  EXPECT_FALSE(form2->isVisible());
  EXPECT_FALSE(form3->isVisible());
}

TEST_F(Windows, ChoosingANameReplacesTheEditorThroughTheClipboard) {
  form1->MaleNames1->trigger();
  // Both the editor and the clipboard hold something else beforehand, so the first choice has to
  // replace both.
  QTest::keyClicks(editor, "TYPED");
  Clipboard::SetAsText("something else");
  const struct {
    // The same name is chosen four times: the repeated case must leave "ADAM" and not "ADAMADAM",
    // and the wings must come and go with the box.
    bool Wings;
    const char* Expected;
  } cases[] = {{true, ".ADAM/"}, {false, "ADAM"}, {false, "ADAM"}, {true, ".ADAM/"}};
  for (const auto& c : cases) {
    Choose(form2.get(), "ADAM", c.Wings);
    EXPECT_EQ(editor->Text(), c.Expected);
    EXPECT_EQ(Clipboard::AsText(), c.Expected);
    EXPECT_TRUE(editor->hasFocus());
  }
  // The name takes the editor's font: no character carries a font or colour
  // of its own, and the line stays centred.
  for (auto it = editor->document()->begin().begin(); !it.atEnd(); ++it) {
    const QTextCharFormat f = it.fragment().charFormat();
    EXPECT_FALSE(f.hasProperty(QTextFormat::FontFamilies));
    EXPECT_FALSE(f.hasProperty(QTextFormat::FontPixelSize));
    EXPECT_FALSE(f.hasProperty(QTextFormat::ForegroundBrush));
  }
  const QTextBlockFormat block = editor->document()->begin().blockFormat();
  // A block without an alignment of its own takes the document's default, so the centring is
  // looked for in whichever of the two applies.
  const Qt::Alignment align = block.hasProperty(QTextFormat::BlockAlignment)
                                  ? block.alignment()
                                  : editor->document()->defaultTextOption().alignment();
  EXPECT_TRUE(align & Qt::AlignHCenter);
  EXPECT_EQ(editor->Font()->Size(), 75);
  EXPECT_EQ(editor->Font()->Color(), clSilver);
}

TEST_F(Windows, ChoosingFiresTheChangeEventForClearAndPaste) {
  QTest::keyClicks(editor, "X");
  // Drops the count from typing "X". The two changes expected are the clearing and the paste.
  changes = 0;
  Choose(form3.get(), "AMY", true);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(editor->Text(), ".AMY/");
}

TEST_F(Windows, ArrowKeysTransferEachNamePassedOver) {
  form2->show();
  form2->CheckBox1->setChecked(false);
  form2->ListBox1->setFocus();
  // Making a row current is enough to transfer its name; no click is needed.
  form2->ListBox1->setCurrentRow(0);
  EXPECT_EQ(editor->Text(), "AARON");
  for (const char* expected : {"ADAM", "ADRIAN", "ALAN"}) {
    QTest::keyClick(form2->ListBox1, Qt::Key_Down);
    EXPECT_EQ(editor->Text(), expected);
  }
  // Row 3 is "ALAN", so one step up lands on row 2, "ADRIAN": moving back transfers too.
  QTest::keyClick(form2->ListBox1, Qt::Key_Up);
  EXPECT_EQ(editor->Text(), "ADRIAN");
}

TEST_F(Windows, OkOnlyHidesAndNothingChosenTransfersNothing) {
  form3->show();
  QTest::keyClicks(editor, "KEEP");
  ASSERT_EQ(form3->ItemIndex(), -1);
  // Calls the handler directly with the index at -1, which must leave the typed text alone.
  form3->ListBox1Click();  // no item selected
  EXPECT_EQ(editor->Text(), "KEEP");
  form3->ListBox1->setCurrentRow(5);  // chosen once
  const std::string chosen = editor->Text();
  // The extra letter tells whether OK transfers again: a second transfer would replace the text
  // and lose the "Z".
  QTest::keyClicks(editor, "Z");
  QTest::mouseClick(form3->Button1, Qt::LeftButton);
  EXPECT_FALSE(form3->isVisible());
  EXPECT_EQ(editor->Text(), chosen + "Z");
  // It keeps its place and the state of Wings for the next showing.
  form3->CheckBox1->setChecked(false);
  form1->FemaleNames1->trigger();
  EXPECT_EQ(form3->ItemIndex(), 5);
  EXPECT_FALSE(form3->CheckBox1->isChecked());
}

TEST(NameLists, ThreeHundredUniqueSortedNamesEach) {
  for (const auto* list : {&MaleNames(), &FemaleNames()}) {
    EXPECT_EQ(list->size(), 300u);
    // A set drops duplicates, so it keeps 300 entries only if all the names differ.
    EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), 300u);
    EXPECT_TRUE(std::is_sorted(list->begin(), list->end()));
    // A name that is unchanged by upper-casing has no small letters.
    for (const auto& n : *list) EXPECT_EQ(QString::fromStdString(n).toUpper().toStdString(), n);
  }
  EXPECT_EQ(MaleNames().front(), "AARON");
  EXPECT_EQ(MaleNames().back(), "ZACHARY");
  EXPECT_EQ(FemaleNames().front(), "AGNES");
  EXPECT_EQ(FemaleNames().back(), "YVONNE");
  // A picker built with no main window beside it still fills its list, in the order of the names,
  // and starts with Wings checked.
  TForm2 picker;
  EXPECT_EQ(picker.ListBox1->count(), 300);
  EXPECT_EQ(picker.ListBox1->item(1)->text(), "ADAM");
  EXPECT_TRUE(picker.CheckBox1->isChecked());
}

}  // namespace
