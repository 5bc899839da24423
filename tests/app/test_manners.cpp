// How the windows behave for keyboard and screen-reader users, on small or
// scaled screens and with input a name pattern was never meant for.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "Application.h"
#include "Branding.h"
#include "Placement.h"
#include "QtBridge.h"
#include "Startup.h"
#include "Settings.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

// Builds the main window and both pickers for a test and drives them with real key and mouse
// events. Since many keys are sent to whatever QApplication::focusWidget() returns, the main
// window has to be shown and active before a test body runs. The fixture owns the three windows;
// editor merely points at form1's RichEdit1 and is valid as long as form1 is.
class Manners : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpApplication();
    // Each test starts as a first run: no pattern kept from the one before.
    KerflineSettings().clear();
    form1 = std::make_unique<TForm1>();
    form2 = std::make_unique<TForm2>();
    form3 = std::make_unique<TForm3>();
    form1->show();
    form1->activateWindow();
    // A fatal failure here makes gtest skip the test body, so no body runs with editor still null.
    // TearDown runs all the same.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
    editor = form1->RichEdit1;
    // Takes the place of the window's own change handler, so it has to pass the call on to
    // RichEdit1Change, or the window would stop following the text while a test counts changes.
    editor->OnChange = [this](TObject* Sender) {
      ++changes;
      form1->RichEdit1Change(Sender);
    };
  }
  void TearDown() override {
    // Both hooks are static and outlive a test. Tests store lambdas in them that capture local
    // variables by reference, and those are gone once the body returns, so the hooks are emptied
    // before the next test starts.
    Shell::UrlOpener = nullptr;
    Application::MessageBoxHook = nullptr;
  }
  // Scrolls the name into view first, as a click needs a point that is showing. The rectangle is
  // in the list viewport's coordinates, so mouse events using it go to viewport(), and scrolling
  // the list afterwards makes it stale.
  QRect NameRect(TNamePicker* Picker, const char* Name) {
    auto items = Picker->ListBox1->findItems(Name, Qt::MatchExactly);
    EXPECT_EQ(items.size(), 1);
    Picker->ListBox1->scrollToItem(items[0]);
    return Picker->ListBox1->visualItemRect(items[0]);
  }
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
  std::unique_ptr<TForm3> form3;
  TRichEdit* editor = nullptr;
  // Calls of the editor's OnChange so far. A test that counts sets it back to 0 just before the
  // step it measures.
  int changes = 0;
};

// Turns a widget into its object name so that a failed comparison prints something readable. Null,
// as when no widget has the focus, gives "(none)" and not a crash.
std::string Name(QWidget* W) {
  return W ? W->objectName().toStdString() : "(none)";
}

TEST_F(Manners, TabMovesAlongTheTabOrderAndNoTabEntersThePattern) {
  QTest::keyClicks(editor, "ADAM");
  // The nine stops after the editor, in order. The editor itself comes last, so the loop also
  // proves that the chain closes and that Tab is not caught by any stop on the way.
  QWidget* order[] = {form1->SpeedButton1, form1->SpeedButton2, form1->SpeedButton3,
                      form1->SpeedButton4, form1->TrackBar2,    form1->VrHyperLink2,
                      form1->VrHyperLink1, form1->PreviewPane(), editor};
  for (QWidget* expected : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Name(QApplication::focusWidget()), Name(expected));
  }
  // Backwards, and Ctrl+Tab leaves the editor too.
  QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Name(QApplication::focusWidget()), "PvPreview1");
  editor->SetFocus();
  QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Name(QApplication::focusWidget()), "SpeedButton1");
  // Tab, Backtab and Ctrl+Tab have all been sent to the editor by now; the text typed at the start
  // must still be free of tab characters.
  EXPECT_EQ(editor->Text(), "ADAM");

  // Pasted tabs and line breaks become spaces.
  Clipboard::SetAsText("A\tB\r\nC\t");
  // Selecting all makes the paste replace ADAM. The tab becomes one space, the pair \r\n counts as
  // one break and gives one space, and the tab at the end stays as a trailing space: "A B C ".
  editor->selectAll();
  editor->PasteFromClipboard();
  EXPECT_EQ(editor->Text(), "A B C ");
}

