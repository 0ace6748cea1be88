// The fault settings' grammar, the counter of closed fiscal documents, amounts beyond what a
// bill holds, and what a restart or a vanished client leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/drukor.h"
#include "common/telzor.h"
#include "platform/printer/sim/fault_counts.h"
#include "platform/printer/sim/printer.h"
#include "platform/printer/sim/settings.h"
#include "tests/platform/printer/printer_fixture.h"
#include "tests/platform/printer/records.h"

namespace kv::testing {
namespace {

namespace err = printer::err;
using printer::FaultKind;
using printer::FaultStep;

// One line of the grammar table. The fields after valid are compared only when the text is
// accepted, so refused rows leave them empty.
struct GrammarCase {
  const char* text;
  bool valid;
  FaultStep step;
  FaultKind kind;
  int n;
  bool always;
  // The normal form of the text: blanks dropped and the count written out even when it was left to
  // its default.
  const char* spec;
};

// The form is step, kind, then an optional count and an optional always, in that order. The count
// defaults to 1 and must be positive, so "open:hang:always" becomes "open:hang:1:always", while
// "item:lost:0" and "end:lost:always:2" are refused.
const GrammarCase kGrammar[] = {
    {"end:lost", true, FaultStep::End, FaultKind::Lost, 1, false, "end:lost:1"},
    {" item : refuse : 3 ", true, FaultStep::Item, FaultKind::Refuse, 3, false, "item:refuse:3"},
    {"open:hang:always", true, FaultStep::Open, FaultKind::Hang, 1, true, "open:hang:1:always"},
    {"status:lost:2:always", true, FaultStep::Status, FaultKind::Lost, 2, true, "status:lost:2:always"},
    {"bind:refuse", true, FaultStep::Bind, FaultKind::Refuse, 1, false, "bind:refuse:1"},
    {"cancel:hang", true, FaultStep::Cancel, FaultKind::Hang, 1, false, "cancel:hang:1"},
    {"bill:lost", true, FaultStep::Bill, FaultKind::Lost, 1, false, "bill:lost:1"},
    {"end", false, {}, {}, 0, false, ""},
    {"end:late", false, {}, {}, 0, false, ""},
    {"paper:lost", false, {}, {}, 0, false, ""},
    {"item:lost:0", false, {}, {}, 0, false, ""},
    {"item:lost:-1", false, {}, {}, 0, false, ""},
    {"item:lost:x", false, {}, {}, 0, false, ""},
    {"end:lost:always:2", false, {}, {}, 0, false, ""},
    {"end:lost:1:always:always", false, {}, {}, 0, false, ""},
};

TEST(FaultGrammar, ParsesEachFormAndRefusesTheRest) {
  for (const GrammarCase& g : kGrammar) {
    SCOPED_TRACE(g.text);
    auto fault = printer::ParseStepFault(g.text);
    ASSERT_EQ(fault.has_value(), g.valid);
    // A refused row has no fault to look into, and reading through an empty optional is undefined.
    if (!fault) continue;
    EXPECT_EQ(fault->step, g.step);
    EXPECT_EQ(fault->kind, g.kind);
    EXPECT_EQ(fault->n, g.n);
    EXPECT_EQ(fault->always, g.always);
    EXPECT_EQ(fault->spec, g.spec);
  }
}

// The file separates its settings by line ends, the environment by semicolons. The unreadable
// fault is dropped without harm to the ones around it: four are given and three remain, those of
// the file before that of the environment.
TEST(FaultGrammar, SeveralFaultsFromTheFileAndTheEnvironment) {
  StateFolder state;
  state.Configure("fault=end:lost\nfault=nonsense\nfault=item:refuse:2\n");
  setenv("KV_PRINTER_FAULTS", "fault=status:hang;power_loss=1", 1);
  printer::Settings settings = printer::LoadSettings(state.Dir());
  // The variable belongs to the whole process, so it goes before the first ASSERT, which could
  // leave the test early and pass the faults on to later tests.
  unsetenv("KV_PRINTER_FAULTS");
  ASSERT_EQ(settings.faults.steps.size(), 3u);
  EXPECT_EQ(settings.faults.steps[0].spec, "end:lost:1");
  EXPECT_EQ(settings.faults.steps[1].spec, "item:refuse:2");
  EXPECT_EQ(settings.faults.steps[2].spec, "status:hang:1");
  EXPECT_TRUE(settings.faults.powerLoss) << "the old keys stay";
}

// The two servers behind one face, as a caller uses them.
class Servers : public ::testing::TestWithParam<bool> {
 protected:
  // Only the remote case needs a daemon; the local server is made in Bind. Both work on the same
  // state folder, which lets the tests inspect the device in the same way.
  void SetUp() override {
    Recorder::Get().Clear();
    if (Remote()) daemon_ = std::make_unique<Daemon>(state_.Dir());
  }
  // A binding belongs to the process and not to the fixture, so those a test still holds are
  // released here.
  void TearDown() override {
    while (binds_ > 0) Unbind();
  }
  bool Remote() const { return GetParam(); }
  // Picks the table of calls, so one test body runs unchanged against either server.
  const FPrnServerCalls& Calls() const { return Remote() ? kTelzorCalls : kDrukorCalls; }
  // The count goes up only after the ASSERT has passed, so TearDown releases just what was bound.
  // A failed ASSERT leaves this helper but not the test that called it.
  void Bind() {
    int32_t ok = Remote() ? BindToServer("127.0.0.1", daemon_->Port().c_str()) : FPrnCreate(0);
    ASSERT_EQ(ok, 1) << FromCp1250(Calls().ErrMsg());
    ++binds_;
  }
  void Unbind() {
    if (Remote()) FreeBinding();
    else FPrnDelete();
    --binds_;
  }
  // Takes the result of the call that started the job, so a call can be written as the argument:
  // it starts first, and then its start, end and error are dealt with here.
  int Finish(int32_t started) {
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(WaitFor([&] { return Calls().IsDone(&c_) == 1; })) << "the job did not end";
    return Calls().Error();
  }
  std::string Error() { return FromCp1250(Calls().ErrMsg()); }
  // Reads the counter through a status job, which therefore also counts as an attempt for a status
  // fault. The value for a missing status differs from any count expected here, zero included.
  uint32_t Counter() {
    Recorder::Get().Clear();
    EXPECT_EQ(Finish(Calls().ReadStatus(&c_, &Recorder::OnStatus)), 0) << Error();
    auto statuses = Recorder::Get().Statuses();
    return statuses.empty() ? 0xFFFFFFFFu : statuses.back().NNOBILL;
  }
  printer::DeviceSnapshot Device() { return printer::ReadDevice(state_.Dir(), KeyOf()); }

