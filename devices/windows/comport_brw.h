#pragma once
// XComPort_brw: the registered devices of one device group, to pick one from and to mark.
// Opened with the host's request word 4 (select): "Wybierz" leaves the chosen row in the
// calling thread's ECR record buffer and sets the response word to 1.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::scan {

inline constexpr int kSelectRecord = 4;  // the host's request word: choose a row
// The help topic of both device administration windows.
inline constexpr const char* kDeviceAdminHelpTopic = "adm_urzadzenia.htm";

// What the list of a type's group is called and which ECR rows (as a) it shows.
struct DeviceBrowseGroup {
  std::string title;
  std::string heading;
  std::string filter;
};
DeviceBrowseGroup DeviceBrowseGroupOf(uint32_t type, std::string_view computer, int32_t company);

// Opens the calling thread's access to ECR the first time the thread asks, and closes it when
// the thread ends.
void OpenThreadEcrView();

void XComPort_brw(uint32_t type);

}  // namespace kv::scan
