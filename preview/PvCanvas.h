// The drawing state that belongs to a preview's current page.
#pragma once

#include <memory>

#include "Graphics.h"
#include "PvTypes.h"

class TPvPreview;

class TPvCanvas : public TObject {
 public:
  explicit TPvCanvas(TPvPreview* APreview);
  ~TPvCanvas() override;
  TPvCanvas(const TPvCanvas&) = delete;
  TPvCanvas& operator=(const TPvCanvas&) = delete;

  TFont* Font() const { return FFont.get(); }
  TBrush* Brush() const { return FBrush.get(); }
  TPen* Pen() const { return FPen.get(); }
  uint32_t CopyMode() const { return FCopyMode; }
  void SetCopyMode(uint32_t Value) { FCopyMode = Value; }
  // In inches.
  TPvFloatPoint Origin() const { return FOrigin; }
  void SetOrigin(Extended X, Extended Y);
  TMetafile* ReferenceMetafile() const { return FReferenceMetafile.get(); }
  TMetafileCanvas* ReferenceCanvas() const { return FReferenceCanvas.get(); }
  // The preview's current page (not owned).
  TPvPage* Page() const { return FPage; }
  void SetPage(TPvPage* Value) { FPage = Value; }
  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(const TPoint& Value) { FPenPos = Value; }
  TPvPreview* Preview() const { return FPreview; }

  // Bound by the preview; nothing here raises it.
  TNotifyEvent OnChange;

 private:
  // Declared so that destruction frees the brush, font and pen, then the
  // reference canvas before the metafile it records into.
  std::unique_ptr<TMetafile> FReferenceMetafile;
  std::unique_ptr<TMetafileCanvas> FReferenceCanvas;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TBrush> FBrush;
  uint32_t FCopyMode = SRCCOPY;
  TPvFloatPoint FOrigin;
  TPvPage* FPage = nullptr;
  TPoint FPenPos;
  TPvPreview* FPreview = nullptr;
};
