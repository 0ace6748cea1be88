#pragma once
// libkvfprn.so: what it exports to the host, and where each export and window procedure lives.
//
// C exports (exports/ wraps each body through the export guard):
//
//   export             file                          body
//   KVFPRN:INIT        exports/module_exports.cpp    module/kvfprn_main.cpp
//   KVFPRN:KILL        exports/module_exports.cpp    module/kvfprn_main.cpp
//   XPRINTFISCALBILL   exports/receipt_exports.cpp   receipts/receipt_stored.cpp
//
// Window procedures (C++, inside the library):
//
//   procedure                    file
//   FCancelDlg                   jobs/fprn_waitdlg.cpp
//   FXXCancelDlg                 jobs/fprn_waitdlg.cpp
//   FXCancelDlg                  jobs/fprn_waitdlg.cpp
//   FAuthorizationCreditCardDlg  jobs/fprn_waitdlg.cpp
//   XDlgFPrnEndBill              windows/dlg_endbill.cpp
//   DlgFPrnXExtShowTotal         windows/dlg_showtotal.cpp
//
// Administration (fiscaladmin/):
//
//   procedure                    file
//   OpenDeviceOperations         windows/ops_window.cpp (with PrinterDialogFamily,
//                                GetPrinterStatus, VatRateToIndex and the common frame)
//   DlgCDF_Menu                  windows/cdf_menu.cpp (its descriptor: operations/cdf_family.cpp)
//   DlgCheckFPLU                 windows/plu_check.cpp (with the check of the marked articles)
//   the 23 parameter dialogs     windows/param_dialogs.cpp (DlgTH_fiscalReport, DlgF6_report,
//                                DlgTM_reportN, DlgTH_cashier, DlgTH_payOut, DlgGI_pgmCashier,
//                                DlgCDF_pgmFoot, DlgTH_pgmVAT, ...: one engine over a row each)
//   status-text helpers          operations/status_text.cpp
//
// Arguments: LONG as int32_t. Nothing else of the library is seen from outside.
#include <cstdint>

#include "common/export.h"
#include "common/temra.h"

extern "C" {

// Module start and end under these exact names; each runs once per process. INIT starts the
// libraries kvfprn uses, kvscan among them, with the same objects.
KV_EXPORT void kvfprnInit(kv::ErrorClass* error, kv::IniClass* ini) __asm__("\"KVFPRN:INIT\"");
KV_EXPORT void kvfprnKill() __asm__("\"KVFPRN:KILL\"");

// The receipt of a stored sales document: 1 when the receipt was printed, 0 otherwise (the
// reason shown). The document is locked for the user for the whole call and unlocked
// afterwards.
KV_EXPORT int32_t XPRINTFISCALBILL(int32_t window, int32_t documentId);

}  // extern "C"
