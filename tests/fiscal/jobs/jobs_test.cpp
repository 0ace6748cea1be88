// Every job runner against the simulated printer, in its own wait dialog: the job it sends, the
// dialog it chooses, and what it answers when the job succeeds, when the server reports an
// error, when the bind fails, and when the user breaks off a job that would never end.
#include <gtest/gtest.h>

#include <functional>

#include "fiscal/device/fprn_codes.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "platform/printer/sim/errors.h"
#include "tests/fiscal/jobs/jobs_fixture.h"

namespace kv {
namespace {

using testing::Item;
using testing::kFullTitle;
using testing::kWarning;
using testing::Total;
using tk::Script;

// The data a runner points the device at; it outlives the job.
struct JobData {
  // The lambdas in kRunners fill these through a reference to Runner::data_. Locals of a lambda
  // would be destroyed when it returns, while the device may still point at them.
  FPrnBillClass bill;
  FPrnPluListClass plu;
};

// One row drives the four Runner tests: run starts the job, title is the window the script waits
// for, and op is both the entry expected in the call log and the key of the fault settings. A new
// runner needs only a new row.
struct RunnerCase {
  const char* name;
  const char* procedure;  // the dialog
  const char* title;
  const char* op;         // the job on the server's call log, as fault settings name it
  // Decides two things: whether Prepare binds first, and which ending
  // FailedBindIsAFailedJobAndTheDialogCloses expects, a silent close (true) or a warning box
  // (false).
  bool callerBinds;       // runs in a dialog that needs the caller's binding
  // Prepare opens a bill of 5.00, so the rows that end a bill must use 5.00 as the amount due.
  bool openBill;          // a bill is open on the printer before the job
  std::function<int32_t(FPrnClass&, JobData&)> run;
};

// GoogleTest prints a failing parameter through this operator; without it the struct would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const RunnerCase& c) { return os << c.name; }

// Apart from the kind, the record is the same for each caller, so the different dialogs expected
// from FPrnDoPrintout follow from NTYPE alone. The braces zero the fields not set here.
FPRN_PRINTOUT Printout(uint32_t kind) {
  FPRN_PRINTOUT p{};
  p.NTYPE = kind;
  PutCString(p.CCASHIER, "Anna");
  p.NAMOUNT = 0.50;
  PutCString(p.CTXTDATA, "GSM 600 100 200");
  return p;
}

// CardTotal(5.00, 5.00) gives 5.00 due, zero as the second amount and 5.00 in NCARD. The nonzero
// NCARD is what sets it apart from a plain Total when FPrnDoEndBillAuth picks its dialog.
BILL_TOTAL CardTotal(double due, double card) {
  BILL_TOTAL t = Total(due, 0, "karta kredytowa");
  t.NCARD = card;
  return t;
}

const RunnerCase kRunners[] = {
    {"PrintItems", "FXCancelDlg", kFullTitle, "open_bill", true, false,
     [](FPrnClass& d, JobData& j) {
       j.bill.Init(250);
       j.bill.Add(Item("Chleb", 5, 3.50));
       j.bill.Add(Item("Masło", 5, 1.50));
       return FPrnDoPrintItems(d, j.bill);
     }},
    {"CancelBill", "FXCancelDlg", kFullTitle, "cancel_bill", true, true,
     [](FPrnClass& d, JobData&) { return FPrnDoCancelBill(d); }},
    {"EndBill", "FXCancelDlg", kFullTitle, "end_bill", true, true,
     [](FPrnClass& d, JobData&) { return FPrnDoEndBill(d, Total(5.00, 10.00)); }},
    {"EndBillAuthByCard", "FAuthorizationCreditCardDlg", "Terminal płatniczy - operacja autoryzacji", "end_bill", true,
     true,
     [](FPrnClass& d, JobData&) {
       // The terminal flag and a card amount together lead to the authorization dialog.
       d.M_LTERMINALCELTO = 1;
       return FPrnDoEndBillAuth(d, CardTotal(5.00, 5.00));
     }},
    {"EndBillAuthWithoutCard", "FXCancelDlg", kFullTitle, "end_bill", true, true,
     [](FPrnClass& d, JobData&) {
       // Same flag as in the row above, but Total leaves no card amount, so the ordinary
       // transmission dialog is expected. The flag alone must not bring up the terminal dialog.
       d.M_LTERMINALCELTO = 1;
       return FPrnDoEndBillAuth(d, Total(5.00, 5.00));
     }},
    {"PrintBill", "FXCancelDlg", kFullTitle, "print_bill", true, false,
     [](FPrnClass& d, JobData& j) {
       j.bill.Init(250);
       j.bill.Add(Item("Kawa", 23, 12.00));
       return FPrnDoPrintBill(d, j.bill, Total(12.00, 20.00));
     }},
    {"PrintoutCashierReport", "FCancelDlg", kFullTitle, "print_nofisc", false, false,
     [](FPrnClass& d, JobData&) { return FPrnDoPrintout(d, Printout(FPrnPrintoutKind::kCashReport)); }},
    {"PrintoutCardConfirmation", "FAuthorizationCreditCardDlg", "Terminal płatniczy - operacja autoryzacji",
     "print_nofisc", true, false,
     [](FPrnClass& d, JobData&) { return FPrnDoPrintout(d, Printout(FPrnPrintoutKind::kCardConfirmation)); }},
    {"PrintoutDepositRefund", "FXXCancelDlg", "Drukarka fiskalna - zwrot kaucji", "print_nofisc", false, false,
     [](FPrnClass& d, JobData&) { return FPrnDoPrintout(d, Printout(FPrnPrintoutKind::kDepositRefund)); }},
    {"PrintoutTopUp", "FXXCancelDlg", "Drukarka fiskalna - doładowaie konta GSM PrePaid", "print_nofisc", false,
     false, [](FPrnClass& d, JobData&) { return FPrnDoPrintout(d, Printout(FPrnPrintoutKind::kFreeText)); }},
    {"Report", "FCancelDlg", kFullTitle, "report", false, false,
     [](FPrnClass& d, JobData&) {
       FPRN_REPORT r{};
       r.NTYPE = FPrnReportKind::kDaily;
       return FPrnDoReport(d, r);
     }},
    {"CheckPLU", "FCancelDlg", kFullTitle, "check_plu", false, false,
     [](FPrnClass& d, JobData& j) {
       j.plu.Init(2);
       for (const char* name : {"Mleko", "Ser"}) {
         FPRN_PLUITEM item{};
         PutCString(item.CNAME, name);
         // Rate and index must agree with the printer's table: 5% is the third rate, letter C, in
         // the status the simulated printer reports.
         item.NVAT = 5;
         item.NINDEXVAT = 3;
         j.plu.Add(item);
       }
       return FPrnDoCheckPLU(d, j.plu);
     }},
    {"Pgm", "FCancelDlg", kFullTitle, "pgm", false, false,
     [](FPrnClass& d, JobData&) {
       FPRN_PGM pgm{};
       pgm.NROUND = 1;
       return FPrnDoPgm(d, 27, pgm);
     }},
    {"JobReadStatus", "FCancelDlg", kFullTitle, "read_status", false, false,
     [](FPrnClass& d, JobData&) { return FPrnDoJob(d, FPrnJobCode::kReadStatus); }},
    {"JobReadVat", "FCancelDlg", kFullTitle, "read_vat", false, false,
     [](FPrnClass& d, JobData&) { return FPrnDoJob(d, FPrnJobCode::kReadVat); }},
    {"JobDrawer", "FXXCancelDlg", "Drukarka fiskalna - otwórz szufladę", "open_drawer", false, false,
     [](FPrnClass& d, JobData&) { return FPrnDoJob(d, FPrnJobCode::kOpenDrawer); }},
    {"JobDeviceTask", "FCancelDlg", kFullTitle, "todo", false, false,
     [](FPrnClass& d, JobData&) { return FPrnDoJob(d, 52); }},
};

class Runner : public testing::JobsTest, public ::testing::WithParamInterface<RunnerCase> {
 protected:
  // Binding comes before opening the bill. A failed ASSERT inside Bind or OpenBillDirect leaves
  // only that helper, so the test body goes on with the failure already recorded. TearDown gives
  // the binding back.
  void Prepare() {
    if (GetParam().callerBinds) Bind();
    if (GetParam().openBill) OpenBillDirect(5.00);
  }
  int32_t Run() { return GetParam().run(device_, data_); }
  // Searches the whole log, where LastOp sees only the end of it, so it can prove that a job was
  // not started at all.
  bool Logged(const std::string& op) const {
    for (const auto& o : Ops())
      if (o == op) return true;
    return false;
  }
  // Unpaced, the server's messages come in a burst and any of them may find the slot busy and be
  // dropped (its row then holds 0 and no text, by design): a row is always there, its text only
  // when the message got through. The wait dialog's own tests pace the server to check texts.
  bool ErrorListed() const { return !WaitDlgDisplaySnapshot().errors.empty(); }