TEST_F(Manners, TheSliderKeepsTheFocusForTheKeyboardAndGivesItBackAfterTheMouse) {
  form1->TrackBar2->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), form1->TrackBar2);
  // The values form a chain, each key starting from where the last one left the slider: 85, one
  // step right to 86, a page down to 76, one step left to 75, then the two ends, 200 and 50.
  // Changing the order of the rows changes the expected numbers.
  const struct {
    Qt::Key Key;
    int Value;
  } keys[] = {{Qt::Key_PageUp, 85}, {Qt::Key_Right, 86}, {Qt::Key_PageDown, 76},
              {Qt::Key_Left, 75},   {Qt::Key_End, 200},  {Qt::Key_Home, 50}};
  for (const auto& k : keys) {
    QTest::keyClick(QApplication::focusWidget(), k.Key);
    EXPECT_EQ(form1->TrackBar2->value(), k.Value) << k.Key;
    EXPECT_EQ(form1->PatternSize(), k.Value) << k.Key;
    EXPECT_EQ(Name(QApplication::focusWidget()), "TrackBar2") << k.Key;
  }
  // A click on the groove moves it by the mouse: typing goes on in the editor.
  QSlider* slider = form1->TrackBar2;
  // The style needs a filled option to work out where the groove lies. QSlider's own
  // initStyleOption is protected, so the fields are copied by hand from the slider's public
  // getters.
  QStyleOptionSlider opt;
  opt.initFrom(slider);
  opt.orientation = slider->orientation();
  opt.minimum = slider->minimum();
  opt.maximum = slider->maximum();
  opt.sliderPosition = opt.sliderValue = slider->value();
  opt.tickPosition = slider->tickPosition();
  opt.tickInterval = slider->tickInterval();
  opt.pageStep = slider->pageStep();
  opt.singleStep = slider->singleStep();
  opt.subControls = QStyle::SC_All;
  const QRect groove =
      slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider);
  // Home has left the handle at the minimum, 50, so a point 4 pixels inside the groove's right end
  // is well away from it. Whether a groove click moves by a page or jumps to the spot depends on
  // the style, hence the loose check for more than 50.
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(groove.right() - 4, groove.center().y()));
  EXPECT_GT(form1->TrackBar2->value(), 50);
  EXPECT_EQ(Name(QApplication::focusWidget()), "RichEdit1");
  // Typed into whatever has the focus, not into the editor directly, so the text arriving there
  // proves that the focus was really handed back.
  QTest::keyClicks(QApplication::focusWidget(), "EVE");
  EXPECT_EQ(editor->Text(), "EVE");
}

