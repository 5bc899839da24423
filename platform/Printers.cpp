#include "Printers.h"

#include "PainterDevice.h"

namespace {

// Measures for a printer without printing: a tiny image whose device
// reports the printer's resolution and sheet. Fonts are realised at pixel
// sizes, so text measures as it will print.
class TInfoDevice : public TPainterDevice {
 public:
  explicit TInfoDevice(const TDeviceCaps& Caps) : TInfoDevice(std::make_unique<Surface>(), Caps) {}
  ~TInfoDevice() override {
    Finish();
    FSurface->Painter.end();
  }

 private:
  struct Surface {
    QImage Image{8, 8, QImage::Format_RGB32};
    QPainter Painter{&Image};
  };
  TInfoDevice(std::unique_ptr<Surface> S, const TDeviceCaps& Caps)
      : TPainterDevice(&S->Painter, Caps), FSurface(std::move(S)) {}
  std::unique_ptr<Surface> FSurface;
};

}  // namespace

TDeviceCaps TSimulatedPrinterDriver::Letter600() {
  TDeviceCaps c;
  c.LogPixelsX = c.LogPixelsY = 600;
  c.PhysicalWidth = 5100;
  c.PhysicalHeight = 6600;
  c.HorzRes = 4800;
  c.VertRes = 6300;
  c.PhysicalOffsetX = c.PhysicalOffsetY = 150;
  return c;
}

TPrinter::TPrinter() = default;
TPrinter::~TPrinter() = default;

std::vector<std::string> TPrinter::Printers() const {
  std::vector<std::string> names;
  for (const auto& d : FDrivers) names.push_back(d->Name());
  return names;
}

void TPrinter::SetPrinterIndex(int Index) {
  if (Index < -1 || Index >= static_cast<int>(FDrivers.size()))
    throw EPrinter("Printer selected is not valid");
  FIndex = Index;
  FInfo.reset();
}

TPrinterDriver* TPrinter::Driver() const {
  if (FIndex < 0) throw EPrinter(PlatformMessages::NoDefaultPrinter);
  return FDrivers[static_cast<size_t>(FIndex)].get();
}

TDevice* TPrinter::Handle() {
  const TDeviceCaps caps = Driver()->Caps();
  if (!FInfo || !(caps == FInfoCaps)) {
    FInfo = std::make_unique<TInfoDevice>(caps);
    FInfoCaps = caps;
  }
  return FInfo.get();
}

void TPrinter::SetDrivers(std::vector<std::unique_ptr<TPrinterDriver>> Drivers) {
  FInfo.reset();
  FDrivers = std::move(Drivers);
  FIndex = FDrivers.empty() ? -1 : 0;
}

TPrinter* Printer() {
  static TPrinter printer;
  return &printer;
}