  JobData data_;
};

TEST_P(Runner, SucceedsInItsDialog) {
  Prepare();
  // Focus only moves to the break button and does not press it, so the job runs to its end. If a
  // window with another title opens, this step stays undone and ScriptDone is false.
  session_.Add(Script().Window(GetParam().title).Focus("Przerwij"));
  EXPECT_EQ(Run(), 1) << device_.ErrMsg();
  EXPECT_TRUE(session_.ScriptDone()) << "no window titled \"" << GetParam().title << "\"";
  EXPECT_EQ(LastOp(), GetParam().op);
  // The time is read from the test clock, not the wall clock. 500 is the five ticks a listed error
  // would hold the dialog, so a smaller value shows that the successful job did not wait them out.
  EXPECT_LT(clock_.Now(), 500) << "a job without errors closes at the first ticks after its end";
  EXPECT_EQ(WaitDlgDisplaySnapshot().CINFOMSG, "Transmisja zakończona.");
  EXPECT_TRUE(WaitDlgDisplaySnapshot().errors.empty());
  EXPECT_EQ(GetWaitDlgOpen(), 0);
  auto tips = session_.HelpTopics();
  // Fatal on purpose: front() on an empty vector is undefined.
  ASSERT_FALSE(tips.empty());
  EXPECT_EQ(tips.front().topic, kWaitDlgHelpTopic);
}

TEST_P(Runner, ServerErrorIsListedShownFiveTicksAndAnswersZero) {
  Prepare();
  // For the EndBill row this reads "fail=end_bill:1". It is set after Prepare, so the binding and
  // the opening of the bill still run on a printer without the fault.
  state_.Configure(std::string("fail=") + GetParam().op + ":1\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(LastOp(), GetParam().op);
  EXPECT_GE(clock_.Now(), 500) << "with an error listed the dialog stays five ticks";
  EXPECT_TRUE(ErrorListed());
  // The exact text is checked on the device object, because the dialog's row may have lost its
  // text to a busy mailbox.
  EXPECT_EQ(device_.ErrMsg(), "Błąd mechanizmu drukującego (krok 1)");
  EXPECT_EQ(WaitDlgDisplaySnapshot().CINFOMSG, "Transmisja przerwana.");
  EXPECT_EQ(device_.Error(), printer::err::kFault);
}

TEST_P(Runner, FailedBindIsAFailedJobAndTheDialogCloses) {
  // Prepare is not called here, since Bind asserts success and counts the binding for TearDown. A
  // failed Create must not be counted, so the branch below calls it directly.
  state_.Configure("bind_fail=1\n");
  if (GetParam().callerBinds) {
    // The caller's bind failed; a job started anyway is refused and the dialog closes by itself.
    ASSERT_EQ(device_.Create(0), 0);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Boxes().empty());
    // This dialog does not bind for itself, so there is no warning box to answer; the reason is
    // left in its information line instead.
    EXPECT_EQ(WaitDlgDisplaySnapshot().CINFOMSG, "Brak połączenia z serwerem drukarki");
    return;
  }
  // Here the dialog makes the bind itself and reports the failure in a box, which the script has
  // to answer before Run can return.
  session_.Add(Script().Box(kWarning).Answer("OK"));
  EXPECT_EQ(Run(), 0);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::string(kWaitDlgBindFailed) + "|Drukarka nie odpowiada na próbę połączenia");
  EXPECT_EQ(boxes[0].icon, MsgIcon::Exclamation);
  EXPECT_FALSE(Logged(GetParam().op)) << "nothing was started";
  EXPECT_TRUE(session_.ScriptDone());
}

TEST_P(Runner, BreakAnsweredNoKeepsTheJobAndYesEndsIt) {
  Prepare();
  // The job never ends by itself, so Run can return only through the user's break. It is set after
  // Prepare, so opening the bill does not hang.
  state_.Configure(std::string("hang=") + GetParam().op + "\n");
  // Each close raises the question. After "No" the same window must still be there to be closed
  // again; if "No" ended the job, the second window step would never be reached and ScriptDone
  // would be false. Only "Yes" aborts, which gives answer 0 and kAborted.
  session_.Add(Script()
                   .Window(GetParam().title).Close()
                   .Box(kWaitDlgQuestionTitle).Answer("No")
                   .Window(GetParam().title).Close()
                   .Box(kWaitDlgQuestionTitle).Answer("Yes"));
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(session_.ScriptDone());
  auto questions = Questions();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].text, kWaitDlgBreakQuestion);
  EXPECT_EQ(questions[0].icon, MsgIcon::Question);
  EXPECT_EQ(LastOp(), GetParam().op);
  EXPECT_TRUE(ErrorListed());
  EXPECT_EQ(device_.Error(), printer::err::kAborted);
}

