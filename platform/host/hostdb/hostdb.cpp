/*
 * Prepares a SQLite database to stand in for the host's and answers questions about its keys,
 * computer name and current day. ApplySchema runs the schema script and then plants planner
 * statistics on one connection. Key lookups go through FindKey, which scans the fixed list in Keys
 * and ignores letter case. RegisterHostObjects connects the procedures and SQL functions to the
 * process, once however often it is called. The script and key list are built on first use and
 * then stay unchanged, so references to them remain valid.
 */
#include "platform/host/hostdb/hostdb.h"

#include <unistd.h>

#include <cctype>
#include <ctime>
#include <mutex>

#include "platform/host/hostdb/functions.h"
#include "platform/host/hostdb/procedures.h"
#include "platform/host/hostdb/sql_util.h"
#include "platform/host/sql/sqlite_hooks.h"

namespace kv::hostdb {
namespace detail {
extern const char kSchemaSql[];
}  // namespace detail

// Builds the string on the first call; later calls share it, and C++ makes that first
// initialization thread-safe.
const std::string& SchemaScript() {
  static const std::string script(detail::kSchemaSql);
  return script;
}

namespace {
// The shape of a shop's tables for SQLite's planner, as a database server keeps statistics of
// its own: a company has many units and a document few positions. Without it the planner
// guesses the two alike and may walk every unit of the company once per position of a receipt.
constexpr const char* kPlannerStatistics = R"(
ANALYZE sqlite_schema;
DELETE FROM sqlite_stat1 WHERE tbl IN ('JEDNOSTKA', 'POZYCJA_DOKUMENTU_MAGAZYNOWEGO');
INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES
  ('JEDNOSTKA', 'JEDNOSTKA_SKROT', '20000 10000 2'),
  ('JEDNOSTKA', 'JEDNOSTKA_ARTYKUL', '20000 3'),
  ('POZYCJA_DOKUMENTU_MAGAZYNOWEGO', 'POZYCJA_DOK_MAG_DOKH', '1000000 10'),
  ('POZYCJA_DOKUMENTU_MAGAZYNOWEGO', 'POZYCJA_DOK_MAG_DOKM', '1000000 10'),
  ('POZYCJA_DOKUMENTU_MAGAZYNOWEGO', 'POZYCJA_DOK_MAG_JEDNOSTKA', '1000000 10 2');
ANALYZE sqlite_schema;
)";
}  // namespace

// The order matters: the statistics name tables and indexes that the schema creates, and && skips
// them if the schema fails. The first ANALYZE ensures sqlite_stat1 exists, the DELETE prevents
// duplicate rows, and the last ANALYZE makes the planner reload them. In '20000 10000 2' the index
// has 20000 rows, about 10000 per value of its first column and 2 per pair of its first two. error
// is written only on failure.
bool ApplySchema(kv::sql::Connection& db, std::string& error) {
  if (db.ExecuteScript(SchemaScript()) && db.ExecuteScript(kPlannerStatistics)) return true;
  error = db.ErrorText();
  return false;
}

