// The device administration window of this computer.
#include "common/export_guard.h"
#include "devices/kvscan.h"
#include "devices/windows/device_admin.h"

extern "C" void COMPORT_BRW() {
  kv::GuardExport([] { kv::scan::AdminComPort(); });
}
