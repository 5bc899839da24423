// Margins, bands, shadow, caption tokens and page rendering.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "PainterDevice.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "PvTypes.h"
#include "RecordingDevice.h"
#include "RichEdit.h"
#include "TestSupport.h"

namespace {

// Counts change events. The handler captures this, so it adds to the very object it was taken from
// and must not be called once that object is gone.
struct Counter {
  int Count = 0;
  TNotifyEvent Handler() {
    return [this](TObject*) { ++Count; };
  }
};

// The preview's side of caption tokens, for a preview of NumPages pages.
struct TPages : TPvCaptionProvider {
  int NumPages = 1;
  // One entry for each caption whose tokens were replaced, in order. An empty list therefore shows
  // that no band linked to this provider was drawn.
  std::vector<int> Asked;
  std::string ReplaceCaptionTokens(const std::string& Text, int PageNum) override {
    Asked.push_back(PageNum);
    // The :: is needed: inside the struct the member of the same name hides the free function, and
    // the call with three arguments would not compile.
    return ::ReplaceCaptionTokens(Text, PageNum, NumPages);
  }
};

// A Letter sheet at Dpi (600: with quarter-inch unprintable edges).
TDeviceCaps LetterCaps(int Dpi) {
  if (Dpi == 600) return TSimulatedPrinterDriver::Letter600();
  // Multiplying by 17 before halving keeps 8.5 inches exact in whole numbers: at 300 dpi this
  // gives 2550 by 3300 pixels.
  return TDeviceCaps::ForSurface(Dpi * 17 / 2, Dpi * 11, Dpi);
}

TEST(CaptionTokens, EveryOccurrenceCaseSensitive) {
  EXPECT_EQ(ReplaceCaptionTokens("Page {PAGE} of {NUMPAGES}", 2, 5), "Page 2 of 5");
  EXPECT_EQ(ReplaceCaptionTokens("{page} {PAGE}{PAGE}", 3, 5), "{page} 33");
  const std::string date = ReplaceCaptionTokens("{DATE}", 1, 1);
  ASSERT_EQ(date.size(), 11u);  // dd-mmm-yyyy
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[6], '-');
  EXPECT_EQ(ReplaceCaptionTokens("{DATE}{DATE}", 1, 1).size(), 22u);
  const std::string time = ReplaceCaptionTokens("{TIME}", 1, 1);
  ASSERT_EQ(time.size(), 5u);  // hh:nn
  EXPECT_EQ(time[2], ':');
  // Only the inner braces belong to the token, so the outer pair stays as plain text around the
  // number.
  EXPECT_EQ(ReplaceCaptionTokens("{{PAGE}}", 7, 9), "{7}");
}

TEST(Margins, DefaultsEventsAndAssign) {
  TPvMargins m;
  for (TPvValue* v : {m.Left(), m.Top(), m.Right(), m.Bottom()})
    EXPECT_EQ(v->AsHundredthsMm(), 2000);
  // 2000 hundredths of a millimetre are 20 mm, and 20 / 25.4 is 0.7874 inches.
  EXPECT_NEAR(static_cast<double>(m.GetInches().Left), 0.787401574803, 1e-12);
  EXPECT_EQ(m.Pen()->Color(), clSilver);
  EXPECT_EQ(m.PrinterMarginPen()->Style(), psDot);
  EXPECT_FALSE(m.ClipMargins() || m.Visible() || m.ShowPrinterMargins());
  Counter c;
  m.OnChange = c.Handler();
  m.SetVisible(true);
  // Setting the value it already has must not report, so the count below stays at 1.
  m.SetVisible(true);
  EXPECT_EQ(c.Count, 1);
  m.Left()->SetAsHundredthsMm(1000);  // a margin reports too
  m.Pen()->SetColor(clRed);           // and so does a pen changed in place
  EXPECT_EQ(c.Count, 3);
  TPvMargins same;
  same.Assign(&m);
  Counter c2;
  same.OnChange = c2.Handler();
  same.Assign(&m);  // nothing differs: still reported once
  EXPECT_EQ(c2.Count, 1);
  EXPECT_EQ(same.Left()->AsHundredthsMm(), 1000);
  EXPECT_EQ(same.Pen()->Color(), clRed);
}

