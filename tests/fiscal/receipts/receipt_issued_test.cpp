// The receipt of the document being issued at the till: PRINTFISCALBILL on the caller's buffer,
// the cashier scripted in the headless toolkit, the approval and the receipt number by the
// host's procedures, the simulated printer with and without the payment terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fiscal/receipts/bill_items.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/positions.h"
#include "fiscal/receipts/receipt_issued.h"
#include "platform/host/runtime/thread_connection.h"
#include "tests/fiscal/receipts/issued_fixture.h"

namespace kv {
namespace {

using testing::CallRecords;
using testing::DocumentSpec;
using testing::kChangeWindow;
using testing::kPaymentWindow;
using tk::Script;

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The data logged for end_bill begins with an FPRN_CONNECT, and CallRecords hands records out in
// order, so the connection has to be taken off before the totals can be read.
BILL_TOTAL EndTotal(const printer::LoggedCall& call) {
  CallRecords r(call);
  r.Next<FPRN_CONNECT>();
  return r.Next<BILL_TOTAL>();
}

// Ties the call under test to the printer's log. The checks read what was actually sent to the
// simulated printer, not what the receipt code says about itself.
class IssuedReceipt : public testing::IssuedTest {
 public:
  int32_t Print() { return PRINTFISCALBILL(0, 0); }
  // Returns the first call of that name, or null when there was none. The pointer leads into
  // calls_, which the next Find or LastEnd refills, so use one result before asking for another.
  const printer::LoggedCall* Find(const std::string& op) {
    calls_ = Calls();
    for (const auto& c : calls_)
      if (c.op == op) return &c;
    return nullptr;
  }
  // Reads the totals of the first end_bill in the log; the tests that use it expect a single one.
  // Without such a call it records a failure and returns zeroed totals, so the caller's
  // comparisons still run instead of following a null pointer.
  BILL_TOTAL LastEnd() {
    const printer::LoggedCall* call = Find("end_bill");
    EXPECT_NE(call, nullptr) << "no end of bill";
    return call ? EndTotal(*call) : BILL_TOTAL{};
  }
  std::vector<printer::LoggedCall> calls_;
};

// The two lines of the usual document cause no call of their own here: they travel with open_bill.
// Only the item-by-item receipt logs a print_item.
const std::vector<std::string> kPrinted = {"read_status", "open_bill", "end_bill"};
const std::vector<std::string> kCancelled = {"read_status", "open_bill", "cancel_bill"};

// The amount is typed with a decimal comma, as the cashier would. The default of 100,00 is more
// than the 59.02 due, so a cash payment made with it leads on to the change window.
Script Pays(const char* amount = "100,00") { return Script().Window(kPaymentWindow).Type("WPLATA", amount).Press("F10"); }
// Each helper appends its step to the script it is given, so the innermost call happens first:
// Change(Warned(Pays())) is payment, then warning, then change window.
Script Warned(Script s = Script()) { return s.Box(testing::kWarningTitle).Answer("OK"); }
// Belongs only in scripts where change is due. A step for a window that never opens would stay in
// the script and ScriptDone would be false.
Script Change(Script s) { return s.Window(kChangeWindow).Press("Esc"); }

// The first approval of the main road's document, every argument in its place.
std::string FirstApproval(int32_t day) {
  // The same day fills all four date arguments. The amounts agree with each other, 51.45 + 7.57 =
  // 59.02, and the doubled apostrophe in O''Brien shows that a name containing a quote is escaped
  // before it enters the statement.
  const std::string d = std::to_string(day);
  return "CALL WX_ZatwierdzDokumentHandlowy(50,1,'PA/50/2024','PA/#/RRRR',0,0,0,1,0,'gotówka','Na miejscu'," + d +
         "," + d + "," + d + ",1,1,'Jan O''Brien','',0,2," + d +
         ",51.45,59.02,0,7.57,2,59.02,0,'PLN',1,0,0,0,'PA','Brutto','',0,0,1,1,1,2,0,0,1,0,0)";
}

// The procedures take the host's own day count, so today's number from the database side is
// shifted by the fixed offset before it is compared.
int32_t Today() { return static_cast<int32_t>(hostdb::TodayDayNumber()) + kHostDayOffset; }

TEST_F(IssuedReceipt, MainRoadApprovesPrintsAndLocksTheDocument) {
  Issue(testing::TwoLineCashDocument());
  session_.Add(Change(Pays()));
  int32_t result = 0;
  // Sent returns the statements, so the answer of the call is carried out of the lambda through
  // result.
  const std::vector<std::string> sent = Own(Sent([&] { result = Print(); }));
  ASSERT_EQ(result, 1) << ::testing::PrintToString(BoxTexts());
  EXPECT_TRUE(session_.ScriptDone());
  const std::string query = receipt::GetBillItemsSql(50);
  // The whole list is compared, so an extra, missing or reordered statement fails the test. The
  // order matters: the approval comes before the receipt number is given, and the document is
  // locked last, after the printing.
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "select count(*) from (" + query + ") x",
                      query + " order by p.ID_POZ_DOK_MAG",
                      "select lower(nazwa) from kontrahent where id_kontrahenta=1",
                      "select sym_waluty, mnoznik_waluty, numer from waluty nolock",
                      "select nazwa,dni_naleznosci from forma_platnosci where aktywna=1",
                      FirstApproval(Today()),
                      "select sygnatura from typ_dokumentu_handlowego where id_typu=1",
                      "CALL PQ_NadajNumerParagonu(50)",
                      "Update dokument_handlowy set dok_zablokowany=1  where id_dokumentu_handlowego=50",
                  }));
  // The first FXCancelDlg stands before the payment window because the bill is opened and its
  // lines sent before the cashier pays; the second accompanies the end of the bill. The change
  // window comes last.
  EXPECT_EQ(WindowsOpened(),
            (std::vector<std::string>{"FXCancelDlg", "DlgFPrnXExtEndBill", "FXCancelDlg", "DlgFPrnXExtShowTotal"}));
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(Ops(), kPrinted);
  const BILL_TOTAL end = LastEnd();
  const std::string number = Document("NUMER_PARAGONU");
  // Only the fixed beginning of the number is checked here; the full value is then compared with
  // what was sent to the printer.
  EXPECT_EQ(number.rfind("PAR/1/", 0), 0u) << number;
  // Amounts are compared without a tolerance, so they must arrive already rounded: 100 paid
  // against 59.02 due has to give exactly 40.98 in change.
  EXPECT_EQ(end.NTOTAL, 59.02);
  EXPECT_EQ(end.NXTOTAL, 59.02);
  EXPECT_EQ(end.NCASH, 100);
  EXPECT_EQ(end.NCHANGE, 40.98);
  EXPECT_EQ(GetCString(end.CPAYMENT), "gotówka");
  EXPECT_EQ(GetCString(end.CNOBILL), number);
  EXPECT_EQ(Snapshot().receipts, 1);
  EXPECT_FALSE(Snapshot().billOpen);
  // The four columns are joined into one string so that a failure shows them together: approved,
  // fiscal, locked, and payer 1.
  EXPECT_EQ(Document("ZATWIERDZONY || '|' || FISKALNY_OK || '|' || DOK_ZABLOKOWANY || '|' || ID_PLATNIKA"),
            "1|1|1|1");
  EXPECT_EQ(receipt::LastApprovedDocId(), 50);
}

