#pragma once
// The system's functions over the code tables of the printer-server contract (common/).
#include <cstdint>

#include "common/fprn_codes.h"

namespace kv {

// Whether a type belongs to a printer family; a code that names no family has no members.
bool FPrnFamilyHas(int32_t family, int32_t type);

}  // namespace kv
