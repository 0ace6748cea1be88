#pragma once
// What every receipt benchmark stands on: the host of one run (the printer's state beside the
// database, its pacing off, this computer's printer, the globals, the library started and the
// toolkit's timers on a clock that jumps), its stored documents of numbered lines, and the bare
// SQL of the statements a receipt sent.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/yardstick.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/text.h"
#include "fiscal/kvfprn.h"
#include "platform/toolkit/session.h"

namespace kv::bench {

inline bool ExecClosed(const std::string& statement) {
  const bool ok = EXECSQL(statement) == 0;
  CLOSESQL();
  return ok;
}

// The printer's state in the folder, its pacing off, this computer's name (as the demo data
// binds its printer) and the globals of the demo company's administrator at cash desk 1.
inline void SetUpReceiptDesk(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "printer");
  ::setenv("KV_PRINTER_STATE", (dir / "printer").c_str(), 1);
  ::setenv("KV_PRINTER_PACE_MS", "0", 1);
  ::unsetenv("CLIENTNAME");
  HostGlobals g;
  g.ID_FIRMY = g.ID_MAGAZYNU = g.ID_UZYTKOWNIKA = g.ID_KASY = 1;
  g.PATH_INI = (dir / "korvel.ini").string();
  SetHostGlobals(g);
}

// The host of one run on the database at path. Start() starts the library once the database
// holds what the run needs.
class ReceiptBenchHost {
 public:
  explicit ReceiptBenchHost(const std::string& path) {
    SetUpReceiptDesk(std::filesystem::path(path).parent_path());
    SetDatabasePath(path);
  }
  ReceiptBenchHost(const ReceiptBenchHost&) = delete;
  ReceiptBenchHost& operator=(const ReceiptBenchHost&) = delete;
  ~ReceiptBenchHost() {
    tk::SetClock(nullptr);
    CloseThreadConnection();
    SetDatabasePath({});
  }

  // The printer of the receipts' main road: it prints the system number in its fifth footer line.
  static bool UseMainRoadPrinter() {
    return ExecClosed("update ECR set ID_TYPU = 202, OPCJE = 1 + 2 + 256, F_P2 = 5 where ID_ECR = 1");
  }
  void Start() {
    kvfprnInit(&hostError_, &hostIni_);
    tk::SetClock(&clock_);
  }

 private:
  ErrorClass hostError_;
  IniClass hostIni_;
  tk::TestClock clock_;
};

inline constexpr const char* kBenchVatCodes[] = {"5", "23", "8", "0"};

// A stored document of the type with its warehouse document and lines of articles 1.., summed
// as the host sums it; unit gives line i's unit as a literal ('szt.' when none is given).
inline bool AddBenchDocument(int32_t document, int64_t type, const std::string& number, int lines,
                             const std::function<std::string(int)>& unit = {}) {
  const std::string id = SqlLiteral(document);
  if (!ExecClosed("insert into DOKUMENT_HANDLOWY (ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, ID_FIRMY, ID_MAGAZYNU, ID_KASY, "
                  "NUMER, FORMA_PLATNOSCI, ID_KONTRAHENTA, ZATWIERDZONY) values (" + id + ", " + SqlLiteral(type) +
                  ", 1, 1, 1, " + SqlText(number) + ", 'gotówka', 1, 1)") ||
      !ExecClosed("insert into DOKUMENT_MAGAZYNOWY (ID_DOK_MAGAZYNOWEGO, ID_DOKUMENTU_HANDLOWEGO, ID_MAGAZYNU) values (" +
                  id + ", " + id + ", 1)"))
    return false;
  std::string values;
  for (int i = 0; i < lines; ++i) {
    const std::string article = std::to_string(i + 1);
    values += std::string(values.empty() ? "" : ", ") + "(" + id + ", " + id + ", " + article + ", 'Pozycja " +
              article + "', " + SqlText(kBenchVatCodes[i % 4]) + ", " + (unit ? unit(i) : "'szt.'") + ", 2, 1, " +
              std::to_string(3 + i % 17) + ".99, " + (i % 5 == 0 ? "-10" : "0") + ", 'R')";
  }
  return ExecClosed("insert into POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_DOK_MAGAZYNOWEGO, ID_DOK_HANDLOWEGO, ID_ARTYKULU, "
                    "NAZWA, KOD_VAT, JEDNOSTKA, ILOSC, PRZELICZNIK, CENA_BRUTTO, RABAT, RODZAJ_POZYCJI) values " +
                    values) &&
         ExecClosed("CALL WX_SumujDokumentHandlowy(" + id + ", 's', 'Brutto', 1)");
}

