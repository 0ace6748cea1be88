// The printer server's callbacks: the progress mailbox and the events it posts, the dispatch
// on the dialog's thread, and the hand-over of status and VAT records, alone and through real
// status and VAT-rate jobs on the simulated printer.
#include <gtest/gtest.h>

#include <thread>

#include "common/toolkit.h"
#include "fiscal/jobs/fprn_callbacks.h"
#include "fiscal/device/fprn_codes.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/jobs/fprn_waitdlg.h"
#include "tests/fiscal/jobs/jobs_fixture.h"

namespace kv {
namespace {

using tk::Level;
using tk::Script;
using tk::Window;

// The eight rates go in by position, so r[0] belongs to letter A and r[7] to letter H, as the
// labels expected below show.
FPRN_VAT Vat(std::array<double, 8> r) { return {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]}; }

std::vector<std::string> Labels() {
  std::vector<std::string> out;
  for (const auto& row : VatRateRows()) out.push_back(row.V_CVAT);
  return out;
}

// The mailbox and the dialog target are shared by the whole process, so each test starts with an
// empty slot and no target, and TearDown clears the target again lest a later test post to a
// window that is gone.
class Mailbox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ResetProgressMailbox());
    SetWaitDlgTarget(0, 0);
  }
  void TearDown() override { SetWaitDlgTarget(0, 0); }
};

TEST_F(Mailbox, KeepsTheLastMessageCutTo255CharactersWithNoDialogOpen) {
  std::string text(300, 'a');
  // Target 0, 0 means no dialog is open, yet the message is stored: 300 characters go in and 255
  // stay. Peeking leaves it pending, so the next call overwrites a message nobody took, and its
  // null text is kept as an empty string.
  FPrnProgressCallback(FPrnProgressCode::kInfo, text.c_str(), 40, 7);
  auto m = PeekProgressMailbox();
  ASSERT_TRUE(m.has_value());
  EXPECT_TRUE(m->pending);
  EXPECT_EQ(m->code, FPrnProgressCode::kInfo);
  EXPECT_EQ(m->value1, 40);
  EXPECT_EQ(m->value2, 7);
  EXPECT_EQ(m->text, std::string(255, 'a'));
  FPrnProgressCallback(FPrnProgressCode::kItem, nullptr, 0, 0);
  EXPECT_EQ(PeekProgressMailbox()->text, "") << "a newer message replaces one not yet taken";
  EXPECT_EQ(PeekProgressMailbox()->code, FPrnProgressCode::kItem);
}

TEST_F(Mailbox, AMessageArrivingWhileTheSlotIsBusyIsDroppedAndTheDispatcherWaitsForNothing) {
  // Flag 1 accepts progress while window 0 leaves nowhere to post, so this test and the next call
  // the dispatcher by hand.
  SetWaitDlgTarget(1, 0);
  FPrnProgressCallback(FPrnProgressCode::kInfo, "pierwsza", 10, 0);
  {
    // The hold lasts until the closing brace and is taken on this same thread, so a callback or
    // dispatch that waited for the slot here would never return. Both have to give up at once, and
    // "druga" is lost rather than queued.
    FPrnProgressMailboxHold busy;
    ASSERT_TRUE(busy.Held());
    FPrnProgressCallback(FPrnProgressCode::kInfo, "druga", 20, 0);
    FPrnDispatchProgress(FPrnProgressCode::kInfo);  // busy: returns at once
    EXPECT_FALSE(PeekProgressMailbox().has_value());
  }
  auto m = PeekProgressMailbox();
  EXPECT_EQ(m->text, "pierwsza");
  EXPECT_TRUE(m->pending) << "the dispatch found the slot busy and took nothing";
  FPrnDispatchProgress(FPrnProgressCode::kInfo);
  EXPECT_EQ(WaitDlgDisplaySnapshot().message, "pierwsza");
  EXPECT_EQ(WaitDlgDisplaySnapshot().value1, 10);
  EXPECT_FALSE(PeekProgressMailbox()->pending);
}

TEST_F(Mailbox, DispatchTakesOnlyTheMessageOfItsEvent) {
  SetWaitDlgTarget(1, 0);
  std::string cp = ToCp1250("Drukowanie pozycji: Jabłka");
  FPrnProgressCallback(FPrnProgressCode::kItem, cp.c_str(), 55, 0);
  // The pending message has code kItem, so a dispatch for kInfo must leave it alone. Taking it
  // here would leave nothing for the kItem event that follows.
  FPrnDispatchProgress(FPrnProgressCode::kInfo);
  EXPECT_TRUE(PeekProgressMailbox()->pending) << "a later message waits for its own event";
  EXPECT_NE(WaitDlgDisplaySnapshot().message, "Drukowanie pozycji: Jabłka");
  FPrnDispatchProgress(FPrnProgressCode::kItem);
  EXPECT_EQ(WaitDlgDisplaySnapshot().message, "Drukowanie pozycji: Jabłka") << "CP1250 in, UTF-8 shown";
  EXPECT_EQ(WaitDlgDisplaySnapshot().value1, 55);
  FPrnDispatchProgress(FPrnProgressCode::kItem);  // nothing pending: nothing changes
  EXPECT_EQ(WaitDlgDisplaySnapshot().message, "Drukowanie pozycji: Jabłka");
}