TEST(Margins, PrinterMarginsNeedALinkedPrinter) {
  TPvMargins m;
  // Without a linked printer the setter has no effect: the flag still reads false and the four
  // printer margins are zero.
  m.SetShowPrinterMargins(true);
  EXPECT_FALSE(m.ShowPrinterMargins());
  EXPECT_EQ(m.PrinterMargins()->Left()->AsHundredthsMm(), 0);
  TSimulatedPrinters printers(LetterCaps(600));
  TPvPrinter printer;
  m.SetPrinter(&printer);
  m.SetShowPrinterMargins(true);
  EXPECT_TRUE(m.ShowPrinterMargins());
  TPvValueRect* r = m.PrinterMargins();
  // The unprintable edge is 150 pixels at 600 dpi, 0.25 inch or 6.35 mm, hence 635 hundredths.
  for (TPvValue* v : {r->Left(), r->Top(), r->Right(), r->Bottom()})
    EXPECT_EQ(v->AsHundredthsMm(), 635);  // a quarter inch
}

TEST(Shadow, DefaultsAndAssign) {
  TPvShadow s, t;
  EXPECT_EQ(s.Width(), 5);
  EXPECT_EQ(s.Color(), clBlack);
  EXPECT_TRUE(s.Visible());
  Counter c;
  t.OnChange = c.Handler();
  // 5 is the default width, so nothing changes and no event is due; the one event counted further
  // down comes from Assign.
  t.SetWidth(5);
  EXPECT_EQ(c.Count, 0);
  s.SetWidth(3);
  t.Assign(&s);
  EXPECT_EQ(t.Width(), 3);
  EXPECT_EQ(c.Count, 1);
}

TEST(Bands, LargestFontKeepsTheEarlierOnTies) {
  TPvHeader h;
  const int sizes[][3] = {{12, 14, 14}, {12, 12, 12}, {16, 12, 16}, {10, 11, 12}};
  // Index of the caption that should win in each row, from left to right. In the first row, 12,
  // 14, 14, the centre caption wins over the right one because a later font must be strictly
  // larger to replace an earlier one.
  const int expected[] = {1, 0, 0, 2};
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 3; ++i) h.Captions(i)->Font()->SetSize(sizes[k][i]);
    // Both sides are pointers: the result has to be the caption's own font object, not merely one
    // of the same size.
    EXPECT_EQ(h.LargestFont(), h.Captions(expected[k])->Font()) << k;
  }
}

TEST(Bands, EventsAndAssign) {
  TPvFooter f;
  Counter c;
  f.OnChange = c.Handler();
  f.SetVisible(true);
  f.SetVisible(true);
  EXPECT_EQ(c.Count, 1);
  f.CaptionLeft()->SetCaption("x");      // a caption reports to its band
  f.CaptionLeft()->Font()->SetSize(20);  // its font changed in place does not
  EXPECT_EQ(c.Count, 2);
  TPvFooter g;
  Counter d;
  g.OnChange = d.Handler();
  g.Assign(&f);  // three captions report, then the band once
  // The first Assign copies everything while a handler is already attached, so the three captions
  // and the band itself add up to 4.
  EXPECT_EQ(d.Count, 4);
  EXPECT_EQ(g.CaptionLeft()->Caption(), "x");
  EXPECT_TRUE(g.Visible());
}

TEST(Bands, HeightDependsOnTheLargestFontOnly) {
  TPvHeader h;
  TPvFooter f;
  const int32_t empty = h.BandHeight()->AsHundredthsMm();
  EXPECT_GT(empty, 0);  // a space of the caption font, text or no text
  h.CaptionCenter()->SetCaption("some text");
  EXPECT_EQ(h.BandHeight()->AsHundredthsMm(), empty);
  EXPECT_EQ(f.BandHeight()->AsHundredthsMm(), empty);
  h.CaptionRight()->Font()->SetSize(24);
  EXPECT_GT(h.BandHeight()->AsHundredthsMm(), empty);
}

