// Every fault at every step of the stored-document receipt, a first and a second attempt of the
// same document, on the local server and through kvprinterd: what the printer's memory, the
// document, its lock, the export and the record of receipts in progress say after each attempt,
// and what the cashier saw. The walk ends with one summary line of the whole table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fiscal/jobs/fprn_waitdlg.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/receipt_reconcile.h"
#include "fiscal/receipts/receipt_record.h"
#include "platform/host/runtime/thread_connection.h"
#include "platform/host/sql/connection.h"
#include "platform/printer/sim/fault_counts.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv {
namespace {

using testing::DocumentSpec;
using tk::Script;

// The cashier of one attempt, a letter a scene: P pays, B breaks a hung transmission off
// ("Przerwij", then "Tak"), C waits until the printer got a cancel (a failed end's window, of
// the same title as the cancel's, would otherwise take the steps meant for the cancel), W confirms a warning, N and Y answer a question "Nie" and "Tak".
Script Cashier(std::string_view scenes) {
  Script s;
  for (char c : scenes) {
    switch (c) {
      case 'P': s.Window("Zatwierdzenie paragonu").Type("WPLATA", "100,00").Press("F10"); break;
      case 'B': s.Window(testing::kBillDialog).Press("Esc").Box(kWaitDlgQuestionTitle).Answer("Tak"); break;
      case 'W': s.Box(testing::kWarningTitle).Answer("OK"); break;
      case 'N': s.Box(testing::kQuestionTitle).Answer("Nie"); break;
      case 'Y': s.Box(testing::kQuestionTitle).Answer("Tak"); break;
      default: ADD_FAILURE() << "no scene " << c;
    }
  }
  return s;
}

// The first words of what the cashier is told, a letter a box: b the bind failed, c the printer
// failed, m the receipt may have been printed, q a reprint of such one, a a reprint of a printed
// one, d the database refused, x the question whether to break a transmission off, o whether to
// cancel a bill that may be left open on a shared printer.
std::string BoxStart(char c) {
  switch (c) {
    case 'b': return receipt::kBindFailedText;
    case 'c': return receipt::kPrinterErrorText;
    case 'm': return receipt::kMayHavePrintedText;
    case 'q': return receipt::kMayHavePrintedQuestion;
    case 'a': return "Do tego dokumentu drukowano już paragon fiskalny - ";
    case 'd': return "";  // the database's own text
    case 'x': return kWaitDlgBreakQuestion;
    case 'o': return receipt::kSharedOpenBillQuestion;
    default: return "?";
  }
}

// The state after one attempt.
struct After {
  const char* cashier;  // the scenes scripted
  int32_t answer;       // of XPRINTFISCALBILL
  int receipts;         // in the printer's memory for this sale, so far
  bool fiscal;          // FISKALNY_OK
  bool numbered;        // NUMER_PARAGONU set (it is given before the bill opens)
  bool locked;          // SEMAFOR 1 and FLAGA_STANU 2 left
  bool recordOpen;      // an entry of the record still open
  const char* boxes;    // what the cashier saw, in order
};

struct Row {
  const char* name;
  // Settings lines of the simulator; "db" the final update refused once, "dblock" the database
  // locked by another connection, past the busy timeout, from the end of the bill on.
  const char* faults;
  After first, second;
  // Through kvprinterd, where the printer serves several desks, when the second attempt differs:
  // no cancel probes there, and the cashier decides on the bill that may be left open.
  std::optional<After> sharedSecond = std::nullopt;
};

// The second attempt on a shared printer after an outcome nobody could tell, the counter not
// moved: not printed; the cashier cancels the bill that may be left open, and it prints.
constexpr After kSharedCancelledAndPrinted{"YP", 1, 1, true, true, false, false, "o"};

// Hangs are broken off by the cashier; a fault strikes once, so the second attempt's step goes
// through. A cancel is used only after a failure: its faults ride on a refused end of bill.
const Row kRows[] = {
    // name, faults,
    //   first:  cashier, answer, receipts, FISKALNY_OK, NUMER_PARAGONU, locked, record open, boxes
    //   second: the same
    {"BindLost", "fault=bind:lost\n",
     {"W", 0, 0, false, false, false, false, "b"}, {"P", 1, 1, true, true, false, false, ""}},
    {"BindRefused", "fault=bind:refuse\n",
     {"W", 0, 0, false, false, false, false, "b"}, {"P", 1, 1, true, true, false, false, ""}},
    {"BindHung", "fault=bind:hang\nbind_hang_ms=50\n",
     {"W", 0, 0, false, false, false, false, "b"}, {"P", 1, 1, true, true, false, false, ""}},
    {"StatusLost", "fault=status:lost\n",
     {"P", 1, 1, true, true, false, false, ""}, {"N", 0, 1, true, true, false, false, "a"}},
    {"StatusRefused", "fault=status:refuse\n",
     {"P", 1, 1, true, true, false, false, ""}, {"N", 0, 1, true, true, false, false, "a"}},
    {"OpenLost", "fault=open:lost\n",
     {"W", 0, 0, false, true, false, false, "c"}, {"P", 1, 1, true, true, false, false, ""}},
    {"OpenRefused", "fault=open:refuse\n",
     {"W", 0, 0, false, true, false, false, "c"}, {"P", 1, 1, true, true, false, false, ""}},
    {"OpenHung", "fault=open:hang\n",
     {"BW", 0, 0, false, true, false, false, "xc"}, {"P", 1, 1, true, true, false, false, ""}},
    {"ItemLost", "fault=item:lost:2\n",
     {"W", 0, 0, false, true, false, false, "c"}, {"P", 1, 1, true, true, false, false, ""}},
    {"ItemRefused", "fault=item:refuse:2\n",
     {"W", 0, 0, false, true, false, false, "c"}, {"P", 1, 1, true, true, false, false, ""}},
    {"ItemHung", "fault=item:hang:2\n",
     {"BW", 0, 0, false, true, false, false, "xc"}, {"P", 1, 1, true, true, false, false, ""}},
    {"EndLost", "fault=end:lost\n",
     {"P", 1, 1, true, true, false, false, ""}, {"N", 0, 1, true, true, false, false, "a"}},
    {"EndRefused", "fault=end:refuse\n",
     {"PW", 0, 0, false, true, false, false, "c"}, {"P", 1, 1, true, true, false, false, ""}},
    {"EndHung", "fault=end:hang\n",
     {"PBW", 0, 0, false, true, false, false, "xc"}, {"P", 1, 1, true, true, false, false, ""}},
    // The cancel that tells whether our bill is open gets no answer: nobody can tell.
    {"CancelLost", "fault=end:refuse\nfault=cancel:lost\n",
     {"PW", 0, 0, false, true, true, true, "m"}, {"P", 1, 1, true, true, false, false, ""}, kSharedCancelledAndPrinted},
    {"CancelRefused", "fault=end:refuse\nfault=cancel:refuse\n",
     {"PW", 0, 0, false, true, true, true, "m"}, {"P", 1, 1, true, true, false, false, ""}, kSharedCancelledAndPrinted},
    {"CancelHung", "fault=end:refuse\nfault=cancel:hang\n",
     {"PCBW", 0, 0, false, true, true, true, "xm"}, {"P", 1, 1, true, true, false, false, ""}, kSharedCancelledAndPrinted},
    // Nobody can break the unseen status read: it is given up after its bound. Before the bill
    // the receipt goes on without a counter; after a refused end nobody can tell.
    {"StatusHung", "fault=status:hang\n",
     {"P", 1, 1, true, true, false, false, ""}, {"N", 0, 1, true, true, false, false, "a"}},
    {"StatusHungAfterEnd", "fault=end:refuse\nfault=status:hang:2\n",
     {"PW", 0, 0, false, true, true, true, "m"}, {"P", 1, 1, true, true, false, false, ""}, kSharedCancelledAndPrinted},
    // The printed receipt still answers 1; the next attempt writes it back and asks.
    {"WriteBackRefused", "db",
     {"PW", 1, 1, false, true, true, true, "d"}, {"N", 0, 1, true, true, false, false, "a"}},
    {"WriteBackLocked", "dblock",
     {"PW", 1, 1, false, true, true, true, "d"}, {"N", 0, 1, true, true, false, false, "a"}},
};

// What one row came to, for the summary.
struct Tally {
  int rows = 0, printedTwice = 0, lost = 0, flagDisagrees = 0, failureAsSuccess = 0;
};

class FaultMatrix : public testing::ReceiptTest, public ::testing::WithParamInterface<bool> {
 public:
  void SetUp() override {
    ReceiptTest::SetUp();
    FPrnCurrentSettings()->Update("Fiscal", "FiscalStatusTries", "1");
    FPrnCurrentSettings()->Update("Fiscal", "FiscalStatusSeconds", "1");
    session_.SetIdleLimit(std::chrono::seconds(3));
    if (GetParam()) {
      daemon_ = std::make_unique<testing::Daemon>(state_.Dir());
      Exec("update ECR set MODEM = 2, ADRES_IP = '127.0.0.1', NO_MASTER = " + daemon_->Port() + " where ID_ECR = 1");
    }
  }
  void TearDown() override {
    daemon_.reset();
    ReceiptTest::TearDown();
  }

