// The device object against the simulated printer, through the local server and through
// kvprinterd on loopback.
#include <gtest/gtest.h>

#include <memory>

#include "fiscal/device/fprn_class.h"
#include "fiscal/device/fprn_codes.h"
#include "platform/printer/sim/errors.h"
#include "platform/printer/sim/printer.h"
#include "tests/platform/printer/printer_fixture.h"
#include "tests/platform/printer/records.h"

namespace kv {
namespace {

using testing::Recorder;
using testing::WaitFor;

enum class Where { Local, Remote };

// Sets up the device by hand instead of from the registry, and runs each test against both
// servers. The checks read the simulator's state folder, so they are the same for both.
class Device : public ::testing::TestWithParam<Where> {
 protected:
  void SetUp() override {
    // The recorder is one shared object, so events from an earlier test would otherwise be counted
    // in this one.
    Recorder::Get().Clear();
    device_.M_NTYPE = 204;
    device_.M_NCOM = 3;
    device_.M_NBAUD = 9600;
    // Matches the three filled header lines below; the last two entries are empty.
    device_.M_NCNTHLINES = 3;
    device_.M_CHLINE = {"Sklep Testowy", "ul. Polna 2", "Kraków", "", ""};
    device_.M_NCNTLINES = 5;
    device_.M_PPROGRESSFUNC = &Recorder::OnProgress;
    if (GetParam() == Where::Remote) {
      // The daemon gets the same folder that Snapshot and Journal read, so the remote case needs
      // no checks of its own.
      daemon_ = std::make_unique<testing::Daemon>(state_.Dir());
      device_.M_LREMOTEFPRN = 1;
      device_.M_CNETWORKADDRESS = "127.0.0.1";
      device_.M_CENDPOINT = "  " + daemon_->Port();  // as the registry stores it
    }
  }
  // Gives back one Delete for each successful Bind, also when an ASSERT has ended the test early.
  // It runs before the members are destroyed, while the daemon still exists.
  void TearDown() override {
    while (binds_ > 0) {
      device_.Delete();
      --binds_;
    }
  }
  void Bind() {
    ASSERT_EQ(device_.Create(0), 1) << device_.ErrMsg();
    // Reached only when Create returned 1, because a failed ASSERT leaves the function first.
    // TearDown therefore does not release a bind that did not happen.
    ++binds_;
  }
  // Waits for the end of the job before reading its error. If the wait runs out, the test is
  // marked as failed but the error is still returned.
  int Finish() {
    EXPECT_TRUE(WaitFor([&] { return device_.IsDone() == 1; })) << "the job did not end";
    return device_.Error();
  }
  // The key comes from type 204 and port 3 in SetUp, so it must change with them, here and in
  // Journal.
  printer::DeviceSnapshot Snapshot() { return printer::ReadDevice(state_.Dir(), "T204-C3"); }
  std::string Journal() { return state_.Journal("T204-C3"); }

