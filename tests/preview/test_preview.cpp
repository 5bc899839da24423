/*
 * Tests the preview control and its paper image by painting into pictures, recording device calls
 * and logging events. The paper image fixture prepares a shadow and margins, which a test links as
 * it needs them, and checks pixels, call order and mouse positions against a Letter landscape
 * sheet at zoom 20. The preview fixture collects page events in one log, so a test clears it
 * before the step it wants to judge. Both fixtures install a simulated printer first, because the
 * printer margins come from it. Messages to listeners are posted, so they arrive when the event
 * loop runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "ControlPeers.h"
#include "PainterDevice.h"
#include "Printers.h"
#include "PvPreview.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "RecordingDevice.h"

namespace {

// A simulated Letter printer at Dpi with a quarter-inch unprintable edge,
// installed for the test's lifetime.
struct TSimulatedPrinter {
  // At 600 dots per inch the ready-made settings serve; otherwise they are derived from an 8.5 by
  // 11 inch sheet. 300 gives 2550 x 3300 dots, an offset of 75 and a printable area of 2400 x
  // 3150. Multiplying by 17 before halving keeps the half inch.
  explicit TSimulatedPrinter(int Dpi = 600) {
    TDeviceCaps caps = TSimulatedPrinterDriver::Letter600();
    if (Dpi != 600) {
      caps = TDeviceCaps::ForSurface(Dpi * 17 / 2, Dpi * 11, Dpi);
      caps.PhysicalOffsetX = caps.PhysicalOffsetY = Dpi / 4;
      caps.HorzRes = caps.PhysicalWidth - Dpi / 2;
      caps.VertRes = caps.PhysicalHeight - Dpi / 2;
    }
    std::vector<std::unique_ptr<TPrinterDriver>> drivers;
    drivers.push_back(std::make_unique<TSimulatedPrinterDriver>("Simulated", caps));
    Printer()->SetDrivers(std::move(drivers));
  }
  // Printer() is shared by the process. When a second simulated printer is nested inside a test,
  // its end leaves no driver installed rather than bringing back the outer one.
  ~TSimulatedPrinter() { Printer()->SetDrivers({}); }
};

QRgb Rgb(TColor C) {
  return qRgb(GetRValue(C), GetGValue(C), GetBValue(C));
}

// Paints the control into an image of its size over a blue background.
QImage PaintImage(TControl& Control) {
  QImage image(Control.Width(), Control.Height(), QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 255));
  QPainter painter(&image);
  TPainterDevice device(&painter, TDeviceCaps::ForSurface(image.width(), image.height(), 96));
  Control.PaintTo(&device);
  // The device works through the painter, so it finishes while the painter is active, and the
  // painter ends before the image is handed out.
  device.Finish();
  painter.end();
  return image;
}

// ---- Paper image ------------------------------------------------------------------------

class PaperImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Letter landscape is 1056 x 816 pixels at 96 per inch, 211 x 163 at zoom 20; a gutter of 3 on
    // both sides makes 217 x 169. The shadow is as wide as the gutter and just fits in it. Shadow
    // and margins are not linked to the image yet.
    image.SetBounds(0, 0, 217, 169);
    image.SetGutter(3);
    image.SetZoom(20);
    shadow.SetWidth(3);
    shadow.SetColor(clRed);
    margins.SetVisible(true);  // 20 mm on every side, dotted silver
    margins.SetPrinter(&printer);
    margins.SetShowPrinterMargins(true);
    margins.PrinterMarginPen()->SetColor(clLime);
    margins.PrinterMarginPen()->SetStyle(psSolid);
  }
  // Declared first so that the driver is in place before the other members are built and goes away
  // after they are destroyed.
  TSimulatedPrinter installed;
  TPvPrinter printer;
  TPvPaperImage image{nullptr};
  TPvShadow shadow;
  TPvMargins margins;
};

TEST_F(PaperImage, GeometryOfPaperAndStrictOnPaperTest) {
  EXPECT_EQ(image.PaperRect(), Rect(3, 3, 214, 166));
  EXPECT_EQ(image.ZoomFactor(), 0.2L);
  // Both edges are excluded: X must lie above 3 and below 214, Y above 3 and below 166. The
  // frame's left column 3 is therefore off the paper, while its right column 213 counts as on it.
  struct {
    int X, Y;
    bool On;
  } cases[] = {{3, 50, false},  {4, 50, true},    {213, 50, true}, {214, 50, false},
               {50, 3, false},  {50, 4, true},    {50, 165, true}, {50, 166, false},
               {-1, -1, false}, {300, 300, false}};
  for (auto c : cases) EXPECT_EQ(image.IsOnPaper(c.X, c.Y), c.On) << c.X << "," << c.Y;
}

TEST_F(PaperImage, PaintsPaperFrameShadowAndMarginLinesOnThePixels) {
  image.SetShadow(&shadow);
  image.SetMargins(&margins);
  const QImage px = PaintImage(image);
  const QRgb blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
  // Frame on the paper's outermost pixels; gutter untouched.
  for (int x = 3; x <= 213; ++x) {
    EXPECT_EQ(px.pixel(x, 3), black) << x;
    EXPECT_EQ(px.pixel(x, 165), black) << x;
  }
  for (int y = 3; y <= 165; ++y) {
    EXPECT_EQ(px.pixel(3, y), black) << y;
    EXPECT_EQ(px.pixel(213, y), black) << y;
  }
  EXPECT_EQ(px.pixel(2, 50), blue);
  EXPECT_EQ(px.pixel(50, 2), blue);
  EXPECT_EQ(px.pixel(100, 100), white);
  // Shadow: right strip columns 214..216, rows 6..168; bottom strip columns
  // 6..216, rows 166..168; nothing else in the gutter.
  for (int y = 0; y < 169; ++y)
    for (int x = 214; x < 217; ++x)
      EXPECT_EQ(px.pixel(x, y), y >= 6 ? Rgb(clRed) : blue) << x << "," << y;
  for (int x = 0; x < 214; ++x)
    for (int y = 166; y < 169; ++y)
      EXPECT_EQ(px.pixel(x, y), x >= 6 ? Rgb(clRed) : blue) << x << "," << y;
  // User margins of 20 mm: 76 px at 96 per inch, 15 at zoom 20: lines at
  // x = 17 and 199, y = 17 and 151; dotted, so only some pixels are set.
  auto silverIn = [&](int x0, int y0, int x1, int y1) {
    // Both ends of the ranges are included, so one column from 18 to 150 covers 133 pixels. A
    // dotted line fills part of them, hence the lower limits of 40 and 60 below.
    int n = 0;
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y) n += px.pixel(x, y) == Rgb(clSilver);
    return n;
  };
  EXPECT_GT(silverIn(17, 18, 17, 150), 40);
  EXPECT_GT(silverIn(199, 18, 199, 150), 40);
  EXPECT_GT(silverIn(18, 17, 198, 17), 60);
  EXPECT_GT(silverIn(18, 151, 198, 151), 60);
  // A line one pixel off or two pixels wide would leave silver in a neighbouring column.
  EXPECT_EQ(silverIn(16, 18, 16, 150) + silverIn(18, 18, 18, 150), 0);
  EXPECT_EQ(silverIn(198, 18, 198, 150) + silverIn(200, 18, 200, 150), 0);
  // Printer margins of a quarter inch: 24 px, 5 at zoom 20: x = 7 and 209.
  for (int y = 8; y <= 160; ++y) {
    // The left margin is columns 3 to 7 and the right one 209 to 213, with the line on the
    // innermost pixel. The pen is solid, so no pixel may be missing.
    EXPECT_EQ(px.pixel(7, y), Rgb(clLime)) << y;
    EXPECT_EQ(px.pixel(209, y), Rgb(clLime)) << y;
    EXPECT_EQ(px.pixel(6, y), white) << y;
  }
}

TEST_F(PaperImage, WithoutShadowOrMarginsOnlyPaperAndFrame) {
  shadow.SetVisible(false);
  image.SetShadow(&shadow);
  QImage px = PaintImage(image);
  EXPECT_EQ(px.pixel(215, 100), qRgb(0, 0, 255));
  EXPECT_EQ(px.pixel(17, 100), qRgb(255, 255, 255));
  margins.SetVisible(false);  // printer margins still shown
  image.SetMargins(&margins);
  px = PaintImage(image);
  EXPECT_EQ(px.pixel(17, 100), qRgb(255, 255, 255));
  EXPECT_EQ(px.pixel(7, 100), Rgb(clLime));
}

TEST_F(PaperImage, ContentRichTextBelowPagePictureAndNotDuringUpdates) {
  // Replaces the fixture's 600 dot printer, so that the two pictures differ in size and can be
  // told apart in the log.
  TSimulatedPrinter at300(300);
  TPvPageList list;
  list.SetOrientation(pvLandscape);
  list.SetPaperSize(Letter);
  TPvPage* page = list.AddPage();
  TPvRtfInformation* info = list.RtfInformation();
  auto owned = NewRichEdit();
  TCustomRichEdit* holder = owned.get();
  info->AdoptRichEdit(std::move(owned));
  LoadRtfText(holder, "{\\rtf1 text}");
  info->AddOffset({}, 1, 0, -1, 1, 1);
  page->SetStale(true);
  image.SetPage(page);
  TRecordingDevice device(TDeviceCaps::ForSurface(217, 169, 96));
  image.PaintTo(&device);
  // The log keeps the order of the calls, and what is drawn first lies underneath. The rich text
  // comes first at the printer's 300 dots per inch, where 11 x 8.5 inches are 3300 x 2550; the
  // page picture follows at 600 with 6600 x 5100.
  const std::vector<std::string> expected{"PlayEnhMetaFile(3,3,214,166,3300,2550)",
                                          "PlayEnhMetaFile(3,3,214,166,6600,5100)"};
  EXPECT_EQ(device.Log("PlayEnhMetaFile"), expected);
  EXPECT_EQ(device.Log("FillRect").front(), "FillRect(3,3,214,166,16777215)");
  device.ClearLog();
  image.SetDrawContent(false);
  image.PaintTo(&device);
  EXPECT_TRUE(device.Log("PlayEnhMetaFile").empty());
  EXPECT_EQ(device.Log("Rectangle").front(), "Rectangle(3,3,214,166)");
}

TEST_F(PaperImage, MousePositionsBecomePageLengths) {
  std::vector<std::string> log;
  std::vector<TPvValue*> values;
  image.OnMouseDown = [&](TObject* S, TMouseButton, TShiftState, int X, int) {
    EXPECT_EQ(S, &image);
    log.push_back("down " + std::to_string(X));
  };
  image.OnPageMouseDown = [&](TObject* S, TMouseButton B, TShiftState Sh, TPvValue* X,
                              TPvValue* Y) {
    EXPECT_EQ(S, &image);
    EXPECT_EQ(B, mbRight);
    EXPECT_EQ(Sh, ssShift);
    // The pointers are kept just to compare them later. The next event writes new lengths into the
    // same objects, so the lengths go into the log as text at once.
    values.push_back(X);
    values.push_back(Y);
    log.push_back("page " + std::to_string(X->AsHundredthsMm()) + "," +
                  std::to_string(Y->AsHundredthsMm()));
  };
  // 99 less the gutter of 3 is 96 pixels, 480 at full size, which is 5 inches at 96 per inch or
  // 12700 hundredths of a millimetre. One pixel, as in the last call, is 5 at full size and gives
  // 132.
  image.MouseDown(mbRight, ssShift, 99, 3 + 96);
  image.MouseDown(mbRight, ssShift, 3, 50);  // on the gutter edge: platform event only
  image.MouseDown(mbRight, ssShift, 4, 4);
  const std::vector<std::string> expected{"down 99", "page 12700,12700", "down 3", "down 4",
                                          "page 132,132"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(values[0], values[2]);  // the same two objects every time
  EXPECT_EQ(values[0], image.PageX());
}

TEST_F(PaperImage, DragOverGivesThePageHandlerAcceptFalse) {
  // Starts as true, so finding false proves that the handler ran and was given false, whatever the
  // caller passed in.
  bool seen = true;
  image.OnPageDragOver = [&](TObject*, TObject*, TPvValue* X, TPvValue*, TDragState State,
                             bool& Accept) {
    seen = Accept;
    EXPECT_EQ(State, dsDragMove);
    EXPECT_EQ(X->AsHundredthsMm(), 12700);
    Accept = true;
  };
  bool accept = true;
  image.DragOver(nullptr, 99, 50, dsDragMove, accept);
  EXPECT_FALSE(seen);
  EXPECT_TRUE(accept);
  accept = true;
  image.DragOver(nullptr, 1, 50, dsDragMove, accept);  // off the paper
  EXPECT_FALSE(accept);
  int drops = 0;
  image.OnPageDragDrop = [&](TObject*, TObject*, TPvValue* X, TPvValue*) {
    ++drops;
    EXPECT_EQ(X->AsHundredthsMm(), 12700);
  };
  image.DragDrop(nullptr, 99, 50);
  EXPECT_EQ(drops, 1);
}

TEST_F(PaperImage, SetMarginsAndSetShadowTakeOverTheNotification) {
  int before = 0;
  // Margins and shadow notify through a single OnChange, which the image replaces with its own
  // when they are linked. A handler set earlier, as here, is no longer called.
  margins.OnChange = [&](TObject*) { ++before; };
  shadow.OnChange = [&](TObject*) { ++before; };
  image.SetMargins(&margins);
  image.SetShadow(&shadow);
  margins.Left()->SetAsHundredthsMm(1000);
  shadow.SetWidth(9);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(image.Margins(), &margins);
  EXPECT_EQ(image.Shadow(), &shadow);
  image.SetMargins(nullptr);
  EXPECT_EQ(image.Margins(), nullptr);
}

// ---- Preview ------------------------------------------------------------------------------

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    // Attached after the preview is built, so creating its first page leaves nothing in the log.
    // OnPageChanging gives the number of the page being left, OnPageChange the one arrived at.
    preview.OnPageChanging = [this](TObject* S, int N) {
      EXPECT_EQ(S, &preview);
      log.push_back("Changing(" + std::to_string(N) + ")");
    };
    preview.OnPageChange = [this](TObject*, int N) {
      log.push_back("Change(" + std::to_string(N) + ")");
    };
    preview.OnNewPage = [this](TObject*) { log.push_back("NewPage"); };
    preview.OnClear = [this](TObject*) { log.push_back("Clear"); };
  }
  // The program's own settings: 400 x 300, Letter landscape, gutter 3.
  void ProgramLayout() {
    preview.SetGutter(3);
    preview.SetPaperSize(Letter);
    preview.SetOrientation(pvLandscape);
    preview.SetBounds(0, 0, 400, 300);
  }
  TSimulatedPrinter installed;
  TPvPreview preview{nullptr};
  std::vector<std::string> log;
};

TEST_F(Preview, CreationDefaultsAndLinks) {
  EXPECT_EQ(preview.NumPages(), 1);
  EXPECT_EQ(preview.CurrentPage(), 1);
  EXPECT_EQ(preview.Canvas()->Page(), preview.GetPage(1));
  EXPECT_EQ(preview.Canvas()->Preview(), &preview);
  EXPECT_EQ(preview.Width(), 234);
  EXPECT_EQ(preview.Height(), 304);
  EXPECT_EQ(preview.Color(), clGray);
  EXPECT_EQ(preview.BorderStyle(), bsSingle);
  EXPECT_EQ(preview.Zoom(), 20);
  EXPECT_EQ(preview.Gutter(), 30);
  EXPECT_EQ(preview.PaperSize(), A4);
  EXPECT_EQ(preview.Orientation(), pvPortrait);
  EXPECT_EQ(preview.CoordsRelativeTo(), fromPage);
  EXPECT_FALSE(preview.IsUpdating());
  EXPECT_EQ(preview.PaperImage()->Parent(), &preview);
  EXPECT_EQ(preview.PaperImage()->Page(), nullptr);  // nothing laid out yet
  // The header knows the preview as a caption provider, so the address is converted to that base
  // before comparing; it can differ from the object's own.
  EXPECT_EQ(preview.Header()->Preview(), static_cast<TPvCaptionProvider*>(&preview));
  EXPECT_EQ(preview.Margins()->Printer(), preview.PvPrinter());
  EXPECT_EQ(preview.About(), "TPvPreview v2.61");
  EXPECT_EQ(Screen::Cursors(crZoomIn), "ZoomIn");
  EXPECT_EQ(Screen::Cursors(crZoomOut), "ZoomOut");
  EXPECT_EQ(preview.Canvas()->Font()->PixelsPerInch(), MetafileDpi);
  EXPECT_EQ(preview.Canvas()->Font()->Size(), 12);
  EXPECT_EQ(preview.Canvas()->Brush()->Style(), bsClear);
  EXPECT_EQ(preview.Canvas()->CopyMode(), SRCCOPY);
}

TEST_F(Preview, LayoutCentresThePaperImage) {
  ProgramLayout();
  preview.SetZoom(20);
  TPvPaperImage* image = preview.PaperImage();
  // Half of 400 - 217 is 91.5 and half of 300 - 169 is 65.5; the half pixel goes up in both.
  EXPECT_EQ(image->BoundsRect(), Rect(92, 66, 92 + 217, 66 + 169));
  EXPECT_EQ(image->PaperRect(), Rect(3, 3, 214, 166));
  EXPECT_EQ(image->Page(), preview.GetPage(1));
  EXPECT_EQ(image->Gutter(), 3);
  // Strict: an image exactly as wide as the control is not centred.
  preview.SetBounds(0, 0, 217, 300);
  EXPECT_EQ(image->Left(), 0);
  // One spare pixel gives half a pixel, which becomes 1; in height nothing is spare, so the top
  // stays 0.
  preview.SetBounds(0, 0, 218, 169);
  EXPECT_EQ(image->Left(), 1);
  EXPECT_EQ(image->Top(), 0);
  // Larger than the control: placed at the edge, moved by the scroll position.
  preview.SetZoom(100);
  EXPECT_EQ(image->BoundsRect(), Rect(0, 0, 1062, 822));
  preview.HorzScrollBar()->SetPosition(100);
  EXPECT_EQ(image->Left(), -100);
  preview.SetZoom(101);
  EXPECT_EQ(image->Left(), -100);
}

TEST_F(Preview, ZoomAndMinMaxRules) {
  struct {
    const char* What;
    int Value, Expected;
  } zoom[] = {{"below 5", 3, 5}, {"above MaxZoom", 300, 300}, {"plain", 40, 40}};
  for (auto c : zoom) {
    preview.SetZoom(c.Value);
    EXPECT_EQ(preview.Zoom(), c.Expected) << c.What;
  }
  preview.SetMinZoom(250);
  EXPECT_EQ(preview.MinZoom(), 200);
  preview.SetMinZoom(10);
  // MaxZoom cannot go below MinZoom, so 5 becomes 10; being equal to it is allowed.
  preview.SetMaxZoom(5);
  EXPECT_EQ(preview.MaxZoom(), 10);
  preview.SetMaxZoom(10);
  EXPECT_EQ(preview.MaxZoom(), 10);
  EXPECT_EQ(preview.Zoom(), 40);  // neither limits the zoom
}

TEST_F(Preview, CurrentPageWritesAndTheRefusedNumbers) {
  preview.NewPage();
  preview.NewPage();
  log.clear();
  preview.SetCurrentPage(3);  // the current number: nothing
  EXPECT_TRUE(log.empty());
  // -1 stands for the last page. It is not equal to the current number 3, so the write is carried
  // out and both events fire although the page stays the same.
  preview.SetCurrentPage(-1);
  EXPECT_EQ(log, (std::vector<std::string>{"Changing(3)", "Change(3)"}));
  log.clear();
  // A refused number must leave log, current page and canvas as they were, which the checks after
  // the loop confirm. The message gives the zero-based index: 0, 4 and -2 become -1, 3 and -3.
  for (int bad : {0, 4, -2}) {
    try {
      preview.SetCurrentPage(bad);
      ADD_FAILURE() << bad;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(bad - 1) + ")");
    }
  }
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(preview.CurrentPage(), 3);
  EXPECT_EQ(preview.Canvas()->Page(), preview.GetPage(3));
  EXPECT_EQ(preview.GetPage(0), nullptr);
  EXPECT_EQ(preview.GetPage(4), nullptr);
  preview.NextPage();
  preview.LastPage();
  EXPECT_TRUE(log.empty());  // already on the last page
  preview.SetCurrentPage(1);
  preview.LastPage();
  EXPECT_EQ(log,
            (std::vector<std::string>{"Changing(3)", "Change(1)", "Changing(1)", "Change(3)"}));
}

TEST_F(Preview, NewPageEventOrdersInAndOutOfABracket) {
  preview.NewPage();
  EXPECT_EQ(log, (std::vector<std::string>{"Changing(1)", "Change(2)", "NewPage"}));
  EXPECT_EQ(preview.CurrentPage(), 2);
  log.clear();
  preview.SetCurrentPage(1);
  log.clear();
  ProgramLayout();
  preview.BeginUpdate();
  EXPECT_FALSE(preview.PaperImage()->DrawContent());
  preview.NewPage();
  preview.NewPage();
  EXPECT_EQ(log, (std::vector<std::string>{"NewPage", "NewPage"}));
  EXPECT_EQ(preview.CurrentPage(), 4);
  EXPECT_EQ(preview.PaperImage()->Page(), preview.GetPage(1));  // not laid out inside
  log.clear();
  // EndUpdate compares the page count with the one at BeginUpdate. It has gone from 2 to 4, so one
  // Change is reported for both pages, without a Changing.
  preview.EndUpdate();
  EXPECT_EQ(log, (std::vector<std::string>{"Change(4)"}));
  EXPECT_TRUE(preview.PaperImage()->DrawContent());
  EXPECT_EQ(preview.PaperImage()->Page(), preview.GetPage(4));
  log.clear();
  preview.BeginUpdate();
  preview.EndUpdate();
  EXPECT_TRUE(log.empty());  // the page count did not change
}

TEST_F(Preview, NestedBracketsAndUnbalancedEndUpdate) {
  preview.BeginUpdate();
  preview.BeginUpdate();
  preview.NewPage();
  preview.EndUpdate();
  EXPECT_TRUE(preview.IsUpdating());
  EXPECT_EQ(log, (std::vector<std::string>{"NewPage", "Change(2)"}));  // count differs already
  preview.EndUpdate();
  EXPECT_FALSE(preview.IsUpdating());
  preview.EndUpdate();  // without a BeginUpdate: negative, counts as updating
  EXPECT_TRUE(preview.IsUpdating());
}

TEST_F(Preview, ClearKeepsOneEmptyPage) {
  preview.NewPage();
  preview.NewPage();
  preview.SetCurrentPage(2);
  log.clear();
  // The current number goes from 2 to 1 without page change events, so a handler that follows the
  // page needs OnClear too. The canvas must end up on the page that is left.
  preview.Clear();
  EXPECT_EQ(log, (std::vector<std::string>{"Clear"}));
  EXPECT_EQ(preview.NumPages(), 1);
  EXPECT_EQ(preview.CurrentPage(), 1);
  EXPECT_EQ(preview.Canvas()->Page(), preview.GetPage(1));
}

TEST_F(Preview, OrientationAndPaperSizeWrites) {
  int orientation = 0, size = 0;
  preview.OnChangeOrientation = [&](TObject*) { ++orientation; };
  preview.OnPageSizeChange = [&](TObject*) { ++size; };
  preview.NewPage();
  preview.SetOrientation(pvLandscape);
  for (int n = 1; n <= 2; ++n) {
    TPvPage* p = preview.GetPage(n);
    EXPECT_GT(p->PageSize()->Width()->AsHundredthsMm(), p->PageSize()->Height()->AsHundredthsMm());
  }
  // Turning swaps the default width and height, a change that would by itself make the paper size
  // Custom, as at the end of this test; the name has to survive the turn.
  EXPECT_EQ(preview.PaperSize(), A4);
  EXPECT_EQ(orientation, 1);
  preview.SetOrientation(pvLandscape);
  EXPECT_EQ(orientation, 1);
  preview.SetPaperSize(Letter);
  EXPECT_EQ(preview.GetPage(2)->PageSize()->Width()->AsHundredthsMm(), 27940);
  EXPECT_EQ(preview.PageHeight()->AsHundredthsMm(), 21590);
  EXPECT_EQ(size, 1);
  preview.SetPaperSize(Letter);  // the same size: no page changes, event still
  EXPECT_EQ(size, 2);
  preview.SetPaperSize(Custom);
  EXPECT_EQ(preview.PaperSize(), Custom);
  EXPECT_EQ(preview.PageWidth()->AsHundredthsMm(), 27940);
  EXPECT_EQ(size, 3);
  // A change of the default size by other means makes the paper size Custom.
  preview.SetPaperSize(Letter);
  preview.PageWidth()->SetAsHundredthsMm(30000);
  EXPECT_EQ(preview.PaperSize(), Custom);
  EXPECT_EQ(preview.GetPage(1)->PageSize()->Width()->AsHundredthsMm(), 30000);
}

// A drawing object whose drawing fails, to make a layout fail.
class TFailingObject : public TPvCustomBaseObject {
 public:
  void LoadFromStream(TStream&, Extended) override {}
  void SaveToStream(TStream&) override {}
  std::unique_ptr<TPvCustomBaseObject> NewInstance() const override {
    return std::make_unique<TFailingObject>();
  }
  // Runs when the layout redraws the picture of the page holding the object, so the exception
  // comes out of whatever call caused the layout.
  void Draw(TCanvas&, int, HRGN) override { throw Exception("drawing failed"); }
};

TEST_F(Preview, OrientationAndPaperSizeFinishEvenWhenTheLayoutFails) {
  int orientation = 0, size = 0;
  preview.OnChangeOrientation = [&](TObject*) { ++orientation; };
  preview.OnPageSizeChange = [&](TObject*) { ++size; };
  preview.GetPage(1)->AddObject(std::make_unique<TFailingObject>());
  // The exception reaches the caller, yet the new orientation, the restored paper size and the
  // event are in place by then. Skipping them on failure would leave a turned page list whose
  // paper size reads Custom.
  EXPECT_THROW(preview.SetOrientation(pvLandscape), Exception);
  EXPECT_EQ(preview.Orientation(), pvLandscape);
  EXPECT_EQ(preview.PaperSize(), A4);  // put back although the layout failed
  EXPECT_EQ(orientation, 1);
  EXPECT_THROW(preview.SetPaperSize(Letter), Exception);
  EXPECT_EQ(preview.PaperSize(), Letter);
  EXPECT_EQ(size, 1);
}

TEST_F(Preview, CaptionTokensThroughTheBandsInterface) {
  for (int i = 0; i < 4; ++i) preview.NewPage();
  TPvCaptionProvider* provider = preview.Header()->Preview();
  // The page number is the argument, not the current page, which is 5 here; the count is the first
  // page plus four new ones.
  EXPECT_EQ(provider->ReplaceCaptionTokens("Page {PAGE} of {NUMPAGES}", 2), "Page 2 of 5");
  EXPECT_EQ(provider->ReplaceCaptionTokens("{page}", 2), "{page}");
  const std::string dates = provider->ReplaceCaptionTokens("{DATE}{DATE}", 1);
  // Two dates side by side: dd-mmm-yyyy twice, the second starting where the first ends.
  const std::string one = provider->ReplaceCaptionTokens("{DATE}", 1);
  // Guards the indexing below. The second hyphen is counted from the end, five characters for it
  // and the year, so the length of the month name does not matter.
  ASSERT_GE(one.size(), 10u);
  EXPECT_EQ(one[2], '-');
  EXPECT_EQ(one[one.size() - 5], '-');
  EXPECT_EQ(dates, one + one) << dates;
}

TEST_F(Preview, CoordinateOrigin) {
  preview.Margins()->Left()->SetAsHundredthsMm(2540);
  preview.SetCoordsRelativeTo(fromUserMargins);
  EXPECT_EQ(preview.Canvas()->Origin().X, 1.0L);
  preview.Margins()->Left()->SetAsHundredthsMm(5080);
  preview.SetCoordsRelativeTo(fromUserMargins);  // the same value: not recomputed
  EXPECT_EQ(preview.Canvas()->Origin().X, 1.0L);
  preview.SetCoordsRelativeTo(fromPrinterMargins);
  EXPECT_EQ(preview.Canvas()->Origin().X, 0.25L);
  preview.SetCoordsRelativeTo(fromPage);
  EXPECT_EQ(preview.Canvas()->Origin().Y, 0.0L);
}

TEST_F(Preview, MouseRelaysAndTheMarginsEvent) {
  ProgramLayout();
  std::vector<std::string> seen;
  preview.OnMouseDown = [&](TObject* S, TMouseButton, TShiftState, int X, int Y) {
    EXPECT_EQ(S, preview.PaperImage());
    seen.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
  };
  preview.OnMouseMove = [&](TObject* S, TShiftState, int X, int) {
    EXPECT_EQ(S, preview.PaperImage());
    seen.push_back("move " + std::to_string(X));
  };
  preview.OnPageMouseDown = [&](TObject* S, TMouseButton, TShiftState, TPvValue* X, TPvValue*) {
    EXPECT_EQ(S, &preview);
    seen.push_back("page " + std::to_string(X->AsHundredthsMm()));
  };
  // The relayed events keep the paper image as sender but carry positions in the preview: 99 + 92
  // is 191, 10 + 66 is 76, 50 + 92 is 142. The page event has the preview as sender and gives the
  // length on the sheet.
  preview.PaperImage()->MouseDown(mbLeft, 0, 99, 10);
  preview.PaperImage()->MouseMove(0, 50, 10);
  EXPECT_EQ(seen, (std::vector<std::string>{"down 191,76", "page 12700", "move 142"}));
  int margins = 0;
  preview.OnChangeMargins = [&](TObject* S) {
    EXPECT_EQ(S, &preview);
    ++margins;
  };
  preview.Margins()->Top()->SetAsHundredthsMm(100);
  EXPECT_EQ(margins, 1);
}

TEST_F(Preview, AssignCopiesPagesAndRefusesOtherClasses) {
  TPvPreview source(nullptr);
  source.SetOrientation(pvLandscape);
  source.NewPage();
  source.NewPage();
  source.SetCurrentPage(2);
  source.Shadow()->SetWidth(7);
  preview.Assign(&source);
  EXPECT_EQ(preview.NumPages(), 3);
  EXPECT_EQ(preview.CurrentPage(), 2);
  // Copying the pages reports -1 as the page being left, not the old number 1, and then the
  // source's current page.
  EXPECT_EQ(log, (std::vector<std::string>{"Changing(-1)", "Change(2)"}));
  EXPECT_EQ(preview.Shadow()->Width(), 7);
  EXPECT_EQ(preview.Orientation(), pvLandscape);
  EXPECT_FALSE(preview.IsUpdating());
  TPvMargins other;
  EXPECT_THROW(preview.Assign(&other), EInvalidCast);
  EXPECT_EQ(preview.NumPages(), 3);
}

// A windowed listener that records the messages its window receives.
class TListener : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<uint32_t> Received;
  void WndProc(TMessage& M) override {
    if (M.Msg >= WM_PREVIEW_PAGEREFRESHED && M.Msg <= WM_PREVIEW_CLEAR) {
      EXPECT_EQ(M.WParam, 0);
      Received.push_back(M.Msg);
    }
    TWinControl::WndProc(M);
  }
};

TEST_F(Preview, ListenersGetPostedMessagesLater) {
  TListener listener(nullptr);
  TObject notWindowed;
  preview.AddListener(&listener);
  preview.AddListener(&listener);  // once only
  TPvPreview other(nullptr);
  preview.AddListener(&other);
  preview.NewPage();
  EXPECT_TRUE(listener.Received.empty());  // posted, not sent
  QCoreApplication::processEvents();
  // The layout redrew the new page's picture (7024), then the page change, then the new page.
  EXPECT_EQ(listener.Received, (std::vector<uint32_t>{7024, 7030, 7027}));
  listener.Received.clear();
  preview.BeginUpdate();
  preview.NewPage();  // held back
  preview.SetPagesPerSheet(pvTwoPage);
  // The closing layout comes before the end message, and the page change after it, which fixes the
  // order of 7024, 7032 and 7030. The new page's own message, 7027, is not made up for later.
  preview.EndUpdate();
  QCoreApplication::processEvents();
  // Bracket messages are forced; the closing layout redrew a picture (7024).
  EXPECT_EQ(listener.Received, (std::vector<uint32_t>{7031, 7024, 7032, 7030}));
  listener.Received.clear();
  preview.RemoveListener(&listener);
  preview.Clear();
  QCoreApplication::processEvents();
  EXPECT_TRUE(listener.Received.empty());
}

TEST_F(Preview, MessagesToAListenerGoneBeforeDeliveryAreDropped) {
  // Held by pointer so that it can be destroyed while its message is still waiting in the queue; a
  // plain local would live until the test ends.
  auto listener = std::make_unique<TListener>(nullptr);
  preview.AddListener(listener.get());
  preview.SetPagesPerSheet(pvFourPage);
  preview.RemoveListener(listener.get());
  listener.reset();
  QCoreApplication::processEvents();  // nothing reaches freed memory
  SUCCEED();
}

TEST_F(Preview, DpiMessagesAndResize) {
  preview.Perform(WM_PREVIEW_SETDPI, 300, 0);
  EXPECT_EQ(MetafileDpi, 300);
  // MetafileDpi is a global. Other tests count on 600, for instance for the 6600 x 5100 page
  // picture, so it must be put back here.
  preview.Perform(WM_PREVIEW_RESETDPI, 0, 0);
  EXPECT_EQ(MetafileDpi, 600);
  ProgramLayout();
  preview.BoundsFromPeer(0, 0, 500, 300);  // a resize on screen lays out
  EXPECT_EQ(preview.PaperImage()->Left(), 142);
}

// The control in a widget: its paper image shows on the painted pixels.
TEST_F(Preview, OnScreenTheMarginLinesSitOnTheirPixels) {
  ProgramLayout();
  preview.Margins()->SetVisible(true);
  preview.Shadow()->SetWidth(3);
  QWidget window;
  window.resize(400, 300);
  QWidget* w = EmbedControl(&preview, &window);
  ASSERT_NE(w, nullptr);
  window.show();
  const QImage px = w->grab().toImage();
  // The checks use single pixels, so the grab must have one image pixel per widget pixel; a
  // display scaled by two would give 800.
  ASSERT_EQ(px.width(), 400);
  // The grab includes the control's border, while 92 and 66 count from inside it.
  const int b = preview.BorderWidth();
  const int x0 = b + 92, y0 = b + 66;
  EXPECT_EQ(px.pixel(x0 + 3, y0 + 50), qRgb(0, 0, 0));           // frame
  EXPECT_EQ(px.pixel(x0 + 100, y0 + 100), qRgb(255, 255, 255));  // paper
  EXPECT_EQ(px.pixel(x0 + 215, y0 + 100), qRgb(0, 0, 0));        // shadow
  EXPECT_EQ(px.pixel(x0 - 5, y0 + 100), Rgb(clGray));            // background
  int left = 0, right = 0, beside = 0;
  for (int y = y0 + 18; y <= y0 + 150; ++y) {
    left += px.pixel(x0 + 17, y) == Rgb(clSilver);
    right += px.pixel(x0 + 199, y) == Rgb(clSilver);
    beside += px.pixel(x0 + 18, y) == Rgb(clSilver);
  }
  EXPECT_GT(left, 40);
  EXPECT_GT(right, 40);
  EXPECT_EQ(beside, 0);
}

}  // namespace
