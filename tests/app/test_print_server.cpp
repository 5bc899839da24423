// The main window against a print server that takes connections and never
// answers: nothing the user does waits for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "CupsPrinters.h"
#include "PatternFonts.h"
#include "SilentServer.h"
#include "TestSupport.h"
#include "Unit1.h"

namespace {

TEST(SilentPrintServer, TheWindowTypingAndPrintingWaitForNothing) {
  TSilentServer silent;
  ASSERT_TRUE(silent.Listening());
  QTemporaryDir dir;
  const QString file = dir.path() + "/ADA.pdf";
  TScopedEnvironment pdf{"KERFLINE_PDF_FILE", file.toUtf8()};
  // Long enough that the answer is still awaited when the window is up.
  TScopedValue<int> request{CupsRequestMilliseconds, 8000};
  std::vector<std::string> boxes;
  TScopedValue<decltype(Application::MessageBoxHook)> hook{
      Application::MessageBoxHook,
      [&boxes](const std::string& Kind, const std::string&, const std::string& Text) {
        boxes.push_back(Kind + ": " + Text);
      }};

  // As the program starts: the pattern fonts known (else the cut check speaks
  // of the stand-in face's loose letters), the printers asked for, the window
  // built and shown.
  RegisterPatternFonts();
  Printer()->SetDrivers({});
  Printer()->RequestSystemPrinters();
  auto form = std::make_unique<TForm1>();
  form->show();
  // Nothing waited for the server: the PDF printer stands in meanwhile.
  EXPECT_TRUE(Printer()->SystemPrintersPending());
  EXPECT_EQ(Printer()->Printers(), std::vector<std::string>{TPdfPrinterDriver::PrinterName});
  QTest::keyClicks(form->RichEdit1, "ADA");
  EXPECT_EQ(form->RichEdit1->Text(), "ADA");

  // The toolkit's print dialog asks no silent server either: it offers the
  // PDF printer, and the pattern is saved.
  QStringList offered;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    answer.stop();
    if (auto* printers = dialog->findChild<QComboBox*>("printers"))
      for (int i = 0; i < printers->count(); ++i)
        if (!printers->itemText(i).isEmpty()) offered << printers->itemText(i);
    dialog->accept();
  });
  answer.start(50);
  form->SpeedButton1->click();  // back when the run has ended
  answer.stop();
  EXPECT_EQ(offered, QStringList{TPdfPrinterDriver::PrinterName});
  EXPECT_GT(QFileInfo(file).size(), 0) << "nothing saved";
  QTest::keyClicks(form->RichEdit1, "M");
  EXPECT_EQ(form->RichEdit1->Text(), "ADAM");

  // The answer never comes: the wait ends, and is said in words.
  for (int i = 0; i < 600 && Printer()->SystemPrintersPending(); ++i) QTest::qWait(50);
  EXPECT_FALSE(Printer()->SystemPrintersPending());
  EXPECT_EQ(form->StatusText().toStdString(),
            "The print server does not answer: printing goes to a PDF file.");
  EXPECT_EQ(Printer()->Printers(), std::vector<std::string>{TPdfPrinterDriver::PrinterName});
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  form.reset();
  Printer()->SetDrivers({});
}

}  // namespace
