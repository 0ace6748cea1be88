// kvhost demo: the receipt of a demo document that has not been printed yet, on the demo
// database and the simulated printer beside it; --remote prints it as the second workstation
// of the demo data, whose printer kvprinterd serves on a loopback port. --workstations N runs
// a shop: N kvhost processes as N computers of one server database, each with its printer,
// printing fresh copies of a demo receipt at once, and then the check that every document was
// fiscalized once and every receipt printed is recorded on its document.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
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
#include "platform/host/sql/connection.h"
#include "platform/printer/sim/printer.h"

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

// ---- a shop of several workstations on one server database ----

// The cashier of a workstation: user 2, who pays without the change window, so the one box a
// desk may meet is the lock's, when another desk prints the same document.
constexpr const char* kWorkstationCashier = "box \"Korvel: Ostrzeżenie\" | answer OK\n";
constexpr const char* kLockedBox = "Dokument jest niezatwierdzony - brak możliwości fiskalizacji";
// The simulator's device of a workstation's printer: type 243 on its first port.
constexpr const char* kWorkstationPrinterKey = "T243-C1";

// The documents of one shop run: fresh copies of a demo receipt, ids first to last.
struct DocumentRange {
  int64_t first = 0;
  int64_t last = 0;
};

std::string InRange(const DocumentRange& range) {
  return "ID_DOKUMENTU_HANDLOWEGO between " + SqlLiteral(range.first) + " and " + SqlLiteral(range.last);
}

bool ParseRange(const std::string& text, DocumentRange& range) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  try {
    range.first = std::stoll(text.substr(0, colon));
    range.last = std::stoll(text.substr(colon + 1));
  } catch (const std::exception&) {
    return false;
  }
  return range.first > 0 && range.first <= range.last;
}

// The run's documents no workstation has printed or taken yet, by id.
std::vector<int64_t> Unprinted(const DocumentRange& range, const std::set<int64_t>& givenUp) {
  std::vector<int64_t> ids;
  if (EXECSQL("select ID_DOKUMENTU_HANDLOWEGO from DOKUMENT_HANDLOWY where " + InRange(range) +
              " and FISKALNY_OK = 0 and SEMAFOR is null order by ID_DOKUMENTU_HANDLOWEGO") == 0)
    while (NextSqlRow()) {
      const int64_t id = std::stoll(std::string(VAX().Column(1)));
      if (!givenUp.count(id)) ids.push_back(id);
    }
  CLOSESQL();
  return ids;
}

// The message boxes and errors of a receipt that did not print, on one line.
std::string WhyNotPrinted(const std::string& out, const std::string& err) {
  std::string why;
  auto add = [&why](const std::string& line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) why += (why.empty() ? "" : "; ") + line.substr(start);
  };
  std::istringstream told(out);
  std::string line;
  bool boxes = false;
  while (std::getline(told, line)) {
    if (line.rfind("== ", 0) == 0)
      boxes = line.rfind("== Message boxes:", 0) == 0;
    else if (boxes)
      add(line);
  }
  std::istringstream errors(err);
  while (std::getline(errors, line)) add(line);
  return why.empty() ? "no reason told" : why;
}

