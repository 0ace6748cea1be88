// The exports of the printer administration: the printer list, started on its own thread.
#include "common/export_guard.h"
#include "fiscal/kvfprn.h"
#include "fiscaladmin/windows/printer_list.h"

extern "C" void FPRNSETUP() {
  kv::GuardExport([] { kv::StartPrinterList(0); });
}

extern "C" void FPRNUSERMODE() {
  kv::GuardExport([] { kv::StartPrinterList(1); });
}
