/*
 * Times the SQL translator on a fixed list of statements, first translating every text anew, then
 * asking a cache filled beforehand, and times the cursor of a connection against the yardstick on
 * one SQLite file. The two translation benchmarks walk the same list and count one item per
 * statement. The cursor benchmark builds its own table, then gives RunRounds two readers that each
 * report whether they saw the full number of rows. The row count in the table's script, kRows and
 * the five columns read by the loops have to stay in step.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "bench/support/yardstick.h"
#include "platform/host/sql/connection.h"
#include "platform/host/sql/translator.h"

namespace {

// Statements of the kinds the system sends, from short look-ups to the long selections.
const std::vector<std::string>& Statements() {
  // Built on the first call and kept for the life of the process; later calls return the same
  // vector.
  static const std::vector<std::string> statements = {
      "select top 1 id from zaznaczone with (NOLOCK) where uzycie= 333 and id_sesji=2 order by id",
      "select 1 from dokument_handlowy with (nolock) where id_dokumentu_handlowego=17 and (semafor is not null) and (semafor<>2)",
      "select IMIE_1 +' ' +NAZWISKO from PRACOWNIK where ID_PRACOWNIKA = 3",
      "delete zaznaczone where uzycie= 333 and id =17",
      "update dokument_handlowy set NUMER_PARAGONU=case isnull(numer_paragonu,'') when '' then 'PA/17/2024' else numer_paragonu end,FISKALNY_OK=1 where id_dokumentu_handlowego=17",
      "insert into ZAPLATA_WIELO_WAL (ID_DOKUMENTU_HANDLOWEGO, KWOTA_WAL, SYM_WAL, PRZELICZNIK_WAL, KWOTA, ID_UZYTKOWNIKA, ID_ROZRACHUNKU, FORMA_PLAT) values (17,100.5,'EUR',4.31,433.16,2,0,'gotówka')",
      "select cast(a.ECR_LAST_MODIFIED as int)+36163, cast(e.LAST_PGM as int)+36163 from ART_ECR_MAG_V a, ART_ECR e where e.id_artykulu = 5 and a.id_artykulu = 5 and e.id_ecr = 1",
      "select * from (select a.ID_ARTYKULU, a.NAZWA, a.PLU, a.KOD_KRESKOWY, a.RODZAJ, a.VAT_SPRZEDAZY, a.ID_KATEGORII, a.ID_CENY_DOM, "
      "a.ID_JEDNOSTKI_SPRZ, a.ID_JEDNOSTKI, a.CENA_ZAKUPU_BRUTTO, case when a.cena_promocji_b > 0 and cast(a.promocja_od -36163 as datetime) <= getDate() "
      "and cast(a.promocja_do+1 -36163 as datetime) > getDate() then a.cena_promocji_b else dbo.KV_Func_PodajCeneBruttoPLN( c.cena_brutto, c.sym_wal, 81574) end cena_sprzedazy_brutto, "
      "j.skrot, j.podzielna, j.przelicznik, k.numer_dzialu, k.kod_vat, a.opis, a.stan, cast(a.ECR_LAST_MODIFIED as int)+36163 last_modified "
      "from ART_ECR_MAG_V a,cena_artykulu_v c,jednostka j, kategoria_artykulu k where (a.rodzaj <> 'Opakowanie') and (a.ID_MAGAZYNU = 1) "
      "and (c.id_artykulu=a.id_artykulu) and (c.id_ceny=a.id_ceny_dom) and (k.id_kategorii=a.id_kategorii) and ((j.id_jednostki=a.id_jednostki and "
      "isnull( a.id_jednostki_sprz, 0) = 0) or (j.id_jednostki=a.id_jednostki_sprz and a.id_jednostki_sprz>0)) and a.id_artykulu in (select id from "
      "zaznaczone where (uzycie = 305 and id_sesji = 1)) union select a.ID_ARTYKULU, a.NAZWA, a.PLU, a.KOD_KRESKOWY, a.RODZAJ, a.VAT_SPRZEDAZY, "
      "a.ID_KATEGORII, a.ID_CENY_DOM, a.ID_JEDNOSTKI_SPRZ, a.ID_JEDNOSTKI, a.CENA_ZAKUPU_BRUTTO, 0, j.skrot, j.podzielna, j.przelicznik, k.numer_dzialu, "
      "k.kod_vat, a.opis, a.stan, cast(a.ECR_LAST_MODIFIED as int)+36163 last_modified from ART_ECR_MAG_V a,jednostka j, kategoria_artykulu k where "
      "(a.rodzaj = 'Opakowanie') and (a.ID_MAGAZYNU = 1) and (k.id_kategorii=a.id_kategorii) and ((j.id_jednostki=a.id_jednostki and isnull( "
      "a.id_jednostki_sprz, 0) = 0) or (j.id_jednostki=a.id_jednostki_sprz and a.id_jednostki_sprz>0)) and a.id_artykulu in (select id from zaznaczone "
      "where (uzycie = 305 and id_sesji = 1))) as x order by x.KOD_KRESKOWY, x.PLU",
  };
  return statements;
}

void BM_TranslateCold(benchmark::State& state) {
  // No cache on this road: an iteration translates all eight texts from scratch. DoNotOptimize
  // keeps the unused result from being dropped along with the work.
  for (auto _ : state)
    for (const std::string& s : Statements()) benchmark::DoNotOptimize(kv::sql::TranslateToSqlite(s));
  // Items are statements, so ten iterations over the eight texts make 80. The rate is an average
  // over the mix, in which the long selection counts as one item like the short look-ups.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Statements().size()));
}
BENCHMARK(BM_TranslateCold);

void BM_TranslateCached(benchmark::State& state) {
  kv::sql::TranslationCache cache;
  // Asks for each text once before the timed loop, so the first translations stay out of the
  // measurement.
  for (const std::string& s : Statements()) cache.Get(s);
  for (auto _ : state)
    for (const std::string& s : Statements()) benchmark::DoNotOptimize(cache.Get(s));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Statements().size()));
}
BENCHMARK(BM_TranslateCached);

// Reading rows: the cursor against the yardstick, both taking every column's text, on one file
// whose table declares the host collation.
constexpr int kRows = 20000;
// Five columns, numbered 0 to 4 by both readers; a column added here must also be added to their
// inner loops.
const char* const kSelect = "select ID, NAZWA, KOD, CENA, ZMIENIONO from TOWAR";

void BM_CursorStepAgainstSqlite(benchmark::State& state) {
  // Declared first and so destroyed last: the cursor's connection and the yardstick go before the
  // file they read.
  kv::bench::BenchWarehouse file(0);
  auto db = kv::sql::OpenSqlite(file.path());
  // The recursion yields 1 to 20000, since 19999 still passes the test and 20000 does not. That
  // literal must equal kRows, or both readers return false. Row 1 gets KOD '5901000000001' and
  // CENA 0.37.
  db->ExecuteScript(
      "create table TOWAR (ID integer primary key, NAZWA varchar(60) collate KVHOST, KOD varchar(20) collate KVHOST, "
      "CENA real, ZMIENIONO datetime);"
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
      "insert into TOWAR select i, 'Artykuł numer ' || i, '590' || (1000000000 + i), i * 0.37, 45000 + i / 7.0 from n;");
  // Comes after the script, so TOWAR is already there for the yardstick's statement.
  kv::bench::Yardstick yardstick(file.path());
  kv::bench::YardstickStatement stmt(yardstick, kSelect);
  // Runs the query anew on each call, so opening the cursor is part of its time. A null cursor
  // ends the loop at once with zero rows, which the comparison with kRows turns into false.
  auto cursor = [&] {
    auto c = db->Query(kSelect);
    size_t bytes = 0;
    int rows = 0;
    for (; c && c->Next(); ++rows)
      for (int i = 0; i < 5; ++i) bytes += c->ColumnText(i).size();
    benchmark::DoNotOptimize(bytes);
    return rows == kRows;
  };
  // One statement object serves all calls, stepped until it reports the end. A call that did not
  // begin at the first row would come out short of kRows and return false.
  auto raw = [&] {
    size_t bytes = 0;
    int rows = 0;
    for (; stmt.Step(); ++rows)
      for (int i = 0; i < 5; ++i) bytes += stmt.Text(i).size();
    benchmark::DoNotOptimize(bytes);
    return rows == kRows;
  };
  kv::bench::RunRounds(state, {"cursor", cursor}, {"sqlite", raw});
  // Counts the 20000 rows once per iteration, though two readers are compared: 40 iterations make
  // 800,000 items.
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CursorStepAgainstSqlite)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
