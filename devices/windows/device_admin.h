#pragma once
// AdminComPort, "Lista urządzeń podłączonych do tego komputera": the default device of each
// device group on this computer with its connection; switches a device on or off here and
// replaces it by another registered device of its group (XComPort_brw).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "common/toolkit_list.h"

namespace kv {
class SelectionRow;
}

namespace kv::scan {

inline constexpr const char* kNoDeviceName = "<brak podłączonego urządzenia>";
inline constexpr int kSwitchedOnIcon = 1;
inline constexpr int kConflictIcon = 3;

// The rows of the list (ComPortQueue), one per device group, in the fields NON_OFF,
// NON_OFF_ICON, NCOMERR, NCOMERR_ICON, CTYPEDESC (group name), CNAME, CTYPE (model text),
// CCONNECTION, NID (0 on a placeholder row), NTYPE, NCOMPORT, NMODEM, NMUX.
class ComPortList {
 public:
  explicit ComPortList(std::string computer);

  tk::Queue& Rows() { return rows_; }
  const std::string& Computer() const { return computer_; }
  void SetComputer(std::string computer) { computer_ = std::move(computer); }

  // Rebuilds the rows: this computer's first device of each group in ID_TYPU order (fiscal
  // printers of the current company only), a placeholder for a group without one, the serial
  // port conflicts, sorted by group name.
  void FillComPortList();
  // Switches the row's device on or off here; nothing on a placeholder row.
  void ToggleDeviceSwitch(int row);
  // Lets the user choose another device of the row's group and binds it here in place of the
  // group's device, or in addition when the group had none.
  void ChooseOtherDevice(int row);

 private:
  void AddBinding(const SelectionRow& row);
  void AddPlaceholders();
  void MarkPortConflicts();
  int RowOfGroup(uint32_t type) const;
  void BindChosen(int64_t oldId, int64_t chosenId);
  void SwitchOnInsteadOf(int64_t oldId, int64_t chosenId);

  std::string computer_;
  tk::Queue rows_;
  std::map<int64_t, int> bound_;  // every device bound here, with its P2
};

// Sets P2 of the device's binding here; nothing for id 0. A failure shows the warning.
void EcrIniSetP2(int64_t id, int on, std::string_view computer);

void AdminComPort();

}  // namespace kv::scan
