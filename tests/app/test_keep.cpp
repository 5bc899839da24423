// The maker's work kept: every change undone and redone from the keyboard,
// pattern files saved and opened exactly, the window's state back after a
// restart, and a damaged settings file never in the way.
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sstream>

#include "MainWindowTest.h"
#include "Printers.h"
#include "QtBridge.h"
#include "Settings.h"

namespace {

using Doc = Pattern::TPatternDocument;

// Binary mode keeps line endings as they are on disk, so two results are equal only if the files
// are, byte for byte. A file that cannot be opened gives an empty string.
std::string Bytes(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Each test gets a temporary directory of its own for pattern files and exports, removed with the
// fixture. Tests compare whole exports, so a setting that reaches the drawing is covered without
// being named.
class Keep : public TMainWindowTest {
 protected:
  QTemporaryDir dir;
  QString File(const char* Name) const { return dir.filePath(Name); }
  // The window's pattern as an SVG's bytes: what "exactly the same job" means.
  std::string Exported(const char* Name) {
    TForm1::TExportChoice c;
    c.File = File(Name).toStdString();
    c.Kind = Pattern::ekSvg;
    form1->WriteJob(c);
    return Bytes(c.File);
  }
  // Sends the key straight to the editor, with Ctrl unless told otherwise, so Key(Qt::Key_Z) is
  // undo.
  void Key(int K, Qt::KeyboardModifiers M = Qt::ControlModifier) {
    QTest::keyClick(editor, static_cast<Qt::Key>(K), M);
  }
  std::string Text() const { return form1->RichEdit1->Text(); }
};

TEST_F(Keep, EveryChangeIsUndoneAndRedoneFromTheKeyboard) {
  // Qt gives window shortcuts only to the active window, so without this wait the Ctrl+Z presses
  // below could go unheard.
  form1->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
  editor->setFocus();
  QTest::keyClicks(editor, ".LEO/");  // one step, not five
  form1->Kerfline021Click();
  form1->SetPatternSize(120);
  // Flips to whichever unit is not in force, so this is a real change, and a step to undo,
  // whatever unit the window started in.
  form1->SetLengthUnit(form1->LengthUnit() == Pattern::luInches ? Pattern::luMillimetres : Pattern::luInches);
  TScopedValue<decltype(TColorDialog::Runner)> colour{TColorDialog::Runner,
                                                      [](TColor) -> std::optional<TColor> { return clRed; }};
  form1->SpeedButton3Click();
  form1->Mirror1->trigger();
  form1->SetNarrowestBridge(150);
  ASSERT_TRUE(form1->Mirrored());
  // Each change a step, newest first: bridge, mirror, colour, unit, size, face, text.
  const Pattern::TLengthUnit unit = form1->LengthUnit();
  editor->setFocus();
  Key(Qt::Key_Z);
  EXPECT_EQ(form1->NarrowestBridge(), Pattern::DefaultBridge);
  Key(Qt::Key_Z);
  EXPECT_FALSE(form1->Mirrored());
  EXPECT_FALSE(form1->Mirror1->isChecked());
  Key(Qt::Key_Z);
  // Both sides go through ColorToRGB so that colours are compared by what they show, not by how
  // they are written.
  EXPECT_EQ(ColorToRGB(editor->Font()->Color()), ColorToRGB(clSilver));
  Key(Qt::Key_Z);
  EXPECT_NE(form1->LengthUnit(), unit);
  Key(Qt::Key_Z);
  EXPECT_EQ(form1->PatternSize(), 75);
  EXPECT_EQ(form1->TrackBar2->value(), 75);
  Key(Qt::Key_Z);
  EXPECT_TRUE(form1->Kerfline1->isChecked());
  EXPECT_EQ(Text(), ".LEO/");
  Key(Qt::Key_Z);
  EXPECT_EQ(Text(), "");
  // Seven changes were made and seven undone, so the stack must be empty at its lower end; an
  // extra step from any of them would leave something to undo.
  EXPECT_FALSE(form1->UndoStack()->canUndo());
  // Redo: Ctrl+Shift+Z and Ctrl+Y alike.
  Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Text(), ".LEO/");
  Key(Qt::Key_Y);
  EXPECT_TRUE(form1->Kerfline021->isChecked());
  Key(Qt::Key_Y);
  EXPECT_EQ(form1->PatternSize(), 120);
  // The pane shows what was redone.
  EXPECT_EQ(form1->PatternShape().Spec().Size, 120);
  EXPECT_EQ(form1->PatternShape().Spec().Text, ".LEO/");
}

TEST_F(Keep, ASliderDragIsOneStep) {
  form1->TrackBar2->setSliderDown(true);
  emit form1->TrackBar2->sliderPressed();
  // The size goes from 75 through 80, 95 and 110 to 140 while the slider is held. These four
  // values merge into one step, so a single undo returns straight to 75.
  for (int v : {80, 95, 110, 140}) form1->TrackBar2->setValue(v);
  form1->TrackBar2->setSliderDown(false);
  EXPECT_EQ(form1->PatternSize(), 140);
  EXPECT_EQ(form1->UndoStack()->count(), 1);
  form1->UndoStack()->undo();
  EXPECT_EQ(form1->PatternSize(), 75);
}

TEST_F(Keep, ASavedPatternOpensAsTheSameJob) {
  QTest::keyClicks(editor, ".BARTHOLOMEW/");
  // Not a whole number, so a file that rounded it would open with a different drawing and fail the
  // byte comparison below.
  form1->SetPatternSize(133.7);
  form1->Kerfline031Click();
  form1->Mirror1->trigger();
  const std::string saved = Exported("saved.svg");
  TScopedValue<decltype(TForm1::PatternFilePrompt)> ask{
      TForm1::PatternFilePrompt, [&](bool Save, const QString& Proposed) -> std::optional<QString> {
        EXPECT_TRUE(Save);
        // The proposed name comes from the pattern's text without its end marks: .BARTHOLOMEW/
        // gives BARTHOLOMEW.kerfline.
        EXPECT_TRUE(Proposed.endsWith("BARTHOLOMEW.kerfline")) << Proposed.toStdString();
        return File("order");  // the suffix is added
      }};
  form1->SavePattern1->trigger();
  ASSERT_EQ(form1->PatternFile(), File("order.kerfline"));
  EXPECT_FALSE(form1->PatternModified());
  EXPECT_TRUE(form1->windowTitle().startsWith("order.kerfline \u2014 ")) << form1->windowTitle().toStdString();

  // Changed, three steps undone and one redone: a different job.
  form1->SetPatternSize(90);
  form1->Kerfline1Click();
  QTest::keyClicks(editor, "X");
  EXPECT_TRUE(form1->PatternModified());
  EXPECT_TRUE(form1->windowTitle().startsWith("*order.kerfline")) << form1->windowTitle().toStdString();
  // Size, face and the typed X are the three steps. Undoing them all returns to the saved job, and
  // the one redo brings back size 90, enough to make the export differ.
  for (int i = 0; i < 3; ++i) form1->UndoStack()->undo();
  form1->UndoStack()->redo();
  EXPECT_NE(Exported("changed.svg"), saved);

  // Open asks about the changes first; Discard opens the saved job exactly.
  int asked = 0;
  TScopedValue<decltype(TForm1::SaveChangesPrompt)> changes{TForm1::SaveChangesPrompt, [&](const QString&) {
                                                              ++asked;
                                                              return QMessageBox::Discard;
                                                            }};
  // The save prompt above expects Save and a proposed name, so Open is given an answer of its own.
  TForm1::PatternFilePrompt = [&](bool, const QString&) -> std::optional<QString> { return File("order.kerfline"); };
  form1->OpenPattern1->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Exported("opened.svg"), saved);
  EXPECT_TRUE(form1->Mirrored());
  EXPECT_FALSE(form1->PatternModified());
  // Opening starts a new history, so undo cannot lead back into the job that was discarded.
  EXPECT_FALSE(form1->UndoStack()->canUndo());
  EXPECT_EQ(TForm1::RecentPatterns().value(0), File("order.kerfline"));
}

