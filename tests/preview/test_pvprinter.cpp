// The engine's printer object and printer canvas on a simulated printer.
#include <gtest/gtest.h>

#include "PvPrinter.h"
#include "RecordingDevice.h"
#include "TestSupport.h"

namespace {

class PrinterTest : public ::testing::Test {
 protected:
  TRecordingDevice& Job() { return printers.Job(); }
  std::vector<std::string> Calls(const std::string& Name) { return Job().Log(Name); }
  TSimulatedPrinters printers;
  TSimulatedPrinterDriver* driver() const { return printers.Driver(); }
};

TEST_F(PrinterTest, NewPrinterDefaults) {
  TPvPrinter p;
  EXPECT_EQ(p.PrintCopies(), 1);
  EXPECT_EQ(p.DitherType(), pvGrayScale);
  EXPECT_EQ(p.Duplex(), pvSimplex);
  EXPECT_EQ(p.PrintColor(), pvColor);
  EXPECT_EQ(p.PrintQuality(), pvMedium);
  EXPECT_TRUE(p.ShowPrintDialog());
  EXPECT_TRUE(p.ReversePrintOrder());
  EXPECT_EQ(p.Title(), "<document>");
  EXPECT_EQ(p.PagesPerSheet(), pvOnePage);
  EXPECT_EQ(p.Device(), "Simulated");
  EXPECT_FALSE(p.Printing());
  EXPECT_EQ(p.Canvas()->Scale, 0.5L);
}

TEST_F(PrinterTest, BeginDocWritesAllSettingsAndResetsCopies) {
  TPvPrinter p;
  p.SetPrintCopies(3);
  p.SetDitherType(pvFine);
  p.SetDuplex(pvVertDuplex);
  p.SetPrintQuality(pvHigh);
  p.ApplyOrientation(pvLandscape);
  p.SetTitle("ADAM");
  p.BeginDoc();
  ASSERT_TRUE(p.Printing());
  EXPECT_EQ(p.PrintCopies(), 1);
  const TDevMode& m = driver()->Jobs.back().Mode;
  EXPECT_EQ(m.dmDitherType, DMDITHER_FINE);
  EXPECT_EQ(m.dmDuplex, DMDUP_VERTICAL);
  EXPECT_EQ(m.dmPrintQuality, DMRES_HIGH);
  EXPECT_EQ(m.dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(m.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(driver()->Jobs.back().Title, "ADAM");
  EXPECT_EQ(Calls("SetWindowOrgEx").back(), "SetWindowOrgEx(150,150)");
  EXPECT_EQ(p.Canvas()->Scale, 1.0L);
  p.EndDoc();
  EXPECT_FALSE(p.Printing());
  EXPECT_TRUE(driver()->Jobs.back().Ended);
}

TEST_F(PrinterTest, UnannouncedColourAndQuality) {
  printers.Install(TSimulatedPrinterDriver::Letter600(), DM_ORIENTATION | DM_PAPERSIZE);
  TPvPrinter p;
  p.SetPrintQuality(pvHigh);
  p.BeginDoc();
  EXPECT_EQ(p.PrintColor(), pvMonochrome);
  EXPECT_EQ(driver()->Jobs.back().Mode.dmColor, DMCOLOR_MONOCHROME);
  EXPECT_EQ(p.PrintQuality(), pvHigh);
  EXPECT_EQ(driver()->Jobs.back().Mode.dmPrintQuality, DMRES_MEDIUM);  // the driver's own
  EXPECT_EQ(Printer()->LockCount(), 0);                                // every writer unlocked
  p.EndDoc();
}

TEST_F(PrinterTest, LetterGeometryAndMargins) {
  TPvPrinter p;
  EXPECT_EQ(p.PixelsPerInchX(), 600);
  EXPECT_EQ(p.PhysicalWidth()->AsHundredthsMm(), 21590);
  EXPECT_EQ(p.PhysicalHeight()->AsHundredthsMm(), 27940);
  EXPECT_EQ(p.PrintableWidthPixels(), 4800);
  const TPvFloatRect m = p.PrinterMarginsInches();
  for (Extended v : {m.Left, m.Top, m.Right, m.Bottom})
    EXPECT_NEAR(static_cast<double>(v), 0.25, 1e-12);
  TPvValueRect* r = p.PrinterMargins();
  EXPECT_EQ(r, p.PrinterMargins());  // the one result rectangle
  for (TPvValue* v : {r->Left(), r->Top(), r->Right(), r->Bottom()})
    EXPECT_EQ(v->AsHundredthsMm(), 635);
  TPvValue* w = p.PhysicalWidth();
  EXPECT_EQ(w, p.PhysicalWidth());
  p.PhysicalHeight();  // the same object, overwritten
  EXPECT_EQ(w->AsHundredthsMm(), 27940);
}

TEST_F(PrinterTest, GeometryIsCachedUntilTheNextJob) {
  TPvPrinter p;
  EXPECT_EQ(p.PhysicalOffsetX(), 150);
  TDeviceCaps moved = TSimulatedPrinterDriver::Letter600();
  moved.PhysicalOffsetX = moved.PhysicalOffsetY = 100;
  driver()->SetCaps(moved);
  EXPECT_EQ(p.PhysicalOffsetX(), 150);
  p.BeginDoc();
  EXPECT_EQ(p.PhysicalOffsetX(), 100);
  p.EndDoc();
}

TEST_F(PrinterTest, TwoPagesPerSheetTurnsTheSheetAndPlacesTheSecondPage) {
  TPvPrinter p;
  p.SetPagesPerSheet(pvTwoPage);
  p.BeginDoc();
  EXPECT_EQ(p.Canvas()->Scale, 3300.0L / 5100);  // the page fits its half of the sheet
  EXPECT_TRUE(p.OrientationSwapped());
  EXPECT_EQ(Printer()->Orientation(), poLandscape);
  EXPECT_EQ(driver()->Jobs.back().Mode.dmOrientation, DMORIENT_LANDSCAPE);
  Job().ClearLog();
  p.NewPage(pvPortrait);  // second page: same sheet, right half
  EXPECT_TRUE(Calls("EndPage").empty());
  EXPECT_EQ(Calls("SetWindowOrgEx").back(), "SetWindowOrgEx(-3150,150)");
  Job().ClearLog();
  p.NewPage(pvPortrait);  // third page: a new sheet
  EXPECT_EQ(Calls("EndPage").size(), 1u);
  EXPECT_EQ(Calls("SetWindowOrgEx").back(), "SetWindowOrgEx(150,150)");
  EXPECT_EQ(p.PhysicalWidth()->AsInches(), 11);
  p.EndDoc();
  EXPECT_EQ(Printer()->Orientation(), poPortrait);  // turned back
  EXPECT_EQ(p.PhysicalWidth()->AsInches(), 8.5L);   // and measured so
}

TEST_F(PrinterTest, TwoUpScaleFitsThePageInItsCell) {
  const struct {
    const char* Paper;
    int Width, Height;
    Extended Scale;
  } cases[] = {
      {"Letter", 5100, 6600, 3300.0L / 5100},  // 0.647: the cell's width limits
      {"A4", 4961, 7016, 4961.0L / 7016},      // a root-two sheet: both sides fit alike
      {"Legal", 5100, 8400, 5100.0L / 8400},   // a long sheet: the cell's height limits
  };
  for (const auto& c : cases) {
    printers.Install(TDeviceCaps::ForSurface(c.Width, c.Height, 600));
    TPvPrinter p;
    p.SetPagesPerSheet(pvTwoPage);
    p.BeginDoc();
    const Extended scale = p.Canvas()->Scale;
    EXPECT_EQ(scale, c.Scale) << c.Paper;
    EXPECT_LE(scale * c.Width, c.Height / 2 + 0.5L) << c.Paper;  // across the cell
    EXPECT_LE(scale * c.Height, c.Width + 0.5L) << c.Paper;      // along it
    p.EndDoc();
  }
}

// Unprintable edges that differ (150 px left, 300 px top on the portrait
// sheet) so that a turned sheet has other offsets than the first one.
TDeviceCaps UnevenLetter() {
  TDeviceCaps c = TSimulatedPrinterDriver::Letter600();
  c.PhysicalOffsetY = 300;
  c.VertRes = 6600 - 300 - 150;
  return c;
}

TEST_F(PrinterTest, EveryTurnedSheetHasItsOriginOnItsCorner) {
  printers.Install(UnevenLetter());
  for (const std::string job : {"PL", "LP", "PLP", "LPL", "PPL"}) {
    TPvPrinter p;
    auto orientation = [](char C) { return C == 'P' ? pvPortrait : pvLandscape; };
    p.ApplyOrientation(orientation(job[0]));
    p.BeginDoc();
    for (size_t page = 0; page < job.size(); ++page) {
      if (page > 0) p.NewPage(orientation(job[page]));
      const std::string where = job + " page " + std::to_string(page + 1);
      const bool landscape = job[page] == 'L';
      // The device's offsets for this sheet, and where the window origin is.
      const std::string corner = "SetWindowOrgEx(" +
                                 std::to_string(Job().GetDeviceCaps(PHYSICALOFFSETX)) + "," +
                                 std::to_string(Job().GetDeviceCaps(PHYSICALOFFSETY)) + ")";
      EXPECT_EQ(corner, landscape ? "SetWindowOrgEx(300,150)" : "SetWindowOrgEx(150,300)") << where;
      EXPECT_EQ(Calls("SetWindowOrgEx").back(), corner) << where;
      EXPECT_EQ(p.PhysicalOffsetX(), landscape ? 300 : 150) << where;
      EXPECT_EQ(p.PhysicalWidth()->AsInches(), landscape ? 11 : 8.5L) << where;
      EXPECT_EQ(p.PrintableHeight()->AsInches(), landscape ? 8 : 10.25L) << where;
    }
    p.EndDoc();
  }
}

TEST_F(PrinterTest, FailedOpeningOrEndLeavesThePrinterIdleAndUnturned) {
  for (TPvPagesPerSheet sheet : {pvOnePage, pvTwoPage}) {
    for (bool failEnd : {false, true}) {
      const std::string where =
          std::string(sheet == pvOnePage ? "one-up" : "two-up") + (failEnd ? ", end" : ", opening");
      TPvPrinter p;
      p.SetPagesPerSheet(sheet);
      p.ApplyOrientation(pvPortrait);
      driver()->FailStart = !failEnd;
      driver()->FailEnd = failEnd;
      EXPECT_THROW(
          {
            p.BeginDoc();
            p.EndDoc();
          },
          EPrinter)
          << where;
      EXPECT_FALSE(p.Printing()) << where;
      EXPECT_FALSE(Printer()->Printing()) << where;
      EXPECT_EQ(Printer()->Orientation(), poPortrait) << where;
      // The next job runs as usual.
      driver()->FailStart = driver()->FailEnd = false;
      p.BeginDoc();
      EXPECT_TRUE(p.Printing()) << where;
      p.EndDoc();
      EXPECT_FALSE(p.Printing()) << where;
      EXPECT_EQ(Printer()->Orientation(), poPortrait) << where;
    }
  }
}

TEST_F(PrinterTest, DeviceModeHandleStaysGoodAcrossTheDialog) {
  TPvPrinter p;
  TPrintDialog dialog;
  p.SetPrintDialog(&dialog);
  // The dialog's OK makes a changed device mode current, as the real one does.
  TScopedValue<std::function<bool(TPrinter&)>> ok(TPrintDialog::Runner, [](TPrinter& Printer) {
    std::string device, driverName, port;
    TDevMode* mode = nullptr;
    Printer.GetPrinter(device, driverName, port, mode);
    TDevMode chosen = *mode;
    chosen.dmCopies = 4;
    Printer.SetPrinter(device, &chosen);
    return true;
  });
  p.BeginDoc();
  std::string device, driverName, port;
  TDevMode* current = nullptr;
  Printer()->GetPrinter(device, driverName, port, current);
  ASSERT_EQ(p.DeviceModeHandle(), current);
  EXPECT_EQ(p.DeviceModeHandle()->dmCopies, 4);
  p.EndDoc();
}

TEST_F(PrinterTest, FourPagesPerSheet) {
  TPvPrinter p;
  p.SetPagesPerSheet(pvFourPage);
  p.BeginDoc();
  EXPECT_EQ(p.Canvas()->Scale, 0.5L);
  std::vector<std::string> origins;
  for (int page = 2; page <= 5; ++page) {
    Job().ClearLog();
    p.NewPage(pvPortrait);
    EXPECT_EQ(Calls("EndPage").size(), page == 5 ? 1u : 0u) << page;
    origins.push_back(Calls("SetWindowOrgEx").back());
  }
  EXPECT_EQ(origins,
            (std::vector<std::string>{"SetWindowOrgEx(-2400,150)", "SetWindowOrgEx(150,-3150)",
                                      "SetWindowOrgEx(-2400,-3150)", "SetWindowOrgEx(150,150)"}));
  p.EndDoc();
}

TEST_F(PrinterTest, PagesOfOtherOrientationTurnTheSheet) {
  TPvPrinter p;
  p.ApplyOrientation(pvPortrait);
  p.BeginDoc();
  Job().ClearLog();
  p.NewPage(pvLandscape);
  std::vector<std::string> steps;
  for (const auto& call : Job().Log())
    if (call.find("Page") != std::string::npos || call.find("Reset") == 0 ||
        call.find("SetWindowOrg") == 0)
      steps.push_back(call);
  EXPECT_EQ(steps, (std::vector<std::string>{"EndPage()", "ResetDC(2)", "StartPage()",
                                             "SetWindowOrgEx(150,150)"}));
  EXPECT_EQ(p.Orientation(), pvLandscape);
  EXPECT_EQ(p.PhysicalWidthPixels(), 6600);
  Job().ClearLog();
  p.NewPage(pvPortrait);
  EXPECT_EQ(Calls("ResetDC"), std::vector<std::string>{"ResetDC(1)"});
  Job().ClearLog();
  p.NewPage(pvPortrait);  // same orientation: a plain new page
  EXPECT_TRUE(Calls("ResetDC").empty());
  EXPECT_EQ(Calls("StartPage").size(), 1u);
  p.EndDoc();
}

TEST_F(PrinterTest, SettingsCannotChangeWhilePrinting) {
  TPvPrinter p;
  p.BeginDoc();
  for (auto action : std::vector<std::function<void()>>{
           [&] { p.ApplyOrientation(pvLandscape); }, [&] { p.BeginDoc(); },
           [&] { Printer()->SetOrientation(poLandscape); }}) {
    try {
      action();
      ADD_FAILURE() << "no error";
    } catch (const EPrinter& e) {
      EXPECT_EQ(e.Message(), "Printing in progress");
    }
  }
  EXPECT_TRUE(p.Printing());
  EXPECT_EQ(driver()->Jobs.size(), 1u);
  p.EndDoc();
}

TEST_F(PrinterTest, ACancelledDialogOpensNoJob) {
  TPvPrinter p;
  TPrintDialog dialog;
  p.SetPrintDialog(&dialog);
  TScopedValue<std::function<bool(TPrinter&)>> cancel(TPrintDialog::Runner,
                                                      [](TPrinter&) { return false; });
  p.BeginDoc();
  EXPECT_FALSE(p.Printing());
  EXPECT_TRUE(driver()->Jobs.empty());
}

TEST_F(PrinterTest, AssignCopiesPagesPerSheetAndColourOnly) {
  TPvPrinter a, b;
  a.SetPagesPerSheet(pvFourPage);
  a.SetPrintColor(pvMonochrome);
  a.SetTitle("other");
  b.Assign(&a);
  EXPECT_EQ(b.PagesPerSheet(), pvFourPage);
  EXPECT_EQ(b.PrintColor(), pvMonochrome);
  EXPECT_EQ(b.Title(), "<document>");
  TPen pen;
  EXPECT_THROW(b.Assign(&pen), EInvalidCast);
}

TEST(PrinterNone, NoPrinterIsReportedNeverCrashes) {
  Printer()->SetDrivers({});
  EXPECT_EQ(PrinterPixelsPerInch(), 600);
  try {
    TPvPrinter p;
    FAIL();
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), "There is no default printer currently selected");
  }
  EXPECT_THROW(Printer()->BeginDoc(), EPrinter);
}

// ---- The canvas -------------------------------------------------------------------------

class CanvasTest : public PrinterTest {
 protected:
  void Start(TPvPagesPerSheet Sheet = pvOnePage) {
    printer = std::make_unique<TPvPrinter>();
    printer->SetPagesPerSheet(Sheet);
    printer->BeginDoc();
    canvas = printer->Canvas();
    Job().ClearLog();
  }
  void TearDown() override {
    if (printer && printer->Printing()) printer->EndDoc();
    printer.reset();
  }
  std::unique_ptr<TPvPrinter> printer;
  TPvPrinterCanvas* canvas = nullptr;
};

TEST_F(CanvasTest, ShapesInInchesBecomeDevicePixels) {
  Start();
  canvas->Rectangle(1, 1, 2, 1.5L);
  EXPECT_EQ(Calls("Rectangle").back(), "Rectangle(600,600,1200,900)");
  canvas->Scale = 0.5L;
  canvas->Rectangle(1, 1, 2, 1.5L);
  EXPECT_EQ(Calls("Rectangle").back(), "Rectangle(300,300,600,450)");
  canvas->Scale = 1;
  canvas->MoveTo(1, 1);
  canvas->LineTo(2, 1);
  EXPECT_EQ(Calls("Polyline").back(), "Polyline(600,600,1200,600)");
  canvas->Pie({0, 0, 1, 1, 1, 0.5L, 0.5L, 0});
  EXPECT_EQ(Calls("Pie").back(), "Pie(0,0,600,600,600,300,300,0)");
  const size_t pens = Calls("SelectPen").size();
  canvas->Pen()->SetWidth(4);  // so that PreparePen makes a new pen
  canvas->DrawPoly(9, {{0, 0}, {1, 1}});
  EXPECT_GT(Calls("SelectPen").size() + 1, pens);
  EXPECT_TRUE(Calls("Polyline").size() == 1u && Calls("Polygon").empty());
  canvas->DrawPoly(7, {{0, 0}, {1, 0}, {1, 1}});
  EXPECT_EQ(Calls("Polygon").back(), "Polygon(0,0,600,0,600,600)");
}

TEST_F(CanvasTest, InactiveCanvasDrawsNothing) {
  Start();
  canvas->Active = false;
  canvas->Rectangle(1, 1, 2, 2);
  canvas->TextOut(taLeftJustify, "x", 1, 1);
  canvas->BeginPath();
  EXPECT_TRUE(Job().Calls.empty());
}

TEST_F(CanvasTest, PenWidthsCountQuarterPoints) {
  Start();
  const struct {
    int Width;
    Extended Scale;
    TLogPen Pen;
  } cases[] = {
      {1, 1.0L, {PS_COSMETIC | PS_SOLID, 1, clBlack}},
      {4, 1.0L, {PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_SOLID, 8, clBlack}},
      {2, 0.5L, {PS_COSMETIC | PS_SOLID, 1, clBlack}},
      {8, 0.5L, {PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_SOLID, 8, clBlack}},  // 8.33
  };
  for (const auto& c : cases) {
    canvas->Scale = c.Scale;
    canvas->Pen()->SetWidth(c.Width);
    canvas->Rectangle(0, 0, 1, 1);
    EXPECT_EQ(Job().CurrentPen(), c.Pen) << c.Width;
  }
}

TEST_F(CanvasTest, TextBoxUsesEachResolutionForItsAxis) {
  Start();
  canvas->PixelsPerInchY = 300;
  canvas->TextBox(FloatRect(1, 1, 2, 2), taCenter, tlCenter, 0, "Kerf");
  EXPECT_EQ(Calls("Rectangle").back(), "Rectangle(600,300,1200,600)");
  EXPECT_EQ(Calls("DrawText").back(),
            "DrawText(600,300,1200,600,2149,\"Kerf\")");  // 1+0x800+0x24+0x40
  EXPECT_EQ(canvas->Brush()->Style(), bsClear);
}

TEST_F(CanvasTest, TextAlignmentBlackAndColoured) {
  Start();
  canvas->Font()->SetName("DejaVu Sans");
  canvas->Font()->SetSize(12);
  const int w = canvas->Canvas->TextWidth("Kerfline");
  canvas->TextOut(taRightJustify, "Kerfline", 2, 1);
  EXPECT_EQ(Calls("TextOut").back(), "TextOut(" + std::to_string(1200 - w) + ",600,\"Kerfline\")");
  canvas->TextOut(taCenter, "Kerfline", 2, 1);
  EXPECT_EQ(Calls("TextOut").back(),
            "TextOut(" + std::to_string(1200 - w / 2) + ",600,\"Kerfline\")");
  // Coloured: outlines filled with the brush, then with the font colour.
  canvas->Font()->SetColor(clRed);
  Job().ClearLog();
  canvas->TextOut(taRightJustify, "Kerfline", 2, 1);
  EXPECT_EQ(Calls("BeginPath").size(), 2u);
  EXPECT_EQ(Calls("FillPath").size(), 2u);
  EXPECT_EQ(Calls("TextOut").back(), "TextOut(" + std::to_string(1200 - w) + ",600,\"Kerfline\")");
  EXPECT_EQ(Job().CurrentBrush().lbColor, clWhite);  // the brush came back
  // White on a clear brush draws nothing.
  canvas->Font()->SetColor(clWhite);
  canvas->Brush()->SetStyle(bsClear);
  Job().ClearLog();
  canvas->TextOut(taLeftJustify, "Kerfline", 1, 1);
  EXPECT_TRUE(Calls("TextOut").empty());
  EXPECT_TRUE(Calls("FillPath").empty());
}

TEST_F(CanvasTest, RotatedTextReplacesAndDeletesItsFont) {
  Start();
  canvas->Angle = 45;
  canvas->TextOut(taLeftJustify, "A", 1, 1);
  const HFONT first = canvas->RotatedFont;
  EXPECT_NE(Calls("SelectFont").back().find(",450,450,"), std::string::npos);
  canvas->TextOut(taLeftJustify, "B", 1, 1);
  EXPECT_NE(canvas->RotatedFont, first);
  EXPECT_EQ(GdiObjectKind(first), gkNone);
  EXPECT_EQ(Job().SelectedFont(), canvas->RotatedFont);
  EXPECT_EQ(Job().CurrentFont().lfEscapement, 450);
}

TEST_F(CanvasTest, GraphicsAreStretchedIntoTheirCell) {
  Start(pvFourPage);
  TMetafile mf;
  mf.SetWidth(100);
  mf.SetHeight(100);
  canvas->StretchDraw(FloatRect(0, 0, 8.5L, 11), &mf);
  EXPECT_EQ(Calls("PlayEnhMetaFile").back(), "PlayEnhMetaFile(0,0,2550,3300,100,100)");
  TBitmap bmp;
  bmp.SetSize(4, 4);
  canvas->CopyMode = 0;
  canvas->StretchDraw(FloatRect(1, 1, 2, 2), &bmp);
  EXPECT_EQ(Calls("StretchDIBits").back(), "StretchDIBits(300,300,300,300,0,0,4,4,13369376)");
  TPen notAGraphic;
  (void)notAGraphic;
  canvas->StretchDraw(FloatRect(0, 0, 1, 1), nullptr);  // nothing of a known kind
}

TEST_F(CanvasTest, GraphicsOutsideAJobFail) {
  Start();
  printer->EndDoc();
  TMetafile mf;
  mf.SetWidth(1);
  mf.SetHeight(1);
  try {
    canvas->StretchDraw(FloatRect(0, 0, 1, 1), &mf);
    FAIL();
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), "Printer is not currently printing");
  }
}

}  // namespace
