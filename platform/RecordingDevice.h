// A measuring device that also logs every call with its integer arguments,
// so that exact device coordinates can be checked.
#pragma once

#include <string>
#include <vector>

#include "MeasuringDevice.h"

// Add fills this by position from a braced list, so the order of the fields must stay name,
// arguments, text.
struct TDeviceCall {
  std::string Name;
  // 64 bits wide so that unsigned 32-bit flags and raster codes keep their value: 0x80000000
  // prints as 2147483648, not as a negative number.
  std::vector<long long> Args;
  std::string Text;
  // "Name(a,b,...)" or "Name(a,b,\"text\")".
  std::string ToString() const;
};

// Reading the log does not empty it, so a caller comparing one step at a time calls ClearLog
// between steps.
class TRecordingDevice : public TMeasuringDevice {
 public:
  explicit TRecordingDevice(const TDeviceCaps& Caps);

  // Grows with each recorded call until it is cleared; the entries own copies of their strings, so
  // they outlast the caller's arguments.
  std::vector<TDeviceCall> Calls;
  // Every call as a string, in order.
  std::vector<std::string> Log() const;
  // The calls of one name, as strings.
  std::vector<std::string> Log(const std::string& Name) const;
  // Forgets the records only. Selected objects, the current position and a sheet turned by ResetDC
  // stay as they are.
  void ClearLog() { Calls.clear(); }

  TPoint SetWindowOrgEx(int X, int Y) override;
  HGDIOBJ SelectObject(HGDIOBJ Object) override;
  int SelectClipRgn(HRGN Region) override;
  int SetBkMode(int Mode) override;
  TColor SetTextColor(TColor Color) override;
  TColor SetBkColor(TColor Color) override;
  void MoveToEx(int X, int Y) override;
  void LineTo(int X, int Y) override;
  void Rectangle(int X1, int Y1, int X2, int Y2) override;
  void Ellipse(int X1, int Y1, int X2, int Y2) override;
  void RoundRect(int X1, int Y1, int X2, int Y2, int W, int H) override;
  void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override;
  void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override;
  void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override;
  void Polyline(const std::vector<TPoint>& Points) override;
  void Polygon(const std::vector<TPoint>& Points) override;
  void PolyBezier(const std::vector<TPoint>& Points) override;
  void PolylineTo(const std::vector<TPoint>& Points) override;
  void PolyBezierTo(const std::vector<TPoint>& Points) override;
  void FillRect(const TRect& R, HBRUSH Brush) override;
  void TextOut(int X, int Y, const std::string& Text) override;
  // Unlike TextOut, which is only logged, this also runs the measuring base method and returns its
  // result.
  int DrawText(const std::string& Text, TRect& R, uint32_t Flags) override;
  void BeginPath() override;
  void EndPath() override;
  // Only logged, whereas BeginPath and EndPath are passed on to the base class as well.
  void FillPath() override;
  void StretchDIBits(int DestX, int DestY, int DestW, int DestH, int SrcX, int SrcY, int SrcW,
                     int SrcH, const TBitmap& Bitmap, uint32_t Rop) override;
  void PlayEnhMetaFile(const TMetafile& Metafile, const TRect& R) override;
  int StartPage() override;
  int EndPage() override;
  // Turning the sheet swaps the device's widths and heights and offsets.
  bool ResetDC(const TDevMode& DevMode) override;

 private:
  // Takes Args by value so that a list built for the call can be moved into the record without
  // another copy.
  void Add(const std::string& Name, std::vector<long long> Args, const std::string& Text = {});
  void AddPoints(const std::string& Name, const std::vector<TPoint>& Points);
};
