// Every sale fiscalized exactly once: a failed end of bill that printed counts as printed, one
// that did not is cancelled, one nobody can tell stays recorded and locked until the cashier
// has checked the printer; what a receipt left open is settled before the document prints
// again. Against the simulated printer, locally and through kvprinterd.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/fprn_codes.h"
#include "common/temra.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/receipt_outcome.h"
#include "fiscal/receipts/receipt_reconcile.h"
#include "fiscal/receipts/receipt_record.h"
#include "fiscal/receipts/receipt_stored.h"
#include "platform/host/runtime/thread_connection.h"
#include "tests/fiscal/receipts/receipt_fixture.h"
#include "tests/platform/printer/records.h"

namespace kv {
namespace {

using receipt::OpenBillProbe;
using receipt::ReceiptOutcome;
using receipt::RecordEntry;
using receipt::RecordStage;
using testing::DocumentSpec;
using tk::Script;

constexpr const char* kAlreadyPrinted = "Do tego dokumentu drukowano już paragon fiskalny - ";

Script Pays(Script s = Script()) { return s.Window("Zatwierdzenie paragonu").Type("WPLATA", "100,00").Press("F10"); }
Script Warned(Script s = Script()) { return s.Box(testing::kWarningTitle).Answer("OK"); }
Script Asked(const char* answer, Script s = Script()) { return s.Box(testing::kQuestionTitle).Answer(answer); }

class ExactlyOnce : public testing::ReceiptTest, public ::testing::WithParamInterface<bool> {
 public:
  void SetUp() override {
    ReceiptTest::SetUp();
    // A printer that does not answer is asked once: the tests need no second's wait.
    FPrnCurrentSettings()->Update("Fiscal", "FiscalStatusTries", "1");
    if (Remote()) {
      daemon_ = std::make_unique<testing::Daemon>(state_.Dir());
      Exec("update ECR set MODEM = 2, ADRES_IP = '127.0.0.1', NO_MASTER = " + daemon_->Port() + " where ID_ECR = 1");
    }
  }
  void TearDown() override {
    daemon_.reset();
    ReceiptTest::TearDown();
  }
  bool Remote() const { return GetParam(); }

  int32_t Print(int32_t id = 50) { return XPRINTFISCALBILL(0, id); }
  std::string Document(const std::string& columns, int64_t id = 50) {
    return Value("select " + columns + " from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id));
  }
  std::string Lock(int64_t id = 50) { return Document("ifnull(SEMAFOR, 'NULL') || '|' || FLAGA_STANU", id); }
  std::optional<RecordEntry> Open(int32_t id = 50) { return receipt::OpenRecordOf(id); }
  void AddDocumentNumbered(int64_t id) {
    DocumentSpec d = testing::TwoLineCashDocument();
    d.id = id;
    d.number = "PA/" + std::to_string(id) + "/2024";
    AddDocument(d);
  }
  // Another desk's bill, opened on the shared printer and left open.
  void OpenAnotherDesksBill() {
    FPrnClass d;
    d.Construct();
    ASSERT_EQ(FPrnGetDefault(0, d), 1);
    ASSERT_EQ(d.Create(0), 1);
    d.M_PPROGRESSFUNC = nullptr;
    FPrnBillClass bill;
    bill.Construct();
    bill.Init(1);
    bill.Add(testing::Item("Chleb", 5, 4.20));
    EXPECT_EQ(d.OpenBill(bill), 1);
    for (int i = 0; i < 500 && d.IsDone() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(d.Error(), 0) << d.ErrMsg();
    d.Delete();
    bill.Free();
    ASSERT_TRUE(Snapshot().billOpen);
  }

  // The record of document 50 as a receipt leaves it just before its end of bill, the
  // printer's counter having been 0.
  static bool RecordEndOfBillSent() {
    RecordEntry entry;
    entry.document = 50;
    entry.user = 1;
    entry.printer = 1;
    entry.counterBefore = 0;
    entry.stage = RecordStage::Ending;
    return receipt::AppendRecord(entry);
  }

  // The next receipt of document 50 writes it back first, then asks before a reprint: "Nie".
  void ExpectWrittenBackAndNotPrintedAgain() {
    session_.Add(Asked("Nie"));
    EXPECT_EQ(Print(), 0);
    EXPECT_EQ(Document("FISKALNY_OK"), "1");
    EXPECT_EQ(Lock(), "NULL|0");
    EXPECT_FALSE(Open());
    EXPECT_EQ(Snapshot().receipts, 1);
  }

  int CallsOf(const char* op) const {
    const std::vector<std::string> ops = Ops();
    return static_cast<int>(std::count(ops.begin(), ops.end(), op));
  }
  int Cancels() const { return CallsOf("cancel_bill"); }

  // On a shared printer the counter one higher proves nothing: the cashier is told to check
  // the printer and asked before a reprint: "Nie". The document stays locked and recorded.
  void ExpectToldAndNotPrintedAgain() {
    session_.ClearRecords();
    session_.Add(Asked("Nie", Warned()));
    EXPECT_EQ(Print(), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kMayHavePrintedText, receipt::kMayHavePrintedQuestion}));
    EXPECT_EQ(Snapshot().receipts, 1) << "no second receipt was printed";
    EXPECT_EQ(Lock(), "1|2");
    ASSERT_TRUE(Open());
    EXPECT_EQ(Open()->stage, RecordStage::Unknown);
  }

