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
//   SCALEELOADSETUP    exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   ISSCALEERUN        exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   SCALEESETUP        exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   SCANERLOADSETUP    exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   ISSCANERRUN        exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   SCANERSETUP        exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   SETBARCODE         exports/barcode_exports.cpp   barcode/scan_mailbox.cpp
//   XSETBARCODE        exports/barcode_exports.cpp   barcode/scan_mailbox.cpp
//   GETBARCODE         exports/barcode_exports.cpp   barcode/scan_mailbox.cpp
//   SETTHREADBARCODE   exports/barcode_exports.cpp   barcode/scan_mailbox.cpp
//   GETTHREADBARCODE   exports/barcode_exports.cpp   barcode/scan_mailbox.cpp
//   ONSCANERINIT       exports/barcode_exports.cpp   barcode/scan_mailbox.h
//   ONSCANERSETUP      exports/barcode_exports.cpp   barcode/scan_mailbox.h
//   ONSCANEREVENT      exports/barcode_exports.cpp   barcode/scan_mailbox.h
//   ONSCANERCLOSE      exports/barcode_exports.cpp   barcode/scan_mailbox.h
//   GETBARCODEINFO     exports/barcode_exports.cpp   barcode/weighed_codes.cpp (rules in
//                                                    barcode/barcode_decoder.cpp)
//   KONFKODKRESKOWYWAGOWY_BRW  exports/barcode_exports.cpp  windows/weighed_code_brw.cpp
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
//   DlgScaleESetUp, DlgScanerSetUp windows/dlg_device_setup.cpp
//   ScaleOnReadBarCode             windows/scan_mode_window.cpp
//   KonfKodKreskowyWagowy_Brw      windows/weighed_code_brw.cpp
//   KonfKodKreskowyWagowy_Upd      windows/weighed_code_upd.cpp
//
// Records: SCANER_SETUP and BARCODE_INFO (barcode/scan_records.h).
//
// Arguments: ULONG as uint32_t, out parameters as pointers, LONG results as int32_t. A text by
// reference is a char* and its capacity in bytes, read up to its first NUL and never written
// past its capacity. Nothing else of the library is seen from outside.
#include <cstdint>

#include "common/export.h"
#include "common/temra.h"
#include "devices/barcode/scan_records.h"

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
// ---- scale and scanner setup ----

// The first two scales (scanners) bound to this computer: their ids, whether each is switched
// on here, and NCOM and NTYPE of each into its setup record (which the caller cleared). Null out
// parameters and records are skipped.
KV_EXPORT void SCALEELOADSETUP(uint32_t* id1, uint32_t* id2, kv::SCANER_SETUP* setup1, kv::SCANER_SETUP* setup2,
                               uint32_t* on1, uint32_t* on2);
KV_EXPORT void SCANERLOADSETUP(uint32_t* id1, uint32_t* id2, kv::SCANER_SETUP* setup1, kv::SCANER_SETUP* setup2,
                               uint32_t* on1, uint32_t* on2);
// 1, after the warning, when a switched-on scale (scanner) of this computer uses the port.
KV_EXPORT int32_t ISSCALEERUN(uint32_t port);
KV_EXPORT int32_t ISSCANERRUN(uint32_t port);
// The setup dialog of this computer's scale (scanner).
KV_EXPORT void SCALEESETUP();
KV_EXPORT void SCANERSETUP();

// ---- scanned codes ----

// The mailbox of one scanned code (CP1250): 1 when the slot was taken, 0 when it stayed busy.
// A null code or buffer, or a buffer without room, answers 0 and changes nothing.
KV_EXPORT int32_t SETBARCODE(const char* code, uint32_t capacity);
// code32: 32 bytes holding the code up to its first NUL.
KV_EXPORT int32_t XSETBARCODE(const char* code32);
KV_EXPORT int32_t GETBARCODE(char* buffer, uint32_t capacity);
// The thread that takes the codes: stored (always 1) and read (0 until stored).
KV_EXPORT int32_t SETTHREADBARCODE(int32_t thread);
KV_EXPORT int32_t GETTHREADBARCODE();
// The scanner driver's hooks: always 0.
KV_EXPORT int32_t ONSCANERINIT();
KV_EXPORT int32_t ONSCANERSETUP();
KV_EXPORT int32_t ONSCANEREVENT();
KV_EXPORT int32_t ONSCANERCLOSE();

// What a scanned code is: fills the info and may rewrite the code in its buffer. 1: process
// the code by info->NTYPE; 0: nothing to process. A null code or info answers 0.
KV_EXPORT int32_t GETBARCODEINFO(char* code, uint32_t capacity, kv::BARCODE_INFO* info);
// The company's weighted-barcode definitions window.
KV_EXPORT void KONFKODKRESKOWYWAGOWY_BRW();

}  // extern "C"