// The row's name becomes the end of the test name, as in
// Runners/Runner.SucceedsInItsDialog/PrintItems, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Runners, Runner, ::testing::ValuesIn(kRunners),
                         [](const auto& info) { return std::string(info.param.name); });

using JobRunners = testing::JobsTest;

TEST_F(JobRunners, EndBillAuthAsksTheTerminalDuringTheJobOnly) {
  Bind();
  OpenBillDirect(5.00);
  device_.M_LTERMINALCELTO = 1;
  ASSERT_EQ(FPrnDoEndBillAuth(device_, CardTotal(5.00, 5.00)), 1) << device_.ErrMsg();
  // The request is looked for in the connection record the server received, because on return the
  // device's own M_LONLINE is expected to be 0 again.
  EXPECT_NE(LastConnect().NFLAGS & 8, 0u) << "the server was asked for the terminal's confirmation";
  EXPECT_EQ(device_.M_LONLINE, 0u);
}

TEST_F(JobRunners, EndBillAuthOnADeclinedCardAnswersZero) {
  Bind();
  OpenBillDirect(5.00);
  state_.Configure("card=declined\n");
  device_.M_LTERMINALCELTO = 1;
  EXPECT_EQ(FPrnDoEndBillAuth(device_, CardTotal(5.00, 5.00)), 0);
  EXPECT_EQ(device_.Error(), printer::err::kCardDeclined);
  // The setting must be taken back on the failing path as well, or the next job on this device
  // would start with it.
  EXPECT_EQ(device_.M_LONLINE, 0u);
}