TEST_F(Manners, FileMenuHoldsPatternFilesPrintExportNamesListAndExit) {
  std::vector<std::string> items;
  // Separators are recorded as "-" so that the grouping is compared along with the order, and the
  // access-key marks are removed so that moving a mark does not break the test.
  for (QAction* a : form1->File1->actions())
    items.push_back(a->isSeparator() ? "-" : QString(a->text()).remove('&').toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Open Pattern\u2026", "Open Recent", "Save Pattern",
                                             "Save Pattern As\u2026", "-", "Print\u2026", "Export Pattern\u2026",
                                             "Names List\u2026", "-", "Exit"}));
  EXPECT_EQ(form1->OpenPattern1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(form1->SavePattern1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(form1->Print1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  EXPECT_EQ(form1->ExportPattern1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
  EXPECT_EQ(form1->NamesList1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
}

TEST_F(Manners, PickerTabOrderIsOkWingsThenTheList) {
  // The casts give both pointers one common type, which the braced list needs. Both pickers must
  // open with the focus in the list, and three Tabs lead from there through the button and the
  // check box back to it.
  for (TNamePicker* picker :
       {static_cast<TNamePicker*>(form2.get()), static_cast<TNamePicker*>(form3.get())}) {
    picker->show();
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
    EXPECT_EQ(QApplication::focusWidget(), picker->ListBox1);
    for (QWidget* expected :
         {static_cast<QWidget*>(picker->Button1), static_cast<QWidget*>(picker->CheckBox1),
          static_cast<QWidget*>(picker->ListBox1)}) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(Name(QApplication::focusWidget()), Name(expected)) << Name(picker);
    }
    // Taking the focus chose no name.
    EXPECT_EQ(picker->ItemIndex(), -1);
    EXPECT_EQ(editor->Text(), "");
    // Escape closes it.
    QTest::keyClick(picker->ListBox1, Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
  }
}

TEST_F(Manners, MenusOpenFromTheKeyboard) {
  QTest::keyClick(editor, Qt::Key_F10);
  EXPECT_TRUE(form1->File1->isVisible());
  QTest::keyClick(form1->File1, Qt::Key_Escape);
  EXPECT_FALSE(form1->File1->isVisible());

  editor->SetFocus();
  QTest::keyClick(editor, Qt::Key_O, Qt::AltModifier);
  ASSERT_TRUE(form1->Fonts1->isVisible());
  // Inside an open menu an access key works without Alt, so the bare digit picks the item and
  // closes the menu.
  QTest::keyClick(form1->Fonts1, Qt::Key_2);  // Kerfline02
  EXPECT_FALSE(form1->Fonts1->isVisible());
  EXPECT_EQ(editor->Font()->Name(), "kerfline02");

  // Alt alone enters the menu bar at its first menu.
  editor->SetFocus();
  // Press and release are sent apart because Alt counts as pressed alone only once it is let go
  // with no other key in between.
  QTest::keyPress(editor, Qt::Key_Alt, Qt::AltModifier);
  QTest::keyRelease(editor, Qt::Key_Alt);
  EXPECT_EQ(form1->MainMenu1->activeAction(), form1->File1->menuAction());
  QTest::keyClick(form1->MainMenu1, Qt::Key_Escape);

  editor->SetFocus();
  // These two captions in the menu bar act at once instead of dropping a menu, so the check is on
  // the picker windows.
  QTest::keyClick(editor, Qt::Key_M, Qt::AltModifier);
  EXPECT_TRUE(form2->isVisible());
  QTest::keyClick(editor, Qt::Key_E, Qt::AltModifier);
  EXPECT_TRUE(form3->isVisible());
}

TEST_F(Manners, TheCurrentPatternFontIsChecked) {
  // Collects the object names of all checked items, not their captions, which is why the item
  // shown as Kerfline03 appears as Kerfline031. Comparing the whole list catches both no check
  // mark and two at a time.
  auto checked = [this] {
    std::vector<std::string> names;
    for (QAction* a : form1->Fonts1->actions())
      if (a->isChecked()) names.push_back(a->objectName().toStdString());
    return names;
  };
  EXPECT_EQ(checked(), std::vector<std::string>{"Kerfline1"});
  form1->Kerfline031->trigger();
  EXPECT_EQ(checked(), std::vector<std::string>{"Kerfline031"});
  form1->Kerfline031->trigger();  // choosing it again keeps it checked
  EXPECT_EQ(checked(), std::vector<std::string>{"Kerfline031"});
  form1->Kerfline1->trigger();
  EXPECT_EQ(checked(), std::vector<std::string>{"Kerfline1"});
}

TEST_F(Manners, WindowTitlesAreExactlyTheCaptions) {
  // SetUp has already made this call; repeating it shows that a second run leaves the titles as
  // they are.
  SetUpApplication();
  // A display name would be appended to every caption on X11.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  EXPECT_EQ(Application::Title(), "Kerfline Pattern Printer");
  EXPECT_EQ(form1->windowTitle().toStdString(),
            std::string("Kerfline Pattern Printer V1.1- ") + Branding::WebSiteText);
  EXPECT_EQ(form2->windowTitle(), "Male Names");
  EXPECT_EQ(form3->windowTitle(), "Female Names");
  // The captions show without their access-key marks.
  const QString captions[] = {form1->File1->title(),      form1->Fonts1->title(),
                              form1->MaleNames1->text(),  form1->FemaleNames1->text(),
                              form1->Exit1->text(),       form1->Kerfline1->text(),
                              form1->Kerfline021->text(), form1->Kerfline031->text()};
  std::vector<std::string> shown;
  for (const QString& c : captions) shown.push_back(QString(c).remove('&').toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"File", "Fonts", "Male Names", "Female Names", "Exit",
                                             "Kerfline", "Kerfline02", "Kerfline03"}));
}

TEST(Placement, AWindowLargerThanTheScreenIsFittedOntoIt) {
  // The expected size is the design cut down to the available area but not below the minimum, then
  // centred. On 1280 x 900 that gives x = (1280 - 1000) / 2 = 140 and y = (900 - 435) / 2 = 232,
  // rounded down. On the second screen the area's own corner is added: 30 + (570 - 435) / 2 = 97.
  // Where even the minimum is too large, the window starts at the area's top left corner and runs
  // over the far edges.
  const QSize design(1000, 435), minimum(480, 300);
  const struct {
    QRect Available;
    QRect Expected;
  } cases[] = {
      {QRect(0, 0, 1280, 900), QRect(140, 232, 1000, 435)},
      {QRect(0, 0, 640, 450), QRect(0, 7, 640, 435)},          // 1280 x 900 at scale 2
      {QRect(1280, 30, 800, 570), QRect(1280, 97, 800, 435)},  // a second screen, a top panel
      {QRect(10, 20, 400, 250), QRect(10, 20, 480, 300)},      // smaller than the minimum
  };
  for (const auto& c : cases) EXPECT_EQ(FitCentred(design, minimum, c.Available), c.Expected);
}

TEST(Placement, PickersOpenBesideTheEditorAndNotOverEachOther) {
  const QSize picker(311, 326);
  // The last argument of PickerPlace, 0 or 1, sets the second picker 32 pixels down and 32
  // sideways from the first. In the first case the picker starts at the window's right edge, 460 +
  // 1000 = 1460. In the second that edge is 1480 and 1480 + 311 is beyond 1500, so it goes left,
  // to 480 - 311 = 169, and the second steps further left, to 137. In the last it is set against
  // the screen's right edge, 640 - 311 = 329.
  const struct {
    QRect Available, Main, Editor;
    QPoint Male, Female;
  } cases[] = {
      // Room on the right.
      {QRect(0, 0, 1920, 1080), QRect(460, 322, 1000, 435), QRect(460, 385, 744, 315),
       QPoint(1460, 385), QPoint(1492, 417)},
      // Room on the left only.
      {QRect(0, 0, 1500, 900), QRect(480, 232, 1000, 435), QRect(480, 295, 744, 315),
       QPoint(169, 295), QPoint(137, 327)},
      // No room beside it: off its left end as far as the screen goes, over
      // the editor's end and clear of the name, never over the preview pane.
      {QRect(0, 0, 1280, 900), QRect(140, 232, 1000, 435), QRect(140, 295, 744, 315),
       QPoint(0, 295), QPoint(32, 327)},
      {QRect(0, 0, 1366, 768), QRect(183, 166, 1000, 435), QRect(183, 229, 744, 315),
       QPoint(0, 229), QPoint(32, 261)},
      // A screen too small for that: the right end, clear of the name.
      {QRect(0, 0, 640, 450), QRect(0, 7, 640, 435), QRect(0, 70, 384, 315), QPoint(329, 70),
       QPoint(297, 102)},
  };
  for (const auto& c : cases) {
    const QPoint male = PickerPlace(c.Main, c.Editor, picker, c.Available, 0);
    const QPoint female = PickerPlace(c.Main, c.Editor, picker, c.Available, 1);
    EXPECT_EQ(male, c.Male);
    EXPECT_EQ(female, c.Female);
    // The preview pane: right of the editor, to the window's right edge.
    const QRect pane(QPoint(c.Editor.right() + 1, c.Editor.top()),
                     QPoint(c.Main.right(), c.Editor.bottom()));
    // Two staggered pickers need 311 + 32 = 343 pixels left of the name's centre. On 1280 x 900
    // the centre is at 511, so the pane must stay uncovered. On 640 x 450 it is at 191, the
    // pickers have to go right, over the pane, and that check is left out.
    const bool roomLeftOfName = c.Editor.center().x() - c.Available.left() >= picker.width() + 32;
    for (const QPoint& at : {male, female}) {
      const QRect r(at, picker);
      EXPECT_TRUE(c.Available.contains(r));
      EXPECT_FALSE(r.contains(c.Editor.center()));
      if (roomLeftOfName) {
        EXPECT_FALSE(r.intersects(pane));
      }
    }
  }
}

TEST_F(Manners, PickersOpenOnTheScreenClearOfTheName) {
  form1->MaleNames1->trigger();
  form1->FemaleNames1->trigger();
  const QRect desk = form1->screen()->availableGeometry();
  // The same promises as in the table above, now for live windows on whatever screen the test runs
  // on. frameGeometry() includes the title bar and borders, so a picker whose contents fit but
  // whose frame hangs over the edge fails.
  const QRect editorOnScreen(editor->mapToGlobal(QPoint(0, 0)), editor->size());
  EXPECT_TRUE(desk.contains(form1->frameGeometry()));
  for (QWidget* picker : {static_cast<QWidget*>(form2.get()), static_cast<QWidget*>(form3.get())}) {
    EXPECT_TRUE(desk.contains(picker->frameGeometry())) << Name(picker);
    EXPECT_FALSE(picker->frameGeometry().contains(editorOnScreen.center())) << Name(picker);
  }
  EXPECT_NE(form2->pos(), form3->pos());
}

TEST_F(Manners, PressOnOneNameAndReleaseOnAnotherTransfersTheSelectedName) {
  form1->MaleNames1->trigger();
  // Unticked so that the transferred text is the bare name.
  form2->CheckBox1->setChecked(false);
  QWidget* view = form2->ListBox1->viewport();
  const QRect adam = NameRect(form2.get(), "ADAM");
  const QRect alan = NameRect(form2.get(), "ALAN");
  // Reset after the picker has opened, so the count covers the mouse gesture alone. A transfer on
  // the press as well as on the release would bring it to 4.
  changes = 0;
  QTest::mousePress(view, Qt::LeftButton, {}, adam.center());
  QTest::mouseMove(view, alan.center());
  QTest::mouseRelease(view, Qt::LeftButton, {}, alan.center());
  EXPECT_EQ(form2->ListBox1->currentItem()->text(), "ALAN");
  EXPECT_EQ(editor->Text(), "ALAN");
  EXPECT_EQ(Clipboard::AsText(), "ALAN");
  EXPECT_EQ(changes, 2);  // one clear, one paste: transferred once

  // A click on the name already chosen transfers it again.
  QTest::keyClicks(editor, "X");
  QTest::mouseClick(view, Qt::LeftButton, {}, alan.center());
  EXPECT_EQ(editor->Text(), "ALAN");

  // Reopened, its list has the keyboard focus.
  QTest::mouseClick(form2->Button1, Qt::LeftButton);
  ASSERT_FALSE(form2->isVisible());
  // The focus is taken back to the main window so that reopening the picker has to move it to the
  // list by itself.
  form1->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
  form1->MaleNames1->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form2.get()));
  EXPECT_EQ(QApplication::focusWidget(), form2->ListBox1);
  // Down goes from ALAN to ALBERT, which shows that the list kept its place while closed and that
  // choosing by keyboard transfers the name too.
  QTest::keyClick(form2->ListBox1, Qt::Key_Down);
  EXPECT_EQ(editor->Text(), "ALBERT");
}

