#include "PvRtfPreview.h"

#include <algorithm>
#include <cctype>

#include "Forms.h"
#include "Printers.h"
#include "PvErrors.h"
#include "PvPreview.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "Streams.h"

namespace {

std::string Lower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Text;
}

}  // namespace

TPvRtfPreview::TPvRtfPreview(TComponent* AOwner)
    : TPvComponent(AOwner),
      FTextFileFont(std::make_unique<TFont>()),
      FTopMargin(std::make_unique<TPvValue>()),
      FBottomMargin(std::make_unique<TPvValue>()) {
  FTopMargin->SetAsInches(1);
  FBottomMargin->SetAsInches(1);
  FTextFileFont->SetName("Arial");
  FTextFileFont->SetSize(12);
}

TPvRtfPreview::~TPvRtfPreview() {
  if (FPreview) {
    FPreview->RemoveListener(this);
    FPreview->RemoveFreeNotification(this);
  }
}

void TPvRtfPreview::Notification(TComponent* AComponent, TOperation Operation) {
  TPvComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPreview) FPreview = nullptr;
}

void TPvRtfPreview::SetPreview(TPvPreview* Value) {
  if (FPreview) {
    FPreview->RemoveListener(this);
    FPreview->RemoveFreeNotification(this);
  }
  FPreview = Value;
  if (FPreview) {
    FPreview->AddListener(this);
    // Told when the preview goes, so the link never dangles.
    FPreview->FreeNotification(this);
  }
}

void TPvRtfPreview::SetTextFileFont(const TFont* Value) {
  FTextFileFont->Assign(Value);
}

bool TPvRtfPreview::IsRxRichEdit(const TObject* Control) {
  const std::string name = Lower(Control->ClassName());
  return name == "trxrichedit" || name == "tjvxrichedit";
}

bool TPvRtfPreview::IsRichEdit98(const TObject* Control) {
  return Lower(Control->ClassName()) == "trichedit98";
}

void TPvRtfPreview::AdvancePage() {
  if (BeforeNewPage) BeforeNewPage(this, FTopMargin, FBottomMargin);
  FPreview->Canvas()->Page()->SetStale(true);
  if (FPreview->NumPages() == FPreview->CurrentPage())
    FPreview->NewPage();
  else
    FPreview->NextPage();
  if (OnNewPage) OnNewPage(this, FTopMargin, FBottomMargin);
}

