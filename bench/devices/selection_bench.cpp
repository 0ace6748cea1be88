// Reading 100,000 articles through the selection protocol (count, select, get-item into an
// ECR_PLU) against SQLite stepping the same translated data statement and filling the same
// record.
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
#include "devices/exchange/exchange_records.h"
#include "devices/exchange/selection.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"
#include "platform/host/sql/translator.h"

namespace {

constexpr int kArticles = 100000;
constexpr const char* kQuery =
    "select a.ID_ARTYKULU, a.PLU, a.KOD_KRESKOWY, a.NAZWA, a.CENA_ZAKUPU_BRUTTO "
    "from ARTYKUL a with (nolock) where a.ID_MAGAZYNU = 1";

const kv::bench::BenchWarehouse& TheWarehouse() {
  static kv::bench::BenchWarehouse warehouse(kArticles);
  return warehouse;
}

void BM_SelectGetItem(benchmark::State& state) {
  kv::SetDatabasePath(TheWarehouse().path());
  const std::string count = kv::Selection::CountOf(kQuery);
  int64_t rows = 0;
  for (auto _ : state) {
    const int32_t n = kv::Selection::Select(count, kQuery);
    if (n != kArticles) {
      state.SkipWithError("count");
      break;
    }
    kv::ECR_PLU plu{};
    for (int32_t i = 0; i < n; ++i) {
      kv::Selection::GetItem([&](const kv::SelectionRow& row) {
        plu.NPLU = row.Ulong(2);
        row.CString(3, plu.CBARCODE);
        row.CString(4, plu.CNAME);
        plu.NPRICE = row.Real(5);
      });
      ++rows;
    }
    kv::Selection::Close();
    benchmark::DoNotOptimize(plu);
  }
  state.SetItemsProcessed(rows);
  kv::CloseThreadConnection();
}

// SQLite itself on the statement the runtime runs, filling the record the same way.
void BM_RawSqlite(benchmark::State& state) {
  const kv::bench::RawStatement raw(TheWarehouse().path(), kQuery);
  if (!raw.error().empty()) {
    state.SkipWithError(raw.error().c_str());
    return;
  }
  sqlite3_stmt* stmt = raw.get();
  auto text = [&](int k) {
    return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, k)),
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt, k)));
  };
  int64_t rows = 0;
  for (auto _ : state) {
    kv::ECR_PLU plu{};
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      plu.NPLU = kv::ToUlong(text(1));
      kv::ToCString(plu.CBARCODE, text(2));
      kv::ToCString(plu.CNAME, text(3));
      plu.NPRICE = kv::ToReal(text(4));
      ++rows;
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(plu);
  }
  state.SetItemsProcessed(rows);
}

BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectGetItem)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
