// kvhost as the host runs it: the built program on a temporary database, its printer state
// beside the database, its output read back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/backends.h"
#include "tests/support/kvhost_process.h"

namespace {

namespace fs = std::filesystem;

// Runs the built kvhost as a child process on a temporary database and checks its exit code, its
// text and what it left in the database and the printer's files. SetUp gives every test its own
// folder; Run starts the program with --db for that test's database, waits for it and returns an
// Outcome. Tests that need data make it with init-db --demo or with demo, and later commands in a
// test build on what earlier ones wrote, so their order matters. Sql reads and changes the
// database through kvhost's own sql command, and WriteScript supplies the user's steps in the
// windows.
struct Outcome {
  int exit = -1;
  std::string out;  // stdout and stderr
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Holds the folder and the database address of one test. The commands of a test share them, so
// receipts, settings and rows carry over from one Run to the next but never to another test.
class Kvhost : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array is needed because mkdtemp puts the chosen name into it.
    char pattern[] = "/tmp/kvhost-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Only the path is set here. The file does not exist until init-db or demo makes it, and the
    // test of a missing database depends on that.
    db_ = dir_ + "/demo.db";
  }
  void TearDown() override {
    // With an error_code remove_all reports a failure instead of throwing, so a file that cannot
    // be deleted does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs kvhost with the arguments; the environment keeps it away from the user's own folders.
  Outcome Run(std::vector<std::string> args, const std::string& input = {}, std::vector<std::string> env = {}) {
    // The database option goes in front of the command: {"receipt", "1"} becomes --db, the
    // address, receipt, 1. Callers therefore pass the command first and never the database.
    args.insert(args.begin(), {"--db", db_});
    const std::string output = dir_ + "/output.txt";
    // Without input no file is made and the name stays empty. A test of input that holds no code
    // has to pass at least a newline, as the scan test does.
    const std::string inputFile = input.empty() ? std::string() : dir_ + "/input.txt";
    if (!input.empty()) std::ofstream(inputFile) << input;
    Outcome o;
    env.insert(env.end(), {"HOME=" + dir_, "KV_PRINTER_PACE_MS=0"});
    o.exit = kv::testing::KvhostProcess(KVHOST_PATH, std::move(args), env, output, inputFile)
                 .Wait();
    // The text is copied into the Outcome, because the next Run of the same test uses the same
    // output file. Earlier outcomes can still be compared after later runs.
    o.out = Read(output);
    return o;
  }

  static std::string Read(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every call writes the same file, so a new script replaces the one before. Two scripts cannot
  // be held at once: run the command with the first before writing the second.
  std::string WriteScript(const std::string& text) {
    const std::string file = dir_ + "/cashier.txt";
    std::ofstream(file) << text;
    return file;
  }
  // The search goes on one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa". The texts counted here do not overlap themselves, so for them it is the plain
  // number of occurrences.
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Gives the printed table: a header line with the column names, then one line per row with tabs
  // between the cells, such as "count(*)\n1\n". The exit code is dropped, so a failed statement
  // shows only through its text or a later check.
  std::string Sql(const std::string& statement) { return Run({"sql", statement}).out; }

  // kvhost run with the arguments: its exit code and the lines it told.
  struct RunCase {
    std::vector<std::string> args;
    int exit;
    // Each text may stand anywhere in the output; their order is not checked.
    std::vector<std::string> told;
  };
  // Puts "run" in front of the arguments and checks the exit code and every expected text. The
  // first argument names the case in the messages, so a case must have at least one.
  void ExpectRun(const RunCase& c) {
    std::vector<std::string> args = {"run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.exit, c.exit) << c.args[0] << "\n" << o.out;
    for (const std::string& t : c.told) EXPECT_TRUE(Has(o.out, t)) << c.args[0] << ": " << t << "\n" << o.out;
  }

  std::string dir_, db_;
};

TEST_F(Kvhost, ReceiptPaysTheDueInCashByDefault) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // No script is given, so the program has to answer the payment window by itself; the press of
  // F10 checked below is that answer.
  const Outcome o = Run({"receipt", "1"});
  EXPECT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "window \"Zatwierdzenie paragonu\" (XDlgFPrnEndBill)")) << o.out;
  EXPECT_TRUE(Has(o.out, "> press F10"));
  // The windows are compared as one text, so their order and the repeated FXCancelDlg both count.
  EXPECT_TRUE(Has(o.out, "== Windows opened: FXCancelDlg, XDlgFPrnEndBill, FXCancelDlg"));
  EXPECT_TRUE(Has(o.out, "PARAGON FISKALNY"));
  // The run of spaces is the printed column layout, so a change of the receipt's width breaks this
  // text even when the amount is right.
  EXPECT_TRUE(Has(o.out, "Gotówka                            57,82")) << "the due exactly";
  EXPECT_TRUE(Has(o.out, "== NUMER_PARAGONU: PAR/1/"));
  EXPECT_TRUE(Has(o.out, "== FISKALNY_OK: 1"));
  EXPECT_TRUE(Has(o.out, "== XPRINTFISCALBILL answered 1"));
  EXPECT_TRUE(fs::exists(dir_ + "/printer/journal-T243-C1.txt")) << "the printer's state beside the database";
}

// The stored document's receipt end to end on either database, on a machine where nothing
// of the host was written yet: its folder for the receipts' record is made when it is needed.
class KvhostOnEitherDatabase : public Kvhost, public ::testing::WithParamInterface<kv::testing::Backend> {
 protected:
  void SetUp() override {
    // The base goes first because it makes the folder and the file path that Make receives.
    Kvhost::SetUp();
    ASSERT_NO_FATAL_FAILURE(database_.Make(GetParam(), db_));
    // A skip inside a called function ends that function only, and the assertion above reacts to
    // fatal failures, not to skips. Without this line SetUp would go on with a database that was
    // not made.
    if (IsSkipped()) return;
    // From here the address may be one of a server and not a file path. Run passes it on
    // unchanged, while the folder still holds the output and the home directory.
    db_ = database_.address();
  }
  kv::testing::BackendDatabase database_;
};

TEST_P(KvhostOnEitherDatabase, ReceiptOfTheDemoDocumentIsPrintedAndRecorded) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  const Outcome o = Run({"receipt", "1"});
  EXPECT_EQ(o.exit, 0) << o.out;
  // The home folder is new and empty, so the text about a record that could not be saved would
  // show that the program did not make its own folder in time.
  EXPECT_FALSE(Has(o.out, "Nie można zapisać stanu paragonu")) << o.out;
  EXPECT_TRUE(Has(o.out, "Gotówka                            57,82")) << o.out;
  EXPECT_TRUE(Has(o.out, "== FISKALNY_OK: 1"));
  // Read by a second process, so the flag and the number must really have been stored and not just
  // told by the run that printed.
  const Outcome again = Run({"sql", "select FISKALNY_OK, NUMER_PARAGONU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1"});
  EXPECT_TRUE(Has(again.out, "1\tPAR/1/")) << again.out;
  // The printer's state beside the database file, or in the host's folder for a server.
  const std::string printer = GetParam() == kv::testing::Backend::Sqlite ? dir_ : dir_ + "/.local/share/korvel";
  EXPECT_TRUE(fs::exists(printer + "/printer/journal-T243-C1.txt")) << printer;
}

KV_ON_BOTH_BACKENDS(KvhostOnEitherDatabase);

