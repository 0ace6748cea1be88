// The invoice exports.
#include "common/export_guard.h"
#include "fiscal/kvfprn.h"
#include "fiscal/receipts/invoice.h"

extern "C" int32_t ISINVOICEFPRN() {
  return kv::GuardExport([] { return kv::IsInvoiceFPrn(); });
}

// The lambda borrows both arguments by reference, so it has to run before this function returns,
// never later.
extern "C" int32_t XPRINTFISCALINVOICE(int32_t window, int32_t documentId) {
  return kv::GuardExport([&] { return kv::PrintFiscalInvoice(window, documentId); });
}