TEST_F(Manners, APatternHoldsAtMostAThousandCharacters) {
  const int max = TForm1::PatternMaxLength;
  const QString big(1 << 20, 'W');
  // Room is counted after the selection is taken out: 995 - 10 + 10 = 995 fits, while 995 + 10 is
  // cut to 1,000. Filling the pattern exactly is not a cut. The last row pastes one character that
  // takes two UTF-16 units where one is free; it is dropped whole, leaving 999, and still
  // reported.
  const struct {
    int Before;    // characters already there
    int Selected;  // of them selected (replaced by the paste)
    QString Pasted;
    int After;
    bool Cut;
  } cases[] = {
      {0, 0, big, max, true},
      {995, 0, "0123456789", max, true},
      {995, 10, "0123456789", 995, false},
      {0, 0, QString(max, 'n'), max, false},
      {max - 1, 0, QString::fromUtf8("\xF0\x9F\x98\x80"), max - 1, true},  // no half character
  };
  for (const auto& c : cases) {
    editor->SetText(std::string(c.Before, 'a'));
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    // Moving left from the end with the anchor kept selects the last Selected characters; with 0
    // nothing is selected and the paste is added at the end.
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, c.Selected);
    editor->setTextCursor(cursor);
    QGuiApplication::clipboard()->setText(c.Pasted);
    // Cleared for each row, so a message left by the row before cannot pass for this one's. The
    // check below works both ways: a paste that fits must leave the status without the message.
    form1->ShowStatus("");
    editor->PasteFromClipboard();
    EXPECT_EQ(editor->TextLength(), c.After) << c.Before << " + " << c.Pasted.size();
    EXPECT_EQ(form1->StatusText().contains("1,000 characters"), c.Cut) << c.Before;
    // The user's clipboard keeps the whole text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.Pasted);
  }
  // Typing at the limit adds nothing and says why.
  editor->SetText(std::string(max, 'a'));
  form1->ShowStatus("");
  QTest::keyClicks(editor, "XY");
  EXPECT_EQ(editor->TextLength(), max);
  EXPECT_TRUE(form1->StatusText().contains("1,000 characters"));
}