  // Members are destroyed in reverse order: the device first, then the daemon, and the folder that
  // both depend on last.
  testing::StateFolder state_;
  std::unique_ptr<testing::Daemon> daemon_;
  FPrnClass device_;
  int binds_ = 0;
};

TEST_P(Device, BillOfSeveralItemsThenEnd) {
  Bind();
  if (GetParam() == Where::Remote) {
    EXPECT_EQ(device_.M_CENDPOINT, daemon_->Port()) << "trimmed in place";
  }
  FPrnBillClass bill;
  bill.Init(250);
  bill.Add(testing::Item("Jabłka", 5, 3.99, 1.5));
  bill.Add(testing::Item("Gruszki", 5, 6.00, 0.75));
  bill.Add(testing::Item("Kawa", 23, 25.00));
  ASSERT_EQ(device_.OpenBill(bill), 1);
  ASSERT_EQ(Finish(), 0) << device_.ErrMsg();
  EXPECT_EQ(Snapshot().billItems, 3);
  // 1.5 × 3.99 = 5.985, rounded to 5.99, plus 0.75 × 6.00 = 4.50 and 25.00 gives 35.49. The change
  // from 40.00 is the 4,51 looked for in the journal.
  BILL_TOTAL total = testing::Total(35.49, 40.00);
  ASSERT_EQ(device_.EndBill(total), 1);
  ASSERT_EQ(Finish(), 0) << device_.ErrMsg();
  EXPECT_EQ(Snapshot().receipts, 1);
  EXPECT_FALSE(Snapshot().billOpen);
  // One end code for each of the two jobs, OpenBill and EndBill.
  EXPECT_EQ(Recorder::Get().EndCodes(), 2);
  std::string journal = Journal();
  EXPECT_NE(journal.find("Sklep Testowy"), std::string::npos);
  EXPECT_NE(journal.find("Jabłka"), std::string::npos);
  // type 204 ends with payment lines
  EXPECT_NE(journal.find("40,00"), std::string::npos);
  EXPECT_NE(journal.find("4,51"), std::string::npos);
}

TEST_P(Device, WholeBillItemByItemAndCancel) {
  Bind();
  FPrnBillClass whole;
  whole.Init(250);
  whole.Add(testing::Item("Całość", 8, 12.34));
  ASSERT_EQ(device_.PrintBill(whole, testing::Total(12.34, 12.34)), 1);
  ASSERT_EQ(Finish(), 0) << device_.ErrMsg();

  FPrnBillClass line;
  line.Init(1);
  line.Add(testing::Item("Pozycja 1", 23, 1.00));
  // The job mode is 1 for the item that opens the bill and 101 for the one that follows. With 101
  // the second OpenBill adds to the open bill, so the snapshot shows two items.
  device_.M_NJOBMODE = 1;
  ASSERT_EQ(device_.OpenBill(line), 1);
  ASSERT_EQ(Finish(), 0);
  FPrnBillClass next;
  next.Init(1);
  next.Add(testing::Item("Pozycja 2", 23, 2.00));
  device_.M_NJOBMODE = 101;
  ASSERT_EQ(device_.OpenBill(next), 1);
  ASSERT_EQ(Finish(), 0);
  EXPECT_EQ(Snapshot().billItems, 2);
  ASSERT_EQ(device_.CancelBill(), 1);
  ASSERT_EQ(Finish(), 0);
  EXPECT_FALSE(Snapshot().billOpen);
  // The one receipt is the whole bill printed at the start; the cancelled bill adds none.
  EXPECT_EQ(Snapshot().receipts, 1);
  EXPECT_NE(Journal().find("PARAGON ANULOWANY"), std::string::npos);
}

TEST_P(Device, PrintoutReportDrawerAndProgramming) {
  Bind();
  FPRN_PRINTOUT text{};
  text.NTYPE = FPrnPrintoutKind::kFreeText;
  PutCString(text.CTXTDATA, "Doładowanie GSM\r\nkod 1234");
  ASSERT_EQ(device_.PrintNoFisc(text), 1);
  ASSERT_EQ(Finish(), 0) << device_.ErrMsg();
  FPRN_PRINTOUT payIn{};
  payIn.NTYPE = FPrnPrintoutKind::kPayIn;
  payIn.NAMOUNT = 100.00;
  PutCString(payIn.CCASHIER, "Dvok");
  ASSERT_EQ(device_.PrintNoFisc(payIn), 1);
  ASSERT_EQ(Finish(), 0);
  // The pay-in changes the simulator's cash as well as its journal, so the amount is checked as a
  // number.
  EXPECT_EQ(Snapshot().cash, Decimal(100));
  FPRN_REPORT report{};
  report.NTYPE = FPrnReportKind::kDaily;
  ASSERT_EQ(device_.Report(report), 1);
  ASSERT_EQ(Finish(), 0);
  EXPECT_EQ(Snapshot().reports, 1);
  ASSERT_EQ(device_.OpenDrawer(), 1);
  ASSERT_EQ(Finish(), 0);
  FPRN_PGM pgm{};
  pgm.NLINEFEED = 4;
  ASSERT_EQ(device_.Pgm(FPrnJobCode::PgmSubcode(26), pgm), 1);
  ASSERT_EQ(Finish(), 0);
  ASSERT_EQ(device_.ToDo(FPrnJobCode::DeviceTask(51)), 1);
  ASSERT_EQ(Finish(), 0);
  // Read once after all the jobs, since the journal keeps the text of each of them.
  std::string journal = Journal();
  EXPECT_NE(journal.find("kod 1234"), std::string::npos);
  EXPECT_NE(journal.find("WPŁATA DO KASY"), std::string::npos);
  EXPECT_NE(journal.find("RAPORT DOBOWY FISKALNY"), std::string::npos);
  EXPECT_NE(journal.find("[szuflada otwarta]"), std::string::npos);
  EXPECT_NE(journal.find("WYSUW PAPIERU"), std::string::npos);
}

TEST_P(Device, StatusVatAndPluCheck) {
  Bind();
  // Set after Bind and still called, so a callback does not have to be in place when the printer
  // is bound.
  device_.M_PGETSTATUSFUNC = &Recorder::OnStatus;
  ASSERT_EQ(device_.ReadStatus(), 1);
  ASSERT_EQ(Finish(), 0);
  ASSERT_EQ(Recorder::Get().Statuses().size(), 1u);
  EXPECT_EQ(Recorder::Get().Statuses()[0].NFPRNTYPE, 17u);
  device_.M_PGETVATITEMSFUNC = &Recorder::OnVat;
  // Drops the status job's events, so the single VAT answer counted below belongs to ReadVAT.
  Recorder::Get().Clear();
  ASSERT_EQ(device_.ReadVAT(), 1);
  ASSERT_EQ(Finish(), 0);
  ASSERT_EQ(Recorder::Get().Vats().size(), 1u);
  // The cast gives EXPECT_EQ a plain double to compare instead of the record's own field.
  EXPECT_EQ(double(Recorder::Get().Vats()[0].NVAT_B), 8.0);

  FPrnPluListClass plu;
  plu.Init(2);
  FPRN_PLUITEM match{};
  PutCString(match.CNAME, "Chleb");
  match.NVAT = 8;
  // Index 2 stands for rate B, which ReadVAT has just reported as 8 percent. The second article
  // keeps the 8 but claims index 1, rate A, and so must be refused.
  match.NINDEXVAT = 2;
  FPRN_PLUITEM mismatch = match;
  PutCString(mismatch.CNAME, "Masło");
  mismatch.NINDEXVAT = 1;
  plu.Add(match);
  plu.Add(mismatch);
  Recorder::Get().Clear();
  ASSERT_EQ(device_.CheckPLU(plu), 1);
  EXPECT_NE(Finish(), 0) << "an article that does not match fails the check";
  std::vector<std::string> answers, errors;
  for (const auto& e : Recorder::Get().Progress()) {
    // Code 4 carries an article that agrees and code 6 one that does not. Finding a text under
    // each shows that the matching article is still answered when the check as a whole fails.
    if (e.code == 4) answers.push_back(e.text);
    if (e.code == 6) errors.push_back(e.text);
  }
  EXPECT_NE(std::find(answers.begin(), answers.end(), "Chleb: stawka B zgodna"), answers.end());
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Masło: stawka A niezgodna z drukarką (B)"), errors.end());
}

TEST_P(Device, BreakOfANeverEndingJob) {
  state_.Configure("hang=report\n");
  Bind();
  FPRN_REPORT report{};
  ASSERT_EQ(device_.Report(report), 1);
  // Shows that the report is still running, so the error read afterwards comes from the break and
  // not from a job that had ended by itself.
  EXPECT_EQ(device_.IsDone(), 0);
  device_.BreakJob();
  EXPECT_EQ(Finish(), printer::err::kAborted);
  EXPECT_EQ(Recorder::Get().Codes().back(), FPrnProgressCode::kAborted);
}

TEST_P(Device, OnlineEndOfBillAsksTheTerminal) {
  state_.Configure("card=declined\n");
  Bind();
  FPrnBillClass bill;
  bill.Init(250);
  bill.Add(testing::Item("Rower", 23, 800.00));
  ASSERT_EQ(device_.OpenBill(bill), 1);
  ASSERT_EQ(Finish(), 0);
  BILL_TOTAL total = testing::Total(800.00, 0, "karta kredytowa");
  // The cash paid is 0 and the whole 800.00 is on the card, so the refusal concerns the full
  // amount.
  total.NCARD = 800.00;
  device_.M_LTERMINALCELTO = 1;
  device_.M_LONLINE = 1;
  ASSERT_EQ(device_.EndBill(total), 1);
  EXPECT_EQ(Finish(), printer::err::kCardDeclined);
  // The refusal leaves the bill open: the same total is sent again without opening a new one, and
  // with M_LONLINE off the simulated refusal no longer stops it.
  device_.M_LONLINE = 0;
  ASSERT_EQ(device_.EndBill(total), 1);
  EXPECT_EQ(Finish(), 0) << device_.ErrMsg();
}

INSTANTIATE_TEST_SUITE_P(Servers, Device, ::testing::Values(Where::Local, Where::Remote),
                         [](const auto& info) { return info.param == Where::Local ? "Local" : "Remote"; });

// A type the device object does not support never reaches a server, yet no caller is left
// waiting for a job that never started.
TEST(UnsupportedType, IsDoneAtOnceWithAnErrorNamingTheType) {
  testing::StateFolder state;
  Recorder::Get().Clear();
  FPrnClass device;
  device.M_NTYPE = 212;
  device.M_PPROGRESSFUNC = &Recorder::OnProgress;
  // Create accepts type 212; the refusal comes from the first operation, which returns 0.
  ASSERT_EQ(device.Create(0), 1);
  FPrnBillClass bill;
  bill.Init(1);
  EXPECT_EQ(device.OpenBill(bill), 0);
  EXPECT_EQ(device.IsDone(), 1);
  EXPECT_EQ(device.Error(), kFPrnErrUnsupportedType);
  EXPECT_NE(device.ErrMsg().find("212"), std::string::npos);
  // The refused call reports its own progress, 6 and then 8, so a caller that waits for events is
  // released too.
  EXPECT_EQ(Recorder::Get().Codes(), (std::vector<int>{6, 8}));
  EXPECT_TRUE(printer::ReadCallLog(state.Dir()).empty()) << "no server call at all";
  // The same object is used without another Create, so the type is looked at again for each
  // operation.
  device.M_NTYPE = 204;
  EXPECT_EQ(device.OpenDrawer(), 1);
  EXPECT_TRUE(WaitFor([&] { return device.IsDone() == 1; }));
  EXPECT_EQ(device.Error(), 0) << "a supported operation clears the refusal";
  device.Delete();
}

}  // namespace
}  // namespace kv