// A Letter landscape page at 600 dpi with 20 mm margins, on a recording device.
class BandDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TPvHeaderFooter* b :
         {static_cast<TPvHeaderFooter*>(&header), static_cast<TPvHeaderFooter*>(&footer)}) {
      b->SetMargins(&margins);
      b->SetPreview(&pages);
      b->SetVisible(true);
      // 11 by 8.5 inches at 600 dpi is 6600 by 5100 pixels, the surface of the recording device
      // below. The two must agree for the expected coordinates to hold.
      b->PageSizeInches = FloatSize(11, 8.5L);
      for (int i = 0; i < 3; ++i) b->Captions(i)->Font()->SetName("DejaVu Sans");
    }
  }
  TPvMargins margins;
  TPvHeader header;
  TPvFooter footer;
  TPages pages;
  TRecordingDevice dev{TDeviceCaps::ForSurface(6600, 5100, 600)};
  // Has to stay after dev: members are built in the order they are declared, and the canvas takes
  // the device's address.
  TCanvas canvas{&dev};
};

TEST_F(BandDrawing, FooterLineAndCaptionsAtTheirPlaces) {
  footer.CaptionCenter()->SetCaption("Page {PAGE} of {NUMPAGES}");
  pages.NumPages = 3;
  const int b = footer.BandHeight()->AsPixels(600);
  HRGN clip = CreateRectRgn(0, 0, 6600, 5100);
  footer.Draw(&canvas, 600, 2, clip);
  DeleteObject(clip);
  // 20 mm at 600 dpi is 472.4, so the margin is 472 pixels. The footer line runs along the top of
  // its band, one band height above the bottom margin, and ends at 6600 - 472 = 6128.
  const int y = 5100 - 472 - b;
  EXPECT_EQ(dev.Log("MoveToEx").back(), "MoveToEx(472," + std::to_string(y) + ")");
  EXPECT_EQ(dev.Log("LineTo").back(), "LineTo(6128," + std::to_string(y) + ")");
  EXPECT_EQ(dev.Log("SelectClipRgn").back(), "SelectClipRgn(0,0,6600,5100)");
  const auto texts = dev.Log("TextOut");
  // Empty captions are drawn as well, as empty strings, so the left, centre and right texts keep
  // the indexes 0, 1 and 2.
  ASSERT_EQ(texts.size(), 3u);
  const int tw = canvas.TextWidth("Page 2 of 3");
  EXPECT_EQ(texts[1], "TextOut(" + std::to_string(3300 - tw / 2) + "," + std::to_string(y) +
                          ",\"Page 2 of 3\")");
  EXPECT_EQ(texts[0], "TextOut(472," + std::to_string(y) + ",\"\")");
  EXPECT_EQ(pages.Asked, (std::vector<int>{2, 2, 2}));
}

TEST_F(BandDrawing, HeaderCaptionsStandOnTheLine) {
  header.CaptionLeft()->SetCaption("small");
  header.CaptionRight()->SetCaption("LARGE");
  header.CaptionRight()->Font()->SetSize(24);
  header.Draw(&canvas, 600, 1, 0);
  const int b = header.BandHeight()->AsPixels(600);
  const int y = 472 + b;
  const auto texts = dev.Log("TextOut");
  ASSERT_EQ(texts.size(), 3u);
  TCanvas measure(&dev);
  // The resolution is set before the fonts are assigned, so that the heights and widths measured
  // here are in the same 600 dpi pixels as the drawn text.
  measure.Font()->SetPixelsPerInch(600);
  measure.Font()->Assign(header.CaptionLeft()->Font());
  // Captions of different sizes share their bottom edge, the header line, so each top is the
  // line's y less that caption's own height. The larger font therefore starts higher up, at a
  // smaller y.
  const int smallTop = y - measure.TextHeight("small");
  measure.Font()->Assign(header.CaptionRight()->Font());
  const int largeTop = y - measure.TextHeight("LARGE");
  const int largeX = 6128 - measure.TextWidth("LARGE");
  EXPECT_EQ(texts[0], "TextOut(472," + std::to_string(smallTop) + ",\"small\")");
  EXPECT_EQ(texts[2],
            "TextOut(" + std::to_string(largeX) + "," + std::to_string(largeTop) + ",\"LARGE\")");
  EXPECT_LT(largeTop, smallTop);
  // A wide pen is scaled to the picture's resolution.
  header.Pen()->SetWidth(4);
  header.Draw(&canvas, 600, 1, 0);
  EXPECT_EQ(dev.CurrentPen().Width, 8u);
}