TEST_F(Keep, ANewerOrBrokenFileChangesNothing) {
  QTest::keyClicks(editor, "ANN");
  const std::string before = Exported("before.svg");
  {
    QFile f(File("newer.kerfline"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Well-formed apart from its version, so it is the number that gets it refused; had it been
    // read anyway, BOB would replace ANN.
    f.write(R"({"format": "kerfline-pattern", "version": 7, "text": "BOB"})");
  }
  EXPECT_FALSE(form1->OpenPattern(File("newer.kerfline")));
  EXPECT_FALSE(form1->OpenPattern(File("missing.kerfline")));
  // One message for each failed open, in the order they were tried.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("newer version"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("missing.kerfline"), std::string::npos) << boxes[1];
  EXPECT_EQ(Text(), "ANN");
  EXPECT_EQ(Exported("after.svg"), before);
  EXPECT_TRUE(form1->PatternFile().isEmpty());
}

TEST_F(Keep, ClosingWithUnsavedChangesAsks) {
  TScopedValue<decltype(TForm1::PatternFilePrompt)> ask{
      TForm1::PatternFilePrompt, [&](bool, const QString&) -> std::optional<QString> { return File("a.kerfline"); }};
  QTest::keyClicks(editor, "EVA");
  ASSERT_TRUE(form1->SavePattern());
  form1->SetPatternSize(150);
  // The prompt captures this by reference, so assigning to it changes the answer for the next
  // close.
  QMessageBox::StandardButton answer = QMessageBox::Cancel;
  TScopedValue<decltype(TForm1::SaveChangesPrompt)> changes{TForm1::SaveChangesPrompt,
                                                            [&](const QString&) { return answer; }};
  EXPECT_FALSE(form1->close());  // cancelled: the window stays
  EXPECT_TRUE(form1->isVisible());
  answer = QMessageBox::Save;
  EXPECT_TRUE(form1->close());
  // The first save was made before the size became 150, so finding 150 on disk shows that closing
  // wrote the file again.
  EXPECT_EQ(Pattern::ReadPatternFile(File("a.kerfline").toStdString()).Job.Pattern.Size, 150);
}

TEST_F(Keep, TheWindowComesBackAsItWasLeft) {
  QTest::keyClicks(editor, ".MAJA/");
  form1->Kerfline031Click();
  form1->SetPatternSize(163);
  form1->SetLengthUnit(Pattern::luInches);
  form1->Mirror1->trigger();
  form1->SetBladeWidth(80);
  TScopedValue<decltype(TColorDialog::Runner)> colour{
      TColorDialog::Runner, [](TColor) -> std::optional<TColor> { return RGB(0x10, 0x60, 0xa0); }};
  form1->SpeedButton3Click();
  form1->resize(900, 500);
  const std::string before = Exported("before.svg");
  ASSERT_TRUE(form1->close());
  // The new window is built before the old one is destroyed, so all it restores must already have
  // been stored by close().
  form1 = std::make_unique<TForm1>();
  form1->show();
  // The fixture's pointer still names the old window's editor, which is gone; it must be set again
  // before anything uses it.
  editor = form1->RichEdit1;
  EXPECT_EQ(Text(), ".MAJA/");
  EXPECT_TRUE(form1->Kerfline031->isChecked());
  EXPECT_EQ(form1->PatternSize(), 163);
  EXPECT_EQ(form1->LengthUnit(), Pattern::luInches);
  EXPECT_TRUE(form1->Mirror1->isChecked());
  EXPECT_EQ(form1->BladeWidth(), 80);
  EXPECT_EQ(ColorToRGB(editor->Font()->Color()), ColorToRGB(RGB(0x10, 0x60, 0xa0)));
  EXPECT_EQ(form1->size(), QSize(900, 500));
  EXPECT_EQ(Exported("after.svg"), before);
  // A fresh start is no change to undo.
  EXPECT_FALSE(form1->UndoStack()->canUndo());
}

TEST_F(Keep, ADamagedOrForeignSettingsFileGivesTheDefaults) {
  QTest::keyClicks(editor, "OTTO");
  ASSERT_TRUE(form1->close());
  // No window may be alive while its settings file is overwritten below. The fixture's editor
  // pointer is dead from here on, so the loop goes through form1->RichEdit1.
  form1.reset();
  const QString file = KerflineSettings().fileName();
  const struct {
    const char* Name;
    // The noise is given with an explicit length because it contains a zero byte, which would
    // otherwise end it early.
    QByteArray Bytes;
  } cases[] = {
      {"a broken kept pattern", "[pattern]\nlast=\"{\\\"format\\\": \\\"kerfline-pattern\\\", \\\"version\\\": 1, \"\n"},
      {"a foreign file", "[pattern]\nlast=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x12)\n[window]\ngeometry=garbage\n"},
      {"binary noise", QByteArray("\xff\xfe\x00[[[\x01=\n=\n[pattern\nlast", 21)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      // The inner scope closes the file, and so flushes it, before the next window reads it.
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.Bytes);
    }
    form1 = std::make_unique<TForm1>();
    form1->show();
    EXPECT_EQ(form1->RichEdit1->Text(), "");
    EXPECT_EQ(form1->PatternSize(), 75);
    EXPECT_TRUE(form1->Kerfline1->isChecked());
    // What was wrong is said when the window could tell; it starts either way.
    if (std::string(c.Name) != "binary noise") {
      EXPECT_NE(form1->StatusText().toStdString().find("defaults"), std::string::npos)
          << form1->StatusText().toStdString();
    }
    QTest::keyClicks(form1->RichEdit1, "IDA");
    ASSERT_TRUE(form1->close());
    form1 = std::make_unique<TForm1>();
    EXPECT_EQ(form1->RichEdit1->Text(), "IDA");  // and keeps what it is given after
    // Gone before the next case overwrites the settings file.
    form1.reset();
  }
}

}  // namespace

