// A 250-line bill through the device object against the simulated printer, pacing off:
// through the local server, and through kvprinterd on loopback.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fiscal/device/fprn_class.h"
#include "common/decimal.h"
#include "common/text.h"

extern char** environ;

namespace {

std::filesystem::path FreshState(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("kvprn-bench-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("KV_PRINTER_STATE", dir.c_str(), 1);
  setenv("KV_PRINTER_PACE_MS", "0", 1);
  return dir;
}

// kvprinterd on a free port for the length of one benchmark.
class Daemon {
 public:
  explicit Daemon(const std::filesystem::path& state) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string path = KV_PRINTERD_PATH, port = "0", stateArg = state.string();
    std::string p1 = "--port", p2 = "--state";
    char* argv[] = {path.data(), p1.data(), port.data(), p2.data(), stateArg.data(), nullptr};
    posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out[0]);
    port_ = line.substr(line.rfind(':') + 1);
  }
  ~Daemon() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::string port_;
};

bool Wait(kv::FPrnClass& device) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (device.IsDone() != 1) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return device.Error() == 0;
}

void RunBills(benchmark::State& state, kv::FPrnClass& device) {
  if (device.Create(0) != 1) {
    state.SkipWithError("bind failed");
    return;
  }
  kv::FPrnBillClass bill;
  bill.Init(250);
  kv::Decimal sum;
  for (int i = 0; i < 250; ++i) {
    BILL_ITEM item{};
    kv::PutCString(item.CNAME, "Artykuł numer " + std::to_string(i + 1));
    item.NVAT = i % 3 == 0 ? 23 : 8;
    item.NPRICE = item.NXPRICE = 1.25 + i % 7;
    item.NQUANTITY = 2;
    item.NBRUTTO = item.NXBRUTTO = kv::RoundAmount(2 * (1.25 + i % 7));
    kv::PutCString(item.CUNIT, "szt");
    bill.Add(item);
    sum += kv::Decimal::FromDouble(item.NXBRUTTO);
  }
  BILL_TOTAL total{};
  total.NTOTAL = total.NXTOTAL = total.NCASH = sum.ToDouble();
  kv::PutCString(total.CPAYMENT, "gotówka");
  for (auto _ : state) {
    if (device.OpenBill(bill) != 1 || !Wait(device) || device.EndBill(total) != 1 || !Wait(device)) {
      state.SkipWithError(device.ErrMsg().c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 250);
  device.Delete();
}

void BM_Bill250Local(benchmark::State& state) {
  auto dir = FreshState("local");
  kv::FPrnClass device;
  device.M_NTYPE = 204;
  RunBills(state, device);
  std::filesystem::remove_all(dir);
}

void BM_Bill250Loopback(benchmark::State& state) {
  auto dir = FreshState("remote");
  Daemon daemon(dir);
  kv::FPrnClass device;
  device.M_NTYPE = 204;
  device.M_LREMOTEFPRN = 1;
  device.M_CNETWORKADDRESS = "127.0.0.1";
  device.M_CENDPOINT = daemon.Port();
  RunBills(state, device);
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_Bill250Local)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bill250Loopback)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
