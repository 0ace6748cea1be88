#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/host/sql/connection.h"
#include "platform/host/sql/translator.h"

namespace {

// Statements of the kinds the system sends, from short look-ups to the long selections.
const std::vector<std::string>& Statements() {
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
  for (auto _ : state)
    for (const std::string& s : Statements()) benchmark::DoNotOptimize(kv::sql::TranslateToSqlite(s));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Statements().size()));
}
BENCHMARK(BM_TranslateCold);

void BM_TranslateCached(benchmark::State& state) {
  kv::sql::TranslationCache cache;
  for (const std::string& s : Statements()) cache.Get(s);
  for (auto _ : state)
    for (const std::string& s : Statements()) benchmark::DoNotOptimize(cache.Get(s));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Statements().size()));
}
BENCHMARK(BM_TranslateCached);

// Reading rows: the cursor against SQLite's own stepping, both taking every column's text.
constexpr int kRows = 20000;
const char* const kSelect = "select ID, NAZWA, KOD, CENA, ZMIENIONO from ARTYKUL";

void Fill(kv::sql::Connection& db) {
  db.ExecuteScript(
      "create table ARTYKUL (ID integer primary key, NAZWA varchar(60) collate KVHOST, KOD varchar(20), "
      "CENA real, ZMIENIONO datetime);"
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
      "insert into ARTYKUL select i, 'Artykuł numer ' || i, '590' || (1000000000 + i), i * 0.37, 45000 + i / 7.0 from n;");
}

void BM_CursorStep(benchmark::State& state) {
  auto db = kv::sql::OpenSqlite(":memory:");
  Fill(*db);
  for (auto _ : state) {
    auto c = db->Query(kSelect);
    size_t bytes = 0;
    while (c->Next())
      for (int i = 0; i < 5; ++i) bytes += c->ColumnText(i).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CursorStep);

void BM_RawSqliteStep(benchmark::State& state) {
  auto db = kv::sql::OpenSqlite(":memory:");
  Fill(*db);
  // The same data through a bare handle of its own.
  sqlite3* raw = nullptr;
  sqlite3_open(":memory:", &raw);
  sqlite3_exec(raw,
               "create table ARTYKUL (ID integer primary key, NAZWA varchar(60), KOD varchar(20), CENA real, ZMIENIONO datetime);"
               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
               "insert into ARTYKUL select i, 'Artykuł numer ' || i, '590' || (1000000000 + i), i * 0.37, 45000 + i / 7.0 from n;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(raw, kSelect, -1, &stmt, nullptr);
  for (auto _ : state) {
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      for (int i = 0; i < 5; ++i) {
        sqlite3_column_text(stmt, i);
        bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, i));
      }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(raw);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawSqliteStep);

}  // namespace

BENCHMARK_MAIN();