// A window that logs its events stands for the dialog the events are posted to.
struct Target : tk::WindowManager {
  // Called from Init without a check, so it must be set before Run; an empty std::function would
  // throw.
  std::function<void(Window&)> onInit;
  std::vector<int> events;
  Level Init(Window& w) override {
    onInit(w);
    return Level::Benign;
  }
  // Only events from kEventUser upwards are logged, but each one still goes to the base class,
  // which keeps the window's normal handling, such as the scripted close, working.
  Level TakeEvent(Window& w) override {
    if (w.EventNo() >= tk::kEventUser) events.push_back(w.EventNo());
    return WindowManager::TakeEvent(w);
  }
};

TEST_F(Mailbox, PostsEventsForEveryCodeButThreeFromTheServersThread) {
  tk::Session session(Script().Window("Cel").Close());
  session.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
  Window w("Cel", "Cel");
  Target t;
  t.onInit = [](Window& win) {
    // The target is set before the thread starts, because the callback decides from it whether and
    // where to post.
    SetWaitDlgTarget(1, win.Handle());
    std::thread server([] {
      for (int code = 0; code <= 12; ++code) FPrnProgressCallback(code, "x", 0, 0);
    });
    // Joining inside Init means the posts are complete before Init returns, so the window takes
    // them from its queue afterwards. The thread must be joined in any case, since destroying a
    // joinable std::thread ends the program.
    server.join();
  };
  w.Run(t);
  // Thirteen codes, 0 to 12, give ten events in the order sent, with 1027 missing from the run.
  // The mailbox keeps only the last message, but the events are not merged.
  EXPECT_EQ(t.events, (std::vector<int>{1025, 1026, 1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035}));
  EXPECT_EQ(GetWaitDlgWindow(), w.Handle());
}

TEST_F(Mailbox, NothingIsPostedWhileNoDialogAcceptsProgress) {
  tk::Session session(Script().Window("Cel").Close());
  session.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
  Window w("Cel", "Cel");
  Target t;
  t.onInit = [](Window& win) {
    // The window handle is real and only the flag is 0, so it is the flag that holds the event
    // back.
    SetWaitDlgTarget(0, win.Handle());
    FPrnProgressCallback(FPrnProgressCode::kStart, "Start", 0, 0);
  };
  w.Run(t);
  EXPECT_TRUE(t.events.empty());
  EXPECT_TRUE(PeekProgressMailbox()->pending) << "the mailbox still takes the message";
}

// ---- VAT and status hand-over

class HandOver : public ::testing::Test {
 protected:
  // Three separate stores are emptied: the VAT records collected from callbacks, the list of rate
  // rows, and the last printer status. They outlive a test, so leftovers would pass for new data.
  void SetUp() override {
    FPrnFreeVatItems();
    ClearVatList();
    StorePrinterStatus(FPRN_STATUS{});
  }
};

TEST_F(HandOver, RatesGetTheirLabelsAndLetterIndexes) {
  AddVatRates(0, {23, 8, 5, 0, -1, -2, -2, -2});
  EXPECT_EQ(Labels(), (std::vector<std::string>{"23,00% (PTU_A)", "8,00% (PTU_B)", "5,00% (PTU_C)", "0,00% (PTU_D)",
                                                "ZWOLNIONA (E)", "REZERWOWA (F)", "REZERWOWA (G)", "REZERWOWA (H)"}));
  auto rows = VatRateRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    // The index counts from 1, so row 0 has index 1 and letter A, and row 7 has index 8 and letter
    // H. The negative rates -1 (exempt) and -2 (reserved) stay in V_NVAT as they came; only the
    // label turns them into words.
    EXPECT_EQ(rows[i].V_NINDEXVAT, i + 1);
    EXPECT_EQ(rows[i].V_NMARK, 1u);
  }
  EXPECT_EQ(rows[4].V_NVAT, -1);
  EXPECT_EQ(rows[7].V_NVAT, -2);
}

TEST_F(HandOver, LabelsOfOtherRates) {
  EXPECT_EQ(VatRateLabel(100, 1), "100,00% (PTU_A)");  // the longest, 15 characters
  EXPECT_EQ(VatRateLabel(7.5, 2), "7,50% (PTU_B)");
  // A negative rate other than -2 can be reserved too: -4 with index 3 gives the reserved label
  // with letter C.
  EXPECT_EQ(VatRateLabel(-4, 3), "REZERWOWA (C)");
  EXPECT_EQ(VatRateLabel(0.005, 4), "0,01% (PTU_D)");  // half away from zero
}

