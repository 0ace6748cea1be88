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

// SQLite itself, on the statement the runtime runs. The host collation is only declared by the
// columns; a plain one stands in for it (the scan compares no texts).
void BM_RawSqlite(benchmark::State& state) {
  const kv::sql::Translation translation = kv::sql::TranslateToSqlite(kStatement);
  if (!translation.ok() || translation.statements.size() != 1) {
    state.SkipWithError("translation");
    return;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(TheWarehouse().path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    state.SkipWithError("open");
    sqlite3_close(db);
    return;
  }
  sqlite3_create_collation(db, kv::sql::kHostCollation, SQLITE_UTF8, nullptr,
                           [](void*, int n1, const void* a, int n2, const void* b) {
                             const int c = std::memcmp(a, b, static_cast<std::size_t>(std::min(n1, n2)));
                             return c != 0 ? c : n1 - n2;
                           });
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, translation.statements[0].sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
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
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecsqlNextRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