  // Declared before daemon_, and so destroyed after it: the folder outlasts the daemon that uses
  // it.
  StateFolder state_;
  std::unique_ptr<Daemon> daemon_;
  FPRN_CONNECT c_ = Connect();
  int binds_ = 0;
};

TEST_P(Servers, CounterCountsReceiptsAndInvoicesButNoCancelledBill) {
  Bind();
  EXPECT_EQ(Counter(), 0u);
  BILL_ITEM item = Item("Woda", 23, 2.00);
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(2.00, 2.00);
  FPRN_BILLEND end = End();
  ASSERT_EQ(Finish(Calls().PrintBill(&c_, &item, 1, &head, &total, &end)), 0) << Error();
  EXPECT_EQ(Counter(), 1u) << "a receipt";

  FPRN_BILLHEAD invoice = Head();
  // This mode turns the same sale into an invoice, which raises the same counter as a receipt and
  // also the device's own count of invoices.
  invoice.NINVOICEMODE = 1;
  PutCString(invoice.CNOINVOICE, "FV/1/2026");
  ASSERT_EQ(Finish(Calls().PrintBill(&c_, &item, 1, &invoice, &total, &end)), 0) << Error();
  EXPECT_EQ(Counter(), 2u) << "an invoice";
  EXPECT_EQ(Device().invoices, 1);

  ASSERT_EQ(Finish(Calls().OpenBill(&c_, &item, 1, &head)), 0) << Error();
  ASSERT_EQ(Finish(Calls().CancelBill(&c_)), 0) << Error();
  EXPECT_EQ(Counter(), 2u) << "a cancelled bill is no document";
}

// With the count 2 and always, the first read passes and the second and third are refused. A fault
// without always strikes once and is then spent, until its count is forgotten.
TEST_P(Servers, AlwaysFaultStrikesAgainAndForgettingArmsAOnceFaultAfresh) {
  state_.Configure("fault=status:refuse:2:always\n");
  Bind();
  EXPECT_EQ(Counter(), 0u) << "the first read is before the fault's attempt";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Finish(Calls().ReadStatus(&c_, &Recorder::OnStatus)), err::kFault);

