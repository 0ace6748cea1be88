#pragma once
// libkvfprn.so: what it exports to the host, and where each export and window procedure lives.
//
// C exports (exports/ wraps each body through the export guard):
//
//   export             file                          body
//   KVFPRN:INIT        exports/module_exports.cpp    module/kvfprn_main.cpp
//   KVFPRN:KILL        exports/module_exports.cpp    module/kvfprn_main.cpp
//   XPRINTFISCALBILL   exports/receipt_exports.cpp   receipts/receipt_stored.cpp
//   XPRINTFISCALPAYBACK exports/printer_exports.cpp   jobs/printer_requests.cpp
//   AUTHORIZATIONCELTO exports/printer_exports.cpp   jobs/printer_requests.cpp
//   OPENDRAWER         exports/printer_exports.cpp   jobs/printer_requests.cpp
//   ISDEFAULTFPRN      exports/printer_exports.cpp   jobs/printer_requests.cpp
//   TELZORSETHWND      exports/printer_exports.cpp   jobs/printer_requests.cpp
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
//   DlgFPrnXExtEndBill           windows/dlg_xextendbill.cpp
//   DlgCELTOEndBill              windows/dlg_celtoendbill.cpp
//   FPrn_Zaplaty_wielo_wal_brw   windows/currency_payments.cpp
//   Zaplaty_wielo_wal_upd        windows/currency_payments.cpp
//
// Shared by those windows: the payment model (windows/payment_model.cpp), the dialogs' common
// part (windows/payment_dialog.cpp) and SortHeaderClass (windows/sort_header.cpp).
//
// Administration (fiscaladmin/):
//
//   procedure                    file
//   OpenDeviceOperations         windows/ops_window.cpp (with PrinterDialogFamily,
//                                GetPrinterStatus, VatRateToIndex and the common frame)
//   DlgCDF_Menu                  windows/cdf_menu.cpp (its descriptor: operations/cdf_family.cpp)
//   DlgTM_Menu, DlgF6_Menu,      windows/tm_menu.cpp, f6_menu.cpp, th_menu.cpp (descriptors:
//   DlgTH_Menu                   operations/tm_family.cpp, f6_family.cpp, th_family.cpp)
//   DlgCheckFPLU                 windows/plu_check.cpp (with the check of the marked articles)
//   the 23 parameter dialogs     windows/param_dialogs.cpp (DlgTH_fiscalReport, DlgF6_report,
//                                DlgTM_reportN, DlgTH_cashier, DlgTH_payOut, DlgGI_pgmCashier,
//                                DlgCDF_pgmFoot, DlgTH_pgmVAT, ...: one engine over a row each)
//   status-text helpers          operations/status_text.cpp
//
// Arguments: LONG as int32_t, REAL as double. Nothing else of the library is seen from outside.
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

// The default printer outside a receipt. The two printouts bind with the window, or with the
// one TELZORSETHWND gave when it is 0, and answer 1 when the job reported no error, else 0; no
// default printer answers 0 and shows nothing. XPRINTFISCALPAYBACK prints a deposit refund of
// the amount, AUTHORIZATIONCELTO asks the payment terminal for the amount (0 included).
KV_EXPORT int32_t XPRINTFISCALPAYBACK(int32_t window, double amount);
KV_EXPORT int32_t AUTHORIZATIONCELTO(int32_t window, double amount);
// Opens the cash drawer, unless a scanner of this computer works on the printer's port.
KV_EXPORT void OPENDRAWER();
// 1 when this computer has a switched-on default fiscal printer, else 0.
KV_EXPORT int32_t ISDEFAULTFPRN();
// The window the print exports bind with when they are given 0.
KV_EXPORT void TELZORSETHWND(int32_t window);

}  // extern "C"