TEST_F(Kvhost, ReceiptTakesTheCashiersScriptAndTheUser) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // Esc in the payment window cancels a bill that is already open: the printer closes it as
  // cancelled, the document stays unmarked and the exit code is 1.
  Outcome o = Run({"receipt", "1", "--script", WriteScript("window \"Zatwierdzenie paragonu\" | press Esc\n")});
  EXPECT_EQ(o.exit, 1) << o.out;
  EXPECT_TRUE(Has(o.out, "== FISKALNY_OK: 0"));
  EXPECT_TRUE(Has(o.out, "PARAGON ANULOWANY")) << o.out;

  // Nothing in this test has printed document 2, so the question must come from a receipt already
  // recorded in the demo data. The answer Nie leaves the printer untouched.
  o = Run({"receipt", "2", "--script", WriteScript("box \"Korvel: Pytanie\" | answer Nie\n")});
  EXPECT_EQ(o.exit, 1);
  EXPECT_TRUE(Has(o.out, "Korvel: Pytanie: Do tego dokumentu drukowano już paragon fiskalny - PAR/1/1/")) << o.out;
  EXPECT_TRUE(Has(o.out, "== Printed: nothing"));

  // The cashier works without the change window.
  o = Run({"receipt", "1", "--user", "2"});
  // The same document can be printed now because the cancelled attempt above left its flag at 0.
  EXPECT_EQ(o.exit, 0) << o.out;
  EXPECT_FALSE(Has(o.out, "XDlgFPrnEndBill"));
  EXPECT_TRUE(Has(o.out, "== FISKALNY_OK: 1"));
}

TEST_F(Kvhost, ReceiptOfAMissingDatabaseFails) {
  // There is no init-db before this, on purpose: receipt must report the missing file and not
  // create an empty database.
  const Outcome o = Run({"receipt", "1"});
  EXPECT_NE(o.exit, 0);
  EXPECT_TRUE(Has(o.out, "No database file")) << o.out;
}

TEST_F(Kvhost, DemoPrintsEachDemoReceiptOnceThenFreshCopies) {
  // demo makes its own database when there is none, so this test needs no init-db.
  Outcome o = Run({"demo"});
  ASSERT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "Created the demo database"));
  EXPECT_TRUE(Has(o.out, "== Receipt for document 1 "));
  o = Run({"demo"});
  ASSERT_EQ(o.exit, 0) << o.out;
  // The first run marked document 1, and the second has to pass over it and go on to 5.
  EXPECT_TRUE(Has(o.out, "== Receipt for document 5 ")) << "the next one not printed yet";
  EXPECT_TRUE(Has(o.out, "Kaucje zwrócone"));
  // Marks all documents at once, which leaves the next run nothing but to make a copy.
  Sql("update DOKUMENT_HANDLOWY set FISKALNY_OK = 1");
  o = Run({"demo"});
  ASSERT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "Every demo receipt has been printed: printing a fresh copy of the first one")) << o.out;
  EXPECT_TRUE(Has(o.out, "== FISKALNY_OK: 1"));
  const std::string journal = Read(dir_ + "/printer/journal-T243-C1.txt");
  // Three runs give three receipts: document 1, document 5 and the fresh copy.
  EXPECT_EQ(Count(journal, "PARAGON FISKALNY"), 3) << "nothing printed twice";
}

TEST_F(Kvhost, RemoteDemoPrintsAsTheSecondWorkstationThroughKvprinterd) {
  const Outcome o = Run({"demo", "--remote"});
  ASSERT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "Workstation KASA2, its printer served by kvprinterd on 127.0.0.1:"));
  EXPECT_TRUE(Has(o.out, "workstation KASA2"));
  EXPECT_TRUE(Has(o.out, "PARAGON FISKALNY"));
  EXPECT_TRUE(fs::exists(dir_ + "/printer-remote/journal-T243-C1.txt"));
  // The remote run has a printer folder of its own, so the local journal must not even exist.
  EXPECT_FALSE(fs::exists(dir_ + "/printer/journal-T243-C1.txt")) << "nothing went to the local printer";
  // The expected line holds two zeros and an empty address, which leaves nothing between the last
  // tab and the line's end.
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
  // printer.conf sets how the simulated printer behaves, so a file left in its folder would carry
  // the fault into later runs.
  EXPECT_FALSE(fs::exists(dir_ + "/printer/printer.conf")) << "the fault was for that run only";

  // The option can be given more than once. The database comes from the run above, while the
  // remote printer starts with a folder of its own.
  o = Run({"demo", "--remote", "--fault", "end:refuse", "--fault", "bill:refuse"});
  EXPECT_NE(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "== Printer fault for this run: bill:refuse"));
  // No script is given, so a box has to be answered with its default; otherwise the run would
  // stand waiting for a user.
  EXPECT_TRUE(Has(o.out, "(the default)")) << "the box the fault brought was answered, not waited out: " << o.out;
  EXPECT_FALSE(Has(Read(dir_ + "/printer-remote/journal-T243-C1.txt"), "Paragon 0001")) << "refused: nothing closed";
  EXPECT_FALSE(fs::exists(dir_ + "/printer-remote/printer.conf"));

  // A fault that is not known is refused by its text, and the run must not simply go on without
  // one.
  o = Run({"receipt", "1", "--fault", "end:late"});
  EXPECT_NE(o.exit, 0);
  EXPECT_TRUE(Has(o.out, "not a printer fault: end:late")) << o.out;
  EXPECT_TRUE(Has(Run({"demo", "--help"}).out, "--fault"));
}

TEST_F(Kvhost, ScanPairsAWeightWithTheArticleScannedAfterIt) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // The answer starts with the header KOD_KRESKOWY, 12 characters and a newline, so the code
  // begins at offset 13 and is itself 13 digits long. Another column name would need another
  // offset.
  const std::string article = Sql("select KOD_KRESKOWY from ARTYKUL where ID_ARTYKULU = 77").substr(13, 13);
  const Outcome o = Run({"scan", "2700000012508", article, "77777775"});
  EXPECT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "== Scanner 3: Czytnik kk ")) << o.out;
  EXPECT_TRUE(Has(o.out, "COM2 (not opened")) << o.out;
  // The weight code alone gives no article: the mailbox takes it, but GETBARCODEINFO answers 0 and
  // the scan mode changes to wait for the next code.
  EXPECT_TRUE(Has(o.out, "== Code 1: 2700000012508\n   mailbox: SETBARCODE answered 1; GETBARCODE answered 1, taken "
                         "\"2700000012508\"\n   GETBARCODEINFO answered 0"))
      << o.out;
  EXPECT_TRUE(Has(o.out, "beep: yes; scan mode: \"Wprowadzanie ilość na pozycje\"; key fed: none"));
  EXPECT_TRUE(Has(o.out, "== Code 2: " + article));
  // The second code names the article and receives the weight kept from the first: PLU 77 with a
  // quantity of 1.25. The mode then returns to normal and F7 is fed as the key.
  EXPECT_TRUE(Has(o.out, "NTYPE 2 (weight), NPLU 77, NQUANTITY 1.25, NAMOUNT 0")) << o.out;
  EXPECT_TRUE(Has(o.out, "scan mode: \"Tryb pracy: normalny\"; key fed: F7 (118)")) << o.out;
}

TEST_F(Kvhost, ScanTakesCodesFromStandardInputAndThePositionsPlu) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // The input mixes a CR LF line end, an empty line and a code with spaces around it. The empty
  // line must not count as a code, so there are two codes and no third.
  Outcome o = Run({"scan", "-", "--position-plu", "42"}, "2700000005003\r\n\n  590123000005903  \n");
  EXPECT_EQ(o.exit, 0) << o.out;
  // With the position's PLU given, the weight needs no second code: it goes to PLU 42 at once.
  EXPECT_TRUE(Has(o.out, "NTYPE 2 (weight), NPLU 42, NQUANTITY 0.5")) << o.out;
  EXPECT_TRUE(Has(o.out, "== Code 2:   590123000005903  ")) << o.out;
  EXPECT_TRUE(Has(o.out, "code written back \"5901230000059\"")) << "the 15 digits cut to the article's 13";
  // The 15 digits 590123000005903 split into the article's code 5901230000059 and the ending 03,
  // which is read as the quantity 3.
  EXPECT_TRUE(Has(o.out, "NTYPE 2 (weight), NPLU 5, NQUANTITY 3")) << o.out;
  EXPECT_FALSE(Has(o.out, "== Code 3"));

  o = Run({"scan", "-"}, "\n");
  EXPECT_EQ(o.exit, 1);
  EXPECT_TRUE(Has(o.out, "No codes to scan.")) << o.out;
}