TEST_F(IssuedReceipt, TerminalPrinterTakesThePaymentBeforeAnythingIsPrinted) {
  UseTerminalPrinter();
  Issue(testing::TwoLineCashDocument());
  std::vector<std::string> opsAtTheWindow;
  bool seen = false;
  // The callback may see the window's text more than once. The seen flag keeps the first look,
  // because a later one would find calls made after the payment and overwrite the evidence.
  session_.SetTranscript([&](const std::string& shown) {
    if (seen || !Contains(shown, "DlgCELTOEndBill")) return;
    seen = true;
    opsAtTheWindow = Ops();
  });
  session_.Add(Change(Pays()));
  ASSERT_EQ(Print(), 1) << ::testing::PrintToString(BoxTexts());
  // Without this check the next one would pass even if the window had never appeared, since the
  // list starts empty.
  EXPECT_TRUE(seen);
  EXPECT_TRUE(opsAtTheWindow.empty()) << "nothing reached the printer before the window";
  // Here the payment window precedes the progress window, the reverse of the printer without a
  // terminal.
  EXPECT_EQ(WindowsOpened(), (std::vector<std::string>{"DlgCELTOEndBill", "FXCancelDlg", "DlgFPrnXExtShowTotal"}));
  // The receipt goes out as a single print_bill once the payment is settled, so there is no
  // separately opened bill to end or to cancel.
  EXPECT_EQ(Ops(), (std::vector<std::string>{"read_status", "print_bill"}));
  EXPECT_EQ(Snapshot().receipts, 1);
  EXPECT_EQ(Document("FISKALNY_OK"), "1");
}

