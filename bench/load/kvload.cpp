// kvload: kvprinterd on loopback serving 50 remote workstations at once, each a process with a
// printer of its own printing receipts, while 16 threads of the host runtime run selections
// and write-backs on a demo database; for LOAD_SECONDS (60 by default).
//
// It prints receipts per second, the p99 time of a printer job, the errors, and the memory
// (RSS) of kvprinterd and of this process at the start, after the warm-up and at the end; then
// checks the printers' memory: every receipt started is there once or was cancelled, and no
// bill is left open. It exits 1 on any error, any receipt lost or doubled, or a growth of
// memory from the warm-up to the end beyond kMaxGrowthMiB.
//   kvload [--keep]        (--keep leaves the temporary folder for a look; see Base() for where)
//   kvload --workstation N --port P --seconds S --out FILE   (one workstation; run by kvload)
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/load/host_load.h"
#include "bench/load/workstation.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"
#include "platform/printer/sim/db.h"
#include "platform/printer/sim/printer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kv::load::HostFigures;

constexpr int kArticles = 2000;
// Steady state: after the warm-up neither process may grow by more than this.
constexpr long kMaxGrowthMiB = 16;

// A whole number above zero from the environment, else the default.
int Setting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  const int n = v && *v ? std::atoi(v) : fallback;
  return n > 0 ? n : fallback;
}

// Milliseconds from the environment, zero allowed, else the default.
std::chrono::milliseconds Millis(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return std::chrono::milliseconds(v && *v ? std::max(0, std::atoi(v)) : fallback);
}

// What runs, and for how long: LOAD_SECONDS; LOAD_WORKSTATIONS and LOAD_HOST_THREADS for a
// smaller try; a host thread's pause after each selection (LOAD_HOST_PAUSE_MS) and how far
// apart its rounds of write-backs start (LOAD_WRITEBACK_MS). Both 0 by default: each thread
// selects and writes back without a break.
struct Plan {
  int seconds = Setting("LOAD_SECONDS", 60);
  int workstations = Setting("LOAD_WORKSTATIONS", 50);
  int hostThreads = Setting("LOAD_HOST_THREADS", 16);
  kv::load::HostPace pace{Millis("LOAD_HOST_PAUSE_MS", 0), Millis("LOAD_WRITEBACK_MS", 0)};
  int Warmup() const { return std::max(1, seconds / 6); }
};

