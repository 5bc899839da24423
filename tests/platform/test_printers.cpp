/*
 * Checks what a device mode turns into: job options for the print system, a named or custom paper,
 * and the pixel geometry of a sheet. These are plain functions of a TDevMode, so their tests build
 * one and compare results. The PlatformPrinter tests instead go through the shared object from
 * Printer(), with TSimulatedPrinters set up first so that jobs land in a simulated driver. What
 * was drawn is then read back from the recording device kept with each job.
 */
#include <gtest/gtest.h>

#include <map>

#include "CupsPrinters.h"
#include "Printers.h"
#include "RecordingDevice.h"
#include "TestSupport.h"

namespace {

// Puts the options in a map so that tests can compare them without regard to order. A key that
// occurs twice would leave only its last value here, so a test for duplicates has to walk the list
// itself.
std::map<std::string, std::string> Options(const TDevMode& Mode, uint32_t Fields) {
  std::map<std::string, std::string> m;
  for (const auto& [k, v] : CupsJobOptions(Mode, Fields)) m[k] = v;
  return m;
}

TEST(CupsJobOptions, DeviceModeBecomesJobAttributes) {
  TDevMode m;
  m.dmCopies = 2;
  m.dmPaperSize = DMPAPER_A4;
  m.dmColor = DMCOLOR_COLOR;
  m.dmDuplex = DMDUP_VERTICAL;
  m.dmPrintQuality = DMRES_HIGH;
  m.dmOrientation = DMORIENT_LANDSCAPE;
  const uint32_t all = DM_COLOR | DM_DUPLEX | DM_PRINTQUALITY | DM_ORIENTATION;
  EXPECT_EQ(Options(m, all), (std::map<std::string, std::string>{
                                 {"copies", "2"},
                                 {"media", "iso_a4_210x297mm"},
                                 {"orientation-requested", "3"},  // pages carry their own
                                 {"print-scaling", "none"},
                                 {"number-up", "1"},  // whatever the queue's defaults
                                 {"mirror", "false"},
                                 {"fit-to-page", "false"},
                                 {"print-color-mode", "color"},
                                 {"sides", "two-sided-long-edge"},
                                 {"print-quality", "5"}}));
  // A printer that announces neither colour, duplex nor quality.
  const auto plain = Options(m, DM_ORIENTATION);
  // The mode still asks for colour, but without DM_COLOR in the mask the job says monochrome
  // outright. Sides and quality are left out altogether when their bits are missing.
  EXPECT_EQ(plain.at("print-color-mode"), "monochrome");
  EXPECT_EQ(plain.count("sides"), 0u);
  EXPECT_EQ(plain.count("print-quality"), 0u);
  m.dmDuplex = DMDUP_HORIZONTAL;
  m.dmPrintQuality = DMRES_DRAFT;
  m.dmPaperSize = DMPAPER_LETTER;
  const auto other = Options(m, all);
  EXPECT_EQ(other.at("sides"), "two-sided-short-edge");
  EXPECT_EQ(other.at("print-quality"), "3");
  EXPECT_EQ(other.at("media"), "na_letter_8.5x11in");
}

// A sheet's size, either way round, is the named paper of that size, or a
// paper of its own that keeps its size: the job asks the print system for
// it and the sheet's pixels are that size.
TEST(Papers, ASizeIsANamedPaperOrOneOfItsOwn) {
  struct TCase {
    double Width, Height;  // millimetres, as a server may report them
    int16_t Code;
    const char* Name;
    const char* Media;
  };
  const TCase cases[] = {
      {210, 297, DMPAPER_A4, "A4", "iso_a4_210x297mm"},
      {297.2, 209.9, DMPAPER_A4, "A4", "iso_a4_210x297mm"},  // landscape, rounded
      {215.9, 279.4, DMPAPER_LETTER, "Letter", "na_letter_8.5x11in"},
      {215.9, 355.6, DMPAPER_LEGAL, "Legal", "na_legal_8.5x14in"},
      {279.4, 431.8, DMPAPER_TABLOID, "Tabloid", "na_ledger_11x17in"},
      {105, 148, DMPAPER_A6, "A6", "iso_a6_105x148mm"},
      {182, 257, DMPAPER_USER, "182 \u00d7 257 mm", "custom_182x257mm_182x257mm"},  // JIS B5
      {300, 200, DMPAPER_USER, "200 \u00d7 300 mm", "custom_200x300mm_200x300mm"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDevMode m;
    // The two sides may come in either order and slightly off: 297.2 by 209.9 still finds A4,
    // whose sides are 210 and 297.
    SetPaperMillimetres(m, c.Width, c.Height);
    EXPECT_EQ(m.dmPaperSize, c.Code);
    EXPECT_EQ(PaperName(m), c.Name);
    EXPECT_EQ(Options(m, 0).at("media"), c.Media);
    // The size comes back short side first whatever order went in, so 300 by 200 gives w = 200 and
    // h = 300. Half a millimetre of slack covers sizes snapped to a named paper.
    double w = 0, h = 0;
    PaperMillimetres(m, w, h);
    EXPECT_NEAR(w, std::min(c.Width, c.Height), 0.5);
    EXPECT_NEAR(h, std::max(c.Width, c.Height), 0.5);
    // Landscape makes the long side the width. For A4 at 600 dpi that is 297 / 25.4 * 600, about
    // 7015.7 dots, and the tolerance of one dot allows for rounding to a whole number.
    m.dmOrientation = DMORIENT_LANDSCAPE;
    const TDeviceCaps caps = SheetCaps(m, 600, 0, 0, 0, 0);
    EXPECT_NEAR(caps.PhysicalWidth, h / 25.4 * 600, 1);
    EXPECT_NEAR(caps.PhysicalHeight, w / 25.4 * 600, 1);
  }
  TDevMode m;
  for (const char* name : {"a4", "A4", " a4 "}) {
    // Back to Letter before each name, or a failed lookup would go unnoticed behind the A4 left by
    // the round before.
    m.dmPaperSize = DMPAPER_LETTER;
    EXPECT_TRUE(SetPaperNamed(m, name)) << name;
    EXPECT_EQ(m.dmPaperSize, DMPAPER_A4) << name;
  }
  EXPECT_FALSE(SetPaperNamed(m, "B4"));
  EXPECT_EQ(m.dmPaperSize, DMPAPER_A4) << "left as it was";
}

TEST(CupsJobOptions, WhatTheUserChoseInTheDialogStandsInPlaceOfTheKeepers) {
  struct TCase {
    TJobOptions Chosen;
    std::map<std::string, std::string> Expected;  // of the options that set the size
  };
  const TCase cases[] = {
      {{}, {{"number-up", "1"}, {"mirror", "false"}, {"fit-to-page", "false"}}},
      {{{"number-up", "2"}, {"number-up-layout", "lrtb"}},
       {{"number-up", "2"},
        {"number-up-layout", "lrtb"},
        {"mirror", "false"},
        {"fit-to-page", "false"}}},
      {{{"mirror", "true"}, {"fit-to-page", "true"}},
       {{"number-up", "1"}, {"mirror", "true"}, {"fit-to-page", "true"}}},
  };
  for (const TCase& c : cases) {
    // The raw list is walked here, not the map from Options, because the map would hide an option
    // sent both as the default and as the user's choice.
    const TJobOptions all = CupsJobOptions(TDevMode(), DM_ORIENTATION, c.Chosen);
    std::map<std::string, std::string> sizing;
    for (const auto& [k, v] : all) {
      if (k == "number-up" || k == "number-up-layout" || k == "mirror" || k == "fit-to-page") {
        EXPECT_EQ(sizing.count(k), 0u) << k << " sent twice";
        sizing[k] = v;
      }
    }
    EXPECT_EQ(sizing, c.Expected) << c.Chosen.size();
    EXPECT_EQ(Options(TDevMode(), DM_ORIENTATION).at("print-scaling"), "none");
  }
}

TEST(SheetCaps, LandscapeTurnsSheetAndEdges) {
  TDevMode m;  // Letter portrait
  // The four margins are left, top, right and bottom in inches. Letter at 600 dpi is 5100 by 6600
  // dots; taking 150 off each side leaves 4800 across.
  const TDeviceCaps p = SheetCaps(m, 600, 0.25, 0.5, 0.25, 0.75);
  EXPECT_EQ(p.PhysicalWidth, 5100);
  EXPECT_EQ(p.PhysicalHeight, 6600);
  EXPECT_EQ(p.HorzRes, 4800);
  EXPECT_EQ(p.VertRes, 6600 - 300 - 450);
  EXPECT_EQ(p.PhysicalOffsetY, 300);
  m.dmOrientation = DMORIENT_LANDSCAPE;
  const TDeviceCaps l = SheetCaps(m, 600, 0.25, 0.5, 0.25, 0.75);
  EXPECT_EQ(l.PhysicalWidth, 6600);
  EXPECT_EQ(l.HorzRes, p.VertRes);
  EXPECT_EQ(l.PhysicalOffsetX, 450);  // the portrait bottom edge is now on the left
  EXPECT_EQ(l.PhysicalOffsetY, 150);
}

TEST(PlatformPrinter, DeviceModeAndJobStates) {
  TSimulatedPrinters printers(TSimulatedPrinterDriver::Letter600(),
                              TSimulatedPrinterDriver::AllFields, {"One", "Two"});
  // The first driver belongs to "One", the printer selected below, so its Jobs list receives what
  // this test prints.
  TSimulatedPrinterDriver* one = printers.Driver(0);
  TPrinter& printer = *Printer();
  EXPECT_EQ(printer.Printers(), (std::vector<std::string>{"One", "Two"}));
  printer.SetOrientation(poLandscape);
  EXPECT_EQ(printer.Handle()->GetDeviceCaps(PHYSICALWIDTH), 6600);
  std::string dev, drv, port;
  TDevMode* mode = nullptr;
  // A null mode discards the landscape set above, which is why the mode read back is portrait.
  printer.SetPrinter("One", nullptr);  // the driver's defaults again
  printer.GetPrinter(dev, drv, port, mode);
  EXPECT_EQ(dev, "One");
  EXPECT_EQ(mode->dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_THROW(printer.SetPrinter("Three", nullptr), EPrinter);
  EXPECT_THROW(printer.Canvas()->Rectangle(0, 0, 1, 1), EPrinter);  // not printing

  printer.SetTitle("job");
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  // The printer cannot be switched while a job is open.
  EXPECT_THROW(printer.SetPrinterIndex(1), EPrinter);
  printer.Canvas()->Rectangle(0, 0, 10, 10);
  printer.NewPage();
  EXPECT_EQ(printer.PageNumber(), 2);
  // Abort closes the job without ending it: the driver's record is marked Aborted and Ended stays
  // false.
  printer.Abort();
  EXPECT_TRUE(printer.Aborted());
  EXPECT_FALSE(printer.Printing());
  ASSERT_EQ(one->Jobs.size(), 1u);
  EXPECT_TRUE(one->Jobs[0].Aborted);
  EXPECT_FALSE(one->Jobs[0].Ended);
  // Only the rectangle drawn inside the job is logged; the one refused before BeginDoc left no
  // trace.
  EXPECT_EQ(one->Jobs[0].Device->Log("Rectangle"),
            std::vector<std::string>{"Rectangle(0,0,10,10)"});
  // One page start comes from BeginDoc and the other from NewPage.
  EXPECT_EQ(one->Jobs[0].Device->Log("StartPage").size(), 2u);
}

TEST(PlatformPrinter, OneCanvasForThePrintersLifeStartsEachJobAfresh) {
  TSimulatedPrinters printers;
  TPrinter& printer = *Printer();
  // Taken before any job exists and kept across BeginDoc, as a caller holding on to the pointer
  // would do. The pen, brush and font set on it now must not leak into the job, which starts with
  // width 1, white and black.
  TCanvas* canvas = printer.Canvas();
  canvas->Pen()->SetWidth(7);
  canvas->Brush()->SetColor(clRed);
  canvas->Font()->SetColor(clBlue);
  printer.BeginDoc();
  EXPECT_EQ(printer.Canvas(), canvas);  // still the one handed out
  EXPECT_EQ(canvas->Pen()->Width(), 1);
  EXPECT_EQ(canvas->Brush()->Color(), clWhite);
  EXPECT_EQ(canvas->Font()->Color(), clBlack);
  canvas->Rectangle(0, 0, 10, 10);  // draws on the job's device
  printer.EndDoc();
  EXPECT_EQ(printers.Driver()->Jobs.back().Device->Log("Rectangle").size(), 1u);
}

// All four margins differ, so each offset can come from one edge only. At 600 dpi left, top, right
// and bottom are 150, 600, 450 and 300 dots.
TEST(SheetCaps, LandscapeFollowsTheQueuesTurn) {
  TDevMode m;
  m.dmOrientation = DMORIENT_LANDSCAPE;
  // Left 0.25, top 1, right 0.75, bottom 0.5 in on the portrait sheet.
  const TDeviceCaps plus = SheetCaps(m, 600, 0.25, 1, 0.75, 0.5, ltPlus90);
  EXPECT_EQ(plus.PhysicalOffsetX, 300);  // the page's left edge is the sheet's bottom
  EXPECT_EQ(plus.PhysicalOffsetY, 150);  // its top is the sheet's left
  const TDeviceCaps minus = SheetCaps(m, 600, 0.25, 1, 0.75, 0.5, ltMinus90);
  EXPECT_EQ(minus.PhysicalOffsetX, 600);  // the page's left edge is the sheet's top
  EXPECT_EQ(minus.PhysicalOffsetY, 450);  // its top is the sheet's right
  // The direction of the turn moves the printable area but does not resize it: 6600 - 600 - 300 =
  // 5700 across and 5100 - 150 - 450 = 4500 down, either way.
  EXPECT_EQ(minus.HorzRes, plus.HorzRes);
  EXPECT_EQ(minus.VertRes, plus.VertRes);
}

}  // namespace
