#pragma once
// What the system needs of the host's dictionaries library: its module start and end, and the
// currency list WALUTY_BRW.
#include <cstdint>

#include "common/export.h"

namespace kv {
class ErrorClass;
class IniClass;

// The request word of a list opened to choose a row.
inline constexpr int kSelectRecord = 4;

// The currency list "Waluty": a browse of the host's currencies. Called with the request word
// set to kSelectRecord: choosing a currency leaves the calling thread's WALUTY record buffer on
// it, sets the response word to 1 and answers 1; Esc answers 0 (response 2) and leaves the
// buffer as it was.
KV_EXPORT int32_t WALUTY_BRW();
}  // namespace kv

// Module start and end of the dictionaries library, exported under these exact names.
extern "C" {
KV_EXPORT void lemvorInit(kv::ErrorClass* error, kv::IniClass* ini) __asm__("\"LEMVOR:INIT\"");
KV_EXPORT void lemvorKill() __asm__("\"LEMVOR:KILL\"");
}
