#pragma once
// libkvfprn.so: what it exports to the host, and where each export and window procedure lives.
//
// C exports (exports/ wraps each body through the export guard):
//
//   export             file                          body
//   KVFPRN:INIT        exports/module_exports.cpp    module/kvfprn_main.cpp
//   KVFPRN:KILL        exports/module_exports.cpp    module/kvfprn_main.cpp
//   XPRINTFISCALBILL   exports/receipt_exports.cpp   receipts/receipt_stored.cpp
//   PRINTFISCALBILL    exports/issued_exports.cpp    receipts/receipt_issued.cpp
//   XPOS_PRINTITEM     exports/issued_exports.cpp    receipts/receipt_pos.cpp
//   XPOS_ENDBILL       exports/issued_exports.cpp    receipts/receipt_pos.cpp
//   XPOS_CANCELBILL    exports/issued_exports.cpp    receipts/receipt_pos.cpp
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
// Arguments: LONG as int32_t, SHORT as int16_t, a record by reference as a pointer. Nothing else of the library is seen from outside.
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

}  // extern "C"
