// A 250-line stored document through XPRINTFISCALBILL, as the host prints it: the seeded host
// database, the library started, the cashier confirming the due in the payment window, the
// simulated printer behind the local server with its pacing off, the toolkit's timers on a
// clock that jumps.
//
// The share spent in SQL: after each receipt the same SQL work is run alone and timed (every
// statement the receipt sent, read to its last row, and the runtime's own look-ups it made:
// the configuration values, the VAT rate of each item and the fetches of the document).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_warehouse.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/receipt_stored.h"
#include "platform/toolkit/session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 250;
constexpr int32_t kDocument = 500;
const char* const kVatCodes[] = {"5", "23", "8", "0"};

class Fixture {
 public:
  Fixture() : warehouse_(20) {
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
    ok_ = Exec("update ECR set ID_TYPU = 202, OPCJE = 1 + 2 + 256, F_P2 = 5 where ID_ECR = 1") && AddDocument();
    kvfprnInit(&hostError_, &hostIni_);
    kv::tk::SetClock(&clock_);
  }
  ~Fixture() {
    kv::tk::SetClock(nullptr);
    kv::CloseThreadConnection();
    kv::SetDatabasePath({});
  }
  bool ok() const { return ok_; }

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
  static bool AddDocument() {
    const std::string id = kv::SqlLiteral(kDocument);
    if (!Exec("insert into DOKUMENT_HANDLOWY (ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, ID_FIRMY, ID_MAGAZYNU, ID_KASY, NUMER, "
              "FORMA_PLATNOSCI, ID_KONTRAHENTA, ZATWIERDZONY) values (" + id + ", 1, 1, 1, 1, 'PA/500/2024', "
              "'gotówka', 1, 1)") ||
        !Exec("insert into DOKUMENT_MAGAZYNOWY (ID_DOK_MAGAZYNOWEGO, ID_DOKUMENTU_HANDLOWEGO, ID_MAGAZYNU) values (" +
              id + ", " + id + ", 1)"))
      return false;
    std::string values;
    for (int i = 0; i < kLines; ++i) {
      const int article = i % 8 == 3 ? 4 : 1 + i % 3;  // bread, butter, milk, cheese by weight
      values += std::string(values.empty() ? "" : ", ") + "(" + id + ", " + id + ", " + std::to_string(article) +
                ", 'Pozycja " + std::to_string(i + 1) + "', " + kv::SqlText(kVatCodes[i % 4]) + ", " +
                (article == 4 ? "'kg', 0.375" : "'szt.', 2") + ", 1, " + std::to_string(3 + i % 17) + ".99, " +
                (i % 5 == 0 ? "-10" : "0") + ", 'R')";
    }
    return Exec("insert into POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_DOK_MAGAZYNOWEGO, ID_DOK_HANDLOWEGO, ID_ARTYKULU, "
                "NAZWA, KOD_VAT, JEDNOSTKA, ILOSC, PRZELICZNIK, CENA_BRUTTO, RABAT, RODZAJ_POZYCJI) values " +
                values) &&
           Exec("CALL WX_SumujDokumentHandlowy(" + id + ", 's', 'Brutto', 1)") &&
           Exec("update DOKUMENT_HANDLOWY set ZAPLACONO_GOTOWKA = WARTOSC_BRUTTO where ID_DOKUMENTU_HANDLOWEGO = " + id);
  }

  kv::bench::BenchWarehouse warehouse_;
  fs::path dir_;
  bool ok_ = false;
  kv::ErrorClass hostError_;
  kv::IniClass hostIni_;
  kv::tk::TestClock clock_;
};

// The SQL of one receipt, run alone.
void ReplaySql(const std::vector<std::string>& statements) {
  for (const std::string& s : statements) {
    kv::EXECSQL(s);
    while (kv::NextSqlRow()) {
    }
    kv::CLOSESQL();
  }
  for (const char* key : {"DrukParagZaliczka", "DrukIdentyfNaParag"}) kv::POBIERZPARAMKONF(key, "s");
  kv::POBIERZPARAMKONF("OknoReszty", "u");
  kv::POBIERZPARAMKONF("RozDokGot", "s");
  for (int i = 0; i < kLines; ++i) benchmark::DoNotOptimize(kv::POBIERZSTAWKEVAT(kVatCodes[i % 4]));
  for (int fetch = 0; fetch < 2; ++fetch) kv::receipt::FetchDocument(kDocument);
}

void BM_StoredReceipt250Lines(benchmark::State& state) {
  Fixture fixture;
  if (!fixture.ok()) {
    state.SkipWithError("the database could not be seeded");
    return;
  }
  kv::tk::Session session;
  session.SetIdleLimit(std::chrono::seconds(30));
  double receiptSeconds = 0, sqlSeconds = 0;
  int64_t printed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Fixture::Reset();
    session.Add(kv::tk::Script().Window("Zatwierdzenie paragonu").Press("F10"));
    kv::ClearStatementLog();
    kv::EnableStatementLog(true);
    state.ResumeTiming();

    const auto start = Clock::now();
    printed += XPRINTFISCALBILL(0, kDocument);
    receiptSeconds += std::chrono::duration<double>(Clock::now() - start).count();

    state.PauseTiming();
    kv::EnableStatementLog(false);
    const std::vector<std::string> statements = kv::StatementLog();
    Fixture::Reset();
    const auto sqlStart = Clock::now();
    ReplaySql(statements);
    sqlSeconds += std::chrono::duration<double>(Clock::now() - sqlStart).count();
    state.ResumeTiming();
  }
  if (printed != static_cast<int64_t>(state.iterations())) state.SkipWithError("a receipt was not printed");
  const double n = static_cast<double>(state.iterations());
  state.counters["receipt_ms"] = receiptSeconds / n * 1000;
  state.counters["sql_ms"] = sqlSeconds / n * 1000;
  state.counters["sql_share"] = receiptSeconds > 0 ? sqlSeconds / receiptSeconds : 0;
}
BENCHMARK(BM_StoredReceipt250Lines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
