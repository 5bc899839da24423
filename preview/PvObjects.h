// Drawing objects a page can hold: text, text box, line, shapes and pictures.
// Each keeps its geometry in hundredths of a millimetre, draws itself into
// the page picture, prints itself, copies another of its kind, moves, and
// writes and reads its stream record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Graphics.h"
#include "PvStream.h"
#include "PvTypes.h"

class TPvPrinter;

// The format version of the records written now.
inline constexpr Extended PvStreamVersion = 2.61L;

// Kind numbers as the records carry them.
inline constexpr int32_t pvkText = 1;
inline constexpr int32_t pvkLine = 2;
inline constexpr int32_t pvkEllipse = 3;
inline constexpr int32_t pvkRectangle = 4;
inline constexpr int32_t pvkRoundRect = 5;
inline constexpr int32_t pvkTextBox = 6;
inline constexpr int32_t pvkGraphic = 9;
inline constexpr int32_t pvkArc = 10;
inline constexpr int32_t pvkChord = 11;
inline constexpr int32_t pvkPie = 12;

class TPvBaseObject : public TPvCustomBaseObject {
 public:
  TPvBaseObject() = default;

  int32_t Kind = 0;
  int32_t X = 0, Y = 0;
  int32_t X2 = 0, Y2 = 0;
  int32_t PageNum = 0;
  bool Printable = true;
  bool ClipToRect = false;
  TRect ClipRect;
  TPvBrush Brush;
  TPvFont Font;
  TPvPen Pen;

  // Copies Kind, X, Y, X2, Y2, Printable, Brush, Font and Pen from an object
  // of the same class (and what each class adds); other sources fail.
  void Assign(const TPersistent* Source) override;
  // Moves by DX, DY inches.
  virtual void Offset(Extended DX, Extended DY);
  std::unique_ptr<TPvCustomBaseObject> NewInstance() const override = 0;

  // The kind number, then one block per class level. Reading takes the
  // blocks only (the caller reads the kind to choose the class); it reads
  // into a copy and keeps the result only when the whole record was read.
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream, Extended Version) override;

 protected:
  TPvBaseObject(const TPvBaseObject&) = default;
  TPvBaseObject& operator=(const TPvBaseObject&) = default;
  virtual void SaveBlocks(TStream& Stream);
  virtual void LoadBlocks(TStream& Stream, Extended Version);
  // A copy of this object with every field, and taking over such a copy.
  virtual std::unique_ptr<TPvBaseObject> Duplicate() const = 0;
  virtual void TakeOver(TPvBaseObject& From) = 0;
  bool SameClass(const TPersistent* Source) const;

  // Lengths in inches, and in pixels at Dpi.
  static Extended Inches(int32_t Value);
  static int32_t Pixels(int32_t Value, int Dpi);
  TRect BoxPixels(int Dpi) const;
  TPvFloatRect BoxInches() const;
  // The object's own clip (or the page's region) on a page picture and on
  // the printer.
  void SelectClip(TCanvas& Canvas, int Dpi, HRGN ClipRegion) const;
  void SelectClip(TPvPrinter& Printer, HRGN ClipRegion) const;
  void ApplyBrush(TBrush* Target) const;
  void ApplyFont(TFont* Target) const;
  void ApplyPen(TPen* Target) const;
};

// Declares what every concrete class needs for cloning and safe reading.
#define PV_OBJECT_CLASS(T)                                            \
 public:                                                              \
  std::unique_ptr<TPvCustomBaseObject> NewInstance() const override { \
    return std::make_unique<T>();                                     \
  }                                                                   \
                                                                      \
 protected:                                                           \
  std::unique_ptr<TPvBaseObject> Duplicate() const override {         \
    return std::unique_ptr<TPvBaseObject>(new T(*this));              \
  }                                                                   \
  void TakeOver(TPvBaseObject& From) override {                       \
    *this = static_cast<T&>(From);                                    \
  }                                                                   \
                                                                      \
 public:

class TPvTextObject : public TPvBaseObject {
  PV_OBJECT_CLASS(TPvTextObject)
  TPvTextObject();

  uint8_t Alignment = 0;                  // 0 left, 1 right, 2 centre of X
  std::string Text;                       // may hold caption tokens
  TPvCaptionProvider* Preview = nullptr;  // replaces the tokens; not owned

  void Assign(const TPersistent* Source) override;
  void Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) override;
  void Print(TPvPrinter& Printer, HRGN ClipRegion) override;

 protected:
  TPvTextObject(const TPvTextObject&) = default;
  TPvTextObject& operator=(const TPvTextObject&) = default;
  void SaveBlocks(TStream& Stream) override;
  void LoadBlocks(TStream& Stream, Extended Version) override;
  // The text with the caption tokens replaced, when there is a preview.
  std::string ShownText() const;
};

class TPvTextBoxObject : public TPvTextObject {
  PV_OBJECT_CLASS(TPvTextBoxObject)
  TPvTextBoxObject();

  TAlignment BoxAlignment = taLeftJustify;
  TTextLayout Layout = tlTop;
  bool WordWrap = true;

  void Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) override;
  void Print(TPvPrinter& Printer, HRGN ClipRegion) override;

 protected:
  TPvTextBoxObject(const TPvTextBoxObject&) = default;
  TPvTextBoxObject& operator=(const TPvTextBoxObject&) = default;
  void SaveBlocks(TStream& Stream) override;
  void LoadBlocks(TStream& Stream, Extended Version) override;
};