TEST_F(BandDrawing, PrintingUsesEachAxisOwnResolution) {
  TDeviceCaps caps = TSimulatedPrinterDriver::Letter600();
  // Halves the vertical resolution and keeps the paper the same in inches: 11 * 300 = 3300 pixels
  // high, an offset of 75 for a quarter inch, and 3300 - 2 * 75 = 3150 printable. A mix-up of the
  // axes then shows in the numbers.
  caps.LogPixelsY = 300;
  caps.PhysicalHeight = 3300;
  caps.VertRes = 3150;
  caps.PhysicalOffsetY = 75;
  TSimulatedPrinters printers(caps);
  TSimulatedPrinterDriver* driver = printers.Driver();
  {
    TPvPrinter printer;
    printer.BeginDoc();
    footer.PageSizeInches = FloatSize(8.5L, 11);
    footer.Print(&printer, 1);
    printer.EndDoc();
  }
  const int b300 = footer.BandHeight()->AsPixels(300);
  // The line at y = 11 in - 20 mm - band height, all in pixels at 300 dpi.
  const int y = 3300 - 236 - b300;
  EXPECT_EQ(driver->Jobs.back().Device->Log("Polyline").back(),
            "Polyline(472," + std::to_string(y) + ",4628," + std::to_string(y) + ")");
}

// ---- Page rendering ----------------------------------------------------------------------

// Records the clip region it is drawn with.
class TClipSpy : public TPvCustomBaseObject {
 public:
  // Borrowed from the test, which must keep the vector alive for as long as the page draws or
  // prints this object. Instances made by NewInstance write to the same vector.
  std::vector<TRect>* Seen;
  explicit TClipSpy(std::vector<TRect>* S) : Seen(S) {}
  void LoadFromStream(TStream&, Extended) override {}
  void SaveToStream(TStream&) override {}
  std::unique_ptr<TPvCustomBaseObject> NewInstance() const override {
    return std::make_unique<TClipSpy>(Seen);
  }
  // Dereferences the result without a check, so this spy relies on Draw being given a real region;
  // Print, in contrast, may be given none.
  void Draw(TCanvas&, int, HRGN Clip) override { Seen->push_back(*GetRegionRect(Clip)); }
  void Print(TPvPrinter&, HRGN Clip) override {
    // Four times -1 marks a call without a region, a value no real clip rectangle here can have.
    Seen->push_back(Clip ? *GetRegionRect(Clip) : TRect{-1, -1, -1, -1});
  }
};

class PageRendering : public ::testing::Test {
 protected:
  // Declared first so that the simulated printer is installed before the page list and the bands
  // are built, and is removed after they are gone.
  TSimulatedPrinters printers{LetterCaps(600)};
  void SetUp() override {
    list.SetHeader(&header);
    list.SetFooter(&footer);
    list.SetMargins(&margins);
    list.SetOrientation(pvLandscape);
    list.SetPaperSize(Letter);
    page = list.AddPage();
    for (TPvHeaderFooter* b :
         {static_cast<TPvHeaderFooter*>(&header), static_cast<TPvHeaderFooter*>(&footer)}) {
      b->SetMargins(&margins);
      b->SetPreview(&pages);
    }
    headerPages.NumPages = 1;
    // Replaces the provider the loop has just set, so that a test can tell the header's token
    // requests from the footer's.
    header.SetPreview(&headerPages);
  }
  // Gives the page a rich-text range: the holder and one record.
  void AddText(const std::string& Rtf) {
    TPvRtfInformation* info = list.RtfInformation();
    info->AdoptRichEdit(NewRichEdit());
    LoadRtfText(info->RichEdit(), Rtf);
    info->AddOffset({}, 1, 0, -1, 1, 1);
    // Makes the next read of a picture draw again, now with the text just added.
    page->SetStale(true);
  }
  TPvMargins margins;
  TPvHeader header;
  TPvFooter footer;
  TPages pages, headerPages;
  TPvPageList list;
  TPvPage* page = nullptr;
};

