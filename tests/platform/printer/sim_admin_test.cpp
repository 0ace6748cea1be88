// What the administration's jobs find in the simulated printer: its article base and the PLU
// check against it, report ranges, programming printouts, cash paid out, a status without rates;
// the status words, reports and cashiers in the words of the printer type's family.
#include <gtest/gtest.h>

#include <cstring>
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

// Drives the printer calls one job at a time: start a job, let Finish() wait for it, then look at
// the recorder or the journal. state_ is a member, so the fresh folder and its environment exist
// before SetUp() calls FPrnCreate, and the folder is removed only after TearDown() has called
// FPrnDelete.
class SimAdmin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder is one object for the whole process and would still hold the events of the test
    // before.
    Recorder::Get().Clear();
    ASSERT_EQ(FPrnCreate(0), 1) << FPrnErrMsg();
  }
  void TearDown() override { FPrnDelete(); }
  // Polls up to the 20 seconds of WaitFor and returns the job's error, 0 for success. A timeout is
  // recorded as a failure but does not stop the caller, which still gets whatever FPrnError()
  // says.
  int Finish() {
    EXPECT_TRUE(WaitFor([] { return FPrnIsDone(nullptr) == 1; })) << "the job did not end";
    return FPrnError();
  }
  // The message arrives in CP1250; the expected texts in these tests are UTF-8.
  std::string Error() { return FromCp1250(FPrnErrMsg()); }
  std::string Journal() { return state_.Journal(KeyOf()); }
  FPRN_STATUS Status(FPRN_CONNECT& c) {
    // Cleared first, so that the last status recorded is the answer to this very call. If none
    // arrives, the caller gets a zeroed record rather than an old one.
    Recorder::Get().Clear();
    EXPECT_EQ(FPrnReadStatus(&c, &Recorder::OnStatus), 1);
    EXPECT_EQ(Finish(), 0) << Error();
    const auto statuses = Recorder::Get().Statuses();
    return statuses.empty() ? FPRN_STATUS{} : statuses.back();
  }
  // pgm is taken by value: the record whose address goes to the call lives until Finish() returns,
  // and the caller's copy stays as it was.
  int Pgm(FPRN_CONNECT& c, int subcode, FPRN_PGM pgm) {
    EXPECT_EQ(FPrnPgm(&c, subcode, &pgm), 1);
    return Finish();
  }
  // One article at 2.00, paid exactly, so no change is due. The ASSERTs leave only this helper; a
  // test calling it runs on after a failed sale, with the failure recorded.
  void Sell(const std::string& name, double vat) {
    BILL_ITEM item = Item(name, vat, 2.00);
    FPRN_BILLHEAD head = Head();
    BILL_TOTAL total = Total(2.00, 2.00);
    FPRN_BILLEND end = End();
    ASSERT_EQ(FPrnPrintBill(&c_, &item, 1, &head, &total, &end), 1);
    ASSERT_EQ(Finish(), 0) << Error();
  }
  // The rows naming an article, not the job's end.
  std::vector<std::string> ErrorRows() {
    std::vector<std::string> rows;
    for (const ProgressEvent& e : Recorder::Get().Progress())
      if (e.code == FPrnProgressCode::kError && e.text.find(": stawka") != std::string::npos) rows.push_back(e.text);
    return rows;
  }

  StateFolder state_;
  // Type 204 on port 1, the same defaults Journal() uses through KeyOf(). A test with another type
  // has to read state_.Journal(KeyOf(type)) instead.
  FPRN_CONNECT c_ = Connect();
};

// index is the position of the rate's letter counted from 1: 1 is A, 2 is B, 3 is C.
FPRN_PLUITEM Plu(const std::string& name, double vat, uint32_t index) {
  FPRN_PLUITEM item{};
  PutCString(item.CNAME, name);
  item.NVAT = vat;
  item.NINDEXVAT = index;
  return item;
}

