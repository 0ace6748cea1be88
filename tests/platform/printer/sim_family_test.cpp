// What the simulated printer answers in the words of its type's family: the status words, the
// reports of rates, resets and the article base, and the cashiers of the log-in printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/drukor.h"
#include "common/fprn_codes.h"
#include "common/text.h"
#include "platform/printer/sim/db.h"
#include "platform/printer/sim/printer.h"
#include "tests/platform/printer/printer_fixture.h"
#include "tests/platform/printer/records.h"

namespace kv::testing {
namespace {

// Fixture that drives the local printer calls in this process. A call that returns 1 has only
// started a job, so the helpers start one, wait for its end and hand back its error before the
// next begins. Status words come back through the process-wide Recorder, while journal, call log
// and database are read straight from the folder in state_.
class SimFamily : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Get().Clear();
    ASSERT_EQ(FPrnCreate(0), 1) << FPrnErrMsg();
  }
  void TearDown() override { FPrnDelete(); }
  // Polls until the server reports the job done, then reads its error. A timeout is a non-fatal
  // failure, so an error code is still returned and the caller's own check runs too.
  int Finish() {
    EXPECT_TRUE(WaitFor([] { return FPrnIsDone(nullptr) == 1; })) << "the job did not end";
    return FPrnError();
  }
  std::string Error() { return FromCp1250(FPrnErrMsg()); }
  // Clears the Recorder first, so the last status in it belongs to this read; anything recorded
  // earlier is lost. If no status arrives, a zeroed one comes back, since back() on an empty
  // vector is undefined.
  FPRN_STATUS Status(FPRN_CONNECT& c) {
    Recorder::Get().Clear();
    EXPECT_EQ(FPrnReadStatus(&c, &Recorder::OnStatus), 1);
    EXPECT_EQ(Finish(), 0) << Error();
    const auto statuses = Recorder::Get().Statuses();
    return statuses.empty() ? FPRN_STATUS{} : statuses.back();
  }
  // Takes pgm by value: the copy whose address goes to the job lives until Finish has returned.
  int Pgm(FPRN_CONNECT& c, int subcode, FPRN_PGM pgm) {
    EXPECT_EQ(FPrnPgm(&c, subcode, &pgm), 1);
    return Finish();
  }

  StateFolder state_;
};

