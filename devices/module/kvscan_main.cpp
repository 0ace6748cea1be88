#include "devices/module/kvscan_main.h"

#include <mutex>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "devices/barcode/weighed_codes.h"

namespace kv::scan {
namespace {

// The library's load builds its objects and starts with no weighted-barcode definitions; its
// unload releases both.
struct ScanModule {
  ScanModule() { ClearWeighedCodeQueue(); }
  ~ScanModule() { FreeWeighedCodeQueue(); }
  ScanModule(const ScanModule&) = delete;
  ScanModule& operator=(const ScanModule&) = delete;
  LibraryObjects objects;
};

LibraryObjects& Objects() {
  static ScanModule module;
  return module.objects;
}

// The calling thread's error-status object, bound to the own error object.
ThreadErrorStatus& ThisThread() {
  thread_local ThreadErrorStatus status(Objects().OwnError());
  return status;
}

void Init(ErrorClass* error, IniClass* settings) {
  LibraryObjects& objects = ScanLibrary();
  objects.Adopt(error, settings);
  for (const char* table : kScanInitTables) SetTableErrorObject(table, objects.CurrentError());
  temraInit(error, settings);
  krvrunInit(error, settings);
}

void Kill() {
  temraKill();
  krvrunKill();
}

}  // namespace

LibraryObjects& ScanLibrary() {
  LibraryObjects& objects = Objects();
  ThisThread();
  return objects;
}

ErrorClass* CurrentErrorObject() { return ScanLibrary().CurrentError(); }
IniClass* CurrentSettingsObject() { return ScanLibrary().CurrentSettings(); }

void InitScanModule(ErrorClass* error, IniClass* settings) {
  ScanLibrary().InitOnce([&] { Init(error, settings); });
}

void KillScanModule() { ScanLibrary().KillOnce([] { Kill(); }); }

}  // namespace kv::scan