// The device's rates are A 23, B 8, C 5, D 0, E exempt; an article keeps the letter of its
// first sale.
TEST_F(SimAdmin, APluCheckComparesTheIndexWithTheArticleBase) {
  Sell("Sok jabłkowy", 5);
  Sell("Sok jabłkowy", 23);  // sold again at another rate: the base keeps C
  // The article sold first at 5 % is held to C: index 3 agrees, index 1 is reported as A against C
  // even though the record says 23 %. Indexes 0 and 9 stand for no letter and print as "?". No
  // rate of the device is 7 %, so for Woda the "?" is on the printer's side.
  struct Case {
    FPRN_PLUITEM item;
    bool matches;
    const char* row;  // the error row, when it does not match
  } cases[] = {
      {Plu("Sok jabłkowy", 5, 3), true, nullptr},
      {Plu("Sok jabłkowy", 23, 1), false, "Sok jabłkowy: stawka A niezgodna z drukarką (C)"},
      {Plu("Mleko", 8, 2), true, nullptr},  // not in the base: the device's letter for 8 %
      {Plu("Mleko", 8, 0), false, "Mleko: stawka ? niezgodna z drukarką (B)"},
      {Plu("Mleko", 8, 9), false, "Mleko: stawka ? niezgodna z drukarką (B)"},
      {Plu("Woda", 7, 1), false, "Woda: stawka A niezgodna z drukarką (?)"},
  };
  for (const Case& c : cases) {
    // Without this the error rows of an earlier case would be counted again.
    Recorder::Get().Clear();
    FPRN_PLUITEM item = c.item;
    ASSERT_EQ(FPrnCheckPLU(&c_, &item, 1), 1);
    const int error = Finish();
    EXPECT_EQ(error == 0, c.matches) << GetCString(item.CNAME) << " " << item.NINDEXVAT << ": " << Error();
    const std::vector<std::string> rows = ErrorRows();
    if (c.row) {
      EXPECT_EQ(rows, std::vector<std::string>{c.row});
    } else {
      EXPECT_TRUE(rows.empty());
    }
  }
  // Read once after the loop: the journal grows from job to job, so the matching row of the first
  // case is still in it.
  const std::string journal = Journal();
  EXPECT_NE(journal.find("KONTROLA BAZY TOWAROWEJ"), std::string::npos);
  EXPECT_NE(journal.find("Sok jabłkowy: stawka C zgodna"), std::string::npos) << journal;
}

TEST_F(SimAdmin, OneMismatchAmongSeveralFailsTheJobAndEveryArticleIsPrinted) {
  // None of these was sold, so the letter expected comes from the device's rates: 5 % is C, which
  // index 3 meets and index 1 does not, and 23 % is A. The wrong article stands in the middle to
  // show that the check goes on after it.
  FPRN_PLUITEM items[] = {Plu("Chleb", 5, 3), Plu("Masło", 5, 1), Plu("Cukier", 23, 1)};
  ASSERT_EQ(FPrnCheckPLU(&c_, items, 3), 1);
  EXPECT_NE(Finish(), 0);
  EXPECT_EQ(ErrorRows().size(), 1u);
  const std::string journal = Journal();
  for (const char* line : {"Chleb: stawka C zgodna", "Masło: stawka A niezgodna z drukarką (C)", "Cukier: stawka A zgodna"})
    EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
}

