#pragma once
// The receipt for a sales document stored in the database: XPRINTFISCALBILL locks the
// document, and its worker finds and binds the default printer, checks that the document may
// be fiscalized, gives it its receipt number, prints its positions, takes the payment, ends
// the bill and writes the receipt number and the fiscal flag back.
#include <cstdint>
#include <functional>

#include "fiscal/device/fprn_class.h"
#include "fiscal/receipts/binding.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/receipt_record.h"

namespace kv {

// LastFPrnFound: the answer of the last default-printer look-up of a print export.
int32_t LastFPrnFound();
void SetLastFPrnFound(int32_t found);
// FPrnDefaultHwnd: the window the printer server binds with when a print export gets none.
int32_t FPrnDefaultHwnd();
void SetFPrnDefaultHwnd(int32_t window);

// The worker, on a document the caller has locked (or one that does not exist): 1 when the
// receipt was printed, 0 otherwise (the reason shown). Everything it takes (the binding, the
// result, the bill) is given back on every way out.
int32_t FPrnPrintDocBill(int32_t window, receipt::DocumentId documentId);

// The lock of XPRINTFISCALBILL around a print of a stored document: what an earlier receipt
// left open settled first, the document locked for the user and recorded, then print with the
// record's trail, and the lock given back unless the print left its outcome open. 0 without
// printing when the document cannot be locked (shown).
int32_t PrintUnderDocumentLock(int32_t window, receipt::DocumentId documentId,
                               const std::function<int32_t(receipt::ReceiptTrail&)>& print);

// The first steps of every print of a stored document: the default printer found (nothing shown
// without one; LastFPrnFound keeps the answer), bound with the window or the stored default
// handle ("Błąd inicjacji urządzeń zewnętrznych!" when it fails), the document fetched ("Błąd
// komunikacji z drukarką fiskalną!" when it cannot be).
bool FindStoredReceiptPrinter(FPrnClass& device);
bool BindStoredReceiptPrinter(receipt::PrinterBinding& binding, int32_t window);
bool FetchStoredDocument(receipt::DocumentId id);

// XPRINTFISCALBILL: 1 when the receipt was printed, 0 otherwise (the reason shown). The
// document is locked for the user for the whole call and unlocked afterwards.
int32_t PrintStoredBill(int32_t window, receipt::DocumentId documentId);

}  // namespace kv
