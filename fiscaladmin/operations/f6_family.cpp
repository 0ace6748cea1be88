/*
 * Builds the constant table that drives the device-operations window of the F6 printers, and
 * composes their long status read-out. Printer types differ here, so an item may carry several
 * actions, of which the first that fits the device runs. Items meant for some types only start
 * hidden or disabled, and the opening rules turn them on for those types. Item numbers tie the
 * rules to the items, so a number changed in a builder must change in Opening too.
 */
#include "fiscaladmin/operations/f6_family.h"

#include <utility>

#include "common/fprn_codes.h"
#include "fiscaladmin/operations/ops_items.h"
#include "common/text.h"
#include "fiscaladmin/operations/status_text.h"

namespace kv::admin {
namespace {

using namespace items;
using G = OpsGroup;
using K = OpsRuleKind;

// The three groups of types the window tells apart.
const std::vector<uint32_t> kGi = {231};
const std::vector<uint32_t> kUp = {232, 255, 237};
// Shares no type with kGi or kUp, so actions limited to these three lists can stand in any order
// within an item.
const std::vector<uint32_t> kWithAmount = {203, 204, 240, 259, 260};
// Both types are also in kWithAmount, so they get its actions besides the footer and signature
// items.
const std::vector<uint32_t> kFooterTypes = {259, 260};
// Compared through the family test and not as a printer type, hence the signed type that
// OpsAction::families holds.
constexpr int32_t kFamily240 = 240;

// The cash reports of 203, 204 and family 240 ask an amount first (of kind 2) and print it.
OpsAction CashReportWithAmount(uint32_t kind) {
  // A device fits by type or by family. Types 259 and 260 are in neither type list of the two cash
  // reports, so they reach this action only if the family test accepts them. The dialog opens as
  // kPayOut while NTYPE still receives the kind passed in.
  return {.types = {203, 204},
          .dialog = D::Amount,
          .kind = kind,
          .after = {S::PrintoutType, S::PrintoutAmount},
          .runner = Run::Printout,
          .families = {kFamily240},
          .dialogKind = P::kPayOut};
}

std::vector<OpsItem> Reports() {
  // Must stand before the unrestricted daily report in item 1: an action with no types fits every
  // device, so in the other order type 237 would never get its date dialog.
  OpsAction dailyOfOneDate = Report(R::kDaily, D::FiscalReport, {S::ReportType, S::ReportOneDate});
  dailyOfOneDate.types = {237};
  OpsAction cashCount = Report(R::kCashState);
  cashCount.types = kGi;
  // The dialog opens in its kPayOut form, but the record is printed with kCashAmount as its type.
  OpsAction cashAmount = Amount(P::kCashAmount);
  cashAmount.types = kWithAmount;
  cashAmount.dialogKind = P::kPayOut;
  const OpsAction nothing{.types = kUp};  // no cash state on these
  // No dialog opens, so the cashier printed is the fixed text, copied to CCASHIER by
  // PrintoutCashier.
  OpsAction cashReport{.types = {231, 232, 255, 237}, .kind = P::kCashReport,
                       .after = {S::PrintoutType, S::PrintoutCashier}, .runner = Run::Printout, .cashier = "Mr.X"};
  OpsAction shiftReport{.types = {231, 232, 255, 237}, .kind = P::kShiftReport, .after = {S::PrintoutType},
                        .runner = Run::Printout};
  const OpsAction card{.kind = P::kCardConfirmation, .after = {S::PrintoutType}, .runner = Run::BoundPrintout};
  // The list order is the display order, so items 9 and 10 stand above 7 and 8; the values stay
  // the identity of each item.
  return {
      Item(1, {"dobowy fiskalny"}, {dailyOfOneDate, Report(R::kDaily)}),
      Item(2, {"okresowy fiskalny"}, {Report(R::kPeriodicByDates, D::DateReport, {S::ReportType, S::ReportDates})}),
      Item(3, {"okresowy łączny"}, {Report(R::kPeriodicSummary, D::DateReport, {S::ReportType, S::ReportDates})}),
      Item(4, {"stanu drukarki"}, {Report(R::kPrinterState)}),
      Item(5, {"nazw towarów zablokowanych"}, {Report(R::kBlockedNames)}),
      Item(6, {"stanu kasy"}, {cashCount, cashAmount, nothing}),
      Item(9, {"bieżący kasowy"}, {CashReportWithAmount(P::kCashReport), cashReport}),
      Item(10, {"kasowy zmianowy"}, {CashReportWithAmount(P::kShiftReport), shiftReport}),
      Item(7, {"pokwitowanie wpłaty"}, {Amount(P::kPayIn)}),
      Item(8, {"pokwitowanie wypłaty"}, {Amount(P::kPayOut)}),
      Item(11, {"potwierdzenie zapłaty kartą", "płatniczą"}, {card}),
  };
}

std::vector<OpsItem> Others() {
  // On type 231 starting work is a programming job, while the kUp types print a document for it.
  // Kind 1 selects the dialog's mode here; the programming item uses 0.
  const OpsAction logIn{.types = kGi, .dialog = D::GiCashier, .kind = 1, .runner = Run::Pgm, .job = J::kPgmFirst + 4};
  auto cashier = [](uint32_t kind) {
    return OpsAction{.types = kUp, .dialog = D::Cashier, .kind = kind, .after = {S::PrintoutType, S::ShiftAsTill},
                     .runner = Run::Printout};
  };
  OpsItem starts = Item(4, {"rozpoczęcie pracy kasjera"}, {logIn, cashier(P::kCashierStarts)});
  starts.separatorBefore = true;
  OpsItem ends = Item(5, {"zakończenie pracy kasjera"}, {cashier(P::kCashierEnds)});
  // Both items start off because the kWithAmount types have no action in them. Item 5 has none for
  // type 231 either, so Opening turns on only item 4 there.
  for (OpsItem* item : {&starts, &ends}) item->shown = item->enabled = false;
  return {
      Item(3, {"przełącz wyświetlacz klienta", "w tryb zegara"}, {Job(J::kTaskFirst + 1)}),
      Item(2, {"ponów drukowanie"}, {Job(J::kTaskFirst)}),
      Item(1, {"otwórz szufladę"}, {Job(J::kOpenDrawer)}),
      starts,
      ends,
  };
}

std::vector<OpsItem> Programming() {
  OpsAction giCashier = Pgm(D::GiCashier, 4, kGi);
  giCashier.kind = 0;  // the dialog's programming mode
  OpsAction footer = Pgm(D::Footer, 10, kFooterTypes);
  // Empties the heading and footer lines before the dialog opens; after it, the same step would
  // wipe the footer just entered.
  footer.before = {S::PgmNoLines};
  OpsItem footerItem = Item(6, {"stopka paragonu"}, {footer});
  // This dialog edits NROUND, the same record field as the rounding dialog of item 3.
  OpsItem signature = Item(7, {"podpis na fakturze"}, {Pgm(D::InvoiceSign, 11, kFooterTypes)});
  // They stay visible but greyed on the other types; Opening enables them for 259 and 260.
  footerItem.enabled = signature.enabled = false;
  OpsItem rates = Disabled(4, {"stawki podatkowe"});
  // No opening rule shows this item, so it stays hidden on every type.
  rates.shown = false;
  return {
      Item(5, {"numer kasjera i numer kasy", "w systemie"},
           {giCashier, Pgm(D::UpCashier, 4, kUp), Pgm(D::TillCashier, 4, kWithAmount)}),
      Item(2, {"ilość linii do wysunięcia po wydruku", "paragonu"}, {Pgm(D::LineFeed, 6)}),
      Item(3, {"sposób zaokrąglania"}, {Pgm(D::Rounding, 7)}),
      footerItem,
      signature,
      Item(1, {"zegar w drukarce"}, {Pgm(D::ClockShift, 1)}),
      rates,
  };
}

// Show and Enable are separate rules because items 4 and 5 of Others start with both flags off.
// Type 255 thus gets both items and the renamed programming item 5, type 231 gets item 4 alone,
// and type 203 matches no rule.
std::vector<OpsOpeningRule> Opening() {
  return {
      {kGi, G::Others, 4, K::Show},
      {kGi, G::Others, 4, K::Enable},
      {kUp, G::Programming, 5, K::Rename, {"identyfikator kasjera i numer kasy"}},
      {kUp, G::Others, 4, K::Show},
      {kUp, G::Others, 4, K::Enable},
      {kUp, G::Others, 5, K::Show},
      {kUp, G::Others, 5, K::Enable},
      {kFooterTypes, G::Programming, 6, K::Enable},
      {kFooterTypes, G::Programming, 7, K::Enable},
  };
}

// Takes the model code from the status record, not the printer type the items are chosen by. An
// unknown code gives "?" so the read-out can still be shown.
std::string Model(uint32_t printerType) {
  switch (printerType) {
    case 2: return "FP-600A (5-cio stawkowa)";
    case 17: return "FP-600A (7-mio stawkowa)";
    case 44: return "OMEGA";
    case 124: return "MERA";
    case 129: return "MERA EFV";
    default: return "?";
  }
}

}  // namespace

std::string F6StatusText(const FPRN_STATUS& st, const std::array<double, 8>& rates) {
  static const RateWords kWords{" REZERWA", " REZERWA"};
  // Only the low four bits are flags; the upper part of the same value holds the software version.
  static const std::vector<BitLine> kModule = {
      {1, " dane o producencie - wpisane"},
      {2, " dane o użytkowniku - wpisane"},
      {4, " moduł w trybie tylko odczyt"},
      {8, " moduł w trybie fiskalnym"},
  };
  static const std::vector<BitLine> kMemory = {
      {1, " brak wolnego miejsca w bazie kontrolnej nazw i stawek"},
      {2, " w pamięci znajduje się dokument do wydrukowania"},
      {4, " w pamięci fiskalnej zostało miniej niż 30 rekordów do zapisania"},
      {8, " nie został wykonany raport dobowy za poprzedni dzień sprzedaży"},
      {16, " błąd w pamięci CMOS"},
      {32, " nastąpiło zablokowanie nazwy towaru w paragonie"},
      {64, " brak wyświetlacza klienta"},
      {128, " brak komunikacji z kontrolerem drukarki"},
  };
  static const std::vector<BitLine> kPrinter = {
      {1, " w buforze drukowania są znaki do wydrukowania"},
      {2, " brak papieru"},
      {4, " awaria drukarki"},
      {8, " za niskie napięcie akumulatora, dalsza praca możliwa ale powiadom serwis"},
      {16, " nastąpiło unieważnienie paragonu"},
      {32, " w pamięci paragonu pozostało mniej niż 1kB miejsca"},
      {64, " wydruk dokumentu zatrzymany z powodu braku papieru"},
      {128, " brak komunikacji z kontrolerem drukarki"},
  };
  // The drawer entries carry two texts, closed first and open second, where the others have one.
  // Bit 64 has no entry and so no text.
  static const std::vector<BitLine> kDevices = {
      {1, " wyświetlacz klienta LED 9 cyfr"},
      {2, " wyświetlacz klienta alfanumeryczny 2X20 znaków"},
      {4, " wyświetlacz klienta LED 9 cyfr PLUS"},
      {8, " szuflada 1 zamknięta", " szuflada 1 otwarta"},
      {16, " szuflada 2 zamknięta", " szuflada 2 otwarta"},
      {32, " szuflada 3 zamknięta", " szuflada 3 otwarta"},
      {128, " brak komunikacji z kontrolerem drukarki"},
  };
  std::string text;
  AddLine(text, kStatusRule);
  AddLine(text, "Wersja drukarki - " + Model(st.NFPRNTYPE));
  AddLine(text, "Numer unikatowy - " + GetCString(st.CNOFPRN));
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Bieżąca data i godzina - " + GetCString(st.CDATE) + "  g." + GetCString(st.CTIME));
  AddLine(text, "Bieżący numer paragonu - " + ZeroPadded(st.NNOBILL, 4));
  // Six of the eight rates are listed, A to F.
  AddRates(text, rates, 6, kWords);
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Moduł fiskalny :");
  AddBitLines(text, st.NSTATUS_0, kModule);
  // With NSTATUS_0 at 53 the low bits 1 and 4 are flags, and 53 >> 4 = 3 is the version, padded to
  // two digits.
  AddLine(text, " wersja oprogramowania - " + ZeroPadded(st.NSTATUS_0 >> 4, 2));
  AddBitLines(text, st.NSTATUS_1, kMemory);
  AddBitLines(text, st.NSTATUS_2, kPrinter);
  AddBitLines(text, st.NSTATUS_3, kDevices);
  return CutStatusText(text);
}

// The first call copies the type lists above, so it must not come from another file's static
// initialiser: a list still empty would make an action fit every type. Type 237 gets the short
// status text, and the line feed starts at 3.
const OpsFamily& F6Family() {
  static const OpsFamily family{
      .procedure = "DlgF6_Menu",
      .groupTitles = {"Raporty i wydruki", "Inne operacje", "Programowanie wstępne"},
      .groups = {Reports(), Others(), Programming()},
      .opening = Opening(),
      .statusText = &F6StatusText,
      .pluDeviceType = 204,
      .pgmLineFeed = 3,
      .typeStatusTexts = {{{237}, &DeviceAndRatesText}},
  };
  return family;
}

}  // namespace kv::admin
