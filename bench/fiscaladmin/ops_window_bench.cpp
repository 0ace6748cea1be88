// Opening the CDF operations window on a warehouse of 100,000 articles and marking them all
// through its popup menu, side by side with raw SQLite doing what the window asks of the
// database: stepping the article selection in the window's order, reading the articles'
// blocking values, and inserting the same mark rows in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "bench/support/yardstick.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscaladmin/windows/ops_window.h"
#include "platform/host/runtime/thread_connection.h"
#include "platform/toolkit/session.h"

namespace {

// Doubles as the highest article id in the raw loop, which counts ids from 1 up to it.
constexpr int kArticles = 100000;
// Both sides run this same statement, and its 305 has to match the value in the raw insert, or old
// marks would survive into the next round.
constexpr const char* kClearMarks = "delete from zaznaczone where uzycie = 305";
constexpr const char* kArticleRows =
    "select a.ID_ARTYKULU, a.PLU, a.KOD_KRESKOWY, a.NAZWA, a.RODZAJ, a.STAN, a.INDEKS_KATALOGOWY, "
    "a.INDEKS_HANDLOWY from ARTYKUL a where a.ID_MAGAZYNU = 1 order by a.NAZWA, a.ID_ARTYKULU";
constexpr const char* kBlocking = "select ID_ARTYKULU, isnull(SEMAFOR, 0) from ARTYKUL where ID_MAGAZYNU = 1";

void SetGlobals(const std::string& dir) {
  kv::HostGlobals g;
  g.ID_FIRMY = 1;
  g.ID_MAGAZYNU = 1;
  g.ID_UZYTKOWNIKA = 1;
  g.LOCALPATH = dir;
  g.PATH_INI = dir + "/korvel.ini";
  kv::SetHostGlobals(g);
}

// EXECSQL gives 0 on success. The result is taken before CLOSESQL, which runs after a failed
// statement too.
bool Exec(const std::string& statement) {
  const bool ok = kv::EXECSQL(statement) == 0;
  kv::CLOSESQL();
  return ok;
}

// The window opened, every article marked through the popup (the demo's blocked article
// answered), the window closed.
bool OpenAndMarkAll(kv::tk::Session& session, kv::FPrnClass& device) {
  // Each round starts without marks, whichever side ran before it.
  if (!Exec(kClearMarks)) return false;
  // The script has to be queued before OpenDeviceOperations, because its steps are what drive the
  // window and finally close it with Esc.
  session.Add(kv::tk::Script()
                  .Window("DlgCDF_Menu")
                  .Tab("Korvel - asortyment")
                  .RightClick("ARTYKULY", 1)
                  .Menu("Zaznacz wszystko")
                  .Box("Korvel: Ostrzeżenie")
                  .Answer("OK")
                  .Window("DlgCDF_Menu")
                  .Press("Esc"));
  kv::OpenDeviceOperations(device);
  // A round counts as done only if the script was used up, so a window that closed early fails it.
  return session.ScriptDone();
}

// The same work on the raw handle.
bool RawSelectAndMark(const kv::bench::Yardstick& yardstick, kv::bench::YardstickStatement& rows,
                      kv::bench::YardstickStatement& blocking) {
  sqlite3* db = yardstick.db();
  if (sqlite3_exec(db, kClearMarks, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  // Summing the text lengths and handing the total to DoNotOptimize keeps the compiler from
  // dropping the column reads.
  size_t bytes = 0;
  while (rows.Step())
    for (int k = 0; k < rows.Columns(); ++k) bytes += rows.Text(k).size();
  while (blocking.Step()) bytes += blocking.Text(1).size();
  benchmark::DoNotOptimize(bytes);
  sqlite3_stmt* insert = nullptr;
  // ?1 stands twice but is bound once per article. With the marks cleared above, the "not exists"
  // test lets each id through, so it costs a lookup and the loop offers 99,999 rows: 100,000 less
  // the blocked one.
  if (sqlite3_prepare_v2(db,
                         "insert into zaznaczone (id_sesji, uzycie, id, ilosc) select 1, 305, ?1, 0 where not exists "
                         "(select 1 from zaznaczone where id_sesji = 1 and uzycie = 305 and id = ?1)",
                         -1, &insert, nullptr) != SQLITE_OK)
    return false;
  // Taking the write lock up front and committing once spares a commit for each row.
  sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
  for (int id = 1; id <= kArticles; ++id) {
    if (id == 20) continue;  // the blocked article
    sqlite3_bind_int(insert, 1, id);
    sqlite3_step(insert);
    // A stepped statement must be reset before the next id can be bound to it.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  return sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void BM_OpenAndMarkAll(benchmark::State& state) {
  kv::bench::BenchWarehouse warehouse(kArticles);
  // The folder part of the path: "/tmp/x/host.db" would give "/tmp/x".
  const std::string dir = warehouse.path().substr(0, warehouse.path().rfind('/'));
  kv::SetDatabasePath(warehouse.path());
  SetGlobals(dir);
  // Static, so that the addresses given to kvfprnInit stay valid after this function returns and
  // when the library calls it again.
  static kv::ErrorClass hostError;
  static kv::IniClass hostIni;
  kvfprnInit(&hostError, &hostIni);
  kv::TableFile& ecr = kv::ECR();
  ecr.Open();
  // The key fields are filled in first, since Fetch looks the row up by PK_ECR.
  ecr.Record().SetLong("ID_ECR", 1);
  ecr.Record().SetLong("ID_MAGAZYNU", 1);
  if (!ecr.Fetch("PK_ECR")) {
    state.SkipWithError("no printer row");
    return;
  }
  kv::FPrnClass device;
  kv::FPrnLoadFromEcr(device);
  kv::tk::Session session;
  session.SetIdleLimit(std::chrono::seconds(120));
  // Opened on the same file as the window uses, and declared before its two statements so that it
  // is destroyed after them.
  kv::bench::Yardstick yardstick(warehouse.path());
  kv::bench::YardstickStatement rows(yardstick, kArticleRows);
  kv::bench::YardstickStatement blocking(yardstick, kBlocking);
  kv::bench::RunRounds(state, {"window", [&] { return OpenAndMarkAll(session, device); }},
                       {"sqlite", [&] { return RawSelectAndMark(yardstick, rows, blocking); }});
  ecr.Close();
  kv::CloseThreadConnection();
}
BENCHMARK(BM_OpenAndMarkAll)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