// Every family of the data exchange read as a device driver reads it on the demo database:
// each shows rows, told by the reader's field names, and meets no box.
TEST_F(Kvhost, SelectReadsEveryFamilyOfTheDemo) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  struct Case {
    std::vector<std::string> args;
    std::string header;  // the first field names of the rows
  };
  // The cases only read, so they can share one database and stand in any order. A new family or
  // source needs a row here with the first names of its header.
  const Case cases[] = {
      {{"articles"}, "NPLU\tCBARCODE\tCNAME\tNVAT"},
      {{"articles", "--all"}, "NPLU\tCBARCODE"},
      {{"articles", "--plu", "3"}, "NPLU\tCBARCODE"},
      {{"articles", "--barcode", "5901230000035"}, "NPLU\tCBARCODE"},
      {{"articles", "--find-name", "mleko"}, "NPLU\tCBARCODE"},
      {{"articles", "--find-plu", "3"}, "NPLU\tCBARCODE"},
      {{"articles", "--find-barcode", "5901230000035"}, "NPLU\tCBARCODE"},
      {{"articles", "--lookups", "--device", "9"}, "NPLU\tCBARCODE"},
      {{"article-ids"}, "NID_ART"},
      {{"barcodes"}, "NPLU\tCBARCODE\tCNAME\tCBINDPLU\tNID_ART\tNID_KODK"},
      {{"barcodes", "--device", "5"}, "NPLU\tCBARCODE\tCNAME\tCBINDPLU"},
      {{"departments"}, "NDEPT\tCNAME\tNVAT"},
      {{"departments", "--dept", "2"}, "NDEPT\tCNAME\tNVAT"},
      {{"units"}, "NUNIT\tCNAME"},
      {{"labels", "--from", "marks"}, "count\tNPLU"},
      {{"labels", "--from", "cards"}, "count\tNPLU"},
      {{"labels", "--from", "orders"}, "count\tNPLU"},
      {{"labels", "--from", "warehouse-documents"}, "count\tNPLU"},
      {{"labels", "--from", "sales-documents"}, "count\tNPLU"},
      {{"labels", "--from", "production"}, "count\tNPLU"},
      {{"labels", "--find-barcode", "5901230000035", "--warehouses", "1,2", "--price-list", "1"}, "count\tNPLU"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"select"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    // Names the case in the messages by its family and, where there is one, the option after it.
    const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(o.exit, 0) << what << "\n" << o.out;
    // rfind from position 0 asks whether the output starts with the header. Anything printed
    // before the rows, such as a warning, fails here, while more columns after the listed ones do
    // not.
    EXPECT_EQ(o.out.rfind(c.header, 0), 0u) << what << "\n" << o.out.substr(0, 300);
    // The space in front matters: without it "10 record(s)" would match as well.
    EXPECT_FALSE(Has(o.out, " 0 record(s)")) << what << ": no rows\n" << o.out;
    EXPECT_TRUE(Has(o.out, "== Message boxes: none")) << what << "\n" << o.out;
  }
  const Outcome json = Run({"select", "units", "--format", "json"});
  EXPECT_EQ(json.exit, 0);
  // Values come as JSON strings, numbers included, so the unit's number is "1" in quotes.
  EXPECT_EQ(json.out.rfind("[\n  {\"NUNIT\": \"1\", \"CNAME\": ", 0), 0u) << json.out;
}

TEST_F(Kvhost, SelectAfterAWarningExitsOneWithItsText) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // The list starts with a valid warehouse, so the warning has to name just the part that is
  // wrong, x.
  Outcome o = Run({"select", "labels", "--find-barcode", "5901230000035", "--warehouses", "1,x"});
  EXPECT_EQ(o.exit, 1);
  EXPECT_TRUE(Has(o.out, "Korvel: Ostrzeżenie: Niepoprawny identyfikator magazynu: x")) << o.out;
  o = Run({"select", "labels"});
  EXPECT_EQ(o.exit, 1) << "labels needs a source";
  o = Run({"select", "nothing"});
  EXPECT_NE(o.exit, 0);
}

TEST_F(Kvhost, RunCallsOneExportByItsTable) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // The cases run in this order on one database and some depend on it: XART_MARKFROMDOCH marks 13
  // articles, the first ART_DELETEMARK removes those 13 and the second finds none and answers 0.
  // In this table an answer of 0 or a refused argument exits 1, while another answer, or an export
  // that returns nothing, exits 0. For the inserted article the answer 401 is also the NID_ART
  // written back by reference.
  const RunCase cases[] = {
      {{"ART_COUNT"}, 0, {"== ART_COUNT answered 10"}},
      {{"ART_RECORDS"}, 0, {"== ART_RECORDS answered 300"}},
      {{"ART_CZYCENAWALUTOWA"}, 1, {"== ART_CZYCENAWALUTOWA answered 0"}},
      {{"XART_SELECTFROMDOCH2", "2.5"}, 1, {"== XART_SELECTFROMDOCH2 answered 0"}},
      {{"XART_MARKFROMDOCH"}, 0, {"== XART_MARKFROMDOCH answered 13"}},
      {{"ART_DELETEMARK"}, 0, {"== ART_DELETEMARK answered 13"}},
      {{"ART_DELETEMARK"}, 1, {"== ART_DELETEMARK answered 0"}},
      {{"ART_GETUNIT", "NID_ART=3;NID_JED=1", "-"}, 0,
       {"== By reference:", "1 ART_PLU: NID_ART=3 NID_JED=1 NJED_PRZEL=1", "2 ECR_PLU: CUNIT=szt.",
        "== ART_GETUNIT returns nothing"}},
      {{"XART_GETITEM", "-", "-", "7"}, 1, {"Korvel: Ostrzeżenie", "3 *ULONG: 7", "== XART_GETITEM answered 0"}},
      {{"ECR_GETDESCTYPE", "61"}, 0, {"== ECR_GETDESCTYPE answered \"POSNET"}},
      {{"VAT_GETDESC", "-1"}, 0, {"== VAT_GETDESC answered \"ZW\""}},
      {{"ART_INSERTPLU", "NID_KAT=1;NID_CENY=1;NID_JED=1", "NPLU=901;CNAME=Z kasy;NVAT=23;NPRICE=12.3"}, 0,
       {"CINDEKS_KAT=PIE-", "NID_ART=401", "== ART_INSERTPLU answered 401"}},
      {{"ART_INSERTPLU", "-", "NPLU=902;NVAT=-100;NPRICE=1"}, 1,
       {"Korvel: Ostrzeżenie: Artykułu PLU 902 nie zapisano", "== ART_INSERTPLU answered 0"}},
      {{"ART_GETMODIFIDDATE", "1", "NID_ART=999999"}, 1, {"== ART_GETMODIFIDDATE answered 0"}},
      {{"NO_SUCH_EXPORT"}, 1, {"Unknown export: NO_SUCH_EXPORT"}},
      {{"ART_SELECTMARK", "x"}, 1, {"ART_SELECTMARK, argument 1: not a ULONG: x"}},
      {{"ART_SELECTMARK"}, 1, {"ART_SELECTMARK takes 1 argument(s), not 0"}},
      {{"ART_GETUNIT", "NIC=1", "-"}, 1, {"not a field of ART_PLU with its value: NIC=1"}},
  };
  for (const RunCase& c : cases) ExpectRun(c);
  const Outcome help = Run({"run", "--help"});
  // The help lists each export with its argument types and what it returns; the spaces belong to
  // the column layout.
  EXPECT_TRUE(Has(help.out, "XART_GETITEM          ART_PLU, ECR_PLU, *ULONG -> LONG")) << help.out;
}

