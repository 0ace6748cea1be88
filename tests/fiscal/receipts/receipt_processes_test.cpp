// The stored-document receipt across real processes: the built kvhost on a temporary demo
// database, its printer state beside the database. A kvhost killed between the print and the
// write-back, and two workstations of one user printing the same document at the same moment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/sql/connection.h"
#include "platform/printer/sim/printer.h"
#include "tests/support/kvhost_process.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLockedBox = "Korvel: Ostrzeżenie: Dokument jest niezatwierdzony - brak możliwości fiskalizacji";
constexpr const char* kAlreadyPrintedBox = "Korvel: Pytanie: Do tego dokumentu drukowano już paragon fiskalny";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One kvhost run on the database, started and not waited for.
class KvhostRun : public testing::KvhostProcess {
 public:
  KvhostRun(const std::string& db, std::vector<std::string> args, const fs::path& output, const std::string& pace)
      : KvhostProcess(KVHOST_PATH, WithDatabase(db, std::move(args)),
                      {"HOME=" + fs::path(db).parent_path().string(), "KV_PRINTER_PACE_MS=" + pace}, output.string()) {}

 private:
  static std::vector<std::string> WithDatabase(const std::string& db, std::vector<std::string> args) {
    args.insert(args.begin(), {"--db", db});
    return args;
  }
};

class ReceiptProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvreceipts-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    db_ = (dir_ / "demo.db").string();
    ASSERT_EQ(Run({"init-db", "--demo"}), 0) << Read(Output());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path Output(const std::string& name = "output") const { return dir_ / (name + ".txt"); }
  int Run(std::vector<std::string> args, const std::string& name = "output") {
    KvhostRun run(db_, std::move(args), Output(name), "0");
    return run.Wait();
  }
  std::string Sql(const std::string& statement) {
    Run({"sql", statement}, "sql");
    return Read(Output("sql"));
  }
  std::string Script(const std::string& name, const std::string& text) {
    const fs::path file = dir_ / (name + ".script");
    std::ofstream(file) << text;
    return file.string();
  }
  fs::path PrinterState() const { return dir_ / "printer"; }
  // Closed receipts in the printer's memory; none before its first use.
  int ReceiptsInThePrinter() const {
    if (!fs::exists(printer::StateFile(PrinterState()))) return 0;
    return static_cast<int>(printer::ReadDevice(PrinterState(), "T243-C1").receipts);
  }
  int CallsOf(const std::string& op) const {
    int n = 0;
    for (const printer::LoggedCall& call : printer::ReadCallLog(PrinterState())) n += call.op == op;
    return n;
  }

  fs::path dir_;
  std::string db_;
};

// Another connection holds the database's write lock for as long as it lives.
class WriteLock {
 public:
  explicit WriteLock(const std::string& db) : db_(sql::OpenSqlite(db)) {
    held_ = db_ && db_->ExecuteScript("begin immediate");
  }
  ~WriteLock() {
    if (held_) db_->ExecuteScript("rollback");
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool Held() const { return held_; }

 private:
  std::unique_ptr<sql::Connection> db_;
  bool held_ = false;
};

// kvhost is killed after the receipt printed, while its final update waits for the database
// (another connection holds it); started again, its reconcile tells the receipt printed from
// the record and the printer's counter, writes it back, and asks before any reprint.
TEST_F(ReceiptProcesses, KvhostKilledBeforeTheWriteBackIsWrittenBackWhenStartedAgain) {
  fs::create_directories(PrinterState());
  std::ofstream(PrinterState() / "printer.conf") << "slow=end_bill:300\n";
  const int before = ReceiptsInThePrinter();
  {
    KvhostRun run(db_, {"receipt", "1"}, Output("killed"), "0");
    ASSERT_TRUE(run.Started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (CallsOf("end_bill") == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The end of the bill is being printed, slowly: the database is taken before its write-back.
    WriteLock lock(db_);
    ASSERT_TRUE(lock.Held());
    while (ReceiptsInThePrinter() == before && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(ReceiptsInThePrinter(), before + 1) << Read(Output("killed"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the final update waits for the lock
    run.Kill();
    EXPECT_EQ(run.Wait(), -1);
  }
  std::ofstream(PrinterState() / "printer.conf") << "";
  EXPECT_TRUE(Has(Sql("select FISKALNY_OK, SEMAFOR, FLAGA_STANU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1"),
                  "0\t1\t2"))
      << "killed before the write-back, the lock still taken";

  EXPECT_EQ(Run({"receipt", "1", "--script", Script("nie", "box \"Korvel: Pytanie\" | answer Nie\n")}, "again"), 1);
  const std::string again = Read(Output("again"));
  EXPECT_TRUE(Has(again, kAlreadyPrintedBox)) << again;
  EXPECT_TRUE(Has(again, "== FISKALNY_OK: 1")) << again;
  EXPECT_TRUE(Has(again, "== Printed: nothing")) << again;
  EXPECT_EQ(ReceiptsInThePrinter(), before + 1) << "no second receipt";
  EXPECT_TRUE(Has(Sql("select FISKALNY_OK, ifnull(SEMAFOR, 'NULL'), FLAGA_STANU from DOKUMENT_HANDLOWY where "
                      "ID_DOKUMENTU_HANDLOWEGO = 1"),
                  "1\tNULL\t0"));
}

// One user at two workstations prints the same document at the same moment, again and again:
// one of them prints it, the other is refused by the lock and told so.
TEST_F(ReceiptProcesses, SameUserAtTwoWorkstationsPrintsADocumentOnce) {
  Sql("insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values ('KASA-A', 1, 1), ('KASA-B', 1, 1)");
  // User 2 pays without the change window: the only box either desk can meet is the lock's.
  const std::string cashier = Script("desk", "box \"Korvel: Ostrzeżenie\" | answer OK\n");
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const int before = ReceiptsInThePrinter();
    int exits[2];
    {
      // Paced, so that each receipt is still printing when the other desk comes, also on a
      // loaded machine where one process starts well after the other.
      KvhostRun a(db_, {"receipt", "1", "--user", "2", "--computer", "KASA-A", "--script", cashier}, Output("a"), "15");
      KvhostRun b(db_, {"receipt", "1", "--user", "2", "--computer", "KASA-B", "--script", cashier}, Output("b"), "15");
      exits[0] = a.Wait();
      exits[1] = b.Wait();
    }
    const std::string out[2] = {Read(Output("a")), Read(Output("b"))};
    ASSERT_EQ(ReceiptsInThePrinter(), before + 1) << out[0] << out[1];
    const int winner = exits[0] == 0 ? 0 : 1;
    EXPECT_EQ(exits[winner], 0) << out[winner];
    EXPECT_EQ(exits[1 - winner], 1) << out[1 - winner];
    // The printer is shared: the other desk's journal may show the winner's receipt printing, so
    // the printer's memory above is what proves the loser printed nothing.
    EXPECT_TRUE(Has(out[1 - winner], kLockedBox)) << out[1 - winner];
    EXPECT_TRUE(Has(out[winner], "== FISKALNY_OK: 1")) << out[winner];
    if (::testing::Test::HasFailure()) break;
    Sql("update DOKUMENT_HANDLOWY set FISKALNY_OK = 0 where ID_DOKUMENTU_HANDLOWEGO = 1");
  }
}

}  // namespace
}  // namespace kv