TEST_F(Manners, ControlsCarryAccessibleNamesAndRoles) {
  const struct {
    QWidget* Widget;
    QAccessible::Role Role;
    QString Name;
  } cases[] = {
      {editor, QAccessible::EditableText, "Pattern"},
      {form1->TrackBar2, QAccessible::Slider, "Pattern size in points"},
      {form1->VrScrollText1, QAccessible::StaticText, ToQString(MarqueeText())},
      {form1->VrHyperLink2, QAccessible::Link, Branding::WebSiteText},
      {form1->VrHyperLink1, QAccessible::Link, "Donation"},
      {form1->SpeedButton1, QAccessible::Button, "Print Pattern"},
      {form2->ListBox1, QAccessible::List, "Male Names"},
      {form3->ListBox1, QAccessible::List, "Female Names"},
      {form2.get(), QAccessible::Window, "Male Names"},
      {form3.get(), QAccessible::Window, "Female Names"},
  };
  for (const auto& c : cases) {
    // Qt creates the interface on demand and keeps ownership, so it is not deleted here. The check
    // for null is fatal because the lines after it use the pointer.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.Widget);
    ASSERT_NE(a, nullptr) << Name(c.Widget);
    EXPECT_EQ(a->role(), c.Role) << Name(c.Widget);
    EXPECT_EQ(a->text(QAccessible::Name), c.Name) << Name(c.Widget);
  }
  // A link can be pressed through its accessible action.
  std::vector<std::string> opened;
  // Returning true tells the link that the address was opened. The action must come through the
  // same opener as a click and do so once.
  Shell::UrlOpener = [&](const std::string& Url) {
    opened.push_back(Url);
    return true;
  };
  QAccessible::queryAccessibleInterface(form1->VrHyperLink1)
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(opened, std::vector<std::string>{Branding::DonationUrl});
}