// The barcode, scanner and device administration exports, with the user's steps in the windows
// they open.
TEST_F(Kvhost, RunCallsTheScannerAndBarcodeExports) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // The steps stay in the script file for the whole table. No other script may be written before
  // the loop ends, since it would replace this one.
  const std::string setup = WriteScript("window DlgScanerSetUp | choose PORT 5 | press F10\n");
  // The order matters: ISSCANERRUN and SCANERLOADSETUP expect the scanner on port 2, so they stand
  // before SCANERSETUP, which moves it to port 5. With a capacity of 4 the text 12345678 is cut to
  // 1234. A script that cannot be read exits 2, unlike a wrong argument or an unknown export,
  // which exits 1.
  const RunCase cases[] = {
      {{"ISSCANERRUN", "2"}, 0, {"Na porcie szeregowym numer <2> jest aktywny czytnik", "== ISSCANERRUN answered 1"}},
      {{"ISSCANERRUN", "5"}, 1, {"== Message boxes: none", "== ISSCANERRUN answered 0"}},
      {{"SCANERLOADSETUP", "-", "-", "-", "-", "-", "-"}, 0,
       {"1 *ULONG: 3", "3 SCANER_SETUP: NTYPE=400 NCOM=2", "4 SCANER_SETUP: (empty)", "5 *ULONG: 1"}},
      // The weight code puts the scan mode in wait for its article: the code is consumed.
      {{"GETBARCODEINFO", "2700000012508", "-"}, 1,
       {"ScaleOnReadBarCode", "1 *TEXT+capacity: \"2700000012508\"", "2 BARCODE_INFO: NTYPE=5 NQUANTITY=1.25",
        "== GETBARCODEINFO answered 0"}},
      {{"GETBARCODEINFO", "  590123000005903  ", "-", "--capacity", "20"}, 0,
       {"1 *TEXT+capacity: \"5901230000059\"", "== GETBARCODEINFO answered 1"}},
      {{"SETBARCODE", "12345678", "--capacity", "4"}, 0, {"1 *TEXT+capacity: \"1234\"", "answered 1"}},
      {{"XSETBARCODE", "12345678"}, 0, {"== XSETBARCODE answered 1"}},
      {{"SETTHREADBARCODE", "-5"}, 0, {"== SETTHREADBARCODE answered 1"}},
      {{"ONSCANEREVENT"}, 1, {"== ONSCANEREVENT answered 0"}},
      {{"SCANERSETUP", "--script", setup}, 0, {"== Windows opened: DlgScanerSetUp", "== SCANERSETUP returns nothing"}},
      {{"SCANERSETUP", "--script", dir_ + "/none.txt"}, 2, {"cannot read the script"}},
      {{"GETBARCODE", "x", "y"}, 1, {"GETBARCODE takes 1 argument(s), not 2"}},
      {{"SETTHREADBARCODE", "3000000000"}, 1, {"SETTHREADBARCODE, argument 1: not a LONG: 3000000000"}},
      {{"SCANERLOADSETUP", "-", "-", "NIC=1", "-", "-", "-"}, 1, {"not a field of SCANER_SETUP with its value: NIC=1"}},
      {{"GETBARCODEINFOX", "1", "-"}, 1, {"Unknown export: GETBARCODEINFOX"}},
  };
  for (const RunCase& c : cases) ExpectRun(c);
  // The port was 2 when SCANERLOADSETUP read it, so a 5 here can only come from the dialog.
  EXPECT_TRUE(Has(Sql("select COM from ECR where ID_ECR = 3"), "\n5\n")) << "the dialog's port was stored";
  EXPECT_TRUE(Has(Run({"run", "--help"}).out, "KONFKODKRESKOWYWAGOWY_BRW (none) -> nothing"));
}

TEST_F(Kvhost, RunComportBrwTellsTheChosenDevice) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  struct Case {
    const char* browse;  // the step in the device browse
    std::vector<std::string> told;
    const char* bound;   // the scanner group's binding afterwards
  };
  // The case that leaves the browse with Esc comes first, because it expects the binding of the
  // demo data, device 3. The second case then moves it to 6.
  const Case cases[] = {
      {"press Esc", {"== Windows opened: AdminComPort, XComPort_brw", "== Response: 2"}, "ID_ECR\n3\n"},
      {"choose LISTA \"Czytnik kk COM1\" | button \"Wybierz\"",
       {"== Response: 1", "== ECR: ID_ECR 6, NAZWA \"Czytnik kk COM1\""}, "ID_ECR\n6\n"},
  };
  for (const Case& c : cases) {
    // The script has three steps: a button opens the browse, the case's own step leaves it, and
    // Esc closes the first window again. The last step is needed in both cases, since leaving the
    // browse does not end the run.
    const Outcome o = Run({"run", "COMPORT_BRW", "--script",
                           WriteScript("window \"AdminComPort\" | button \"Wybierz inne urządzenie\"\n"
                                       "window \"XComPort_brw\" | " + std::string(c.browse) + "\n"
                                       "window \"AdminComPort\" | press Esc\n")});
    EXPECT_EQ(o.exit, 0) << o.out;
    for (const std::string& t : c.told) EXPECT_TRUE(Has(o.out, t)) << c.browse << ": " << t << "\n" << o.out;
    // Exactly one row is expected, so a choice has to replace the binding: a 6 added beside the
    // old 3 would fail.
    EXPECT_EQ(Sql("select ID_ECR from ECRINI where ID_ECR in (3, 6) order by ID_ECR"), c.bound) << c.browse;
  }
}

