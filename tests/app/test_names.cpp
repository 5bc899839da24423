// File ▸ Names List… in the main window: the list takes the pattern's place
// in the preview pane with the window's settings, reports what it cannot
// draw, exports one drawing per name, and gives the pane back when closed.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <map>

#include "MainWindowTest.h"
#include "NamesWindow.h"

namespace {

class NamesList : public TMainWindowTest {
 protected:
  TNamesWindow* Open() {
    form1->NamesList1->trigger();
    auto* w = dynamic_cast<TNamesWindow*>(form1->NamesWindow());
    EXPECT_NE(w, nullptr);
    return w;
  }
};

}  // namespace

TEST_F(NamesList, TheListTakesThePanesPlaceWithTheWindowsSettingsAndGivesItBack) {
  editor->SetText("LEO");
  TNamesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  w->Names->setPlainText("ADAM\nEVE\n\xC5\x81UKASZ");
  w->Apply();
  ASSERT_TRUE(form1->NamesShown());
  EXPECT_EQ(preview->NumPages(), 1);
  EXPECT_TRUE(form1->SizeInfo->text().startsWith("2 names"));
  EXPECT_TRUE(w->Summary->text().contains("1 name cannot be drawn"))
      << w->Summary->text().toStdString();
  EXPECT_TRUE(w->Report->toPlainText().contains("line 3: \u0141UKASZ"))
      << w->Report->toPlainText().toStdString();

  w->PerName->setChecked(true);
  w->Apply();
  EXPECT_EQ(preview->NumPages(), 2);
  // The main window's size applies to every name, at once.
  form1->SetPatternSize(150);
  for (const Pattern::TPatternShape& s : form1->NamesLayout()->Shapes)
    EXPECT_EQ(s.Spec().Size, 150);
  // Typing in the editor leaves the list where it is.
  editor->SetText("BARTHOLOMEW");
  EXPECT_EQ(preview->NumPages(), 2);

  w->close();
  EXPECT_FALSE(form1->NamesShown());
  EXPECT_EQ(form1->SizeInfo->text().contains("names"), false);
  EXPECT_EQ(form1->PatternSpec().Text, "BARTHOLOMEW");
}

TEST_F(NamesList, OpenReadsAFileAndExportWritesOneDrawingPerName) {
  QTemporaryDir dir;
  QFile list(dir.filePath("class.csv"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write("Name;Class\nZo\xEB;3b\nADAM;3b\n");  // Latin-1, semicolons
  list.close();
  TScopedValue<decltype(TNamesWindow::OpenPrompt)> open{
      TNamesWindow::OpenPrompt, [&] { return std::optional<QString>(list.fileName()); }};
  TScopedValue<decltype(TNamesWindow::ExportPrompt)> save{
      TNamesWindow::ExportPrompt,
      [&](const QString&) { return std::optional<QString>(dir.filePath("kid.svg")); }};
  TNamesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  w->OpenButton->click();
  EXPECT_EQ(w->Names->toPlainText(), QString::fromUtf8("Zo\xC3\xAB\nADAM"));
  w->ExportButton->click();
  EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromUtf8("kid-Zo\xC3\xAB.svg"))));
  EXPECT_TRUE(QFile::exists(dir.filePath("kid-ADAM.svg")));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(NamesList, TheProgramEndsWithTheListOpen) {
  TNamesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  w->Names->setPlainText("ADAM\nEVE");
  w->Apply();
  ASSERT_TRUE(form1->NamesShown());
  form1.reset();  // the list's window goes first, while the main window is whole
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Each control of the window has an access key of its own, and Alt+P is Print….
TEST_F(NamesList, AccessKeysAreUniqueAndAltPPrints) {
  TNamesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  std::map<QKeySequence, QString> keys;
  auto take = [&](const QString& Text) {
    const QKeySequence key = QKeySequence::mnemonic(Text);
    if (key.isEmpty()) return;
    const auto [it, fresh] = keys.emplace(key, Text);
    EXPECT_TRUE(fresh) << QString(Text).remove('&').toStdString() << " and "
                       << QString(it->second).remove('&').toStdString() << " share "
                       << key.toString().toStdString();
  };
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) take(b->text());
  for (QLabel* l : w->findChildren<QLabel*>()) take(l->text());
  for (QGroupBox* g : w->findChildren<QGroupBox*>()) take(g->title());
  EXPECT_GE(keys.size(), 9u);
  EXPECT_EQ(keys[QKeySequence(Qt::ALT | Qt::Key_P)], w->PrintButton->text());
}
