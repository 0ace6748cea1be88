// The receipt exports.
#include "common/export_guard.h"
#include "fiscal/kvfprn.h"
#include "fiscal/receipts/background_print.h"
#include "fiscal/receipts/receipt_silent.h"
#include "fiscal/receipts/receipt_stored.h"

extern "C" int32_t XPRINTFISCALBILL(int32_t window, int32_t documentId) {
  return kv::GuardExport([&] { return kv::PrintStoredBill(window, documentId); });
}

// Mode 2 prints the queue in the background window; every other mode the marked invoices.
extern "C" void FPRNFROMDOCH(uint32_t mode) {
  kv::GuardExport([&] {
    if (mode == 2)
      kv::PrintQueuedInBackground();
    else
      kv::PrintMarkedInvoices();
  });
}