// The default printer's small exports on the demo: what each met, what the printer printed and
// the answer; then with a scanner on the printer's port, and with the printer switched off.
TEST_F(Kvhost, RunCallsTheDefaultPrinterExports) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> told;
    // The default lets a row leave this out when there is no text that must be absent.
    std::vector<std::string> notTold = {};
  };
  // ExpectRun checks only texts that must appear. This variant also checks texts that must not,
  // which shows that the printer stayed idle.
  const auto check = [&](const Case& c) {
    std::vector<std::string> args = {"run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.exit, c.exit) << c.args[0] << "\n" << o.out;
    for (const std::string& t : c.told) EXPECT_TRUE(Has(o.out, t)) << c.args[0] << ": " << t << "\n" << o.out;
    for (const std::string& t : c.notTold) EXPECT_FALSE(Has(o.out, t)) << c.args[0] << ": " << t << "\n" << o.out;
  };
  // The last two rows are refused before any window opens: one has a text where a number is
  // needed, the other lacks its argument. An amount of 0 is no error and still prints a
  // confirmation.
  const Case onTheDemo[] = {
      {{"XPRINTFISCALPAYBACK", "0", "2.5"}, 0,
       {"== Windows opened: FXXCancelDlg", "== Message boxes: none", "ZWROT KAUCJI",
        "Kwota                               2,50", "== XPRINTFISCALPAYBACK answered 1"}},
      {{"AUTHORIZATIONCELTO", "0", "100"}, 0,
       {"== Windows opened: FAuthorizationCreditCardDlg", "POTWIERDZENIE PŁATNOŚCI KARTĄ",
        "Kwota                             100,00", "== AUTHORIZATIONCELTO answered 1"}},
      {{"AUTHORIZATIONCELTO", "0", "0"}, 0, {"POTWIERDZENIE PŁATNOŚCI KARTĄ", "== AUTHORIZATIONCELTO answered 1"}},
      {{"OPENDRAWER"}, 0, {"== Windows opened: FXXCancelDlg", "[szuflada otwarta]", "== OPENDRAWER returns nothing"}},
      {{"ISDEFAULTFPRN"}, 0, {"== Windows opened: none", "== ISDEFAULTFPRN answered 1"}},
      {{"TELZORSETHWND", "77"}, 0, {"== Windows opened: none", "== TELZORSETHWND returns nothing"}},
      {{"XPRINTFISCALPAYBACK", "0", "x"}, 1, {"XPRINTFISCALPAYBACK, argument 2: not a REAL: x"}},
      {{"TELZORSETHWND"}, 1, {"TELZORSETHWND takes 1 argument(s), not 0"}},
  };
  for (const Case& c : onTheDemo) check(c);

  // Device 6 is the scanner on COM1. It is bound to this computer by copying the computer's name
  // from the row of scanner 3, so the test need not know the name of the machine it runs on.
  Sql("insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) select NAZWA_KOMPUTERA, 6, 1 from ECRINI where ID_ECR = 3");
  // The scanner now holds port 1, the printer's own: the drawer stays shut and a box tells why.
  // The exit code is 0 all the same, because the export returns nothing.
  check({{"OPENDRAWER"}, 0,
         {"Na porcie szeregowym numer <1> jest aktywny czytnik", "== Windows opened: none",
          "== OPENDRAWER returns nothing"},
         {"[szuflada otwarta]"}});

  // With P2 at 0 the printer's row stays but no longer counts as the default printer:
  // ISDEFAULTFPRN answered 1 before and must answer 0 now.
  Sql("update ECRINI set P2 = 0 where ID_ECR = 1");
  // The scanner is still on the printer's port, yet no box is expected: without a default printer
  // the exports end before they would use the port.
  const Case switchedOff[] = {
      {{"ISDEFAULTFPRN"}, 1, {"== ISDEFAULTFPRN answered 0"}},
      {{"XPRINTFISCALPAYBACK", "0", "2.5"}, 1,
       {"== Windows opened: none", "== Message boxes: none", "== XPRINTFISCALPAYBACK answered 0"}, {"ZWROT KAUCJI"}},
      {{"AUTHORIZATIONCELTO", "0", "100"}, 1, {"== Message boxes: none", "== AUTHORIZATIONCELTO answered 0"}},
      {{"OPENDRAWER"}, 0, {"== Windows opened: none", "== Message boxes: none"}, {"[szuflada otwarta]"}},
  };
  for (const Case& c : switchedOff) check(c);
  EXPECT_TRUE(Has(Run({"run", "--help"}).out, "XPRINTFISCALPAYBACK   LONG, REAL -> LONG"));
}

// The invoice and the group printing on the demo: its printer prints invoices with their
// information and signatures, two invoices and a receipt are marked.
TEST_F(Kvhost, RunPrintsTheInvoiceAndTheMarkedInvoices) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  const std::string accept = WriteScript("window \"Zatwierdzenie wydruku faktury\" | press F10\n");
  ExpectRun({{"ISINVOICEFPRN"}, 0, {"== Windows opened: none", "== ISINVOICEFPRN answered 1"}});
  // The window order is the same as for a receipt, but the approval window has another title, so
  // the script for receipts would not fit here.
  ExpectRun({{"XPRINTFISCALINVOICE", "0", "3", "--script", accept},
             0,
             {"== Windows opened: FXCancelDlg, XDlgFPrnEndBill, FXCancelDlg", "== Message boxes: none", "FAKTURA VAT",
              "526-104-08-28", "Hurtownia Ziarenko", "Zamówienie ZAM/1/", "Wystawił", "Zofia Wiśniewska",
              "Piotr Zieliński", "Faktura 0001", "== XPRINTFISCALINVOICE answered 1"}});
  EXPECT_TRUE(Has(Sql("select FISKALNY_OK, NUMER_PARAGONU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 3"),
                  "1"));
  // The same invoice again: the flag stored by the first run brings up the question, and Nie ends
  // with the answer 0. Writing this script replaces the one for approval, which has done its work
  // by now.
  ExpectRun({{"XPRINTFISCALINVOICE", "0", "3", "--script", WriteScript("box \"Korvel: Pytanie\" | answer Nie\n")},
             1,
             {"Korvel: Pytanie: Do tego dokumentu drukowano już fakturę lub paragon na drukarce fiskalnej - FV/001/",
              "== XPRINTFISCALINVOICE answered 0"}});
  // No such document is in the demo, where the highest number is 12. The export warns and answers
  // 0.
  ExpectRun({{"XPRINTFISCALINVOICE", "0", "999"}, 1,
             {"Korvel: Ostrzeżenie: Błąd komunikacji z drukarką fiskalną!", "== XPRINTFISCALINVOICE answered 0"}});
  // The marked receipt meets the warning but does not stop the group: two transmission windows
  // still open for the others.
  ExpectRun({{"FPRNFROMDOCH", "0"},
             0,
             {"== Windows opened: FXCancelDlg, FXCancelDlg",
              "Korvel: Ostrzeżenie: Grupowy wydruk paragonów fiskalnych możliwy tylko dla faktur sprzedaży!",
              "PARAGON FISKALNY", "== FPRNFROMDOCH returns nothing"}});
  EXPECT_TRUE(Has(Run({"run", "--help"}).out, "XPRINTFISCALINVOICE   LONG, LONG -> LONG"));
}

// ---- kvhost sell and pos: the document being issued

TEST_F(Kvhost, SellApprovesAndPrintsTheDocumentBeingIssued) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  const Outcome o = Run({"sell", "11"});
  EXPECT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "window \"Zatwierdzenie paragonu\" (DlgFPrnXExtEndBill)")) << o.out;
  EXPECT_TRUE(Has(o.out, "Kaucje zwrócone")) << "the crate taken back";
  // The newline at the end of each text pins the whole value: "11.94\n" does not match a longer
  // number that starts the same way.
  for (const char* line : {"== FISKALNY_OK: 1\n", "== ZATWIERDZONY: 1\n", "== DOK_ZABLOKOWANY: 1\n",
                           "== Cash paid: 11.94\n", "== Paid in other currencies: none\n",
                           "== PRINTFISCALBILL answered 1\n"})
    EXPECT_TRUE(Has(o.out, line)) << line << o.out;
  EXPECT_TRUE(Has(o.out, "== NUMER: PA/")) << "the approval numbered it";
}

TEST_F(Kvhost, SellFreshPrintsAnUnapprovedCopyEachTime) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // With --fresh the document named serves only as a pattern, which is why the same command can
  // run twice.
  const Outcome first = Run({"sell", "7", "--fresh"});
  const Outcome second = Run({"sell", "7", "--fresh"});
  EXPECT_EQ(first.exit, 0) << first.out;
  EXPECT_EQ(second.exit, 0) << second.out;
  // The copy takes the next free number: the demo ends at document 12, so the two runs get 13 and
  // 14.
  EXPECT_TRUE(Has(first.out, "A fresh unapproved copy of document 7: 13")) << first.out;
  EXPECT_TRUE(Has(second.out, "A fresh unapproved copy of document 7: 14")) << second.out;
  // Joins the two flags into one text, so "00" means neither printed nor approved.
  EXPECT_TRUE(Has(Sql("select FISKALNY_OK || ZATWIERDZONY from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 7"),
                  "00"))
      << "the document copied stays as it was";
}

