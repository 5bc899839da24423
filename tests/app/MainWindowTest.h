// The main window shown, printing to simulated printers with the print
// dialog accepted and error boxes collected instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "PatternFonts.h"
#include "TestSupport.h"
#include "Settings.h"
#include "Unit1.h"

class TMainWindowTest : public ::testing::Test {
 protected:
  // As the program starts: with the pattern fonts known, a name is one piece
  // and the cut check leaves the status line to what the test looks at.
  static void SetUpTestSuite() { RegisterPatternFonts(); }
  void SetUp() override {
    // Each test starts as a first run: no pattern kept from the one before.
    KerflineSettings().clear();
    form1 = std::make_unique<TForm1>();
    form1->show();
    preview = form1->PvPreview1;
    editor = form1->RichEdit1;
  }
  void TearDown() override { form1.reset(); }

  TSimulatedPrinters printers;
  TScopedValue<std::function<bool(TPrinter&)>> dialog{TPrintDialog::Runner,
                                                      [](TPrinter&) { return true; }};
  std::vector<std::string> boxes;
  TScopedValue<decltype(Application::MessageBoxHook)> hook{
      Application::MessageBoxHook,
      [this](const std::string& Kind, const std::string&, const std::string& Text) {
        boxes.push_back(Kind + ": " + Text);
      }};
  std::unique_ptr<TForm1> form1;
  TPvPreview* preview = nullptr;
  TRichEdit* editor = nullptr;
};