TEST_F(JobRunners, DrawerAndCashJobsRunInTheSmallDialog) {
  session_.Add(Script().Window("Drukarka fiskalna - otwórz szufladę").Focus("Przerwij"));
  FPrnDoDrawerJob(device_, FPrnJobCode::kOpenDrawer);
  EXPECT_EQ(LastOp(), "open_drawer");
  // FPrnDoCashJob takes only a job code, so the printout has to be in the device before the call.
  // Neither of these two calls has its result checked; the outcome is read from the call log and
  // from Error().
  device_.M_PRINTOUT = Printout(FPrnPrintoutKind::kDepositRefund);
  session_.Add(Script().Window("Drukarka fiskalna - zwrot kaucji").Focus("Przerwij"));
  FPrnDoCashJob(device_, FPrnJobCode::kPrintout);
  EXPECT_EQ(LastOp(), "print_nofisc");
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(device_.Error(), 0);
}

TEST_F(JobRunners, NonFiscalTextIsTrimmedAndAnswersOneWhateverHappens) {
  EXPECT_EQ(PrintNonFiscalText(device_, "   GSM 500 200 300 doładowanie 20 zł   "), 1);
  EXPECT_EQ(LastOp(), "print_nofisc");
  EXPECT_NE(Journal().find("GSM 500 200 300 doładowanie 20 zł"), std::string::npos);
  auto calls = printer::ReadCallLog(state_.Dir());
  FPRN_PRINTOUT sent{};
  // A logged call holds the connection record first and the job's own record right after it, hence
  // the offset.
  std::memcpy(&sent, calls.back().data.data() + sizeof(FPRN_CONNECT), sizeof sent);
  EXPECT_EQ(sent.NTYPE, FPrnPrintoutKind::kFreeText);
  // This comparison proves the trimming. The search in the journal would succeed even with the
  // outer blanks still in place.
  EXPECT_EQ(GetCString(sent.CTXTDATA), "GSM 500 200 300 doładowanie 20 zł");

  state_.Configure("fail=print_nofisc:1\n");
  // The answer stays 1 although the print failed, so a caller has to look at Error() to learn of
  // it.
  EXPECT_EQ(PrintNonFiscalText(device_, "GSM 1"), 1);
  EXPECT_EQ(device_.Error(), printer::err::kFault);
}

