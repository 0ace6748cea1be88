#pragma once
// The setup of this computer's electronic scale (group 600-699) and barcode scanner (400-499):
// the setup records their drivers get, whether a switched-on one holds a serial port, and the
// dialog that configures the device here. Scale and scanner differ only in their SetupDeviceKind;
// every function is written once over it, with the host's named twins beside.
#include <cstdint>
#include <span>
#include <string>

#include "devices/barcode/scan_records.h"

namespace kv {

struct SetupDeviceKind {
  const char* condition;       // the group's condition on ECR as e
  uint32_t defaultType;        // the type of a new row
  const char* namePrefix;      // a new row's name, before the computer name
  std::span<const uint32_t> types;  // the dialog's type list, in position order
  const char* procedure;       // the dialog's procedure name
  const char* title;
  const char* typeLabel;
  const char* installedLabel;
  const char* individualButton;
  const char* helpTopic;
  const char* conflictMiddle;  // the conflict message after the port number
};

inline constexpr uint32_t kScaleTypes[] = {600, 601, 602};
inline constexpr uint32_t kScannerTypes[] = {400, 401, 402, 403, 404, 405, 406};

inline constexpr SetupDeviceKind kScaleKind{
    .condition = "(e.id_typu > 599 and e.id_typu < 700)",
    .defaultType = 600,
    .namePrefix = "Waga elekt. ",
    .types = kScaleTypes,
    .procedure = "DlgScaleESetUp",
    .title = "Konfiguracja wagi elektronicznej",
    .typeLabel = "Typ wagi",
    .installedLabel = "Czy zainstalowana",
    .individualButton = "Ustawienia indywidualne wagi ...",
    .helpTopic = "wagi.htm",
    .conflictMiddle = "> jest aktywna waga elektroniczna.|",
};

inline constexpr SetupDeviceKind kScannerKind{
    .condition = "(e.id_typu > 399 and e.id_typu < 500)",
    .defaultType = 400,
    .namePrefix = "Czytnik kk ",
    .types = kScannerTypes,
    .procedure = "DlgScanerSetUp",
    .title = "Konfiguracja czytnika kodów kreskowych",
    .typeLabel = "Typ czytnika",
    .installedLabel = "Czy zainstalowany",
    .individualButton = "Ustawienia indywidualne czytnika ...",
    .helpTopic = "adm_urzadzenia_czytniki.htm",
    .conflictMiddle = "> jest aktywny czytnik kodów kreskowych.|",
};

// The first two bindings of the group on this computer.
struct DeviceBindings {
  uint32_t id1 = 0, id2 = 0;  // 0: none
  uint32_t on1 = 0, on2 = 0;  // 1: switched on here
};

// LoadScaleEcrIni: 1, or 0 after the SQL warning (the bindings read so far kept).
int32_t LoadEcrIni(const SetupDeviceKind& kind, DeviceBindings& bindings);
// SCALEELOADSETUP: the bindings, and NCOM and NTYPE of each bound device into its setup record
// (null records are skipped). All zero when the bindings cannot be read.
DeviceBindings LoadDeviceSetup(const SetupDeviceKind& kind, SCANER_SETUP* setup1, SCANER_SETUP* setup2);
// ISSCALEERUN: 1 after the conflict warning when a switched-on device of the group uses the port.
int32_t IsDeviceRunning(const SetupDeviceKind& kind, uint32_t port);
// SCALEESETUP: the dialog over this computer's device of the group; saved, the row is changed or
// added and switched on or off here.
void DeviceSetUp(const SetupDeviceKind& kind);

// The type id at a position of the type list (from 1); 0 outside the list.
int32_t TypeFromListPos(const SetupDeviceKind& kind, uint32_t position);
// The model texts of the type list, joined by "|".
std::string TypeListText(const SetupDeviceKind& kind);

// The conflict warning's text.
std::string PortConflictText(const SetupDeviceKind& kind, uint32_t port);

// The host's names of the two sets.
inline int32_t LoadScaleEcrIni(DeviceBindings& b) { return LoadEcrIni(kScaleKind, b); }
inline int32_t LoadScanerEcrIni(DeviceBindings& b) { return LoadEcrIni(kScannerKind, b); }
inline int32_t ScaleTypeFromListPos(uint32_t position) { return TypeFromListPos(kScaleKind, position); }
inline int32_t ScanerTypeFromListPos(uint32_t position) { return TypeFromListPos(kScannerKind, position); }
inline std::string ScaleTypeListText() { return TypeListText(kScaleKind); }
inline std::string ScanerTypeListText() { return TypeListText(kScannerKind); }

}  // namespace kv
