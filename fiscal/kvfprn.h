#pragma once
// libkvfprn.so: what it exports to the host, and where each export and window procedure lives.
//
// C exports (exports/ wraps each body through the export guard):
//
//   export             file                          body
//   KVFPRN:INIT        exports/module_exports.cpp    module/kvfprn_main.cpp
//   KVFPRN:KILL        exports/module_exports.cpp    module/kvfprn_main.cpp
//   XPRINTFISCALBILL   exports/receipt_exports.cpp   receipts/receipt_stored.cpp
//   FPRNFROMDOCH       exports/receipt_exports.cpp   receipts/receipt_silent.cpp (mode 2: receipts/background_print.cpp)
//   ISINVOICEFPRN      exports/invoice_exports.cpp   receipts/invoice.cpp
//   XPRINTFISCALINVOICE exports/invoice_exports.cpp   receipts/invoice.cpp
//   XPRINTFISCALPAYBACK exports/printer_exports.cpp   jobs/printer_requests.cpp
//   AUTHORIZATIONCELTO exports/printer_exports.cpp   jobs/printer_requests.cpp
//   OPENDRAWER         exports/printer_exports.cpp   jobs/printer_requests.cpp
//   ISDEFAULTFPRN      exports/printer_exports.cpp   jobs/printer_requests.cpp
//   TELZORSETHWND      exports/printer_exports.cpp   jobs/printer_requests.cpp
//   PRINTFISCALBILL    exports/issued_exports.cpp    receipts/receipt_issued.cpp
//   XPOS_PRINTITEM     exports/issued_exports.cpp    receipts/receipt_pos.cpp
//   XPOS_ENDBILL       exports/issued_exports.cpp    receipts/receipt_pos.cpp
//   XPOS_CANCELBILL    exports/issued_exports.cpp    receipts/receipt_pos.cpp
//   FPRNSETUP          exports/admin_exports.cpp     fiscaladmin/windows/printer_list.cpp
//   FPRNUSERMODE       exports/admin_exports.cpp     fiscaladmin/windows/printer_list.cpp
//
// Window procedures (C++, inside the library):
//
//   procedure                    file
//   FCancelDlg                   jobs/fprn_waitdlg.cpp
//   FXXCancelDlg                 jobs/fprn_waitdlg.cpp
//   FXCancelDlg                  jobs/fprn_waitdlg.cpp
//   FPrnBackgroundWork           receipts/background_print.cpp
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
//   FPrn_brw                     windows/printer_list.cpp (with FPrnCheckEcrAssignment,
//                                FPrnRefreshDefault and the list's thread)
//   FPrn_upd                     windows/printer_form.cpp (with the setup dispatch)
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
// Arguments: LONG as int32_t, SHORT as int16_t, REAL as double, a record by reference as a
// pointer. Nothing else of the library is seen from outside.
#include <cstdint>

#include "common/export.h"
#include "common/fprn_records.h"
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
// Receipts without a cashier: mode 2 prints the user's queue in the background window, every
// other mode the sales invoices the user has marked, each locked as XPRINTFISCALBILL locks it.
KV_EXPORT void FPRNFROMDOCH(uint32_t mode);

// The fiscal invoice. ISINVOICEFPRN: 1 when this computer's default printer prints invoices
// (nothing bound, nothing shown). XPRINTFISCALINVOICE: 1 when the invoice of the stored document
// was printed, 0 otherwise (the reason shown; nothing shown without a default printer that
// prints invoices); locked as XPRINTFISCALBILL locks it, and given no receipt number.
KV_EXPORT int32_t ISINVOICEFPRN();
KV_EXPORT int32_t XPRINTFISCALINVOICE(int32_t window, int32_t documentId);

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

// The receipt of the document being issued, in the calling thread's DOKUMENT_HANDLOWY buffer:
// 1 when it was approved and its bill ended (also when ending it failed after the approval and
// was settled with the cashier), 0 otherwise (the reason shown). The SHORT is not read.
KV_EXPORT int32_t PRINTFISCALBILL(int32_t window, int16_t unused);

// The item-by-item receipt of a point-of-sale window: the line printed (first = 1 binds the
// default printer and opens the bill), 1 when it was; the end of the bill for the document in
// the calling thread's buffer, 1 when it was approved; the cancel of the bill, always 0. A null
// line is refused (0).
KV_EXPORT int32_t XPOS_PRINTITEM(int32_t window, const BILL_ITEM* line, int32_t first);
KV_EXPORT int32_t XPOS_ENDBILL(int32_t window, int16_t unused);
KV_EXPORT int32_t XPOS_CANCELBILL(int32_t window, int16_t unused);

// The printer list on a thread of its own, as administrator (FPRNSETUP) or as user (no adding,
// changing or deleting); both return at once, and do nothing while a list is open.
KV_EXPORT void FPRNSETUP();
KV_EXPORT void FPRNUSERMODE();

}  // extern "C"