TEST_F(Manners, FocusShowsOnEveryFocusableControl) {
  const QColor ring = form1->palette().color(QPalette::Highlight);
  int seen = 0;
  for (QWidget* w : form1->findChildren<QWidget*>()) {
    // Leaves out what Tab cannot reach, and widgets that hand their focus to a proxy, since the
    // focus would then land on another widget and the fatal check below would end the test.
    if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
    w->setFocus(Qt::TabFocusReason);
    // Gives the ring a chance to move and paint before it is examined.
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w) << Name(w);
    ++seen;
    EXPECT_EQ(form1->FocusRing->Target(), w) << Name(w);
    EXPECT_TRUE(form1->FocusRing->isVisible()) << Name(w);
    const QRect at(w->mapTo(form1.get(), QPoint(0, 0)), w->size());
    // A control may reach past the window's edge, so the ring has to enclose just the part inside
    // the window.
    EXPECT_TRUE(form1->FocusRing->geometry().contains(at.intersected(form1->rect()))) << Name(w);
    // The ring is painted: look just above the middle of the control's top
    // edge (or inside it where the window's edge leaves no room).
    const QImage shot = form1->grab().toImage();
    // The probe is in window coordinates, while the grabbed image is in device pixels: at a ratio
    // of 2 the point (50, 6) is read at (100, 12).
    const QPoint probe(at.center().x(), at.top() > 1 ? at.top() - 1 : at.top());
    EXPECT_EQ(shot.pixelColor(probe * shot.devicePixelRatio()), ring) << Name(w);
  }
  // Guards the loop itself: if the filter skipped the controls, the checks inside would pass by
  // not running.
  EXPECT_GE(seen, 9);  // editor, four buttons, slider, two links, preview
}