TEST_F(Kvhost, SellOnTheTerminalWorkstationPaysBeforeAnythingIsPrinted) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // CLIENTNAME makes this run the workstation KASA3. The command is the same as in the first sell
  // test, and only the workstation brings up the other payment window.
  const Outcome o = Run({"sell", "11"}, {}, {"CLIENTNAME=KASA3"});
  EXPECT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "(DlgCELTOEndBill)")) << o.out;
  EXPECT_TRUE(Has(o.out, "== PRINTFISCALBILL answered 1\n"));
}

TEST_F(Kvhost, PosPrintsEveryPositionThenEnds) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  const Outcome o = Run({"pos", "12"});
  EXPECT_EQ(o.exit, 0) << o.out;
  // The flag for the first position is 1 for the position that opens the bill and 0 for the ones
  // after it.
  for (const char* line : {"== XPOS_PRINTITEM(item 1, first 1) answered 1\n", "== XPOS_PRINTITEM(item 2, first 0) answered 1\n",
                           "== XPOS_PRINTITEM(item 3, first 0) answered 1\n", "== XPOS_ENDBILL answered 1\n",
                           "== FISKALNY_OK: 1\n", "== Payer: 4\n", "== Cash paid: 0\n"})
    EXPECT_TRUE(Has(o.out, line)) << line << o.out;
  // The whole amount is on the card line, which agrees with the cash of 0 checked above.
  EXPECT_TRUE(Has(o.out, "Karta                              32,14")) << o.out;
}

TEST_F(Kvhost, PosStepsEndingInACancel) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  const std::string steps = dir_ + "/steps.txt";
  // The steps name the items out of order and hold a comment line. The flag for the first position
  // follows the order of the steps, so item 2 gets 1 and item 1 gets 0, and the line starting with
  // # is passed over.
  std::ofstream(steps) << "item 2\n# the customer changed his mind\nitem 1\ncancel\n";
  const Outcome o = Run({"pos", "12", "--steps", steps});
  EXPECT_EQ(o.exit, 1) << o.out;
  EXPECT_TRUE(Has(o.out, "== XPOS_PRINTITEM(item 2, first 1) answered 1\n")) << o.out;
  EXPECT_TRUE(Has(o.out, "== XPOS_PRINTITEM(item 1, first 0) answered 1\n"));
  // The cancel itself answers 0, and that is why the run exits 1 although both positions were
  // printed.
  EXPECT_TRUE(Has(o.out, "== XPOS_CANCELBILL answered 0\n"));
  EXPECT_TRUE(Has(o.out, "== FISKALNY_OK: 0\n"));
  EXPECT_TRUE(Has(o.out, "== ZATWIERDZONY: 0\n"));
  EXPECT_TRUE(Has(o.out, "ANULOWANY")) << o.out;
}

TEST_F(Kvhost, PosRefusesAStepItDoesNotKnow) {
  const std::string steps = dir_ + "/steps.txt";
  std::ofstream(steps) << "item 1\nitem two\n";
  const Outcome o = Run({"pos", "12", "--steps", steps});
  EXPECT_EQ(o.exit, 2) << o.out;
  EXPECT_TRUE(Has(o.out, "line 2: not a step: item two")) << o.out;
}

TEST_F(Kvhost, ImportWritesBackEachExampleFile) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  const struct {
    const char* family;
    std::vector<std::string> told;
  } cases[] = {
      {"articles", {"== line 1: ART_INSERTPLU answered ", "== line 3: ART_INSERTPLU answered ", "NID_ART="}},
      {"articles-older", {"== line 2: ART_UPDATEPLU answered "}},
      {"barcodes", {"== line 2: ART_INSERTKK answered 2"}},
      {"units", {"== line 3: JED_INSERTUNIT answered "}},
      {"departments", {"== CENA_GETID answered 1", "== line 2: KAT_INSERTDEPT answered "}},
  };
  for (const auto& c : cases) {
    // The file name is the family name with .jsonl, so a new row here needs an example file of
    // that name in KV_EXAMPLES_DIR.
    const Outcome o = Run({"import", c.family, std::string(KV_EXAMPLES_DIR) + "/" + c.family + ".jsonl"});
    EXPECT_EQ(o.exit, 0) << c.family << "\n" << o.out;
    for (const std::string& t : c.told) EXPECT_TRUE(Has(o.out, t)) << c.family << ": " << t << "\n" << o.out;
  }
  // An answer for each line does not show whether a row was added or changed, so the rows are
  // counted: two lines with PLU 501 must leave one article.
  EXPECT_EQ(Sql("select count(*) from ARTYKUL where PLU = 501"), "count(*)\n1\n") << "line 3 updated line 1's article";
  EXPECT_EQ(Sql("select NAZWA from ARTYKUL where PLU = 503"), "NAZWA\nWoda mineralna\n");
}

// Lines that are not an object of known fields are told by number and not sent; the others
// are; the exit is 1. A line answered 0 exits 1 too.
TEST_F(Kvhost, ImportRefusesLinesByNumber) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  const struct {
    std::string input;
    int exit;
    std::vector<std::string> told;
  } cases[] = {
      {"{\"NUNIT\": 1, \"CNAME\": \"szt.\"}\n\n{\"NOPE\": 1}\nnot json\n{\"NUNIT\": \"x\"}\n{\"CNAME\": \"op\u00e9\\u0142\"}\n",
       1,
       {"== line 1: JED_INSERTUNIT answered 1", "== line 3 refused: not a field: NOPE",
        "== line 4 refused: not a JSON object", "== line 5 refused: not a value for NUNIT: x",
        "== line 6: JED_INSERTUNIT answered "}},
      {"{\"NPLU\": 0, \"CNAME\": \"Bez kodu\"}\n", 1, {"== line 1: ART_INSERTPLU answered 0", "wrote: (nothing)"}},
  };
  // Paired with the cases by position, so both lists must have the same length and order.
  const char* families[] = {"units", "articles"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Outcome o = Run({"import", families[i], "-"}, cases[i].input);
    EXPECT_EQ(o.exit, cases[i].exit) << o.out;
    for (const std::string& t : cases[i].told) EXPECT_TRUE(Has(o.out, t)) << t << "\n" << o.out;
  }
  EXPECT_EQ(Sql("select count(*) from JEDNOSTKA where SKROT = 'opéł'"), "count(*)\n1\n") << "\\u escapes read";
}