TEST_F(IssuedReceipt, TerminalPrinterCancelledPrintsNothing) {
  UseTerminalPrinter();
  Issue(testing::TwoLineCashDocument());
  session_.Add(Script().Window(kPaymentWindow).Press("Esc"));
  EXPECT_EQ(Print(), 0);
  // On this path no bill is open while the cashier decides, so Esc leaves nothing to undo and not
  // even a cancel_bill is sent.
  EXPECT_TRUE(Ops().empty());
  EXPECT_EQ(Document("ZATWIERDZONY || '|' || FISKALNY_OK"), "0|0");
}

// ---- one change a row

struct Variant {
  // Becomes part of the test's name, so it must be unique within the table and hold only letters
  // and digits.
  const char* name;
  // Gets both the fixture, for settings and printer faults, and the specification, for the content
  // of the document.
  std::function<void(IssuedReceipt&, DocumentSpec&)> prepare;  // before the document is issued
  Script script;
  int32_t result;
  // The complete sequence of printer calls; an empty list means that the printer was never
  // reached.
  std::vector<std::string> ops;
  std::vector<std::string> boxes;
  std::function<void(IssuedReceipt&)> check;
  std::vector<std::string> afterIssued{};  // statements once the document is stored
};

// Lets the test framework show a failing row by its name; otherwise it would dump the bytes of the
// structure.
std::ostream& operator<<(std::ostream& os, const Variant& v) { return os << v.name; }

void Nothing(IssuedReceipt&, DocumentSpec&) {}

// The common end state of refused receipts: the document is untouched, no bill hangs open in the
// printer and its receipt counter has not moved.
void NotApproved(IssuedReceipt& t) {
  EXPECT_EQ(t.Document("ZATWIERDZONY || '|' || FISKALNY_OK"), "0|0");
  EXPECT_FALSE(t.Snapshot().billOpen);
  EXPECT_EQ(t.Snapshot().receipts, 0);
}