// One computer of the shop (a child of kvhost demo --workstations): prints the run's documents
// until none is left, starting at its own share of them so that the desks rarely meet, and
// tells a line per document.
int WorkstationLoop(const HostContext& context, const std::string& name, int slot, int count,
                    const DocumentRange& range) {
  const std::string path = ResolveDatabasePath(context);
  const char* state = std::getenv("KV_PRINTER_STATE");
  if (!state || !*state) {
    std::cerr << "A workstation needs its printer's state folder (KV_PRINTER_STATE)\n";
    return 2;
  }
  const std::string script = (fs::path(state) / "cashier.script").string();
  std::ofstream(script) << kWorkstationCashier;
  std::set<int64_t> givenUp;
  int printed = 0;
  for (;;) {
    OpenHost(path);
    const std::vector<int64_t> ids = Unprinted(range, givenUp);
    CloseHost();
    if (ids.empty()) break;
    const std::size_t pick = std::min(ids.size() - 1, ids.size() * static_cast<std::size_t>(slot) /
                                                          static_cast<std::size_t>(std::max(count, 1)));
    ReceiptRun run;
    run.documentId = static_cast<int32_t>(ids[pick]);
    run.user = static_cast<int32_t>(hostdb::demo::kCashierUserId);
    run.computerName = name;
    run.printerState = state;
    run.scriptFile = script;
    run.ui = "text";
    std::ostringstream out, err;
    const int code = RunReceipt(path, run, out, err);
    OpenHost(path);
    const std::string number = DocumentField("NUMER", run.documentId);
    const std::string receipt = DocumentField("NUMER_PARAGONU", run.documentId);
    const bool fiscal = DocumentField("FISKALNY_OK", run.documentId) == "1";
    CloseHost();
    std::cout << name << ": document " << run.documentId << " " << number << ": ";
    if (code == 0 && fiscal) {
      std::cout << "receipt " << receipt << "\n";
      ++printed;
    } else if (out.str().find(kLockedBox) != std::string::npos) {
      std::cout << "taken by another workstation\n";
    } else {
      std::cout << "not printed: " << WhyNotPrinted(out.str(), err.str()) << "\n";
      givenUp.insert(run.documentId);
    }
    std::cout.flush();
  }
  std::cout << name << ": " << printed << " receipts printed\n";
  return 0;
}

// A kvhost child with its output in a file, waited for by the parent.
class ChildProcess {
 public:
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& output) {
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const bool overridden = std::any_of(env.begin(), env.end(), [&entry](const std::string& set) {
        return entry.compare(0, set.find('=') + 1, set, 0, set.find('=') + 1) == 0;
      });
      if (!overridden) environment.push_back(entry);
    }
    std::vector<std::string> argv = args;
    std::vector<char*> argp, envp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }
  // The exit code; -1 when it did not end by itself.
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~ChildProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    Wait();
  }

 private:
  pid_t pid_ = -1;
};

// A workstation of the run as the parent keeps it.
struct Workstation {
  hostdb::DemoWorkstation desk;
  std::string printerState;
  std::string output;
  int64_t receiptsBefore = 0;
  std::unique_ptr<PrinterDaemon> daemon;
};

int64_t ReceiptsInPrinter(const std::string& state) {
  return printer::ReadDevice(state, kWorkstationPrinterKey).receipts;
}

// The number a receipt was given in its cash desk's sequence: PAR/<desk>/<n>/<year>.
std::optional<int64_t> ReceiptSequence(const std::string& receipt) {
  static const std::regex kNumber(R"(^PAR/\d+/(\d+)/\d+$)");
  std::smatch m;
  if (!std::regex_match(receipt, m, kNumber)) return std::nullopt;
  return std::stoll(m[1].str());
}

// What a workstation told it printed, in its order: document and receipt number.
std::vector<std::pair<int64_t, std::string>> PrintedBy(const std::string& output) {
  static const std::regex kLine(R"(^[^:]+: document (\d+) .*: receipt (\S+)$)");
  std::vector<std::pair<int64_t, std::string>> printed;
  std::ifstream in(output);
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, kLine)) printed.emplace_back(std::stoll(m[1].str()), m[2].str());
  return printed;
}

