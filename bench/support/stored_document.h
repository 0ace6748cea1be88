#pragma once
// The stored sales document the receipt benchmarks print: lines of distinct articles on the
// database the process has, its unit either the company's shared one or the article's own (the
// positions statement matches units by their texts), summed by the database's own procedure
// and paid in cash; its printer a type 202 with its drawer and discounts.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"

namespace kv::bench {

inline constexpr int32_t kStoredDocument = 500;
inline const char* const kStoredVatCodes[] = {"5", "23", "8", "0"};

// The printer's state in the folder, its pacing off, this computer's name (as the demo binds
// its printer) and the globals of the demo company's administrator at cash desk 1.
inline void SetUpReceiptDesk(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "printer");
  ::setenv("KV_PRINTER_STATE", (dir / "printer").c_str(), 1);
  ::setenv("KV_PRINTER_PACE_MS", "0", 1);
  ::unsetenv("CLIENTNAME");
  kv::HostGlobals g;
  g.ID_FIRMY = 1;
  g.ID_MAGAZYNU = 1;
  g.ID_UZYTKOWNIKA = 1;
  g.ID_KASY = 1;
  g.PATH_INI = (dir / "korvel.ini").string();
  kv::SetHostGlobals(g);
}

inline bool ExecStatement(const std::string& statement) {
  const bool ok = kv::EXECSQL(statement) == 0;
  kv::CLOSESQL();
  return ok;
}

// The document as it was before its receipt: no receipt number, not fiscalized.
inline bool ResetStoredDocument() {
  return ExecStatement(
      "update DOKUMENT_HANDLOWY set FISKALNY_OK = 0, NUMER_PARAGONU = '' where "
      "ID_DOKUMENTU_HANDLOWEGO = " +
      kv::SqlLiteral(kStoredDocument));
}

// Lines of distinct articles; an own unit is a unit row of the line's article, named after it.
inline bool AddStoredDocument(int lines, bool ownUnits) {
  const std::string id = kv::SqlLiteral(kStoredDocument);
  if (!ExecStatement(
          "insert into DOKUMENT_HANDLOWY (ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, ID_FIRMY, ID_MAGAZYNU, ID_KASY, NUMER, "
          "FORMA_PLATNOSCI, ID_KONTRAHENTA, ZATWIERDZONY) values (" +
          id +
          ", 1, 1, 1, 1, 'PA/500/2024', "
          "'gotówka', 1, 1)") ||
      !ExecStatement(
          "insert into DOKUMENT_MAGAZYNOWY (ID_DOK_MAGAZYNOWEGO, ID_DOKUMENTU_HANDLOWEGO, ID_MAGAZYNU) values (" + id +
          ", " + id + ", 1)"))
    return false;
  std::string values, units;
  for (int i = 0; i < lines; ++i) {
    const std::string article = std::to_string(i + 1);
    const std::string unit = ownUnits ? "'op" + article + "'" : "'szt.'";
    if (ownUnits)
      units += std::string(units.empty() ? "" : ", ") + "(" + std::to_string(900000 + i) + ", 1, " + article +
               ", 'opakowanie', " + unit + ", 1, 0, 0)";
    values += std::string(values.empty() ? "" : ", ") + "(" + id + ", " + id + ", " + article + ", 'Pozycja " +
              article + "', " + kv::SqlText(kStoredVatCodes[i % 4]) + ", " + unit + ", 2, 1, " +
              std::to_string(3 + i % 17) + ".99, " + (i % 5 == 0 ? "-10" : "0") + ", 'R')";
  }
  if (!units.empty() &&
      !ExecStatement(
          "insert into JEDNOSTKA (ID_JEDNOSTKI, ID_FIRMY, ID_ARTYKULU, NAZWA, SKROT, PRZELICZNIK, PODZIELNA, "
          "WZORZEC_INNEJ) values " +
          units))
    return false;
  return ExecStatement(
             "insert into POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_DOK_MAGAZYNOWEGO, ID_DOK_HANDLOWEGO, ID_ARTYKULU, "
             "NAZWA, KOD_VAT, JEDNOSTKA, ILOSC, PRZELICZNIK, CENA_BRUTTO, RABAT, RODZAJ_POZYCJI) values " +
             values) &&
         ExecStatement("CALL WX_SumujDokumentHandlowy(" + id + ", 's', 'Brutto', 1)") &&
         ExecStatement(
             "update DOKUMENT_HANDLOWY set ZAPLACONO_GOTOWKA = WARTOSC_BRUTTO where ID_DOKUMENTU_HANDLOWEGO = " + id);
}

// The printer and the document on the process's database.
inline bool SeedStoredDocument(int lines, bool ownUnits) {
  return ExecStatement("update ECR set ID_TYPU = 202, OPCJE = 1 + 2 + 256, F_P2 = 5 where ID_ECR = 1") &&
         AddStoredDocument(lines, ownUnits);
}

}  // namespace kv::bench
