#pragma once
// What makes one printer family's device-operations window: data the common frame reads, never
// code of its own. The three groups' items (radio value, text lines, separator, initial state),
// the opening rules by printer type, and per item the action for each set of types: the
// parameter dialog and the window values it edits, the record fields set, and the runner with
// its job or kind. Then the status text and the device type of the PLU check.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/fprn_records.h"

namespace kv::admin {

enum class OpsGroup { Reports = 0, Others = 1, Programming = 2 };

// The parameter dialog an item opens, and what of the window it edits.
enum class OpsDialog {
  None,
  FiscalReport,  // DlgTH_fiscalReport: the report date from
  DateReport,    // DlgF6_report(kind): the report dates from and to
  NumberReport,  // DlgTM_reportN(kind): FPRN_REPORT.NFROM, NTO
  Cashier,       // DlgTH_cashier(kind): FPRN_PRINTOUT.CCASHIER, CNOCHANGE
  Amount,        // DlgTH_payOut(kind): the amount
  ClockAndDate,  // DlgTH_pgmDate: the programming date and time
  LineFeed,      // DlgF6_pgmLF: FPRN_PGM.NLINEFEED
  Rounding,      // DlgF6_pgmRound: FPRN_PGM.NROUND
  Footer,        // DlgCDF_pgmFoot: FPRN_PGM.CFOOT_LINE1 … 3
  Report,        // DlgTH_report(kind): the report dates from and to
  PgmDate,       // DlgTM_pgmDate: the programming date
  PgmClock,      // DlgTM_pgmClock: the programming time
  DeviceNo,      // DlgTM_pgmNoECR: FPRN_PGM.NNOECR
  CashierNo,     // DlgTM_pgmCashier: FPRN_PGM.NNOCASHIER
  CharCode,      // DlgTM_pgmCharCode: FPRN_PGM.NCHARCODE
  ClockShift,    // DlgF6_pgmClock: FPRN_PGM.NMINUTES
  GiCashier,     // DlgGI_pgmCashier(kind as the mode): NNOECR, CHEAD_LINE1, NNOCASHIER (the password)
  UpCashier,     // DlgUP_pgmCashier: CID_CASHIER (the till), CHEAD_LINE1 (the cashier)
  TillCashier,   // DlgF6_pgmCashier: NNOECR (the till), CID_CASHIER (the cashier)
  InvoiceSign,   // DlgF6_pgmInvoiceSignature: FPRN_PGM.NROUND
};

// Record fields an action sets.
enum class OpsSet {
  ReportType,         // FPRN_REPORT.NTYPE := the action's kind
  ReportOneDate,      // CFROMDATE and CTODATE := the date from, as dd.mm.yy
  ReportDates,        // CFROMDATE := from, CTODATE := to
  PrintoutType,       // FPRN_PRINTOUT.NTYPE := the action's kind
  PrintoutAmount,     // NAMOUNT := the amount
  PrintoutNoDesc,     // CDESC emptied
  ShiftAsTill,        // CNOECR := CNOCHANGE
  PgmDateTime,        // FPRN_PGM.CDATE, CTIME := the programming date (dd.mm.yy) and time (hh:mm)
  PgmNoLines,         // CHEAD_LINE1 … 3 and CFOOT_LINE1 … 3 emptied
  PrintoutCashier,    // CCASHIER := the action's cashier
  PrintoutDesc,       // CDESC := the action's description
  PrintoutFixedAmount,  // NAMOUNT := the action's amount
  PgmDate,            // FPRN_PGM.CDATE := the programming date (dd.mm.yy)
  PgmTime,            // FPRN_PGM.CTIME := the programming time (hh:mm)
};

enum class OpsRunner {
  None,      // nothing is sent
  Report,    // FPrnDoReport
  Printout,  // FPrnDoPrintout
  Job,       // FPrnDoJob with the job
  Pgm,       // FPrnDoPgm with the job
  BoundPrintout,  // FPrnDoPrintout inside the window's own binding of the device: the card
                  // confirmation's wait dialog needs its caller's binding
};

// The first action of an item whose types or families hold the device's type runs; one
// with neither is for every type.
struct OpsAction {
  std::vector<uint32_t> types{};      // the printer types it is for
  OpsDialog dialog = OpsDialog::None;
  uint32_t kind = 0;                   // the dialog's kind and the record's NTYPE
  std::vector<OpsSet> before{};        // set before the dialog opens
  std::vector<OpsSet> after{};         // set once the dialog was accepted
  OpsRunner runner = OpsRunner::None;
  int32_t job = 0;
  std::vector<int32_t> families{};     // printer families (FPrnClass.IsInFamily) it is for
  std::string cashier{};               // PrintoutCashier
  std::string desc{};                  // PrintoutDesc
  double amount = 0;                   // PrintoutFixedAmount
  std::optional<uint32_t> dialogKind{};  // the dialog's kind when it is not the record's NTYPE
};

struct OpsItem {
  int32_t value = 0;                  // the radio's value: the item number
  std::vector<std::string> lines{};   // the radio's text, a line each
  bool separatorBefore = false;
  bool enabled = true;
  std::vector<OpsAction> actions{};
  bool shown = true;                  // a hidden item hides its separator and second lines too
};

enum class OpsRuleKind { Show, Hide, Enable, Disable, Rename };

// Applied once as the window opens, for a printer type in the list. Show and Hide take the
// item's separator and second lines with it.
struct OpsOpeningRule {
  std::vector<uint32_t> types;
  OpsGroup group;
  int32_t item;
  OpsRuleKind kind;
  std::vector<std::string> lines{};  // Rename: the new text
};

using OpsStatusText = std::string (*)(const FPRN_STATUS& status, const std::array<double, 8>& rates);

// A status text for the printer types listed, in place of the family's own.
struct OpsTypeStatusText {
  std::vector<uint32_t> types;
  OpsStatusText text;
};

struct OpsFamily {
  const char* procedure;
  std::array<const char*, 3> groupTitles;
  std::array<std::vector<OpsItem>, 3> groups;  // items in the order they stand
  std::vector<OpsOpeningRule> opening;
  OpsStatusText statusText;
  uint32_t pluDeviceType;
  const char* operationsTab = "&Raporty i wydruki oraz inne operacje";
  std::array<bool, 3> buttonsEnabled{true, true, true};  // "Drukuj", "Wykonaj", "Zaprogramuj"
  uint32_t pgmLineFeed = 0;                               // FPRN_PGM.NLINEFEED as the window opens
  std::vector<OpsTypeStatusText> typeStatusTexts{};
};

}  // namespace kv::admin