  std::string Document(int64_t id, const std::string& columns) {
    return Value("select " + columns + " from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id));
  }

  // One attempt against its expectation; answers what was seen.
  int Count(std::string_view call) const {
    int n = 0;
    for (const std::string& op : Ops()) n += op == call;
    return n;
  }
  int Cancels() const { return Count("cancel_bill"); }

  // The scenes after C are the cashier's once the printer got one more cancel.
  void CashierAfterCancel(std::string_view scenes, const std::atomic<bool>& over) {
    const int before = Cancels();
    while (!over.load() && Cancels() == before) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    session_.Add(Cashier(scenes));
  }

  After Attempt(int64_t id, int64_t receiptsBefore, const After& want) {
    session_.ClearRecords();
    const std::string_view scenes = want.cashier;
    const std::size_t c = scenes.find('C');
    session_.Add(Cashier(scenes.substr(0, c)));
    std::atomic<bool> over{false};
    std::thread later;
    if (c != std::string_view::npos) later = std::thread([&] { CashierAfterCancel(scenes.substr(c + 1), over); });
    After got = want;
    got.answer = XPRINTFISCALBILL(0, static_cast<int32_t>(id));
    over = true;
    if (later.joinable()) later.join();
    EXPECT_TRUE(session_.ScriptDone()) << "the cashier did what was scripted: " << want.cashier;
    got.receipts = static_cast<int>(Snapshot().receipts - receiptsBefore);
    got.fiscal = Document(id, "FISKALNY_OK") == "1";
    got.numbered = !Document(id, "ifnull(NUMER_PARAGONU, '')").empty();
    const std::string lock = Document(id, "ifnull(SEMAFOR, 'NULL') || '|' || FLAGA_STANU");
    got.locked = lock == "1|2";
    EXPECT_TRUE(got.locked || lock == "NULL|0") << lock;
    got.recordOpen = receipt::OpenRecordOf(static_cast<int32_t>(id)).has_value();

    EXPECT_EQ(got.answer, want.answer);
    EXPECT_EQ(got.receipts, want.receipts);
    EXPECT_EQ(got.fiscal, want.fiscal);
    EXPECT_EQ(got.numbered, want.numbered);
    EXPECT_EQ(got.locked, want.locked);
    EXPECT_EQ(got.recordOpen, want.recordOpen);
    const std::vector<std::string> boxes = BoxTexts();
    const std::string_view wantBoxes = want.boxes;
    std::string seen;
    for (const std::string& b : boxes) seen += "\n  " + b;
    EXPECT_EQ(boxes.size(), wantBoxes.size()) << seen;
    for (std::size_t i = 0; i < boxes.size() && i < wantBoxes.size(); ++i)
      EXPECT_EQ(boxes[i].rfind(BoxStart(wantBoxes[i]), 0), 0u) << boxes[i];
    return got;
  }

  // Another connection holds the database's write lock from the moment the printer got the end
  // of the bill (slowed down, so the lock comes before the final update) until it goes.
  class DatabaseLock {
   public:
    explicit DatabaseLock(const FaultMatrix& test)
        : test_(test), ends_(test.Count("end_bill")), thread_([this] { Hold(); }) {}
    ~DatabaseLock() {
      over_ = true;
      thread_.join();
    }
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

   private:
    void Hold() {
      std::unique_ptr<sql::Connection> db = sql::OpenSqlite(DatabasePath());
      ASSERT_TRUE(db);
      while (!over_.load() && test_.Count("end_bill") == ends_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ASSERT_TRUE(db->ExecuteScript("begin immediate"));
      while (!over_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      db->ExecuteScript("rollback");
    }
    const FaultMatrix& test_;
    const int ends_;
    std::atomic<bool> over_{false};
    std::thread thread_;
  };

  void RefuseWriteBack(int64_t id) {
    ASSERT_TRUE(ThreadConnection()->ExecuteScript(
        "create trigger refuse_write_back before update of FISKALNY_OK on DOKUMENT_HANDLOWY when old."
        "ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id) + " begin select raise(abort, 'zapis odrzucony'); end"));
  }
  void AllowWriteBack() { ASSERT_TRUE(ThreadConnection()->ExecuteScript("drop trigger refuse_write_back")); }

  void Walk(const Row& row, int64_t id, Tally& tally) {
    SCOPED_TRACE(row.name);
    DocumentSpec d = testing::TwoLineCashDocument();
    d.id = id;
    d.number = "PA/" + std::to_string(id) + "/2024";
    AddDocument(d);
    const std::string_view faults = row.faults;
    const bool db = faults == "db";
    const bool dbLock = faults == "dblock";
    state_.Configure(dbLock ? "slow=end_bill:300\n" : db ? "" : std::string(faults));
    printer::ForgetFaultCounts(state_.Dir());
    if (db) RefuseWriteBack(id);
    const int64_t before = Snapshot().receipts;

    std::optional<DatabaseLock> locked;
    if (dbLock) locked.emplace(*this);
    const After first = Attempt(id, before, row.first);
    locked.reset();
    if (db) AllowWriteBack();
    state_.Configure("");
    const After second = Attempt(id, before, GetParam() && row.sharedSecond ? *row.sharedSecond : row.second);
    EXPECT_FALSE(Snapshot().billOpen) << "no bill is left open";

    ++tally.rows;
    tally.printedTwice += first.receipts > 1 || second.receipts > 1;
    tally.lost += second.receipts == 0;
    tally.flagDisagrees += second.fiscal != (second.receipts == 1);
    tally.failureAsSuccess += (first.answer == 1 && first.receipts == 0) ||
                              (second.answer == 1 && second.receipts == first.receipts);
  }

  std::unique_ptr<testing::Daemon> daemon_;
};

TEST_P(FaultMatrix, EverySaleEndsPrintedOnceAndToldTruly) {
  Tally tally;
  int64_t id = 900;
  for (const Row& row : kRows) Walk(row, id++, tally);
  std::printf("fault matrix (%s): %d rows, %d printed twice, %d lost, %d flags disagreeing with the printer, "
              "%d failures reported as success\n",
              GetParam() ? "kvprinterd" : "local", tally.rows, tally.printedTwice, tally.lost, tally.flagDisagrees,
              tally.failureAsSuccess);
  EXPECT_EQ(tally.printedTwice, 0);
  EXPECT_EQ(tally.lost, 0);
  EXPECT_EQ(tally.flagDisagrees, 0);
  EXPECT_EQ(tally.failureAsSuccess, 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, FaultMatrix, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Remote" : "Local"); });

}  // namespace
}  // namespace kv
