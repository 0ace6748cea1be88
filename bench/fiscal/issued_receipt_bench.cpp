// The document being issued at the till: a 250-line document through PRINTFISCALBILL, the
// cashier accepting the proposed payment, against the bare SQL of the statements it sent (the
// selects on the yardstick's own handle, the approval and the receipt number through the host's
// procedures, which only the runtime has), in interleaved rounds; and XPOS_PRINTITEM per line
// on an open bill. The simulated printer behind the local server with its pacing off, the
// toolkit's timers on a clock that jumps.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "bench/support/yardstick.h"
#include "common/fprn_records.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "fiscal/kvfprn.h"
#include "fiscal/receipts/approval.h"
#include "fiscal/receipts/document.h"
#include "platform/toolkit/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 250;
constexpr int32_t kDocument = 600;
const char* const kVatCodes[] = {"5", "23", "8", "0"};

bool Exec(const std::string& statement) {
  const bool ok = kv::EXECSQL(statement) == 0;
  kv::CLOSESQL();
  return ok;
}

class IssuedFixture {
 public:
  IssuedFixture() : warehouse_(kLines + 10) {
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
    ok_ = Exec("update ECR set ID_TYPU = 202, OPCJE = 1 + 2 + 256, F_P2 = 5 where ID_ECR = 1") && AddDocument();
    kvfprnInit(&hostError_, &hostIni_);
    kv::tk::SetClock(&clock_);
  }
  ~IssuedFixture() {
    kv::tk::SetClock(nullptr);
    kv::CloseThreadConnection();
    kv::SetDatabasePath({});
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return warehouse_.path(); }

  // The document being issued as the sales window holds it, before its receipt.
  static bool Hold() {
    kv::receipt::SetLastApprovedDocId(0);
    if (!Exec("update DOKUMENT_HANDLOWY set ZATWIERDZONY = 0, FISKALNY_OK = 0, NUMER_PARAGONU = '', "
              "DOK_ZABLOKOWANY = 0 where ID_DOKUMENTU_HANDLOWEGO = " + kv::SqlLiteral(kDocument)))
      return false;
    kv::TableFile& type = kv::TYP_DOKUMENTU_HANDLOWEGO();
    if (!type.IsOpen() && !type.Open()) return false;
    type.Record().SetLong("ID_TYPU", 1);
    return type.Fetch("TDH:PK_TYP_DOKUMENTU_HANDLOWEGO") && kv::receipt::FetchDocument(kDocument);
  }

 private:
  static bool AddDocument() {
    const std::string id = kv::SqlLiteral(kDocument);
    if (!Exec("insert into DOKUMENT_HANDLOWY (ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, ID_FIRMY, ID_MAGAZYNU, ID_KASY, NUMER, "
              "FORMA_PLATNOSCI, ID_KONTRAHENTA) values (" + id + ", 1, 1, 1, 1, 'PA/600/2024', 'gotówka', 1)") ||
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
           Exec("CALL WX_SumujDokumentHandlowy(" + id + ", 's', 'Brutto', 1)");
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

// The statements of one receipt, run alone: the selects read to their last row on the bare
// handle, the rest through the runtime (they call the host's procedures).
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
    if (!IssuedFixture::Hold()) return false;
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

bool PrintIssued(kv::tk::Session& session, std::vector<std::string>& statements) {
  if (!IssuedFixture::Hold()) return false;
  session.Add(kv::tk::Script().Window("Zatwierdzenie paragonu").Press("F10"));
  kv::ClearStatementLog();
  kv::EnableStatementLog(true);
  const bool printed = PRINTFISCALBILL(0, 0) == 1;
  kv::EnableStatementLog(false);
  statements = kv::StatementLog();
  return printed;
}

void BM_IssuedReceipt250(benchmark::State& state) {
  IssuedFixture fixture;
  if (!fixture.ok()) {
    state.SkipWithError("the database could not be seeded");
    return;
  }
  kv::tk::Session session;
  session.SetIdleLimit(std::chrono::seconds(30));
  std::vector<std::string> statements;
  if (!PrintIssued(session, statements)) {
    state.SkipWithError("a receipt was not printed");
    return;
  }
  BareSql bare(fixture.path(), statements);
  kv::bench::RunRounds(state, {"receipt", [&] { return PrintIssued(session, statements); }},
                       {"sql", [&] { return bare.Pass(); }});
}
BENCHMARK(BM_IssuedReceipt250)->Unit(benchmark::kMillisecond)->Iterations(12);

// One more line on the open bill of a point-of-sale window.
void BM_XPosPrintItem(benchmark::State& state) {
  IssuedFixture fixture;
  kv::tk::Session session;
  session.SetIdleLimit(std::chrono::seconds(30));
  BILL_ITEM line{};
  kv::PutCString(line.CNAME, "Pozycja 1");
  kv::PutCString(line.CUNIT, "szt.");
  line.NVAT = 23;
  line.NPRICE = line.NXPRICE = line.NBRUTTO = line.NXBRUTTO = 3.99;
  line.NQUANTITY = 1;
  if (!fixture.ok() || !IssuedFixture::Hold() || XPOS_PRINTITEM(0, &line, 1) != 1) {
    state.SkipWithError("no bill could be opened");
    return;
  }
  for (auto _ : state)
    if (XPOS_PRINTITEM(0, &line, 0) != 1) {
      state.SkipWithError("a line was not printed");
      break;
    }
  XPOS_CANCELBILL(0, 0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_XPosPrintItem)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
