#pragma once
// ScaleOnReadBarCode, the window "Status trybu pracy wagi i czytnika kodów kreskowych": tells
// the scan mode a consumed code left, and closes itself on its second timer tick (half a second
// apart). Returns when it has closed.
#include <cstdint>
#include <string_view>

namespace kv::scan {

inline constexpr const char* kScanModeWindowTitle = "Status trybu pracy wagi i czytnika kodów kreskowych";

// The text of a mode: 1 a part is waiting, 2 select mode, any other normal.
std::string_view ScanModeText(int32_t mode);

void ScaleOnReadBarCode(int32_t mode);

}  // namespace kv::scan
