// The local server against its contract, over the real simulator and its state file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "common/drukor.h"
#include "common/decimal.h"
#include "platform/printer/sim/printer.h"
#include "tests/platform/printer/printer_fixture.h"
#include "tests/platform/printer/records.h"

namespace kv::testing {
namespace {

// Each test runs on its own state folder but shares one process-wide Recorder with the others.
// binds_ counts the binds a test still holds, and TearDown releases what is left, so a test that
// stops at a failed ASSERT does not hand a bound server to the next one. TearDown runs before the
// members are destroyed, so the state folder still exists during that release.
class Drukor : public ::testing::Test {
 protected:
  // The recorder outlives the fixture; without this, events of an earlier test would count in this
  // one.
  void SetUp() override { Recorder::Get().Clear(); }
  void TearDown() override {
    while (binds_ > 0) Unbind();
  }
  // A failed ASSERT leaves this helper but not the calling test. binds_ grows after the check, so
  // a bind that was not taken is not released later.
  void Bind() {
    ASSERT_EQ(FPrnCreate(0), 1) << FPrnErrMsg();
    ++binds_;
  }
  void Unbind() {
    FPrnDelete();
    --binds_;
  }
  // Waits for the running job's end; its error.
  int Finish() {
    // A job runs on after its start call returns, so the end is polled for. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value; after a timeout the current error is
    // still returned.
    EXPECT_TRUE(WaitFor([] { return FPrnIsDone(nullptr) == 1; })) << "the job did not end";
    return FPrnError();
  }
  // The server's text is in code page 1250; it is converted so that it compares with the literals
  // in these tests.
  std::string Error() { return FromCp1250(FPrnErrMsg()); }
  // Reads the device's stored state from the folder, so that a test checks what a job did and not
  // just what the server answered.
  printer::DeviceSnapshot Device(uint32_t type = 204) { return printer::ReadDevice(state_.Dir(), KeyOf(type)); }

