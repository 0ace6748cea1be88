#pragma once
// What the system needs of the host's dictionaries library. The currency list WALUTY_BRW is
// declared with the windows that use it.
#include "common/export.h"

namespace kv {
class ErrorClass;
class IniClass;
}  // namespace kv

// Module start and end of the dictionaries library, exported under these exact names.
extern "C" {
KV_EXPORT void lemvorInit(kv::ErrorClass* error, kv::IniClass* ini) __asm__("\"LEMVOR:INIT\"");
KV_EXPORT void lemvorKill() __asm__("\"LEMVOR:KILL\"");
}
