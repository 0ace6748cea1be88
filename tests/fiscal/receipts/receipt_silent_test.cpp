// Receipts without a cashier: the silent worker on one stored document and the group printing
// of the marked sales invoices, on the seeded database, the headless toolkit and the simulated
// printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/kvfprn.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/receipt_silent.h"
#include "fiscal/receipts/receipt_stored.h"
#include "platform/host/runtime/thread_connection.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv {
namespace {

using testing::DocumentSpec;
using tk::Script;

constexpr int64_t kInvoiceType = 2;  // "FV"
constexpr const char* kOnlyInvoicesText = "Grupowy wydruk paragonów fiskalnych możliwy tylko dla faktur sprzedaży!";

// One call answers one warning box, so a test adds as many of these as the boxes it expects.
Script Warned() { return Script().Box(testing::kWarningTitle).Answer("OK"); }

class SilentReceipt : public testing::ReceiptTest {
 public:
  void SetUp() override {
    testing::ReceiptTest::SetUp();
    // This has to follow the base set-up, which seeds the database: the group tests count on
    // finding only the marks they insert themselves.
    Exec("delete from zaznaczone where uzycie = 4");  // the demo's own marks
  }
  // The number is built from the id, so 60 gives "FV/60/2024"; apart from id, type and number the
  // document is the common two-line cash sale.
  DocumentSpec Invoice(int64_t id) {
    DocumentSpec d = testing::TwoLineCashDocument();
    d.id = id;
    d.type = kInvoiceType;
    d.number = "FV/" + std::to_string(id) + "/2024";
    return d;
  }
  // The user goes into id_sesji, so Mark(74, 2) leaves a mark that a group run by user 1 must pass
  // over. Nothing here checks that the marked document exists.
  void Mark(int64_t id, int64_t user = 1, int usage = 4) {
    Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (" + SqlLiteral(user) + ", " +
         SqlLiteral(static_cast<int64_t>(usage)) + ", " + SqlLiteral(id) + ", 1)");
  }
  std::string Document(const std::string& columns, int64_t id) {
    return Value("select " + columns + " from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id));
  }
  // The silent road sends the whole bill as one print_bill call, so this counts attempts at a
  // receipt, not the open_bill and end_bill pair of the cashier's road.
  int PrintBills() const {
    int n = 0;
    for (const std::string& op : Ops()) n += op == "print_bill";
    return n;
  }
};

TEST_F(SilentReceipt, PrintsTheWholeBillInOneJobWithoutAQuestion) {
  AddDocument(Invoice(60));
  EXPECT_EQ(FPrnPrintDocBillSilent(0, 60), 1);
  EXPECT_TRUE(BoxTexts().empty()) << "no question, no payment dialog";
  EXPECT_EQ(WindowsOpened(), (std::vector<std::string>{"FXCancelDlg"})) << "job 100 only";
  EXPECT_EQ(PrintBills(), 1);
  EXPECT_EQ(Document("FISKALNY_OK", 60), "1");
  EXPECT_FALSE(Document("NUMER_PARAGONU", 60).empty()) << "a fresh document is numbered";
  EXPECT_EQ(Document("ifnull(SEMAFOR, 'NULL')", 60), "NULL") << "unlocked afterwards";
  EXPECT_EQ(Snapshot().receipts, 1);
}

// The printer closed the bill and its answer was lost: the counter tells it printed, so the
// document is recorded as fiscalized and no second receipt is printed.
TEST_F(SilentReceipt, ALostAnswerAfterThePrintCountsAsPrinted) {
  // Each fault gets a document of its own, 65 and then 66, because the first one is already
  // fiscalized when the second fault is tried.
  int64_t id = 65;
  for (const char* fault : {"fault=bill:lost\n", "power_loss=1\n"}) {
    AddDocument(Invoice(id));
    state_.Configure(fault);
    // The printer's counter keeps growing through the loop, so each round compares with its own
    // starting value.
    const int receipts = Snapshot().receipts;
    EXPECT_EQ(FPrnPrintDocBillSilent(0, id), 1) << fault;
    EXPECT_TRUE(BoxTexts().empty()) << fault;
    EXPECT_EQ(Snapshot().receipts, receipts + 1) << fault;
    EXPECT_FALSE(Snapshot().billOpen) << fault;
    EXPECT_EQ(Document("FISKALNY_OK", id), "1") << fault;
    EXPECT_EQ(Document("ifnull(SEMAFOR, 'NULL')", id), "NULL") << fault;
    state_.Configure("");
    ++id;
  }
}

TEST_F(SilentReceipt, AFiscalizedDocumentPrintsAgainUnderItsNumber) {
  DocumentSpec d = Invoice(61);
  d.fiscal = 1;
  d.receiptNumber = "PAR/7/2024";
  AddDocument(d);
  const std::vector<std::string> sent = Sent([&] { EXPECT_EQ(FPrnPrintDocBillSilent(0, 61), 1); });
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(Document("NUMER_PARAGONU", 61), "PAR/7/2024");
  // An unchanged number alone would not show that numbering was skipped, so the statements are
  // searched for the procedure that gives one.
  for (const std::string& s : sent) EXPECT_EQ(s.find("PQ_NadajNumerParagonu"), std::string::npos) << s;
}

TEST_F(SilentReceipt, ADocumentAnotherUserHoldsIsRefused) {
  AddDocument(Invoice(62));
  Exec("update DOKUMENT_HANDLOWY set SEMAFOR = 2 where ID_DOKUMENTU_HANDLOWEGO = 62");
  session_.Add(Warned());
  EXPECT_EQ(FPrnPrintDocBillSilent(0, 62), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kLockedText}));
  // The refusal comes before any printer call, even the reading of its status.
  EXPECT_TRUE(Ops().empty());
  EXPECT_EQ(Document("FISKALNY_OK", 62), "0");
}

