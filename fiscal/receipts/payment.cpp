#include "fiscal/receipts/payment.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "common/krvrun.h"
#include "common/text.h"

namespace kv::receipt {

uint8_t SumDocForBill(double& due, double& paid, double& change, int32_t advanceMode, int32_t givenDue,
                      int32_t /*invoiceMode*/) {
  const std::optional<Decimal> given = Decimal::TryFromDouble(due);
  if (!given) {
    MSG_OSTRZEZENIE(kAmountOutOfRangeText);
    return 0;
  }
  const std::optional<Decimal> decided = PaymentDue(CurrentDocument(), *given, advanceMode != 0, givenDue == 1);
  if (!decided) return 0;
  due = paid = decided->ToDouble();
  change = 0;
  return 1;
}

namespace {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

double Amount(Decimal value) { return value.Round(2).ToDouble(); }

// A card payment: the document's cash part first, the card never above the due.
void CardRule(BILL_TOTAL& t, const SalesDocument& doc, const PaymentResult& p) {
  Decimal card = p.paid, cash;
  if (doc.cashPaid > Decimal()) {
    cash = doc.cashPaid;
    card = p.paid - cash;
    if (card > p.due) {
      card = p.due;
      cash = p.paid - p.due;
    }
  }
  t.NCARD = Amount(card);
  t.NCASH = Amount(cash);
}

void PaymentAmounts(BILL_TOTAL& t, const SalesDocument& doc, const FPrnClass& device, const PaymentResult& p) {
  const std::string form = doc.PaymentForm();
  if (form == "gotówka") {
    t.NCASH = Amount(p.paid);
  } else if (form == "kredyt gotówkowy") {
    t.NCOUPON = Amount(p.paid);
  } else if (form == "przelew") {
    if (device.AcceptsTransferPayment(form) == 1) CardRule(t, doc, p);
  } else if (form == "karta kredytowa") {
    CardRule(t, doc, p);
  } else if (form == "czek") {
    t.NCHECK = Amount(p.paid);
  } else if (form == "akredytywa" || form == "sprzedaż ratalna" || form == "przekaz pocztowy" ||
             form == "zaliczenie pocztowe") {
    // paid outside the printer
  } else if (AsciiLower(form).find("karta") != std::string::npos) {
    CardRule(t, doc, p);
    PutCString(t.CPAYMENT, "karta kredytowa");
  }
}

}  // namespace

BILL_TOTAL BuildBillTotal(const SalesDocument& doc, const FPrnClass& device, const ReceiptSums& sums,
                          Decimal lastRabat2, const PaymentResult& payment, bool advanceMode, bool marked,
                          const std::string& receiptNumber) {
  BILL_TOTAL t{};
  const Decimal discount = advanceMode ? Decimal() : lastRabat2;
  t.NDISCOUNT = Amount(discount.Abs());
  t.NMODE = discount == Decimal() ? 0 : discount > Decimal() ? 4 : 2;

  Decimal d = doc.gross;
  if (doc.NetPriced() || marked || (doc.SettlesItsOwnAdvances() && !advanceMode)) d = payment.due;
  d = d.Round(2);
  const Decimal e = (discount != Decimal() ? sums.S2 : payment.due).Round(2);
  if (sums.A != Decimal() || sums.B != Decimal()) {
    t.NTOTAL = Amount(e - sums.A + sums.B);
    t.NXTOTAL = Amount(d - sums.A + sums.B);
    t.NPAYOUT = Amount(sums.A);
    t.NPAYBACK = Amount(sums.B);
  } else {
    t.NTOTAL = Amount(e);
    t.NXTOTAL = Amount(d);
  }
  PutCString(t.CPAYMENT, doc.PaymentForm());
  PutCString(t.CNOBILL, receiptNumber);
  t.NCHANGE = Amount(payment.change);
  PaymentAmounts(t, doc, device, payment);
  return t;
}

}  // namespace kv::receipt
