/*
 * Reads and changes which devices are bound to a computer and whether they are switched on there.
 * Public functions build SQL text, and small helpers run it, show the warning on failure and, for
 * changes, close the selection. Reads leave it open, so their callers must close it on each way
 * out. Switching a device counts its bindings first and lets that number choose between update,
 * insert and nothing. Apart from this, one process-wide flag records whether an operations window
 * is open.
 */
#include "devices/registry/registry.h"

#include <atomic>
#include <string>

#include "common/krvrun.h"
#include "common/msgbox.h"
#include "common/temra.h"
#include "devices/registry/computer_name.h"
#include "devices/exchange/selection.h"

namespace kv {
namespace {

// OperationsWindowOpen: 0 at load, 1 while a device-operations window is open.
std::atomic<int32_t> operationsWindowOpen{0};

// Any non-zero switch value is stored as 1. Text and numbers go in through the literal helpers,
// never as raw strings.
std::string BindingInsert(std::string_view computer, int64_t id, int on) {
  return "INSERT INTO ECRINI( NAZWA_KOMPUTERA, ID_ECR, P2)VALUES( " + SqlText(computer) + "," + SqlLiteral(id) +
         "," + (on ? "1)" : "0)");
}

std::string SwitchUpdate(int64_t id, std::string_view computer, int on) {
  return std::string(on ? "UPDATE ECRINI SET P2 = 1  where ID_ECR = " : "UPDATE ECRINI SET P2 = 0  where ID_ECR = ") +
         SqlLiteral(id) + " and NAZWA_KOMPUTERA = " + SqlText(computer);
}

// Runs a change; a failure shows the warning. The result is closed either way.
void RunChange(const std::string& statement) {
  // The warning takes its text from the runtime's file error at the time of the call, so it is
  // shown before the selection is closed.
  if (EXECSQL(statement) != kErrNoError) ShowRegistryWarning();
  CLOSESQL();
}

// Runs a count statement and reads its row. False after the warning when either fails.
bool ReadCount(const std::string& statement, int64_t& count) {
  // The comma expression fetches the row only after the statement succeeded, then tests the fetch
  // by its error code. The selection stays open on success and on failure alike; closing it is the
  // caller's part.
  if (EXECSQL(statement) != kErrNoError || (NextVaxRow(), ErrorCode() != kErrNoError)) {
    ShowRegistryWarning();
    return false;
  }
  count = static_cast<int32_t>(SelectionRow{}.Ulong(1));
  return true;
}

}  // namespace

DeviceGroup DeviceGroupOf(uint32_t type) {
  if (type >= 1300 && type <= 1314) return DeviceGroup::LabelPrinter;
  // Both ends need this guard: type 0 would otherwise divide to the cash registers, and 800 would
  // fall to the default, the price checkers.
  if (type < 1 || type > 799) return DeviceGroup::None;
  switch (type / 100) {
    case 0: return DeviceGroup::CashRegister;
    case 1: return DeviceGroup::PluScale;
    case 2: return DeviceGroup::FiscalPrinter;
    case 3: return DeviceGroup::LabelPrinter;
    case 4: return DeviceGroup::BarcodeScanner;
    case 5: return DeviceGroup::DataCollector;
    case 6: return DeviceGroup::ElectronicScale;
    default: return DeviceGroup::PriceChecker;
  }
}

// The text names the table by the alias e, so a statement using it must declare ECR under that
// alias. The company matters for fiscal printers alone.
std::string DefaultDeviceCondition(uint32_t type, int32_t company) {
  // The repeated label-printer range has no default of its own.
  if (type >= 200 && type <= 299)
    return "((e.id_typu > 199 and e.id_typu < 300) and (e.id_magazynu = " + SqlLiteral(company) + "))";
  if (type >= 300 && type <= 399) return "(e.id_typu > 299 and e.id_typu < 400)";
  if (type >= 400 && type <= 499) return "(e.id_typu > 399 and e.id_typu < 500)";
  if (type >= 500 && type <= 599) return "(e.id_typu > 499 and e.id_typu < 600)";
  if (type >= 600 && type <= 699) return "(e.id_typu > 599 and e.id_typu < 700)";
  return "e.id_typu = 0";
}

DefaultDevice GetDefaultDevice(uint32_t type) {
  DefaultDevice device;
  const int32_t company = Glo().ID_FIRMY;
  const std::string condition = DefaultDeviceCondition(type, company);
  const std::string computer = LocalComputerName();
  // Must run before the count: the condition asks for the current company, so a printer still
  // holding 0 would not be found.
  if (type >= 200 && type <= 299) {
    // Printers nobody owns yet become the current company's; the answer is not used.
    FUNCSQL("UPDATE ECR SET ID_MAGAZYNU = " + SqlLiteral(company) +
            " where (id_typu > 199 and id_typu < 300) and ID_MAGAZYNU = 0");
  }
  int64_t count = 0;
  if (!ReadCount("select count(*) from ECRINI ini, ECR e   where (ini.id_ecr = e.id_ecr) and " + condition +
                     " and ini.NAZWA_KOMPUTERA = " + SqlText(computer),
                 count)) {
    CLOSESQL();
    return device;
  }
  // No order: the first row the database returns is the default.
  EXECSQL("select ini.ID_ECR, ini.P2 from ECRINI ini, ECR e  where (ini.id_ecr = e.id_ecr) and " + condition +
          " and ini.NAZWA_KOMPUTERA = " + SqlText(computer));
  // With no bindings there is no row to fetch, and an empty answer is not an error, so this leaves
  // without a warning.
  if (count <= 0) {
    CLOSESQL();
    return device;
  }
  NextVaxRow();
  if (ErrorCode() != kErrNoError) {
    ShowRegistryWarning();
    CLOSESQL();
    return device;
  }
  const SelectionRow row;
  // Columns are numbered from 1 in the order of the select. Any P2 other than 1 reads as switched
  // off.
  device.on = row.Real(2) == 1 ? 1 : 0;
  device.id = row.Ulong(1);
  CLOSESQL();
  return device;
}

void SwitchDevice(uint32_t id, bool on) {
  if (id == 0) return;
  const std::string computer = LocalComputerName();
  int64_t count = 0;
  // A count that failed says nothing about the rows there are: inserting then could bind the
  // device twice, after which switching would change nothing.
  if (ReadCount("select count(*) from ECRINI ini, ECR e  where (ini.id_ecr = e.id_ecr)  and ini.id_ecr = " +
                    SqlLiteral(id) + " and ini.NAZWA_KOMPUTERA = " + SqlText(computer),
                count)) {
    // One row is updated, none leads to an insert, and two or more fall through to the final
    // close. RunChange closes the selection itself, hence the returns.
    if (count == 1) {
      RunChange(SwitchUpdate(id, computer, on));
      return;
    }
    if (count == 0) {
      RunChange(BindingInsert(computer, id, on));
      return;
    }
  }
  CLOSESQL();
}

void EcrIniInsert(int64_t newId, std::string_view computer) {
  if (newId <= 0) return;
  RunChange(BindingInsert(computer, newId, 1));
}

void EcrIniUpdate(int64_t oldId, int64_t newId, std::string_view computer) {
  if (newId <= 0) return;
  // With old 7 and new 9 the row of device 7 is rewritten to 9; with 7 and 7 only P2 is set. Both
  // are updates, so a computer without a row for the old device gains none.
  if (newId != oldId) {
    RunChange("UPDATE ECRINI SET ID_ECR = " + SqlLiteral(newId) + ",P2     = 1" + " where ID_ECR = " +
              SqlLiteral(oldId) + " and NAZWA_KOMPUTERA = " + SqlText(computer));
  } else {
    RunChange(SwitchUpdate(oldId, computer, 1));
  }
}

void ShowRegistryWarning() {
  MessageBoxSpec box;
  box.title = kWarningTitle;
  box.text = FileError();
  box.icon = MsgIcon::Information;
  box.buttons = kButtonOk;
  box.defaultButton = kButtonOk;
  ShowMessageBox(box);
}

// A flag and not a counter: after two calls with true, a single false clears it. Nothing here
// refuses a second window; that is for the callers to check.
void SetOperationsWindowOpen(bool open) { operationsWindowOpen.store(open ? 1 : 0); }

int32_t OperationsWindowOpen() { return operationsWindowOpen.load(); }

// Only shows the message; it neither reads nor changes the flag.
void ShowOperationsWindowOpenMessage() {
  MessageBoxSpec box;
  box.title = "Korvel:Status";
  box.text =
      "Aby otworzyć okno operacji dla danej grupy urządzeń zewnętrznych,|należy najpierw zamknąć okno operacji "
      "innej grupy urządzeń zewnętrznych.";
  box.icon = MsgIcon::Information;
  box.buttons = kButtonOk;
  box.defaultButton = kButtonOk;
  ShowMessageBox(box);
}

}  // namespace kv