TEST_F(Manners, BelowTheNaturalWidthTheSizeLabelAndLinksStayInView) {
  // From the design width down to the minimum width. The strict comparisons of right and left
  // edges below mean that neighbours share no pixel column.
  for (int width : {1000, 800, 640, 480}) {
    form1->resize(width, 435);
    QCoreApplication::processEvents();
    SCOPED_TRACE(width);
    const QRect label = form1->Label1->geometry();
    EXPECT_TRUE(form1->Panel1->rect().contains(label));
    EXPECT_LT(form1->TrackBar2->geometry().right(), label.left());
    const QRect site = form1->VrHyperLink2->geometry(), donation = form1->VrHyperLink1->geometry();
    EXPECT_TRUE(form1->Panel2->rect().contains(site));
    EXPECT_TRUE(form1->Panel2->rect().contains(donation));
    EXPECT_LT(site.right(), donation.left());
    EXPECT_LT(form1->VrScrollText1->geometry().right(), site.left());
    // Their texts show whole.
    EXPECT_EQ(form1->VrHyperLink2->text(), Branding::WebSiteText);
    EXPECT_EQ(form1->VrHyperLink1->text(), "Donation");
    // text() returns the full string even when the widget is too narrow to draw it, so the width
    // is compared with the size hint as well.
    EXPECT_GE(site.width(), form1->VrHyperLink2->sizeHint().width());
    EXPECT_GE(donation.width(), form1->VrHyperLink1->sizeHint().width());
    // At the design width the positions are fixed to the pixel; narrower windows need only keep
    // the order and the fit.
    if (width == 1000) {
      EXPECT_EQ(form1->TrackBar2->geometry(), QRect(136, 7, 281, 26));
      EXPECT_EQ(label.topLeft(), QPoint(426, 11));
      EXPECT_EQ(form1->VrScrollText1->geometry(), QRect(8, 4, 505, 18));
      EXPECT_EQ(site, QRect(520, 0, 321, 25));
      EXPECT_EQ(donation, QRect(848, 0, 135, 25));
    }
  }
}