class TPvGraphicObject : public TPvBaseObject {
  PV_OBJECT_CLASS(TPvGraphicObject)
  TPvGraphicObject();
  ~TPvGraphicObject() override;

  uint32_t CopyMode = SRCCOPY;
  bool MetafileAsBitmap = false;
  std::unique_ptr<TGraphic> Graphic;
  bool Reserved = false;

  // 0 metafile (and any other picture), 1 bitmap, 2 JPEG image, 3 icon.
  int32_t GraphicKind() const;
  void Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) override;
  void Print(TPvPrinter& Printer, HRGN ClipRegion) override;

 protected:
  // A copy for reading carries no picture: reading makes a new one.
  TPvGraphicObject(const TPvGraphicObject& Source);
  TPvGraphicObject& operator=(TPvGraphicObject& Source);
  void SaveBlocks(TStream& Stream) override;
  void LoadBlocks(TStream& Stream, Extended Version) override;
};

class TPvLineObject : public TPvBaseObject {
  PV_OBJECT_CLASS(TPvLineObject)
  TPvLineObject();

  uint8_t Reserved = 0;

  void Assign(const TPersistent* Source) override;
  void Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) override;
  void Print(TPvPrinter& Printer, HRGN ClipRegion) override;

 protected:
  TPvLineObject(const TPvLineObject&) = default;
  TPvLineObject& operator=(const TPvLineObject&) = default;
  void SaveBlocks(TStream& Stream) override;
  void LoadBlocks(TStream& Stream, Extended Version) override;
};

// The stream record shared by the shapes. Made directly, it keeps kind 0 and
// draws nothing.
class TPvSimpleShape : public TPvBaseObject {
  PV_OBJECT_CLASS(TPvSimpleShape)
  TPvSimpleShape() = default;

 protected:
  TPvSimpleShape(const TPvSimpleShape&) = default;
  TPvSimpleShape& operator=(const TPvSimpleShape&) = default;
  void SaveBlocks(TStream& Stream) override;
  void LoadBlocks(TStream& Stream, Extended Version) override;
};

class TPvEllipseShape : public TPvSimpleShape {
  PV_OBJECT_CLASS(TPvEllipseShape)
  TPvEllipseShape();
  void Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) override;
  void Print(TPvPrinter& Printer, HRGN ClipRegion) override;

 protected:
  TPvEllipseShape(const TPvEllipseShape&) = default;
  TPvEllipseShape& operator=(const TPvEllipseShape&) = default;
};

class TPvRectangleShape : public TPvSimpleShape {
  PV_OBJECT_CLASS(TPvRectangleShape)
  TPvRectangleShape();

  uint8_t FillMode = 0;  // 0 framed and filled, 1 filled only

  void Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) override;
  void Print(TPvPrinter& Printer, HRGN ClipRegion) override;

 protected:
  TPvRectangleShape(const TPvRectangleShape&) = default;
  TPvRectangleShape& operator=(const TPvRectangleShape&) = default;
};

class TPvRoundRectShape : public TPvSimpleShape {
  PV_OBJECT_CLASS(TPvRoundRectShape)
  TPvRoundRectShape();

  int32_t CornerWidth = 0, CornerHeight = 0;

  void Assign(const TPersistent* Source) override;
  void Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) override;
  void Print(TPvPrinter& Printer, HRGN ClipRegion) override;

 protected:
  TPvRoundRectShape(const TPvRoundRectShape&) = default;
  TPvRoundRectShape& operator=(const TPvRoundRectShape&) = default;
  void SaveBlocks(TStream& Stream) override;
  void LoadBlocks(TStream& Stream, Extended Version) override;
};

// Arc, chord and pie: the part of the ellipse in (X, Y)-(X2, Y2) between the
// radials through the start and end points. Made directly it draws nothing.
class TPvComplexShape : public TPvSimpleShape {
  PV_OBJECT_CLASS(TPvComplexShape)
  TPvComplexShape() = default;

  int32_t StartX = 0, StartY = 0, EndX = 0, EndY = 0;

  void Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) override;
  void Print(TPvPrinter& Printer, HRGN ClipRegion) override;

 protected:
  TPvComplexShape(const TPvComplexShape&) = default;
  TPvComplexShape& operator=(const TPvComplexShape&) = default;
  void SaveBlocks(TStream& Stream) override;
  void LoadBlocks(TStream& Stream, Extended Version) override;
};

class TPvArcShape : public TPvComplexShape {
  PV_OBJECT_CLASS(TPvArcShape)
  TPvArcShape();

 protected:
  TPvArcShape(const TPvArcShape&) = default;
  TPvArcShape& operator=(const TPvArcShape&) = default;
};

class TPvChordShape : public TPvComplexShape {
  PV_OBJECT_CLASS(TPvChordShape)
  TPvChordShape();

 protected:
  TPvChordShape(const TPvChordShape&) = default;
  TPvChordShape& operator=(const TPvChordShape&) = default;
};

class TPvPieShape : public TPvComplexShape {
  PV_OBJECT_CLASS(TPvPieShape)
  TPvPieShape();

 protected:
  TPvPieShape(const TPvPieShape&) = default;
  TPvPieShape& operator=(const TPvPieShape&) = default;
};

#undef PV_OBJECT_CLASS
