#pragma once
// A small warehouse from the host schema for the data-exchange families, with the headless
// toolkit answering the warnings, and the records' golden rows (every field a reader writes).
//
// Warehouse 1 of company 1, user 1 (today is the test's day; host days are days + 36163):
//   1 Chleb      goods, PLU 30, VAT 8, sales unit NULL (szt.), a two-line description,
//                no additional barcode, marked with 5, on a card, stock 10
//   2 Masło      goods, PLU 10, VAT 23, sales unit 0 (kg, divisible), a reference unit,
//                a promotion on its last day, one additional barcode, stock 2.75
//   3 Kawa       goods, PLU 20, VAT 23, sales unit 3 (opak.), a price in EUR, two additional
//                barcodes, stock -3
//   4 Butelka    packaging, PLU 40, VAT NP, no price row, on a card, stock 5
//   5 Bez ceny   goods, PLU 50, no price row (counted, never delivered)
//   6 Chleb      in warehouse 2, the same main barcode, priced in list 2
// A warehouse document (marked) with an issue of Chleb without a series number taken from a
// delivery with series S-001 and a best-before date, and Masło with two copy codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/krvrun.h"
#include "devices/exchange/exchange_fields.h"
#include "devices/exchange/exchange_rows.h"
#include "devices/exchange/exchange_records.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/toolkit/session.h"
#include "tests/devices/device_db_fixture.h"

namespace kv::testing {

class ExchangeTest : public DeviceDbTest {
 protected:
  ExchangeTest() : DeviceDbTest(false) {}

  void SetUp() override {
    DeviceDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    session_.SetAnswersUnscriptedBoxes(true);
    today_ = hostdb::TodayDayNumber();
    Seed();
  }

  int64_t Today() const { return today_; }
  std::string Day(int offset) const { return std::to_string(today_ + offset); }
  std::string HostDay(int offset) const { return std::to_string(today_ + offset + 36163); }