  std::unique_ptr<testing::Daemon> daemon_;
};

// The power goes after the receipt is printed, before the answer: the receipt counts as
// printed and is written back; printing it again needs the cashier's yes. Through kvprinterd
// the server goes down with the power: nobody can be asked until it is started again, and the
// printer served to several desks then proves nothing by its counter moved by one (another
// desk may have closed that document): the cashier is told to check, and a reprint needs his
// explicit yes.
TEST_P(ExactlyOnce, PowerLossAfterThePrintCountsAsPrinted) {
  AddDocument(testing::TwoLineCashDocument());
  state_.Configure("power_loss=1\n");
  if (!Remote()) {
    session_.Add(Pays());
    EXPECT_EQ(Print(), 1);
    EXPECT_TRUE(BoxTexts().empty()) << "nothing failed that the cashier must act on";
  } else {
    session_.Add(Warned(Pays()));
    EXPECT_EQ(Print(), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kMayHavePrintedText}));
    EXPECT_EQ(Lock(), "1|2");
    EXPECT_EQ(Open()->stage, RecordStage::Unknown);
    daemon_ = std::make_unique<testing::Daemon>(state_.Dir());
    Exec("update ECR set NO_MASTER = " + daemon_->Port() + " where ID_ECR = 1");
  }
  state_.Configure("");
  if (Remote()) {
    ExpectToldAndNotPrintedAgain();
    return;
  }
  session_.Add(Asked("Nie"));
  EXPECT_EQ(Print(), 0);
  EXPECT_EQ(Snapshot().receipts, 1) << "no second receipt was printed";
  EXPECT_EQ(Document("FISKALNY_OK"), "1");
  EXPECT_EQ(Lock(), "NULL|0");
  EXPECT_FALSE(Open());
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back().rfind(kAlreadyPrinted, 0), 0u) << BoxTexts().back();
}

// A refused end of bill printed nothing: our open bill is cancelled by the probe itself.
TEST_P(ExactlyOnce, RefusedEndOfBillIsNotPrintedAndItsBillCancelled) {
  AddDocument(testing::TwoLineCashDocument());
  state_.Configure("end_fail=1\n");
  session_.Add(Warned(Pays()));
  EXPECT_EQ(Print(), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kPrinterErrorText}));
  EXPECT_EQ(Snapshot().receipts, 0);
  EXPECT_FALSE(Snapshot().billOpen);
  EXPECT_EQ(Lock(), "NULL|0");
  EXPECT_FALSE(Open());
}

// The final update is refused after the print: the export still answers 1, the lock and the
// record stay, and the next receipt of the document writes it back before anything else.
TEST_P(ExactlyOnce, FailedWriteBackIsRetriedFromTheRecord) {
  AddDocument(testing::TwoLineCashDocument());
  ASSERT_TRUE(ThreadConnection()->ExecuteScript(
      "create trigger refuse before update of FISKALNY_OK on DOKUMENT_HANDLOWY begin "
      "select raise(abort, 'zapis odrzucony'); end"));
  session_.Add(Warned(Pays()));
  EXPECT_EQ(Print(), 1);
  EXPECT_EQ(Document("FISKALNY_OK"), "0");
  EXPECT_EQ(Lock(), "1|2") << "other desks stay away until it is written back";
  ASSERT_TRUE(Open());
  EXPECT_EQ(Open()->stage, RecordStage::Printed);

  ASSERT_TRUE(ThreadConnection()->ExecuteScript("drop trigger refuse"));
  ExpectWrittenBackAndNotPrintedAgain();
}

