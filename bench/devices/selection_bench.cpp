// Reading 100,000 articles through the selection protocol (count, select, get-item into an
// ECR_PLU) against the yardstick doing the same: the count statement stepped, then the data
// statement stepped and the same record filled with the same conversions.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "bench/support/yardstick.h"
#include "common/krvrun.h"
#include "devices/exchange/exchange_records.h"
#include "devices/exchange/selection.h"

namespace {

// Fills the same five-column article query into one reused record by two routes, run in turn by
// RunRounds. CountOf derives the count statement from kQuery once, and both routes use that text,
// so they count and read the same rows. Either route reports failure unless the count is exactly
// kArticles.
constexpr int kArticles = 100000;
constexpr const char* kQuery =
    "select a.ID_ARTYKULU, a.PLU, a.KOD_KRESKOWY, a.NAZWA, a.CENA_ZAKUPU_BRUTTO "
    "from ARTYKUL a with (nolock) where a.ID_MAGAZYNU = 1";

const kv::bench::BenchWarehouse& TheWarehouse() {
  static kv::bench::BenchWarehouse warehouse(kArticles);
  return warehouse;
}

bool SelectThroughProtocol(const std::string& count) {
  const int32_t n = kv::Selection::Select(count, kQuery);
  if (n != kArticles) return false;
  kv::ECR_PLU plu{};
  for (int32_t i = 0; i < n; ++i) {
    kv::Selection::GetItem([&](const kv::SelectionRow& row) {
      // Columns are numbered from 1 here and from 0 in the yardstick: PLU, second in kQuery, is 2
      // here and Text(1) there. Neither route reads the ID.
      plu.NPLU = row.Ulong(2);
      row.CString(3, plu.CBARCODE);
      row.CString(4, plu.CNAME);
      plu.NPRICE = row.Real(5);
    });
  }
  kv::Selection::Close();
  benchmark::DoNotOptimize(plu);
  return true;
}

bool SelectThroughYardstick(kv::bench::YardstickStatement& count, kv::bench::YardstickStatement& data) {
  if (!count.Step()) return false;
  const uint32_t n = kv::ToUlong(count.Text(0));
  // Steps the count past its row to the end, before the check, because the same statement object
  // is stepped again in the next round.
  while (count.Step()) {
  }
  if (n != static_cast<uint32_t>(kArticles)) return false;
  kv::ECR_PLU plu{};
  while (data.Step()) {
    plu.NPLU = kv::ToUlong(data.Text(1));
    kv::ToCString(plu.CBARCODE, data.Text(2));
    kv::ToCString(plu.CNAME, data.Text(3));
    plu.NPRICE = kv::ToReal(data.Text(4));
  }
  benchmark::DoNotOptimize(plu);
  return true;
}

void BM_SelectGetItemAgainstSqlite(benchmark::State& state) {
  kv::SetDatabasePath(TheWarehouse().path());
  const std::string count = kv::Selection::CountOf(kQuery);
  kv::bench::Yardstick yardstick(TheWarehouse().path());
  // Declared after the yardstick whose connection they use, so both statements are destroyed
  // before it.
  kv::bench::YardstickStatement countStmt(yardstick, count);
  kv::bench::YardstickStatement dataStmt(yardstick, kQuery);
  kv::bench::RunRounds(state, {"selection", [&] { return SelectThroughProtocol(count); }},
                       {"sqlite", [&] { return SelectThroughYardstick(countStmt, dataStmt); }});
  // An iteration counts as one pass of the articles: 15 iterations give 1,500,000 items.
  state.SetItemsProcessed(state.iterations() * kArticles);
  kv::CloseThreadConnection();
}
BENCHMARK(BM_SelectGetItemAgainstSqlite)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
