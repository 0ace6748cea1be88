#pragma once
// What libkvscan.so exports to the host and to kvfprn: C functions under their exact names
// (ULONG arguments as uint32_t, out parameters as pointers, LONG results as int32_t), and the
// few C++ parts every window of both libraries shares (devices/selection.h).
#include <cstdint>

#include "common/export.h"

extern "C" {

// The default device of the type's group for this computer: *id 0 when none, *on 1 when it
// is switched on here. Null out parameters are skipped.
KV_EXPORT void GETDEFAULTDEVICE(uint32_t type, uint32_t* id, uint32_t* on);
// Switch a device on / off for this computer, binding it first where needed.
KV_EXPORT void SWITCHONDEVICE(uint32_t id);
KV_EXPORT void SWITCHOFFDEVICE(uint32_t id);

// One device-operations window at a time: open, close, ask, and tell the user.
KV_EXPORT void ECRBRWOPEN();
KV_EXPORT void ECRBRWCLOSE();
KV_EXPORT int32_t ISECRBRWOPEN();
KV_EXPORT void ECRBRWMSG();

// The model text of a device type in CP1250, NUL-terminated; owned by the library, per thread,
// valid until this thread's next call.
KV_EXPORT const char* ECR_GETDESCTYPE(uint32_t type);

}  // extern "C"