// Day reports of four days, numbered 1 to 4.
TEST_F(SimAdmin, PeriodicReportsTakeTheirRangeOnly) {
  {
    // Written straight to the state file under the key of c_. The connection closes with this
    // block, before the first report is started.
    printer::Db db(printer::StateFile(state_.Dir()));
    printer::EnsureSchema(db);
    const char* days[] = {"2024-03-01", "2024-03-02", "2024-03-03", "2024-03-04"};
    // Gross amounts are stored as integers multiplied by Decimal::kScale. The days get 100, 200,
    // 300 and 400, so every total below tells which days were added.
    for (int i = 0; i < 4; ++i) {
      printer::Stmt q = db.Prepare("INSERT INTO day_report(key, no, day, gross) VALUES(?, ?, ?, ?)");
      q.Bind(1, KeyOf()).Bind(2, int64_t{i + 1}).Bind(3, std::string(days[i])).Bind(4, int64_t{(i + 1) * 100} * Decimal::kScale);
      q.Run();
    }
  }
  // Types 1 and 3 go by the dates, type 2 by the report numbers, and both ends belong to the
  // range: days 2 and 3 give 200 + 300 = 500,00, reports 1 and 2 give 100 + 200 = 300,00. Dates
  // are taken with two or four digits of the year. A range whose start lies after its end is an
  // error, not an empty report.
  struct Case {
    uint32_t type;
    const char* from;
    const char* to;
    uint32_t nfrom, nto;
    const char* error;  // nullptr: printed
    std::vector<const char*> printed;
    std::vector<const char*> left;
  } cases[] = {
      {1, "02.03.24", "03.03.24", 0, 0, nullptr, {"Od dnia", "02.03.2024", "0002 2024-03-02", "0003 2024-03-03", "RAZEM 500,00"},
       {"0001 2024", "0004 2024"}},
      {3, "04.03.2024", "04.03.2024", 0, 0, nullptr, {"0004 2024-03-04", "RAZEM 400,00"}, {"0003 2024"}},
      {2, "", "", 1, 2, nullptr, {"Od raportu nr 0001", "Do raportu nr 0002", "RAZEM 300,00"}, {"0003 2024"}},
      {1, "03.03.24", "02.03.24", 0, 0, "Błędny zakres raportu", {}, {}},
      {2, "", "", 3, 2, "Błędny zakres raportu", {}, {}},
  };
  for (const Case& c : cases) {
    // The journal is removed before each report; otherwise the rows listed in left could be found
    // in the printout of an earlier case.
    std::filesystem::remove(state_.Dir() / ("journal-" + KeyOf() + ".txt"));
    FPRN_REPORT r{};
    r.NTYPE = c.type;
    r.NFROM = c.nfrom;
    r.NTO = c.nto;
    PutCString(r.CFROMDATE, c.from);
    PutCString(r.CTODATE, c.to);
    ASSERT_EQ(FPrnReport(&c_, &r), 1);
    const int error = Finish();
    if (c.error) {
      EXPECT_NE(error, 0) << c.type;
      EXPECT_EQ(Error(), c.error);
      continue;
    }
    ASSERT_EQ(error, 0) << Error();
    std::string journal = Journal();
    // One blank between the two sides of a pair, whatever the alignment.
    std::string flat;
    // A blank is dropped when flat already ends in one, so "RAZEM    500,00" becomes "RAZEM
    // 500,00"; line breaks are kept.
    for (char ch : journal)
      if (!(ch == ' ' && !flat.empty() && flat.back() == ' ')) flat += ch;
    for (const char* p : c.printed) EXPECT_NE(flat.find(p), std::string::npos) << p << "\n" << journal;
    for (const char* l : c.left) EXPECT_EQ(flat.find(l), std::string::npos) << l << "\n" << journal;
  }
}

