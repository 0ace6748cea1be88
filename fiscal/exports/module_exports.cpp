// The module entry points of libkvfprn.so.
#include "common/export_guard.h"
#include "fiscal/kvfprn.h"
#include "fiscal/module/kvfprn_main.h"

// Both pointers go on to InitFPrnModule as they came, null included; no ownership is taken here.
extern "C" void kvfprnInit(kv::ErrorClass* error, kv::IniClass* ini) {
  kv::GuardExport([&] { kv::InitFPrnModule(error, ini); });
}

extern "C" void kvfprnKill() {
  kv::GuardExport([] { kv::KillFPrnModule(); });
}
