// The paper image: a page painted as a sheet, and page coordinates of the
// mouse over it.
#include "PvTypes.h"

// Paints the page's pictures scaled into the sheet, with shadow and margin outlines, and turns
// mouse pixels back into page positions. The two position values are created once and refilled for
// each page event, so a handler must copy what it wants to keep. Changes in the linked margins or
// shadow come in through Changed() and ask for a repaint.
TPvPaperImage::TPvPaperImage(TComponent* AOwner)
    : TPaintBox(AOwner),
      FPageX(std::make_unique<TPvValue>()),
      FPageY(std::make_unique<TPvValue>()) {}

TPvPaperImage::~TPvPaperImage() = default;

TRect TPvPaperImage::PaperRect() const {
  // Right and bottom are exclusive. With a width of 500 and a gutter of 10 the sheet covers the
  // pixels 10 to 489.
  return Rect(FGutter, FGutter, Width() - FGutter, Height() - FGutter);
}

Extended TPvPaperImage::ZoomFactor() const {
  // FZoom is a percentage, so 150 gives 1.5; the cast keeps the fraction.
  return static_cast<Extended>(FZoom) / 100;
}

bool TPvPaperImage::IsOnPaper(int X, int Y) const {
  // The strict comparison leaves out the sheet's first column and row, so a position on paper is
  // always greater than zero.
  return FGutter < X && FGutter < Y && X < Width() - FGutter && Y < Height() - FGutter;
}

void TPvPaperImage::SetMargins(TPvMargins* M) {
  FMargins = M;
  // Takes over the object's single OnChange, replacing any handler set before. Null just unlinks
  // the margins here.
  if (M) M->OnChange = [this](TObject* Sender) { Changed(Sender); };
}

void TPvPaperImage::SetShadow(TPvShadow* S) {
  FShadow = S;
  if (S) S->OnChange = [this](TObject* Sender) { Changed(Sender); };
}

void TPvPaperImage::Changed(TObject*) {
  // Without a parent there is no window to repaint.
  if (Parent()) Invalidate();
}

void TPvPaperImage::DrawMarginOutline(TCanvas* C, const TRect& P, Extended Z, int32_t L, int32_t T,
                                      int32_t R, int32_t B) {
  // Each margin in whole screen pixels first, then scaled and rounded again;
  // the − 1 puts the left and top lines on the m-th pixel inward, as the
  // exclusive right and bottom edges do for the other two.
  const int32_t l = P.Left + static_cast<int32_t>(Round(L * Z)) - 1;
  // With P.Top = 10, a margin of 96 pixels and a zoom of 0.5 the line lies at 10 + 48 - 1 = 57.
  const int32_t t = P.Top + static_cast<int32_t>(Round(T * Z)) - 1;
  const int32_t r = P.Right - static_cast<int32_t>(Round(R * Z));
  const int32_t b = P.Bottom - static_cast<int32_t>(Round(B * Z));
  C->Polyline({Point(l, t), Point(r, t), Point(r, b), Point(l, b), Point(l, t)});
}