// The table is built when the tests are registered, before any fixture exists. That is why the
// rows hold functions that receive the fixture instead of referring to one.
std::vector<Variant> Variants() {
  using receipt::kPrinterErrorText;
  std::vector<Variant> v;
  // Unlike the terminal printer, this one already has the bill open when Esc is pressed, so a
  // cancel_bill has to follow.
  v.push_back({"DialogCancelled", Nothing, Script().Window(kPaymentWindow).Press("Esc"), 0, kCancelled, {},
               NotApproved});
  // The trigger makes the database refuse the approval, and its message reaches the cashier
  // unchanged. Approval comes after the payment but before end_bill, so the open bill can still be
  // cancelled.
  v.push_back({"ApprovalFailing", Nothing, Warned(Pays()), 0, kCancelled,
               {"Odmowa zatwierdzenia"}, NotApproved,
               {"create trigger refuse before update of ZATWIERDZONY on DOKUMENT_HANDLOWY begin select "
                "raise(abort, 'Odmowa zatwierdzenia'); end"}});
  // The trigger deletes the document at the moment its receipt number is written: approval and
  // numbering succeed, and only reading the document back fails. NotApproved cannot serve here
  // because no row is left to look at.
  v.push_back({"FetchAgainFailing", Nothing, Warned(Pays()), 0, kCancelled, {receipt::kFetchAgainFailedText},
               [](IssuedReceipt& t) {
                 EXPECT_FALSE(t.Snapshot().billOpen);
                 EXPECT_EQ(t.Value("select count(*) from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50"), "0");
               },
               {"create trigger vanish after update of NUMER_PARAGONU on DOKUMENT_HANDLOWY begin delete from "
                "DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = new.ID_DOKUMENTU_HANDLOWEGO; end"}});
  // The counter tells what a failed end did: no question where it knows.
  v.push_back({"EndFailsAndNothingPrinted",
               [](IssuedReceipt& t, DocumentSpec&) { t.state_.Configure("end_fail=1\n"); }, Change(Warned(Pays())), 1,
               {"read_status", "open_bill", "end_bill", "read_status", "cancel_bill"}, {kNotFiscalizedText},
               [](IssuedReceipt& t) {
                 // The call still answers 1, because the approval stands even though no receipt
                 // came out. Callers cannot take 1 as proof of a fiscal receipt; FISKALNY_OK tells
                 // that.
                 EXPECT_EQ(t.Document("ZATWIERDZONY || '|' || FISKALNY_OK || '|' || DOK_ZABLOKOWANY"), "1|0|1")
                     << "approved, not fiscal, still locked";
                 EXPECT_FALSE(t.Snapshot().billOpen);
               }});
  v.push_back({"EndAnswerLostAfterPrinting",
               [](IssuedReceipt& t, DocumentSpec&) { t.state_.Configure("fault=end:lost\n"); }, Change(Pays()), 1,
               {"read_status", "open_bill", "end_bill", "read_status", "cancel_bill"}, {},
               [](IssuedReceipt& t) {
                 // The receipt was printed and only the answer went missing. The counter, read
                 // again by the second read_status, shows it, so the flag is set without asking,
                 // although a cancel_bill is still sent.
                 EXPECT_EQ(t.Document("FISKALNY_OK"), "1");
                 EXPECT_EQ(t.Snapshot().receipts, 1);
               }});
  // Here the status after the end is refused as well, so the counter cannot decide and the cashier
  // is asked. The answer alone sets FISKALNY_OK, and no cancel_bill follows.
  for (const char* answer : {"Tak", "Nie"})
    v.push_back({answer[0] == 'T' ? "EndUnknownAnsweredYes" : "EndUnknownAnsweredNo",
                 [](IssuedReceipt& t, DocumentSpec&) {
                   t.state_.Configure("fault=end:lost\nfault=status:refuse:2:always\n");
                 },
                 [answer] {
                   // The question comes between the payment and the change window, since the
                   // outcome must be known before the sale is wound up.
                   return Change(Pays().Box(testing::kQuestionTitle).Answer(answer));
                 }(),
                 1, {"read_status", "open_bill", "end_bill", "read_status"}, {kDidItPrintQuestion},
                 [answer](IssuedReceipt& t) {
                   // The lock does not depend on the answer: the document is approved either way.
                   EXPECT_EQ(t.Document("FISKALNY_OK || '|' || DOK_ZABLOKOWANY"), answer[0] == 'T' ? "1|1" : "0|1");
                 }});
  // An empty document draws a warning but is not refused: the payment window follows, and a bill
  // with a total of 0 is ended.
  v.push_back({"NoPositionsStillTakesThePayment",
               [](IssuedReceipt&, DocumentSpec& d) { d.positions.clear(); },
               Warned().Window(kPaymentWindow).Press("F10"), 1, kPrinted, {receipt::kNoPositionsText},
               [](IssuedReceipt& t) { EXPECT_EQ(t.LastEnd().NTOTAL, 0); }});
  // Paying exactly 59,02 leaves nothing to give back, so the progress window is the last one
  // opened and the script has no Change step.
  v.push_back({"ExactCashShowsNoChange", Nothing, Pays("59,02"), 1, kPrinted, {}, [](IssuedReceipt& t) {
                 EXPECT_EQ(t.WindowsOpened().back(), "FXCancelDlg");
                 EXPECT_EQ(t.LastEnd().NCHANGE, 0);
               }});
  // The form's name is replaced on the way to the printer and the full 59.02 goes to the card
  // amount, leaving both the cash total and the document's cash column at zero.
  v.push_back({"PaymentCardIsPaidAsACreditCard",
               [](IssuedReceipt&, DocumentSpec& d) { d.paymentForm = "karta płatnicza"; },
               Script().Window(kPaymentWindow).Press("F10"), 1, kPrinted, {}, [](IssuedReceipt& t) {
                 const BILL_TOTAL end = t.LastEnd();
                 EXPECT_EQ(GetCString(end.CPAYMENT), "karta kredytowa");
                 EXPECT_EQ(end.NCARD, 59.02);
                 EXPECT_EQ(end.NCASH, 0);
                 EXPECT_EQ(t.Document("ZAPLACONO_GOTOWKA"), "0");
               }});
  // Of 59.02 due, 30.00 is typed as card and the remaining 29.02 is taken as cash. The same 29.02
  // must be stored on the document, and no change arises.
  v.push_back({"CreditCardWithCashAndChange",
               [](IssuedReceipt&, DocumentSpec& d) { d.paymentForm = "karta kredytowa"; },
               Script().Window(kPaymentWindow).Type("KARTA", "30,00").Press("F10"), 1, kPrinted, {},
               [](IssuedReceipt& t) {
                 const BILL_TOTAL end = t.LastEnd();
                 EXPECT_EQ(end.NCARD, 30);
                 EXPECT_EQ(end.NCASH, 29.02) << "the rest in cash";
                 EXPECT_EQ(end.NCHANGE, 0);
                 EXPECT_EQ(t.Document("ZAPLACONO_GOTOWKA"), "29.02");
               }});
  // The form is still named on the bill, but none of the four payment amounts carries the sum.
  // Adding them up checks all four at once.
  v.push_back({"TransferOnAPrinterThatTakesNoTransfer",
               [](IssuedReceipt&, DocumentSpec& d) { d.paymentForm = "przelew"; d.dueDays = 14; },
               Script().Window(kPaymentWindow).Press("F10"), 1, kPrinted, {}, [](IssuedReceipt& t) {
                 const BILL_TOTAL end = t.LastEnd();
                 EXPECT_EQ(end.NCASH + end.NCARD + end.NCHECK + end.NCOUPON, 0);
                 EXPECT_EQ(GetCString(end.CPAYMENT), "przelew");
               }});
  // The amount typed in the WPLATA field goes to the cheque total here, not to cash, and the 100
  // paid against 59.02 opens no change window.
  v.push_back({"ChequeAndItsAmount", [](IssuedReceipt&, DocumentSpec& d) { d.paymentForm = "czek"; },
               Pays(), 1, kPrinted, {}, [](IssuedReceipt& t) {
                 EXPECT_EQ(t.LastEnd().NCHECK, 100);
                 EXPECT_EQ(t.LastEnd().NCASH, 0);
               }});
  // The payer becomes 2 from the parameter, where the cash document keeps payer 1, and the sum is
  // reported in NCOUPON.
  v.push_back({"CashCreditGetsTheConfiguredPayer",
               [](IssuedReceipt& t, DocumentSpec& d) {
                 d.paymentForm = "kredyt gotówkowy";
                 t.SetParameter("PłatnikKredyt", "s", "2");
               },
               Script().Window(kPaymentWindow).Press("F10"), 1, kPrinted, {}, [](IssuedReceipt& t) {
                 EXPECT_EQ(t.LastEnd().NCOUPON, 59.02);
                 EXPECT_EQ(t.Document("ID_PLATNIKA"), "2");
               }});
  v.push_back({"DepositsTakenAndReturned",
               [](IssuedReceipt&, DocumentSpec& d) {
                 // Twenty at 0.50 make 10.00 taken, and the line marked 'P' is 12.00 returned. The
                 // document's sum is therefore 59.02 + 10.00 - 12.00 = 57.02, while the bill's
                 // total must be the goods alone, 59.02, with the deposits carried separately.
                 d.positions.push_back({9, 20, 0.50, "NP", "szt."});
                 d.positions.push_back({10, 1, 12.00, "NP", "szt.", 0, 0, {}, 'P'});
               },
               Change(Pays()), 1, kPrinted, {}, [](IssuedReceipt& t) {
                 const BILL_TOTAL end = t.LastEnd();
                 EXPECT_EQ(end.NTOTAL, 59.02) << "57.02 due, less 10.00 taken, plus 12.00 returned";
                 EXPECT_EQ(end.NXTOTAL, 59.02);
                 EXPECT_EQ(end.NPAYOUT, 10);
                 EXPECT_EQ(end.NPAYBACK, 12);
               }});
  // The document stores the discount as a negative amount, and the bill must carry it as a
  // positive one: -3.5 becomes 3.5.
  v.push_back({"DocumentDiscountIsTheBillsDiscount", Nothing, Change(Pays()), 1, kPrinted, {},
               [](IssuedReceipt& t) {
                 EXPECT_EQ(t.LastEnd().NDISCOUNT, 3.5);
                 EXPECT_EQ(t.LastEnd().NMODE, 2u);
               },
               {"update DOKUMENT_HANDLOWY set RABAT_KWOTA = -3.5 where ID_DOKUMENTU_HANDLOWEGO = 50"}});
  v.push_back({"BuyerLinesOnAType204Printer",
               [](IssuedReceipt& t, DocumentSpec& d) {
                 t.Exec("update ECR set ID_TYPU = 204 where ID_ECR = 1");
                 t.printerKey_ = "T204-C1";
                 d.contractor = 2;
               },
               Change(Pays()), 1, kPrinted, {}, [](IssuedReceipt& t) {
                 EXPECT_TRUE(Contains(t.Journal(), "526-104-08-28")) << t.Journal();
                 const printer::LoggedCall* open = t.Find("open_bill");
                 ASSERT_NE(open, nullptr);
                 FPRN_BILLHEAD head{};
                 // The heading is the last record of the open_bill data, so it is found by
                 // counting back from the end, whatever number of lines precedes it. It is copied
                 // out because a byte buffer promises no alignment for the structure.
                 std::memcpy(&head, open->data.data() + open->data.size() - sizeof head, sizeof head);
                 EXPECT_EQ(GetCString(head.CLINE2), "526-104-08-28");
                 EXPECT_EQ(GetCString(head.CLINE3), "Hurtownia Spożywcza Ziarenko Sp. z o.o.");
               }});
  // 251 is one line past the limit. The refusal comes before the bill is opened, hence the empty
  // list of calls and no cancel.
  v.push_back({"Over250LinesIsRefusedBeforeAnythingIsPrinted",
               [](IssuedReceipt&, DocumentSpec& d) { d.positions.assign(251, {7, 1, 2.19, "23", "szt."}); },
               Warned(), 0, {}, {receipt::kTooManyItemsText}, NotApproved});
  // Printing and the fiscal flag do not depend on this setting; only the lock does.
  v.push_back({"NotLockedWithoutTheSetting",
               [](IssuedReceipt& t, DocumentSpec&) { t.SetParameter("BlokDokHanPoDruk", "s", "Nie"); },
               Change(Pays()), 1, kPrinted, {}, [](IssuedReceipt& t) {
                 EXPECT_EQ(t.Document("FISKALNY_OK || '|' || DOK_ZABLOKOWANY"), "1|0");
               }});
  // The failing step configured as 2 returns in the message as "krok 2". The bill may already be
  // open by then, so the failure is followed by a cancel, and the payment window is never reached.
  v.push_back({"ItemsJobFailingCancelsItsBill",
               [](IssuedReceipt& t, DocumentSpec&) { t.state_.Configure("fail=open_bill:2\n"); }, Warned(), 0,
               kCancelled, {std::string(kPrinterErrorText) + "|Błąd mechanizmu drukującego (krok 2)."},
               NotApproved});
  return v;
}

