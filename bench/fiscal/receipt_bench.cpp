// Stored documents of 10, 100 and 250 lines through XPRINTFISCALBILL, as the host prints them:
// every line a distinct article, its unit either the company's shared one or the article's own
// (the positions statement matches units by their texts). The seeded host
// database, the library started, the cashier confirming the due in the payment window, the
// simulated printer behind the local server with its pacing off, the toolkit's timers on a
// clock that jumps.
//
// Against the SQL of the receipt run alone, in interleaved rounds (every statement the receipt
// sent, read to its last row, and the runtime's own look-ups it made: the configuration values,
// the VAT rates of the items and the fetches of the document). Times are the CPU of the whole
// process, the printer's threads included.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/receipt_stored.h"
#include "platform/toolkit/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLines = 250;
constexpr int32_t kDocument = 500;
const char* const kVatCodes[] = {"5", "23", "8", "0"};

class Fixture {
 public:
  Fixture(int lines, bool ownUnits) : warehouse_(kMaxLines + 10), lines_(lines) {
    dir_ = fs::path(warehouse_.path()).parent_path();
    fs::create_directories(dir_ / "printer");
    ::setenv("KV_PRINTER_STATE", (dir_ / "printer").c_str(), 1);
    ::setenv("KV_PRINTER_PACE_MS", "0", 1);
    ::unsetenv("CLIENTNAME");  // this computer, as the demo data binds its printer
    kv::SetDatabasePath(warehouse_.path());
    kv::HostGlobals g;
    g.ID_FIRMY = 1;
    g.ID_MAGAZYNU = 1;
    g.ID_UZYTKOWNIKA = 1;
    g.ID_KASY = 1;
    g.PATH_INI = (dir_ / "korvel.ini").string();
    kv::SetHostGlobals(g);
    ok_ = Exec("update ECR set ID_TYPU = 202, OPCJE = 1 + 2 + 256, F_P2 = 5 where ID_ECR = 1") &&
          AddDocument(lines, ownUnits);
    kvfprnInit(&hostError_, &hostIni_);
    kv::tk::SetClock(&clock_);
  }
  ~Fixture() {
    kv::tk::SetClock(nullptr);
    kv::CloseThreadConnection();
    kv::SetDatabasePath({});
  }
  bool ok() const { return ok_; }
  int lines() const { return lines_; }

  static bool Exec(const std::string& statement) {
    const bool ok = kv::EXECSQL(statement) == 0;
    kv::CLOSESQL();
    return ok;
  }

  // The document as it was before its receipt: no receipt number, not fiscalized.
  static bool Reset() {
    return Exec("update DOKUMENT_HANDLOWY set FISKALNY_OK = 0, NUMER_PARAGONU = '' where ID_DOKUMENTU_HANDLOWEGO = " +
                kv::SqlLiteral(kDocument));
  }