  // The settings change while the server is bound and hold from the next job on. The new fault
  // counts its own attempts: it strikes at once, although three status reads went before.
  state_.Configure("fault=status:lost\n");
  EXPECT_EQ(Finish(Calls().ReadStatus(&c_, &Recorder::OnStatus)), err::kNoAnswer);
  EXPECT_EQ(Counter(), 0u) << "spent";
  printer::ForgetFaultCounts(state_.Dir());
  EXPECT_EQ(Finish(Calls().ReadStatus(&c_, &Recorder::OnStatus)), err::kNoAnswer) << "armed again";
}

// Amounts a bill cannot hold, refused before anything is printed.
struct HugeCase {
  const char* name;
  double price;
  double quantity;
  double second;  // price of a second line, 0 none
  int error;
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The largest bill accepted here is 5e11 + 5e11 = 1e12. In the row of two lines, each 9e11 would
// fit alone, but their sum of 1.8e12 does not. A quantity that is no finite number gets an error
// of its own, although it spoils the line's amount as well.
const HugeCase kHuge[] = {
    {"price_above_the_range", 2e12, 1, 0, err::kTotal},
    {"price_times_quantity", 1e9, 1e4, 0, err::kTotal},
    {"two_lines_over_the_bill", 9e11, 1, 9e11, err::kTotal},
    {"the_case_once_committed", 9.2e12, 1, 9.2e12, err::kTotal},
    {"infinite_price", kInf, 1, 0, err::kTotal},
    {"price_not_a_number", kNaN, 1, 0, err::kTotal},
    {"quantity_not_a_number", 1, kNaN, 0, err::kQuantity},
    {"quantity_infinite", 1, kInf, 0, err::kQuantity},
    {"largest_bill_held", 5e11, 1, 5e11, 0},
};

TEST_P(Servers, HugeAmountsAreRefusedBeforePrinting) {
  Bind();
  for (const HugeCase& h : kHuge) {
    SCOPED_TRACE(h.name);
    std::vector<BILL_ITEM> items = {Item("Duży", 23, 1.00)};
    items[0].NPRICE = items[0].NXPRICE = h.price;
    items[0].NQUANTITY = h.quantity;
    // The gross amounts follow from price and quantity, and the total below from the lines, so the
    // range is the reason for a refusal and not amounts that disagree.
    items[0].NBRUTTO = items[0].NXBRUTTO = h.price * h.quantity;
    if (h.second != 0) items.push_back(Item("Drugi", 23, h.second));
    double sum = 0;
    for (const BILL_ITEM& item : items) sum += item.NBRUTTO;
    FPRN_BILLHEAD head = Head();
    BILL_TOTAL total = Total(sum, sum);
    FPRN_BILLEND end = End();
    // The rows share one device, so the journal and the receipt count are taken anew before each
    // bill and compared with what follows.
    std::string journal = state_.Journal(KeyOf());
    int64_t receipts = Device().receipts;
    int32_t count = static_cast<int32_t>(items.size());
    EXPECT_EQ(Finish(Calls().PrintBill(&c_, items.data(), count, &head, &total, &end)), h.error) << Error();
    EXPECT_FALSE(Device().billOpen);
    if (h.error != 0) {
      EXPECT_NE(Error().find("zakresem"), std::string::npos) << Error();
      EXPECT_EQ(state_.Journal(KeyOf()), journal) << "nothing printed";
      EXPECT_EQ(Device().receipts, receipts);
    } else {
      EXPECT_EQ(Device().receipts, receipts + 1);
    }
  }
}

// Each line is 6e11 and fits alone, but together they make 1.2e12. The refused line is not added,
// and an infinite total does not close the bill either: it stays open with its first line.
TEST_P(Servers, ALineThatTakesTheOpenBillBeyondTheRangeIsRefused) {
  Bind();
  BILL_ITEM first = Item("Pierwszy", 23, 6e11);
  FPRN_BILLHEAD head = Head();
  ASSERT_EQ(Finish(Calls().OpenBill(&c_, &first, 1, &head)), 0) << Error();
  BILL_ITEM second = Item("Drugi", 23, 6e11);
  EXPECT_EQ(Finish(Calls().PrintItem(&c_, &second)), err::kTotal);
  EXPECT_EQ(Device().billItems, 1);
  BILL_TOTAL total = Total(kInf, 0);
  FPRN_BILLEND end = End();
  EXPECT_EQ(Finish(Calls().EndBill(&c_, &total, &end)), err::kTotal);
  EXPECT_TRUE(Device().billOpen);
}

TEST_P(Servers, AHangEndsWhenItsClientGoesAway) {
  state_.Configure("fault=end:hang:always\n");
  Bind();
  BILL_ITEM item = Item("Zawieszony", 23, 5.00);
  FPRN_BILLHEAD head = Head();
  ASSERT_EQ(Finish(Calls().OpenBill(&c_, &item, 1, &head)), 0) << Error();
  BILL_TOTAL total = Total(5.00, 5.00);
  FPRN_BILLEND end = End();
  // Started without Finish, which would wait in vain for a job that hangs.
  ASSERT_EQ(Calls().EndBill(&c_, &total, &end), 1);
  // Gives the job time to end, so that the 0 below shows a hang and not merely a job just begun.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Calls().IsDone(&c_), 0);
  Unbind();
  // Without a binding there is no job to wait for, so a caller that polls is let go.
  EXPECT_EQ(Calls().IsDone(&c_), 1);
  // The fault is set to strike always, so it must be gone before the same bill can be ended below.
  state_.Configure("");
  Bind();
  EXPECT_EQ(Counter(), 0u) << "the device is free again and printed nothing";
  EXPECT_TRUE(Device().billOpen);
  ASSERT_EQ(Finish(Calls().EndBill(&c_, &total, &end)), 0) << Error();
  EXPECT_EQ(Counter(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Both, Servers, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Remote" : "Local"; });

// SIGKILL leaves the daemon no chance to tidy up, so the second daemon knows only what the first
// had already put into the state folder.
TEST(Restart, KvprinterdKilledMidReceiptKeepsTheBillAndItsCount) {
  StateFolder state;
  Recorder::Get().Clear();
  FPRN_CONNECT c = Connect();
  auto daemon = std::make_unique<Daemon>(state.Dir());
  ASSERT_EQ(BindToServer("127.0.0.1", daemon->Port().c_str()), 1);
  auto finish = [&](int32_t started) {
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(WaitFor([&] { return R_FPrnIsDone(&c) == 1; }));
    return R_FPrnError();
  };
  std::vector<BILL_ITEM> items = {Item("Przed", 23, 4.00), Item("Po", 23, 6.00)};
  FPRN_BILLHEAD head = Head();
  // Sends only the first of the two lines; the second is kept for after the restart.
  ASSERT_EQ(finish(R_FPrnOpenBill(&c, items.data(), 1, &head)), 0);
  kill(daemon->Pid(), SIGKILL);
  // Waits until the process is really gone, so that the next call cannot still reach it.
  daemon->Wait();
  // The client may notice the loss when it starts the job or only while the job runs. Both ways
  // must end in the same error, so a refused start is accepted here.
  if (R_FPrnPrintItem(&c, &items[1]) == 1) {
    EXPECT_TRUE(WaitFor([&] { return R_FPrnIsDone(&c) == 1; }));
  }
  EXPECT_EQ(R_FPrnError(), err::kNoServer) << "the server is gone";
  FreeBinding();

  daemon = std::make_unique<Daemon>(state.Dir());
  ASSERT_EQ(BindToServer("127.0.0.1", daemon->Port().c_str()), 1);
  Recorder::Get().Clear();
  ASSERT_EQ(finish(R_FPrnReadStatus(&c, &Recorder::OnStatus)), 0);
  ASSERT_EQ(Recorder::Get().Statuses().size(), 1u);
  EXPECT_EQ(Recorder::Get().Statuses()[0].NNOBILL, 0u);
  EXPECT_EQ(Recorder::Get().Statuses()[0].NSTATUS_1 & 2u, 2u) << "the bill is still open";
  // The line sent to the dead server was not added, so it can be sent again: 4.00 + 6.00 then
  // match the total of 10.00.
  EXPECT_EQ(printer::ReadDevice(state.Dir(), KeyOf()).billItems, 1);
  ASSERT_EQ(finish(R_FPrnPrintItem(&c, &items[1])), 0);
  BILL_TOTAL total = Total(10.00, 10.00);
  FPRN_BILLEND end = End();
  ASSERT_EQ(finish(R_FPrnEndBill(&c, &total, &end)), 0);
  EXPECT_EQ(printer::ReadDevice(state.Dir(), KeyOf()).receipts, 1);
  FreeBinding();
}

}  // namespace
}  // namespace kv::testing
