#pragma once
// The payment of a receipt: the silent payment SumDocForBill, and the totals of the bill with
// the amounts of each payment form.
#include <cstdint>
#include <optional>
#include <string>

#include "common/fprn_records.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/due.h"
#include "fiscal/receipts/positions.h"
#include "common/decimal.h"

namespace kv::receipt {

// The silent payment: the due, the amount paid and no change. 0 when the database's own sum
// failed (shown as its stop message): the receipt must not go on with a due it does not know.
uint8_t SumDocForBill(double& due, double& paid, double& change, int32_t advanceMode, int32_t givenDue,
                                int32_t invoiceMode);

struct PaymentResult {
  Decimal due;
  Decimal paid;
  Decimal change;
};

// The totals of the bill from the payment, its payment lines by the mapping.
BILL_TOTAL BuildBillTotal(const SalesDocument& doc, const FPrnClass& device, const ReceiptSums& sums,
                          Decimal lastRabat2, const PaymentResult& payment, bool advanceMode, bool marked,
                          const std::string& receiptNumber, PaymentMapping mapping = PaymentMapping::Full);

// What the cashier settled in the end-of-bill window of the document being issued.
struct IssuedPayment {
  Decimal due;
  Decimal paid;  // cash and card
  Decimal change;
  Decimal card;
};

// The totals of the document being issued, with what they change in the document.
struct IssuedBill {
  BILL_TOTAL total{};
  std::optional<Decimal> cashPaid;  // ZAPLACONO_GOTOWKA after a card payment
  double payer = 0;                 // ID_PLATNIKA
};

// The totals, payment lines, payer and discount of the document being issued (the buffer as
// the window left it): the due from the window, the gross value from the document, the card
// amount the cashier entered. A form holding "karta" is paid as a card and printed as
// "karta kredytowa". Throws DecimalOverflow for an amount beyond range.
IssuedBill BuildIssuedBillTotal(const SalesDocument& doc, const FPrnClass& device, const ReceiptSums& sums,
                                const IssuedPayment& payment);

// Writes the payer and the cash paid into the thread's DOKUMENT_HANDLOWY buffer, for the
// approval to store.
void WriteIssuedPayment(const IssuedBill& bill);

}  // namespace kv::receipt