void TPvRtfPreview::RichEditToPreview(TCustomRichEdit* ARichEdit) {
  if (!FPreview) {
    ShowError(this, "There is no preview assigned to this component");
    return;
  }
  if (FPreview->PvPrinter()->Printers().empty()) {
    ShowError(this, "You need to have a printer driver installed to preview text or rich text");
    return;
  }
  TPvPreview* preview = FPreview;
  preview->BeginUpdate();
  TPvRtfInformation* info = preview->RtfInformation();
  info->Clear();

  TDevice* printer = Printer()->Handle();
  const int dpi = printer->GetDeviceCaps(LOGPIXELSX);
  const TPvFloatSize pageSize =
      FloatSize(preview->PageWidth()->AsInches(), preview->PageHeight()->AsInches());
  const int startPage = preview->CurrentPage();
  int pageNo = startPage;
  bool stalled = false;
  int stalledPage = 0;
  std::unique_ptr<TDevice> screenDC = GetDC();

  // Closing: the screen device, the page the run started from, the pages
  // used marked for rebuilding, the bracket closed; on every path.
  auto closing = [&] {
    screenDC.reset();
    try {
      preview->SetCurrentPage(startPage);
      for (int n = startPage; n <= pageNo; ++n)
        if (TPvPage* page = preview->GetPage(n)) page->SetStale(true);
    } catch (...) {
      preview->EndUpdate();
      throw;
    }
    preview->EndUpdate();
  };
  // When the run already failed, its own error is the one that travels on.
  auto closeAfterFailure = [](auto& Close) {
    try {
      Close();
    } catch (...) {
    }
  };

  try {
    // Measured as the page will be drawn, on the preview and on paper.
    const TRect textRect =
        RtfTextRect(pageSize,
                    FloatRect(preview->Margins()->Left()->AsInches(), FTopMargin->AsInches(),
                              preview->Margins()->Right()->AsInches(), FBottomMargin->AsInches()),
                    dpi);

    TFormatRange request;
    request.hdc = screenDC.get();
    request.hdcTarget = printer;
    request.rc = textRect;
    request.rcPage = RtfTextRect(pageSize, TPvFloatRect{}, dpi);
    int32_t lastEnd = 0;
    bool first = true;

    TCustomRichEdit* holder = nullptr;
    // The last page: taken and recorded on every path once the holder is
    // there, and the holder's layout released.
    auto lastPage = [&] {
      if (!holder || stalled) return;
      if (!first) AdvancePage();
      info->AddOffset(textRect, pageNo, request.chrg.cpMin, lastEnd, FTopMargin->AsInches(),
                      FBottomMargin->AsInches());
      holder->FormatRange(false, nullptr);
    };
    try {
      // A holder of the previous run goes (freed when these records own it).
      info->SetRichEdit(nullptr);
      if (preview->OnNeedRichEdit) preview->OnNeedRichEdit(preview, holder);
      // The handler's own holder is linked: not freed here, and never put on
      // a form of ours, whose window would take it along (two owners).
      const bool linked = holder != nullptr;
      // A holder of ours made here from an editor of ours takes the content
      // directly: the same runs, fonts, colours and paragraphs that writing
      // and reading the RTF give, without either. Others are loaded with RTF.
      const bool direct = !linked && ARichEdit->ClassName() == "TRichEdit";
      std::string rtfText;
      if (!direct) {
        TStringStream stream;
        SaveRtfToStream(ARichEdit, &stream);
        rtfText = stream.DataString();
      }
      if (linked) {
        info->SetRichEdit(holder);
      } else {
        std::unique_ptr<TCustomRichEdit> made = NewRichEdit();
        holder = made.get();
        info->AdoptRichEdit(std::move(made));
      }

      if (direct) {
        holder->SetParentForm(info->HiddenForm());
        holder->SetContent(ARichEdit->Content());
      } else if (IsRxRichEdit(holder)) {
        if (!linked) holder->SetParentForm(info->HiddenForm());
        holder->ReplaceSel(rtfText);
      } else {
        holder->SetBounds(0, 0, 0, 0);
        if (!linked) holder->SetParentForm(ApplicationMainForm());
        LoadRtfText(holder, rtfText);
        holder->SetVisible(false);
        if (!linked && !IsRichEdit98(holder)) holder->SetParentForm(info->HiddenForm());
      }

      request.chrg.cpMin = 0;
      request.chrg.cpMax = holder->GetTextLength();
      const int32_t textLength =
          IsRxRichEdit(holder) ? holder->GetTextLengthEx(GTL_DEFAULT, 0) : holder->GetTextLength();
      holder->FormatRange(false, nullptr);

      do {
        request.rc = textRect;
        request.chrg.cpMin = lastEnd;
        lastEnd = holder->FormatRange(false, &request);
        if (textLength > lastEnd && lastEnd != -1) {
          // A pass that places nothing would take pages without end: the
          // pages so far stand and the run stops with a message.
          if (lastEnd <= request.chrg.cpMin) {
            stalled = true;
            stalledPage = pageNo;
            break;
          }
          info->AddOffset(textRect, pageNo, request.chrg.cpMin, lastEnd, FTopMargin->AsInches(),
                          FBottomMargin->AsInches());
          ++pageNo;
          if (!first) AdvancePage();
          first = false;
        }
      } while (textLength > lastEnd && lastEnd != -1);
      if (stalled) {
        // The last page recorded is the last page used; the page that
        // could take nothing keeps no range.
        pageNo = std::max(startPage, pageNo - 1);
        holder->FormatRange(false, nullptr);
      }
    } catch (...) {
      closeAfterFailure(lastPage);
      throw;
    }
    lastPage();
  } catch (...) {
    closeAfterFailure(closing);
    throw;
  }
  closing();
  if (stalled) ShowError(this, FormatMessage(NoProgressMessage, stalledPage));
}