// kvhost died between the print and the write-back: its record says the bill was being ended
// and the counter before it; the printer's counter is one higher and no bill is open. Through
// kvprinterd the printer may serve other desks, whose receipt that one may be.
TEST_P(ExactlyOnce, ReceiptOfADeadProcessIsWrittenBackAtTheNextReceipt) {
  AddDocument(testing::TwoLineCashDocument());
  session_.Add(Pays());
  ASSERT_EQ(Print(), 1);  // the receipt the dead process printed
  Exec("update DOKUMENT_HANDLOWY set FISKALNY_OK = 0, SEMAFOR = 1, FLAGA_STANU = 2 where ID_DOKUMENTU_HANDLOWEGO = 50");
  ASSERT_TRUE(RecordEndOfBillSent());
  {
    // The lines as the dead process left them: another process id, which is not alive.
    std::ifstream in(receipt::ReceiptRecordPath());
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t tab = all.rfind('\t');
    all = all.substr(0, tab + 1) + "999999999";
    std::ofstream(receipt::ReceiptRecordPath()) << all;
  }
  ASSERT_TRUE(Open());

  if (Remote()) ExpectToldAndNotPrintedAgain();
  else ExpectWrittenBackAndNotPrintedAgain();
}

// Nobody can tell: the status cannot be read before nor after a failed end. The cashier is
// told, the lock and the record stay; a reprint needs an explicit "Tak".
TEST_P(ExactlyOnce, UnknownOutcomeIsToldAndAReprintNeedsAYes) {
  AddDocument(testing::TwoLineCashDocument());
  state_.Configure("end_fail=1\nno_status=1\n");
  session_.Add(Warned(Pays()));
  EXPECT_EQ(Print(), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kMayHavePrintedText}));
  EXPECT_EQ(Lock(), "1|2");
  ASSERT_TRUE(Open());
  EXPECT_EQ(Open()->stage, RecordStage::Unknown);

  session_.Add(Asked("Nie", Warned()));
  EXPECT_EQ(Print(), 0);
  EXPECT_EQ(Lock(), "1|2");
  EXPECT_TRUE(Open());

  // "Tak": the record is closed and the receipt goes on; the bill the failed end left open
  // refuses the new one, which the cashier was told to check, so nothing prints silently.
  state_.Configure("");
  session_.Add(Warned(Asked("Tak", Warned())));
  EXPECT_EQ(Print(), 0);
  EXPECT_EQ(Snapshot().receipts, 0);
  EXPECT_EQ(Lock(), "NULL|0");
  EXPECT_FALSE(Open());
}

// Two more closed documents than before on a shared printer: one of them may be ours.
TEST_P(ExactlyOnce, CounterMovedByTwoIsUnknown) {
  AddDocument(testing::TwoLineCashDocument());
  AddDocumentNumbered(51);
  AddDocumentNumbered(52);
  session_.Add(Pays());
  ASSERT_EQ(Print(51), 1);
  session_.Add(Pays());
  ASSERT_EQ(Print(52), 1);
  Exec("update DOKUMENT_HANDLOWY set SEMAFOR = 1, FLAGA_STANU = 2 where ID_DOKUMENTU_HANDLOWEGO = 50");
  ASSERT_TRUE(RecordEndOfBillSent());

  session_.Add(Asked("Nie", Warned()));
  EXPECT_EQ(Print(), 0);
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], receipt::kMayHavePrintedText);
  EXPECT_EQ(boxes[1], receipt::kMayHavePrintedQuestion);
  EXPECT_EQ(Snapshot().receipts, 2);
  EXPECT_EQ(Lock(), "1|2");
  EXPECT_EQ(Open()->stage, RecordStage::Unknown);
}

// Another desk's bill is open on the shared printer: our open is refused and its bill stays.
TEST_P(ExactlyOnce, RefusedOpenLeavesTheOtherDesksBillOpen) {
  AddDocument(testing::TwoLineCashDocument());
  OpenAnotherDesksBill();
  session_.Add(Warned());
  EXPECT_EQ(Print(), 0);
  EXPECT_TRUE(Snapshot().billOpen) << "the other cashier's sale is left alone";
  for (const auto& call : Calls()) EXPECT_NE(call.op, "cancel_bill");
  EXPECT_EQ(Lock(), "NULL|0");
}

