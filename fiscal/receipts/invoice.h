#pragma once
// The fiscal invoice of a stored sales document on the default printer, when it prints
// invoices: the buyer in the header (and for most printers the footer) lines, the invoice
// fields of the bill, the items, the payment in the end-of-bill window in invoice mode, the end
// of the bill and the fiscal flag. It takes the document's lock as XPRINTFISCALBILL does.
#include <cstdint>

#include "fiscal/device/fprn_class.h"
#include "fiscal/receipts/document.h"

namespace kv {

// The longest invoice number a bill carries.
inline constexpr std::size_t kInvoiceNumberChars = 31;

// Whether the device's printer prints invoices: its type, and its invoice option on.
bool PrintsInvoices(const FPrnClass& device);

// ISINVOICEFPRN: 1 when this computer's default printer prints invoices. Nothing is bound or
// shown, and LastFPrnFound stays as it was.
int32_t IsInvoiceFPrn();

// XPRINTFISCALINVOICE: 1 when the invoice was printed, 0 otherwise (the reason shown; nothing
// without a default printer or one that prints no invoices). Window 0 binds with the handle
// TELZORSETHWND stored. No receipt number is given to the document.
int32_t PrintFiscalInvoice(int32_t window, receipt::DocumentId documentId);

}  // namespace kv