void TPvPaperImage::Paint() {
  TCanvas* C = Canvas();
  const TRect P = PaperRect();
  const Extended Z = ZoomFactor();
  C->Brush()->SetColor(clWhite);
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetStyle(psSolid);
  C->FillRect(P);
  // Without a page, or with content turned off, the sheet stays blank but still gets its frame,
  // shadow and margins.
  if (FPage && FDrawContent) {
    // The rich text lies below the page picture of header, footer and objects.
    if (TMetafile* rtf = FPage->RtfPicture()) C->StretchDraw(P, rtf);
    C->StretchDraw(P, FPage->Picture());
  }
  // The frame comes after the content, so its inside must stay unfilled or it would cover the
  // page.
  C->Brush()->SetStyle(bsClear);
  C->Rectangle(P.Left, P.Top, P.Right, P.Bottom);
  if (FShadow && FShadow->Visible()) {
    // Width is in screen pixels and does not follow the zoom. For a sheet from (10, 10) to (110,
    // 210) and w = 4, the right strip spans (110, 14) to (114, 214) and the bottom one (14, 210)
    // to (114, 214).
    const int w = FShadow->Width();
    C->Pen()->SetColor(FShadow->Color());
    C->Brush()->SetColor(FShadow->Color());
    C->Rectangle(P.Right, P.Top + w, P.Right + w, P.Bottom + w);
    C->Rectangle(P.Left + w, P.Bottom, P.Right + w, P.Bottom + w);
  }
  if (!FMargins) return;
  if (FMargins->Visible()) {
    C->Pen()->Assign(FMargins->Pen());
    C->Brush()->SetStyle(bsClear);
    // Margins are taken at 96 pixels per inch, the same scale SetPagePosition divides by, so
    // outlines and mouse positions agree.
    DrawMarginOutline(C, P, Z, FMargins->Left()->AsPixels(96), FMargins->Top()->AsPixels(96),
                      FMargins->Right()->AsPixels(96), FMargins->Bottom()->AsPixels(96));
  }
  if (FMargins->ShowPrinterMargins()) {
    C->Pen()->Assign(FMargins->PrinterMarginPen());
    C->Brush()->SetStyle(bsClear);
    // The rectangle is refilled from the printer on each read: read it once.
    TPvValueRect* pm = FMargins->PrinterMargins();
    DrawMarginOutline(C, P, Z, pm->Left()->AsPixels(96), pm->Top()->AsPixels(96),
                      pm->Right()->AsPixels(96), pm->Bottom()->AsPixels(96));
  }
}

void TPvPaperImage::SetPagePosition(int X, int Y) {
  const Extended Z = ZoomFactor();
  // Undoes gutter, zoom and screen scale in turn. With a gutter of 10 and a zoom of 1.5, X = 154
  // gives 144 / 1.5 = 96 pixels, which is 1 inch.
  FPageX->SetAsInches((static_cast<Extended>(X - FGutter) / Z) / 96);
  FPageY->SetAsInches((static_cast<Extended>(Y - FGutter) / Z) / 96);
}

void TPvPaperImage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The base class comes first and sees each event, also those over the gutter. The page event
  // follows only on the paper and with a handler set.
  TPaintBox::MouseDown(Button, Shift, X, Y);
  if (!IsOnPaper(X, Y) || !OnPageMouseDown) return;
  SetPagePosition(X, Y);
  OnPageMouseDown(this, Button, Shift, FPageX.get(), FPageY.get());
}

void TPvPaperImage::MouseMove(TShiftState Shift, int X, int Y) {
  TPaintBox::MouseMove(Shift, X, Y);
  if (!IsOnPaper(X, Y) || !OnPageMouseMove) return;
  SetPagePosition(X, Y);
  OnPageMouseMove(this, Shift, FPageX.get(), FPageY.get());
}

void TPvPaperImage::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPaintBox::MouseUp(Button, Shift, X, Y);
  // A button released over the gutter raises no page event, even if it was pressed on the paper.
  if (!IsOnPaper(X, Y) || !OnPageMouseUp) return;
  SetPagePosition(X, Y);
  OnPageMouseUp(this, Button, Shift, FPageX.get(), FPageY.get());
}

void TPvPaperImage::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // Accept holds the base class's answer when the page handler gets it, and that answer stands off
  // the paper.
  TPaintBox::DragOver(Source, X, Y, State, Accept);
  if (!IsOnPaper(X, Y) || !OnPageDragOver) return;
  SetPagePosition(X, Y);
  OnPageDragOver(this, Source, FPageX.get(), FPageY.get(), State, Accept);
}

void TPvPaperImage::DragDrop(TObject* Source, int X, int Y) {
  TPaintBox::DragDrop(Source, X, Y);
  if (!IsOnPaper(X, Y) || !OnPageDragDrop) return;
  SetPagePosition(X, Y);
  OnPageDragDrop(this, Source, FPageX.get(), FPageY.get());
}
