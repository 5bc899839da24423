// Set-ups that tests share for the application-wide printer and other global
// hooks. Each is undone when its scope ends, also when an assertion returns
// early, so no test leaves a printer, a dialog answer or a setting behind.
#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Printers.h"
#include "RecordingDevice.h"

// Sets a global (e.g. TPrintDialog::Runner) for the scope; puts back what was
// there before.
template <typename T>
class TScopedValue {
 public:
  TScopedValue(T& Target, T Value) : FTarget(Target), FSaved(std::move(Target)) {
    FTarget = std::move(Value);
  }
  ~TScopedValue() { FTarget = std::move(FSaved); }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

 private:
  T& FTarget;
  T FSaved;
};

// Sets an environment variable for the scope.
class TScopedEnvironment {
 public:
  TScopedEnvironment(const char* Name, const QByteArray& Value) : FName(Name) {
    if (qEnvironmentVariableIsSet(Name)) FSaved = qgetenv(Name);
    qputenv(Name, Value);
  }
  ~TScopedEnvironment() {
    if (FSaved)
      qputenv(FName, *FSaved);
    else
      qunsetenv(FName);
  }
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

 private:
  const char* FName;
  std::optional<QByteArray> FSaved;
};

// Simulated printers as the only installed printers of Printer(), the first
// one current. At scope end an open job is dropped, the print dialog's and
// the job reports' hooks are cleared and no printer is left installed.
class TSimulatedPrinters {
 public:
  explicit TSimulatedPrinters(const TDeviceCaps& Caps = TSimulatedPrinterDriver::Letter600(),
                              uint32_t Fields = TSimulatedPrinterDriver::AllFields,
                              const std::vector<std::string>& Names = {"Simulated"}) {
    Install(Caps, Fields, Names);
  }
  ~TSimulatedPrinters() {
    TPrinter& printer = *Printer();
    if (printer.Printing()) printer.Abort();
    printer.SetDrivers({});
    printer.OnJobStatus = nullptr;
  }
  TSimulatedPrinters(const TSimulatedPrinters&) = delete;
  TSimulatedPrinters& operator=(const TSimulatedPrinters&) = delete;

  // Replaces the printers installed so far.
  void Install(const TDeviceCaps& Caps, uint32_t Fields = TSimulatedPrinterDriver::AllFields,
               const std::vector<std::string>& Names = {"Simulated"}) {
    if (Printer()->Printing()) Printer()->Abort();
    FDrivers.clear();
    std::vector<std::unique_ptr<TPrinterDriver>> drivers;
    for (const auto& name : Names) {
      auto d = std::make_unique<TSimulatedPrinterDriver>(name, Caps, Fields);
      FDrivers.push_back(d.get());
      drivers.push_back(std::move(d));
    }
    Printer()->SetDrivers(std::move(drivers));
  }

  TSimulatedPrinterDriver* Driver(size_t Index = 0) const { return FDrivers.at(Index); }
  // The recording device of the driver's last job.
  TRecordingDevice& Job(size_t Index = 0) const { return *Driver(Index)->Jobs.back().Device; }

 private:
  std::vector<TSimulatedPrinterDriver*> FDrivers;
  TScopedValue<std::function<bool(TPrinter&)>> FDialog{TPrintDialog::Runner, nullptr};
};
