// The module entry points of libkvscan.so.
#include "common/export_guard.h"
#include "devices/kvscan.h"
#include "devices/module/kvscan_main.h"

// Passes the host's start and end calls through the guard to the scan module, which runs each
// once.
extern "C" void kvscanInit(kv::ErrorClass* error, kv::IniClass* ini) {
  kv::GuardExport([&] { kv::scan::InitScanModule(error, ini); });
}

extern "C" void kvscanKill() {
  kv::GuardExport([] { kv::scan::KillScanModule(); });
}