// Two workstations write back the same new article, unit and department at once, line after
// line: one row each, every answer its id.
TEST_F(Kvhost, TwoImportsOfTheSameNewRecordsWriteOneRowEach) {
  // The database is made once, before the two processes start, so they compete only for the new
  // records.
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  const struct {
    const char* family;
    std::string line;
    std::string id;     // the query of the one row's id
    std::string count;  // the rows that must stay one
  } cases[] = {
      {"articles",
       "{\"NPLU\": 777, \"CBARCODE\": \"5907770000007\", \"CNAME\": \"Nowy\", \"NVAT\": 23, \"NPRICE\": 2.5, "
       "\"NID_KAT\": 1, \"NID_JED\": 1, \"NID_CENY\": 1}",
       "select ID_ARTYKULU from ARTYKUL where PLU = 777",
       "select count(*) from CENA_ARTYKULU c, KOD_KRESKOWY k where c.ID_ARTYKULU = k.ID_ARTYKULU and "
       "k.KOD_KRESKOWY = '5907770000007'"},
      {"units", "{\"NUNIT\": 9, \"CNAME\": \"nowa\"}", "select ID_JEDNOSTKI from JEDNOSTKA where SKROT = 'nowa'",
       "select count(*) from JEDNOSTKA where SKROT = 'nowa'"},
      {"departments", "{\"NDEPT\": 77, \"CNAME\": \"Nowy dział\", \"NVAT\": 23}",
       "select ID_KATEGORII from KATEGORIA_ARTYKULU where NUMER_DZIALU = 77 and ID_MAGAZYNU = 1",
       "select count(*) from CENA_KATEGORII c, KATEGORIA_ARTYKULU k where c.ID_KATEGORII = k.ID_KATEGORII and "
       "k.NUMER_DZIALU = 77"},
  };
  for (const auto& c : cases) {
    std::string lines;
    // Twenty equal lines keep both processes busy long enough to overlap. Only the first line to
    // arrive may insert; the others must find that row.
    for (int i = 0; i < 20; ++i) lines += c.line + "\n";
    const std::string input = dir_ + "/" + c.family + ".jsonl";
    std::ofstream(input) << lines;
    // Run cannot be used here because it waits for its process. Both are started first and waited
    // for afterwards, each with an output file of its own.
    std::vector<std::unique_ptr<kv::testing::KvhostProcess>> stations;
    for (int i = 0; i < 2; ++i)
      stations.push_back(std::make_unique<kv::testing::KvhostProcess>(
          KVHOST_PATH, std::vector<std::string>{"--db", db_, "import", c.family, input},
          std::vector<std::string>{"HOME=" + dir_, "KV_PRINTER_PACE_MS=0"},
          dir_ + "/station" + std::to_string(i) + ".txt"));
    for (auto& s : stations) EXPECT_EQ(s->Wait(), 0) << c.family;
    const std::string ids = Sql(c.id);
    // One row means two newlines, the header's and the row's; a duplicate would make it three.
    ASSERT_EQ(Count(ids, "\n"), 2) << c.family << ": one row, " << ids;
    // Cuts out the text between the first and the last newline. For "ID_ARTYKULU\n401\n" the first
    // newline is at 11 and the size is 16, so three characters are taken from position 12: 401.
    const std::string id = ids.substr(ids.find('\n') + 1, ids.size() - ids.find('\n') - 2);
    for (int i = 0; i < 2; ++i) {
      const std::string out = Read(dir_ + "/station" + std::to_string(i) + ".txt");
      // Each process must answer the same id on all its 20 lines, whether it inserted the row or
      // found it. The space before and the newline after keep 40 from matching 401.
      EXPECT_EQ(Count(out, " answered " + id + "\n"), 20) << c.family << "\n" << out;
    }
    // Also counts what belongs to the record, such as the article's price joined with its barcode:
    // one article with a doubled price would pass the check above but not this one.
    EXPECT_EQ(Sql(c.count), "count(*)\n1\n") << c.family;
  }
}

TEST_F(Kvhost, SelectReadsContractorsAndCollectorArticles) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // Each row needs at least three entries, because the message below names the source by its
  // third.
  const std::vector<std::vector<std::string>> selects = {
      {"contractors", "--from", "cards"},
      {"contractors", "--from", "orders", "--delivery"},
      {"contractors", "--from", "warehouse-documents"},
      {"contractors", "--from", "sales-documents", "--delivery"},
      {"collector-articles", "--from", "marks"},
      {"collector-articles", "--from", "cards"},
      {"collector-articles", "--from", "cards-packages"},
      {"collector-articles", "--from", "orders"},
      {"collector-articles", "--from", "warehouse-documents"},
      {"collector-articles", "--from", "sales-documents"},
      {"collector-articles", "--from", "production"},
  };
  for (const auto& args : selects) {
    std::vector<std::string> call = {"select"};
    call.insert(call.end(), args.begin(), args.end());
    const Outcome o = Run(call);
    EXPECT_EQ(o.exit, 0) << args[0] << " " << args[2] << "\n" << o.out;
    EXPECT_TRUE(Has(o.out, "== " + args[0] + " answered ")) << o.out;
  }
  EXPECT_EQ(Run({"select", "contractors"}).exit, 1) << "a source is needed";
  // The source marks exists for collector-articles but not for contractors, so each family has to
  // check its own list.
  EXPECT_EQ(Run({"select", "contractors", "--from", "marks"}).exit, 1) << "not a contractor source";
}

TEST_F(Kvhost, RunTakesJsonRecordsAndTellsNumbersByReference) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // An unknown barcode answers 0 and leaves 0 in the number passed by reference, a known one
  // answers 1 and gives the article's id, 2. DCOLL_ISART gives that id as its answer and also
  // drops the leading spaces from the text. A JSON record cut short is refused with its argument's
  // number before the export is called.
  const RunCase cases[] = {
      {{"DCOLL_GETARTID", "5900000000011", "-"}, 1, {"== DCOLL_GETARTID answered 0", "2 *REAL: 0"}},
      {{"ART_GETMODIFIDDATE", "8", "{\"NID_ART\": 1}"}, 0, {"2 ART_PLU: NID_ART=1 ", "NLASTMODDATE="}},
      {{"JED_INSERTUNIT", "{\"NUNIT\": 3, \"CNAME\": \"rolka\"}"}, 0, {"1 ECR_UNIT: NUNIT=3 CNAME=rolka"}},
      {{"JED_INSERTUNIT", "{\"NUNIT\": 3,"}, 1, {"argument 1: a member needs a quoted name and a colon"}},
      {{"KONT_SELECTFROMKART", "0", "1"}, 0, {"== KONT_SELECTFROMKART answered "}},
      {{"DCOLL_GETARTID", "5901230000028", "-"}, 0, {"== DCOLL_GETARTID answered 1", "2 *REAL: 2"}},
      {{"DCOLL_ISART", "  5901230000028"}, 0, {"1 *TEXT+capacity: \"5901230000028\"", "== DCOLL_ISART answered 2"}},
  };
  for (const RunCase& c : cases) ExpectRun(c);
}

}  // namespace

namespace {

// ---- kvhost run FPRNFROMDOCH 2: the background printing of queued receipts

// On the test clock with a script: the demo's queue (6, 1, 5) prints lowest first, a tick each.
TEST_F(Kvhost, RunBackgroundPrintingTicksOnTheTestClock) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // Two ticks on a queue of three: documents 1 and 5 are printed, and 6, the highest number, is
  // still waiting when the button ends the window.
  const Outcome o = Run({"run", "FPRNFROMDOCH", "2", "--script",
                         WriteScript("window FPrnBackgroundWork | timer 2 | button Przerwij\n")});
  EXPECT_EQ(o.exit, 0) << o.out;
  for (const char* told : {"== Windows opened: FPrnBackgroundWork, FXCancelDlg, FXCancelDlg\n",
                           "== Message boxes: none", "Paragon 0001", "Paragon 0002", "== Queued rows left: 1\n",
                           "== FPRNFROMDOCH returns nothing"})
    EXPECT_TRUE(Has(o.out, told)) << told << "\n" << o.out;
  // A printed document leaves the queue, so the row for 6 is the only one left under use 333.
  EXPECT_EQ(Sql("select id from zaznaczone where uzycie = 333"), "id\n6\n");
  // The document table must agree with the queue: 1 and 5 are marked as printed and 6 is not.
  EXPECT_EQ(Sql("select ID_DOKUMENTU_HANDLOWEGO from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO in (1, 5, 6) "
                "and FISKALNY_OK = 1 order by 1"),
            "ID_DOKUMENTU_HANDLOWEGO\n1\n5\n");
}