 private:
  // Lines of distinct articles; an own unit is a unit row of the line's article, named after it.
  static bool AddDocument(int lines, bool ownUnits) {
    const std::string id = kv::SqlLiteral(kDocument);
    if (!Exec("insert into DOKUMENT_HANDLOWY (ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, ID_FIRMY, ID_MAGAZYNU, ID_KASY, NUMER, "
              "FORMA_PLATNOSCI, ID_KONTRAHENTA, ZATWIERDZONY) values (" + id + ", 1, 1, 1, 1, 'PA/500/2024', "
              "'gotówka', 1, 1)") ||
        !Exec("insert into DOKUMENT_MAGAZYNOWY (ID_DOK_MAGAZYNOWEGO, ID_DOKUMENTU_HANDLOWEGO, ID_MAGAZYNU) values (" +
              id + ", " + id + ", 1)"))
      return false;
    std::string values, units;
    for (int i = 0; i < lines; ++i) {
      const std::string article = std::to_string(i + 1);
      const std::string unit = ownUnits ? "'op" + article + "'" : "'szt.'";
      if (ownUnits)
        units += std::string(units.empty() ? "" : ", ") + "(" + std::to_string(900000 + i) + ", 1, " + article +
                 ", 'opakowanie', " + unit + ", 1, 0, 0)";
      values += std::string(values.empty() ? "" : ", ") + "(" + id + ", " + id + ", " + article + ", 'Pozycja " +
                article + "', " + kv::SqlText(kVatCodes[i % 4]) + ", " + unit + ", 2, 1, " +
                std::to_string(3 + i % 17) + ".99, " + (i % 5 == 0 ? "-10" : "0") + ", 'R')";
    }
    if (!units.empty() &&
        !Exec("insert into JEDNOSTKA (ID_JEDNOSTKI, ID_FIRMY, ID_ARTYKULU, NAZWA, SKROT, PRZELICZNIK, PODZIELNA, "
              "WZORZEC_INNEJ) values " + units))
      return false;
    return Exec("insert into POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_DOK_MAGAZYNOWEGO, ID_DOK_HANDLOWEGO, ID_ARTYKULU, "
                "NAZWA, KOD_VAT, JEDNOSTKA, ILOSC, PRZELICZNIK, CENA_BRUTTO, RABAT, RODZAJ_POZYCJI) values " +
                values) &&
           Exec("CALL WX_SumujDokumentHandlowy(" + id + ", 's', 'Brutto', 1)") &&
           Exec("update DOKUMENT_HANDLOWY set ZAPLACONO_GOTOWKA = WARTOSC_BRUTTO where ID_DOKUMENTU_HANDLOWEGO = " + id);
  }

  kv::bench::BenchWarehouse warehouse_;
  int lines_;
  fs::path dir_;
  bool ok_ = false;
  kv::ErrorClass hostError_;
  kv::IniClass hostIni_;
  kv::tk::TestClock clock_;
};

// The SQL of one receipt, run alone; the rates kept for its length as the receipt keeps them.
void ReplaySql(const std::vector<std::string>& statements, int lines) {
  const kv::VatRateScope rates;
  for (const std::string& s : statements) {
    kv::EXECSQL(s);
    while (kv::NextSqlRow()) {
    }
    kv::CLOSESQL();
  }
  for (const char* key : {"DrukParagZaliczka", "DrukIdentyfNaParag"}) kv::POBIERZPARAMKONF(key, "s");
  kv::POBIERZPARAMKONF("OknoReszty", "u");
  kv::POBIERZPARAMKONF("RozDokGot", "s");
  for (int i = 0; i < lines; ++i) benchmark::DoNotOptimize(kv::POBIERZSTAWKEVAT(kVatCodes[i % 4]));
  for (int fetch = 0; fetch < 2; ++fetch) kv::receipt::FetchDocument(kDocument);
}

// One receipt of the document, the cashier confirming the due; its statements are logged.
bool PrintReceipt(kv::tk::Session& session, std::vector<std::string>& statements) {
  Fixture::Reset();
  session.Add(kv::tk::Script().Window("Zatwierdzenie paragonu").Press("F10"));
  kv::ClearStatementLog();
  kv::EnableStatementLog(true);
  const bool printed = XPRINTFISCALBILL(0, kDocument) == 1;
  kv::EnableStatementLog(false);
  statements = kv::StatementLog();
  return printed;
}

// Arguments: the lines, and 1 for units of the articles' own.
void BM_StoredReceipt(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)), state.range(1) == 1);
  if (!fixture.ok()) {
    state.SkipWithError("the database could not be seeded");
    return;
  }
  kv::tk::Session session;
  session.SetIdleLimit(std::chrono::seconds(30));
  std::vector<std::string> statements;
  if (!PrintReceipt(session, statements)) {
    state.SkipWithError("a receipt was not printed");
    return;
  }
  kv::bench::RunRounds(state, {"receipt", [&] { return PrintReceipt(session, statements); }},
                       {"sql", [&] {
                          Fixture::Reset();
                          ReplaySql(statements, fixture.lines());
                          return true;
                        }});
}
BENCHMARK(BM_StoredReceipt)
    ->ArgNames({"lines", "own_units"})
    ->ArgsProduct({{10, 100, 250}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);

}  // namespace

BENCHMARK_MAIN();