// A receipt left unknown on a printer several desks share, its counter not moved since: it was
// not printed, and no cancel probes the bill now open, which may be another desk's. The
// cashier, asked whether to cancel an open bill, checks the printer: "Tak" cancels it and the
// receipt prints; "Nie" leaves it open, and the open bill refuses the receipt.
TEST_P(ExactlyOnce, SharedPrinterIsNeverProbedWithACancel) {
  if (!Remote()) GTEST_SKIP() << "a printer of one desk is probed";
  struct Case {
    const char* answer;
    int cancels;     // sent by the reconcile
    bool billOpen;   // the bill open before, after the receipt
    int32_t result;  // of the receipt
    int receipts;    // printed by it
  } cases[] = {{"Tak", 1, false, 1, 1}, {"Nie", 0, true, 0, 0}};
  int32_t id = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    AddDocumentNumbered(id);
    Exec("update DOKUMENT_HANDLOWY set SEMAFOR = 1, FLAGA_STANU = 2 where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id));
    const int64_t receiptsBefore = Snapshot().receipts;
    RecordEntry entry;
    entry.document = id;
    entry.user = 1;
    entry.printer = 1;
    entry.counterBefore = static_cast<uint32_t>(receiptsBefore);
    entry.shared = true;
    entry.stage = RecordStage::Unknown;
    ASSERT_TRUE(receipt::AppendRecord(entry));
    OpenAnotherDesksBill();
    const int cancelsBefore = Cancels();
    session_.ClearRecords();
    session_.Add(c.result == 1 ? Pays(Asked(c.answer)) : Warned(Asked(c.answer)));
    EXPECT_EQ(Print(id), c.result);
    EXPECT_EQ(Cancels() - cancelsBefore, c.cancels) << "only the cashier's yes cancels";
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().front(), receipt::kSharedOpenBillQuestion);
    EXPECT_EQ(Snapshot().billOpen, c.billOpen);
    EXPECT_EQ(Snapshot().receipts - receiptsBefore, c.receipts);
    EXPECT_EQ(Lock(id), "NULL|0");
    EXPECT_FALSE(Open(id));
    ++id;
  }
}

// kvprinterd is killed while the end of our bill hangs in it, then started again: the first
// attempt cannot tell what was printed; the second finds the counter unchanged on the shared
// printer, the cashier cancels the bill left open, and exactly one receipt is in the printer's
// memory, the flag agreeing.
TEST_P(ExactlyOnce, PrinterServerKilledMidReceiptAndStartedAgain) {
  if (!Remote()) GTEST_SKIP() << "no printer server process";
  AddDocument(testing::TwoLineCashDocument());
  state_.Configure("fault=end:hang\n");
  std::atomic<bool> over{false};
  std::thread killer([&] {
    while (!over.load() && CallsOf("end_bill") == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the end is hanging by now
    if (!over.load()) ::kill(daemon_->Pid(), SIGKILL);
  });
  session_.Add(Warned(Pays()));
  EXPECT_EQ(Print(), 0);
  over = true;
  killer.join();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kMayHavePrintedText}));
  EXPECT_EQ(Lock(), "1|2");
  ASSERT_TRUE(Open());

  daemon_ = std::make_unique<testing::Daemon>(state_.Dir());
  Exec("update ECR set NO_MASTER = " + daemon_->Port() + " where ID_ECR = 1");
  state_.Configure("");
  session_.ClearRecords();
  session_.Add(Pays(Asked("Tak")));
  EXPECT_EQ(Print(), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kSharedOpenBillQuestion}));
  EXPECT_EQ(Snapshot().receipts, 1) << "exactly one receipt";
  EXPECT_FALSE(Snapshot().billOpen);
  EXPECT_EQ(Document("FISKALNY_OK"), "1");
  EXPECT_EQ(Lock(), "NULL|0");
  EXPECT_FALSE(Open());
}

INSTANTIATE_TEST_SUITE_P(Servers, ExactlyOnce, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Remote" : "Local"); });

// The same user at two workstations: a document marked as being printed is refused to him
// too, and the refusal leaves the other desk's lock as it was.
class SameUser : public testing::ReceiptTest {};

TEST_F(SameUser, DocumentBeingPrintedByTheSameUserIsRefused) {
  AddDocument(testing::TwoLineCashDocument());
  Exec("update DOKUMENT_HANDLOWY set SEMAFOR = 1, FLAGA_STANU = 2 where ID_DOKUMENTU_HANDLOWEGO = 50");
  Exec("update DOKUMENT_MAGAZYNOWY set SEMAFOR = 1 where ID_DOKUMENTU_HANDLOWEGO = 50");
  session_.Add(Warned());
  EXPECT_EQ(XPRINTFISCALBILL(0, 50), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kLockedText}));
  EXPECT_TRUE(Ops().empty());
  EXPECT_EQ(Value("select SEMAFOR || '|' || FLAGA_STANU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50"),
            "1|2");
  EXPECT_EQ(Value("select SEMAFOR from DOKUMENT_MAGAZYNOWY where ID_DOKUMENTU_HANDLOWEGO = 50"), "1");
}