TEST_F(HandOver, OfSeveralVatRecordsTheLastWins) {
  FPRN_VAT first = Vat({23, 8, 5, 0, -1, -2, -2, -2});
  // The sixth rate changes from -2 to -1, so F turns from reserved to exempt. Adding both records
  // to the list would give 16 rows; the flush leaves the 8 of the second record and empties the
  // collection.
  FPRN_VAT second = Vat({22, 7, 3, 0, -1, -1, -2, -2});
  FPrnVatItemsCallback(&first);
  FPrnVatItemsCallback(&second);
  EXPECT_EQ(FPrnCollectedVatItems().size(), 2u);
  FPrnFlushVatItems();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"22,00% (PTU_A)", "7,00% (PTU_B)", "3,00% (PTU_C)", "0,00% (PTU_D)",
                                                "ZWOLNIONA (E)", "ZWOLNIONA (F)", "REZERWOWA (G)", "REZERWOWA (H)"}));
  EXPECT_TRUE(FPrnCollectedVatItems().empty());
  FPrnFlushVatItems();  // nothing collected: the list stays
  EXPECT_EQ(VatRateRows().size(), 8u);
}

TEST_F(HandOver, AStatusIsHandedOverOnlyWhenItArrivedInTheRead) {
  FPRN_STATUS status{};
  status.NFPRNTYPE = 204;
  PutCString(status.CNOFPRN, "ABC12345678");
  FPRN_VAT vat = Vat({23, 8, 5, 0, -1, -2, -2, -2});
  // The order is clear, read, flush. The clear before the read lets the flush tell a status that
  // has just arrived from one left by an earlier read.
  FPrnClearStatusBuffer();
  FPrnStatusCallback(&status, &vat);
  FPrnFlushStatus();
  EXPECT_EQ(GetLastPrinterStatus().NFPRNTYPE, 204u);
  EXPECT_EQ(GetCString(GetLastPrinterStatus().CNOFPRN), "ABC12345678");
  EXPECT_EQ(VatRateRows().size(), 8u);

  // The next read delivers nothing: the earlier status no longer passes for the current one.
  FPrnClearStatusBuffer();
  // With no callback since the clear, the flush stores a blank status and empties the VAT list.
  // This differs from FPrnFlushVatItems, which keeps the list when nothing was collected.
  FPrnFlushStatus();
  EXPECT_EQ(GetLastPrinterStatus().NFPRNTYPE, 0u);
  EXPECT_EQ(GetCString(GetLastPrinterStatus().CNOFPRN), "");
  EXPECT_TRUE(VatRateRows().empty());
}

// Through real jobs on the simulated printer.
class ReadOuts : public testing::JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    FPrnFreeVatItems();
    ClearVatList();
    StorePrinterStatus(FPRN_STATUS{});
  }
};

TEST_F(ReadOuts, StatusReadFillsTheLastStatusAndTheVatList) {
  FPrnClearVatItems();
  ASSERT_EQ(FPrnDoJob(device_, FPrnJobCode::kReadStatus), 1) << device_.ErrMsg();
  FPrnFlushStatus();
  // 17 comes from the status record the simulated printer sends; the device object itself has
  // M_NTYPE 204.
  EXPECT_EQ(GetLastPrinterStatus().NFPRNTYPE, 17u);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"23,00% (PTU_A)", "8,00% (PTU_B)", "5,00% (PTU_C)", "0,00% (PTU_D)",
                                                "ZWOLNIONA (E)", "REZERWOWA (F)", "REZERWOWA (G)", "REZERWOWA (H)"}));
}

TEST_F(ReadOuts, AReadThatDeliversNoStatusLeavesNoEarlierOneBehind) {
  ASSERT_EQ(FPrnDoJob(device_, FPrnJobCode::kReadStatus), 1);
  FPrnFlushStatus();
  ASSERT_EQ(GetLastPrinterStatus().NFPRNTYPE, 17u);

  FPrnClass other = testing::TestDevice();
  other.M_NCOM = 4;
  state_.Configure("no_status=1\n");
  FPrnClearVatItems();
  // The job answers 1 although no status came, so its result alone does not show whether there is
  // a status to use. Only the flush makes that visible, by leaving type 0.
  EXPECT_EQ(FPrnDoJob(other, FPrnJobCode::kReadStatus), 1);
  FPrnFlushStatus();
  EXPECT_EQ(GetLastPrinterStatus().NFPRNTYPE, 0u) << "the status of port 3 is not that of port 4";
  EXPECT_TRUE(VatRateRows().empty());

  state_.Configure("fail=read_status:1\n");
  FPrnClearVatItems();
  EXPECT_EQ(FPrnDoJob(device_, FPrnJobCode::kReadStatus), 0);
  FPrnFlushStatus();
  EXPECT_EQ(GetLastPrinterStatus().NFPRNTYPE, 0u);
}

TEST_F(ReadOuts, VatReadOfSeveralRecordsHandsOverOneList) {
  state_.Configure("vat_records=3\n");
  FPrnFreeVatItems();
  ASSERT_EQ(FPrnDoJob(device_, FPrnJobCode::kReadVat), 1) << device_.ErrMsg();
  // The three records stay apart until the flush, which makes one list of 8 rows from them, not
  // 24.
  EXPECT_EQ(FPrnCollectedVatItems().size(), 3u);
  FPrnFlushVatItems();
  EXPECT_EQ(VatRateRows().size(), 8u);
  EXPECT_EQ(VatRateRows()[0].V_CVAT, "23,00% (PTU_A)");
}

}  // namespace
}  // namespace kv
