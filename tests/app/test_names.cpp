// File ▸ Names List… in the main window: the list takes the pattern's place
// in the preview pane with the window's settings, reports what it cannot
// draw, exports one drawing per name, and gives the pane back when closed.
#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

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
  // Events handled until the window has read its list file.
  static bool WaitRead(TNamesWindow* W) {
    QElapsedTimer clock;
    clock.start();
    while (W->Reading() && clock.elapsed() < 30000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(2);
    }
    QCoreApplication::processEvents();
    return !W->Reading();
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
  ASSERT_TRUE(WaitRead(w));
  EXPECT_EQ(w->Names->toPlainText(), QString::fromUtf8("Zo\xC3\xAB\nADAM"));
  w->ExportButton->click();
  EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromUtf8("kid-Zo\xC3\xAB.svg"))));
  EXPECT_TRUE(QFile::exists(dir.filePath("kid-ADAM.svg")));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A list with a line of 5 MB: read off the window's thread, the window
// answers at once; the box holds the names it kept, not the line; the
// report gives the file's lines, as the command line's reading does, and
// stays so as the list is laid out again.
TEST_F(NamesList, ALargeListIsReadAsideAndReportedByTheFilesLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath("class.csv");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Name,Class\n\nNAMEER,3b\n");
  file.write(QByteArray(5'000'000, 'A') + ",3b\n\n");
  file.write("\xC5\x81UKASZ,4a\nADAM,4a\n");
  file.close();
  TScopedValue<decltype(TNamesWindow::OpenPrompt)> open{
      TNamesWindow::OpenPrompt, [&] { return std::optional<QString>(path); }};
  TNamesWindow* w = Open();
  ASSERT_NE(w, nullptr);

  QElapsedTimer clock;
  clock.start();
  bool answered = false;
  w->OpenButton->click();
  QTimer::singleShot(0, w, [&] { answered = true; });
  while (!answered && clock.elapsed() < 60000) QCoreApplication::processEvents();
  EXPECT_LT(clock.elapsed(), 1000) << "the window stood still";
  ASSERT_TRUE(WaitRead(w));

  EXPECT_EQ(w->Names->toPlainText(), QString::fromUtf8("NAMEER\n\xC5\x81UKASZ\nADAM"));
  ASSERT_TRUE(form1->NamesShown());
  EXPECT_EQ(form1->NamesLayout()->Lines, (std::vector<int>{3, 7}));
  // The command line's reading of the same file, laid out alike.
  Pattern::TNamesSettings settings;
  settings.Spec = form1->PatternSpec();
  settings.Spec.Text.clear();
  Pattern::TNamesLayout alone;
  ASSERT_TRUE(Pattern::LayOutNames(Pattern::ReadNamesFile(path.toStdString()), settings,
                                   Pattern::TSheetFrame{}, alone));
  const std::string report = Pattern::NamesReport(alone);
  EXPECT_EQ(w->Report->toPlainText().toStdString(), report);
  for (const char* line :
       {"line 1: heading, left out\n", "line 2: blank line, left out\n", "line 4: AAAAAAAAAA",
        "5000000 characters", "line 5: blank line, left out\n", "line 6: \xC5\x81UKASZ \u2014 "})
    EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
  // Laid out again with wings: the list as read, not the box read anew.
  w->Wings->setChecked(true);
  w->Apply();
  EXPECT_EQ(form1->NamesLayout()->Lines, (std::vector<int>{3, 7}));
  EXPECT_EQ(w->Report->toPlainText().toStdString(), report);
  // Edited, the box is typed text with its own lines.
  w->Names->setPlainText("EVE\n\nLEO");
  w->Apply();
  EXPECT_EQ(form1->NamesLayout()->Lines, (std::vector<int>{1, 3}));
}

// A file that cannot be read is said in a box, and the list shown stays.
TEST_F(NamesList, AListTooLargeIsRefusedAndTheListShownStays) {
  QString path = "/dev/zero";
  TScopedValue<decltype(TNamesWindow::OpenPrompt)> open{
      TNamesWindow::OpenPrompt, [&] { return std::optional<QString>(path); }};
  TNamesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  w->Names->setPlainText("ADAM\nEVE");
  w->Apply();
  w->OpenButton->click();
  ASSERT_TRUE(WaitRead(w));
  QCoreApplication::processEvents();  // the box opens from the event loop
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("/dev/zero: the list is larger than 10 MB"), std::string::npos)
      << boxes[0];
  EXPECT_EQ(w->Names->toPlainText(), "ADAM\nEVE");
  EXPECT_EQ(form1->NamesLayout()->Shapes.size(), 2u);
  EXPECT_TRUE(w->OpenButton->isEnabled());
}

// A read that waits (a pipe no one writes to) leaves the window answering,
// and Cancel lets it go at once, the list shown kept.
TEST_F(NamesList, CancelLetsAReadThatWaitsGo) {
  QTemporaryDir dir;
  const QByteArray fifo = dir.filePath("pipe.txt").toLocal8Bit();
  ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
  TScopedValue<decltype(TNamesWindow::OpenPrompt)> open{
      TNamesWindow::OpenPrompt,
      [&] { return std::optional<QString>(QString::fromLocal8Bit(fifo)); }};
  TNamesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  w->Names->setPlainText("ADAM\nEVE");
  w->Apply();
  w->OpenButton->click();
  QElapsedTimer clock;
  clock.start();
  QProgressDialog* progress = nullptr;
  while (!(progress = w->findChild<QProgressDialog*>("NamesReading")) && clock.elapsed() < 5000)
    QCoreApplication::processEvents();
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(w->Reading());
  EXPECT_FALSE(w->OpenButton->isEnabled());
  // The worker under way, waiting for the pipe's writer.
  while (QThreadPool::globalInstance()->activeThreadCount() == 0 && clock.elapsed() < 5000)
    QThread::msleep(5);
  QThread::msleep(50);
  auto* cancel = progress->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w->Reading());
  EXPECT_TRUE(w->OpenButton->isEnabled());
  EXPECT_EQ(w->Names->toPlainText(), "ADAM\nEVE");
  EXPECT_EQ(form1->NamesLayout()->Shapes.size(), 2u);
  // The worker, waiting in the pipe's open, is let finish.
  int writer = -1;
  for (clock.restart(); writer < 0 && clock.elapsed() < 2000; QThread::msleep(10))
    writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(w->Names->toPlainText(), "ADAM\nEVE") << "a read cancelled changes nothing";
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
