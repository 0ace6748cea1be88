// kvhost as the host runs it: the built program on a temporary database, its printer state
// beside the database, its output read back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kvhost_process.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exit = -1;
  std::string out;  // stdout and stderr
};

class Kvhost : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvhost-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    db_ = dir_ + "/demo.db";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs kvhost with the arguments; the environment keeps it away from the user's own folders.
  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--db", db_});
    const std::string output = dir_ + "/output.txt";
    Outcome o;
    o.exit = kv::testing::KvhostProcess(KVHOST_PATH, std::move(args), {"HOME=" + dir_, "KV_PRINTER_PACE_MS=0"}, output)
                 .Wait();
    o.out = Read(output);
    return o;
  }

  static std::string Read(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string WriteScript(const std::string& text) {
    const std::string file = dir_ + "/cashier.txt";
    std::ofstream(file) << text;
    return file;
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  std::string Sql(const std::string& statement) { return Run({"sql", statement}).out; }

  std::string dir_, db_;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Kvhost, ReceiptPaysTheDueInCashByDefault) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  const Outcome o = Run({"receipt", "1"});
  EXPECT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "window \"Zatwierdzenie paragonu\" (XDlgFPrnEndBill)")) << o.out;
  EXPECT_TRUE(Has(o.out, "> press F10"));
  EXPECT_TRUE(Has(o.out, "== Windows opened: FXCancelDlg, XDlgFPrnEndBill, FXCancelDlg"));
  EXPECT_TRUE(Has(o.out, "PARAGON FISKALNY"));
  EXPECT_TRUE(Has(o.out, "Gotówka                            57,82")) << "the due exactly";
  EXPECT_TRUE(Has(o.out, "== NUMER_PARAGONU: PAR/1/"));
  EXPECT_TRUE(Has(o.out, "== FISKALNY_OK: 1"));
  EXPECT_TRUE(Has(o.out, "== XPRINTFISCALBILL answered 1"));
  EXPECT_TRUE(fs::exists(dir_ + "/printer/journal-T243-C1.txt")) << "the printer's state beside the database";
}

TEST_F(Kvhost, ReceiptTakesTheCashiersScriptAndTheUser) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  Outcome o = Run({"receipt", "1", "--script", WriteScript("window \"Zatwierdzenie paragonu\" | press Esc\n")});
  EXPECT_EQ(o.exit, 1) << o.out;
  EXPECT_TRUE(Has(o.out, "== FISKALNY_OK: 0"));
  EXPECT_TRUE(Has(o.out, "PARAGON ANULOWANY")) << o.out;

  o = Run({"receipt", "2", "--script", WriteScript("box \"Korvel: Pytanie\" | answer Nie\n")});
  EXPECT_EQ(o.exit, 1);
  EXPECT_TRUE(Has(o.out, "Korvel: Pytanie: Do tego dokumentu drukowano już paragon fiskalny - PAR/1/1/")) << o.out;
  EXPECT_TRUE(Has(o.out, "== Printed: nothing"));

  // The cashier works without the change window.
  o = Run({"receipt", "1", "--user", "2"});
  EXPECT_EQ(o.exit, 0) << o.out;
  EXPECT_FALSE(Has(o.out, "XDlgFPrnEndBill"));
  EXPECT_TRUE(Has(o.out, "== FISKALNY_OK: 1"));
}

TEST_F(Kvhost, ReceiptOfAMissingDatabaseFails) {
  const Outcome o = Run({"receipt", "1"});
  EXPECT_NE(o.exit, 0);
  EXPECT_TRUE(Has(o.out, "No database file")) << o.out;
}

TEST_F(Kvhost, DemoPrintsEachDemoReceiptOnceThenFreshCopies) {
  Outcome o = Run({"demo"});
  ASSERT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "Created the demo database"));
  EXPECT_TRUE(Has(o.out, "== Receipt for document 1 "));
  o = Run({"demo"});
  ASSERT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "== Receipt for document 5 ")) << "the next one not printed yet";
  EXPECT_TRUE(Has(o.out, "Kaucje zwrócone"));
  Sql("update DOKUMENT_HANDLOWY set FISKALNY_OK = 1");
  o = Run({"demo"});
  ASSERT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "Every demo receipt has been printed: printing a fresh copy of the first one")) << o.out;
  EXPECT_TRUE(Has(o.out, "== FISKALNY_OK: 1"));
  const std::string journal = Read(dir_ + "/printer/journal-T243-C1.txt");
  EXPECT_EQ(Count(journal, "PARAGON FISKALNY"), 3) << "nothing printed twice";
}

TEST_F(Kvhost, RemoteDemoPrintsAsTheSecondWorkstationThroughKvprinterd) {
  const Outcome o = Run({"demo", "--remote"});
  ASSERT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "Workstation KASA2, its printer served by kvprinterd on 127.0.0.1:"));
  EXPECT_TRUE(Has(o.out, "workstation KASA2"));
  EXPECT_TRUE(Has(o.out, "PARAGON FISKALNY"));
  EXPECT_TRUE(fs::exists(dir_ + "/printer-remote/journal-T243-C1.txt"));
  EXPECT_FALSE(fs::exists(dir_ + "/printer/journal-T243-C1.txt")) << "nothing went to the local printer";
  EXPECT_TRUE(Has(Sql("select MODEM, NO_MASTER, ADRES_IP from ECR where ID_ECR = 1"), "0\t0\t\n"))
      << "the local printer's row stays as it is";
}

TEST_F(Kvhost, FaultOptionHoldsForOneRunOnEitherPrinter) {
  Outcome o = Run({"demo", "--fault", "end:lost"});
  EXPECT_TRUE(Has(o.out, "== Printer fault for this run: end:lost")) << o.out;
  EXPECT_EQ(Count(Read(dir_ + "/printer/journal-T243-C1.txt"), "Paragon 0001"), 1)
      << "a lost answer after the end: the printer printed";
  EXPECT_EQ(o.exit, 0) << "the receipt knows it printed: " << o.out;
  EXPECT_TRUE(Has(o.out, "== FISKALNY_OK: 1")) << o.out;
  EXPECT_FALSE(fs::exists(dir_ + "/printer/printer.conf")) << "the fault was for that run only";

  o = Run({"demo", "--remote", "--fault", "end:refuse", "--fault", "bill:refuse"});
  EXPECT_NE(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "== Printer fault for this run: bill:refuse"));
  EXPECT_TRUE(Has(o.out, "(the default)")) << "the box the fault brought was answered, not waited out: " << o.out;
  EXPECT_FALSE(Has(Read(dir_ + "/printer-remote/journal-T243-C1.txt"), "Paragon 0001")) << "refused: nothing closed";
  EXPECT_FALSE(fs::exists(dir_ + "/printer-remote/printer.conf"));

  o = Run({"receipt", "1", "--fault", "end:late"});
  EXPECT_NE(o.exit, 0);
  EXPECT_TRUE(Has(o.out, "not a printer fault: end:late")) << o.out;
  EXPECT_TRUE(Has(Run({"demo", "--help"}).out, "--fault"));
}

}  // namespace
