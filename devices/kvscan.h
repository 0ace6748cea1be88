#pragma once
// libkvscan.so: what it exports to the host and to kvfprn, and where each piece lives.
//
// C exports (exports/ wraps each body through the export guard):
//
//   export             file                          body
//   KVSCAN:INIT        exports/module_exports.cpp    module/kvscan_main.cpp
//   KVSCAN:KILL        exports/module_exports.cpp    module/kvscan_main.cpp
//   GETDEFAULTDEVICE   exports/registry_exports.cpp  registry/registry.cpp
//   SWITCHONDEVICE     exports/registry_exports.cpp  registry/registry.cpp
//   SWITCHOFFDEVICE    exports/registry_exports.cpp  registry/registry.cpp
//   ECRBRWOPEN         exports/registry_exports.cpp  registry/registry.cpp
//   ECRBRWCLOSE        exports/registry_exports.cpp  registry/registry.cpp
//   ISECRBRWOPEN       exports/registry_exports.cpp  registry/registry.cpp
//   ECRBRWMSG          exports/registry_exports.cpp  registry/registry.cpp
//   ECR_GETDESCTYPE    exports/registry_exports.cpp  registry/ecr_types.cpp
//   COMPORT_BRW        exports/admin_exports.cpp     windows/device_admin.cpp
//
// C++ pieces every window of both libraries shares, exported for kvfprn (kvscan.map):
//
//   piece                                 file
//   kv::scan::WindowBase                  windows/windowbase.h
//   kv::scan::KeyNavigationClass          windows/keynav.h
//   kv::scan::FieldHighlightClass         windows/fieldhighlight.h
//   kv::NextVaxRow, SelectionRow,         exchange/selection.h
//     ToUlong, ToReal (the next-row step)
//   kv::scan::LibraryObjects,             module/library_objects.h
//     ThreadErrorStatus (each library keeps its own instance)
//   kv::scan::DeviceConnectionText        registry/connection_text.h
//
// Window procedures:
//
//   procedure      file
//   AdminComPort   windows/device_admin.cpp (with FillComPortList, ToggleDeviceSwitch,
//                  ChooseOtherDevice, EcrIniSetP2)
//   XComPort_brw   windows/comport_brw.cpp
//
// Arguments: ULONG as uint32_t, out parameters as pointers, LONG results as int32_t. Nothing
// else of the library is seen from outside.
#include <cstdint>

#include "common/export.h"
#include "common/temra.h"

extern "C" {

// Module start and end under these exact names; each runs once per process.
KV_EXPORT void kvscanInit(kv::ErrorClass* error, kv::IniClass* ini) __asm__("\"KVSCAN:INIT\"");
KV_EXPORT void kvscanKill() __asm__("\"KVSCAN:KILL\"");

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

// The window of this computer's devices by group: switch on or off, choose another device.
KV_EXPORT void COMPORT_BRW();

}  // extern "C"
