#pragma once
// One process-wide table that turns an address into a 32-bit handle, for the 4-byte record
// fields that carry an address across the printer-server boundary.
#include <cstdint>

#include "common/export.h"

namespace kv {

using Handle32 = uint32_t;  // 0 is never a valid handle

KV_EXPORT Handle32 RegisterHandle(void* object);
KV_EXPORT void* ResolveHandle(Handle32 handle);  // nullptr when unknown or released
KV_EXPORT void ReleaseHandle(Handle32 handle);

}  // namespace kv