TEST_F(JobRunners, NonFiscalTextLongerThanTheRecordIsCut) {
  std::string text(1500, 'x');
  EXPECT_EQ(PrintNonFiscalText(device_, text), 1);
  auto calls = printer::ReadCallLog(state_.Dir());
  ASSERT_FALSE(calls.empty());
  FPRN_PRINTOUT sent{};
  std::memcpy(&sent, calls.back().data.data() + sizeof(FPRN_CONNECT), sizeof sent);
  // Of 1500 characters 1023 reach the server, and the answer is still 1, so the caller is not told
  // of the cut.
  EXPECT_EQ(GetCString(sent.CTXTDATA).size(), 1023u);
}

// A bind that waits in vain for another thread's release is a failed bind with its own text;
// the server knows nothing of it.
TEST_F(JobRunners, BindThatWaitedInVainForAnotherThreadAnswersZero) {
  // The limit is shared by the whole process. It is shortened so the vain wait takes about 100 ms,
  // and put back right after the join, before an ASSERT could leave the test early.
  auto previous = FPrnHold::SetLimit(std::chrono::milliseconds(100));
  // This thread keeps the printer until TearDown, so the other thread's bind cannot succeed within
  // the limit.
  Bind();
  session_.Add(Script().Box(kWarning).Answer("OK"));
  // Starts at -1, so a 0 afterwards can only have come from the job. It is read after the join,
  // which makes the other thread's write visible here.
  int32_t answer = -1;
  std::thread other([&] {
    FPrnClass d = testing::TestDevice();
    answer = FPrnDoJob(d, FPrnJobCode::kReadStatus);
  });
  other.join();
  FPrnHold::SetLimit(previous);
  EXPECT_EQ(answer, 0);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::string(kWaitDlgBindFailed) + "|" + kFPrnPrinterHeldText);
  // The successful Bind above leaves no entry in this log either, so an empty log means that no
  // job reached the server.
  EXPECT_TRUE(Ops().empty());
}

}  // namespace
}  // namespace kv