// On the wall clock without a script: the window once, then each receipt as it prints; a row
// queued meanwhile from another process prints too; Ctrl+C closes the window.
TEST_F(Kvhost, RunBackgroundPrintingOnTheWallClockStopsAtCtrlC) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  const std::string output = dir_ + "/live.txt";
  // Started directly and not through Run, which would wait for an end that comes only with the
  // interrupt. It has its own output file because the Sql calls below write to the shared one.
  kv::testing::KvhostProcess live(KVHOST_PATH, {"--db", db_, "run", "FPRNFROMDOCH", "2"},
                                  {"HOME=" + dir_, "KV_PRINTER_PACE_MS=0"}, output);
  ASSERT_TRUE(live.Started());
  // Asks for the count up to 600 times with a pause of 100 ms, so it waits at least a minute
  // before it gives up. Every question is a kvhost process of its own, which also shows that
  // others can use the database while the window is open.
  const auto queueEmpties = [&] {
    for (int i = 0; i < 600; ++i) {
      if (Sql("select count(*) from zaznaczone where uzycie = 333") == "count(*)\n0\n") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  ASSERT_TRUE(queueEmpties()) << Read(output);
  // Queued only after the first three are gone, so it can be printed only if the window keeps
  // looking for new rows.
  Sql("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 333, 8, 0)");
  ASSERT_TRUE(queueEmpties()) << Read(output);
  live.Interrupt();
  // Ctrl+C counts as closing the window and not as a failure, so the exit code is 0.
  EXPECT_EQ(live.Wait(), 0);
  const std::string out = Read(output);
  EXPECT_EQ(Count(out, "window \"Drukarka fiskalna\" (FPrnBackgroundWork)"), 1) << out;
  // One transmission window for each receipt: three from the demo's queue and one for document 8.
  // The background window is told once and not again at each tick.
  EXPECT_EQ(Count(out, "window \"Drukarki fiskalne - transmisja danych\" (FXCancelDlg)"), 4) << out;
  EXPECT_TRUE(Has(out, "Paragon 0004")) << out;
  EXPECT_TRUE(Has(out, "== Queued rows left: 0\n")) << out;
  EXPECT_EQ(Sql("select FISKALNY_OK from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 8"), "FISKALNY_OK\n1\n");
}

}  // namespace

// The printer list through kvhost run: the export returns at once and kvhost waits for the
// list's thread, which the script drives. A row is chosen by a text it shows, so a row that is
// not listed fails the step.
TEST_F(Kvhost, RunFprnSetupDrivesTheListOnItsThread) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  struct Case {
    const char* name;
    const char* script;
    // A null pointer means that the script must run to its end. Any text, even an empty one, means
    // that the run must fail; the empty one fits every output and so checks only the failure.
    const char* unmet;    // what the run says of a step it could not take, if any
    const char* binding;  // this computer's fiscal-printer binding afterwards
  };
  // The cases share one database and the binding carries over: the first makes printer 12 the
  // default, the second 11, and the other three must leave 11 as it is. Moving a case changes what
  // the ones after it have to expect.
  const Case cases[] = {
      {"EthernetPrinterMadeDefault",
       "window \"FPrn_brw\" | choose LISTA \"IP Adres <192.168.001.010>,6001\" | press F5 | press Esc\n", nullptr,
       "ID_ECR\tP2\n12\t1\n"},
      {"SharedPrinterOfTheSecondWorkstation",
       "window \"FPrn_brw\" | choose LISTA \"RS232 (COM2,  9600)(drukarka zdalna)\" | press F5 | press Esc\n",
       nullptr, "ID_ECR\tP2\n11\t1\n"},
      {"SecondWorkstationsOwnPrinter", "window \"FPrn_brw\" | choose LISTA \"Drukarka KASA2\"\n", "the list has no row",
       "ID_ECR\tP2\n11\t1\n"},
      {"OtherCompanysPrinter", "window \"FPrn_brw\" | choose LISTA \"Drukarka innej firmy\"\n", "the list has no row",
       "ID_ECR\tP2\n11\t1\n"},
      {"StepsLeftOnceTheListIsClosed", "window \"FPrn_brw\" | press Esc\nwindow \"FPrn_upd\" | press Esc\n", "",
       "ID_ECR\tP2\n11\t1\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = Run({"run", "FPRNSETUP", "--script", WriteScript(c.script)});
    // A step that does not fit, or one never reached, fails the run.
    EXPECT_EQ(o.exit, c.unmet ? 1 : 0) << c.name << "\n" << o.out;
    // Compared both ways: the text must be there when a step was missed and must be absent when
    // the script ran through.
    EXPECT_EQ(Has(o.out, "FPRNSETUP: the script was not followed to its end"), c.unmet != nullptr) << c.name;
    EXPECT_TRUE(Has(o.out, "== Windows opened: FPrn_brw\n")) << c.name << "\n" << o.out;
    EXPECT_TRUE(Has(o.out, "== FPRNSETUP returns nothing")) << c.name << "\n" << o.out;
    if (c.unmet) {
      EXPECT_TRUE(Has(o.out, c.unmet)) << c.name << "\n" << o.out;
    }
    // Takes the printer types 200 to 299, both limits of the query being exclusive, and leaves out
    // the two other workstations of the demo. What remains is this computer, so its name need not
    // be known.
    EXPECT_EQ(Sql("select i.ID_ECR, i.P2 from ECRINI i join ECR e on e.ID_ECR = i.ID_ECR where e.ID_TYPU > 199 and "
                  "e.ID_TYPU < 300 and i.NAZWA_KOMPUTERA not in ('KASA2', 'KASA3')"),
              c.binding)
        << c.name;
  }
}

TEST_F(Kvhost, RunFprnUserModeAddsNothing) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  // Counted before the run, so the check does not depend on how many devices the demo has.
  const std::string printers = Sql("select count(*) from ECR");
  const Outcome o = Run({"run", "FPRNUSERMODE", "--script",
                         WriteScript("window \"FPrn_brw\" | press Ins | press F2 | press Esc\n")});
  EXPECT_EQ(o.exit, 0) << o.out;
  EXPECT_TRUE(Has(o.out, "== Windows opened: FPrn_brw\n")) << o.out;
  // The script presses Ins in the list, and in this mode no row may come of it.
  EXPECT_EQ(Sql("select count(*) from ECR"), printers);
}

// Each family printer of the demo, chosen in the list, reaches its family's operations window.
TEST_F(Kvhost, RunFprnSetupReachesEachFamilysOperationsWindow) {
  ASSERT_EQ(Run({"init-db", "--demo"}).exit, 0);
  struct Case {
    const char* printer;
    const char* window;
  };
  // Several models share a window: the four F6 printers lead to one and the three TH printers to
  // another. Each model is listed because the window is found from the chosen printer.
  const Case cases[] = {
      {"Drukarka TM 217", "DlgTM_Menu"}, {"Drukarka F6 204", "DlgF6_Menu"}, {"Drukarka F6 231", "DlgF6_Menu"},
      {"Drukarka F6 255", "DlgF6_Menu"}, {"Drukarka F6 260", "DlgF6_Menu"}, {"Drukarka TH 200", "DlgTH_Menu"},
      {"Drukarka TH 221", "DlgTH_Menu"}, {"Drukarka TH 222", "DlgTH_Menu"},
  };
  for (const Case& c : cases) {
    // Ctrl+O on the chosen row opens the operations window. Both windows are closed by the script,
    // since steps or windows left over would fail the run.
    const Outcome o = Run({"run", "FPRNSETUP", "--script",
                           WriteScript("window \"FPrn_brw\" | choose LISTA \"" + std::string(c.printer) +
                                       "\" | press Ctrl+O\nwindow \"" + c.window +
                                       "\" | press Esc\nwindow \"FPrn_brw\" | press Esc\n")});
    EXPECT_EQ(o.exit, 0) << c.printer << "\n" << o.out;
    // The newline after the name means that no further window may open after the family's own.
    EXPECT_TRUE(Has(o.out, std::string("== Windows opened: FPrn_brw, ") + c.window + "\n")) << c.printer << "\n"
                                                                                             << o.out;
    EXPECT_FALSE(Has(o.out, "user agent:")) << c.printer << "\n" << o.out;
  }
}
