#include "devices/kvscan_main.h"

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

// The bodies of the exports: a handler inside an export under a quoted label would get a cold
// part the assembler cannot name, and nothing may leave a C export.
[[gnu::noinline]] void RunInit(ErrorClass* error, IniClass* settings) noexcept {
  try {
    std::call_once(InitDone(), [&] { Init(error, settings); });
  } catch (...) {
  }
}

[[gnu::noinline]] void RunKill() noexcept {
  try {
    std::call_once(KillDone(), [] { Kill(); });
  } catch (...) {
  }
}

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
