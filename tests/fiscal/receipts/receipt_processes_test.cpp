// The stored-document receipt across real processes: the built kvhost on a temporary demo
// database, its printer state beside the database. A kvhost killed between the print and the
// write-back, and two workstations of one user printing the same document at the same moment.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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

extern char** environ;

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

// One kvhost run, started and not waited for.
class KvhostRun {
 public:
  KvhostRun(const std::string& db, std::vector<std::string> args, const fs::path& output, const std::string& pace) {
    args.insert(args.begin(), {KVHOST_PATH, "--db", db});
    std::vector<std::string> env = {"HOME=" + fs::path(db).parent_path().string(), "KV_PRINTER_PACE_MS=" + pace};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool dropped = false;
      for (const char* drop : {"HOME=", "KV_PRINTER_", "KORVEL_DB=", "XDG_DATA_HOME=", "CLIENTNAME="})
        dropped = dropped || entry.rfind(drop, 0) == 0;
      if (!dropped) env.push_back(entry);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~KvhostRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  KvhostRun(const KvhostRun&) = delete;
  KvhostRun& operator=(const KvhostRun&) = delete;

  bool Started() const { return pid_ > 0; }
  void Kill() { ::kill(pid_, SIGKILL); }
  // The exit code; -1 when killed.
  int Wait() {
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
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
      // Paced, so that each receipt is still printing when the other desk comes.
      KvhostRun a(db_, {"receipt", "1", "--user", "2", "--computer", "KASA-A", "--script", cashier}, Output("a"), "5");
      KvhostRun b(db_, {"receipt", "1", "--user", "2", "--computer", "KASA-B", "--script", cashier}, Output("b"), "5");
      exits[0] = a.Wait();
      exits[1] = b.Wait();
    }
    const std::string out[2] = {Read(Output("a")), Read(Output("b"))};
    ASSERT_EQ(ReceiptsInThePrinter(), before + 1) << out[0] << out[1];
    const int winner = exits[0] == 0 ? 0 : 1;
    EXPECT_EQ(exits[winner], 0) << out[winner];
    EXPECT_EQ(exits[1 - winner], 1) << out[1 - winner];
    EXPECT_TRUE(Has(out[1 - winner], kLockedBox)) << out[1 - winner];
    EXPECT_TRUE(Has(out[1 - winner], "== Printed: nothing")) << out[1 - winner];
    EXPECT_TRUE(Has(out[winner], "== FISKALNY_OK: 1")) << out[winner];
    if (::testing::Test::HasFailure()) break;
    Sql("update DOKUMENT_HANDLOWY set FISKALNY_OK = 0 where ID_DOKUMENTU_HANDLOWEGO = 1");
  }
}

}  // namespace
}  // namespace kv