// A table can have several entries, so a key is identified by table and key name together. Column
// order within an entry is part of the key: POZYCJA_DOK_MAG_DOKH starts with the document and then
// the position.
const std::vector<TableKey>& Keys() {
  static const std::vector<TableKey> keys = {
      {"ECR", "PK_ECR", {"ID_ECR", "ID_MAGAZYNU"}, true},
      {"ECR", "ECR_NAZWA", {"NAZWA"}, false},
      {"ECRINI", "ECRINI_KOMPUTER", {"NAZWA_KOMPUTERA", "ID_ECR"}, false},
      {"ARTYKUL", "PK_ARTYKUL", {"ID_ARTYKULU"}, true},
      {"ARTYKUL", "ARTYKUL_NAZWA", {"ID_MAGAZYNU", "NAZWA"}, false},
      {"ARTYKUL", "ARTYKUL_IDMAG_NRKAT", {"ID_MAGAZYNU", "INDEKS_KATALOGOWY"}, false},
      {"ARTYKUL", "ARTYKUL_IDMAG_NRHANDL", {"ID_MAGAZYNU", "INDEKS_HANDLOWY"}, false},
      {"ARTYKUL", "ARTYKUL_IDMAG_PLU", {"ID_MAGAZYNU", "PLU"}, false},
      {"ARTYKUL", "ARTYKUL_IDMAG_KODKRESKOWY", {"ID_MAGAZYNU", "KOD_KRESKOWY"}, false},
      {"CENA_ARTYKULU", "PK_CENA_ARTYKULU", {"ID_CENY", "ID_ARTYKULU"}, true},
      {"CENA", "PK_CENA", {"ID_CENY"}, true},
      {"JEDNOSTKA", "PK_JEDNOSTKA", {"ID_JEDNOSTKI"}, true},
      {"KATEGORIA_ARTYKULU", "PK_KATEGORIA_ARTYKULU", {"ID_KATEGORII"}, true},
      {"KOD_KRESKOWY", "PK_KOD_KRESKOWY", {"ID_KODU_KRESKOWEGO"}, true},
      {"DOKUMENT_HANDLOWY", "PK_DOKUMENT_HANDLOWY", {"ID_DOKUMENTU_HANDLOWEGO"}, true},
      {"DOKUMENT_MAGAZYNOWY", "PK_DOKUMENT_MAGAZYNOWY", {"ID_DOK_MAGAZYNOWEGO"}, true},
      {"POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V", "PK_POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V", {"ID_POZ_DOK_MAG"}, true},
      {"POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V", "POZYCJA_DOK_MAG_DOKH", {"ID_DOK_HANDLOWEGO", "ID_POZ_DOK_MAG"}, true},
      {"TYP_DOKUMENTU_HANDLOWEGO", "PK_TYP_DOKUMENTU_HANDLOWEGO", {"ID_TYPU"}, true},
      {"WALUTY", "PK_WALUTY", {"ID_WALUTY"}, true},
      {"WALUTY", "WALUTY_SYMBOL", {"SYM_WALUTY"}, true},
      {"ZAPLATA_WIELO_WAL", "PK_ZAPLATA_WIELO_WAL", {"ID_ZAPLATY"}, true},
      {"ZAPLATA_WIELO_WAL", "ZAPLATA_WIELO_WAL_DOKH", {"ID_DOKUMENTU_HANDLOWEGO", "ID_ZAPLATY"}, true},
      {"MAGAZYN", "PK_MAGAZYN", {"ID_MAGAZYNU"}, true},
      {"KONTRAHENT", "PK_KONTRAHENT", {"ID_KONTRAHENTA"}, true},
      {"PRACOWNIK", "PK_PRACOWNIK", {"ID_PRACOWNIKA"}, true},
      {"UZYTKOWNIK", "PK_UZYTKOWNIK", {"ID_UZYTKOWNIKA"}, true},
      {"UZYTKOWNIKGRUPY", "PK_UZYTKOWNIKGRUPY", {"ID_UZYTKOWNIKA", "ID_GRUPY"}, true},
      {"GRUPAUZYTKOWNIKOW", "PK_GRUPAUZYTKOWNIKOW", {"ID_GRUPY"}, true},
      {"KOSZT_DOK_HANDL", "PK_KOSZT_DOK_HANDL", {"ID_KOSZTU"}, true},
      {"KOREKTA_DOK_HANDL_V", "PK_KOREKTA_DOK_HANDL_V", {"ID_KOREKTY"}, true},
      {"RAPORT_KAS_BANK", "PK_RAPORT_KAS_BANK", {"ID_RAPORTU"}, true},
      {"INTERMAGAZYNGRUPA", "PK_INTERMAGAZYNGRUPA", {"ID_GRUPY", "ID_MAGAZYNU"}, true},
      {"INTER_FIN_ROZRACH", "PK_INTER_FIN_ROZRACH", {"ID_ROZRACHUNKU"}, true},
      {"DOKUMENT_FINANSOWY", "PK_DOKUMENT_FINANSOWY", {"ID_DOKUMENTU_FINANSOWEGO"}, true},
      {"TYP_DOKUMENTU_FINANSOWEGO", "PK_TYP_DOKUMENTU_FINANSOWEGO", {"ID_TYPU"}, true},
      {"forma_platnosci", "PK_FORMA_PLATNOSCI", {"ID_FORMY"}, true},
      {"KOD_KRESKOWY_WAGOWY", "PK_KOD_KRESKOWY_WAGOWY", {"ID_FIRMY", "PREFIKS"}, true},
  };
  return keys;
}

namespace {
// Compares byte by byte after upper-casing, so the lower-case forma_platnosci entry is also found
// as FORMA_PLATNOSCI. The cast to unsigned char is required, since toupper is undefined for
// negative values.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

// Returns null when no entry matches both names. Otherwise the pointer leads into the static list,
// so it stays valid and the caller must not delete it.
const TableKey* FindKey(const std::string& table, const std::string& name) {
  for (const TableKey& key : Keys())
    if (SameName(key.table, table) && SameName(key.name, name)) return &key;
  return nullptr;
}

std::string DefaultComputerName() {
  char name[256] = {};
  // One byte less than the buffer is offered, because a truncated host name may come without a
  // terminator; the zeroed last byte then ends it. A failed call or an empty name gives the fixed
  // fallback.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "LOCALHOST";
  std::string result(name);
  // Names are limited to 19 bytes: a 25-character host name keeps its first 19.
  if (result.size() > 19) result.resize(19);
  return result;
}

// Uses the local calendar date, so the day changes at local midnight and not at UTC midnight.
// tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1. localtime_r fills a
// local struct, which avoids the shared buffer of localtime.
int64_t TodayDayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return detail::DayOfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Callers on several threads may race here: one runs the registration and the others wait until it
// has finished, so nothing is registered twice.
void RegisterHostObjects() {
  static std::once_flag once;
  std::call_once(once, [] {
    detail::RegisterProcedures();
    kv::sql::RegisterSqliteHook(detail::RegisterFunctions);
  });
}

}  // namespace kv::hostdb
