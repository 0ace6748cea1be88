#pragma once
// Receipts printed without a cashier at the keyboard: the worker that prints a stored document's
// receipt by id with no question and no payment dialog, the whole bill in one job, and the group
// printing of the sales invoices the user has marked in the document list.
#include <cstdint>

#include "fiscal/receipts/document.h"

namespace kv {

// 1 when the receipt was printed, 0 otherwise (the reason shown where there is one). Window 0
// binds with the handle TELZORSETHWND stored. The document is locked for the user for the call,
// as XPRINTFISCALBILL locks it.
int32_t FPrnPrintDocBillSilent(int32_t window, receipt::DocumentId documentId);

// FPRNFROMDOCH in every mode but 2: the user's marked sales invoices, in the order the database
// gives them, until the first that fails; other marked documents are skipped with one warning.
void PrintMarkedInvoices();

}  // namespace kv