// After the run: no document fiscalized twice, every receipt a printer printed recorded on the
// document its workstation printed it for, receipt numbers distinct and rising per printer,
// every document of the run printed. The faults found, one a line; none when it holds.
std::vector<std::string> CheckShop(const std::vector<Workstation>& desks, const DocumentRange& range) {
  std::vector<std::string> faults;
  std::map<int64_t, std::string> printedOn;  // document -> workstation
  std::set<std::string> receipts;
  for (const Workstation& w : desks) {
    const auto printed = PrintedBy(w.output);
    const int64_t inPrinter = ReceiptsInPrinter(w.printerState) - w.receiptsBefore;
    if (inPrinter != static_cast<int64_t>(printed.size()))
      faults.push_back(w.desk.computerName + ": its printer printed " + std::to_string(inPrinter) +
                       " receipts, the workstation told " + std::to_string(printed.size()));
    std::optional<int64_t> previous;
    for (const auto& [id, receipt] : printed) {
      if (auto [it, fresh] = printedOn.emplace(id, w.desk.computerName); !fresh)
        faults.push_back("document " + std::to_string(id) + " fiscalized twice: on " + it->second + " and " +
                         w.desk.computerName);
      if (!receipts.insert(receipt).second) faults.push_back("receipt number " + receipt + " given twice");
      const std::optional<int64_t> sequence = ReceiptSequence(receipt);
      if (!sequence)
        faults.push_back("document " + std::to_string(id) + ": no receipt number recorded (" + receipt + ")");
      else if (previous && *sequence <= *previous)
        faults.push_back(w.desk.computerName + ": receipt " + receipt + " after a higher number");
      if (sequence) previous = sequence;
    }
  }
  if (EXECSQL("select ID_DOKUMENTU_HANDLOWEGO, FISKALNY_OK, NUMER_PARAGONU from DOKUMENT_HANDLOWY where " +
              InRange(range) + " order by ID_DOKUMENTU_HANDLOWEGO") != 0) {
    faults.push_back("the documents cannot be read: " + FileError());
    return faults;
  }
  std::vector<std::string> recordFaults;
  while (NextSqlRow()) {
    const int64_t id = std::stoll(std::string(VAX().Column(1)));
    const bool fiscal = std::string(VAX().Column(2)) == "1";
    const std::string receipt(VAX().Column(3));
    const bool told = printedOn.count(id) > 0;
    if (told && !fiscal) recordFaults.push_back("document " + std::to_string(id) + ": printed, not recorded as fiscal");
    if (!told && fiscal) recordFaults.push_back("document " + std::to_string(id) + ": fiscal, no workstation printed it");
    if (!told && !fiscal) recordFaults.push_back("document " + std::to_string(id) + ": not printed");
  }
  CLOSESQL();
  faults.insert(faults.end(), recordFaults.begin(), recordFaults.end());
  return faults;
}

// The run's documents: fresh approved copies of the demo receipt.
bool MakeDocuments(int count, DocumentRange& range) {
  for (int k = 0; k < count; ++k) {
    std::string number;
    const int64_t id = FreshCopyOf(hostdb::demo::kReceiptDocumentId, false, number);
    if (id == 0) return false;
    if (k == 0) range.first = id;
    range.last = id;
  }
  return true;
}

// The demo data on the server, loaded when the database has no host schema yet.
bool EnsureShopDatabase(const std::string& path, std::string& error) {
  std::unique_ptr<sql::Connection> db = sql::OpenDatabase(path, &error);
  if (!db) {
    error = "Cannot reach the database " + path + ": " + error;
    return false;
  }
  if (db->Query("select count(*) from FIRMA")) return true;
  db.reset();
  if (!CreateDatabase(path, true, error)) return false;
  std::cout << "Created the demo data in " << path << "\n";
  return true;
}