TEST_F(SimAdmin, ADailyReportPrintsTheDateItWasGiven) {
  // NTYPE stays 0 here. The date is looked for just as it was given, with two digits of the year:
  // a printout of 15.03.2024 would not contain "15.03.24".
  FPRN_REPORT r{};
  PutCString(r.CFROMDATE, "15.03.24");
  PutCString(r.CTODATE, "15.03.24");
  ASSERT_EQ(FPrnReport(&c_, &r), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  EXPECT_NE(Journal().find("15.03.24"), std::string::npos) << Journal();
  EXPECT_NE(Journal().find("Data raportu"), std::string::npos);
}

TEST_F(SimAdmin, ProgrammingPrintoutsNameWhatWasProgrammed) {
  // Each record fills only the fields its subcode is about, and the printout must show the title
  // and those values. The clock is given as 17.12.26 and 08:15 and is printed with the full year,
  // 17.12.2026 08:15.
  struct Case {
    int subcode;
    FPRN_PGM pgm;
    std::vector<const char*> printed;
  };
  FPRN_PGM lf{};
  lf.NLINEFEED = 4;
  FPRN_PGM round{};
  round.NROUND = 2;
  FPRN_PGM foot{};
  PutCString(foot.CFOOT_LINE1, "Dziękujemy");
  PutCString(foot.CFOOT_LINE2, "Zapraszamy");
  FPRN_PGM clock{};
  PutCString(clock.CDATE, "17.12.26");
  PutCString(clock.CTIME, "08:15");
  const Case cases[] = {
      {6, lf, {"WYSUW PAPIERU", "Linie wysuwu", "4"}},
      {7, round, {"ZAOKRĄGLANIE", "Zaokrąglanie", "2"}},
      {10, foot, {"STOPKA", "Dziękujemy", "Zapraszamy"}},
      {1, clock, {"ZEGAR", "17.12.2026 08:15"}},
  };
  for (const Case& c : cases) {
    FPRN_PGM pgm = c.pgm;
    ASSERT_EQ(FPrnPgm(&c_, c.subcode, &pgm), 1);
    ASSERT_EQ(Finish(), 0) << Error();
    const std::string journal = Journal();
    for (const char* p : c.printed) EXPECT_NE(journal.find(p), std::string::npos) << p << "\n" << journal;
  }
}

TEST_F(SimAdmin, AGoodsReturnPaysItsAmountOutOfTheCash) {
  // One pay-in of 100, then a goods return and a deposit refund of 10 each: 100 - 10 - 10 leaves
  // 80. All three amounts are positive; the kind alone decides the direction.
  for (uint32_t kind : {FPrnPrintoutKind::kPayIn, FPrnPrintoutKind::kGoodsReturn, FPrnPrintoutKind::kDepositRefund}) {
    FPRN_PRINTOUT p{};
    p.NTYPE = kind;
    p.NAMOUNT = kind == FPrnPrintoutKind::kPayIn ? 100 : 10;
    ASSERT_EQ(FPrnPrintNoFisc(&c_, &p), 1);
    ASSERT_EQ(Finish(), 0) << Error();
  }
  EXPECT_EQ(printer::ReadDevice(state_.Dir(), KeyOf()).cash, Decimal(80));
}

TEST_F(SimAdmin, WithoutVatRecordsAStatusComesWithoutRates) {
  // Has to come before the status call, since the settings are read at bind and at job start.
  state_.Configure("vat_records=0\n");
  ASSERT_EQ(FPrnReadStatus(&c_, &Recorder::OnStatus), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  // OnStatus stores rates only when its second pointer is not null, so one status with no rates
  // means the callback got a null there.
  EXPECT_EQ(Recorder::Get().Statuses().size(), 1u);
  EXPECT_TRUE(Recorder::Get().Vats().empty());
}

// ---- in the words of the type's family

TEST_F(SimAdmin, AHealthyDeviceReadsAsHealthyInItsFamilysWords) {
  // The types come in pairs that answer alike. For 217 and 243 an open receipt shows in NSTATUS_3,
  // which goes from 0 to 4; for 204 and 237 in NSTATUS_1, from 0 to 2; for 200 and 222 in
  // NSTATUS_0, from 1 to 3. Type 204 is the one that reports a model number other than its own,
  // 17.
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
    // Opens a receipt and leaves it open, so that the second status is read in the middle of a
    // sale.
    ASSERT_EQ(FPrnOpenBill(&connect, &item, 1, &head), 1);
    ASSERT_EQ(Finish(), 0) << Error();
    st = Status(connect);
    EXPECT_EQ(st.NSTATUS_0, c.s0Open);
    EXPECT_EQ(st.NSTATUS_1, c.s1Open);
    EXPECT_EQ(st.NSTATUS_3, c.s3Open);
    // Ends the receipt again, so that no case leaves an open one behind.
    ASSERT_EQ(FPrnCancelBill(&connect), 1);
    ASSERT_EQ(Finish(), 0) << Error();
  }
}

TEST_F(SimAdmin, ReportsOfRatesResetsAndTheArticleBase) {
  FPRN_CONNECT c = Connect(217);
  BILL_ITEM item = Item("Mleko", 5, 2.00);
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(2.00, 2.00);
  FPRN_BILLEND end = End();
  // The sale puts Mleko into the article base; the report of blocked names below has to list it.
  ASSERT_EQ(FPrnPrintBill(&c, &item, 1, &head, &total, &end), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  const struct {
    uint32_t kind;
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
    // Earlier reports are in the same journal, so the text is cut at the last place where the
    // title, the first entry of printed, occurs. If the title is missing, substr throws and the
    // test fails there.
    const std::string last = journal.substr(journal.rfind(r.printed.front()));
    for (const char* p : r.printed) EXPECT_NE(last.find(p), std::string::npos) << p << "\n" << last;
    EXPECT_EQ(last.find("Brak zapisów"), std::string::npos) << last;
  }
}

// The fields are used in an unexpected way: the number goes into NNOECR, the name into the first
// header line, and NNOCASHIER carries the password, not a number of the cashier.
FPRN_PGM Cashier(uint32_t number, const std::string& name, uint32_t password) {
  FPRN_PGM pgm{};
  pgm.NNOECR = number;
  PutCString(pgm.CHEAD_LINE1, name);
  pgm.NNOCASHIER = password;
  return pgm;
}

TEST_F(SimAdmin, TheLogInPrinterKeepsItsCashiersPasswordsAsHashes) {
  FPRN_CONNECT c = Connect(231);
  // On type 231 subcode 4 programs a cashier and subcode 5 logs one in.
  ASSERT_EQ(Pgm(c, 4, Cashier(2, "Anna Nowak", 731)), 0) << Error();
  // A wrong password for a known cashier and a right one for an unknown number are refused with
  // the same code.
  EXPECT_EQ(Pgm(c, 5, Cashier(2, "", 732)), printer::err::kRefused);
  EXPECT_EQ(Error(), "Błędne hasło kasjera");
  EXPECT_EQ(Pgm(c, 5, Cashier(3, "", 731)), printer::err::kRefused) << "a cashier never programmed";
  ASSERT_EQ(Pgm(c, 5, Cashier(2, "", 731)), 0) << Error();

  const std::string journal = state_.Journal(KeyOf(231));
  EXPECT_NE(journal.find("LOGOWANIE KASJERA"), std::string::npos) << journal;
  EXPECT_NE(journal.find("Anna Nowak"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("731"), std::string::npos) << "the password is never printed\n" << journal;

  const auto calls = printer::ReadCallLog(state_.Dir());
  // One programming and three log-ins: the refused ones are logged too.
  ASSERT_EQ(calls.size(), 4u);
  for (const auto& call : calls) {
    EXPECT_NE(call.args.find("password=1"), std::string::npos) << call.args;
    FPRN_PGM logged{};
    // The logged data holds the connection record first and the programming record right after it,
    // hence the offset.
    std::memcpy(&logged, call.data.data() + sizeof(FPRN_CONNECT), sizeof logged);
    EXPECT_EQ(logged.NNOCASHIER, 0u) << "the log keeps only that one was sent";
  }

  // Looks into the state file itself. Only cashier 2 was programmed, so the query needs no
  // condition; the row must hold a 16-byte salt and a 32-byte hash, without the digits of the
  // password.
  printer::Db db(printer::StateFile(state_.Dir()));
  printer::Stmt q = db.Prepare("SELECT name, length(salt), length(hash), hash FROM cashier");
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Text(0), "Anna Nowak");
  EXPECT_EQ(q.Int(1), 16);
  EXPECT_EQ(q.Int(2), 32);
  EXPECT_EQ(q.Blob(3).find("731"), std::string::npos);
}

TEST_F(SimAdmin, TillProgrammingOfTheOtherTypesKeepsAndPrintsItsValues) {
  // The same subcode 4 on type 255 programs the till number and the cashier's identifier, and
  // prints both with the name.
  FPRN_CONNECT c = Connect(255);
  FPRN_PGM pgm = Cashier(4, "Kasjer 7", 0);
  PutCString(pgm.CID_CASHIER, "K07");
  ASSERT_EQ(Pgm(c, 4, pgm), 0) << Error();
  const std::string journal = state_.Journal(KeyOf(255));
  for (const char* p : {"NUMER KASY", "4", "K07", "Kasjer 7"}) EXPECT_NE(journal.find(p), std::string::npos) << p;
  const auto calls = printer::ReadCallLog(state_.Dir());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, "count=0 arg=4") << "only the log-in printer's log hides a password";
}

}  // namespace
}  // namespace kv::testing
