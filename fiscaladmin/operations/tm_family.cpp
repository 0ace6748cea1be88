/*
 * Supplies the descriptor of the TM printers and the text of their status record. The item
 * builders pair each menu line with a report, printout, job or programming sub-code, and TmFamily
 * gathers them for the operations window, which does the asking and sending. TmStatusText is
 * called through the descriptor and reads four separate status words, each for its own section.
 */
#include "fiscaladmin/operations/tm_family.h"

#include "common/fprn_codes.h"
#include "fiscaladmin/operations/ops_items.h"
#include "common/text.h"
#include "fiscaladmin/operations/status_text.h"

namespace kv::admin {
namespace {

using namespace items;

// The pay-in and pay-out receipts ask nothing: always 1.00 by the cashier "Dvok".
OpsAction Receipt(uint32_t kind, const char* desc) {
  // The fixed cashier, description and amount travel inside the action; the three matching sets
  // copy them into the printout record just before it is printed. Without those sets the record
  // would keep what an earlier printout left in it.
  return {.kind = kind,
          .after = {S::PrintoutType, S::PrintoutCashier, S::PrintoutDesc, S::PrintoutFixedAmount},
          .runner = Run::Printout,
          .cashier = "Dvok",
          .desc = desc,
          .amount = 1.00};
}

std::vector<OpsItem> Reports() {
  // The date reports need ReportDates, because their dialog edits the window's own values. The
  // number reports do without such a set: their dialog writes the two numbers straight into the
  // report record.
  return {
      Item(1, {"dobowy fiskalny"}, {Report(R::kDaily)}),
      Item(2, {"okresowy fiskalny od dnia"}, {Report(R::kPeriodicByDates, D::Report, {S::ReportType, S::ReportDates})}),
      Item(3, {"okresowy fiskalny od numeru"}, {Report(R::kPeriodicByNumbers, D::NumberReport)}),
      Item(4, {"okresowy łączny"}, {Report(R::kPeriodicSummary, D::NumberReport)}),
      Item(5, {"o zmianach wysokości stawek", "podatkowych"}, {Report(R::kVatChanges)}),
      Item(6, {"o zerowaniu pamięci RAM"}, {Report(R::kRamResets)}),
      Item(7, {"o zerowaniu bazy towarowej"}, {Report(R::kArticleResets)}),
      Item(8, {"pokwitowanie wpłaty"}, {Receipt(P::kPayIn, "Wpłata")}),
      Item(9, {"pokwitowanie wypłaty"}, {Receipt(P::kPayOut, "Wypłata")}),
  };
}

std::vector<OpsItem> Others() {
  // The offsets from kTaskFirst skip 1, so they cannot be derived from the item numbers.
  return {
      Item(1, {"wyświetl aktualną datę i godzinę"}, {Job(J::kTaskFirst)}),
      Item(2, {"wyzeruj wyświetlacz"}, {Job(J::kTaskFirst + 2)}),
      Item(3, {"programowy RESET drukarki"}, {Job(J::kTaskFirst + 3)}),
      Item(4, {"otwórz szufladę"}, {Job(J::kOpenDrawer)}),
  };
}

// "nagłówek i stopka paragonu" only empties the six lines: a later programming job carries
// them. The rates have no command on these printers.
std::vector<OpsItem> Programming() {
  // Pgm counts sub-codes from 1, so sub-code 4 becomes job kPgmFirst + 3. Date and time carry a
  // set because their dialogs edit the window's values, while the other dialogs fill the
  // programming record directly. The window starts each group on number 1, here the date in the
  // fourth row.
  return {
      Item(3, {"numer urządzenia"}, {Pgm(D::DeviceNo, 4)}),
      Item(4, {"numer kasjera"}, {Pgm(D::CashierNo, 5)}),
      Item(5, {"nagłówek i stopka paragonu"}, {{.before = {S::PgmNoLines}}}),
      Item(1, {"aktualną datę"}, {Pgm(D::PgmDate, 3, {}, {S::PgmDate})}),
      Item(2, {"aktualną godzinę"}, {Pgm(D::PgmClock, 2, {}, {S::PgmTime})}),
      Item(6, {"sposób kodowania znaków"}, {Pgm(D::CharCode, 9)}),
      Disabled(7, {"stawki podatkowe"}),
  };
}

}  // namespace

std::string TmStatusText(const FPRN_STATUS& st, const std::array<double, 8>& rates) {
  static const RateWords kWords{" REZERWA", " REZERWA"};
  // Most bits report a condition by being clear, and an empty text leaves the line out. A word of
  // 255 therefore gives two lines, fiscal mode and read/write mode; 247, with bit 8 clear, changes
  // the second to read only.
  static const std::vector<BitLine> kModule = {
      {1, "", " brak połączenia z modułem fiskalnym"},
      {2, " drukarka pracuje w trybie fiskalnym", " drukarka pracuje w trybie niefiskalnym"},
      {4, "", " nie wpisano numeru fabrycznego drukarki"},
      {8, " tryb pracy modułu fiskalnego - zapis/odczyt", " tryb pracy modułu fiskalnego - tylko odczyt"},
      {16, "", " nie zaprogramowano wysokości podatku VAT"},
      {32, "", " nie wpisano żadnego bloku dobowego"},
      {64, "", " zmianę wysokości stawek podatkowych wykonano 30 razy"},
      {128, "", " zerowanie pamięci RAM wykonano 200 razy "},
  };
  static const std::vector<BitLine> kPrinting = {{1, " brak papieru w mechanizmie paragonów", " gotowe"}};
  // No texts for clear bits, so a word of 0 leaves the heading with nothing under it. A word of 5
  // reports the power failure and an open receipt.
  static const std::vector<BitLine> kAfterPowerLoss = {
      {1, " nastąpiła awaria zasilania w czasie wykonywania ostatniej funkcji"},
      {2, " transmisja rekordów została przerwana"},
      {4, " aktualnie paragon jest rozpoczęty"},
  };
  std::string text;
  AddLine(text, kStatusRule);
  AddLine(text, "Wersja oprogramowania - " + ZeroPadded(st.NVER, 4));
  AddLine(text, "Numer  fabryczny     - " + GetCString(st.CNOPROD));
  AddLine(text, "Numer  unikatowy     - " + GetCString(st.CNOFPRN));
  AddLine(text, "Data   fiskalizacji  - " + GetCString(st.CFISCDATE));
  AddLine(text);
  // The record has nothing to put after these labels.
  AddLine(text, "Nazwa  użytkownika - ");
  AddLine(text, "Adres  użytkownika - ");
  AddLine(text, "NIP    użytkownika - ");
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Bieżąca data i godzina - " + GetCString(st.CDATE) + "  g." + GetCString(st.CTIME));
  AddLine(text, "Numer ostatniego paragonu         - " + ZeroPadded(st.NNOBILL, 4));
  AddLine(text, "Numer ostatniego raportu dobowego - " + ZeroPadded(st.NNOREPORT, 4));
  AddLine(text, "Liczba wykonanych zmian wysokości stawek podatkowych - " + ZeroPadded(st.NCHANGEVAT, 4));
  // Both negative wordings are the same here, so -1 is not told apart from other negative rates.
  AddRates(text, rates, 6, kWords);
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Stan modułu fiskalnego :");
  // The whole word is compared with 255, not tested bit by bit: 254 already reads as a checksum
  // error.
  AddLine(text, st.NSTATUS_0 == 255 ? " suma kontrolna w module fiskalnym - prawidłowa"
                                    : " błąd sumy kontrolnej w module fiskalnym");
  AddBitLines(text, st.NSTATUS_1, kModule);
  AddLine(text, " ilość wolnej pamięci w module fiskalnym - " + ZeroPadded(st.NMEMORY, 6));
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Stan mechanizmów drukujących :");
  AddBitLines(text, st.NSTATUS_2, kPrinting);
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Numer ostatnio wykonywanej i zakończonej funkcji - " + ZeroPadded(st.NNOFUNC, 4));
  AddLine(text, "Godzina ostatniej awarii zasilania -   g." + GetCString(st.CDAMAGETIME));
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Stan programu drukarki po awarii zasilania :");
  AddBitLines(text, st.NSTATUS_3, kAfterPowerLoss);
  // Cut once the text is complete, so what does not fit is lost from the power failure section at
  // the end.
  return CutStatusText(text);
}

const OpsFamily& TmFamily() {
  // Values are given by position, so they must follow the field order of OpsFamily: procedure,
  // titles, groups, opening rules, status text, article check type. Fields after these keep their
  // defaults. The object is created on the first call and shared by later ones.
  static const OpsFamily family{
      "DlgTM_Menu",
      {"Raporty i wydruki", "Inne operacje", "Programowanie wstępne"},
      {Reports(), Others(), Programming()},
      {},
      &TmStatusText,
      217,
  };
  return family;
}

}  // namespace kv::admin
