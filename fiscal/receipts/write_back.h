#pragma once
// The final update of a printed receipt: the receipt number when the document had none, and
// the fiscal flag.
#include <string>

#include "fiscal/receipts/document.h"

namespace kv::receipt {

std::string FinalUpdateSql(const std::string& number, DocumentId documentId);

// Sends the final update; false after its failure was shown.
bool WriteBackReceipt(const SalesDocument& doc);

// The document being issued, after its approval: each statement's failure is shown (false).
// The fiscal flag set, when the approval did not carry it.
bool SetFiscalFlag(DocumentId documentId);
// The fiscal flag reset: the receipt of an approved document was not printed.
bool ResetFiscalFlag(DocumentId documentId);
// Locked against changes once printed, as BlokDokHanPoDruk says (the column written either way).
bool LockPrintedDocument(DocumentId documentId);

}  // namespace kv::receipt
