// kvhost demo: the receipt of a demo document that has not been printed yet, on the demo
// database and the simulated printer beside it; --remote prints it as the second workstation
// of the demo data, whose printer kvprinterd serves on a loopback port.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "common/transaction.h"
#include "host/commands.h"
#include "host/host_database.h"
#include "host/host_receipt.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/runtime/thread_connection.h"

extern char** environ;

namespace kv::host {
namespace fs = std::filesystem;

namespace {

// The demo's receipts that are still to be printed, the first one first.
constexpr const char* kUnprintedReceipt =
    "select top 1 d.ID_DOKUMENTU_HANDLOWEGO from DOKUMENT_HANDLOWY d, TYP_DOKUMENTU_HANDLOWEGO t "
    "where t.ID_TYPU = d.ID_TYPU and t.SYGNATURA in ('PA', 'PR') and d.FISKALNY_OK = 0 and d.ZATWIERDZONY = 1 "
    "and d.RODZAJ_DOKUMENTU = 0 and d.SEMAFOR is null and d.ID_FIRMY = 1 order by d.ID_DOKUMENTU_HANDLOWEGO";

// kvprinterd on a free loopback port, for as long as this lives.
class PrinterDaemon {
 public:
  bool Start(const std::string& stateDir, std::string& error) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const std::string program = (exe.parent_path() / "kvprinterd").string();
    int out[2];
    if (::pipe(out) != 0) return error = "cannot start kvprinterd", false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {program, "--listen", "127.0.0.1", "--port", "0", "--state", stateDir};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    while (rc == 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    if (rc != 0) {
      pid_ = -1;
      return error = "cannot start " + program, false;
    }
    const std::size_t colon = line.rfind(':');
    if (colon == std::string::npos) return error = "kvprinterd said: " + line, false;
    port_ = line.substr(colon + 1);
    return true;
  }
  ~PrinterDaemon() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  const std::string& Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::string port_;
};

int Demo(const HostContext& context, bool remote, const std::vector<std::string>& faults) {
  const std::string path = ResolveDatabasePath(context);
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    std::string error;
    if (!CreateDatabase(path, true, error)) {
      std::cerr << error << "\n";
      return 2;
    }
    std::cout << "Created the demo database " << path << "\n";
  } else {
    std::cout << "Demo database " << path << "\n";
  }

  OpenHost(path);
  int64_t id = FirstId(kUnprintedReceipt);
  if (id == 0) {
    std::string number;
    id = FreshCopyOf(hostdb::demo::kReceiptDocumentId, false, number);
    if (id == 0) {
      std::cerr << "Every demo receipt has been printed and no fresh copy could be made.\n";
      CloseHost();
      return 2;
    }
    std::cout << "Every demo receipt has been printed: printing a fresh copy of the first one, " << number << ".\n";
  }

  ReceiptRun run;
  run.ui = context.ui;
  run.documentId = static_cast<int32_t>(id);
  run.faults = faults;
  run.printerState = PrinterStateFor(path);
  PrinterDaemon daemon;
  if (remote) {
    // The second workstation's printer, served on this computer by kvprinterd.
    run.printerState = (fs::path(run.printerState).parent_path() / "printer-remote").string();
    fs::create_directories(run.printerState, ec);
    std::string error;
    if (!daemon.Start(run.printerState, error)) {
      std::cerr << error << "\n";
      CloseHost();
      return 2;
    }
    if (EXECSQL("update ECR set ADRES_IP = '127.0.0.1', NO_MASTER = " + daemon.Port() +
                " where ID_ECR = " + SqlLiteral(hostdb::demo::kRemoteFiscalPrinterId)) != 0) {
      std::cerr << FileError() << "\n";
      CloseHost();
      return 2;
    }
    CLOSESQL();
    run.computerName = hostdb::demo::kRemoteComputerName;
    std::cout << "Workstation " << run.computerName << ", its printer served by kvprinterd on 127.0.0.1:"
              << daemon.Port() << "\n";
  }
  CloseHost();
  std::cout << "\n";
  return RunReceipt(path, run, std::cout, std::cerr);
}

}  // namespace

void AddDemoCommand(CLI::App& app, HostContext& context) {
  CLI::App* demo = app.add_subcommand("demo", "Print the receipt of a demo document on the simulated printer");
  auto remote = std::make_shared<bool>(false);
  demo->add_flag("--remote", *remote, "As the second workstation, through kvprinterd on a loopback port");
  auto faults = std::make_shared<std::vector<std::string>>();
  AddFaultOption(*demo, *faults);
  demo->callback([&context, remote, faults] { context.exitCode = Demo(context, *remote, *faults); });
}

}  // namespace kv::host
