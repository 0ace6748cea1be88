/*
 * Builds the constant table that drives the device-operations window of the CDF printers. Three
 * builder functions each return one group's items in display order, and CdfFamily joins them with
 * the status text function into one shared object. No action here names printer types or families,
 * so each applies to the whole family and the list of opening rules stays empty.
 */
#include "fiscaladmin/operations/cdf_family.h"

#include "common/fprn_codes.h"
#include "fiscaladmin/operations/ops_items.h"
#include "fiscaladmin/operations/status_text.h"

namespace kv::admin {
namespace {

using namespace items;

// Makes a visible, enabled item with exactly one action. The braces fill OpsItem by position, so a
// field inserted ahead of actions in the struct would shift these values.
OpsItem Item(int32_t value, std::vector<std::string> lines, OpsAction action, bool separator = false) {
  return {value, std::move(lines), separator, true, {std::move(action)}};
}

// The kind serves twice: item 2 hands kPeriodicByDates to its dialog and then writes it as NTYPE.
// Item 3 sets no dates, because its dialog edits NFROM and NTO in the record directly.
std::vector<OpsItem> Reports() {
  return {
      Item(1, {"dobowy fiskalny"}, {{}, D::FiscalReport, R::kDaily, {}, {S::ReportType, S::ReportOneDate}, Run::Report}),
      Item(2, {"okresowy fiskalny od dnia"},
           {{}, D::DateReport, R::kPeriodicByDates, {}, {S::ReportType, S::ReportDates}, Run::Report}),
      Item(3, {"okresowy fiskalny od numeru"},
           {{}, D::NumberReport, R::kPeriodicByNumbers, {}, {S::ReportType}, Run::Report}),
      Item(4, {"okresowy łączny"},
           {{}, D::DateReport, R::kPeriodicSummary, {}, {S::ReportType, S::ReportDates}, Run::Report}),
      Item(5, {"stanu kasy"}, {{}, D::None, R::kCashState, {}, {S::ReportType}, Run::Report}),
      Item(6, {"kasowy zmianowy"}, {{}, D::Cashier, P::kCashReport, {}, {S::PrintoutType}, Run::Printout}, true),
      Item(7, {"wpłata do kasy"},
           {{}, D::Amount, P::kPayIn, {}, {S::PrintoutType, S::PrintoutAmount}, Run::Printout}, true),
      Item(8, {"wypłata z kasy"}, {{}, D::Amount, P::kPayOut, {}, {S::PrintoutType, S::PrintoutAmount}, Run::Printout}),
      Item(9, {"zwrot kaucji"},
           {{}, D::Amount, P::kDepositRefund, {}, {S::PrintoutType, S::PrintoutNoDesc, S::PrintoutAmount},
            Run::Printout}),
      Item(10, {"zwrot towaru"},
           {{}, D::Amount, P::kGoodsReturn, {}, {S::PrintoutType, S::PrintoutAmount}, Run::Printout}),
  };
}

// The job offsets do not follow the item numbers: item 3 sends kTaskFirst, item 4 kTaskFirst + 2
// and item 5 kTaskFirst + 1. ShiftAsTill has to run after the dialog, since it copies the
// CNOCHANGE entered there.
std::vector<OpsItem> Others() {
  return {
      Item(1, {"rozpoczęcie pracy kasjera"},
           {{}, D::Cashier, P::kCashierStarts, {}, {S::PrintoutType, S::ShiftAsTill}, Run::Printout}),
      Item(2, {"zakończenie pracy kasjera"},
           {{}, D::Cashier, P::kCashierEnds, {}, {S::PrintoutType, S::ShiftAsTill}, Run::Printout}),
      Item(3, {"przełącz wyświetlacz operatora", "w tryb zegara i daty"},
           {{}, D::None, 0, {}, {}, Run::Job, J::kTaskFirst}, true),
      Item(4, {"przełącz wyświetlacz operatora", "w tryb kasowy"}, {{}, D::None, 0, {}, {}, Run::Job, J::kTaskFirst + 2}),
      Item(5, {"programowy RESET drukarki"}, {{}, D::None, 0, {}, {}, Run::Job, J::kTaskFirst + 1}, true),
      Item(6, {"otwórz szufladę"}, {{}, D::None, 0, {}, {}, Run::Job, J::kOpenDrawer}),
  };
}

// Standing from the top in the order 5, 2, 4, 3, 1, 6. The rounding goes out as job 27, as the
// F6 printers take it; the cashier and till numbers and the rates have no command here, so
// their items stand disabled.
std::vector<OpsItem> Programming() {
  OpsItem cashier{5, {"numer kasjera i numer kasy", "w systemie"}, false, false, {}};
  OpsItem rates{6, {"stawki podatkowe"}, true, false, {}};
  // Rounding at kPgmFirst + 6 is job 27, so the clock goes out as 21, the line feed as 26 and the
  // footer as 30. The footer lines are emptied before the dialog; doing it afterwards would erase
  // what was typed.
  return {
      cashier,
      Item(2, {"ilość linii do wysunięcia po wydruku", "paragonu"}, {{}, D::LineFeed, 0, {}, {}, Run::Pgm, J::kPgmFirst + 5}),
      Item(4, {"stopka paragonu"}, {{}, D::Footer, 0, {S::PgmNoLines}, {}, Run::Pgm, J::kPgmFirst + 9}),
      Item(3, {"sposób zaokrąglania"}, {{}, D::Rounding, 0, {}, {}, Run::Pgm, J::kPgmFirst + 6}),
      Item(1, {"zegar w drukarce"}, {{}, D::ClockAndDate, 0, {}, {S::PgmDateTime}, Run::Pgm, J::kPgmFirst}),
      rates,
  };
}

}  // namespace

std::string CdfStatusText(const FPRN_STATUS& status, const std::array<double, 8>& rates) {
  return DeviceAndRatesText(status, rates);
}

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// groups must stand in the order of the OpsGroup values 0, 1 and 2. The PLU check uses 204, which
// is not itself a CDF type.
const OpsFamily& CdfFamily() {
  static const OpsFamily family{
      "DlgCDF_Menu",
      {"Raporty i wydruki", "Inne operacje", "Programowanie wstępne"},
      {Reports(), Others(), Programming()},
      {},
      &CdfStatusText,
      204,
  };
  return family;
}

}  // namespace kv::admin