int Workstations(const HostContext& context, int count, bool remote, int documents) {
  const std::string path = ResolveDatabasePath(context);
  if (!sql::IsPostgresAddress(path)) {
    std::cerr << "kvhost demo --workstations runs on a database server that every workstation shares: give --db "
                 "postgresql://...\n";
    return 2;
  }
  std::string error;
  if (!EnsureShopDatabase(path, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  const fs::path folder = fs::path(HostGlobalsFor(path).LOCALPATH) / "workstations";
  std::vector<Workstation> desks(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    Workstation& w = desks[static_cast<std::size_t>(n - 1)];
    w.desk = hostdb::DemoWorkstationOf(n);
    w.printerState = (folder / w.desk.computerName).string();
    w.output = (folder / (w.desk.computerName + ".txt")).string();
    std::error_code ec;
    fs::create_directories(w.printerState, ec);
    if (remote) {
      w.daemon = std::make_unique<PrinterDaemon>();
      if (!w.daemon->Start(w.printerState, error)) {
        std::cerr << error << "\n";
        return 2;
      }
      w.desk.printerAddress = "127.0.0.1";
      w.desk.printerPort = std::stoi(w.daemon->Port());
    }
  }
  {
    std::vector<hostdb::DemoWorkstation> rows;
    for (const Workstation& w : desks) rows.push_back(w.desk);
    std::unique_ptr<sql::Connection> db = sql::OpenDatabase(path, &error);
    if (!db || !hostdb::AddDemoWorkstations(*db, rows, error)) {
      std::cerr << "Cannot add the workstations: " << error << "\n";
      return 2;
    }
  }
  OpenHost(path);
  DocumentRange range;
  const bool made = MakeDocuments(documents, range);
  CloseHost();
  if (!made) {
    std::cerr << "The documents of the run cannot be made.\n";
    return 2;
  }
  std::cout << count << " workstations print documents " << range.first << " to " << range.last << " of " << path
            << "\n";

  std::error_code ec;
  const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
  std::vector<ChildProcess> children(desks.size());
  for (std::size_t k = 0; k < desks.size(); ++k) {
    Workstation& w = desks[k];
    w.receiptsBefore = ReceiptsInPrinter(w.printerState);
    const std::vector<std::string> args = {self, "--db", path, "--ui", "text", "demo", "--as-workstation",
                                           w.desk.computerName, "--slot", std::to_string(k), "--workstations",
                                           std::to_string(count), "--range",
                                           std::to_string(range.first) + ":" + std::to_string(range.last)};
    if (!children[k].Start(args, {"KV_PRINTER_STATE=" + w.printerState}, w.output)) {
      std::cerr << "Cannot start the workstation " << w.desk.computerName << "\n";
      return 2;
    }
  }
  bool ended = true;
  for (ChildProcess& child : children) ended = child.Wait() == 0 && ended;
  for (Workstation& w : desks) w.daemon.reset();  // the printers' states are complete

  for (const Workstation& w : desks) {
    std::cout << "\n== Workstation " << w.desk.computerName << ", its printer "
              << (remote ? "served by kvprinterd on 127.0.0.1:" + std::to_string(w.desk.printerPort)
                         : std::string("on its own port"))
              << "\n";
    std::ifstream in(w.output);
    std::cout << in.rdbuf();
  }
  OpenHost(path);
  std::vector<std::string> faults = CheckShop(desks, range);
  CloseHost();
  if (!ended) faults.insert(faults.begin(), "a workstation did not end its run");
  std::cout << "\n== Check: " << (range.last - range.first + 1) << " documents on " << count << " workstations\n";
  for (const std::string& fault : faults) std::cout << "   " << fault << "\n";
  std::cout << (faults.empty() ? "   every document fiscalized once, every receipt recorded on its document\n"
                               : "   the check failed\n");
  return faults.empty() ? 0 : 1;
}

}  // namespace

void AddDemoCommand(CLI::App& app, HostContext& context) {
  CLI::App* demo = app.add_subcommand("demo", "Print the receipt of a demo document on the simulated printer");
  auto remote = std::make_shared<bool>(false);
  demo->add_flag("--remote", *remote,
                 "As the second workstation, through kvprinterd on a loopback port; with --workstations, every "
                 "workstation's printer served by a kvprinterd of its own");
  auto workstations = std::make_shared<int>(0);
  demo->add_option("--workstations", *workstations,
                   "Run N workstations at once, each a kvhost process with its own printer, printing receipts of "
                   "one shared database; needs --db postgresql://... (a SQLite file is refused)")
      ->check(CLI::Range(1, 99));
  auto documents = std::make_shared<int>(0);
  demo->add_option("--documents", *documents, "With --workstations: how many documents they print (default 5 each)")
      ->check(CLI::Range(1, 100000));
  // A workstation of a --workstations run, as its parent starts it.
  auto asWorkstation = std::make_shared<std::string>();
  auto slot = std::make_shared<int>(0);
  auto range = std::make_shared<std::string>();
  demo->add_option("--as-workstation", *asWorkstation)->group("");
  demo->add_option("--slot", *slot)->group("");
  demo->add_option("--range", *range)->group("");
  auto faults = std::make_shared<std::vector<std::string>>();
  AddFaultOption(*demo, *faults);
  demo->callback([&context, remote, faults, workstations, documents, asWorkstation, slot, range] {
    if (!asWorkstation->empty()) {
      DocumentRange own;
      if (!ParseRange(*range, own)) {
        std::cerr << "--as-workstation needs --range FIRST:LAST\n";
        context.exitCode = 2;
        return;
      }
      context.exitCode = WorkstationLoop(context, *asWorkstation, *slot, *workstations, own);
    } else if (*workstations > 0) {
      context.exitCode = Workstations(context, *workstations, *remote, *documents > 0 ? *documents : 5 * *workstations);
    } else {
      context.exitCode = Demo(context, *remote, *faults);
    }
  });
}

}  // namespace kv::host
