// The wait dialogs on the simulated printer: what they show, when they close, the break
// question, jobs that start nothing, the hidden dialog of a further item, refused starts,
// bursts of messages, a server that never answers a break, and two threads printing at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <optional>
#include <thread>

#include "common/temra.h"
#include "fiscal/device/fprn_codes.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/module/kvfprn_main.h"
#include "platform/printer/sim/errors.h"
#include "tests/fiscal/jobs/jobs_fixture.h"

namespace kv {
namespace {

using testing::Item;
using testing::kFullTitle;
using testing::kWarning;
using testing::Total;
using testing::WaitFor;
using tk::Script;

class WaitDialog : public testing::JobsTest {
 protected:
  WaitDlgResult Report(WaitDlgKind kind = WaitDlgKind::FCancel) {
    device_.M_REPORT = FPRN_REPORT{};
    return RunWaitDlg(kind, device_, FPrnJobCode::kReport);
  }
};

TEST_F(WaitDialog, ShowsTheServersProgressAndClosesAtTheFirstTickAfterTheEnd) {
  setenv("KV_PRINTER_PACE_MS", "30", 1);
  // The host's objects, handed over as INIT does; they stay the library's for the process.
  static ErrorClass error;
  static IniClass ini;
  error.SetProcedureName("Wywołujący");
  const std::string iniPath = state_.Dir() / "korvel.ini";
  ini.Init(iniPath);
  FPrnLibrary().Adopt(&error, &ini);
  WaitDlgResult r = Report();
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.ticks, 0);
  EXPECT_EQ(device_.Error(), 0);
  auto d = WaitDlgDisplaySnapshot();
  EXPECT_EQ(d.tasks, (std::vector<WaitDlgTaskRow>{{"Raport", "Zakończone"}}));
  EXPECT_TRUE(d.errors.empty());
  EXPECT_EQ(d.CINFOMSG, "Transmisja zakończona.");
  EXPECT_EQ(d.percent, 100);
  EXPECT_EQ(d.CPERCENTAGE, "100");
  // The conventions of every window, through the window base.
  EXPECT_EQ(error.ProcedureName(), "Wywołujący");
  int x, y, w, h;
  EXPECT_TRUE(ini.FetchPosition("FCancelDlg", x, y, w, h)) << "the position is kept under the procedure name";
  ASSERT_FALSE(session_.HelpTopics().empty());
  EXPECT_EQ(session_.HelpTopics()[0].topic, kWaitDlgHelpTopic);
}

TEST_F(WaitDialog, ItemAndInformationLinesFollowTheServer) {
  setenv("KV_PRINTER_PACE_MS", "30", 1);
  Bind();
  FPrnBillClass bill;
  bill.Init(2);
  bill.Add(Item("Jabłka", 5, 3.99));
  bill.Add(Item("Gruszki", 5, 6.00));
  device_.M_BILL = &bill;
  WaitDlgResult r = RunWaitDlg(WaitDlgKind::FXCancel, device_, FPrnJobCode::kOpenBill);
  EXPECT_FALSE(r.failed);
  auto d = WaitDlgDisplaySnapshot();
  EXPECT_EQ(d.CFILEINFO, "Gruszki") << "the last item printed";
  EXPECT_EQ(d.tasks, (std::vector<WaitDlgTaskRow>{{"Otwarcie paragonu", "Zakończone"},
                                                  {"Drukowanie pozycji", "Zakończone"}}));
}

TEST_F(WaitDialog, AJobWithAnErrorClosesFiveTicksAfterItsEnd) {
  // Paced as a printer is: an unpaced burst may find the slot busy and drop the error's text.
  setenv("KV_PRINTER_PACE_MS", "30", 1);
  state_.Configure("fail=report:1\n");
  WaitDlgResult r = Report();
  EXPECT_FALSE(r.failed) << "the server ended the job; its error tells the rest";
  EXPECT_EQ(r.ticks, 5);
  EXPECT_EQ(device_.Error(), printer::err::kFault);
  auto d = WaitDlgDisplaySnapshot();
  ASSERT_FALSE(d.errors.empty());
  EXPECT_EQ(d.errors.back(), (WaitDlgErrorRow{printer::err::kFault, "Błąd mechanizmu drukującego (krok 1)"}));
  EXPECT_EQ(d.tasks.back().J_CSTATUS, "Przerwane");
  EXPECT_EQ(d.CINFOMSG, "Transmisja przerwana.");
}

TEST_F(WaitDialog, CloseWhileDoneAsksNothing) {
  for (int job : {FPrnJobCode::kNothing, FPrnJobCode::kPgmNothing}) {
    session_.Add(Script().Window("FCancelDlg").Close());
    WaitDlgResult r = RunWaitDlg(WaitDlgKind::FCancel, device_, job);
    EXPECT_FALSE(r.failed) << job;
    EXPECT_TRUE(Questions().empty()) << job;
    EXPECT_EQ(clock_.Now(), 0) << "no timer ran: the dialog waited for the user";
  }
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_TRUE(Ops().empty()) << "jobs 9 and 28 start nothing";
}

TEST_F(WaitDialog, AJobTheDialogDoesNotRunStartsNothing) {
  // A status read is no job of the bill dialog; a whole bill is none of the full one.
  Bind();
  session_.Add(Script().Window("FXCancelDlg").Close().Window("FCancelDlg").Close());
  RunWaitDlg(WaitDlgKind::FXCancel, device_, FPrnJobCode::kReadStatus);
  RunWaitDlg(WaitDlgKind::FCancel, device_, FPrnJobCode::kPrintBill);
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_TRUE(Ops().empty());
}

TEST_F(WaitDialog, AFurtherItemPrintsInAHiddenDialog) {
  Bind();
  FPrnBillClass first;
  first.Init(1);
  first.Add(Item("Pozycja 1", 23, 1.00));
  device_.M_NJOBMODE = 1;
  ASSERT_EQ(FPrnDoPrintItems(device_, first), 1);

  // No window is seen at all: the user agent is offered none (its step stays unused) and the
  // transcript stays empty, while the item prints and the dialog closes after the end event.
  std::vector<std::string> seen;
  session_.SetTranscript([&](const std::string& s) { seen.push_back(s); });
  session_.Add(Script().Window("FXCancelDlg").Press("Esc"));
  FPrnBillClass next;
  next.Init(1);
  next.Add(Item("Pozycja 2", 23, 2.00));
  device_.M_NJOBMODE = 101;
  EXPECT_EQ(FPrnDoPrintItems(device_, next), 1);
  EXPECT_EQ(LastOp(), "print_item");
  EXPECT_EQ(Snapshot().billItems, 2);
  EXPECT_TRUE(seen.empty()) << seen.front();
  EXPECT_FALSE(session_.ScriptDone()) << "nobody could act on the hidden dialog";
  EXPECT_TRUE(Questions().empty());
  auto d = WaitDlgDisplaySnapshot();
  EXPECT_EQ(d.CINFOMSG, "Transmisja zakończona.") << "it ran to the end event";
  EXPECT_EQ(GetWaitDlgOpen(), 0);
}

TEST_F(WaitDialog, OnlyABillDialogInAFurtherItemModeIsHidden) {
  // The dialogs that bind run their own jobs and are always seen; the bill dialog is seen in
  // every other mode.
  std::vector<std::string> seen;
  session_.SetTranscript([&](const std::string& s) { seen.push_back(s); });
  session_.Add(Script().Window("FCancelDlg").Close().Window("FXCancelDlg").Close());
  device_.M_NJOBMODE = 101;
  RunWaitDlg(WaitDlgKind::FCancel, device_, FPrnJobCode::kNothing);
  device_.M_NJOBMODE = 0;
  Bind();
  RunWaitDlg(WaitDlgKind::FXCancel, device_, FPrnJobCode::kNothing);
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(WaitDialog, ARefusedTypeShowsWhyAndCloses) {
  device_.M_NTYPE = 212;
  WaitDlgResult r = RunWaitDlg(WaitDlgKind::FCancel, device_, FPrnJobCode::kReadStatus);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.ticks, 5);
  auto d = WaitDlgDisplaySnapshot();
  ASSERT_FALSE(d.errors.empty());
  EXPECT_EQ(d.errors.back(), (WaitDlgErrorRow{kFPrnErrUnsupportedType, "Nieobsługiwany typ drukarki fiskalnej: 212"}));
  EXPECT_TRUE(Ops().empty());

  // The small dialog has no error list: its information line tells.
  RunWaitDlg(WaitDlgKind::FXXCancel, device_, FPrnJobCode::kOpenDrawer);
  EXPECT_EQ(WaitDlgDisplaySnapshot().CINFOMSG, "Nieobsługiwany typ drukarki fiskalnej: 212");
  EXPECT_EQ(FPrnDoJob(device_, FPrnJobCode::kOpenDrawer), 0);
}

TEST_F(WaitDialog, ABillWithoutItsDataStartsNothingAndFails) {
  Bind();
  device_.M_BILL = nullptr;
  WaitDlgResult r = RunWaitDlg(WaitDlgKind::FXCancel, device_, FPrnJobCode::kOpenBill);
  EXPECT_TRUE(r.failed);
  EXPECT_TRUE(Ops().empty());
}

TEST_F(WaitDialog, ABurstOfMessagesLeavesTheDialogWhole) {
  FPrnPluListClass plu;
  plu.Init(150);
  for (int i = 0; i < 150; ++i) {
    FPRN_PLUITEM item{};
    PutCString(item.CNAME, "Towar " + std::to_string(i));
    item.NVAT = 23;
    item.NINDEXVAT = 1;
    plu.Add(item);
  }
  ASSERT_EQ(FPrnDoCheckPLU(device_, plu), 1) << device_.ErrMsg();
  auto d = WaitDlgDisplaySnapshot();
  ASSERT_EQ(d.tasks.size(), 1u);
  EXPECT_EQ(d.tasks[0].J_CSTATUS, "Zakończone");
  EXPECT_EQ(d.CINFOMSG, "Transmisja zakończona.");
  EXPECT_EQ(d.percent, 100);
  EXPECT_TRUE(d.errors.empty());
}

// Messages dropped while the mailbox slot is busy: their events still come, and each task or
// error event still adds its row, with no text and number 0, so an error is seen and waited for.
TEST_F(WaitDialog, EventsWhoseMessagesWereDroppedStillAddTheirRows) {
  struct Case {
    const char* name;
    const char* settings;
    std::vector<WaitDlgTaskRow> tasks;
    bool errors;
    int32_t ticks;
  } cases[] = {
      {"a report that ends", "", {{"", "Zakończone"}}, false, 0},
      {"a report that fails", "fail=report:1\n", {{"", "Przerwane"}}, true, 5},
  };
  for (const Case& c : cases) {
    state_.Configure(c.settings);
    // Another thread keeps the slot busy for the whole job: every message is dropped.
    std::atomic<bool> release{false};
    std::latch held(1);
    std::thread holder([&] {
      FPrnProgressMailboxHold busy;
      EXPECT_TRUE(busy.Held());
      held.count_down();
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    held.wait();
    WaitDlgResult r = Report();
    release = true;
    holder.join();
    auto d = WaitDlgDisplaySnapshot();
    EXPECT_EQ(d.tasks, c.tasks) << c.name;
    EXPECT_EQ(r.ticks, c.ticks) << c.name;
    ASSERT_EQ(!d.errors.empty(), c.errors) << c.name;
    for (const WaitDlgErrorRow& e : d.errors) EXPECT_EQ(e, (WaitDlgErrorRow{0, ""})) << c.name;
    EXPECT_EQ(d.CINFOMSG, c.errors ? "Transmisja przerwana." : "Transmisja zakończona.") << c.name;
  }
}

// A burst of progress in which every second message finds the slot busy: the dialog lists a
// row for each task and error event, the dropped ones empty, and keeps no stale line.
TEST_F(WaitDialog, ABurstWithDroppedMessagesKeepsEveryRow) {
  namespace P = FPrnProgressCode;
  std::thread server([] {
    ASSERT_TRUE(WaitFor([] { return GetWaitDlgOpen() == 1; }));
    auto send = [](int32_t code, const std::string& text, int32_t number, bool dropped) {
      std::string cp = ToCp1250(text);
      if (dropped) {
        FPrnProgressMailboxHold busy;
        ASSERT_TRUE(busy.Held());
        FPrnProgressCallback(code, cp.c_str(), 0, number);
      } else {
        FPrnProgressCallback(code, cp.c_str(), 0, number);
      }
    };
    auto rows = [] {
      auto d = WaitDlgDisplaySnapshot();
      return d.tasks.size() + d.errors.size();
    };
    send(P::kStart, "Start", 0, false);
    ASSERT_TRUE(WaitFor([] { return WaitDlgDisplaySnapshot().CINFOMSG == "Start transmisji."; }));
    // Each event is handled before the next message comes, so no message meets another's event.
    for (int i = 1; i <= 6; ++i) {
      size_t before = rows();
      send(P::kTask, "Zadanie " + std::to_string(i), 0, i % 2 == 0);
      ASSERT_TRUE(WaitFor([&] { return rows() == before + 1; })) << i;
    }
    send(P::kInfo, "Wiadomość", 0, false);
    ASSERT_TRUE(WaitFor([] { return WaitDlgDisplaySnapshot().CINFOMSG == "Wiadomość"; }));
    send(P::kInfo, "Zgubiona", 0, true);
    // Its event empties the current message; until then the dialog may be peeking at the slot,
    // and the next message would find it busy.
    ASSERT_TRUE(WaitFor([] { return WaitDlgDisplaySnapshot().message.empty(); }));
    for (int i = 1; i <= 4; ++i) {
      size_t before = rows();
      send(P::kError, "Błąd " + std::to_string(i), 100 + i, i % 2 == 0);
      ASSERT_TRUE(WaitFor([&] { return rows() == before + 1; })) << i;
    }
    EXPECT_EQ(WaitDlgDisplaySnapshot().CINFOMSG, "Wiadomość") << "a dropped line leaves the last one shown";
    send(P::kAborted, "Przerwano", 106, true);
  });
  WaitDlgResult r = RunWaitDlg(WaitDlgKind::FCancel, device_, FPrnJobCode::kNothing);
  server.join();
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.ticks, 5) << "the errors are shown for the five ticks";
  auto d = WaitDlgDisplaySnapshot();
  EXPECT_EQ(d.tasks, (std::vector<WaitDlgTaskRow>{{"Zadanie 1", "Wykonywanie"},
                                                  {"", "Wykonywanie"},
                                                  {"Zadanie 3", "Wykonywanie"},
                                                  {"", "Wykonywanie"},
                                                  {"Zadanie 5", "Wykonywanie"},
                                                  {"", "Wykonywanie"}}));
  EXPECT_EQ(d.errors, (std::vector<WaitDlgErrorRow>{{101, "Błąd 1"}, {0, ""}, {103, "Błąd 3"}, {0, ""}, {0, ""}}));
  EXPECT_EQ(d.CINFOMSG, "Transmisja przerwana.");
}

// A server that takes the break and never ends the job: the dialog gives up after a bounded
// number of ticks, and the job counts as failed.
TEST_F(WaitDialog, ABreakTheServerNeverAnswersStillEndsTheDialog) {
  testing::Daemon daemon(state_.Dir());
  setenv("KV_PRINTER_TIMEOUT_MS", "600000", 1);
  device_.M_LREMOTEFPRN = 1;
  device_.M_CNETWORKADDRESS = "127.0.0.1";
  device_.M_CENDPOINT = daemon.Port();
  Bind();
  // The server stops after the bind: the job goes out and nothing ever comes back.
  ASSERT_EQ(kill(daemon.Pid(), SIGSTOP), 0);
  session_.Add(Script().Window("FXCancelDlg").Close().Box(kWaitDlgQuestionTitle).Answer("Yes"));
  EXPECT_EQ(FPrnDoCancelBill(device_), 0);
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_GE(clock_.Now(), 3000) << "it waited its bounded time for the end";
  EXPECT_EQ(device_.IsDone(), 0) << "the server never ended the job";
  EXPECT_EQ(WaitDlgDisplaySnapshot().CINFOMSG, "Transmisja przerwana.");
  kill(daemon.Pid(), SIGCONT);
  EXPECT_TRUE(WaitFor([&] { return device_.IsDone() == 1; }));
  unsetenv("KV_PRINTER_TIMEOUT_MS");
}

// The receipt's unseen status read, which nobody can break: a read that hangs is broken off
// by the dialog itself after its limit and fails, and its job is over on the server, so the
// next job finds the printer free; one that answers in time delivers the status.
TEST_F(WaitDialog, AHiddenJobPastItsLimitIsBrokenOffAndFails) {
  struct Case {
    const char* name;
    bool remote;
    const char* settings;
    bool fails;
  } cases[] = {
      {"local, answered", false, "", false},
      {"local, hung", false, "fault=status:hang\n", true},
      {"kvprinterd, answered", true, "", false},
      {"kvprinterd, hung", true, "fault=status:hang\n", true},
  };
  constexpr auto kLimit = std::chrono::milliseconds(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<testing::Daemon> daemon;
    device_ = testing::TestDevice();
    if (c.remote) {
      daemon = std::make_unique<testing::Daemon>(state_.Dir());
      device_.M_LREMOTEFPRN = 1;
      device_.M_CNETWORKADDRESS = "127.0.0.1";
      device_.M_CENDPOINT = daemon->Port();
    }
    state_.Configure(c.settings);
    Bind();
    const auto start = std::chrono::steady_clock::now();
    const std::optional<FPRN_STATUS> status = FPrnReadStatusUnseen(device_, kLimit);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status.has_value(), !c.fails);
    EXPECT_TRUE(!c.fails || took >= kLimit) << "a hung read waited its limit";
    EXPECT_EQ(device_.IsDone(), 1) << "the job is over on the server";
    state_.Configure("");
    EXPECT_TRUE(FPrnReadStatusUnseen(device_, kLimit).has_value()) << "the next job finds the printer free";
    Unbind();
  }
}

// A dialog closed by force while its job runs (the cashier's agent gave up): the job is
// broken off with it, not left running for the next job to find the printer busy.
TEST_F(WaitDialog, ADialogClosedByForceEndsItsJob) {
  std::vector<std::string> failures;
  session_.OnFailure([&](const std::string& m) { failures.push_back(m); });
  session_.SetIdleLimit(std::chrono::milliseconds(300));
  state_.Configure("fault=cancel:hang\n");
  Bind();
  EXPECT_EQ(FPrnDoCancelBill(device_), 0);
  EXPECT_EQ(failures.size(), 1u) << "nobody acted on the hung window";
  EXPECT_EQ(device_.IsDone(), 1) << "the job ended with its dialog";
  EXPECT_EQ(device_.Error(), printer::err::kAborted);
}

// ---- two threads

TEST_F(WaitDialog, TwoThreadsPrintingAtOnceTakeTurns) {
  state_.Configure("slow=any:20\n");
  std::latch start(2);
  int32_t report = -1, status = -1;
  std::thread a([&] {
    FPrnClass d = testing::TestDevice();
    FPRN_REPORT r{};
    start.arrive_and_wait();
    report = FPrnDoReport(d, r);
  });
  std::thread b([&] {
    FPrnClass d = testing::TestDevice();
    start.arrive_and_wait();
    status = FPrnDoJob(d, FPrnJobCode::kReadStatus);
  });
  a.join();
  b.join();
  EXPECT_EQ(report, 1) << "neither job found the printer busy with the other";
  EXPECT_EQ(status, 1);
  auto ops = Ops();
  std::sort(ops.begin(), ops.end());
  EXPECT_EQ(ops, (std::vector<std::string>{"read_status", "report"}));
}

TEST_F(WaitDialog, NothingOfAnotherThreadRunsBetweenTheJobsOfAReceipt) {
  Bind();
  FPrnBillClass bill;
  bill.Init(1);
  bill.Add(Item("Chleb", 5, 5.00));
  ASSERT_EQ(FPrnDoPrintItems(device_, bill), 1);
  int32_t status = -1;
  std::thread list([&] {
    FPrnClass d = testing::TestDevice();
    status = FPrnDoJob(d, FPrnJobCode::kReadStatus);
  });
  ASSERT_TRUE(WaitFor([] { return FPrnHold::Waiters() == 1; })) << "the status read waits for the receipt";
  EXPECT_EQ(FPrnDoEndBill(device_, Total(5.00, 5.00)), 1);
  Unbind();
  list.join();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Ops(), (std::vector<std::string>{"open_bill", "end_bill", "read_status"}));
}