TEST_F(SimFamily, AHealthyDeviceReadsAsHealthyInItsFamilysWords) {
  // Opening a receipt moves a different word in each family: for 217 NSTATUS_3 goes from 0 to 4,
  // for 204 NSTATUS_1 from 0 to 2, for 200 NSTATUS_0 from 1 to 3. Type 204 also reports model 17,
  // not its own number.
  const struct Case {
    uint32_t type;
    uint32_t model, s0, s1, s2, s3;
    uint32_t s0Open, s1Open, s3Open;  // with a receipt open
  } cases[] = {
      {217, 217, 255, 255, 0, 0, 255, 255, 4},
      {243, 243, 255, 255, 0, 0, 255, 255, 4},
      {204, 17, 0x1B, 0, 0, 2 | 8 | 16 | 32, 0x1B, 2, 2 | 8 | 16 | 32},
      {237, 237, 0x1B, 0, 0, 2 | 8 | 16 | 32, 0x1B, 2, 2 | 8 | 16 | 32},
      {200, 200, 1, 1, 0, 0, 1 | 2, 1, 0},
      {222, 222, 1, 1, 0, 0, 1 | 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    FPRN_CONNECT connect = Connect(c.type);
    FPRN_STATUS st = Status(connect);
    EXPECT_EQ(st.NFPRNTYPE, c.model);
    EXPECT_EQ(st.NSTATUS_0, c.s0);
    EXPECT_EQ(st.NSTATUS_1, c.s1);
    EXPECT_EQ(st.NSTATUS_2, c.s2);
    EXPECT_EQ(st.NSTATUS_3, c.s3);
    BILL_ITEM item = Item("Chleb", 5, 3.00);
    FPRN_BILLHEAD head = Head();
    ASSERT_EQ(FPrnOpenBill(&connect, &item, 1, &head), 1);
    ASSERT_EQ(Finish(), 0) << Error();
    st = Status(connect);
    EXPECT_EQ(st.NSTATUS_0, c.s0Open);
    EXPECT_EQ(st.NSTATUS_1, c.s1Open);
    EXPECT_EQ(st.NSTATUS_3, c.s3Open);
    // Leaves no open receipt behind when the loop goes on to the next type.
    ASSERT_EQ(FPrnCancelBill(&connect), 1);
    ASSERT_EQ(Finish(), 0) << Error();
  }
}

// The sale of Mleko has to come first, because the report of blocked names is expected to list
// that article.
TEST_F(SimFamily, ReportsOfRatesResetsAndTheArticleBase) {
  FPRN_CONNECT c = Connect(217);
  BILL_ITEM item = Item("Mleko", 5, 2.00);
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(2.00, 2.00);
  FPRN_BILLEND end = End();
  ASSERT_EQ(FPrnPrintBill(&c, &item, 1, &head, &total, &end), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  const struct {
    uint32_t kind;
    // The first string is the report's heading, by which the report is found in the journal; the
    // others must follow it.
    std::vector<const char*> printed;
  } cases[] = {
      {FPrnReportKind::kVatChanges, {"ZMIANY STAWEK PTU", "Stawka A", "Liczba zmian stawek"}},
      {FPrnReportKind::kRamResets, {"ZEROWANIA RAM", "Liczba zerowań RAM"}},
      {FPrnReportKind::kArticleResets, {"ZEROWANIA BAZY TOWARÓW", "Liczba zerowań bazy towarowej"}},
      {FPrnReportKind::kBlockedNames, {"TOWARY ZABLOKOWANE", "Mleko"}},
  };
  for (const auto& r : cases) {
    FPRN_REPORT report{};
    report.NTYPE = r.kind;
    ASSERT_EQ(FPrnReport(&c, &report), 1);
    ASSERT_EQ(Finish(), 0) << Error();
    const std::string journal = state_.Journal(KeyOf(217));
    // The journal grows with each report, so the search takes the last heading and checks only
    // from there on. A missing heading makes substr throw std::out_of_range, which also fails the
    // test.
    const std::string last = journal.substr(journal.rfind(r.printed.front()));
    for (const char* p : r.printed) EXPECT_NE(last.find(p), std::string::npos) << p << "\n" << last;
    EXPECT_EQ(last.find("Brak zapisów"), std::string::npos) << last;
  }
}

// The password travels in NNOCASHIER and the cashier's number in NNOECR; the fields not set here
// stay zero.
FPRN_PGM Cashier(uint32_t number, const std::string& name, uint32_t password) {
  FPRN_PGM pgm{};
  pgm.NNOECR = number;
  PutCString(pgm.CHEAD_LINE1, name);
  pgm.NNOCASHIER = password;
  return pgm;
}

// Subcode 4 programs a cashier and 5 logs one in. A wrong password and an unknown number both end
// in kRefused.
TEST_F(SimFamily, TheLogInPrinterKeepsItsCashiersPasswordsAsHashes) {
  FPRN_CONNECT c = Connect(231);
  ASSERT_EQ(Pgm(c, 4, Cashier(2, "Anna Nowak", 731)), 0) << Error();
  EXPECT_EQ(Pgm(c, 5, Cashier(2, "", 732)), printer::err::kRefused);
  EXPECT_EQ(Error(), "Błędne hasło kasjera");
  EXPECT_EQ(Pgm(c, 5, Cashier(3, "", 731)), printer::err::kRefused) << "a cashier never programmed";
  ASSERT_EQ(Pgm(c, 5, Cashier(2, "", 731)), 0) << Error();

  const std::string journal = state_.Journal(KeyOf(231));
  EXPECT_NE(journal.find("LOGOWANIE KASJERA"), std::string::npos) << journal;
  EXPECT_NE(journal.find("Anna Nowak"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("731"), std::string::npos) << "the password is never printed\n" << journal;

  const auto calls = printer::ReadCallLog(state_.Dir());
  // One programming and three log-ins: the two refused ones are logged as well.
  ASSERT_EQ(calls.size(), 4u);
  for (const auto& call : calls) {
    EXPECT_NE(call.args.find("password=1"), std::string::npos) << call.args;
    FPRN_PGM logged{};
    // The logged bytes hold the FPRN_CONNECT first and the FPRN_PGM after it. Copying them out
    // avoids reading a struct at an address that may not be aligned for it.
    std::memcpy(&logged, call.data.data() + sizeof(FPRN_CONNECT), sizeof logged);
    EXPECT_EQ(logged.NNOCASHIER, 0u) << "the log keeps only that one was sent";
  }

  printer::Db db(printer::StateFile(state_.Dir()));
  printer::Stmt q = db.Prepare("SELECT name, length(salt), length(hash), hash FROM cashier");
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Text(0), "Anna Nowak");
  EXPECT_EQ(q.Int(1), 16);
  EXPECT_EQ(q.Int(2), 32);
  EXPECT_EQ(q.Blob(3).find("731"), std::string::npos);
}

TEST_F(SimFamily, TillProgrammingOfTheOtherTypesKeepsAndPrintsItsValues) {
  FPRN_CONNECT c = Connect(255);
  FPRN_PGM pgm = Cashier(4, "Kasjer 7", 0);
  PutCString(pgm.CID_CASHIER, "K07");
  ASSERT_EQ(Pgm(c, 4, pgm), 0) << Error();
  const std::string journal = state_.Journal(KeyOf(255));
  for (const char* p : {"NUMER KASY", "4", "K07", "Kasjer 7"}) EXPECT_NE(journal.find(p), std::string::npos) << p;
  const auto calls = printer::ReadCallLog(state_.Dir());
  ASSERT_EQ(calls.size(), 1u);
  // Compared as a whole, so an added password part would fail here.
  EXPECT_EQ(calls[0].args, "count=0 arg=4") << "only the log-in printer's log hides a password";
}

}  // namespace
}  // namespace kv::testing
