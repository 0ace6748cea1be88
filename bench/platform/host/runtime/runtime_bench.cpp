// Reading a warehouse of 100,000 articles through EXECSQL and the next-row step, against the
// same translated statement stepped with SQLite itself; both read every column as text.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/support/bench_warehouse.h"
#include "common/krvrun.h"
#include "common/temra_files.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"
#include "platform/host/sql/translator.h"

namespace {

constexpr int kArticles = 100000;
constexpr const char* kStatement = "select * from ARTYKUL with (nolock) where ID_MAGAZYNU = 1";

const kv::bench::BenchWarehouse& TheWarehouse() {
  static kv::bench::BenchWarehouse warehouse(kArticles);
  return warehouse;
}

void BM_ExecsqlNextRow(benchmark::State& state) {
  kv::SetDatabasePath(TheWarehouse().path());
  kv::ResultFile& vax = kv::VAX();
  int64_t rows = 0;
  for (auto _ : state) {
    if (kv::EXECSQL(kStatement) != 0) {
      state.SkipWithError(kv::FileError().c_str());
      break;
    }
    const int columns = vax.ColumnCount();
    std::size_t bytes = 0;
    while (kv::NextSqlRow()) {
      for (int k = 1; k <= columns; ++k) bytes += vax.Column(k).size();
      ++rows;
    }
    kv::CLOSESQL();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(rows);
  kv::CloseThreadConnection();
}

// SQLite itself, on the statement the runtime runs (the scan compares no texts).
void BM_RawSqlite(benchmark::State& state) {
  const kv::bench::RawStatement raw(TheWarehouse().path(), kStatement);
  if (!raw.error().empty()) {
    state.SkipWithError(raw.error().c_str());
    return;
  }
  sqlite3_stmt* stmt = raw.get();
  int64_t rows = 0;
  for (auto _ : state) {
    const int columns = sqlite3_column_count(stmt);
    std::size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int k = 0; k < columns; ++k) {
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, k));
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, k));
      }
      ++rows;
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(rows);
}

BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecsqlNextRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
