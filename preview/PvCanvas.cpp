/*
 * Sets up the drawing state of a preview page. The brush starts clear, the font is black 12-point
 * Arial at MetafileDpi, and the reference canvas, recording into its own metafile, starts with
 * that same font.
 */
#include "PvCanvas.h"

TPvCanvas::TPvCanvas(TPvPreview* APreview) {
  FBrush = std::make_unique<TBrush>();
  FFont = std::make_unique<TFont>();
  FPen = std::make_unique<TPen>();
  FPreview = APreview;
  FReferenceMetafile = std::make_unique<TMetafile>();
  FReferenceCanvas = std::make_unique<TMetafileCanvas>(FReferenceMetafile.get(), nullptr);

  FFont->SetPixelsPerInch(MetafileDpi);
  FFont->SetName("Arial");
  FFont->SetColor(clBlack);
  FFont->SetSize(12);
  FBrush->SetStyle(bsClear);
  FReferenceCanvas->Font()->SetPixelsPerInch(MetafileDpi);
  FReferenceCanvas->Font()->Assign(FFont.get());
}

TPvCanvas::~TPvCanvas() = default;

void TPvCanvas::SetOrigin(Extended X, Extended Y) {
  FOrigin.X = X;
  FOrigin.Y = Y;
}
