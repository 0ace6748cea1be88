#pragma once
// The buyer in the receipt header of the printers that print it: the document's contractor,
// when it has a tax number. The invoice prints the same lines in its header and footer.
#include <optional>
#include <string>

#include "fiscal/device/fprn_class.h"
#include "fiscal/receipts/document.h"

namespace kv::receipt {

bool PrintsBuyerLines(const FPrnClass& device);

// Replaces the device's header by the buyer's lines when the contractor has a tax number;
// false after a failed look-up was shown.
bool PutBuyerInHeader(FPrnClass& device, const SalesDocument& doc);

// The contractor's texts, without surrounding blanks; all empty when it has no row.
struct Buyer {
  std::string shortName;
  std::string fullName;
  std::string taxNumber;
  std::string postalCode;
  std::string town;
  std::string street;
};
// The document's contractor; nullopt after a failed look-up was shown. The result is closed.
std::optional<Buyer> ReadBuyer(const SalesDocument& doc);

// Header lines 2 to 5: tax number, name, address, due date and payment form (the thread's
// document). Line 1 and the count are the caller's.
void PutBuyerHeaderLines(FPrnClass& device, const Buyer& buyer);
// The six footer lines: short and full name, street, town with postal code, tax number, empty.
void PutBuyerFooterLines(FPrnClass& device, const Buyer& buyer);

}  // namespace kv::receipt
