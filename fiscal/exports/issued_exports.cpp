// The exports of the receipt of the document being issued: at the till, and item by item.
#include "common/export_guard.h"
#include "fiscal/kvfprn.h"
#include "fiscal/receipts/receipt_issued.h"
#include "fiscal/receipts/receipt_pos.h"

extern "C" int32_t PRINTFISCALBILL(int32_t window, int16_t /*unused*/) {
  return kv::GuardExport([&] { return kv::PrintIssuedBill(window); });
}

extern "C" int32_t XPOS_PRINTITEM(int32_t window, const BILL_ITEM* line, int32_t first) {
  return kv::GuardExport([&] { return kv::XPosPrintItem(window, line, first); });
}

extern "C" int32_t XPOS_ENDBILL(int32_t window, int16_t /*unused*/) {
  return kv::GuardExport([&] { return kv::XPosEndBill(window); });
}

extern "C" int32_t XPOS_CANCELBILL(int32_t window, int16_t /*unused*/) {
  return kv::GuardExport([&] { return kv::XPosCancelBill(window); });
}
