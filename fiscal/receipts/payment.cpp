#include "fiscal/receipts/payment.h"

#include <cctype>
#include <functional>
#include <optional>
#include <string_view>

#include "common/krvrun.h"
#include "common/temra_files.h"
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

// The amounts of each payment form: the amount paid in cash, coupon or cheque, the card rule for
// a card (and a transfer where the printer takes it as one); a form holding "karta" is a card
// printed as "karta kredytowa".
void PaymentLines(BILL_TOTAL& t, const std::string& form, const FPrnClass& device, Decimal paid,
                  const std::function<void()>& cardRule) {
  if (form == "gotówka") {
    t.NCASH = Amount(paid);
  } else if (form == "kredyt gotówkowy") {
    t.NCOUPON = Amount(paid);
  } else if (form == "przelew") {
    if (device.AcceptsTransferPayment(form) == 1) cardRule();
  } else if (form == "karta kredytowa") {
    cardRule();
  } else if (form == "czek") {
    t.NCHECK = Amount(paid);
  } else if (form == "akredytywa" || form == "sprzedaż ratalna" || form == "przekaz pocztowy" ||
             form == "zaliczenie pocztowe") {
    // paid outside the printer
  } else if (AsciiLower(form).find("karta") != std::string::npos) {
    cardRule();
    PutCString(t.CPAYMENT, "karta kredytowa");
  }
}

// The reduced mapping: cash, credit, card and cheque; every other form pays outside the printer.
void ReducedPaymentLines(BILL_TOTAL& t, const std::string& form, Decimal paid, const std::function<void()>& cardRule) {
  if (form == "gotówka") t.NCASH = Amount(paid);
  else if (form == "kredyt gotówkowy") t.NCOUPON = Amount(paid);
  else if (form == "karta kredytowa") cardRule();
  else if (form == "czek") t.NCHECK = Amount(paid);
}

void PaymentAmounts(BILL_TOTAL& t, const SalesDocument& doc, const FPrnClass& device, const PaymentResult& p,
                    PaymentMapping mapping) {
  const auto cardRule = [&] { CardRule(t, doc, p); };
  if (mapping == PaymentMapping::Reduced)
    ReducedPaymentLines(t, doc.PaymentForm(), p.paid, cardRule);
  else
    PaymentLines(t, doc.PaymentForm(), device, p.paid, cardRule);
}

// The bill's totals before and after discount; the packaging deposits move both: those taken
// are paid out, those returned paid back.
void Totals(BILL_TOTAL& t, Decimal total, Decimal xtotal, const ReceiptSums& sums) {
  t.NTOTAL = Amount(total - sums.A + sums.B);
  t.NXTOTAL = Amount(xtotal - sums.A + sums.B);
  t.NPAYOUT = Amount(sums.A);
  t.NPAYBACK = Amount(sums.B);
}

// The card rule of the document being issued: the card as entered, the rest in cash.
void IssuedCardRule(IssuedBill& b, const IssuedPayment& p) {
  b.total.NCARD = Amount(p.card);
  const Decimal cash = p.paid - p.card;
  b.total.NCASH = Amount(cash);
  b.cashPaid = b.total.NCASH == 0 ? Decimal() : Decimal::FromDouble(b.total.NCASH) - p.change;
}


// The configured payer of credit, card and instalment sales, else the document's own, else its
// contractor.
double IssuedPayer(const SalesDocument& doc, const std::string& form) {
  const char* key = form == "kredyt gotówkowy"   ? "PłatnikKredyt"
                    : form == "karta kredytowa"  ? "PłatnikKarta"
                    : form == "sprzedaż ratalna" ? "PłatnikSprzRat"
                                                 : nullptr;
  if (key) {
    const std::optional<Decimal> configured = Decimal::Parse(Trim(POBIERZPARAMKONF(key, "s")));
    const int64_t whole = configured ? configured->Truncate(0).Units() / Decimal::kScale : 0;
    if (whole != 0) return static_cast<double>(whole);
  }
  return doc.payer == 0 ? doc.contractor : doc.payer;
}

}  // namespace

IssuedBill BuildIssuedBillTotal(const SalesDocument& doc, const FPrnClass& device, const ReceiptSums& sums,
                                const IssuedPayment& payment) {
  IssuedBill b;
  BILL_TOTAL& t = b.total;
  const Decimal g = doc.gross.Round(2), d = payment.due.Round(2);
  Totals(t, d, g, sums);
  const std::string form = doc.PaymentForm();
  PutCString(t.CPAYMENT, form);
  PaymentLines(t, form, device, payment.paid, [&] { IssuedCardRule(b, payment); });
  b.payer = IssuedPayer(doc, form);
  t.NCHANGE = Amount(payment.change);
  t.NDISCOUNT = Amount(doc.discount.Abs());
  t.NMODE = doc.discount == Decimal() ? 0 : doc.discount > Decimal() ? 4 : 2;
  return b;
}

void WriteIssuedPayment(const IssuedBill& bill) {
  RecordBuffer& r = DOKUMENT_HANDLOWY().Record();
  r.SetReal("ID_PLATNIKA", bill.payer);
  if (bill.cashPaid) r.SetReal("ZAPLACONO_GOTOWKA", bill.cashPaid->ToDouble());
}

BILL_TOTAL BuildBillTotal(const SalesDocument& doc, const FPrnClass& device, const ReceiptSums& sums,
                          Decimal lastRabat2, const PaymentResult& payment, bool advanceMode, bool marked,
                          const std::string& receiptNumber, PaymentMapping mapping) {
  BILL_TOTAL t{};
  const Decimal discount = advanceMode ? Decimal() : lastRabat2;
  t.NDISCOUNT = Amount(discount.Abs());
  t.NMODE = discount == Decimal() ? 0 : discount > Decimal() ? 4 : 2;

  Decimal d = doc.gross;
  if (doc.NetPriced() || marked || (doc.SettlesItsOwnAdvances() && !advanceMode)) d = payment.due;
  d = d.Round(2);
  const Decimal e = (discount != Decimal() ? sums.S2 : payment.due).Round(2);
  Totals(t, e, d, sums);
  PutCString(t.CPAYMENT, doc.PaymentForm());
  PutCString(t.CNOBILL, receiptNumber);
  t.NCHANGE = Amount(payment.change);
  PaymentAmounts(t, doc, device, payment, mapping);
  return t;
}

}  // namespace kv::receipt