class IssuedVariant : public IssuedReceipt, public ::testing::WithParamInterface<Variant> {};

TEST_P(IssuedVariant, ChangesWhatItShould) {
  const Variant& v = GetParam();
  DocumentSpec doc = testing::TwoLineCashDocument();
  // Has to come before AddDocument, because changes to the specification have no effect once the
  // document is stored.
  v.prepare(*this, doc);
  AddDocument(doc);
  // Returns the stored document to the unapproved state. It must precede the row's own statements:
  // the trigger of ApprovalFailing would abort this very update.
  Exec("update DOKUMENT_HANDLOWY set ZATWIERDZONY = 0, ID_PRACOWNIKA = 2 where ID_DOKUMENTU_HANDLOWEGO = 50");
  // Runs before Hold so that the document is taken with these changes in it, such as the discount
  // written straight to the table.
  for (const std::string& statement : v.afterIssued) ASSERT_TRUE(ThreadConnection()->ExecuteScript(statement));
  Hold(50);
  testing::ExpectRowPrinted(*this, v);
}

INSTANTIATE_TEST_SUITE_P(Variants, IssuedVariant, ::testing::ValuesIn(Variants()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- beyond the table

// The same document approved a second time in the process (a retry after a failed end) sends
// the changes procedure, and the fiscal flag it does not carry.
TEST_F(IssuedReceipt, SecondCallForTheSameDocumentSendsTheChanges) {
  Issue(testing::TwoLineCashDocument());
  state_.Configure("end_fail=1\n");
  session_.Add(Change(Warned(Pays())));
  ASSERT_EQ(Print(), 1);
  EXPECT_EQ(Document("FISKALNY_OK"), "0");
  // Removes the fault, so that the second attempt can end its bill.
  state_.Configure("");
  // Takes the document again, so the retry starts from what the first attempt stored.
  Hold(50);
  session_.Add(Change(Pays()));
  int32_t result = 0;
  const std::vector<std::string> sent = Own(Sent([&] { result = Print(); }));
  ASSERT_EQ(result, 1) << ::testing::PrintToString(BoxTexts());
  const std::string d = std::to_string(Today());
  const std::string number = Document("NUMER_PARAGONU");
  // Guards the two indexed reads below; a shorter list would otherwise be read past its end.
  ASSERT_GE(sent.size(), 8u);
  // Index 5 is where the first approval stands in the main road's list, after the two item queries
  // and the three look-ups.
  EXPECT_EQ(sent[5], "CALL WX_ZatwierdzZmianyDokumentuHandlowego(50,1,'PA/50/2024','gotówka','Na miejscu'," + d + "," +
                         d + "," + d + ",1,1,'Jan O''Brien','',0,2," + d +
                         ",51.45,59.02,0,7.57,59.02,0,'PLN',1,0,0,0,'PA','Brutto','FIFO',0,0,1,0,1,2,0,0,1,0)");
  EXPECT_EQ(sent[6], "update dokument_handlowy set FISKALNY_OK = 1 where id_dokumentu_handlowego=50");
  EXPECT_EQ(Document("FISKALNY_OK || '|' || NUMER_PARAGONU"), "1|" + number) << "the number given the first time";
  // The failed first attempt printed nothing, so two calls leave a count of one.
  EXPECT_EQ(Snapshot().receipts, 1);
}

TEST_F(IssuedReceipt, NoDefaultPrinterIsTold) {
  // With no printer marked as default the look-up fails at once. The script therefore holds only
  // the warning and no payment window.
  Exec("update ECRINI set P2 = 0 where ID_ECR = 1");
  Issue(testing::TwoLineCashDocument());
  session_.Add(Warned());
  EXPECT_EQ(Print(), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kNoDefaultPrinterText}));
  EXPECT_TRUE(Ops().empty());
}

TEST_F(IssuedReceipt, ThroughTheRemoteServer) {
  // The server works on the same state directory as the fixture, so Ops and Journal see what it
  // prints. It must live until Print has returned.
  testing::Daemon daemon(state_.Dir());
  Exec("update ECR set MODEM = 2, ADRES_IP = '127.0.0.1', NO_MASTER = " + daemon.Port() + " where ID_ECR = 1");
  Issue(testing::TwoLineCashDocument());
  session_.Add(Change(Pays()));
  ASSERT_EQ(Print(), 1) << ::testing::PrintToString(BoxTexts());
  // The route to the printer must not change the sequence of calls.
  EXPECT_EQ(Ops(), kPrinted);
  EXPECT_TRUE(Contains(Journal(), Document("NUMER_PARAGONU")));
  EXPECT_EQ(Document("FISKALNY_OK"), "1");
}

}  // namespace
}  // namespace kv
