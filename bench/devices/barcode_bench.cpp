// GETBARCODEINFO over 10,000 article codes with an appended quantity (each a look-up of the
// article's PLU), and over the plain article codes, against SQLite stepping the same look-up
// prepared once: what decoding every code of a collector's upload costs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "devices/kvscan.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"

namespace {

// Turns every barcode of one generated database into a PLU, once through the runtime and once
// through a bare prepared statement. The database is built on the first call of TheWarehouse,
// whose constructor also loads the list of codes that both routes then loop over. Decode counts
// the hits and fails the run on a miss when a suffix was added; the bare route only sums the PLUs
// it finds.
constexpr int kArticles = 10000;

// The demo warehouse of kArticles articles in a temporary folder, and their barcodes.
class Warehouse {
 public:
  Warehouse() {
    char pattern[] = "/tmp/kvbarcode-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    path_ = dir_ + "/host.db";
    kv::hostdb::RegisterHostObjects();
    {
      // The inner scope closes the seeding connection before the runtime is pointed at the same
      // file.
      std::unique_ptr<kv::sql::Connection> db = kv::sql::OpenSqlite(path_);
      kv::hostdb::DemoOptions options;
      options.articleCount = kArticles;
      options.secondWarehouseShare = 0;
      options.documents = false;
      std::string error;
      // The schema must exist before the data goes in. If the open failed, neither step runs and
      // the message ends after its prefix.
      if (!db || !kv::hostdb::ApplySchema(*db, error) || !kv::hostdb::GenerateDemoData(*db, options, error))
        throw std::runtime_error("demo data: " + error);
    }
    kv::SetDatabasePath(path_);
    kv::HostGlobals g;
    g.ID_FIRMY = 1;
    g.ID_MAGAZYNU = 1;
    g.ID_UZYTKOWNIKA = 1;
    kv::SetHostGlobals(g);
    kv::EXECSQL("select KOD_KRESKOWY from ARTYKUL where ID_MAGAZYNU = 1 order by ID_ARTYKULU");
    while (kv::NextSqlRow()) codes_.emplace_back(kv::VAX().Column(1));
    kv::CLOSESQL();
    // The minimum keeps resize from padding a short list with empty codes.
    codes_.resize(std::min<std::size_t>(codes_.size(), kArticles));
  }
  Warehouse(const Warehouse&) = delete;
  Warehouse& operator=(const Warehouse&) = delete;
  ~Warehouse() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }
  const std::vector<std::string>& codes() const { return codes_; }

 private:
  std::string dir_, path_;
  std::vector<std::string> codes_;
};

const Warehouse& TheWarehouse() {
  static Warehouse warehouse;
  return warehouse;
}

void Decode(benchmark::State& state, const char* suffix) {
  const Warehouse& w = TheWarehouse();
  kv::SetDatabasePath(w.path());
  int64_t codes = 0;
  uint32_t found = 0;
  for (auto _ : state) {
    for (const std::string& code : w.codes()) {
      // Zeroed for each code, because memcpy brings no terminator and strcat needs one. Code and
      // suffix together may take at most 31 characters: 13 digits plus "01" take 15.
      char buffer[32] = {};
      std::memcpy(buffer, code.data(), code.size());
      std::strcat(buffer, suffix);
      kv::BARCODE_INFO info{};
      GETBARCODEINFO(buffer, sizeof buffer, &info);
      found += info.NPLU > 0 ? 1 : 0;
      ++codes;
    }
  }
  if (*suffix && found != codes) state.SkipWithError("an article's code was not found");
  state.SetItemsProcessed(codes);
}

void BM_GetBarcodeInfoWithQuantity(benchmark::State& state) { Decode(state, "01"); }
void BM_GetBarcodeInfoArticleCode(benchmark::State& state) { Decode(state, ""); }

// SQLite itself: the same look-up prepared once on a bare connection, bound and stepped per
// code. The host collation is only declared by the columns; a plain one stands in for it.
void BM_RawSqliteLookUp(benchmark::State& state) {
  const Warehouse& w = TheWarehouse();
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_open_v2(w.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    state.SkipWithError("open");
    sqlite3_close(db);
    return;
  }
  // Must be registered before the prepare, which fails on a column whose collation is unknown.
  // Equal prefixes are decided by length: "590" against "5901" gives 3 - 4 = -1, so the shorter
  // sorts first.
  sqlite3_create_collation(db, "KVHOST", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
    const int c = std::memcmp(a, b, static_cast<std::size_t>(std::min(n1, n2)));
    return c != 0 ? c : n1 - n2;
  });
  const char* query =
      "select a.PLU from kod_kreskowy k, artykul a where k.id_artykulu = a.id_artykulu and  k.id_magazynu=1 and "
      "k.kod_kreskowy=?";
  if (sqlite3_prepare_v2(db, query, -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  int64_t codes = 0;
  int64_t plu = 0;
  for (auto _ : state) {
    for (const std::string& code : w.codes()) {
      // SQLITE_STATIC makes SQLite keep the pointer without copying; the codes live in the static
      // warehouse and outlast the step.
      sqlite3_bind_text(stmt, 1, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
      if (sqlite3_step(stmt) == SQLITE_ROW) plu += sqlite3_column_int64(stmt, 0);
      // Without the reset, the next bind on this statement would be refused.
      sqlite3_reset(stmt);
      ++codes;
    }
  }
  benchmark::DoNotOptimize(plu);
  // Finalized first, since sqlite3_close refuses a connection that still has statements.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.SetItemsProcessed(codes);
}

BENCHMARK(BM_RawSqliteLookUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetBarcodeInfoWithQuantity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetBarcodeInfoArticleCode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
