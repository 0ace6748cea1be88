// ART_INSERTPLU for 10,000 articles into a warehouse of 100,000: first as new articles, then as
// updates of the same ones. The yardstick steps the very statements the export sent (taken
// from the runtime's statement log on a copy of the warehouse), in the same transactions, on
// bare SQLite; for the CALL of the index procedure it runs the procedure's own queries.
//
// Counters: the sides' CPU per pass of 10,000 articles (<side>_ms), their ratio; per article
// divide by 10,000.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "bench/support/yardstick.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/text.h"
#include "devices/exchange/exchange_records.h"
#include "devices/kvscan.h"

namespace {

constexpr int kWarehouse = 100000;
constexpr int kArticles = 10000;

const kv::bench::BenchWarehouse& TheWarehouse() {
  static kv::bench::BenchWarehouse warehouse(kWarehouse);
  return warehouse;
}

// A copy of the warehouse's file for one side, so that each side grows its own.
std::string CopyOf(const std::string& name) {
  const std::string path = std::filesystem::path(TheWarehouse().path()).parent_path() / (name + ".db");
  std::filesystem::copy_file(TheWarehouse().path(), path, std::filesystem::copy_options::overwrite_existing);
  return path;
}

void SetGlobals() {
  kv::HostGlobals globals;
  globals.ID_FIRMY = 1;
  globals.ID_MAGAZYNU = 1;
  globals.ID_UZYTKOWNIKA = 1;
  kv::SetHostGlobals(globals);
}

struct Article {
  kv::ART_PLU art{};
  kv::ECR_PLU plu{};
};

// 10,000 articles of PLUs from base on, with barcodes of their own; price by the round.
std::vector<Article> Articles(uint32_t base, int round) {
  std::vector<Article> out(kArticles);
  for (int i = 0; i < kArticles; ++i) {
    Article& a = out[static_cast<std::size_t>(i)];
    a.plu.NPLU = base + static_cast<uint32_t>(i);
    kv::PutCString(a.plu.CBARCODE, "29" + std::to_string(1000000000 + a.plu.NPLU));
    kv::PutCString(a.plu.CNAME, "Towar z kasy " + std::to_string(a.plu.NPLU));
    a.plu.NVAT = 23;
    a.plu.NPRICE = 1 + (i % 100) / 10.0 + round / 100.0;
    a.art.NID_KAT = 1;
    a.art.NID_JED = 1;
    a.art.NID_CENY = 1;
  }
  return out;
}

bool WriteAll(std::vector<Article>& articles) {
  for (Article& a : articles)
    if (ART_INSERTPLU(&a.art, &a.plu) == 0) return false;
  return true;
}

using Pass = std::vector<std::vector<std::string>>;  // the statements of each article's call

// The statements each article's export sent, pass after pass, on a scratch copy that goes the
// way the measured side goes: the inserts of every round's new PLUs, or one insert pass and
// then the update passes.
std::vector<Pass> Recorded(bool asUpdates, int rounds, uint32_t base) {
  kv::SetDatabasePath(CopyOf("recording"));
  std::vector<Pass> passes;
  for (int r = 0; r <= rounds; ++r) {
    std::vector<Article> articles = Articles(asUpdates ? base : base + static_cast<uint32_t>(r) * kArticles, r);
    Pass sent;
    for (Article& a : articles) {
      kv::ClearStatementLog();
      kv::EnableStatementLog(true);
      ART_INSERTPLU(&a.art, &a.plu);
      kv::EnableStatementLog(false);
      sent.push_back(kv::StatementLog());
    }
    passes.push_back(std::move(sent));
  }
  kv::ClearStatementLog();
  kv::CloseThreadConnection();
  return passes;
}

// Bare SQLite stepping host statements: translated once per text, prepared and stepped to the
// end, each column read as text.
class Replay {
 public:
  explicit Replay(const std::string& path) : yardstick_(path) {}