// The rule, case by case: counter before, counter after, what the cancel answered.
struct RuleCase {
  const char* name;
  std::optional<uint32_t> before, after;
  std::optional<OpenBillProbe> probe;
  ReceiptOutcome outcome;
};

const RuleCase kRule[] = {
    {"OneMoreNoBill", 7, 8, OpenBillProbe::NoBill, ReceiptOutcome::Printed},
    {"SameOurBillOpen", 7, 7, OpenBillProbe::Cancelled, ReceiptOutcome::NotPrinted},
    {"SameNoBill", 7, 7, OpenBillProbe::NoBill, ReceiptOutcome::NotPrinted},
    {"OneMoreBillOpen", 7, 8, OpenBillProbe::Cancelled, ReceiptOutcome::Unknown},
    {"TwoMore", 7, 9, std::nullopt, ReceiptOutcome::Unknown},
    {"Fewer", 7, 3, std::nullopt, ReceiptOutcome::Unknown},
    {"PrinterSilent", 7, std::nullopt, std::nullopt, ReceiptOutcome::Unknown},
    {"FirstReadFailed", std::nullopt, 8, std::nullopt, ReceiptOutcome::Unknown},
    {"CancelUnanswered", 7, 7, OpenBillProbe::NoAnswer, ReceiptOutcome::Unknown},
};

class Rule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rule, Decides) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(receipt::DecideOutcome(c.before, c.after, c.probe), c.outcome);
  EXPECT_EQ(receipt::ProbeDecides(c.before, c.after), c.probe.has_value()) << "a probe only where it decides";
}

INSTANTIATE_TEST_SUITE_P(Cases, Rule, ::testing::ValuesIn(kRule), [](const auto& info) { return std::string(info.param.name); });

// The computer name comes from the environment; the record's file stays beside the settings
// whatever it holds.
TEST_F(SameUser, TheRecordStaysBesideTheSettingsWhateverTheComputerName) {
  const std::string folder = std::filesystem::path(Glo().PATH_INI).parent_path().string();
  for (const char* name : {"../../tmp/x", "/etc/kasa", "..", "KASA 1"}) {
    ::setenv("CLIENTNAME", name, 1);
    const std::filesystem::path path = receipt::ReceiptRecordPath();
    EXPECT_EQ(path.parent_path().string(), folder) << name;
    EXPECT_EQ(path.filename().string().find('/'), std::string::npos) << name;
    EXPECT_EQ(path.filename().string().rfind("kvfprn-receipts-", 0), 0u) << name;
  }
}

// A record line and back; a torn line is no entry.
TEST(ReceiptRecord, LinesRoundTripAndATornLineIsSkipped) {
  RecordEntry e;
  e.stage = RecordStage::Ending;
  e.document = 50;
  e.user = 3;
  e.computer = "KASA\t1";
  e.printer = 2;
  e.counterBefore = 41;
  e.receiptNumber = "PAR/1/2024";
  e.time = "2024-05-01 10:00:00";
  e.process = 1234;
  e.shared = true;
  const std::string line = receipt::FormatRecordLine(e);
  const std::optional<RecordEntry> back = receipt::ParseRecordLine(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->computer, "KASA 1");
  EXPECT_EQ(back->counterBefore, 41u);
  EXPECT_EQ(back->receiptNumber, "PAR/1/2024");
  EXPECT_EQ(back->process, 1234);
  EXPECT_TRUE(back->shared);
  EXPECT_FALSE(receipt::ParseRecordLine(line.substr(0, line.size() / 2)));
  // A line written before the shared mark existed: a printer of one desk.
  const std::optional<RecordEntry> old = receipt::ParseRecordLine(
      "ending\t50\t3\tKASA 1\t2\t41\tPAR/1/2024\t2024-05-01 10:00:00\t1234");
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->shared);
  EXPECT_EQ(old->process, 1234);
  e.counterBefore.reset();
  EXPECT_FALSE(receipt::ParseRecordLine(receipt::FormatRecordLine(e))->counterBefore);
}

}  // namespace
}  // namespace kv
