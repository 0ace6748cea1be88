// ART_SELECTALL, ART_GETITEM and ART_CLOSE over 100,000 articles into ECR_PLU and ART_PLU,
// side by side with a yardstick that steps the same count and data statements on a connection
// of its own and fills the same records the same way (VAT rates by its own prepared look-up).
//
// The yardstick here is the database backend itself (same open mode, functions, collation and
// value formatting, by construction); it stays small so that it can give way to the shared
// raw-SQLite yardstick of bench/support.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench/support/bench_warehouse.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "devices/exchange/exchange_records.h"
#include "devices/exchange/exchange_rows.h"
#include "devices/exchange/selection.h"
#include "devices/kvscan.h"
#include "platform/host/sql/connection.h"

namespace {

constexpr int kArticles = 100000;

const kv::bench::BenchWarehouse& TheWarehouse() {
  static kv::bench::BenchWarehouse warehouse(kArticles);
  return warehouse;
}

void SetGlobals() {
  kv::HostGlobals globals;
  globals.ID_FIRMY = 1;
  globals.ID_MAGAZYNU = 1;
  globals.ID_UZYTKOWNIKA = 1;
  kv::SetHostGlobals(globals);
}

void BM_ArtSelectAllGetItem(benchmark::State& state) {
  kv::SetDatabasePath(TheWarehouse().path());
  SetGlobals();
  int64_t rows = 0;
  for (auto _ : state) {
    const int32_t n = ART_SELECTALL();
    if (n < kArticles / 2) {
      state.SkipWithError("count");
      break;
    }
    kv::ECR_PLU plu{};
    kv::ART_PLU art{};
    for (int32_t i = 0; i < n; ++i) rows += ART_GETITEM(&art, &plu);
    ART_CLOSE();
    benchmark::DoNotOptimize(plu);
    benchmark::DoNotOptimize(art);
  }
  state.SetItemsProcessed(rows);
  kv::CloseThreadConnection();
}

// The yardstick: the same statements stepped on a connection of its own, every column read as
// text and converted as the article reader converts it.
class Yardstick {
 public:
  explicit Yardstick(const std::string& path) : db_(kv::sql::OpenSqlite(path)) {}
  bool ok() const { return db_ != nullptr; }

  int64_t Count(const std::string& statement) {
    std::unique_ptr<kv::sql::Cursor> c = db_->Query(statement);
    return c && c->Next() ? kv::ToUlong(c->ColumnText(0)) : 0;
  }

  // The VAT rate of a symbol by its own prepared look-up, as the host's look-up answers it.
  double Vat(std::string_view symbol) {
    const std::string s(symbol);
    if (s == "ZW") return -1;
    if (s == "NP") return -2;
    std::unique_ptr<kv::sql::Cursor> c = db_->Query("select STAWKA from STAWKA_VAT where KOD_VAT = " + kv::SqlText(s));
    return c && c->Next() ? kv::ToReal(c->ColumnText(0)) : 0;
  }

  int64_t ReadAll(const std::string& statement, kv::ART_PLU& art, kv::ECR_PLU& plu) {
    std::unique_ptr<kv::sql::Cursor> c = db_->Query(statement);
    int64_t rows = 0;
    while (c && c->Next()) {
      auto text = [&](int k) { return c->ColumnText(k - 1); };
      art.NID_ART = kv::ToUlong(text(1));
      kv::ToCString(plu.CNAME, text(2));
      plu.NPLU = kv::ToUlong(text(3));
      kv::ToCString(plu.CBARCODE, text(4));
      plu.LPACK = kv::exchange::PackagingFlag(text(5));
      kv::ToCString(art.CVAT_SPRZ, text(6));
      plu.NVAT = Vat(text(6));
      art.NID_KAT = kv::ToUlong(text(7));
      art.NID_CENY = kv::ToUlong(text(8));
      art.NID_JED_SPRZ = kv::ToUlong(text(9));
      art.NID_JED = kv::ToUlong(text(10));
      art.NPURCHASEPRICE = kv::ToReal(text(11));
      plu.NPRICE = plu.LPACK == 1 ? kv::ToReal(text(11)) : kv::ToReal(text(12));
      kv::ToCString(plu.CUNIT, text(13));
      plu.NFLOAT = kv::ToUlong(text(14));
      art.NJED_PRZEL = kv::ToReal(text(15));
      plu.NDEPT = kv::ToUlong(text(16));
      const auto lines = kv::exchange::SplitDescriptionLines(text(18));
      char* const fields[8] = {plu.CDESCLINE1, plu.CDESCLINE2, plu.CDESCLINE3, plu.CDESCLINE4,
                               plu.CDESCLINE5, plu.CDESCLINE6, plu.CDESCLINE7, plu.CDESCLINE8};
      for (std::size_t i = 0; i < lines.size(); ++i) kv::PutCString(fields[i], sizeof plu.CDESCLINE1, lines[i]);
      art.NQUANTITY = kv::ToReal(text(19));
      art.NLASTMODDATE = kv::ToUlong(text(20));
      ++rows;
    }
    return rows;
  }

 private:
  std::unique_ptr<kv::sql::Connection> db_;
};

void BM_Yardstick(benchmark::State& state) {
  SetGlobals();
  Yardstick yardstick(TheWarehouse().path());
  if (!yardstick.ok()) {
    state.SkipWithError("open");
    return;
  }
  kv::exchange::ArticleMember m;
  m.afterUnitRule = "a.ID_MAGAZYNU = 1";
  m.price = kv::exchange::SalesPriceExpression(kv::exchange::HostToday());
  m.packagingKind = "opakowanie";
  const std::string q = kv::exchange::ArticleRowQuery(m);
  const std::string count = kv::Selection::CountOf(q);
  int64_t rows = 0;
  for (auto _ : state) {
    if (yardstick.Count(count) < kArticles / 2) {
      state.SkipWithError("count");
      break;
    }
    kv::ECR_PLU plu{};
    kv::ART_PLU art{};
    rows += yardstick.ReadAll(q, art, plu);
    benchmark::DoNotOptimize(plu);
    benchmark::DoNotOptimize(art);
  }
  state.SetItemsProcessed(rows);
}

BENCHMARK(BM_Yardstick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtSelectAllGetItem)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
