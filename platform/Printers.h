// The application-wide printer: the installed printers, the current one and
// a device to measure with for it. Drivers supply the printers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Device.h"
#include "SysBase.h"

// One installed printer as a driver presents it.
class TPrinterDriver : public TObject {
 public:
  virtual std::string Name() const = 0;
  // Resolution, sheet and printable area for the printer's current settings.
  virtual TDeviceCaps Caps() const = 0;
};

// A printer that exists only for tests and scripts, with the caps they set.
class TSimulatedPrinterDriver : public TPrinterDriver {
 public:
  TSimulatedPrinterDriver(std::string AName, const TDeviceCaps& ACaps)
      : FName(std::move(AName)), FCaps(ACaps) {}
  std::string Name() const override { return FName; }
  TDeviceCaps Caps() const override { return FCaps; }
  void SetCaps(const TDeviceCaps& Value) { FCaps = Value; }
  // Letter at 600 dpi: sheet 5100 x 6600, printable 4800 x 6300 at offset 150.
  static TDeviceCaps Letter600();

 private:
  std::string FName;
  TDeviceCaps FCaps;
};

class TPrinter : public TObject {
 public:
  TPrinter();
  ~TPrinter() override;

  // Names of the installed printers.
  std::vector<std::string> Printers() const;
  // The current printer's index; -1 when there is none.
  int PrinterIndex() const { return FIndex; }
  void SetPrinterIndex(int Index);
  // The current printer's device for measuring and layout. Fails with
  // "There is no default printer currently selected" without printers.
  TDevice* Handle();
  TPrinterDriver* Driver() const;

  // Replaces the installed printers; the first becomes current.
  void SetDrivers(std::vector<std::unique_ptr<TPrinterDriver>> Drivers);

 private:
  std::vector<std::unique_ptr<TPrinterDriver>> FDrivers;
  int FIndex = -1;
  std::unique_ptr<TDevice> FInfo;
  TDeviceCaps FInfoCaps;
};

TPrinter* Printer();
