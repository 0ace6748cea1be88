#pragma once
// The payment of a receipt: the silent payment SumDocForBill, and the totals of the bill with
// the amounts of each payment form.
#include <cstdint>
#include <string>

#include "common/fprn_records.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/due.h"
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

// The totals of the bill from the payment.
BILL_TOTAL BuildBillTotal(const SalesDocument& doc, const FPrnClass& device, const ReceiptSums& sums,
                                    Decimal lastRabat2, const PaymentResult& payment, bool advanceMode, bool marked,
                                    const std::string& receiptNumber);

}  // namespace kv::receipt
