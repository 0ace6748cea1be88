// Group printing: 100 marked sales invoices of 20 lines each through FPRNFROMDOCH, every one a
// whole bill in one job, against the bare SQL of the statements the group sent (the selects on
// the yardstick's own handle, the rest, which call the host's procedures, through the runtime),
// in interleaved rounds. The figures per receipt are each side's pass over the hundred. The
// simulated printer behind the local server with its pacing off, the toolkit's timers on a
// clock that jumps.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "bench/support/yardstick.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/text.h"
#include "fiscal/kvfprn.h"
#include "platform/toolkit/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kInvoices = 100;
constexpr int kLines = 20;
constexpr int32_t kFirstInvoice = 1000;
constexpr int64_t kInvoiceType = 2;  // "FV"
const char* const kVatCodes[] = {"5", "23", "8", "0"};

bool Exec(const std::string& statement) {
  const bool ok = kv::EXECSQL(statement) == 0;
  kv::CLOSESQL();
  return ok;
}

std::string InvoiceIds() {
  return "ID_DOKUMENTU_HANDLOWEGO between " + kv::SqlLiteral(kFirstInvoice) + " and " +
         kv::SqlLiteral(kFirstInvoice + kInvoices - 1);
}

class GroupFixture {
 public:
  GroupFixture() : warehouse_(kLines + 10) {
    dir_ = fs::path(warehouse_.path()).parent_path();
    fs::create_directories(dir_ / "printer");
    ::setenv("KV_PRINTER_STATE", (dir_ / "printer").c_str(), 1);
    ::setenv("KV_PRINTER_PACE_MS", "0", 1);
    ::unsetenv("CLIENTNAME");
    kv::SetDatabasePath(warehouse_.path());
    kv::HostGlobals g;
    g.ID_FIRMY = g.ID_MAGAZYNU = g.ID_UZYTKOWNIKA = g.ID_KASY = 1;
    g.PATH_INI = (dir_ / "korvel.ini").string();
    kv::SetHostGlobals(g);
    ok_ = Exec("update ECR set ID_TYPU = 202, OPCJE = 1 + 2 + 256, F_P2 = 5 where ID_ECR = 1") &&
          Exec("delete from zaznaczone where uzycie = 4");
    for (int i = 0; ok_ && i < kInvoices; ++i) ok_ = AddInvoice(kFirstInvoice + i);
    kvfprnInit(&hostError_, &hostIni_);
    kv::tk::SetClock(&clock_);
  }
  ~GroupFixture() {
    kv::tk::SetClock(nullptr);
    kv::CloseThreadConnection();
    kv::SetDatabasePath({});
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return warehouse_.path(); }

  // The invoices as they stood before their first receipts.
  static bool Unprinted() {
    return Exec("update DOKUMENT_HANDLOWY set FISKALNY_OK = 0, NUMER_PARAGONU = '' where " + InvoiceIds());
  }

