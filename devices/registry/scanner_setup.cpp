#include "devices/registry/scanner_setup.h"

#include <string>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "devices/exchange/selection.h"
#include "devices/registry/computer_name.h"
#include "devices/registry/ecr_types.h"
#include "devices/registry/registry.h"
#include "devices/windows/dlg_device_setup.h"

namespace kv {
namespace {

std::string BindingsOf(const SetupDeviceKind& kind, const char* what, const std::string& computer) {
  return std::string(what) + " from ECRINI ini, ECR e where (ini.id_ecr = e.id_ecr) and " + kind.condition +
         " and ini.NAZWA_KOMPUTERA = " + SqlText(computer);
}

std::string DeviceRow(uint32_t id) { return "select COM, ID_TYPU from ECR where id_ecr = " + SqlLiteral(id); }

// Reads the next row of the thread's selection; false after the warning when none comes.
bool ReadRow() {
  NextVaxRow();
  if (ErrorCode() == kErrNoError) return true;
  ShowRegistryWarning();
  return false;
}

// Runs the statement and reads its first row; false after the warning when either fails.
bool OpenAndRead(const std::string& statement) {
  if (EXECSQL(statement) == kErrNoError) return ReadRow();
  ShowRegistryWarning();
  return false;
}

// NCOM and NTYPE of the device into the record; false after the warning.
bool ReadDeviceSetup(uint32_t id, SCANER_SETUP* setup) {
  const bool read = OpenAndRead(DeviceRow(id));
  if (read && setup) {
    const SelectionRow row;
    setup->NCOM = row.Ulong(1);
    setup->NTYPE = row.Ulong(2);
  }
  CLOSESQL();
  return read;
}

void FillBinding(uint32_t& id, uint32_t& on, SCANER_SETUP* setup) {
  if (id == 0) {
    on = 0;
    return;
  }
  if (!ReadDeviceSetup(id, setup)) id = on = 0;
}

// The new row of this computer's device; its id as the insert gives it, 0 when the insert
// failed (the access object has shown why).
uint32_t AddDeviceRow(const SetupDeviceKind& kind, const std::string& computer, int32_t port, int32_t type) {
  TableFile& ecr = ECR();
  if (!ecr.Open()) return 0;
  RecordBuffer& r = ecr.Record();
  r.Clear();
  r.Set("NAZWA_KOMPUTERA", computer);
  r.SetLong("ID_MAGAZYNU", 0);
  r.SetLong("COM", port);
  r.SetLong("BAUD", 9600);
  r.SetLong("ID_TYPU", type);
  r.Set("NAZWA", kind.namePrefix + computer);
  if (!ecr.Insert()) return 0;
  return static_cast<uint32_t>(r.GetLong("ID_ECR"));
}

}  // namespace

int32_t LoadEcrIni(const SetupDeviceKind& kind, DeviceBindings& b) {
  b = DeviceBindings{};
  const std::string computer = LocalComputerName();
  if (!OpenAndRead(BindingsOf(kind, "select count(*)", computer))) {
    CLOSESQL();
    return 0;
  }
  const int64_t count = SelectionRow{}.Ulong(1);
  EXECSQL(BindingsOf(kind, "select ini.ID_ECR, ini.P2", computer));
  // The first two rows as the database returns them; further rows are not read.
  uint32_t* const ids[] = {&b.id1, &b.id2};
  uint32_t* const ons[] = {&b.on1, &b.on2};
  for (int64_t k = 0; k < 2 && k < count; ++k) {
    if (!ReadRow()) {
      CLOSESQL();
      return 0;
    }
    const SelectionRow row;
    *ids[k] = row.Ulong(1);
    *ons[k] = row.Real(2) == 1 ? 1 : 0;
  }
  CLOSESQL();
  return 1;
}

DeviceBindings LoadDeviceSetup(const SetupDeviceKind& kind, SCANER_SETUP* setup1, SCANER_SETUP* setup2) {
  DeviceBindings b;
  if (LoadEcrIni(kind, b) == 0) return DeviceBindings{};
  FillBinding(b.id1, b.on1, setup1);
  FillBinding(b.id2, b.on2, setup2);
  return b;
}

std::string PortConflictText(const SetupDeviceKind& kind, uint32_t port) {
  return "Na porcie szeregowym numer <" + SqlLiteral(port) + kind.conflictMiddle +
         "Obsługa innego urządzenia na tym porcie w tym samym czasie jest niemożliwa.";
}

int32_t IsDeviceRunning(const SetupDeviceKind& kind, uint32_t port) {
  SCANER_SETUP setup1{}, setup2{};
  const DeviceBindings b = LoadDeviceSetup(kind, &setup1, &setup2);
  const bool taken =
      (b.id1 > 0 && b.on1 == 1 && setup1.NCOM == port) || (b.id2 > 0 && b.on2 == 1 && setup2.NCOM == port);
  if (!taken) return 0;
  MSG_OSTRZEZENIE(PortConflictText(kind, port));
  return 1;
}

void DeviceSetUp(const SetupDeviceKind& kind) {
  const std::string computer = LocalComputerName();
  int32_t installed = 0, port = 1, type = static_cast<int32_t>(kind.defaultType);
  const DefaultDevice device = GetDefaultDevice(kind.defaultType);
  uint32_t id = device.id;
  if (id > 0) {
    if (OpenAndRead(DeviceRow(id))) {
      const SelectionRow row;
      port = static_cast<int32_t>(row.Ulong(1));
      type = static_cast<int32_t>(row.Ulong(2));
      installed = device.on == 1 ? 1 : 0;
    } else {
      id = 0;
    }
    CLOSESQL();
  }
  if (DlgDeviceSetUp(kind, installed, port, type) != 1) return;
  if (id != 0) {
    if (EXECSQL("UPDATE ECR SET COM = " + SqlLiteral(port) + "," + " ID_TYPU = " + SqlLiteral(type) +
                " where ID_ECR = " + SqlLiteral(id)) != kErrNoError)
      ShowRegistryWarning();
  } else {
    // The new row's id comes from its own insert: a look-up by name could find an older row of
    // that name, with its old port and type.
    id = AddDeviceRow(kind, computer, port, type);
    if (id == 0) return;
  }
  CLOSESQL();
  SwitchDevice(id, installed == 1);
}

int32_t TypeFromListPos(const SetupDeviceKind& kind, uint32_t position) {
  if (position < 1 || position > kind.types.size()) return 0;
  return static_cast<int32_t>(kind.types[position - 1]);
}

std::string TypeListText(const SetupDeviceKind& kind) {
  std::string text;
  for (uint32_t type : kind.types) {
    if (!text.empty()) text += '|';
    text += EcrTypeText(type);
  }
  return text;
}

}  // namespace kv
