// A 250-line bill through the device object against the simulated printer, pacing off:
// through the local server and through kvprinterd on loopback, in interleaved rounds. CPU is
// the whole process's (the local server's workers included) and, for the remote side,
// kvprinterd's as well.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/support/bench_daemon.h"
#include "bench/support/rounds.h"
#include "fiscal/device/fprn_class.h"
#include "common/decimal.h"
#include "common/text.h"

namespace {

// Prints one 250-item bill through two device objects, a local and a remote one, and compares
// their cost. FreshState empties a folder for each side and names it in process-wide environment
// variables, so its second call replaces the first one's setting and the order of the set-up steps
// matters. The bill and its total are built once and shared, and PrintBill waits for each job to
// end before it goes on.
std::filesystem::path FreshState(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("kvprn-bench-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("KV_PRINTER_STATE", dir.c_str(), 1);
  setenv("KV_PRINTER_PACE_MS", "0", 1);
  return dir;
}

// Polls every 200 microseconds for up to 60 seconds; a timeout and a job that finished with an
// error both give false.
bool Wait(kv::FPrnClass& device) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (device.IsDone() != 1) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return device.Error() == 0;
}

void FillBill(kv::FPrnBillClass& bill) {
  bill.Init(250);
  for (int i = 0; i < 250; ++i) {
    BILL_ITEM item{};
    kv::PutCString(item.CNAME, "Artykuł numer " + std::to_string(i + 1));
    item.NVAT = i % 3 == 0 ? 23 : 8;
    // Prices run from 1.25 to 7.25 and repeat every seven items: i = 8 gives 2.25 and a gross of
    // 4.50 for two.
    item.NPRICE = item.NXPRICE = 1.25 + i % 7;
    item.NQUANTITY = 2;
    item.NBRUTTO = item.NXBRUTTO = kv::RoundAmount(2 * (1.25 + i % 7));
    kv::PutCString(item.CUNIT, "szt");
    bill.Add(item);
  }
}

BILL_TOTAL TotalOf(const kv::FPrnBillClass& bill) {
  kv::Decimal sum;
  // Summed as decimals so that 250 additions gather no binary rounding; the bill from FillBill
  // comes to 2115.00, all of it paid in cash.
  for (uint32_t i = 0; i < bill.M_NCNTITEMS(); ++i) sum += kv::Decimal::FromDouble(bill.M_NADDRESS()[i].NXBRUTTO);
  BILL_TOTAL total{};
  total.NTOTAL = total.NXTOTAL = total.NCASH = sum.ToDouble();
  kv::PutCString(total.CPAYMENT, "gotówka");
  return total;
}

bool PrintBill(kv::FPrnClass& device, kv::FPrnBillClass& bill, const BILL_TOTAL& total) {
  // The chain stops at the first failure, so EndBill is sent only after the opening job finished
  // without error.
  return device.OpenBill(bill) == 1 && Wait(device) && device.EndBill(total) == 1 && Wait(device);
}

void BM_Bill250RemoteAgainstLocal(benchmark::State& state) {
  auto localDir = FreshState("local");
  kv::FPrnClass local;
  local.M_NTYPE = 204;
  // Created before the next FreshState call points KV_PRINTER_STATE at the remote folder.
  const bool localBound = local.Create(0) == 1;
  auto remoteDir = FreshState("remote");
  kv::bench::Daemon daemon(KV_PRINTERD_PATH, remoteDir);
  kv::FPrnClass remote;
  remote.M_NTYPE = 204;
  remote.M_LREMOTEFPRN = 1;
  remote.M_CNETWORKADDRESS = "127.0.0.1";
  remote.M_CENDPOINT = daemon.Port();
  if (!localBound || remote.Create(0) != 1) {
    state.SkipWithError("bind failed");
    return;
  }
  kv::FPrnBillClass bill;
  FillBill(bill);
  const BILL_TOTAL total = TotalOf(bill);
  const pid_t server = daemon.Pid();
  kv::bench::RunRounds(
      state,
      {"remote", [&] { return PrintBill(remote, bill, total); },
       [server] { return kv::bench::ProcessCpuSeconds() + kv::bench::ProcessCpuSeconds(server); }},
      {"local", [&] { return PrintBill(local, bill, total); }});
  // 500 is the 250 items printed once by each side.
  state.SetItemsProcessed(state.iterations() * 500);
  local.Delete();
  remote.Delete();
  std::filesystem::remove_all(localDir);
  std::filesystem::remove_all(remoteDir);
}
BENCHMARK(BM_Bill250RemoteAgainstLocal)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