TEST_F(SilentReceipt, TheLastPositionStaysInTheRecordBuffers) {
  AddDocument(Invoice(63));
  ASSERT_EQ(FPrnPrintDocBillSilent(0, 63), 1);
  EXPECT_FALSE(JEDNOSTKA().IsOpen()) << "the worker's tables are closed again";
  // The second line of the sale is 2 pieces of coffee, the first 0.755 kg of cheese, so "szt." and
  // 2 show that the last position read is the one left behind after closing.
  EXPECT_EQ(Trim(JEDNOSTKA().Record().Get("SKROT")), "szt.");
  EXPECT_EQ(POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V().Record().GetReal("ILOSC"), 2);
}

// Group printing: what is marked, what prints, and where the group stops.
TEST_F(SilentReceipt, NoMarksPrintNothingAndSayNothing) {
  FPRNFROMDOCH(0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(Ops().empty());
  EXPECT_FALSE(VAX1().IsOpen());
}

TEST_F(SilentReceipt, OnlyInvoicesPrintWithOneWarning) {
  DocumentSpec receiptDoc = testing::TwoLineCashDocument();
  receiptDoc.id = 70;
  AddDocument(receiptDoc);
  DocumentSpec second = receiptDoc;
  second.id = 73;
  AddDocument(second);
  AddDocument(Invoice(71));
  AddDocument(Invoice(72));
  // Sales that are not invoices stand on both sides of invoice 71, so the group has to skip them
  // and go on, and the second one must not bring a second box.
  for (int64_t id : {70, 71, 73, 72}) Mark(id);
  Mark(74, 2);  // another user's mark
  session_.Add(Warned());
  FPRNFROMDOCH(1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kOnlyInvoicesText})) << "one warning a call";
  EXPECT_EQ(PrintBills(), 2) << "both invoices, though the worker used VAX between them";
  // The three flags are joined as text in the order 71, 72, 70: "1", "1" and "0" make "110".
  EXPECT_EQ(Document("FISKALNY_OK", 71) + Document("FISKALNY_OK", 72) + Document("FISKALNY_OK", 70), "110");
  // Four marks of user 1 and one of user 2 make five: printing does not consume a mark.
  EXPECT_EQ(Value("select count(*) from zaznaczone where uzycie = 4"), "5") << "marks stay";
}

struct StopCase {
  const char* name;
  // Text handed to the simulated printer's configuration; an empty one sets no fault.
  const char* printerConfig;
  const char* sql;  // run before the group
  // The boxes expected, in order. Their number also decides how many answers are scripted, so an
  // empty list means a stop without any message.
  std::vector<std::string> shown;
};

class GroupStops : public SilentReceipt, public ::testing::WithParamInterface<StopCase> {};

// Three invoices are marked and every row must fail at the first or the second, so that 83 stays
// untouched whichever step broke.
TEST_P(GroupStops, AtTheFirstFailure) {
  const StopCase& c = GetParam();
  for (int64_t id : {81, 82, 83}) {
    AddDocument(Invoice(id));
    Mark(id);
  }
  if (*c.sql) {
    ASSERT_TRUE(ThreadConnection()->ExecuteScript(c.sql)) << c.sql;
  }
  state_.Configure(c.printerConfig);
  for (std::size_t i = 0; i < c.shown.size(); ++i) session_.Add(Warned());
  FPRNFROMDOCH(0);
  EXPECT_EQ(BoxTexts(), c.shown);
  EXPECT_EQ(Document("FISKALNY_OK", 83), "0") << "the third is not attempted";
  EXPECT_EQ(Document("ifnull(SEMAFOR, 'NULL')", 82), "NULL") << "what failed is unlocked";
}

// The rows break at different steps. DocumentCheck changes only 81, while the trigger of
// ReceiptNumberFails aborts the numbering of whichever document comes first, and its own message
// is what the box must show. SecondPrintFails refuses the second bill.
const StopCase kStopCases[] = {
    {"NoDefaultPrinter", "", "update ECRINI set P2 = 0 where ID_ECR = 1", {}},
    {"BindFails", "bind_fail=1\n", "", {receipt::kBindFailedText}},
    {"DocumentCheck", "", "update DOKUMENT_HANDLOWY set RODZAJ_DOKUMENTU = 2 where ID_DOKUMENTU_HANDLOWEGO = 81",
     {"Nie można drukować paragonu do dokumentu nieobrotowego!"}},
    {"ReceiptNumberFails", "",
     "create trigger nonumber before update of NUMER_PARAGONU on DOKUMENT_HANDLOWY begin "
     "select raise(abort, 'brak numeru'); end",
     {"brak numeru"}},
    {"SecondPrintFails", "fault=bill:refuse:2\n", "", {receipt::kPrinterErrorText}},
};

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Silent, GroupStops, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