TEST_F(Manners, ALinkThatCannotOpenSaysSo) {
  // False stands for an address that could not be opened. One link is tried by mouse and the other
  // with Return, and both ways must end in an error box naming that link's address.
  Shell::UrlOpener = [](const std::string&) { return false; };
  std::vector<std::string> said;
  Application::MessageBoxHook = [&](const std::string& Kind, const std::string& Title,
                                    const std::string& Text) {
    said.push_back(Kind + "|" + Title + "|" + Text);
  };
  QTest::mouseClick(form1->VrHyperLink1, Qt::LeftButton);
  form1->VrHyperLink2->setFocus();
  QTest::keyClick(form1->VrHyperLink2, Qt::Key_Return);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].find(std::string("error|Kerfline Pattern Printer|")), std::string::npos);
  EXPECT_NE(said[0].find(Branding::DonationUrl), std::string::npos);
  EXPECT_NE(said[1].find(Branding::WebSiteUrl), std::string::npos);
}

// The desktop's opener is found and starts, and only then finds no browser.
TEST_F(Manners, AnOpenerThatFindsNoBrowserIsReportedToo) {
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  // UrlOpener stays empty here, so the link takes its ordinary way through a program named
  // xdg-open, played by a small script that ends with the given code. Non-zero must bring one box,
  // zero none. The failing case stops waiting at the first box; the other has to sit out its full
  // 1.5 seconds, since it proves that nothing comes.
  const struct {
    int Exit;
    bool Said;
  } cases[] = {{3, true}, {0, false}};
  const QByteArray path = qgetenv("PATH");
  for (const auto& c : cases) {
    QFile opener(bin.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
    opener.write(QByteArray("#!/bin/sh\nexit ") + QByteArray::number(c.Exit) + "\n");
    opener.close();
    opener.setPermissions(opener.permissions() | QFile::ExeOwner);
    // The script's folder goes in front so that it is found before any installed opener. The rest
    // of PATH stays, and the old value is put back in each round because the environment belongs
    // to the whole process.
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);
    int said = 0;
    Application::MessageBoxHook = [&](const std::string&, const std::string&,
                                      const std::string& Text) {
      if (Text.find(Branding::DonationUrl) != std::string::npos) ++said;
    };
    QTest::mouseClick(form1->VrHyperLink1, Qt::LeftButton);
    // Told as soon as the opener has ended; a good one ends at once.
    (void)QTest::qWaitFor([&] { return said > 0; }, c.Said ? 10000 : 1500);
    qputenv("PATH", path);
    EXPECT_EQ(said, c.Said ? 1 : 0) << c.Exit;
  }
}

TEST_F(Manners, TheStatusLineNamesTheFaceStandingInForAMissingPatternFont) {
  // Kerfline1 is the font chosen at the start, so it comes last and each trigger is a real change
  // of font.
  for (QAction* item : {form1->Kerfline021, form1->Kerfline031, form1->Kerfline1}) {
    form1->ShowStatus("");
    item->trigger();
    const QString wanted = item->data().toString();
    // QFontInfo gives the family actually used for drawing, where QFont would repeat the one asked
    // for. Comparing the two lets the test hold on machines with and without the pattern fonts.
    const QString real = QFontInfo(editor->font()).family();
    SCOPED_TRACE(wanted.toStdString());
    if (real.compare(wanted, Qt::CaseInsensitive) == 0) {
      EXPECT_EQ(form1->StatusText(), "");
    } else {
      EXPECT_TRUE(form1->StatusText().contains("\"" + wanted + "\" is not installed"));
      EXPECT_TRUE(form1->StatusText().contains("\"" + real + "\" stands in"));
      // While the status line has something to say it takes the place of the scrolling text, so
      // exactly one of the two is visible.
      EXPECT_TRUE(form1->StatusLine->isVisible());
      EXPECT_FALSE(form1->VrScrollText1->isVisible());
    }
  }
}

}  // namespace
