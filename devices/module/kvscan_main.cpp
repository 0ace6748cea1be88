#include "devices/module/kvscan_main.h"

#include <mutex>

#include "common/krvrun.h"
#include "common/temra_files.h"

namespace kv::scan {
namespace {

LibraryObjects& Objects() {
  static LibraryObjects objects;
  return objects;
}

// The calling thread's error-status object, bound to the own error object.
ThreadErrorStatus& ThisThread() {
  thread_local ThreadErrorStatus status(Objects().OwnError());
  return status;
}

std::once_flag& InitDone() {
  static std::once_flag flag;
  return flag;
}

std::once_flag& KillDone() {
  static std::once_flag flag;
  return flag;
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

void RunInit(ErrorClass* error, IniClass* settings) {
  RunEntryPointOnce(InitDone(), [&] { Init(error, settings); });
}

void RunKill() { RunEntryPointOnce(KillDone(), [] { Kill(); }); }

}  // namespace

LibraryObjects& ScanLibrary() {
  LibraryObjects& objects = Objects();
  ThisThread();
  return objects;
}

ErrorClass* CurrentErrorObject() { return ScanLibrary().CurrentError(); }
IniClass* CurrentSettingsObject() { return ScanLibrary().CurrentSettings(); }

}  // namespace kv::scan

extern "C" void kvscanInit(kv::ErrorClass* error, kv::IniClass* ini) { kv::scan::RunInit(error, ini); }

extern "C" void kvscanKill() { kv::scan::RunKill(); }