TEST_F(WaitDialog, ABillDialogOfAnotherThreadWaitsForTheHoldToo) {
  auto previous = FPrnHold::SetLimit(std::chrono::milliseconds(100));
  Bind();
  session_.Add(Script().Box(kWarning).Answer("OK"));
  int32_t answer = -1;
  std::thread other([&] {
    FPrnClass d = testing::TestDevice();
    answer = FPrnDoCancelBill(d);
  });
  other.join();
  FPrnHold::SetLimit(previous);
  EXPECT_EQ(answer, 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, std::string(kWaitDlgBindFailed) + "|" + kFPrnPrinterHeldText);
  EXPECT_TRUE(Ops().empty());
}

TEST_F(WaitDialog, ADialogThatCouldNotTakeThePrinterLeavesTheOpenOneAlone) {
  auto previous = FPrnHold::SetLimit(std::chrono::milliseconds(100));
  state_.Configure("hang=report\n");
  session_.Add(Script().Box(kWarning).Answer("OK"));
  session_.Add(Script().Window("FCancelDlg").Close().Box(kWaitDlgQuestionTitle).Answer("Yes"));
  int32_t other = -1;
  std::thread list([&] {
    WaitFor([] { return GetWaitDlgOpen() == 1; });
    FPrnClass d = testing::TestDevice();
    other = FPrnDoJob(d, FPrnJobCode::kReadStatus);
  });
  WaitDlgResult r = Report();
  list.join();
  FPrnHold::SetLimit(previous);
  EXPECT_EQ(other, 0);
  EXPECT_FALSE(r.failed) << "the end of the broken job still reached the open dialog";
  EXPECT_EQ(r.ticks, 5);
  EXPECT_EQ(WaitDlgDisplaySnapshot().errors.back().E_NERROR, printer::err::kAborted);
  EXPECT_EQ(Ops(), (std::vector<std::string>{"report"}));
}

TEST(PrinterHold, NestsOnItsThreadAndIsGivenBackWhenTheThreadEnds) {
  auto previous = FPrnHold::SetLimit(std::chrono::milliseconds(100));
  std::thread([] {
    ASSERT_TRUE(FPrnHold::Acquire());
    ASSERT_TRUE(FPrnHold::Acquire());
    EXPECT_EQ(FPrnHold::Depth(), 2);
    FPrnHold::Release();
    EXPECT_EQ(FPrnHold::Depth(), 1);
  }).join();  // ends still holding one level
  EXPECT_TRUE(FPrnHold::Acquire()) << "the ended thread gave the printer back";
  FPrnHold::Release();
  EXPECT_EQ(FPrnHold::Depth(), 0);
  FPrnHold::Release();  // nothing held: nothing happens
  EXPECT_EQ(FPrnHold::Depth(), 0);
  FPrnHold::SetLimit(previous);
}

}  // namespace
}  // namespace kv