TEST_F(PageRendering, PictureSizesFollowTheirResolutions) {
  AddText("{\\rtf1 text}");
  EXPECT_EQ(page->Picture()->Width(), 6600);
  EXPECT_EQ(page->Picture()->Height(), 5100);
  EXPECT_EQ(page->RtfPicture()->Width(), 6600);
  // The rich-text picture follows the installed printer: 11 by 8.5 inches at 300 dpi is 3300 by
  // 2550. The page is marked stale so that the picture is made anew at that size.
  printers.Install(LetterCaps(300));
  page->SetStale(true);
  ASSERT_NE(page->RtfPicture(), nullptr);
  EXPECT_EQ(page->RtfPicture()->Width(), 3300);
  EXPECT_EQ(page->RtfPicture()->Height(), 2550);
}

TEST_F(PageRendering, ClipRegionWithAndWithoutClipMargins) {
  std::vector<TRect> seen;
  page->AddObject(std::make_unique<TClipSpy>(&seen));
  page->Picture();
  margins.SetClipMargins(true);
  page->SetStale(true);
  page->Picture();
  // The first region is the whole picture, the second lies inside the 472-pixel margins: 6600 -
  // 472 = 6128 and 5100 - 472 = 4628.
  EXPECT_EQ(seen, (std::vector<TRect>{{0, 0, 6600, 5100}, {472, 472, 6128, 4628}}));
}

TEST_F(PageRendering, RefreshAndStaleFlags) {
  page->SetStale(false);
  TMetafile* before = page->PictureData();
  EXPECT_FALSE(page->Refresh());
  EXPECT_EQ(page->PictureData(), before);  // nothing drawn
  // One stale flag is enough to make Refresh draw, and it leaves both flags cleared.
  page->SetRtfPictureStale(true);
  EXPECT_TRUE(page->Refresh());
  EXPECT_FALSE(page->PictureStale() || page->RtfPictureStale());
  page->SetPictureStale(true);
  TMetafile* first = page->Picture();
  EXPECT_EQ(page->Picture(), first);  // two reads, one drawing
}

TEST_F(PageRendering, AFailingObjectStillClearsTheFlags) {
  struct TFailing : TClipSpy {
    using TClipSpy::TClipSpy;
    void Draw(TCanvas&, int, HRGN) override { throw Exception("object failed"); }
  };
  std::vector<TRect> seen;
  page->AddObject(std::make_unique<TFailing>(&seen));
  EXPECT_THROW(page->Picture(), Exception);
  // Both flags have to be cleared on the way out of the exception. Otherwise the page would still
  // count as stale, or as being in the middle of a drawing.
  EXPECT_FALSE(page->PictureStale());
  EXPECT_FALSE(page->Drawing());
}

TEST_F(PageRendering, ARemovedRecordLeavesNoRichTextPicture) {
  AddText("{\\rtf1 text}");
  // Shows that there was a picture to begin with, so the null after Clear really comes from the
  // missing record.
  ASSERT_NE(page->RtfPicture(), nullptr);
  list.RtfInformation()->Clear();
  page->SetStale(true);
  EXPECT_EQ(page->RtfPicture(), nullptr);
}

TEST_F(PageRendering, HeaderLeftOffThePictureStillPrints) {
  header.SetVisible(true);
  footer.SetVisible(true);
  header.CaptionLeft()->SetCaption("HEAD");
  page->SetShowHeader(false);
  page->Picture();
  EXPECT_TRUE(headerPages.Asked.empty());  // the picture has no header
  // One request for each of the footer's three captions, two of them empty.
  EXPECT_EQ(pages.Asked.size(), 3u);       // but it has the footer
  auto* driver = dynamic_cast<TSimulatedPrinterDriver*>(Printer()->Driver());
  TPvPrinter printer;
  printer.BeginDoc();
  page->PrintTo(&printer);
  printer.EndDoc();
  const auto texts = driver->Jobs.back().Device->Log("TextOut");
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
    return t.find("HEAD") != std::string::npos;
  }));
}