// The resident memory of a process, in KiB; 0 when it cannot be read.
long RssKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// A child process, its standard output read through a pipe when asked; ended by SIGTERM when
// it is still running as this goes.
class Child {
 public:
  Child(const std::vector<std::string>& args, bool readOutput) {
    int out[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readOutput) {
      if (::pipe(out) != 0) throw std::runtime_error("pipe");
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      posix_spawn_file_actions_addclose(&actions, out[0]);
    }
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (readOutput) {
      ::close(out[1]);
      output_ = out[0];
    }
    if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
  }
  ~Child() {
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      Wait();
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  std::string Line() {
    std::string line;
    char c;
    while (::read(output_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  void Terminate() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  // The exit status, -1 when it did not exit by itself.
  int Wait() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// Where the databases go: LOAD_DIR, else the temporary folder, on the disk as a shop's are.
fs::path Base() {
  if (const char* dir = std::getenv("LOAD_DIR"); dir && *dir) return dir;
  return fs::temp_directory_path();
}

// A temporary folder, removed at the end unless kept.
class Folder {
 public:
  Folder() {
    std::string pattern = (Base() / "kvload-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    if (!keep_) fs::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& path() const { return path_; }
  void Keep() { keep_ = true; }

 private:
  fs::path path_;
  bool keep_ = false;
};

void CreateDatabase(const fs::path& file) {
  kv::hostdb::RegisterHostObjects();
  std::unique_ptr<kv::sql::Connection> db = kv::sql::OpenSqlite(file.string());
  std::string error;
  kv::hostdb::DemoOptions options;
  options.articleCount = kArticles;
  options.secondWarehouseShare = 0;
  options.documents = false;
  if (!db || !kv::hostdb::ApplySchema(*db, error) || !kv::hostdb::GenerateDemoData(*db, options, error))
    throw std::runtime_error("demo database: " + error);
}

struct Memory {
  long printerd = 0;
  long self = 0;
};

Memory Sample(pid_t printerd) { return {RssKiB(printerd), RssKiB(::getpid())}; }

// What the workstations wrote, all of them together.
struct Outcomes {
  std::vector<long> jobMicros;
  std::map<std::string, std::string> receipts;  // number -> printed, cancelled or failed
  std::vector<std::string> errors;
  int unfinished = 0;  // workstations without their "done"
};

void ReadResults(const fs::path& file, Outcomes& all) {
  std::ifstream in(file);
  std::string line;
  bool done = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "job") {
      long us = 0;
      words >> us;
      all.jobMicros.push_back(us);
    } else if (kind == "receipt") {
      std::string number, outcome;
      words >> number >> outcome;
      all.receipts[number] = outcome;
    } else if (kind == "error") {
      all.errors.push_back(file.filename().string() + ": " + line.substr(6));
    } else if (kind == "done") {
      done = true;
    }
  }
  if (!done) ++all.unfinished;
}

// What the printers' memory says of the receipts started.
struct Check {
  long inMemory = 0;
  long lost = 0;
  long doubled = 0;
  long cancelled = 0;
  std::vector<std::string> problems;  // the first few

  void Problem(const std::string& text) {
    if (problems.size() < 10) problems.push_back(text);
  }
};

Check CheckPrinters(const fs::path& stateDir, int workstations, const Outcomes& outcomes) {
  Check check;
  kv::printer::Db db(kv::printer::StateFile(stateDir));
  std::map<std::string, long> copies;  // system number -> receipts in memory
  std::map<std::string, long> perPrinter;
  kv::printer::Stmt q = db.Prepare("SELECT key, system_no FROM receipt");
  while (q.Step()) {
    ++copies[q.Text(1)];
    ++perPrinter[q.Text(0)];
  }
  for (const auto& [number, count] : copies) {
    check.inMemory += count;
    if (count > 1) {
      ++check.doubled;
      check.Problem(number + " is in the printer's memory " + std::to_string(count) + " times");
    }
    if (!outcomes.receipts.count(number)) {
      ++check.doubled;
      check.Problem(number + " is in the printer's memory, but no workstation started it");
    }
  }
  for (const auto& [number, outcome] : outcomes.receipts) {
    const long count = copies.count(number) ? copies.at(number) : 0;
    if (outcome == "cancelled" && count == 0) ++check.cancelled;
    else if (outcome == "cancelled" || (outcome == "printed" && count == 0)) {
      ++check.lost;
      check.Problem(number + " " + outcome + ", " + std::to_string(count) + " in memory");
    } else if (outcome == "failed" && count == 0) {
      ++check.cancelled;  // its bill was cancelled after the failure, unless still open below
    }
  }
  for (int ws = 1; ws <= workstations; ++ws) {
    const std::string key = kv::load::PrinterKeyOf(ws);
    const kv::printer::DeviceSnapshot device = kv::printer::ReadDevice(stateDir, key);
    if (device.billOpen) {
      ++check.lost;
      check.Problem(key + " has a bill left open");
    }
    if (device.receipts != perPrinter[key]) {
      check.Problem(key + " counted " + std::to_string(device.receipts) + " receipts, its memory holds " +
                    std::to_string(perPrinter[key]));
      ++check.lost;
    }
  }
  return check;
}

long Percentile(std::vector<long> values, double p) {
  if (values.empty()) return 0;
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
  return values[at];
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

int RunLoad(bool keep) {
  const Plan plan;
  const int seconds = plan.seconds;
  const int warmup = plan.Warmup();
  Folder folder;
  if (keep) folder.Keep();
  const fs::path state = folder.path() / "printer";
  fs::create_directories(state);
  std::ofstream(state / "printer.conf") << "pace_ms=0\n";
  ::unsetenv("KV_PRINTER_FAULTS");
  ::unsetenv("KV_PRINTER_TOKEN");
  ::setenv("KV_PRINTER_PACE_MS", "0", 1);
  ::setenv("KV_PRINTER_TIMEOUT_MS", "30000", 1);
  const fs::path database = folder.path() / "host.db";
  CreateDatabase(database);

  Child printerd({KV_PRINTERD_PATH, "--port", "0", "--state", state.string()}, true);
  const std::string banner = printerd.Line();
  const size_t colon = banner.rfind(':');
  if (colon == std::string::npos) throw std::runtime_error("kvprinterd said: " + banner);
  const std::string port = banner.substr(colon + 1);
  std::printf("kvload: %d workstations on kvprinterd port %s; %d host threads, %ld ms between selections, "
              "write-backs every %ld ms; %d s (warm-up %d s)\n",
              plan.workstations, port.c_str(), plan.hostThreads, static_cast<long>(plan.pace.pause.count()),
              static_cast<long>(plan.pace.writeBackEvery.count()), seconds, warmup);

  const auto started = std::chrono::steady_clock::now();
  const Memory atStart = Sample(printerd.Pid());
  std::vector<std::unique_ptr<Child>> workstations;
  for (int ws = 1; ws <= plan.workstations; ++ws)
    workstations.push_back(std::make_unique<Child>(
        std::vector<std::string>{"/proc/self/exe", "--workstation", std::to_string(ws), "--port", port, "--seconds",
                                 std::to_string(seconds), "--out",
                                 (folder.path() / ("ws-" + std::to_string(ws) + ".txt")).string()},
        false));
  kv::load::HostLoad host(database.string(), plan.hostThreads, plan.pace);
  host.Start();
  std::this_thread::sleep_until(started + std::chrono::seconds(warmup));
  const Memory afterWarmup = Sample(printerd.Pid());
  std::this_thread::sleep_until(started + std::chrono::seconds(seconds));
  const Memory atEnd = Sample(printerd.Pid());
  const HostFigures figures = host.Stop();
  int workstationFailures = 0;
  for (auto& w : workstations) workstationFailures += w->Wait() != 0;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  printerd.Terminate();
  const int printerdExit = printerd.Wait();

  Outcomes outcomes;
  for (int ws = 1; ws <= plan.workstations; ++ws)
    ReadResults(folder.path() / ("ws-" + std::to_string(ws) + ".txt"), outcomes);
  const Check check = CheckPrinters(state, plan.workstations, outcomes);

  const long errors = static_cast<long>(outcomes.errors.size()) + figures.errors + workstationFailures +
                      outcomes.unfinished + (printerdExit != 0);
  const long printerdGrowth = atEnd.printerd - afterWarmup.printerd;
  const long selfGrowth = atEnd.self - afterWarmup.self;
  std::printf("receipts: %ld in the printers' memory, %.1f per second; %ld cancelled; %zu started\n",
              check.inMemory, static_cast<double>(check.inMemory) / elapsed, check.cancelled,
              outcomes.receipts.size());
  std::printf("jobs: %zu, p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", outcomes.jobMicros.size(),
              Percentile(outcomes.jobMicros, 0.5) / 1000.0, Percentile(outcomes.jobMicros, 0.99) / 1000.0,
              Percentile(outcomes.jobMicros, 1.0) / 1000.0);
  std::printf("host: %ld selections (%ld rows), %ld write-backs, %.1f selections and %.1f write-backs per second\n",
              static_cast<long>(figures.selections), static_cast<long>(figures.rows),
              static_cast<long>(figures.writeBacks), static_cast<double>(figures.selections) / elapsed,
              static_cast<double>(figures.writeBacks) / elapsed);
  std::printf("errors: %ld (jobs %zu, host %ld, workstations %d, unfinished %d, kvprinterd exit %d)\n", errors,
              outcomes.errors.size(), static_cast<long>(figures.errors), workstationFailures, outcomes.unfinished,
              printerdExit);
  std::printf("lost: %ld, doubled: %ld\n", check.lost, check.doubled);
  std::printf("memory MiB (start / after warm-up / end): kvprinterd %.1f / %.1f / %.1f, kvload %.1f / %.1f / %.1f; "
              "growth after warm-up %+.1f and %+.1f (bound %ld)\n",
              MiB(atStart.printerd), MiB(afterWarmup.printerd), MiB(atEnd.printerd), MiB(atStart.self),
              MiB(afterWarmup.self), MiB(atEnd.self), MiB(printerdGrowth), MiB(selfGrowth), kMaxGrowthMiB);
  for (size_t i = 0; i < outcomes.errors.size() && i < 10; ++i) std::printf("  job error: %s\n", outcomes.errors[i].c_str());
  for (const std::string& t : figures.errorTexts) std::printf("  host error: %s\n", t.c_str());
  for (const std::string& p : check.problems) std::printf("  printer memory: %s\n", p.c_str());

  const bool grew = printerdGrowth > kMaxGrowthMiB * 1024 || selfGrowth > kMaxGrowthMiB * 1024;
  const bool ok = errors == 0 && check.lost == 0 && check.doubled == 0 && !grew && check.inMemory > 0;
  if (!ok) {
    folder.Keep();
    std::printf("kvload: FAILED; its files are in %s\n", folder.path().c_str());
  }
  return ok ? 0 : 1;
}

int RunOneWorkstation(int argc, char** argv) {
  kv::load::WorkstationOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--workstation") options.number = std::atoi(value.c_str());
    else if (name == "--port") options.port = value;
    else if (name == "--seconds") options.seconds = std::atoi(value.c_str());
    else if (name == "--out") options.out = value;
  }
  return kv::load::RunWorkstation(options);
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  try {
    if (argc > 1 && std::string(argv[1]) == "--workstation") return RunOneWorkstation(argc, argv);
    return RunLoad(argc > 1 && std::string(argv[1]) == "--keep");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvload: %s\n", e.what());
    return 1;
  }
}