namespace {

// Size ▸ Mirror turns the sheets over, and the check's rings with them.
TEST_F(Keep, MirrorTurnsTheSheetsAndTheirRings) {
  QTest::keyClicks(editor, ".BARTHOLOMEW BARTHOLOMEW/");
  form1->SetPatternSize(60);
  form1->SetNarrowestBridge(500, false);  // a bridge no joint has at this size: rings everywhere
  // Rounded so that doubles can be compared for equality, and sorted because turning a sheet over
  // reverses the order of its marks.
  auto xs = [&] {
    std::vector<double> v;
    for (const Pattern::TCutMark& m : form1->MarksOnPage(1)) v.push_back(std::round(m.X * 100) / 100);
    std::sort(v.begin(), v.end());
    return v;
  };
  const std::vector<double> plain = xs();
  // Two empty lists would compare equal and prove nothing.
  ASSERT_FALSE(plain.empty());
  form1->Mirror1->trigger();
  EXPECT_TRUE(form1->Job().Spec().Mirror);
  EXPECT_GT(form1->SheetPlan().Count(), 1);
  const Pattern::TSheetFrame& f = form1->SheetPlan().Frame;
  std::vector<double> turned;
  // Reflects each mark about the middle of the text frame: in a frame from 100 to 900, a mark at
  // 250 lands at 750.
  for (double x : plain) turned.push_back(std::round((f.TextLeft + f.TextRight - x) * 100) / 100);
  std::sort(turned.begin(), turned.end());
  EXPECT_EQ(xs(), turned);
  // A short name, which goes on the editor's page plain, goes on a sheet mirrored.
  form1->SpeedButton2Click();
  QTest::keyClicks(editor, "LEO");
  form1->SetPatternSize(75);
  EXPECT_TRUE(form1->OnSheets());
  // Mirror was still on from the first half, which is what put LEO on a sheet; this turns it off
  // again.
  form1->Mirror1->trigger();
  EXPECT_FALSE(form1->OnSheets());
}

}  // namespace