  void Seed() {
    for (const char* s : {
             "insert into MAGAZYN (ID_MAGAZYNU, ID_FIRMY, NAZWA) values (1, 1, 'Główny'), (2, 1, 'Sklep'), (3, 2, 'Obcy')",
             "insert into STAWKA_VAT (KOD_VAT, STAWKA) values ('23', 23), ('8', 8), ('ZW', 0), ('NP', 0)",
             "insert into JEDNOSTKA (ID_JEDNOSTKI, ID_FIRMY, NAZWA, SKROT, PRZELICZNIK, PODZIELNA) values "
             "(1, 1, 'sztuka', 'szt.', 1, 0), (2, 1, 'kilogram', 'kg', 1, 1), (3, 1, 'opakowanie', 'opak.', 6, 0), "
             "(4, 1, 'kilogram', 'kg', 4, 1), (5, 2, 'obca', 'ob.', 1, 0)",
             "insert into CENA (ID_CENY, ID_FIRMY, NAZWA) values (1, 1, 'Detaliczna'), (2, 1, 'Hurtowa')",
             "insert into WALUTY (SYM_WALUTY, NAZWA, MNOZNIK_WALUTY) values ('EUR', 'euro', 1)",
             "insert into KATEGORIA_ARTYKULU (ID_KATEGORII, ID_MAGAZYNU, NUMER_DZIALU, NAZWA, KOD_VAT) values "
             "(1, 1, 1, 'Pieczywo', '8'), (2, 1, 2, 'Nabiał i kawa', '23'), (3, 1, 0, 'Bez działu', '23'), "
             "(4, 1, -1, 'Ujemny', '23'), (5, 2, 7, 'Sklepowy', 'ZW')",
         })
      Exec(s);
    Exec("insert into KURSY_WALUT (SYM_WALUTY, DATA, KURS_SREDNI) values ('EUR', " + Day(-10) + ", 4.5)");
    const std::string columns =
        "insert into ARTYKUL (ID_ARTYKULU, ID_MAGAZYNU, ID_KATEGORII, ID_CENY_DOM, ID_JEDNOSTKI, ID_JEDNOSTKI_SPRZ, "
        "ID_JEDNOSTKI_REF, INDEKS_KATALOGOWY, INDEKS_HANDLOWY, VAT_SPRZEDAZY, PLU, KOD_KRESKOWY, NAZWA, NAZWA2, "
        "NAZWA_ORYG, RODZAJ, OPIS, CENA_ZAKUPU_NETTO, CENA_ZAKUPU_BRUTTO, STAN, CENA_PROMOCJI_B, PROMOCJA_OD, "
        "PROMOCJA_DO, ECR_LAST_MODIFIED) values ";
    Exec(columns + "(1, 1, 1, 1, 1, NULL, NULL, 'PIE-1', 'H-1', '8', 30, '5900000000011', 'Chleb', 'żytni', "
                   "'Chleb żytni razowy', 'Towar', 'Linia 1' + char(13) + char(10) + 'Linia 2', 2.5, 2.7, 10, 0, 0, 0, " +
         Day(-1) + ")");
    Exec(columns + "(2, 1, 2, 1, 2, 0, 4, 'NAB-1', 'H-2', '23', 10, '5900000000028', 'Masło', '', '', 'Towar', '', "
                   "5, 6.15, 2.75, 5.99, " + HostDay(-3) + ", " + HostDay(0) + ", " + Day(-2) + ")");
    Exec(columns + "(3, 1, 2, 1, 1, 3, NULL, 'KAW-1', '', '23', 20, '5900000000035', 'Kawa', '', '', 'Towar', '', "
                   "20, 24.6, -3, 0, 0, 0, " + Day(-3) + ")");
    Exec(columns + "(4, 1, 1, 1, 1, NULL, NULL, 'OPK-1', '', 'NP', 40, '5900000000042', 'Butelka', '', '', "
                   "'Opakowanie', '', 0.5, 0.5, 5, 0, 0, 0, " + Day(-4) + ")");
    Exec(columns + "(5, 1, 1, 1, 1, NULL, NULL, '', '', '23', 50, '5900000000059', 'Bez ceny', '', '', 'Towar', '', "
                   "1, 1.23, 0, 0, 0, 0, " + Day(-5) + ")");
    Exec(columns + "(6, 2, 5, 2, 1, NULL, NULL, '', '', '23', 30, '5900000000011', 'Chleb', '', '', 'Towar', '', "
                   "2.5, 2.7, 7, 0, 0, 0, " + Day(-1) + ")");
    Exec("insert into CENA_ARTYKULU (ID_ARTYKULU, ID_CENY, CENA_NETTO, CENA_BRUTTO, SYM_WAL) values "
         "(1, 1, 3.89, 4.2, 'PLN'), (2, 1, 6.5, 7.99, 'PLN'), (3, 1, 8.13, 10, 'EUR'), (6, 2, 3.7, 4, '')");
    Exec("insert into KOD_KRESKOWY (KOD_KRESKOWY, ID_ARTYKULU, ID_MAGAZYNU, ID_JEDNOSTKI, DOM_ILOSC) values "
         "('5900000000011', 1, 1, 1, NULL), ('5900000000028', 2, 1, 2, NULL), ('2000000000017', 2, 1, 2, 1), "
         "('5900000000035', 3, 1, 1, NULL), ('5900000000097', 3, 1, 3, 6), ('5900000000103', 3, 1, 3, 12), "
         "('5900000000042', 4, 1, 1, NULL), ('5900000000011', 6, 2, 1, NULL)");
    Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 305, 1, 5), (1, 305, 2, 1), "
         "(1, 305, 3, 2.75), (1, 305, 4, 1), (1, 305, 6, 1), (2, 305, 1, 1), (1, 102, 2, 0), (1, 102, 4, 0)");
    // A delivery (series S-001, best before in 30 days) and a marked document issuing from it.
    Exec("insert into DOKUMENT_MAGAZYNOWY (ID_DOK_MAGAZYNOWEGO, ID_MAGAZYNU, NUMER) values (1, 1, 'PZ/1'), "
         "(2, 1, 'WZ/1')");
    Exec("insert into POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_POZ_DOK_MAG, ID_DOK_MAGAZYNOWEGO, ID_ARTYKULU, JEDNOSTKA, "
         "ILOSC, PRZELICZNIK, CENA_BRUTTO, RODZAJ_POZYCJI, NR_SERII, DATA_WAZNOSCI, ID_POZ_DOSTAWY) values "
         "(1, 1, 1, 'szt.', 20, 1, 2.7, 'P', 'S-001', " + Day(30) + ", NULL), "
         "(2, 2, 1, 'szt.', 3, 1, 4.2, 'R', NULL, NULL, 1), "
         "(3, 2, 2, 'kg', 2, 1, 7.99, 'P', 'M-7', " + Day(12) + ", NULL)");
    Exec("insert into kod_egzemplarza (ID_POZYCJI_DOK_MAG, KOD_EGZEMPLARZA) values (3, 'EGZ-1'), (3, 'EGZ-2')");
    Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 1, 2, 0)");
  }

  void SetLabelPerBarcode(const std::string& value) {
    Exec("delete from PARAMETR_KONF where KLUCZ = 'DrukujEtykDKK'");
    Exec("insert into PARAMETR_KONF (KLUCZ, POZIOM, ID_UZYTKOWNIKA, WARTOSC) values ('DrukujEtykDKK', 's', 0, " +
         SqlText(value) + ")");
  }

  // The dates of the fixture by their offsets, so that the goldens hold for any day.
  std::string NamedDays(std::string text) const {
    for (int offset : {30, 12}) {
      const std::string date = exchange::BestBeforeText(Day(offset));
      for (std::size_t at; (at = text.find(date)) != std::string::npos;)
        text.replace(at, date.size(), "{D+" + std::to_string(offset) + "}");
    }
    return text;
  }

  std::vector<tk::BoxRecord> ToolkitBoxes() const { return session_.Boxes(); }
  tk::Session& Toolkit() { return session_; }

 private:
  tk::Session session_;
  int64_t today_ = 0;
};

