// The component that lays a rich-text editor's content out on the pages of a
// preview: one measured character range per page, recorded for the pages to
// draw later.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Graphics.h"
#include "PvTypes.h"
#include "RichText.h"

class TPvPreview;

// Sender, then the component's own top and bottom margins: a handler may
// change them in place or put other values in their place, which the
// component then keeps (and frees).
using TPvRtfNewPageEvent = std::function<void(TObject* Sender, std::unique_ptr<TPvValue>& ATopMargin,
                                              std::unique_ptr<TPvValue>& ABottomMargin)>;

class TPvRtfPreview : public TPvComponent {
 public:
  explicit TPvRtfPreview(TComponent* AOwner);
  ~TPvRtfPreview() override;

  void Notification(TComponent* AComponent, TOperation Operation) override;

  TPvPreview* Preview() const { return FPreview; }
  void SetPreview(TPvPreview* Value);
  TFont* TextFileFont() const { return FTextFileFont.get(); }
  void SetTextFileFont(const TFont* Value);
  TPvValue* TopMargin() const { return FTopMargin.get(); }
  TPvValue* BottomMargin() const { return FBottomMargin.get(); }

  // Paginates the editor's whole content into Preview, starting at its
  // current page. Its own errors are shown in a box; the platform's pass on
  // after the preview has been put back in order.
  void RichEditToPreview(TCustomRichEdit* ARichEdit);

  static bool IsRxRichEdit(const TObject* Control);
  static bool IsRichEdit98(const TObject* Control);

  TPvRtfNewPageEvent OnNewPage;
  TPvRtfNewPageEvent BeforeNewPage;

  // The message shown when a measuring pass places nothing.
  static constexpr const char* NoProgressMessage =
      "The text could not be laid out: nothing more fits on page %d, so pagination stopped there.";

 private:
  void AdvancePage();

  TPvPreview* FPreview = nullptr;
  std::unique_ptr<TFont> FTextFileFont;
  std::unique_ptr<TPvValue> FTopMargin;
  std::unique_ptr<TPvValue> FBottomMargin;
};
