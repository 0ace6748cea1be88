#pragma once
// DlgScaleESetUp and DlgScanerSetUp: the dialog that configures this computer's scale or
// scanner, one window over the device kind. installed (1 yes), port (1-8) and type come in and,
// with "Zapisz", go back; the answer is 1 then, 0 with "Anuluj" or the close box, which leave
// the caller's values as they were.
#include <cstdint>

#include "devices/registry/scanner_setup.h"

namespace kv {

int32_t DlgDeviceSetUp(const SetupDeviceKind& kind, int32_t& installed, int32_t& port, int32_t& type);

inline int32_t DlgScaleESetUp(int32_t& installed, int32_t& port, int32_t& type) {
  return DlgDeviceSetUp(kScaleKind, installed, port, type);
}
inline int32_t DlgScanerSetUp(int32_t& installed, int32_t& port, int32_t& type) {
  return DlgDeviceSetUp(kScannerKind, installed, port, type);
}

}  // namespace kv
