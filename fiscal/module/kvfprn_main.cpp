#include "fiscal/module/kvfprn_main.h"

#include "common/krvrun.h"
#include "common/lemvor.h"
#include "common/temra_files.h"
#include "devices/kvscan.h"
#include "fiscal/jobs/fprn_callbacks.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/jobs/fprn_waitdlg.h"
#include "fiscaladmin/windows/printer_list.h"

namespace kv {
namespace {

// The load of the library: its own objects, the module's two device objects, the empty VAT
// collection.
struct FPrnModule {
  FPrnModule() {
    DefaultFPrnFound();  // builds the default printer's cache
    xpos.device.Construct();
    FPrnClearVatItems();
  }
  ~FPrnModule() {
    FPrnFreeVatItems();
  }
  scan::LibraryObjects objects;
  ModuleDevice xpos;
};

FPrnModule& Module() {
  static FPrnModule module;
  return module;
}

scan::ThreadErrorStatus& ThisThread() {
  thread_local scan::ThreadErrorStatus status(Module().objects.OwnError());
  return status;
}

void Init(ErrorClass* error, IniClass* settings) {
  scan::LibraryObjects& objects = FPrnLibrary();
  objects.Adopt(error, settings);
  for (const char* table : kFPrnInitTables) SetTableErrorObject(table, objects.CurrentError());
  temraInit(error, settings);
  kvscanInit(error, settings);
  krvrunInit(error, settings);
  lemvorInit(error, settings);
}

// How long the libraries wait for an open printer list to close before they stop under it.
constexpr std::chrono::seconds kPrinterListBound{10};

void Kill() {
  StopPrinterList(kPrinterListBound);
  temraKill();
  kvscanKill();
  krvrunKill();
  lemvorKill();
}

}  // namespace

scan::LibraryObjects& FPrnLibrary() {
  FPrnModule& module = Module();
  ThisThread();
  return module.objects;
}

ErrorClass* FPrnCurrentError() { return FPrnLibrary().CurrentError(); }
IniClass* FPrnCurrentSettings() { return FPrnLibrary().CurrentSettings(); }

void InitFPrnModule(ErrorClass* error, IniClass* settings) {
  FPrnLibrary().InitOnce([&] { Init(error, settings); });
}

void KillFPrnModule() { FPrnLibrary().KillOnce([] { Kill(); }); }

ModuleDevice& XPosDevice() {
  FPrnLibrary();
  return Module().xpos;
}

}  // namespace kv
