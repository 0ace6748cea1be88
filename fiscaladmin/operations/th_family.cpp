/*
 * Describes the menu of the TH printers as data and writes their status text. Reports, Others and
 * Programming supply the three item groups that ThFamily keeps in one descriptor; the operations
 * window draws the groups, picks the action that fits the printer type and runs it. Both public
 * status functions go through StatusText and differ in how many rates they list and how they word
 * the negative ones.
 */
#include "fiscaladmin/operations/th_family.h"

#include <utility>

#include "common/fprn_codes.h"
#include "fiscaladmin/operations/ops_items.h"
#include "fiscaladmin/operations/status_text.h"

namespace kv::admin {
namespace {

using namespace items;

constexpr int32_t kFamily253 = 253;

// The sets in the list run after the dialog is accepted, so they can copy what was just entered
// into the printout record.
OpsAction Printout(uint32_t kind, D dialog, std::vector<S> sets, Run runner = Run::Printout) {
  return {.dialog = dialog, .kind = kind, .after = std::move(sets), .runner = runner};
}

std::vector<OpsItem> Reports() {
  // The types whose daily report asks its date; the others send the record's dates.
  const OpsAction dailyOfOneDate{.types = {215, 216, 219, 221, 222, 226, 227, 235, 239, 241, 257, 258, 262},
                                 .dialog = D::FiscalReport,
                                 .kind = R::kDaily,
                                 .after = {S::ReportType, S::ReportOneDate},
                                 .runner = Run::Report,
                                 .families = {kFamily253}};
  // The window takes the first action that fits the printer, so the dated daily report must stand
  // before the plain one: that one has no type filter and would otherwise match every printer.
  return {
      Item(1, {"dobowy fiskalny"}, {dailyOfOneDate, Report(R::kDaily)}),
      Item(2, {"okresowy fiskalny"}, {Report(R::kPeriodicByDates, D::Report, {S::ReportType, S::ReportDates})}),
      Item(3, {"podsumowanie sprzedaży"}, {Report(R::kPeriodicSummary, D::Report, {S::ReportType, S::ReportDates})}),
      Item(4, {"kasy/zmiany"}, {Printout(P::kCashReport, D::Cashier, {S::PrintoutType})}),
      Disabled(5, {"kasy/zmiany", "z uwzględnieniem form płatności"}),
      Item(6, {"stanu kasy"}, {Report(R::kCashState)}),
      Item(7, {"wpłata do kasy"}, {Amount(P::kPayIn)}),
      Item(8, {"wypłata z kasy"}, {Amount(P::kPayOut)}),
      Item(9, {"zwrot kaucji"}, {Amount(P::kDepositRefund, {S::PrintoutType, S::PrintoutNoDesc, S::PrintoutAmount})}),
      Item(10, {"zwrot towaru"}, {Amount(P::kGoodsReturn)}),
      Item(11, {"pokwitowanie sprzedaży"},
           {Printout(P::kCardConfirmation, D::None, {S::PrintoutType}, Run::BoundPrintout)}),
      Item(12, {"transakcja uznania (zwrot towaru)"}, {Printout(P::kCreditTransaction, D::None, {S::PrintoutType})}),
  };
}

std::vector<OpsItem> Others() {
  // The task jobs are offsets from kTaskFirst and do not follow the item numbers: item 4 sends
  // offset 4, item 5 offset 3. ShiftAsTill copies the shift number from the cashier dialog into
  // the till number of the record.
  return {
      Item(1, {"rozpoczęcie pracy kasjera"},
           {Printout(P::kCashierStarts, D::Cashier, {S::PrintoutType, S::ShiftAsTill})}),
      Item(2, {"zakończenie pracy kasjera"}, {Printout(P::kCashierEnds, D::Cashier, {S::PrintoutType, S::ShiftAsTill})}),
      Item(3, {"przełącz wyświetlacz operatora", "w tryb zegara i daty"}, {Job(J::kTaskFirst)}),
      Item(4, {"przełącz wyświetlacz operatora", "w tryb kasowy"}, {Job(J::kTaskFirst + 4)}),
      Item(5, {"programowy RESET drukarki"}, {Job(J::kTaskFirst + 3)}),
      Item(6, {"otwórz szufladę"}, {Job(J::kOpenDrawer)}),
  };
}

// The window offers no programming: the items and their button stand disabled.
std::vector<OpsItem> Programming() {
  // The list order is the order on screen, while the number identifies the item, so number 1 may
  // stand third.
  return {
      Disabled(2, {"ilość linii do wysunięcia", "po wydruku paragonu"}),
      Disabled(3, {"sposób obsługi błędów"}),
      Disabled(1, {"zegar w drukarce"}),
      Disabled(4, {"stawki podatkowe"}),
  };
}

std::string StatusText(const FPRN_STATUS& st, const std::array<double, 8>& rates, int rateCount,
                       const RateWords& words) {
  // A missing second text means a clear bit prints nothing. A word of 6 gives the training mode
  // line (bit 1 clear), the transaction mode line and "TRF - 0".
  static const std::vector<BitLine> kModule = {
      {1, " tryb pracy fiskalny", " tryb pracy szkoleniowy"},
      {2, " tryb pracy transakcyjny"},
      {4, " stan znacznika TRF - 0", " stan znacznika TRF - 1"},
  };
  // This table and the next read the same word, NSTATUS_1, but print under different headings. A
  // value of 3 gives ON-LINE here and the missing paper line there.
  static const std::vector<BitLine> kLine = {{1, "Drukara działa w trybie ON-LINE ", "Drukara działa w trybie OFF-LINE "}};
  static const std::vector<BitLine> kPrinting = {{2, " brak papieru"}, {4, " błąd mechanizmu/sterownika"}};
  std::string text;
  AddDeviceHead(text, st);
  AddLine(text);
  // The record holds no counters, totals, cash or error code for these labels.
  AddLine(text, "Liczba wykonanych zerowań pamięci RAM drukarki  - ");
  AddLine(text, "Data i godzina ostatniego zapisu - ");
  AddRates(text, rates, rateCount, words);
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Stan modułu fiskalnego :");
  AddBitLines(text, st.NSTATUS_0, kModule);
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Stan totalizera kasy (kwoty BRUTTO) :");
  for (char letter = 'A'; letter <= 'F'; ++letter) AddLine(text, std::string("   TOT ") + letter + " -> ");
  AddLine(text, "   TOT Z -> ");
  AddLine(text);
  AddLine(text, " stan gotówki w kasie - ");
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Kod błędu wykonania porzedniej sekwencji - ");
  AddBitLines(text, st.NSTATUS_1, kLine);
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Stan mechanizmów drukujących :");
  AddBitLines(text, st.NSTATUS_1, kPrinting);
  // The cut comes after the last line, so an overlong read-out loses its end, the printing
  // mechanism lines first.
  return CutStatusText(text);
}

}  // namespace

std::string ThStatusText(const FPRN_STATUS& status, const std::array<double, 8>& rates) {
  // Both words are the same, so an exempt rate of -1 reads like any other negative rate. Six rates
  // stop at F.
  return StatusText(status, rates, 6, {" REZERWA", " REZERWA"});
}

std::string ThStatusText222(const FPRN_STATUS& status, const std::array<double, 8>& rates) {
  return StatusText(status, rates, 7, {});
}

const OpsFamily& ThFamily() {
  // Built once, on the first call, and constant afterwards, so the returned reference stays valid
  // for the window's whole life. The order of the groups must match the titles and buttonsEnabled,
  // because the window reads them by the same index. For type 222 the entry in typeStatusTexts
  // takes precedence over statusText.
  static const OpsFamily family{
      .procedure = "DlgTH_Menu",
      .groupTitles = {"Raporty i wydruki", "Inne operacje", "Programowanie wstępne"},
      .groups = {Reports(), Others(), Programming()},
      .opening = {},
      .statusText = &ThStatusText,
      .pluDeviceType = 200,
      .operationsTab = "&Raporty i wydruki, inne operacje",
      .buttonsEnabled = {true, true, false},
      .typeStatusTexts = {{{222}, &ThStatusText222}},
  };
  return family;
}

}  // namespace kv::admin
