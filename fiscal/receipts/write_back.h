#pragma once
// The final update of a printed receipt: the receipt number when the document had none, and
// the fiscal flag.
#include <string>

#include "fiscal/receipts/document.h"

namespace kv::receipt {

std::string FinalUpdateSql(const std::string& number, DocumentId documentId);

// Sends the final update; false after its failure was shown.
bool WriteBackReceipt(const SalesDocument& doc);

}  // namespace kv::receipt
