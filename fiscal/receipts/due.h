#pragma once
// The sums a receipt's positions add up to, and the due: what the database's own procedure
// sums, what the payment is asked for, and what the receipt hands to the payment.
#include <functional>
#include <optional>

#include "fiscal/receipts/document.h"
#include "common/decimal.h"

namespace kv::receipt {

inline constexpr const char* kAmountOutOfRangeText = "Kwota poza zakresem - brak możliwości fiskalizacji dokumentu!";

// What the conversion of one document's positions adds up to.
struct ReceiptSums {
  Decimal S1;  // gross of all lines
  Decimal S2;  // gross after discounts
  Decimal A;   // deposits of packaging lines printed as items
  Decimal B;   // deposits of the other packaging lines
};

// Runs a step that works out amounts; an amount beyond the decimal's range (DecimalOverflow)
// ends it with kAmountOutOfRangeText shown and answers false.
bool WithinAmountRange(const std::function<bool()>& step);

// The totals the bill is closed with, worked out from the sums the positions gave and the
// document's gross value: true, or DecimalOverflow thrown when one of them is beyond range
// (for WithinAmountRange), so that a receipt that could not be closed is refused before
// anything is printed.
bool TotalsInRange(const SalesDocument& doc, const ReceiptSums& sums);

// The document's due as the database's own procedure sums it ("Call WX_SumujDokumentHandlowy"):
// the second column of its first row. A failure is shown as the runtime's stop message and
// answers nullopt.
std::optional<Decimal> SumStoredDocument(const SalesDocument& doc);

// The due the payment takes, for the silent payment and the end-of-bill window alike: a
// document settling its own advances (outside advance mode) is summed by the database; a
// net-priced document or a given due keeps the caller's due; any other document is due its
// gross value. nullopt when the database's sum failed (already shown).
std::optional<Decimal> PaymentDue(const SalesDocument& doc, Decimal callersDue, bool advanceMode,
                                            bool givenDue);

// The due a receipt hands to the payment: the gross value, or the printed sums for a
// net-priced or marked document, or S1 in advance mode.
Decimal ReceiptDue(const SalesDocument& doc, const ReceiptSums& sums, bool advanceMode, bool marked);

}  // namespace kv::receipt
