// Reading a warehouse of 100,000 articles through EXECSQL and the next-row step, every column
// as text, against the yardstick stepping the same statement; and a selection of a million
// rows that a write detaches in the middle, for the memory it takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "bench/support/yardstick.h"
#include "common/krvrun.h"
#include "common/temra_files.h"
#include "platform/host/sql/connection.h"

namespace {

constexpr int kArticles = 100000;
constexpr const char* kStatement = "select * from ARTYKUL with (nolock) where ID_MAGAZYNU = 1";

const kv::bench::BenchWarehouse& TheWarehouse() {
  static kv::bench::BenchWarehouse warehouse(kArticles);
  return warehouse;
}

// Every column of every row, through the runtime.
bool ReadThroughRuntime() {
  if (kv::EXECSQL(kStatement) != 0) return false;
  kv::ResultFile& vax = kv::VAX();
  const int columns = vax.ColumnCount();
  std::size_t bytes = 0;
  int rows = 0;
  while (kv::NextSqlRow()) {
    for (int k = 1; k <= columns; ++k) bytes += vax.Column(k).size();
    ++rows;
  }
  kv::CLOSESQL();
  benchmark::DoNotOptimize(bytes);
  return rows == kArticles;
}

bool ReadThroughYardstick(kv::bench::YardstickStatement& stmt) {
  const int columns = stmt.Columns();
  std::size_t bytes = 0;
  int rows = 0;
  while (stmt.Step()) {
    for (int k = 0; k < columns; ++k) bytes += stmt.Text(k).size();
    ++rows;
  }
  benchmark::DoNotOptimize(bytes);
  return rows == kArticles;
}

void BM_ExecsqlNextRowAgainstSqlite(benchmark::State& state) {
  kv::SetDatabasePath(TheWarehouse().path());
  kv::bench::Yardstick yardstick(TheWarehouse().path());
  kv::bench::YardstickStatement stmt(yardstick, kStatement);
  kv::bench::RunRounds(state, {"runtime", ReadThroughRuntime}, {"sqlite", [&] { return ReadThroughYardstick(stmt); }});
  state.SetItemsProcessed(state.iterations() * kArticles);
  kv::CloseThreadConnection();
}
BENCHMARK(BM_ExecsqlNextRowAgainstSqlite)->Unit(benchmark::kMillisecond)->Iterations(15);

// ---- a million rows detached by a write

constexpr int kMillion = 1000000;

// Resident memory of the process in MB: now, and its peak since the last reset.
double StatusMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024;
  return 0;
}
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_MillionRowsDetachedByAWrite(benchmark::State& state) {
  kv::bench::BenchWarehouse db(0);
  {
    auto setup = kv::sql::OpenSqlite(db.path());
    setup->ExecuteScript(
        "create table WIERSZ (ID integer primary key, NAZWA varchar(40) collate KVHOST, ILOSC real, DATA datetime);"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000) "
        "insert into WIERSZ select i, 'Wiersz numer ' || i, i * 0.5, 45000 + i / 1000.0 from n;"
        "create table ZMIANA (ID integer primary key, ILE integer);");
  }
  kv::SetDatabasePath(db.path());
  auto other = kv::sql::OpenSqlite(db.path());
  double peakMb = 0;
  int64_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeakMemory();
    const double before = StatusMb("VmRSS:");
    state.ResumeTiming();
    if (kv::EXECSQL("select ID, NAZWA, ILOSC, DATA from WIERSZ order by ID") != 0) {
      state.SkipWithError(kv::FileError().c_str());
      break;
    }
    int read = 0;
    std::size_t bytes = 0;
    while (kv::NextSqlRow()) {
      if (++read == kMillion / 2) {
        // Another connection writes, then this thread does: its open selection must let go.
        other->Execute("insert into ZMIANA (ILE) values (1)");
        const bool wrote = kv::VAX1().SetSql("insert into ZMIANA (ILE) values (2)") == 0;
        kv::VAX1().Close();
        if (!wrote) state.SkipWithError(kv::FileError().c_str());
      }
      for (int k = 1; k <= 4; ++k) bytes += kv::VAX().Column(k).size();
    }
    kv::CLOSESQL();
    benchmark::DoNotOptimize(bytes);
    rows += read;
    state.PauseTiming();
    peakMb = std::max(peakMb, StatusMb("VmHWM:") - before);
    state.ResumeTiming();
    if (read != kMillion) state.SkipWithError("rows were lost");
  }
  state.counters["peak_mb"] = peakMb;
  state.SetItemsProcessed(rows);
  kv::CloseThreadConnection();
}
BENCHMARK(BM_MillionRowsDetachedByAWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
