// The receipt for a stored document, end to end: XPRINTFISCALBILL on a seeded database, the
// cashier scripted in the headless toolkit, the simulated printer behind the local server and
// behind kvprinterd. The main road first, then a table of variants that each change one thing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fiscal/windows/dlg_endbill.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/positions.h"
#include "fiscal/receipts/receipt_stored.h"
#include "platform/host/runtime/thread_connection.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv {
namespace {

using testing::CallRecords;
using testing::DecodeEndBill;
using testing::DecodeOpenBill;
using testing::EndBillCall;
using testing::FindCall;
using testing::OpenBillCall;
using testing::DocumentSpec;
using testing::ReceiptTest;
using tk::Script;

// A text shorter than the prefix compares as different, so it gives false without a length check.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The statements of the receipt itself: the default printer's look-up is the registry's.
std::vector<std::string> ReceiptStatements(const std::vector<std::string>& sent) {
  std::vector<std::string> out;
  // The order of what remains is kept, since the main road compares the statements by position.
  // Both patterns are case-sensitive, and the space after ECR keeps tables whose names merely
  // begin with ECR out of the second one.
  for (const std::string& s : sent)
    if (!Contains(s, "ECRINI") && !StartsWith(s, "UPDATE ECR ")) out.push_back(s);
  return out;
}

// The members are public because the rows of the variant table work on the fixture from outside,
// through the reference handed to their lambdas.
class StoredReceiptBase : public ReceiptTest {
 public:
  // A document's lock as text, NULL when there is none, in the host's words on either database.
  static constexpr const char* kSemaforText = "case when SEMAFOR is null then 'NULL' else ltrim(str(SEMAFOR)) end";
  // Zero means nobody. A row sets it before the document exists, and the variant test body applies
  // it once the document is stored.
  int64_t lockedBy = 0;  // another user holding the document before the receipt
  std::vector<std::string> afterStored;  // statements run once the document is stored
  // The answer is 1 when the receipt was printed and 0 when it was refused, cancelled or failed.
  // The default id is that of the common two-line sale.
  int32_t Print(int32_t id = 50) { return XPRINTFISCALBILL(0, id); }
  // The columns are pasted into the statement as they are, so a test can pass a whole expression,
  // such as several columns joined with bars.
  std::string Document(const std::string& columns, int64_t id = 50) {
    return Value("select " + columns + " from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id));
  }
  // Unlocked as it was before the receipt.
  void ExpectUnlocked(int64_t id = 50) {
    EXPECT_EQ(Document(std::string(kSemaforText) + " + '|' + ltrim(str(FLAGA_STANU))", id), "NULL|0");
    // The receipt locks the warehouse document as well as the sale, so both must be free. One
    // value is read here; a sale with several warehouse documents needs a query of its own.
    EXPECT_EQ(Value("select " + std::string(kSemaforText) + " from DOKUMENT_MAGAZYNOWY where ID_DOKUMENTU_HANDLOWEGO = " +
                    SqlLiteral(id)),
              "NULL");
  }
  EndBillCall LastEndBill() {
    // FindCall answers with a pointer, so the list it searched is kept in a local until the call
    // is decoded.
    const auto calls = Calls();
    const printer::LoggedCall* call = FindCall(calls, "end_bill");
    // A fatal assertion cannot be used in a function that returns a value, so a missing call is
    // recorded as a failure and a blank record goes back to the caller.
    EXPECT_NE(call, nullptr) << "no end of bill was sent";
    return call ? DecodeEndBill(*call) : EndBillCall{};
  }
};

// The stored document's receipt end to end, on both databases.
class StoredReceipt : public kv::testing::OnBothBackends<StoredReceiptBase> {};

TEST_P(StoredReceipt, MainRoadPrintsTheDocumentAndWritesItBack) {
  AddDocument(testing::TwoLineCashDocument());
  // The amount typed is above the 59.02 due, which leaves change to check: 100 - 59.02 = 40.98.
  session_.Add(Script().Window("Zatwierdzenie paragonu").Type("WPLATA", "100,00").Press("F10"));
  int32_t result = 0;
  // The result is carried out of the lambda and asserted afterwards, because a fatal assertion
  // inside it would leave only the lambda.
  const std::vector<std::string> sent = ReceiptStatements(Sent([&] { result = Print(); }));
  ASSERT_EQ(result, 1);
  EXPECT_TRUE(session_.ScriptDone());
  const std::string number = Document("NUMER_PARAGONU");
  // Only the beginning is fixed here; the whole number is compared further down with what the
  // printer received and printed.
  EXPECT_TRUE(StartsWith(number, "PAR/1/")) << number;

  // The statements, word for word, in order.
  ASSERT_EQ(sent.size(), 11u);
  // A lock counts as foreign when semafor is set and differs from the user's own number, 1, so a
  // lock the same user left behind does not refuse the receipt at this step.
  EXPECT_EQ(sent[0], "select 1 from dokument_handlowy with (nolock) where id_dokumentu_handlowego=50 and "
                     "(semafor is not null) and (semafor<>1)");
  // The warehouse documents are locked before the sale. The condition leaves out rows held by
  // another user, and the update does not fail because of them.
  EXPECT_EQ(sent[1], "UPDATE dokument_magazynowy SET semafor = 1 where id_dokumentu_handlowego = 50 and "
                     "(semafor is null or semafor = 1)");
  // The flag condition makes this update the real decision: when the document is already being
  // printed, even by the same user at another desk, no row changes and the receipt is refused.
  EXPECT_EQ(sent[2], "UPDATE dokument_handlowy SET semafor = 1, flaga_stanu = 2 where id_dokumentu_handlowego = 50 "
                     "and (semafor is null or semafor = 1) and flaga_stanu <> 2");
  // The lock update passes over foreign warehouse rows without an error, so they are looked for
  // again after it; one held row is enough to refuse the sale.
  EXPECT_EQ(sent[3], "select 1 from dokument_magazynowy with (nolock) where id_dokumentu_handlowego=50 and "
                     "(semafor is not null) and (semafor<>1)");
  // The signature of the document's type decides where the receipt number comes from: here the
  // procedure gives it, while type 4 in the variants copies the document's own number.
  EXPECT_EQ(sent[4], "select sygnatura from typ_dokumentu_handlowego where id_typu=1");
  EXPECT_EQ(sent[5], "CALL PQ_NadajNumerParagonu(50)");
  // The expected text comes from the same function the receipt uses, so the fragments checked next
  // are what pins its wording.
  const std::string query = receipt::GetBillItemsSql(50);
  EXPECT_TRUE(StartsWith(query, "select p.NAZWA,      p.INDEKS_KATALOGOWY,"));
  EXPECT_TRUE(Contains(query, "and j.ID_FIRMY = 1 union  all  select distinct j.SKROT,"));
  EXPECT_TRUE(Contains(query, " and p.ID_DOK_HANDLOWEGO = 50) JED_ART, POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V p "));
  // The positions are counted first and then read with the same query, in the order of their ids,
  // which is the order of the items on the bill.
  EXPECT_EQ(sent[6], "select count(*) from (" + query + ") x");
  EXPECT_EQ(sent[7], query + " order by p.ID_POZ_DOK_MAG");
  // The document's own number is only a fallback for an empty receipt number. Here the procedure
  // has already given one, so the case keeps it and the update in effect sets only the fiscal
  // flag.
  EXPECT_EQ(sent[8], "update dokument_handlowy set NUMER_PARAGONU=case isnull(numer_paragonu,'') when '' then "
                     "'PA/50/2024' else numer_paragonu end,FISKALNY_OK=1 where id_dokumentu_handlowego=50");
  // Locks are released in the reverse order, the sale first, and only where they are still the
  // user's own, so a lock taken over in the meantime survives.
  EXPECT_EQ(sent[9], "UPDATE dokument_handlowy SET semafor = NULL, flaga_stanu = 0 where id_dokumentu_handlowego = 50 "
                     "and semafor = 1");
  EXPECT_EQ(sent[10], "UPDATE dokument_magazynowy SET semafor = NULL where id_dokumentu_handlowego = 50 and semafor = 1");

  // The windows met: the items job, the payment, the end of the bill; no message.
  EXPECT_EQ(WindowsOpened(), (std::vector<std::string>{"FXCancelDlg", "XDlgFPrnEndBill", "FXCancelDlg"}));
  EXPECT_TRUE(BoxTexts().empty());

  // What the printer received.
  const auto calls = Calls();
  ASSERT_EQ(Ops(), (std::vector<std::string>{"read_status", "open_bill", "end_bill"}));
  const OpenBillCall open = DecodeOpenBill(*FindCall(calls, "open_bill"));
  EXPECT_EQ(open.connect.NTYPE, 202u);
  EXPECT_EQ(open.connect.NCOM, 1u);
  ASSERT_EQ(open.items.size(), 2u);
  const BILL_ITEM cheese = open.items[0];
  EXPECT_EQ(GetCString(cheese.CNAME), "Ser żółty Gouda");
  EXPECT_EQ(cheese.NVAT, 5);
  EXPECT_EQ(cheese.NQUANTITY, 0.755);
  // The flag follows the quantity: 1 for the fractional 0.755 here, 0 for the 2 whole pieces of
  // coffee below.
  EXPECT_EQ(cheese.NFLOAT, 1u);
  EXPECT_EQ(GetCString(cheese.CUNIT), "kg");
  EXPECT_EQ(cheese.NPRICE, 32.90);
  // 0.755 x 32.90 = 24.8395, which rounds to 24.84. With no discount on this line the amount after
  // discount is the same.
  EXPECT_EQ(cheese.NBRUTTO, 24.84);
  EXPECT_EQ(cheese.NXBRUTTO, 24.84);
  EXPECT_EQ(cheese.NMODE, 0u);
  const BILL_ITEM coffee = open.items[1];
  EXPECT_EQ(GetCString(coffee.CNAME), "Kawa mielona 250 g");
  EXPECT_EQ(coffee.NVAT, 23);
  EXPECT_EQ(coffee.NQUANTITY, 2);
  EXPECT_EQ(coffee.NFLOAT, 0u);
  EXPECT_EQ(coffee.NPRICE, 18.99);
  // 18.99 less 10 percent is 17.091, rounded to 17.09, and two of them make the 34.18 expected
  // below. The fields without the X keep the values before the discount.
  EXPECT_EQ(coffee.NXPRICE, 17.09);
  EXPECT_EQ(coffee.NBRUTTO, 37.98);
  EXPECT_EQ(coffee.NXBRUTTO, 34.18);
  EXPECT_EQ(coffee.NDISCOUNT, 10);
  EXPECT_EQ(coffee.NMODE, 2u);
  EXPECT_EQ(open.head.NCNTLINES, 3u);
  EXPECT_EQ(GetCString(open.head.CLINE1), "Korvel Demo Sp. z o.o.");

  const EndBillCall end = DecodeEndBill(*FindCall(calls, "end_bill"));
  // The total is built from the discounted lines: 24.84 + 34.18 = 59.02. The comparison is exact,
  // so a sum left unrounded could fail it.
  EXPECT_EQ(end.total.NTOTAL, 59.02);
  EXPECT_EQ(end.total.NXTOTAL, 59.02);
  EXPECT_EQ(end.total.NCASH, 100);
  EXPECT_EQ(end.total.NCHANGE, 40.98);
  EXPECT_EQ(end.total.NCARD, 0);
  EXPECT_EQ(end.total.NMODE, 0u);
  EXPECT_EQ(GetCString(end.total.CPAYMENT), "gotówka");
  // The same number has to reach the printer twice, in the total and in the fifth footer line, and
  // match the one stored in the document.
  EXPECT_EQ(GetCString(end.total.CNOBILL), number);
  EXPECT_EQ(end.end.NCNTLINES, 5u);
  EXPECT_EQ(GetCString(end.end.CLINE5), "NUMER Z SYSTEMU : " + number);
  EXPECT_EQ(end.end.NOPENDRAWER, 1u);

  // The paper, the device and the document afterwards.
  EXPECT_TRUE(Contains(Journal(), "NUMER Z SYSTEMU : " + number)) << Journal();
  EXPECT_EQ(Snapshot().receipts, 1);
  EXPECT_FALSE(Snapshot().billOpen);
  EXPECT_EQ(Document("FISKALNY_OK"), "1");
  ExpectUnlocked();
}

// ---- variants of the main road

struct Variant {
  // Used as the test's name, so it must be unique in the table and free of spaces and punctuation.
  const char* name;
  std::function<void(StoredReceiptBase&, DocumentSpec&)> prepare;  // before the document is stored
  // What the cashier does, in order. It stays empty for rows in which no window asks for anything.
  Script script;
  int32_t result;
  // The printer calls expected, in order; an empty list means the receipt stopped before it
  // reached the printer.
  std::vector<std::string> ops;
  std::vector<std::string> boxes;
  // Checks particular to the row, made on the fixture after the receipt has ended.
  std::function<void(StoredReceiptBase&)> check;
};

// GoogleTest uses this to show the parameter in its messages; without it a row would appear as a
// dump of bytes.
std::ostream& operator<<(std::ostream& os, const Variant& v) { return os << v.name; }

// Fills the prepare column of rows in which only the cashier's behaviour differs from the main
// road.
void Nothing(StoredReceiptBase&, DocumentSpec&) {}

// The amount is typed the way a cashier writes it, with a decimal comma. It has to cover what is
// due, or warnings come up that this script does not answer.
Script Pays(const char* amount = "100,00") {
  return Script().Window("Zatwierdzenie paragonu").Type("WPLATA", amount).Press("F10");
}

// The cashier reads a warning and presses OK.
Script Warned(Script s = Script()) { return s.Box(testing::kWarningTitle).Answer("OK"); }

const std::vector<std::string> kPrinted = {"read_status", "open_bill", "end_bill"};
const std::vector<std::string> kNothingPrinted = {};

// Refused before anything is printed: the document keeps no lock and no receipt number.
void RefusedBeforeNumbering(StoredReceiptBase& t) {
  t.ExpectUnlocked();
  EXPECT_EQ(t.Document("NUMER_PARAGONU || '|' || FISKALNY_OK"), "|0");
}

std::vector<Variant> Variants() {
  using receipt::kLockedText;
  using receipt::kPrinterErrorText;
  std::vector<Variant> v;
  // With the change window switched off nobody types an amount, so the cash sent is exactly the
  // total, 59.02, and the change is 0. The two windows left are those of the items job and the end
  // of the bill.
  v.push_back({"NoChangeWindow", [](StoredReceiptBase& t, DocumentSpec&) { t.SetParameter("OknoReszty", "u", "Nie"); },
               Script(), 1, kPrinted, {}, [](StoredReceiptBase& t) {
                 EXPECT_EQ(t.WindowsOpened(), (std::vector<std::string>{"FXCancelDlg", "FXCancelDlg"}));
                 const EndBillCall end = t.LastEndBill();
                 EXPECT_EQ(end.total.NCASH, 59.02);
                 EXPECT_EQ(end.total.NCHANGE, 0);
               }});
  // The counterpart of the main road's PAR number: this type takes over the document's own number
  // as the receipt number.
  v.push_back({"SignaturePrCopiesTheNumber", [](StoredReceiptBase&, DocumentSpec& d) { d.type = 4; }, Pays(), 1, kPrinted,
               {}, [](StoredReceiptBase& t) {
                 EXPECT_EQ(t.Document("NUMER_PARAGONU"), "PA/50/2024");
                 EXPECT_EQ(GetCString(t.LastEndBill().total.CNOBILL), "PA/50/2024");
               }});
  // The document's number is written into the text of the write-back statement, so a quote in it
  // must be escaped there, yet be stored and printed as a single one.
  v.push_back({"NumberWithAQuote",
               [](StoredReceiptBase&, DocumentSpec& d) {
                 d.type = 4;
                 d.number = "PA/O'50/2024";
               },
               Pays(), 1, kPrinted, {}, [](StoredReceiptBase& t) {
                 EXPECT_EQ(t.Document("NUMER_PARAGONU || '|' || FISKALNY_OK"), "PA/O'50/2024|1");
                 EXPECT_TRUE(Contains(t.Journal(), "NUMER Z SYSTEMU : PA/O'50/2024"));
               }});
  v.push_back({"DepositsTakenAndReturned",
               [](StoredReceiptBase&, DocumentSpec& d) {
                 // 20 bottles at 0.50 add 10 to what the customer pays and the crate takes 12 off:
                 // 59.02 + 10 - 12 = 57.02, so 100 in cash leaves 42.98. The fiscal total stays at
                 // 59.02, because deposits travel in fields of their own.
                 d.positions.push_back({9, 20, 0.50, "NP", "szt."});          // bottles issued
                 d.positions.push_back({10, 1, 12.00, "NP", "szt.", 0, 0, {}, 'P'});  // a crate taken back
               },
               Pays(), 1, kPrinted, {}, [](StoredReceiptBase& t) {
                 const EndBillCall end = t.LastEndBill();
                 EXPECT_EQ(end.total.NTOTAL, 59.02) << "the sale";
                 EXPECT_EQ(end.total.NPAYOUT, 10);
                 EXPECT_EQ(end.total.NPAYBACK, 12);
                 EXPECT_EQ(end.total.NCASH, 100);
                 EXPECT_EQ(end.total.NCHANGE, 42.98) << "the document is worth 57.02";
                 EXPECT_EQ(t.Snapshot().receipts, 1);
               }});
  // 10,00 against 59.02 due brings two different warnings, one after the other, and neither ends
  // the receipt: the payment window takes a second, sufficient amount and the bill is closed
  // normally.
  v.push_back({"AmountBelowTheDueGetsBothWarnings", Nothing,
               Script()
                   .Window("Zatwierdzenie paragonu").Type("WPLATA", "10,00").Press("F10")
                   .Box(testing::kWarningTitle).Answer("OK")
                   .Box(testing::kWarningTitle).Answer("OK")
                   .Window("Zatwierdzenie paragonu").Type("WPLATA", "59,02").Press("F10"),
               1, kPrinted, {kEndBillAmountTooLow, kEndBillAmountTooLowOnAccept}, [](StoredReceiptBase& t) {
                 const EndBillCall end = t.LastEndBill();
                 EXPECT_EQ(end.total.NCASH, 59.02);
                 EXPECT_EQ(end.total.NCHANGE, 0);
               }});
  // The bill is already open when the cashier leaves the window, so it has to be cancelled on the
  // printer. The receipt number was committed before printing began, which is why it stays on a
  // document that is not fiscalized.
  v.push_back({"CancelInThePaymentWindow", Nothing, Script().Window("Zatwierdzenie paragonu").Press("Esc"), 0,
               {"read_status", "open_bill", "cancel_bill"}, {}, [](StoredReceiptBase& t) {
                 t.ExpectUnlocked();
                 EXPECT_EQ(t.Document("FISKALNY_OK"), "0");
                 EXPECT_TRUE(StartsWith(t.Document("NUMER_PARAGONU"), "PAR/")) << "the number given stays";
                 EXPECT_FALSE(t.Snapshot().billOpen);
                 EXPECT_EQ(t.Snapshot().receipts, 0);
               }});
  // The flag stays 0 because the refusal comes before anything is written to the document, and for
  // the same reason no receipt number is given.
  v.push_back({"LockedByAnotherUser",
               [](StoredReceiptBase& t, DocumentSpec&) { t.lockedBy = 2; }, Warned(), 0, kNothingPrinted, {kLockedText},
               [](StoredReceiptBase& t) {
                 EXPECT_EQ(t.Document("SEMAFOR || '|' || FLAGA_STANU"), "2|0") << "the other user's lock stays";
                 EXPECT_EQ(t.Document("NUMER_PARAGONU"), "");
               }});
  // The sale itself is free, so the first check passes and the free rows get locked; only the look
  // at the warehouse documents after that finds number 51 held. The locks already taken must
  // therefore be undone.
  v.push_back({"WarehouseDocumentLockedByAnotherUser",
               [](StoredReceiptBase& t, DocumentSpec&) {
                 // A second warehouse document of the sale, held by another user; the first is free.
                 t.afterStored = {"insert into DOKUMENT_MAGAZYNOWY (ID_DOK_MAGAZYNOWEGO, ID_DOKUMENTU_HANDLOWEGO, "
                                  "ID_MAGAZYNU, SYGNATURA, NUMER, ZATWIERDZONY, SEMAFOR) values (51, 50, 1, 'WZ', "
                                  "'WZ/51', 1, 2)"};
               },
               Warned(), 0, kNothingPrinted, {kLockedText}, [](StoredReceiptBase& t) {
                 EXPECT_EQ(t.Document("ifnull(SEMAFOR, 'NULL') || '|' || FLAGA_STANU"), "NULL|0")
                     << "the sale's lock is rolled back";
                 // The inner query puts the rows in id order, so document 50 comes first. A
                 // missing lock is turned into text because group_concat leaves nulls out.
                 EXPECT_EQ(t.Value("select group_concat(ifnull(SEMAFOR, 'NULL'), ',') from (select SEMAFOR from "
                                   "DOKUMENT_MAGAZYNOWY where ID_DOKUMENTU_HANDLOWEGO = 50 order by "
                                   "ID_DOK_MAGAZYNOWEGO)"),
                           "NULL,2")
                     << "the free one is not left locked, the other user's lock stays";
                 EXPECT_EQ(t.Document("NUMER_PARAGONU"), "");
               }});
  // Article 6 is the coffee, the second line, so the positions have to be checked before the bill
  // is opened with the first. The receipt number is not checked here: the main road gives it
  // before it reads the positions.
  v.push_back({"ZeroUnitFactorIsRefusedBeforePrinting",
               [](StoredReceiptBase& t, DocumentSpec&) {
                 t.afterStored = {"update POZYCJA_DOKUMENTU_MAGAZYNOWEGO set PRZELICZNIK = 0 where "
                                  "ID_DOK_HANDLOWEGO = 50 and ID_ARTYKULU = 6"};
               },
               Warned(), 0, kNothingPrinted,
               {"Pozycja \"Kawa mielona 250 g\" ma przelicznik jednostki równy zero - brak możliwości "
                "fiskalizacji dokumentu!"},
               [](StoredReceiptBase& t) {
                 t.ExpectUnlocked();
                 EXPECT_EQ(t.Document("FISKALNY_OK"), "0");
                 EXPECT_FALSE(t.Snapshot().billOpen);
               }});
  v.push_back({"PriceWithFourPlacesIsPrintedAsStored",
               [](StoredReceiptBase& t, DocumentSpec& d) {
                 // A price with more places than the currency shows where the rounding happens:
                 // 3.4567 x 2 = 6.9134 gives 6.91, while rounding the price first would give 3.46
                 // x 2 = 6.92.
                 d.positions = {{7, 2, 3.4567, "23", "szt."}};
                 // The document's value as the host issued it: 3.4567 x 2 = 6.9134.
                 t.afterStored = {"update DOKUMENT_HANDLOWY set WARTOSC_BRUTTO = 6.91, ZAPLACONO_GOTOWKA = 6.91 "
                                  "where ID_DOKUMENTU_HANDLOWEGO = 50"};
               },
               Pays("10,00"), 1, kPrinted, {}, [](StoredReceiptBase& t) {
                 const auto calls = t.Calls();
                 const OpenBillCall open = DecodeOpenBill(*FindCall(calls, "open_bill"));
                 ASSERT_EQ(open.items.size(), 1u);
                 EXPECT_EQ(open.items[0].NPRICE, 3.4567);
                 EXPECT_EQ(open.items[0].NBRUTTO, 6.91) << "3.4567 x 2, not 3.46 x 2";
                 const EndBillCall end = t.LastEndBill();
                 EXPECT_EQ(end.total.NTOTAL, 6.91);
                 // 10,00 paid for 6.91 leaves 3.09.
                 EXPECT_EQ(end.total.NCHANGE, 3.09);
               }});
  // The question names the stored receipt number, and declining it ends the receipt with 0, no
  // printer call and both locks released.
  v.push_back({"AlreadyFiscalizedAnsweredNo",
               [](StoredReceiptBase&, DocumentSpec& d) {
                 d.fiscal = 1;
                 d.receiptNumber = "PAR/9/1/2024";
               },
               Script().Box(testing::kQuestionTitle).Answer("Nie"), 0, kNothingPrinted,
               {"Do tego dokumentu drukowano już paragon fiskalny - PAR/9/1/2024|Czy chcesz wydrukować go ponownie?"},
               [](StoredReceiptBase& t) {
                 t.ExpectUnlocked();
                 EXPECT_EQ(t.Document("NUMER_PARAGONU"), "PAR/9/1/2024");
               }});
  // F10 is pressed without an amount being typed, so the window's own proposal is accepted. The
  // number from the first printing is used again, both on the paper and in the document.
  v.push_back({"AlreadyFiscalizedPrintedAgainKeepsItsNumber",
               [](StoredReceiptBase&, DocumentSpec& d) {
                 d.fiscal = 1;
                 d.receiptNumber = "PAR/9/1/2024";
               },
               Script().Box(testing::kQuestionTitle).Answer("Tak").Window("Zatwierdzenie paragonu").Press("F10"), 1,
               kPrinted,
               {"Do tego dokumentu drukowano już paragon fiskalny - PAR/9/1/2024|Czy chcesz wydrukować go ponownie?"},
               [](StoredReceiptBase& t) {
                 EXPECT_EQ(t.Document("NUMER_PARAGONU"), "PAR/9/1/2024");
                 EXPECT_EQ(GetCString(t.LastEndBill().total.CNOBILL), "PAR/9/1/2024");
               }});
  // The fault strikes at step 2, when the bill is already open on the device, hence the
  // cancel_bill. The box joins the general text and the printer's own message with a bar.
  v.push_back({"ErrorInJob1CancelsTheOpenBill",
               [](StoredReceiptBase& t, DocumentSpec&) { t.state_.Configure("fail=open_bill:2\n"); }, Warned(), 0,
               {"read_status", "open_bill", "cancel_bill"},
               {std::string(kPrinterErrorText) + "|Błąd mechanizmu drukującego (krok 2)."}, [](StoredReceiptBase& t) {
                 EXPECT_FALSE(t.Snapshot().billOpen) << "the next receipt can open its bill";
                 EXPECT_EQ(t.Document("FISKALNY_OK"), "0");
                 t.ExpectUnlocked();
               }});
  // The cashier has already paid when the end of the bill fails, so the script has a payment and
  // then a warning. The status is read again before the bill is cancelled, and the device's
  // counter stays at 0.
  v.push_back({"ErrorInJob3CancelsTheOpenBill",
               [](StoredReceiptBase& t, DocumentSpec&) { t.state_.Configure("end_fail=1\n"); }, Warned(Pays()), 0,
               {"read_status", "open_bill", "end_bill", "read_status", "cancel_bill"}, {kPrinterErrorText}, [](StoredReceiptBase& t) {
                 EXPECT_FALSE(t.Snapshot().billOpen);
                 EXPECT_EQ(t.Snapshot().receipts, 0);
                 EXPECT_EQ(t.Document("FISKALNY_OK"), "0");
                 t.ExpectUnlocked();
               }});
  // These four rows differ only in the values below, so they are kept as a small table and
  // expanded by the loop after it.
  struct Refusal {
    const char* name;
    int kind;
    double advances;
    int refused;
    const char* text;
  };
  const Refusal refusals[] = {
      {"RefusedUnregistered", 1, 0, 0, "Nie można drukować paragonu do dokumentu nierejestrowanego!"},
      {"RefusedNonTurnover", 2, 0, 0, "Nie można drukować paragonu do dokumentu nieobrotowego!"},
      {"RefusedAdvanceInvoice", 3, 0, 0, "Nie można drukować paragonu do faktury zaliczkowej!"},
      {"RefusedTypeThatCannotBeFiscalized", 0, 100, 1, "Nie można zafiskalizować tego typu dokumentu!"},
  };
  for (const Refusal& r : refusals)
    v.push_back({r.name,
                 [r](StoredReceiptBase&, DocumentSpec& d) {
                   // The row is captured by value: the table is local to this function, while the
                   // lambdas live on in the returned variants.
                   d.kind = r.kind;
                   d.advances = r.advances;
                   d.settlementRefused = r.refused;
                 },
                 Warned(), 0, kNothingPrinted, {r.text}, RefusedBeforeNumbering});
  // The receipt is calculated from gross prices, so a document priced net needs the cashier's
  // consent. The question comes before numbering, and declining it leaves no number behind.
  v.push_back({"NetPricedAnsweredNo", [](StoredReceiptBase&, DocumentSpec& d) { d.pricingBasis = "Netto"; },
               Script().Box(testing::kQuestionTitle).Answer("Nie"), 0, kNothingPrinted,
               {"Dokument wystawiony jest w trybie netto, natomiast Paragon zostanie obliczony w trybie brutto.|"
                "Czy na pewno chcesz wydrukować paragon?"},
               RefusedBeforeNumbering});
  v.push_back({"Over250PositionsIsRefusedBeforePrinting",
               [](StoredReceiptBase&, DocumentSpec& d) {
                 // 251 is the first count above the limit in the row's name. The assignment
                 // replaces the usual two lines, so every position is the same single piece.
                 d.positions.assign(251, {7, 1, 2.19, "23", "szt."});
               },
               Warned(), 0, kNothingPrinted, {receipt::kTooManyItemsText}, [](StoredReceiptBase& t) {
                 t.ExpectUnlocked();
                 EXPECT_EQ(t.Document("FISKALNY_OK"), "0");
               }});
  return v;
}

// The test parameter is the row itself, so this fixture derives from the base directly and the
// table is not repeated through OnBothBackends.
class ReceiptVariant : public StoredReceiptBase, public ::testing::WithParamInterface<Variant> {};

TEST_P(ReceiptVariant, ChangesWhatItShould) {
  const Variant& v = GetParam();
  DocumentSpec doc = testing::TwoLineCashDocument();
  // Preparation comes before storing because it edits the document still to be written. It may
  // also set lockedBy and afterStored, which are read only after the document exists.
  v.prepare(*this, doc);
  AddDocument(doc);
  if (lockedBy != 0) Exec("update DOKUMENT_HANDLOWY set SEMAFOR = " + SqlLiteral(lockedBy) + " where ID_DOKUMENTU_HANDLOWEGO = 50");
  for (const std::string& statement : afterStored) Exec(statement);
  testing::ExpectRowPrinted(*this, v);
}

// The lambda gives each test the name of its row, so a failing variant can be recognized and run
// alone.
INSTANTIATE_TEST_SUITE_P(Variants, ReceiptVariant, ::testing::ValuesIn(Variants()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- beyond the table

TEST_P(StoredReceipt, AfterAFailedItemsJobTheNextReceiptPrints) {
  AddDocument(testing::TwoLineCashDocument());
  state_.Configure("fail=open_bill:2\n");
  session_.Add(Warned());
  EXPECT_EQ(Print(), 0);
  // The fault is removed and the same document is printed again. That works only if the first
  // attempt released the locks and cancelled the bill it had opened.
  state_.Configure("");
  session_.Add(Pays());
  EXPECT_EQ(Print(), 1);
  EXPECT_EQ(Snapshot().receipts, 1);
  EXPECT_EQ(Document("FISKALNY_OK"), "1");
}

TEST_P(StoredReceipt, ALockTakenMeanwhileByAnotherWorkstationIsRefused) {
  // The other workstation locks the document between our check and our update: the update
  // that takes the lock changes no row, and our warehouse lock is given back. The trigger that
  // plays the other workstation runs inside our transaction, so the rollback takes its lock
  // back too: what counts is that nothing printed and nothing of ours stays locked.
  AddDocument(testing::TwoLineCashDocument());
  // The trigger fires on the warehouse update, the statement just before the one that locks the
  // sale, so the sale is taken in exactly that gap. The condition on 1 keeps it from firing when
  // the lock is cleared.
  ASSERT_TRUE(kv::testing::CreateTestTrigger(*ThreadConnection(),
      "create trigger steal after update of SEMAFOR on DOKUMENT_MAGAZYNOWY when new.SEMAFOR = 1 begin "
      "update DOKUMENT_HANDLOWY set SEMAFOR = 2 where ID_DOKUMENTU_HANDLOWEGO = new.ID_DOKUMENTU_HANDLOWEGO; end"));
  session_.Add(Warned());
  EXPECT_EQ(Print(), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kLockedText}));
  EXPECT_TRUE(Ops().empty());
  ExpectUnlocked();
}

TEST_P(StoredReceipt, UnlockingClearsOnlyOurOwnLock) {
  // Another user takes the document over while it prints (an administrator's forced lock):
  // our unlock leaves it to him.
  AddDocument(testing::TwoLineCashDocument());
  // The write-back of FISKALNY_OK is the last update before the unlocking, so the locks change
  // hands after the print and before both unlock statements, whose condition on semafor = 1 then
  // matches no row.
  ASSERT_TRUE(kv::testing::CreateTestTrigger(*ThreadConnection(),
      "create trigger takeover after update of FISKALNY_OK on DOKUMENT_HANDLOWY begin "
      "update DOKUMENT_HANDLOWY set SEMAFOR = 2 where ID_DOKUMENTU_HANDLOWEGO = new.ID_DOKUMENTU_HANDLOWEGO; "
      "update DOKUMENT_MAGAZYNOWY set SEMAFOR = 2 where ID_DOKUMENTU_HANDLOWEGO = new.ID_DOKUMENTU_HANDLOWEGO; end"));
  session_.Add(Pays());
  EXPECT_EQ(Print(), 1);
  // The flag is cleared by the same statement as the lock, so when that statement matches nothing
  // the flag stays at 2 as well.
  EXPECT_EQ(Document("SEMAFOR || '|' || FLAGA_STANU"), "2|2");
  EXPECT_EQ(Value("select SEMAFOR from DOKUMENT_MAGAZYNOWY where ID_DOKUMENTU_HANDLOWEGO = 50"), "2");
}

TEST_P(StoredReceipt, TheLockAndTheNumberAreCommittedBeforeThePrinterWorks) {
  // Another workstation looks at the document while the cashier pays, after the items job.
  AddDocument(testing::TwoLineCashDocument());
  std::vector<std::string> seen;
  // The callback may be called many times during the script; the check for an empty list lets only
  // the first call look at the document.
  session_.SetTranscript([&](const std::string&) {
    if (!seen.empty()) return;
    seen.push_back(ThreadConnection()->InTransaction() ? "in a transaction" : "no transaction");
    // Connections belong to threads, so a new thread sees the database as another workstation
    // would: only what has been committed.
    std::thread other([&] {
      seen.push_back(FUNCSQL("select SEMAFOR || '|' || FLAGA_STANU || '|' || NUMER_PARAGONU from DOKUMENT_HANDLOWY "
                             "where ID_DOKUMENTU_HANDLOWEGO = 50"));
      // The connection has to be closed by the thread that opened it, before that thread ends.
      CloseThreadConnection();
    });
    // Both threads write to the same unguarded list, so the other one must finish before the
    // callback returns.
    other.join();
  });
  session_.Add(Pays());
  ASSERT_EQ(Print(), 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "no transaction");
  EXPECT_TRUE(StartsWith(seen[1], "1|2|PAR/1/")) << seen[1];
}

// A document id that does not exist takes no lock: the receipt answers as its steps say.
struct MissingDocumentCase {
  const char* name;
  bool defaultPrinter;
  // The messages expected. The test scripts one answer when the list is not empty, so a row can
  // hold at most one box.
  std::vector<std::string> boxes;
};

std::ostream& operator<<(std::ostream& os, const MissingDocumentCase& c) { return os << c.name; }

class MissingDocument : public StoredReceiptBase, public ::testing::WithParamInterface<MissingDocumentCase> {};

TEST_P(MissingDocument, TakesNoLockAndIsToldByTheReceipt) {
  const MissingDocumentCase& c = GetParam();
  // Without a default printer the receipt stops at the look-up, before the missing document can
  // bring a message.
  if (!c.defaultPrinter) Exec("update ECRINI set P2 = 0 where ID_ECR = 1");
  if (!c.boxes.empty()) session_.Add(Warned());
  // Starting from -1 makes sure that the 0 checked below came from the receipt.
  int32_t result = -1;
  const std::vector<std::string> sent = ReceiptStatements(Sent([&] { result = Print(777); }));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(BoxTexts(), c.boxes);
  EXPECT_TRUE(Ops().empty());
  // The unlock statements are told by the text they share, so neither the sale's nor the
  // warehouse's may have been sent for a document that was never locked.
  for (const std::string& s : sent) EXPECT_FALSE(Contains(s, "semafor = NULL")) << "nothing to unlock: " << s;
  EXPECT_EQ(Value("select count(*) from DOKUMENT_MAGAZYNOWY where SEMAFOR is not null"), "0");
}

// The same missing id ends differently: with a printer the general printer error is shown, without
// one nothing is.
INSTANTIATE_TEST_SUITE_P(
    Ids, MissingDocument,
    ::testing::Values(MissingDocumentCase{"WithADefaultPrinter", true, {receipt::kPrinterErrorText}},
                      MissingDocumentCase{"WithoutADefaultPrinter", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The sale that settles its own advance invoice (the demo's document 9, paid by transfer on
// the demo's printer, which takes a transfer as a card): its items sum to the sale, and the
// bill's total is what is left after the advances.
class SettlementRoad : public StoredReceiptBase, public ::testing::WithParamInterface<bool> {};

TEST_P(SettlementRoad, PrintsAndWritesTheReceiptBack) {
  // The pointer keeps the server alive to the end of the test and stays empty in the local run,
  // which needs no server.
  std::unique_ptr<testing::Daemon> daemon;
  if (GetParam()) {
    daemon = std::make_unique<testing::Daemon>(state_.Dir());
    Exec("update ECR set MODEM = 2, ADRES_IP = '127.0.0.1', NO_MASTER = " + daemon->Port() + " where ID_ECR = 1");
  }
  Exec("update ECR set ID_TYPU = " + SqlLiteral(hostdb::demo::kFiscalPrinterType) + " where ID_ECR = 1");
  // The key has to go with the printer type set just above, since the type is part of it; a change
  // to one needs a change to the other.
  printerKey_ = "T243-C1";
  SetParameter("OknoReszty", "u", "Nie");
  SetParameter("DrukParagZaliczka", "s", "Nie");  // the sale's own items, not the VAT breakdown
  const int64_t id = hostdb::demo::kSettlementInvoiceId;
  // The amount left is calculated from the stored document and rounded to two places, so the test
  // follows the demo data instead of repeating a figure.
  const std::string left = Value("select round(WARTOSC_BRUTTO - WARTOSC_ZALICZKI, 2) from DOKUMENT_HANDLOWY where "
                                 "ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id));
  ASSERT_EQ(Print(static_cast<int32_t>(id)), 1) << ::testing::PrintToString(BoxTexts());
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(Ops(), kPrinted);
  const EndBillCall end = LastEndBill();
  EXPECT_EQ(end.total.NTOTAL, std::stod(left)) << "the sale less the advances";
  EXPECT_EQ(end.total.NXTOTAL, end.total.NTOTAL);
  // This printer takes a transfer as a card, so the card amount must equal the reduced total, not
  // the value of the whole sale.
  EXPECT_EQ(end.total.NCARD, end.total.NTOTAL) << "paid in full";
  EXPECT_EQ(Snapshot().receipts, 1);
  EXPECT_EQ(Document("FISKALNY_OK", id), "1");
  const std::string number = Document("NUMER_PARAGONU", id);
  EXPECT_FALSE(number.empty());
  EXPECT_EQ(GetCString(end.total.CNOBILL), number);
  ExpectUnlocked(id);
}

// The parameter chooses the server, and both runs must give the same receipt: false prints through
// the local one, true through the daemon.
INSTANTIATE_TEST_SUITE_P(Servers, SettlementRoad, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Remote" : "Local"); });

// The top-up goes out as a non-fiscal print of its own before the printer's status is read for the
// bill, and it opens a different window from the receipt's jobs.
TEST_P(StoredReceipt, PrepaidTopUpIsPrintedBeforeTheReceipt) {
  SetParameter("OknoReszty", "u", "Nie");
  ASSERT_EQ(Print(static_cast<int32_t>(hostdb::demo::kPrepaidReceiptId)), 1);
  EXPECT_EQ(Ops(), (std::vector<std::string>{"print_nofisc", "read_status", "open_bill", "end_bill"}));
  EXPECT_EQ(WindowsOpened().front(), "FXXCancelDlg");
  EXPECT_TRUE(Contains(Journal(), "GSM"));
}

TEST_P(StoredReceipt, AdvanceInvoicePrintsItsVatBreakdown) {
  // With the change window off no payment has to be scripted, so the test needs no cashier at all.
  SetParameter("OknoReszty", "u", "Nie");
  const int32_t id = static_cast<int32_t>(hostdb::demo::kAdvanceInvoiceId);
  std::vector<std::string> sent;
  int32_t result = 0;
  sent = ReceiptStatements(Sent([&] { result = Print(id); }));
  ASSERT_EQ(result, 1) << ::testing::PrintToString(BoxTexts());
  // The statements are searched for instead of compared by position, because only the source of
  // the items matters here: the VAT summary of document 4, counted first and then read.
  EXPECT_NE(std::find(sent.begin(), sent.end(),
                      "select count(*) from INTER_DOKH_VAT_V  where ID_DOKUMENTU_HANDLOWEGO = 4"),
            sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(),
                      "select kod_vat, netto, vat from INTER_DOKH_VAT_V  where ID_DOKUMENTU_HANDLOWEGO = 4"),
            sent.end());
  const auto calls = Calls();
  const OpenBillCall open = DecodeOpenBill(*FindCall(calls, "open_bill"));
  ASSERT_EQ(open.items.size(), 2u);
  std::vector<std::string> names = {GetCString(open.items[0].CNAME), GetCString(open.items[1].CNAME)};
  // The VAT query has no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  // The rate is padded to five characters, which explains the two spaces before 8,00.
  EXPECT_EQ(names, (std::vector<std::string>{"Zaliczka w stawce  8,00", "Zaliczka w stawce 23,00"}));
  const EndBillCall end = DecodeEndBill(*FindCall(calls, "end_bill"));
  EXPECT_EQ(end.total.NTOTAL, 500);
  EXPECT_EQ(end.total.NXTOTAL, 500);
  EXPECT_EQ(GetCString(end.total.CPAYMENT), "przelew");
  EXPECT_EQ(end.total.NCASH + end.total.NCARD, 0) << "a transfer is paid outside this printer";
  EXPECT_EQ(Document("FISKALNY_OK", id), "1");
}

TEST_P(StoredReceipt, BuyerOfTheDocumentHeadsTheReceiptOfPrintersThatPrintIt) {
  Exec("update ECR set ID_TYPU = 204 where ID_ECR = 1");
  // The key carries the printer type, so it has to follow the change to 204 for the calls and the
  // journal to be read from the right device.
  printerKey_ = "T204-C1";
  DocumentSpec doc = testing::TwoLineCashDocument();
  doc.contractor = 2;
  AddDocument(doc);
  session_.Add(Pays());
  ASSERT_EQ(Print(), 1);
  const auto calls = Calls();
  const OpenBillCall open = DecodeOpenBill(*FindCall(calls, "open_bill"));
  // The count is 2 although the first line is empty: the buyer's tax number and name sit in the
  // second and third, so the count is not the index of the last line used.
  EXPECT_EQ(open.head.NCNTLINES, 2u);
  EXPECT_EQ(GetCString(open.head.CLINE1), "");
  EXPECT_EQ(GetCString(open.head.CLINE2), "526-104-08-28");
  EXPECT_EQ(GetCString(open.head.CLINE3), "Hurtownia Spożywcza Ziarenko Sp. z o.o.");
  EXPECT_TRUE(Contains(Journal(), "526-104-08-28"));
}

TEST_P(StoredReceipt, ThroughTheRemoteServer) {
  // The daemon works on the same state directory as the local server, so the calls, the journal
  // and the counter are read exactly as in the local tests.
  testing::Daemon daemon(state_.Dir());
  Exec("update ECR set MODEM = 2, ADRES_IP = '127.0.0.1', NO_MASTER = " + daemon.Port() + " where ID_ECR = 1");
  AddDocument(testing::TwoLineCashDocument());
  session_.Add(Pays());
  ASSERT_EQ(Print(), 1);
  EXPECT_EQ(Ops(), kPrinted);
  const std::string number = Document("NUMER_PARAGONU");
  EXPECT_TRUE(Contains(Journal(), "NUMER Z SYSTEMU : " + number));
  EXPECT_EQ(LastEndBill().total.NCHANGE, 40.98);
  EXPECT_EQ(Document("FISKALNY_OK"), "1");
  ExpectUnlocked();
}

TEST_P(StoredReceipt, NoDefaultPrinterPrintsNothingAndUnlocks) {
  // Clearing P2 leaves the printer configured but no longer the default, so the look-up finds none
  // and the receipt ends with 0.
  Exec("update ECRINI set P2 = 0 where ID_ECR = 1");
  AddDocument(testing::TwoLineCashDocument());
  EXPECT_EQ(Print(), 0);
  EXPECT_EQ(LastFPrnFound(), 0);
  EXPECT_TRUE(BoxTexts().empty()) << "the look-up shows nothing";
  EXPECT_TRUE(Ops().empty());
  ExpectUnlocked();
}

TEST_P(StoredReceipt, FailedBindIsToldAndUnlocks) {
  // Here the printer is found but cannot be bound, which, unlike a missing default, is told to the
  // cashier in a box; the locks are released in both cases.
  state_.Configure("bind_fail=1\n");
  AddDocument(testing::TwoLineCashDocument());
  session_.Add(Warned());
  EXPECT_EQ(Print(), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kBindFailedText}));
  ExpectUnlocked();
}

// This supplies the parameters for the StoredReceipt tests above; without it none of them would
// run.
KV_ON_BOTH_BACKENDS(StoredReceipt);

}  // namespace
}  // namespace kv
