// libFuzzer target: a drawing-object record of any kind, read at the current
// and at older format versions, must either fail with an Exception or give
// an object whose record writes and reads back to the same bytes; copying
// and moving it must not fail; and drawing it on a page, as the page picture
// does, must end without asking for more memory than the page needs.
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "PainterDevice.h"
#include "PvObjects.h"

namespace {

std::unique_ptr<TPvBaseObject> ByKind(int32_t Kind) {
  switch (Kind) {
    case pvkText:
      return std::make_unique<TPvTextObject>();
    case pvkLine:
      return std::make_unique<TPvLineObject>();
    case pvkEllipse:
      return std::make_unique<TPvEllipseShape>();
    case pvkRectangle:
      return std::make_unique<TPvRectangleShape>();
    case pvkRoundRect:
      return std::make_unique<TPvRoundRectShape>();
    case pvkTextBox:
      return std::make_unique<TPvTextBoxObject>();
    case pvkGraphic:
      return std::make_unique<TPvGraphicObject>();
    case pvkArc:
      return std::make_unique<TPvArcShape>();
    case pvkChord:
      return std::make_unique<TPvChordShape>();
    case pvkPie:
      return std::make_unique<TPvPieShape>();
    default:
      return nullptr;
  }
}

// The record of Source read back into a new object of its kind, saved again.
std::string Resave(const std::string& Record, Extended Version) {
  TStringStream in(Record);
  int32_t kind = 0;
  in.ReadBuffer(&kind, 4);
  std::unique_ptr<TPvBaseObject> o = ByKind(kind);
  if (!o) std::abort();  // the writer wrote a kind it cannot read
  o->LoadFromStream(in, Version);
  TStringStream out;
  o->SaveToStream(out);
  return out.DataString();
}

// The object drawn on a small page (landscape Letter at 20 pixels an inch),
// as the page picture draws it. A failure is an Exception; anything else
// (a crash, a huge allocation) is a finding.
void DrawOnPage(TPvBaseObject& Object) {
  // Every face name read would be a new family for the font database to
  // look up and keep (memory that only grows, and not the engine's to
  // bound): the text is drawn in one face, with everything else as read.
  Object.Font.Name = "DejaVu Sans";
  static QImage page(220, 170, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  TPainterDevice device(&painter, TDeviceCaps::ForSurface(220, 170, 20));
  TCanvas canvas(&device);
  try {
    Object.Draw(canvas, 20, 0);
  } catch (const Exception&) {
  }
  device.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Drawing text needs fonts, and fonts a GUI application (no display).
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "objects_fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  // A few bytes of picture header may claim a large image; keep each run
  // small and quick (megabytes).
  QImageReader::setAllocationLimit(4);
  // The image readers' complaints about damaged pictures are expected here.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 4) return 0;
  const std::string input(reinterpret_cast<const char*>(Data), Size);
  int32_t kind = 0;
  std::memcpy(&kind, Data, 4);
  for (Extended version : {PvStreamVersion, 2.5L, 2.3L}) {
    std::unique_ptr<TPvBaseObject> o = ByKind(kind);
    if (!o) return 0;
    o->X = 12345;  // a failed read must leave this alone
    TStringStream in(input);
    in.Seek(4, soBeginning);
    try {
      o->LoadFromStream(in, version);
    } catch (const Exception&) {
      if (o->X != 12345) std::abort();
      continue;
    }
    TStringStream out;
    o->SaveToStream(out);
    const std::string first = out.DataString();
    if (Resave(first, PvStreamVersion) != first) std::abort();
    std::unique_ptr<TPvCustomBaseObject> copy = CloneObject(o.get());
    static_cast<TPvBaseObject*>(copy.get())->Offset(1.5L, -2.25L);
    DrawOnPage(*o);
  }
  return 0;
}
