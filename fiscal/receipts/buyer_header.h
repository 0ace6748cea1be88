#pragma once
// The buyer in the receipt header of the printers that print it: the document's contractor,
// when it has a tax number.
#include "fiscal/device/fprn_class.h"
#include "fiscal/receipts/document.h"

namespace kv::receipt {

bool PrintsBuyerLines(const FPrnClass& device);

// Replaces the device's header by the buyer's lines when the contractor has a tax number;
// false after a failed look-up was shown.
bool PutBuyerInHeader(FPrnClass& device, const SalesDocument& doc);

}  // namespace kv::receipt