// The document paid in cash on the spot, as the host stores a cash sale.
inline bool PaidInCash(int32_t document) {
  return ExecClosed("update DOKUMENT_HANDLOWY set ZAPLACONO_GOTOWKA = WARTOSC_BRUTTO where ID_DOKUMENTU_HANDLOWEGO = " +
                    SqlLiteral(document));
}

inline bool IsSelect(const std::string& statement) {
  const std::string head = Trim(statement.substr(0, 7));
  return head == "select" || head == "SELECT";
}

// The statements a receipt sent, run alone: the documents put back as they stood (reset), the
// selects read to their last row on the yardstick's bare handle, the rest through the runtime
// (they call the host's procedures, which only the runtime has).
class BareSql {
 public:
  BareSql(const std::string& path, const std::vector<std::string>& statements, std::function<bool()> reset)
      : yardstick_(path), reset_(std::move(reset)) {
    for (const std::string& s : statements)
      if (IsSelect(s))
        selects_.push_back(std::make_unique<YardstickStatement>(yardstick_, s));
      else
        others_.push_back(s);
  }
  bool Pass() {
    if (!reset_()) return false;
    for (auto& s : selects_)
      while (s->Step())
        for (int k = 0; k < s->Columns(); ++k) benchmark::DoNotOptimize(s->Text(k));
    for (const std::string& s : others_) ExecClosed(s);
    return true;
  }

 private:
  Yardstick yardstick_;
  std::function<bool()> reset_;
  std::vector<std::unique_ptr<YardstickStatement>> selects_;
  std::vector<std::string> others_;
};

// The stored document the receipt benchmarks print: lines of distinct articles, their unit the
// company's shared one or the article's own (a unit row named after it: the positions statement
// matches units by their texts), paid in cash.
inline constexpr int32_t kStoredDocument = 500;

inline bool AddStoredDocument(int lines, bool ownUnits) {
  const auto unit = [](int i) { return "'op" + std::to_string(i + 1) + "'"; };
  std::string units;
  for (int i = 0; ownUnits && i < lines; ++i)
    units += std::string(units.empty() ? "" : ", ") + "(" + std::to_string(900000 + i) + ", 1, " +
             std::to_string(i + 1) + ", 'opakowanie', " + unit(i) + ", 1, 0, 0)";
  if (!units.empty() &&
      !ExecClosed("insert into JEDNOSTKA (ID_JEDNOSTKI, ID_FIRMY, ID_ARTYKULU, NAZWA, SKROT, PRZELICZNIK, PODZIELNA, "
                  "WZORZEC_INNEJ) values " + units))
    return false;
  return AddBenchDocument(kStoredDocument, 1, "PA/500/2024", lines,
                          ownUnits ? std::function<std::string(int)>(unit) : nullptr) &&
         PaidInCash(kStoredDocument);
}

// The main road's printer and the document on the process's database.
inline bool SeedStoredDocument(int lines, bool ownUnits) {
  return ReceiptBenchHost::UseMainRoadPrinter() && AddStoredDocument(lines, ownUnits);
}

// The document as it was before its receipt: no receipt number, not fiscalized.
inline bool ResetStoredDocument() {
  return ExecClosed("update DOKUMENT_HANDLOWY set FISKALNY_OK = 0, NUMER_PARAGONU = '' where "
                    "ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(kStoredDocument));
}

// One receipt through print, its confirmation answered with F10; statements gets what it sent.
inline bool PrintLogged(tk::Session& session, std::vector<std::string>& statements,
                        const std::function<bool()>& print) {
  session.Add(tk::Script().Window("Zatwierdzenie paragonu").Press("F10"));
  ClearStatementLog();
  EnableStatementLog(true);
  const bool printed = print();
  EnableStatementLog(false);
  statements = StatementLog();
  return printed;
}

// Whether a receipt benchmark can run: its database seeded and a first receipt printed (the
// session's idle limit generous for long receipts). When not, the benchmark is skipped with why.
inline bool ReadyForRounds(benchmark::State& state, bool seeded, tk::Session& session,
                           const std::function<bool()>& first) {
  if (!seeded) {
    state.SkipWithError("the database could not be seeded");
    return false;
  }
  session.SetIdleLimit(std::chrono::seconds(30));
  if (!first()) {
    state.SkipWithError("a receipt was not printed");
    return false;
  }
  return true;
}

}  // namespace kv::bench
