// The due, the totals of the bill by payment form, and the silent payment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/receipts/document.h"
#include "fiscal/receipts/due.h"
#include "fiscal/receipts/payment.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv {
namespace {

using receipt::ReceiptSums;
using testing::D;
using testing::Printer;

// ---- the due and the totals

receipt::SalesDocument Doc(const char* form, const char* gross) {
  // Built in memory only, with no row in the database. The amount is given as text, so D makes a
  // decimal of it without passing through a double. Pricing is gross unless a test changes it.
  receipt::SalesDocument d;
  d.id = 50;
  d.paymentForm = form;
  d.gross = D(gross);
  d.pricingBasis = "Brutto";
  return d;
}

TEST(ReceiptDue, GrossValueUnlessNetPricedOrMarked) {
  // The gross value and the two sums all differ (100.00, 100.02, 95.50), so each result tells
  // which of them was used.
  ReceiptSums sums{D("100.02"), D("95.50"), {}, {}};
  receipt::SalesDocument doc = Doc("gotówka", "100.00");
  EXPECT_EQ(receipt::ReceiptDue(doc, sums, false, false), D("100.00"));
  EXPECT_EQ(receipt::ReceiptDue(doc, sums, false, true), D("95.50"));
  // The third argument turns the due to the first sum, even for a gross-priced document.
  EXPECT_EQ(receipt::ReceiptDue(doc, sums, true, false), D("100.02"));
  doc.pricingBasis = "Netto";
  EXPECT_EQ(receipt::ReceiptDue(doc, sums, false, false), D("95.50"));
  // With equal sums a net-priced document gives 100.02, so the due still comes from the sums and
  // not from the gross value of 100.00.
  sums.S2 = sums.S1;
  EXPECT_EQ(receipt::ReceiptDue(doc, sums, false, false), D("100.02"));
}

struct TotalCase {
  const char* name;
  const char* form;
  uint32_t printerType;
  const char* cashPaid;  // of the document
  const char* paid;
  // What the printer is told was paid by each means. Paid amounts that fit none of them leave all
  // four at 0.
  double cash, card, check, coupon;
  const char* printedForm;
};

// Lets GoogleTest show the case by name in a failure instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TotalCase& c) { return os << c.name; }

// Cash takes the whole amount paid, 100 against a due of 80. For a card, the document's cash part
// is taken off first: 80 - 30 = 50 on the card. The card is then capped at the due: 100 - 10 = 90
// becomes 80, and the remaining 20 is cash. A cash credit goes to the coupon field. A transfer
// counts as a card on type 204 but not on 202. Another form that mentions a card is treated as a
// credit card and printed under that name.
const TotalCase kTotalCases[] = {
    {"Cash", "gotówka", 202, "0", "100", 100, 0, 0, 0, "gotówka"},
    {"CashCredit", "kredyt gotówkowy", 202, "0", "80", 0, 0, 0, 80, "kredyt gotówkowy"},
    {"Cheque", "czek", 202, "0", "80", 0, 0, 80, 0, "czek"},
    {"Card", "karta kredytowa", 202, "0", "80", 0, 80, 0, 0, "karta kredytowa"},
    {"CardWithACashPart", "karta kredytowa", 202, "30", "80", 30, 50, 0, 0, "karta kredytowa"},
    {"CardNeverAboveTheDue", "karta kredytowa", 202, "10", "100", 20, 80, 0, 0, "karta kredytowa"},
    {"TransferOnAPrinterThatTakesItAsCard", "przelew", 204, "0", "80", 0, 80, 0, 0, "przelew"},
    {"TransferElsewherePaysNothingHere", "przelew", 202, "0", "80", 0, 0, 0, 0, "przelew"},
    {"LetterOfCredit", "akredytywa", 202, "0", "80", 0, 0, 0, 0, "akredytywa"},
    {"InstalmentSale", "sprzedaż ratalna", 202, "0", "80", 0, 0, 0, 0, "sprzedaż ratalna"},
    {"AnyCardInAnyCase", "Karta Visa", 202, "0", "80", 0, 80, 0, 0, "karta kredytowa"},
    {"UnknownForm", "bon", 202, "0", "80", 0, 0, 0, 0, "bon"},
};

class Totals : public ::testing::TestWithParam<TotalCase> {};

TEST_P(Totals, PaymentAmountsByForm) {
  const TotalCase& c = GetParam();
  receipt::SalesDocument doc = Doc(c.form, "80");
  doc.cashPaid = D(c.cashPaid);
  const FPrnClass printer = Printer(c.printerType);
  // Both sums equal the due, so no difference between them can reach the totals.
  ReceiptSums sums{D("80"), D("80"), {}, {}};
  // The order is due, paid, change.
  const receipt::PaymentResult pay{D("80"), D(c.paid), D("0")};
  // The empty argument after the sums stands where the document discount goes; the Totals test for
  // deposits passes -5 there.
  const BILL_TOTAL t = receipt::BuildBillTotal(doc, printer, sums, {}, pay, false, false, "PAR/1");
  EXPECT_EQ(t.NCASH, c.cash);
  EXPECT_EQ(t.NCARD, c.card);
  EXPECT_EQ(t.NCHECK, c.check);
  EXPECT_EQ(t.NCOUPON, c.coupon);
  EXPECT_EQ(GetCString(t.CPAYMENT), c.printedForm);
  EXPECT_EQ(GetCString(t.CNOBILL), "PAR/1");
  // The total follows the due and is the same for every form, including those that pay nothing on
  // the printer.
  EXPECT_EQ(t.NTOTAL, 80);
  EXPECT_EQ(t.NXTOTAL, 80);
}

INSTANTIATE_TEST_SUITE_P(Forms, Totals, ::testing::ValuesIn(kTotalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The reduced mapping of the receipts printed without a cashier: a transfer on a printer that
// takes it, or a form that only mentions a card, pays nothing on the printer; the card split
// keeps the document's cash part and never puts more than the due on the card.
struct ReducedCase {
  const char* name;
  const char* form;
  uint32_t printerType;
  const char* cashPaid;
  const char* due;
  const char* paid;
  double cash, card, check, coupon;
};

// CardWithCashPart: 120 - 50 = 70 is below the due of 100, so the split stays 50 and 70.
// CardCappedAtTheDue: 160 - 50 = 110 is above it, so the card gets 100 and cash the other 60. The
// transfer on type 204 and the form that only mentions a card give zeros here, where the mapping
// in Totals puts 80 on the card.
const ReducedCase kReducedCases[] = {
    {"Cash", "gotówka", 202, "0", "80", "80", 80, 0, 0, 0},
    {"Credit", "kredyt gotówkowy", 202, "0", "80", "80", 0, 0, 0, 80},
    {"Cheque", "czek", 202, "0", "80", "80", 0, 0, 80, 0},
    {"CardWithCashPart", "karta kredytowa", 202, "50", "100", "120", 50, 70, 0, 0},
    {"CardCappedAtTheDue", "karta kredytowa", 202, "50", "100", "160", 60, 100, 0, 0},
    {"TransferEvenWhereThePrinterTakesIt", "przelew", 204, "0", "80", "80", 0, 0, 0, 0},
    {"AnyCardFormIsNoCard", "Karta Visa", 202, "0", "80", "80", 0, 0, 0, 0},
    {"PostalOrder", "przekaz pocztowy", 202, "0", "80", "80", 0, 0, 0, 0},
};

class ReducedTotals : public ::testing::TestWithParam<ReducedCase> {};

TEST_P(ReducedTotals, PaymentAmountsByForm) {
  const ReducedCase& c = GetParam();
  receipt::SalesDocument doc = Doc(c.form, c.due);
  doc.cashPaid = D(c.cashPaid);
  const FPrnClass printer = Printer(c.printerType);
  ReceiptSums sums{D(c.due), D(c.due), {}, {}};
  const receipt::PaymentResult pay{D(c.due), D(c.paid), D("0")};
  // The last argument selects the reduced mapping; the Totals tests leave it out and get the
  // default.
  const BILL_TOTAL t = receipt::BuildBillTotal(doc, printer, sums, {}, pay, false, false, "PAR/1",
                                               receipt::PaymentMapping::Reduced);
  EXPECT_EQ(t.NCASH, c.cash);
  EXPECT_EQ(t.NCARD, c.card);
  EXPECT_EQ(t.NCHECK, c.check);
  EXPECT_EQ(t.NCOUPON, c.coupon);
  EXPECT_EQ(GetCString(t.CPAYMENT), c.form) << "the form is printed as stored";
}

INSTANTIATE_TEST_SUITE_P(Forms, ReducedTotals, ::testing::ValuesIn(kReducedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Totals, DepositsAndTheDocumentDiscount) {
  const FPrnClass printer = Printer(202);
  receipt::SalesDocument doc = Doc("gotówka", "110.00");
  // The last two values are the deposits: 0.50 comes back as NPAYOUT and 12 as NPAYBACK.
  ReceiptSums sums{D("112.50"), D("100.50"), D("0.50"), D("12")};
  receipt::PaymentResult pay{D("110"), D("120"), D("10")};
  BILL_TOTAL t = receipt::BuildBillTotal(doc, printer, sums, {}, pay, false, false, "PAR/1");
  // 110 - 0.50 + 12 = 121.50. The amounts are whole or half units, which a double holds exactly,
  // so comparing with == works.
  EXPECT_EQ(t.NTOTAL, 110 - 0.50 + 12);
  EXPECT_EQ(t.NXTOTAL, 110 - 0.50 + 12);
  EXPECT_EQ(t.NPAYOUT, 0.50);
  EXPECT_EQ(t.NPAYBACK, 12);
  EXPECT_EQ(t.NCHANGE, 10);
  EXPECT_EQ(t.NMODE, 0u);
  // A discount of the whole document (the last position's RABAT2): the total is the sum after
  // discounts, the mode a discount with its absolute value.
  t = receipt::BuildBillTotal(doc, printer, sums, D("-5"), pay, false, false, "PAR/1");
  EXPECT_EQ(t.NDISCOUNT, 5);
  EXPECT_EQ(t.NMODE, 2u);
  // With a discount the base changes from the due to the sum after discounts: 100.50 - 0.50 + 12 =
  // 112. NXTOTAL keeps the due as its base and stays at 121.50.
  EXPECT_EQ(t.NTOTAL, 100.50 - 0.50 + 12);
  EXPECT_EQ(t.NXTOTAL, 110 - 0.50 + 12);
  // The first of the two flags is the advance mode; it drops the discount passed in, so both
  // NDISCOUNT and NMODE go back to zero.
  t = receipt::BuildBillTotal(doc, printer, sums, D("3"), pay, true, false, "PAR/1");
  EXPECT_EQ(t.NDISCOUNT, 0) << "no document discount in advance mode";
  EXPECT_EQ(t.NMODE, 0u);
}

// ---- the totals of the document being issued: the card as the cashier entered it

struct IssuedCase {
  const char* name;
  const char* form;
  uint32_t printerType;
  const char* due;
  const char* paid;
  const char* change;
  // The amount entered for the card. It is given directly here, whereas the mappings above derive
  // the card from the document's cash part.
  const char* card;
  ReceiptSums sums;
  double total, xtotal, cash, cardPaid, check, coupon;
  // A null pointer and "0" differ: with "0" the bill does carry a cash part to store, and it is
  // zero.
  const char* cashPaid;  // the document's afterwards; nullptr: not written
  const char* printedForm;
};

std::ostream& operator<<(std::ostream& os, const IssuedCase& c) { return os << c.name; }

// The card takes what was entered and cash is the rest of the amount paid: 60 - 30 = 30. The
// document's cash part also loses the change: 30 - 5 = 25. Deposits move the total but not the
// cash: 50 - 10 + 2 = 42 while cash stays 50. On type 202 a transfer ignores the card amount of 50
// and reports no cash part, while type 204 takes it as a card.
const IssuedCase kIssuedCases[] = {
    {"CashWithChange", "gotówka", 202, "50", "60", "10", "0", {}, 50, 50, 60, 0, 0, 0, nullptr, "gotówka"},
    {"DepositsTakenAndReturned", "gotówka", 202, "50", "50", "0", "0", {{}, {}, D("10.00"), D("2.00")}, 42, 42, 50, 0,
     0, 0, nullptr, "gotówka"},
    {"CardAndTheRestInCash", "karta kredytowa", 202, "50", "50", "0", "30", {}, 50, 50, 20, 30, 0, 0, "20",
     "karta kredytowa"},
    {"CardWithCashAndChange", "karta kredytowa", 202, "50", "60", "5", "30", {}, 50, 50, 30, 30, 0, 0, "25",
     "karta kredytowa"},
    {"CardAlone", "karta kredytowa", 202, "50", "50", "0", "50", {}, 50, 50, 0, 50, 0, 0, "0", "karta kredytowa"},
    {"AnyCardIsACreditCard", "karta płatnicza", 202, "50", "50", "0", "50", {}, 50, 50, 0, 50, 0, 0, "0",
     "karta kredytowa"},
    {"TransferAsACard", "przelew", 204, "50", "50", "0", "50", {}, 50, 50, 0, 50, 0, 0, "0", "przelew"},
    {"TransferElsewhere", "przelew", 202, "50", "50", "0", "50", {}, 50, 50, 0, 0, 0, 0, nullptr, "przelew"},
    {"Cheque", "czek", 202, "50", "50", "0", "0", {}, 50, 50, 0, 0, 50, 0, nullptr, "czek"},
    {"CashCredit", "kredyt gotówkowy", 202, "50", "50", "0", "0", {}, 50, 50, 0, 0, 0, 50, nullptr,
     "kredyt gotówkowy"},
};

// ReceiptTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class IssuedTotals : public testing::ReceiptTest, public ::testing::WithParamInterface<IssuedCase> {};

TEST_P(IssuedTotals, FromTheWindowsPayment) {
  const IssuedCase& c = GetParam();
  receipt::SalesDocument doc = Doc(c.form, c.due);
  doc.contractor = 1;
  // The payment is given in the order due, paid, change, card.
  const receipt::IssuedBill b = receipt::BuildIssuedBillTotal(doc, Printer(c.printerType), c.sums,
                                                              {D(c.due), D(c.paid), D(c.change), D(c.card)});
  EXPECT_EQ(b.total.NTOTAL, c.total);
  EXPECT_EQ(b.total.NXTOTAL, c.xtotal);
  EXPECT_EQ(b.total.NCASH, c.cash);
  EXPECT_EQ(b.total.NCARD, c.cardPaid);
  EXPECT_EQ(b.total.NCHECK, c.check);
  EXPECT_EQ(b.total.NCOUPON, c.coupon);
  EXPECT_EQ(b.total.NCHANGE, D(c.change).ToDouble());
  EXPECT_EQ(GetCString(b.total.CPAYMENT), c.printedForm);
  // Has to stop the test on a mismatch, because the optional is dereferenced below.
  ASSERT_EQ(b.cashPaid.has_value(), c.cashPaid != nullptr);
  if (c.cashPaid) {
    EXPECT_EQ(*b.cashPaid, D(c.cashPaid));
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, IssuedTotals, ::testing::ValuesIn(kIssuedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the silent payment

class SilentPayment : public testing::ReceiptTest {};

TEST_F(SilentPayment, DueAndPaidByTheDocument) {
  testing::DocumentSpec doc = testing::TwoLineCashDocument();
  AddDocument(doc);
  // SumDocForBill gets no document id, so the document has to be in the thread's buffer before the
  // call.
  ASSERT_TRUE(receipt::FetchDocument(50));
  // The due and the change start with values that are wrong for this document, so the checks prove
  // that the call overwrites them.
  double due = 12.34, paid = 0, change = 7;
  EXPECT_EQ(receipt::SumDocForBill(due, paid, change, 0, 0, 0), 1);
  EXPECT_EQ(due, 59.02);
  EXPECT_EQ(paid, 59.02);
  EXPECT_EQ(change, 0);
  due = 12.34;
  // With the fifth argument set to 1 the caller's due is kept, and the paid amount follows it
  // instead of the document's 59.02.
  EXPECT_EQ(receipt::SumDocForBill(due, paid, change, 0, 1, 0), 1);
  EXPECT_EQ(due, 12.34) << "a given due stays";
  EXPECT_EQ(paid, 12.34);
}

TEST_F(SilentPayment, ADocumentThatSettlesItsAdvancesIsSummedByTheDatabase) {
  testing::DocumentSpec doc = testing::TwoLineCashDocument();
  // The advances come off the due: 59.02 - 20 = 39.02.
  doc.advances = 20;
  doc.settlement = 50;
  AddDocument(doc);
  ASSERT_TRUE(receipt::FetchDocument(50));
  double due = 0, paid = 0, change = 0;
  // Sent gathers the statements that the call inside it issues. The comparison is with the full
  // list, so an extra query would fail the test as well.
  std::vector<std::string> sent = Sent([&] { EXPECT_EQ(receipt::SumDocForBill(due, paid, change, 0, 0, 0), 1); });
  EXPECT_EQ(sent, (std::vector<std::string>{"Call WX_SumujDokumentHandlowy(50,'s','Brutto',1)"}));
  EXPECT_EQ(due, 39.02);
  EXPECT_EQ(paid, 39.02);
  // The fourth argument turns on the advance mode, in which the database is not asked for the sum.
  sent = Sent([&] { EXPECT_EQ(receipt::SumDocForBill(due, paid, change, 1, 0, 0), 1); });
  EXPECT_TRUE(sent.empty()) << "not in advance mode";
}

TEST_F(SilentPayment, AFailedSumEndsThePaymentInsteadOfADueOfZero) {
  testing::DocumentSpec doc = testing::TwoLineCashDocument();
  doc.advances = 20;
  doc.settlement = 50;
  AddDocument(doc);
  ASSERT_TRUE(receipt::FetchDocument(50));
  // Deleted only after the fetch: the buffer still holds the document, so the call gets as far as
  // the database sum and fails there.
  Exec("delete from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50");  // the procedure finds nothing
  // The asterisk accepts a box with whatever title; without this answer the stop message would
  // have no scripted reply.
  session_.Add(tk::Script().Box("*").Answer("OK"));
  double due = 5, paid = 0, change = 0;
  // 0 is the sign of failure that callers have to check before they use the amounts, as
  // SumDocForBill returns 1 when it succeeds.
  EXPECT_EQ(receipt::SumDocForBill(due, paid, change, 0, 0, 0), 0);
  EXPECT_EQ(session_.Boxes().size(), 1u) << "the database's text in the stop message";
  EXPECT_EQ(session_.Boxes()[0].icon, MsgIcon::Hand);
}

}  // namespace
}  // namespace kv