  StateFolder state_;
  FPRN_CONNECT c_ = Connect();
  int binds_ = 0;
};

// With no job to wait for, the answer is 1 both before and after binding, so a caller's polling
// loop ends at once.
TEST_F(Drukor, IsDoneBeforeAnyJobAndUnbound) {
  EXPECT_EQ(FPrnIsDone(&c_), 1);
  Bind();
  EXPECT_EQ(FPrnIsDone(&c_), 1);
}

// Opens a bill in one job and closes it in a second. The items come to 2 x 3.49 + 4.20 + 21.99 =
// 33.17, the total sent at the end.
TEST_F(Drukor, BillOfSeveralItemsProgressAndReceipt) {
  Bind();
  std::vector<BILL_ITEM> items = {Item("Mleko 2%", 5, 3.49, 2), Item("Chleb", 8, 4.20), Item("Kawa", 23, 21.99)};
  FPRN_BILLHEAD head = Head(2);
  ASSERT_EQ(FPrnOpenBill(&c_, items.data(), 3, &head), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  EXPECT_TRUE(Device().billOpen);
  EXPECT_EQ(Device().billItems, 3);
  std::vector<int> codes = Recorder::Get().Codes();
  ASSERT_FALSE(codes.empty());
  // A job that succeeds begins its progress with code 1 and finishes with code 11; the failing
  // jobs further down finish with 8 instead.
  EXPECT_EQ(codes.front(), 1);
  EXPECT_EQ(codes.back(), 11);
  EXPECT_EQ(Recorder::Get().EndCodes(), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 5), 3) << "one item message per item";

  // Forgets the first job's events, so that the single end code expected below belongs to the
  // second job.
  Recorder::Get().Clear();
  BILL_TOTAL total = Total(33.17, 50);
  FPRN_BILLEND end = End(1);
  ASSERT_EQ(FPrnEndBill(&c_, &total, &end), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  EXPECT_EQ(Recorder::Get().EndCodes(), 1);
  auto device = Device();
  EXPECT_FALSE(device.billOpen);
  EXPECT_EQ(device.receipts, 1);
  // 50 is handed over for 33.17, so the cash kept is the total and not the amount tendered; the
  // difference shows in the journal as the "Reszta" line.
  EXPECT_EQ(device.cash, Decimal::FromDouble(33.17));
  std::string journal = state_.Journal(KeyOf());
  EXPECT_NE(journal.find("Mleko 2%"), std::string::npos);
  EXPECT_NE(journal.find("Nagłówek drugi"), std::string::npos);
  EXPECT_NE(journal.find("Dziękujemy za zakupy"), std::string::npos);
  EXPECT_EQ(journal.find("Zapraszamy ponownie"), std::string::npos) << "only the first NCNTLINES lines print";
  EXPECT_NE(journal.find("Reszta"), std::string::npos);
}

// Head and End fill in the line texts even when the count is 0, as the invoice test below shows by
// printing them. What keeps them off this receipt is therefore the count.
TEST_F(Drukor, NoHeaderOrFooterLineWhenCountIsZero) {
  Bind();
  BILL_ITEM item = Item("Woda", 23, 2.00);
  FPRN_BILLHEAD head = Head(0);
  BILL_TOTAL total = Total(2.00, 2.00);
  FPRN_BILLEND end = End(0);
  ASSERT_EQ(FPrnPrintBill(&c_, &item, 1, &head, &total, &end), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  std::string journal = state_.Journal(KeyOf());
  EXPECT_EQ(journal.find("Nagłówek"), std::string::npos);
  EXPECT_EQ(journal.find("Dziękujemy"), std::string::npos);
  EXPECT_EQ(Device().receipts, 1);
}

// An invoice names its buyer under its number from header lines 2 to 5 and prints every footer
// line it was given, whatever the counts; its information and signatures print when flagged.
TEST_F(Drukor, AnInvoicePrintsItsBuyerWhateverTheCounts) {
  Bind();
  BILL_ITEM item = Item("Woda", 23, 2.00);
  FPRN_BILLHEAD head = Head(1);
  head.NINVOICEMODE = 1;
  PutCString(head.CNOINVOICE, "FV/7/2026");
  PutCString(head.CLINE1, "FV/7/2026");
  PutCString(head.CLINE3, "Hurtownia Spożywcza");
  PutCString(head.CLINE4, "ul. Polna 12\r\nKraków 30-001");
  // One field holding a line break must come out as two journal lines. The search for "ul. Polna
  // 12\n" fails if the carriage return is left in or the two parts are joined.
  PutCString(head.CINVOICEINFO, "Dostawa na rampę");
  PutCString(head.CSIGNISSUEINVOICE, "Anna Kowalska");
  // With this value the signature text is expected on the invoice, while the information text,
  // filled in above as well, must stay out.
  head.NFLAGS = 0x800;
  BILL_TOTAL total = Total(2.00, 2.00);
  FPRN_BILLEND end = End(0);
  PutCString(end.CLINE5, "526-104-08-28");
  ASSERT_EQ(FPrnPrintBill(&c_, &item, 1, &head, &total, &end), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  const std::string journal = state_.Journal(KeyOf());
  // The position anchors the next searches: a buyer line counts if it stands after the number, so
  // the same text printed earlier would not satisfy the check.
  const std::size_t number = journal.find("nr FV/7/2026");
  ASSERT_NE(number, std::string::npos) << journal;
  for (const char* line : {"Nagłówek drugi", "Hurtownia Spożywcza", "ul. Polna 12\n", "Kraków 30-001"})
    EXPECT_NE(journal.find(line, number), std::string::npos) << line << "\n" << journal;
  // Footer lines and the signature must follow the sum. Were "RAZEM" missing, this would be npos,
  // and each search starting there would fail as well.
  const std::size_t sum = journal.find("RAZEM");
  for (const char* line : {"Dziękujemy za zakupy", "Zapraszamy ponownie", "526-104-08-28", "Anna Kowalska"})
    EXPECT_NE(journal.find(line, sum), std::string::npos) << line << "\n" << journal;
  EXPECT_EQ(journal.find("Dostawa na rampę"), std::string::npos) << "not flagged";
  EXPECT_EQ(Device().invoices, 1);
}

// The server stays bound until the releases match the binds: after two binds and one release a job
// still starts, after the second release it does not.
TEST_F(Drukor, NestedBindsAreCounted) {
  Bind();
  Bind();
  Unbind();
  ASSERT_EQ(FPrnOpenDrawer(&c_), 1) << "still bound after one release of two binds";
  EXPECT_EQ(Finish(), 0);
  Unbind();
  Recorder::Get().Clear();
  // An unbound start returns 0, yet it still sets the error and reports codes 6 and 8 to the
  // callback. A caller that watches just the progress therefore sees an end too.
  EXPECT_EQ(FPrnOpenDrawer(&c_), 0);
  EXPECT_EQ(FPrnIsDone(&c_), 1);
  EXPECT_NE(FPrnError(), 0);
  EXPECT_EQ(Recorder::Get().Codes(), (std::vector<int>{6, 8}));
  // Called directly and not through Unbind, because binds_ is already 0 and would drop to -1.
  FPrnDelete();  // a release with nothing bound is harmless
  EXPECT_EQ(FPrnIsDone(&c_), 1);
}

TEST_F(Drukor, StartWhileAJobRunsIsRefused) {
  // The hanging report keeps the first job running until it is broken off, so the second start is
  // certain to meet a running job and the test does not depend on timing.
  state_.Configure("hang=report\n");
  Bind();
  FPRN_REPORT report{};
  ASSERT_EQ(FPrnReport(&c_, &report), 1);
  EXPECT_EQ(FPrnIsDone(&c_), 0);
  EXPECT_EQ(FPrnOpenDrawer(&c_), 0);
  EXPECT_EQ(FPrnIsDone(&c_), 0) << "the refused start does not end the running job";
  // The hung job does not end by itself. The break makes it finish with an error, reporting code 7
  // on the way and 8 last.
  FPrnBreakJob(&c_);
  EXPECT_NE(Finish(), 0);
  EXPECT_NE(Error().find("Przerwano"), std::string::npos);
  std::vector<int> codes = Recorder::Get().Codes();
  EXPECT_EQ(codes.back(), 8);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 7), codes.end());
}

// A cancel with no open bill is accepted as a job and fails inside it. Its error and message
// remain readable after the end, and the next accepted start clears both.
TEST_F(Drukor, ErrorIsResetAtTheNextAcceptedStart) {
  Bind();
  ASSERT_EQ(FPrnCancelBill(&c_), 1);
  EXPECT_EQ(Finish(), printer::err::kNoBill);
  EXPECT_EQ(Error(), "Brak otwartego paragonu");
  ASSERT_EQ(FPrnOpenDrawer(&c_), 1);
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(Error(), "");
}

// What a real device refuses, each seen by the caller as its error.
struct Refusal {
  const char* name;
  // Starts the job and returns the start's result. The lambdas capture the test's records by
  // reference, so those records must outlive the job.
  std::function<int32_t(const FPRN_CONNECT*)> start;
  int error;
};

TEST_F(Drukor, DeviceRefusals) {
  BILL_ITEM ok = Item("Cukier", 5, 4.10);
  // No letter is programmed with 7. The rates that other tests here sell under are 23, 8 and 5,
  // besides the negative markers.
  BILL_ITEM unknownRate = Item("Piwo", 7, 3.00);
  BILL_ITEM noQuantity = Item("Sól", 5, 1.50, 0);
  BILL_ITEM unterminated = Item("Ser", 5, 9.99);
  // Fills the whole array, leaving no terminating zero inside the field; the text has to be
  // refused by its field size, not by a search for its end.
  std::memset(unterminated.CNAME, 'x', sizeof unterminated.CNAME);
  // Negative rates are markers rather than percentages: -1, -2 and -4 each find a letter in the
  // special rates test, -3 finds none.
  BILL_ITEM reservedRate = Item("Coś", -3, 1.00);
  FPRN_BILLHEAD head = Head(0), tooManyLines = Head(6);
  FPRN_BILLEND end = End(0), tooManyFooter = End(7);
  // The one item costs 4.10, so 4.20 disagrees with the items while 4.10 lets the other cases get
  // past the total check.
  BILL_TOTAL wrongTotal = Total(4.20, 4.20);
  BILL_TOTAL rightTotal = Total(4.10, 4.10);
  std::vector<Refusal> cases = {
      {"unknown VAT rate", [&](auto c) { return FPrnOpenBill(c, &unknownRate, 1, &head); }, printer::err::kVat},
      {"rate -3 names no letter", [&](auto c) { return FPrnOpenBill(c, &reservedRate, 1, &head); }, printer::err::kVat},
      {"quantity 0", [&](auto c) { return FPrnOpenBill(c, &noQuantity, 1, &head); }, printer::err::kQuantity},
      {"name without terminator", [&](auto c) { return FPrnOpenBill(c, &unterminated, 1, &head); }, printer::err::kText},
      {"six header lines", [&](auto c) { return FPrnOpenBill(c, &ok, 1, &tooManyLines); }, printer::err::kHeadLines},
      {"item without a bill", [&](auto c) { return FPrnPrintItem(c, &ok); }, printer::err::kNoBill},
      {"end without a bill", [&](auto c) { return FPrnEndBill(c, &rightTotal, &end); }, printer::err::kNoBill},
      {"seven footer lines", [&](auto c) { return FPrnPrintBill(c, &ok, 1, &head, &rightTotal, &tooManyFooter); },
       printer::err::kFootLines},
      {"total differs from items", [&](auto c) { return FPrnPrintBill(c, &ok, 1, &head, &wrongTotal, &end); },
       printer::err::kTotal},
      {"unknown report", [&](auto c) {
         FPRN_REPORT r{};
         r.NTYPE = 10;
         return FPrnReport(c, &r);
       }, printer::err::kReportKind},
      {"programming sub-code 12", [&](auto c) {
         FPRN_PGM p{};
         return FPrnPgm(c, 12, &p);
       }, printer::err::kSubcode},
      {"device task 6", [&](auto c) { return FPrnToDo(c, 6); }, printer::err::kTask},
  };
  // One binding serves all the cases, so each refusal also proves that the one before it left the
  // server able to take a job.
  Bind();
  for (const Refusal& r : cases) {
    SCOPED_TRACE(r.name);
    Recorder::Get().Clear();
    // The start itself succeeds even for bad records. The refusal arrives as the error of the
    // finished job, so a caller that checks just the return value would miss it.
    ASSERT_EQ(r.start(&c_), 1);
    EXPECT_EQ(Finish(), r.error) << Error();
    EXPECT_FALSE(Error().empty());
    EXPECT_NE(Error().back(), '.') << "callers add the period";
    EXPECT_EQ(Recorder::Get().EndCodes(), 1);
    EXPECT_EQ(Recorder::Get().Codes().back(), 8);
    EXPECT_FALSE(Device().billOpen) << "nothing was opened by a refused bill";
  }
  // Two of the cases send a whole bill in one job; neither may have counted a receipt.
  EXPECT_EQ(Device().receipts, 0);
}

// The second open is accepted as a job and then fails. The count of 1 shows that the first bill
// kept its line and that the refused one added nothing.
TEST_F(Drukor, SecondBillWhileOneIsOpenIsRefused) {
  Bind();
  BILL_ITEM item = Item("Masło", 5, 7.99);
  FPRN_BILLHEAD head = Head();
  ASSERT_EQ(FPrnOpenBill(&c_, &item, 1, &head), 1);
  ASSERT_EQ(Finish(), 0);
  ASSERT_EQ(FPrnOpenBill(&c_, &item, 1, &head), 1);
  EXPECT_EQ(Finish(), printer::err::kBillOpen);
  EXPECT_EQ(Device().billItems, 1);
}

TEST_F(Drukor, SpecialRatesMapToLettersAndDepositsBalance) {
  Bind();
  // Sale 38.00, a deposit line of 10.00 printed, 2.00 of deposits returned off the bill: the
  // document is worth 46.00 and its bill total is 46.00 - 10.00 + 2.00, the sale.
  BILL_ITEM sale = Item("Towar", 23, 30.00);
  BILL_ITEM exempt = Item("Usługa zwolniona", -1, 5.00);
  BILL_ITEM notSubject = Item("Opłata", -2, 2.00);
  BILL_ITEM special = Item("Specjalna", -4, 1.00);
  BILL_ITEM deposit = Item("Butelka zwrotna", 0, 10.00);
  // The line's NPAYOUT equals its whole value, and the line must not count as a sale at rate 0;
  // that is why dayTotals[3], the letter for 0, is expected to stay empty.
  deposit.NPAYOUT = 10.00;
  std::vector<BILL_ITEM> items = {sale, exempt, notSubject, special, deposit};
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(38.00, 50.00);
  total.NPAYOUT = 10.00;
  total.NPAYBACK = 2.00;
  FPRN_BILLEND end = End();
  ASSERT_EQ(FPrnPrintBill(&c_, items.data(), 5, &head, &total, &end), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  auto device = Device();
  // The index follows the rate letters from A: 0 is the 23 rate, 1 is 8, 2 is 5, 3 is 0, 4 is
  // exempt, 5 special and 6 not subject.
  EXPECT_EQ(device.dayTotals[0], Decimal(30));
  EXPECT_EQ(device.dayTotals[4], Decimal(5)) << "exempt goes to the letter programmed -1";
  EXPECT_EQ(device.dayTotals[6], Decimal(2)) << "not subject goes to letter G";
  EXPECT_EQ(device.dayTotals[5], Decimal(1)) << "the special rate goes to letter F";
  EXPECT_EQ(device.dayTotals[3], Decimal(0)) << "deposits are no sale";
}

// Zero payments are accepted here because the total equals the sale of 1500.00. The "nothing paid"
// row of the settlement table, whose total is below the sale, is refused.
TEST_F(Drukor, SaleWithEveryPaymentZeroIsPaidOtherwise) {
  Bind();
  BILL_ITEM item = Item("Meble", 23, 1500.00);
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(1500.00, 0, "przelew");
  FPRN_BILLEND end = End();
  ASSERT_EQ(FPrnPrintBill(&c_, &item, 1, &head, &total, &end), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  EXPECT_NE(state_.Journal(KeyOf()).find("przelew"), std::string::npos);
}

TEST_F(Drukor, BillMissingLinesIsRefusedAtEnd) {
  Bind();
  std::vector<BILL_ITEM> items = {Item("Jeden", 23, 10.00), Item("Dwa", 23, 20.00)};
  FPRN_BILLHEAD head = Head();
  // The count of 1 sends just the first item, so the bill holds 10.00 while the total below says
  // 30.00. A total above the items cannot pass for a settled advance, so the end is refused; once
  // the 20.00 line is added, the same end record closes the bill.
  ASSERT_EQ(FPrnOpenBill(&c_, items.data(), 1, &head), 1);  // the second line never sent
  ASSERT_EQ(Finish(), 0);
  BILL_TOTAL total = Total(30.00, 30.00);
  FPRN_BILLEND end = End();
  ASSERT_EQ(FPrnEndBill(&c_, &total, &end), 1);
  EXPECT_EQ(Finish(), printer::err::kTotal);
  EXPECT_TRUE(Device().billOpen) << "the bill stays open to be completed or cancelled";
  ASSERT_EQ(FPrnPrintItem(&c_, &items[1]), 1);
  ASSERT_EQ(Finish(), 0);
  ASSERT_EQ(FPrnEndBill(&c_, &total, &end), 1);
  EXPECT_EQ(Finish(), 0) << Error();
  EXPECT_EQ(Device().receipts, 1);
}

// A document that settles its own advances: the sale of 150,00 is printed in full and the bill
// closes for the 30,00 left after the advances. Only a payment of exactly that amount, with
// NTOTAL = NXTOTAL, marks that road; every other short total is refused.
struct SettlementCase {
  // Also becomes the test's name, so two rows must still differ after punctuation and spaces have
  // turned into underscores.
  const char* name;
  // Sent as NTOTAL, and xtotal as NXTOTAL; a row with two different values checks that such a bill
  // is refused.
  double total;
  double xtotal;
  double cash;
  double card;
  // Given back out of cash, so the payment that counts is cash + card - change: 50 - 20 = 30 in
  // the second row.
  double change;
  // True sends everything in one PrintBill job, false opens the bill first and ends it in a second
  // job. The choice decides whether a refusal leaves a bill open.
  bool wholeBill;
  int error;
};

// The sale is 100.00 + 2 x 25.00 = 150.00 in every row. Each refused row breaks one condition: 150
// or 20 or nothing paid against a total of 30, NXTOTAL of 150 against NTOTAL of 30, or a total of
// 160 above the sale.
const SettlementCase kSettlementCases[] = {
    {"paid by card, items first", 30.00, 30.00, 0, 30.00, 0, false, 0},
    {"paid in cash with change, whole bill", 30.00, 30.00, 50.00, 0, 20.00, true, 0},
    {"fully prepaid", 0, 0, 0, 0, 0, false, 0},
    {"payment is the sale", 30.00, 30.00, 150.00, 0, 0, false, printer::err::kTotal},
    {"payment short of the total", 30.00, 30.00, 20.00, 0, 0, true, printer::err::kTotal},
    {"nothing paid", 30.00, 30.00, 0, 0, 0, false, printer::err::kTotal},
    {"total after discounts differs", 30.00, 150.00, 30.00, 0, 0, false, printer::err::kTotal},
    {"total above the sale", 160.00, 160.00, 160.00, 0, 0, true, printer::err::kTotal},
};

class DrukorSettlement : public Drukor, public ::testing::WithParamInterface<SettlementCase> {};

TEST_P(DrukorSettlement, ShortTotalClosesOnlyAnAdvanceSettled) {
  const SettlementCase& k = GetParam();
  Bind();
  std::vector<BILL_ITEM> items = {Item("Meble", 23, 100.00), Item("Montaż", 8, 25.00, 2)};
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(k.total, k.cash, k.card > 0 ? "karta kredytowa" : "gotówka");
  total.NXTOTAL = k.xtotal;
  total.NCARD = k.card;
  total.NCHANGE = k.change;
  FPRN_BILLEND end = End();
  if (k.wholeBill) {
    ASSERT_EQ(FPrnPrintBill(&c_, items.data(), 2, &head, &total, &end), 1);
  } else {
    // Opening must finish before the end is started, because a start during a running job is
    // refused.
    ASSERT_EQ(FPrnOpenBill(&c_, items.data(), 2, &head), 1);
    ASSERT_EQ(Finish(), 0) << Error();
    ASSERT_EQ(FPrnEndBill(&c_, &total, &end), 1);
  }
  EXPECT_EQ(Finish(), k.error) << Error();
  auto device = Device();
  std::string journal = state_.Journal(KeyOf());
  if (k.error != 0) {
    EXPECT_EQ(device.receipts, 0);
    // A refused EndBill keeps the bill that an earlier job opened, whereas a refused PrintBill
    // must leave nothing open.
    EXPECT_EQ(device.billOpen, !k.wholeBill) << "a refused end leaves the bill to be completed or cancelled";
    EXPECT_EQ(journal.find("Rozliczenie zaliczki"), std::string::npos);
    return;
  }
  EXPECT_EQ(device.receipts, 1);
  EXPECT_EQ(device.dayTotals[0] + device.dayTotals[1], Decimal(150)) << "the whole sale is fiscal";
  EXPECT_EQ(device.cash, Decimal::FromDouble(k.cash - k.change));
  // The advance is what the total leaves out of the sale. For a total of 30 it is 150 - 30 = 120,
  // printed as "120,00"; for the fully prepaid row it is "150,00". The point becomes a comma
  // because the journal writes amounts that way.
  Decimal advance = Decimal(150) - Decimal::FromDouble(k.total);
  std::string settled = advance.Round(2).ToString(2);
  std::replace(settled.begin(), settled.end(), '.', ',');
  size_t sale = journal.find("SUMA PLN"), line = journal.find("Rozliczenie zaliczki"), due = journal.find("RAZEM");
  ASSERT_NE(line, std::string::npos) << journal;
  EXPECT_LT(sale, line);
  EXPECT_LT(line, due) << "sale, then the advance settled, then what is paid";
  EXPECT_NE(journal.find(settled, line), std::string::npos) << journal;
}

INSTANTIATE_TEST_SUITE_P(Totals, DrukorSettlement, ::testing::ValuesIn(kSettlementCases),
                         [](const auto& info) {
                           // Test names may hold just letters, digits and underscores, so "fully
                           // prepaid" becomes "fully_prepaid". The cast matters because isalnum is
                           // undefined for negative char values.
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The bill lives in the device, not in the binding: after a full release and a new bind, a second
// line is added and the total of 1.00 + 2.00 = 3.00 is accepted.
TEST_F(Drukor, OpenBillPersistsAcrossBindings) {
  Bind();
  BILL_ITEM first = Item("Pierwsza", 23, 1.00);
  FPRN_BILLHEAD head = Head();
  ASSERT_EQ(FPrnOpenBill(&c_, &first, 1, &head), 1);
  ASSERT_EQ(Finish(), 0);
  Unbind();
  Bind();
  BILL_ITEM second = Item("Druga", 23, 2.00);
  ASSERT_EQ(FPrnPrintItem(&c_, &second), 1);
  ASSERT_EQ(Finish(), 0);
  BILL_TOTAL total = Total(3.00, 3.00);
  FPRN_BILLEND end = End();
  ASSERT_EQ(FPrnEndBill(&c_, &total, &end), 1);
  EXPECT_EQ(Finish(), 0) << Error();
}

// The records are read right after Finish with no further wait, which holds because the callbacks
// come before IsDone turns 1. A status job also delivers the VAT rates, so both lists are filled
// by the first call.
TEST_F(Drukor, StatusAndVatCallbacksComeBeforeTheEnd) {
  Bind();
  ASSERT_EQ(FPrnReadStatus(&c_, &Recorder::OnStatus), 1);
  ASSERT_EQ(Finish(), 0);
  ASSERT_EQ(Recorder::Get().Statuses().size(), 1u);
  EXPECT_EQ(Recorder::Get().Statuses()[0].NFPRNTYPE, 17u) << "an F6 printer answers its model";
  EXPECT_EQ(double(Recorder::Get().Vats()[0].NVAT_A), 23.0);
  Recorder::Get().Clear();
  ASSERT_EQ(FPrnReadVAT(&c_, &Recorder::OnVat), 1);
  ASSERT_EQ(Finish(), 0);
  ASSERT_EQ(Recorder::Get().Vats().size(), 1u);
  EXPECT_EQ(double(Recorder::Get().Vats()[0].NVAT_E), -1.0);
  // a null callback is never called
  ASSERT_EQ(FPrnReadVAT(&c_, nullptr), 1);
  EXPECT_EQ(Finish(), 0);
}

// A zeroed report record asks for the fiscal day report. The 6.50 sold at rate 5 stands in
// dayTotals[2] before it and is back to 0 after it.
TEST_F(Drukor, DayReportClosesTheDay) {
  Bind();
  BILL_ITEM item = Item("Sok", 5, 6.50);
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(6.50, 6.50);
  FPRN_BILLEND end = End();
  ASSERT_EQ(FPrnPrintBill(&c_, &item, 1, &head, &total, &end), 1);
  ASSERT_EQ(Finish(), 0);
  EXPECT_EQ(Device().dayTotals[2], Decimal::FromDouble(6.5));
  FPRN_REPORT report{};
  ASSERT_EQ(FPrnReport(&c_, &report), 1);
  ASSERT_EQ(Finish(), 0);
  auto device = Device();
  EXPECT_EQ(device.reports, 1);
  EXPECT_EQ(device.dayTotals[2], Decimal(0));
  EXPECT_NE(state_.Journal(KeyOf()).find("RAPORT DOBOWY FISKALNY"), std::string::npos);
}

TEST_F(Drukor, EveryCallIsLoggedWithItsRecords) {
  Bind();
  BILL_ITEM item = Item("Logowany", 23, 1.00);
  FPRN_BILLHEAD head = Head(2);
  ASSERT_EQ(FPrnOpenBill(&c_, &item, 1, &head), 1);
  Finish();
  auto log = printer::ReadCallLog(state_.Dir());
  // There is one entry although Bind came first: binding is not logged as a job.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].op, "open_bill");
  // The entry holds the call's records back to back in argument order: connection, items, header.
  // A change in a record's size or in the order moves the offset used below.
  ASSERT_EQ(log[0].data.size(), sizeof(FPRN_CONNECT) + sizeof(BILL_ITEM) + sizeof(FPRN_BILLHEAD));
  FPRN_BILLHEAD logged;
  // Copied out byte by byte, since the header's offset in the buffer need not suit the alignment
  // of its type.
  std::memcpy(&logged, log[0].data.data() + sizeof(FPRN_CONNECT) + sizeof(BILL_ITEM), sizeof logged);
  EXPECT_EQ(logged.NCNTLINES, 2u);
}

// Each injected fault, seen by the caller as the error it should be.
struct FaultCase {
  // A line for the settings file, with its newline. In "fail=print_bill:3" the name picks the job
  // and the number the step that fails.
  const char* setting;
  int error;  // 0: the job succeeds
};

class DrukorFault : public Drukor, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DrukorFault, BillJobSeesTheFault) {
  state_.Configure(GetParam().setting);
  Bind();
  std::vector<BILL_ITEM> items = {Item("A", 23, 1.00), Item("B", 23, 2.00), Item("C", 23, 3.00)};
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(6.00, 10.00);
  FPRN_BILLEND end = End();
  ASSERT_EQ(FPrnPrintBill(&c_, items.data(), 3, &head, &total, &end), 1);
  EXPECT_EQ(Finish(), GetParam().error) << Error();
  EXPECT_EQ(Recorder::Get().EndCodes(), 1);
  // A failed job must have reported code 6 at some point, whichever fault struck.
  if (GetParam().error != 0) {
    std::vector<int> codes = Recorder::Get().Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 6), codes.end());
  }
}

// "fail=report:1" aims at another job and "slow" merely delays, so both expect success; they show
// that a setting does not spill over into bills it was not meant for.
INSTANTIATE_TEST_SUITE_P(Faults, DrukorFault,
                         ::testing::Values(FaultCase{"fail=print_bill:3\n", printer::err::kFault},
                                           FaultCase{"fail=any:1\n", printer::err::kFault},
                                           FaultCase{"fail=report:1\n", 0},
                                           FaultCase{"slow=print_bill:5\n", 0},
                                           FaultCase{"end_fail=1\n", printer::err::kPaperOut},
                                           FaultCase{"power_loss=1\n", printer::err::kNoAnswer}));

TEST_F(Drukor, ErrorAtStepLeavesThePrintedItemsOnTheOpenBill) {
  state_.Configure("fail=open_bill:3\n");
  Bind();
  std::vector<BILL_ITEM> items = {Item("A", 23, 1.00), Item("B", 23, 2.00), Item("C", 23, 3.00)};
  FPRN_BILLHEAD head = Head();
  ASSERT_EQ(FPrnOpenBill(&c_, items.data(), 3, &head), 1);
  EXPECT_EQ(Finish(), printer::err::kFault);
  EXPECT_EQ(Device().billItems, 1) << "step 1 opened, step 2 printed A, step 3 failed";
  // The fault names open_bill, so the cancel is untouched by it and can clear the half-printed
  // bill.
  ASSERT_EQ(FPrnCancelBill(&c_), 1);
  EXPECT_EQ(Finish(), 0);
}

// The bind log keeps the window of each bind that took, apart from the jobs' call log.
TEST_F(Drukor, BindLogKeepsTheWindowOfEachBindThatTook) {
  // Called directly because the fixture's Bind passes 0 as the window; binds_ is raised by hand so
  // that TearDown still releases both.
  ASSERT_EQ(FPrnCreate(5), 1);
  ++binds_;
  ASSERT_EQ(FPrnCreate(0), 1);
  ++binds_;
  // Set while two binds are held, so the third one fails. Its 9 must be missing from the log, and
  // it is not counted in binds_.
  state_.Configure("bind_fail=1\n");
  EXPECT_EQ(FPrnCreate(9), 0);
  EXPECT_EQ(printer::ReadBindLog(state_.Dir()), (std::vector<int32_t>{5, 0}));
  EXPECT_TRUE(printer::ReadCallLog(state_.Dir()).empty());
}

// A failed bind leaves an error and a message to read, and IsDone still answers 1, so a caller
// that polls does not wait forever.
TEST_F(Drukor, FailedBindSetsTheError) {
  state_.Configure("bind_fail=1\n");
  EXPECT_EQ(FPrnCreate(0), 0);
  EXPECT_NE(FPrnError(), 0);
  EXPECT_FALSE(Error().empty());
  EXPECT_EQ(FPrnIsDone(&c_), 1);
}

// A VAT job may call back several times, and a status job may succeed without calling back at all.
// A caller has to check that a record came, not just that the error is 0.
TEST_F(Drukor, SeveralVatRecordsAndMissingStatusCallback) {
  state_.Configure("vat_records=3\nno_status=1\n");
  Bind();
  ASSERT_EQ(FPrnReadVAT(&c_, &Recorder::OnVat), 1);
  ASSERT_EQ(Finish(), 0);
  EXPECT_EQ(Recorder::Get().Vats().size(), 3u);
  Recorder::Get().Clear();
  ASSERT_EQ(FPrnReadStatus(&c_, &Recorder::OnStatus), 1);
  ASSERT_EQ(Finish(), 0);
  EXPECT_TRUE(Recorder::Get().Statuses().empty());
}

TEST_F(Drukor, OnlineCardPaymentDeclinedOrTimedOut) {
  for (const char* fault : {"card=declined\n", "card=timeout\n"}) {
    SCOPED_TRACE(fault);
    state_.Configure(fault);
    Bind();
    BILL_ITEM item = Item("Telewizor", 23, 999.00);
    FPRN_BILLHEAD head = Head();
    ASSERT_EQ(FPrnOpenBill(&c_, &item, 1, &head), 1);
    ASSERT_EQ(Finish(), 0);
    BILL_TOTAL total = Total(999.00, 0, "karta kredytowa");
    total.NCARD = 999.00;
    FPRN_BILLEND end = End();
    FPRN_CONNECT online = c_;
    // Set on a copy, so that c_ stays off line for the second attempt to end the same bill.
    online.NFLAGS |= 8;
    ASSERT_EQ(FPrnEndBill(&online, &total, &end), 1);
    EXPECT_EQ(Finish(), std::string(fault) == "card=declined\n" ? printer::err::kCardDeclined
                                                                : printer::err::kCardTimeout);
    EXPECT_TRUE(Device().billOpen);
    // The same card payment ended off line is not sent to the terminal.
    ASSERT_EQ(FPrnEndBill(&c_, &total, &end), 1);
    EXPECT_EQ(Finish(), 0) << Error();
    Unbind();
  }
}

// The caller gets kNoAnswer although the receipt was printed. The counter read after the restart
// stands at 1, which tells the caller not to print the bill again.
TEST_F(Drukor, PowerLossAfterPrintCountsTheReceiptOnce) {
  state_.Configure("power_loss=1\n");
  Bind();
  BILL_ITEM item = Item("Prąd", 23, 12.00);
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(12.00, 12.00);
  FPRN_BILLEND end = End();
  ASSERT_EQ(FPrnPrintBill(&c_, &item, 1, &head, &total, &end), 1);
  EXPECT_EQ(Finish(), printer::err::kNoAnswer);
  Unbind();
  // Clears the fault, so that the restarted device answers the status job.
  state_.Configure("");
  Bind();  // the restart
  ASSERT_EQ(FPrnReadStatus(&c_, &Recorder::OnStatus), 1);
  ASSERT_EQ(Finish(), 0);
  ASSERT_EQ(Recorder::Get().Statuses().size(), 1u);
  FPRN_STATUS status = Recorder::Get().Statuses()[0];
  EXPECT_EQ(status.NNOBILL, 1u);
  EXPECT_TRUE(Device().powerFault) << "the device knows the power went during the last function";
  EXPECT_EQ(status.NSTATUS_1 & 2u, 0u) << "no bill is left open";
  EXPECT_EQ(Device().receipts, 1);
}

TEST_F(Drukor, ProgrammingChangesWhatTheDevicePrints) {
  Bind();
  FPRN_PGM pgm{};
  PutCString(pgm.CFOOT_LINE1, "Sklep u Zenona");
  // Sub-code 10 programs the device's own footer. It is checked at the end of the test on a
  // receipt, after a refused programming job has come in between.
  ASSERT_EQ(FPrnPgm(&c_, 10, &pgm), 1);
  ASSERT_EQ(Finish(), 0);
  FPRN_PGM clock{};
  PutCString(clock.CDATE, "17.12.26");
  PutCString(clock.CTIME, "10:15");
  // Sub-code 1 sets the clock. The year is sent with two digits, "17.12.26", and comes back from
  // the status as "17.12.2026".
  ASSERT_EQ(FPrnPgm(&c_, 1, &clock), 1);
  ASSERT_EQ(Finish(), 0);
  ASSERT_EQ(FPrnReadStatus(&c_, &Recorder::OnStatus), 1);
  ASSERT_EQ(Finish(), 0);
  EXPECT_EQ(GetCString(Recorder::Get().Statuses().at(0).CDATE), "17.12.2026");
  FPRN_PGM badDate{};
  // Month 13 does not exist, so the job is expected to fail with the date error.
  PutCString(badDate.CDATE, "31.13.26");
  ASSERT_EQ(FPrnPgm(&c_, 3, &badDate), 1);
  EXPECT_EQ(Finish(), printer::err::kDate);
  BILL_ITEM item = Item("Stopka", 23, 1.00);
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(1.00, 1.00);
  FPRN_BILLEND end = End();
  ASSERT_EQ(FPrnPrintBill(&c_, &item, 1, &head, &total, &end), 1);
  ASSERT_EQ(Finish(), 0);
  EXPECT_NE(state_.Journal(KeyOf()).find("Sklep u Zenona"), std::string::npos);
}

// The device stays on between bindings, but a state folder made afresh is a device made afresh.
TEST_F(Drukor, AStateFolderMadeAfreshIsReadAfreshAtTheNextBinding) {
  BILL_ITEM item = Item("Nowa", 23, 2.00);
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(2.00, 2.00);
  FPRN_BILLEND end = End();
  // Both rounds expect a count of 1. A server that kept the first folder's state in memory would
  // show 2 in the second round.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Bind();
    ASSERT_EQ(FPrnPrintBill(&c_, &item, 1, &head, &total, &end), 1);
    ASSERT_EQ(Finish(), 0) << Error();
    EXPECT_EQ(Device().receipts, 1) << "counted in the folder's own file";
    Unbind();
    // The folder is replaced after the release, since it is the next binding that reads it afresh.
    std::filesystem::remove_all(state_.Dir());
    std::filesystem::create_directories(state_.Dir());
  }
}

// Set to 1 to arm the callback below for one release.
std::atomic<int> releasesInCallback{0};

void ReleaseAtTheFirstItem(int32_t code, const char* text, int32_t v1, int32_t v2) {
  Recorder::OnProgress(code, text, v1, v2);
  // exchange(0) takes the armed value and disarms in one step, so just the first item message
  // releases the server. Other codes stop at the first condition and leave it armed.
  if (code == 5 && releasesInCallback.exchange(0) > 0) FPrnDelete();
}

TEST_F(Drukor, TheLastReleaseFromTheJobsOwnCallbackBreaksTheJob) {
  Bind();
  FPRN_CONNECT c = c_;
  // Static, so the function is registered once per process even if the test is repeated.
  static const Handle32 progress = RegisterHandle(reinterpret_cast<void*>(&ReleaseAtTheFirstItem));
  c.PPROGRESSFUNC = progress;
  std::vector<BILL_ITEM> items = {Item("Jeden", 23, 1.00), Item("Dwa", 23, 2.00), Item("Trzy", 23, 3.00)};
  FPRN_BILLHEAD head = Head();
  releasesInCallback = 1;
  ASSERT_EQ(FPrnOpenBill(&c, items.data(), 3, &head), 1);
  // The callback does this release through FPrnDelete, outside the fixture's count. Without the
  // correction, TearDown would release once too often.
  --binds_;
  EXPECT_EQ(Finish(), printer::err::kAborted) << Error();
  EXPECT_EQ(Recorder::Get().EndCodes(), 1);
  EXPECT_TRUE(Device().billOpen) << "what was done before the release stays";
  // The item message comes before the line is printed, so breaking the job there leaves an open
  // bill with no lines.
  EXPECT_EQ(Device().billItems, 0) << "the line told as the release came is not printed";
  Bind();
  Recorder::Get().Clear();
  ASSERT_EQ(FPrnReadStatus(&c_, &Recorder::OnStatus), 1);
  EXPECT_EQ(Finish(), 0) << "the server takes jobs again";
  EXPECT_EQ(Recorder::Get().Statuses().size(), 1u);
}

}  // namespace
}  // namespace kv::testing