// "NAME=value" of every field a reader writes, ECR_PLU first, joined by "|".
inline std::string Golden(const exchange::ReaderFields& reader, const ECR_PLU& plu, const ART_PLU& art) {
  std::string text;
  auto add = [&](const std::vector<std::pair<std::string, std::string>>& fields) {
    for (const auto& [name, value] : fields) text += (text.empty() ? "" : "|") + name + "=" + value;
  };
  add(exchange::NamedFields(&plu, exchange::EcrPluFields(), reader.ecrPlu));
  add(exchange::NamedFields(&art, exchange::ArtPluFields(), reader.artPlu));
  return text;
}

}  // namespace kv::testing

namespace kv::testing {

// Rows joined by new lines, the days of the fixture named: {D+30} is the date in 30 days.
inline std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& r : rows) text += r + "\n";
  return text;
}

// Compares rows with a golden text; KV_WRITE_GOLDEN=1 prints the rows instead, for a review.
inline void ExpectGolden(const std::string& name, const std::vector<std::string>& rows, std::string golden) {
  if (const char* write = std::getenv("KV_WRITE_GOLDEN"); write && *write == '1') {
    std::printf("==== %s\n%s", name.c_str(), Joined(rows).c_str());
    return;
  }
  if (!golden.empty() && golden.front() == '\n') golden.erase(0, 1);
  EXPECT_EQ(Joined(rows), golden) << name;
}

// The same for a statement that names no order (a union): the rows in any order.
inline void ExpectGoldenInAnyOrder(const std::string& name, std::vector<std::string> rows, const std::string& golden) {
  std::vector<std::string> lines;
  for (size_t from = 0, to; from < golden.size(); from = to + 1) {
    to = golden.find('\n', from);
    if (to == std::string::npos) to = golden.size();
    if (to > from) lines.push_back(golden.substr(from, to - from));
  }
  std::sort(rows.begin(), rows.end());
  std::sort(lines.begin(), lines.end());
  ExpectGolden(name, rows, Joined(lines));
}

}  // namespace kv::testing