  bool Exec(const std::string& hostSql) {
    auto it = translated_.find(hostSql);
    if (it == translated_.end()) {
      const kv::sql::Translation t = kv::sql::TranslateToSqlite(hostSql);
      if (!t.ok()) return false;
      std::vector<std::string> texts;
      for (const auto& s : t.statements) texts.push_back(s.sql);
      it = translated_.emplace(hostSql, std::move(texts)).first;
    }
    for (const std::string& text : it->second)
      if (!Step(text)) return false;
    return true;
  }

  // The index procedure's queries for an article of category 1 with an empty index.
  bool IndexProcedure() {
    const char* const counter = "'INDEKS/INDEKS_KATALOGOWY/1/######'";
    return Step("select MASKA_I_KATALOG, MASKA_I_HANDL from KATEGORIA_ARTYKULU where ID_KATEGORII = 1") &&
           Step(std::string("select WARTOSC from LICZNIK where NAZWA = ") + counter) &&
           Step(std::string("update LICZNIK set WARTOSC = WARTOSC + 1 where NAZWA = ") + counter) &&
           Step(std::string("select WARTOSC from LICZNIK where NAZWA = ") + counter) &&
           Step("select count(*) from ARTYKUL where ID_MAGAZYNU = 1 and INDEKS_KATALOGOWY = '999999'");
  }

  bool Article(const std::vector<std::string>& statements) {
    bool own = true;  // the transaction is ours unless the log shows the export's
    for (const std::string& s : statements)
      if (s.rfind("BEGIN", 0) == 0 || s.rfind("SAVEPOINT", 0) == 0) own = false;
    if (own && !Step("BEGIN IMMEDIATE")) return false;
    for (const std::string& s : statements) {
      const bool ok = s.rfind("CALL WX_NadajIndeksKatalogowy", 0) == 0 ? IndexProcedure() : Exec(s);
      if (!ok) return false;
    }
    return !own || Step("COMMIT");
  }

 private:
  bool Step(const std::string& text) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(yardstick_.db(), text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return false;
    int rc = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
      for (int k = 0; k < sqlite3_column_count(stmt); ++k) benchmark::DoNotOptimize(sqlite3_column_text(stmt, k));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
  }

  kv::bench::Yardstick yardstick_;
  std::map<std::string, std::vector<std::string>> translated_;
};

constexpr int kRounds = 4;

// Pass 0 writes the articles new on both sides; the measured rounds then write further new
// ones, or the same ones again as updates.
void Compare(benchmark::State& state, bool asUpdates) {
  SetGlobals();
  constexpr uint32_t kBase = 500000;
  const std::vector<Pass> recorded = Recorded(asUpdates, kRounds, kBase);
  kv::SetDatabasePath(CopyOf("ours"));
  Replay replay(CopyOf("yardstick"));
  std::vector<Article> first = Articles(kBase, 0);
  bool ready = WriteAll(first);
  for (const auto& article : recorded[0]) ready = ready && replay.Article(article);
  if (!ready) {
    state.SkipWithError("the first pass");
    return;
  }
  int oursRound = 0;
  int sqliteRound = 0;
  kv::bench::Side ours{"ours", [&] {
                         ++oursRound;
                         std::vector<Article> articles =
                             Articles(asUpdates ? kBase : kBase + static_cast<uint32_t>(oursRound) * kArticles,
                                      oursRound);
                         return WriteAll(articles);
                       }};
  kv::bench::Side yardstick{"sqlite", [&] {
                              for (const auto& article : recorded[static_cast<std::size_t>(++sqliteRound)])
                                if (!replay.Article(article)) return false;
                              return true;
                            }};
  kv::bench::RunRounds(state, ours, yardstick);
  state.counters["statements_per_article"] = static_cast<double>(recorded[1].front().size());
  kv::CloseThreadConnection();
}

void BM_InsertPluNew(benchmark::State& state) { Compare(state, false); }
void BM_InsertPluUpdates(benchmark::State& state) { Compare(state, true); }

BENCHMARK(BM_InsertPluNew)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertPluUpdates)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