TEST_F(PageRendering, APageWithoutRecordPrintsNoText) {
  auto* driver = dynamic_cast<TSimulatedPrinterDriver*>(Printer()->Driver());
  // The bands are left invisible, so any text in the job could only be rich text. Both sheet
  // layouts are tried.
  for (TPvPagesPerSheet sheet : {pvOnePage, pvFourPage}) {
    TPvPrinter printer;
    printer.SetPagesPerSheet(sheet);
    printer.BeginDoc();
    page->PrintTo(&printer);
    printer.EndDoc();
    EXPECT_TRUE(driver->Jobs.back().Device->Log("TextOut").empty());
    EXPECT_TRUE(driver->Jobs.back().Device->Log("PlayEnhMetaFile").empty());
  }
}

TEST_F(PageRendering, PrintClipRegionIsInDevicePixels) {
  std::vector<TRect> seen;
  page->AddObject(std::make_unique<TClipSpy>(&seen));
  TPvPrinter printer;
  printer.BeginDoc();
  page->PrintTo(&printer);
  // No stale flag is needed here: printing runs the page's objects anew, so the second PrintTo
  // already sees the changed margins.
  margins.SetClipMargins(true);
  page->PrintTo(&printer);
  printer.EndDoc();
  // No region without ClipMargins; with it, the margins less the offsets (150).
  EXPECT_EQ(seen, (std::vector<TRect>{{-1, -1, -1, -1}, {322, 322, 5978, 4478}}));
}

TEST_F(PageRendering, PicturesShowHeaderTextAndFooterInPlace) {
  header.SetVisible(true);
  footer.SetVisible(true);
  header.CaptionLeft()->SetCaption("Page {PAGE} of {NUMPAGES}");
  header.CaptionLeft()->Font()->SetName("DejaVu Sans");
  footer.CaptionRight()->SetCaption("Kerfline footer");
  footer.CaptionRight()->Font()->SetName("DejaVu Sans");
  AddText("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\qc\\f0\\fs240 .ADAM/\\par}");
  QImage img(1100, 850, QImage::Format_RGB32);  // the page at 100 dpi
  img.fill(Qt::white);
  {
    // The inner block ends the painter before the image is saved and its pixels are read; the
    // device and canvas, declared later, go before it.
    QPainter p(&img);
    TPainterDevice dev(&p, TDeviceCaps::ForSurface(1100, 850, 100));
    TCanvas canvas(&dev);
    canvas.StretchDraw(Rect(0, 0, 1100, 850), page->RtfPicture());
    canvas.StretchDraw(Rect(0, 0, 1100, 850), page->Picture());
  }
  if (!qEnvironmentVariableIsEmpty("KERFLINE_DUMP_DIR"))
    img.save(qEnvironmentVariable("KERFLINE_DUMP_DIR") + "/page.png");
  // Finds the box around the dark pixels of an area. It starts inside out, with Left at x1 and
  // Right at x0, so the first dark pixel sets all four sides; Right and Bottom lie one past the
  // last one. An area without ink keeps the inverted box, whose height is negative.
  auto ink = [&](int x0, int y0, int x1, int y1) {
    TRect r{x1, y1, x0, y0};
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (qGray(img.pixel(x, y)) < 128) {
          r.Left = std::min(r.Left, x);
          r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1);
          r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  };
  const int b = header.BandHeight()->AsPixels(100);
  // Header: its caption from the left margin (79 px), standing on the line.
  const TRect head = ink(0, 0, 1100, 79 + b + 2);
  EXPECT_NEAR(head.Left, 79, 3);
  EXPECT_NEAR(head.Bottom, 79 + b + 1, 2);  // the line itself
  // Rich text: centred, below the one-inch top margin.
  const TRect text = ink(0, 100, 1100, 850 - 100);
  EXPECT_GE(text.Top, 100);
  EXPECT_NEAR((text.Left + text.Right) / 2.0, 550, 15);  // ink, not advance, so not exact
  // 120 points are about 167 pixels at 100 dpi, and capitals fill only part of that, so 80 is a
  // lower limit that text at a much smaller size would miss.
  EXPECT_GT(text.Height(), 80);                          // 120 points
  // Footer: its line above the bottom margin, its caption ending at the right one.
  const TRect foot = ink(0, 850 - 79 - b - 1, 1100, 850);
  EXPECT_NEAR(foot.Top, 850 - 79 - b, 2);
  EXPECT_NEAR(foot.Right, 1100 - 79, 3);
  EXPECT_EQ(headerPages.Asked.back(), 1);
}

}  // namespace