 private:
  static bool AddInvoice(int32_t document) {
    const std::string id = kv::SqlLiteral(document);
    if (!Exec("insert into DOKUMENT_HANDLOWY (ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, ID_FIRMY, ID_MAGAZYNU, ID_KASY, NUMER, "
              "FORMA_PLATNOSCI, ID_KONTRAHENTA, ZATWIERDZONY) values (" + id + ", " + kv::SqlLiteral(kInvoiceType) +
              ", 1, 1, 1, 'FV/" + std::to_string(document) + "/2024', 'gotówka', 1, 1)") ||
        !Exec("insert into DOKUMENT_MAGAZYNOWY (ID_DOK_MAGAZYNOWEGO, ID_DOKUMENTU_HANDLOWEGO, ID_MAGAZYNU) values (" +
              id + ", " + id + ", 1)"))
      return false;
    std::string values;
    for (int i = 0; i < kLines; ++i) {
      const std::string article = std::to_string(i + 1);
      values += std::string(values.empty() ? "" : ", ") + "(" + id + ", " + id + ", " + article + ", 'Pozycja " +
                article + "', " + kv::SqlText(kVatCodes[i % 4]) + ", 'szt.', 2, 1, " + std::to_string(3 + i % 17) +
                ".99, " + (i % 5 == 0 ? "-10" : "0") + ", 'R')";
    }
    return Exec("insert into POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_DOK_MAGAZYNOWEGO, ID_DOK_HANDLOWEGO, ID_ARTYKULU, "
                "NAZWA, KOD_VAT, JEDNOSTKA, ILOSC, PRZELICZNIK, CENA_BRUTTO, RABAT, RODZAJ_POZYCJI) values " +
                values) &&
           Exec("CALL WX_SumujDokumentHandlowy(" + id + ", 's', 'Brutto', 1)") &&
           Exec("update DOKUMENT_HANDLOWY set ZAPLACONO_GOTOWKA = WARTOSC_BRUTTO where ID_DOKUMENTU_HANDLOWEGO = " +
                id) &&
           Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 4, " + id + ", 1)");
  }

  kv::bench::BenchWarehouse warehouse_;
  fs::path dir_;
  bool ok_ = false;
  kv::ErrorClass hostError_;
  kv::IniClass hostIni_;
  kv::tk::TestClock clock_;
};

bool IsSelect(const std::string& statement) {
  const std::string head = kv::Trim(statement.substr(0, 7));
  return head == "select" || head == "SELECT";
}

// The statements of one group, run alone: the selects read to their last row on the bare
// handle, the rest through the runtime.
class BareSql {
 public:
  BareSql(const std::string& path, const std::vector<std::string>& statements) : yardstick_(path) {
    for (const std::string& s : statements)
      if (IsSelect(s))
        selects_.push_back(std::make_unique<kv::bench::YardstickStatement>(yardstick_, s));
      else
        others_.push_back(s);
  }
  bool Pass() {
    if (!GroupFixture::Unprinted()) return false;
    for (auto& s : selects_)
      while (s->Step())
        for (int k = 0; k < s->Columns(); ++k) benchmark::DoNotOptimize(s->Text(k));
    for (const std::string& s : others_) Exec(s);
    return true;
  }

 private:
  kv::bench::Yardstick yardstick_;
  std::vector<std::unique_ptr<kv::bench::YardstickStatement>> selects_;
  std::vector<std::string> others_;
};

// One group of the hundred; true when every invoice was printed.
bool PrintGroup(std::vector<std::string>& statements) {
  if (!GroupFixture::Unprinted()) return false;
  kv::ClearStatementLog();
  kv::EnableStatementLog(true);
  FPRNFROMDOCH(0);
  kv::EnableStatementLog(false);
  statements = kv::StatementLog();
  return kv::FUNCSQL("select count(*) from DOKUMENT_HANDLOWY where FISKALNY_OK = 1 and " + InvoiceIds()) ==
         std::to_string(kInvoices);
}

void BM_GroupOf100Invoices(benchmark::State& state) {
  GroupFixture fixture;
  if (!fixture.ok()) {
    state.SkipWithError("the database could not be seeded");
    return;
  }
  kv::tk::Session session;
  session.SetIdleLimit(std::chrono::seconds(30));
  std::vector<std::string> statements;
  if (!PrintGroup(statements)) {
    state.SkipWithError("the group was not printed whole");
    return;
  }
  BareSql bare(fixture.path(), statements);
  kv::bench::RunRounds(state, {"group", [&] { return PrintGroup(statements); }},
                       {"sql", [&] { return bare.Pass(); }});
  state.counters["receipt_ms"] = state.counters["group_ms"] / kInvoices;
  state.counters["receipt_sql_ms"] = state.counters["sql_ms"] / kInvoices;
  state.counters["receipt_wall_ms"] = state.counters["group_wall_ms"] / kInvoices;
  state.counters["receipt_sql_wall_ms"] = state.counters["sql_wall_ms"] / kInvoices;
}
BENCHMARK(BM_GroupOf100Invoices)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
