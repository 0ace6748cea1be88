// The small exports of the default fiscal printer: refund, card authorization, drawer, the
// default-printer question and the window of later bindings.
#include "common/export_guard.h"
#include "fiscal/jobs/printer_requests.h"
#include "fiscal/kvfprn.h"

extern "C" int32_t XPRINTFISCALPAYBACK(int32_t window, double amount) {
  return kv::GuardExport([&] { return kv::PrintFiscalPayback(window, amount); });
}

extern "C" int32_t AUTHORIZATIONCELTO(int32_t window, double amount) {
  return kv::GuardExport([&] { return kv::AuthorizeCardPayment(window, amount); });
}

extern "C" void OPENDRAWER() {
  kv::GuardExport([] { kv::OpenDefaultDrawer(); });
}

extern "C" int32_t ISDEFAULTFPRN() {
  return kv::GuardExport([] { return kv::IsDefaultFPrn(); });
}

extern "C" void TELZORSETHWND(int32_t window) {
  kv::GuardExport([&] { kv::TelzorSetHwnd(window); });
}
