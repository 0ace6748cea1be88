#pragma once
// The receipt-number rule of every receipt of a stored document.
#include <cstddef>
#include <optional>
#include <string>

#include "fiscal/device/fprn_class.h"
#include "fiscal/receipts/document.h"

namespace kv::receipt {

inline constexpr std::size_t kMaxReceiptNumberChars = 31;

// Asks before a document is fiscalized again (unless told not to), gives the document its receipt number when it
// has none, and answers the number to print (at most 31 characters). The number is stored
// at once, outside any transaction, so an aborted print keeps it. nullopt: refused or failed
// (the reason shown).
std::optional<std::string> AssignReceiptNumber(const FPrnClass& device, bool askReprint = true);

// The receipt number of the document being issued, once it is approved: the document number
// for a type of signature "PR", else the host's procedure. Its failure is shown (false); the
// buffer is not read again.
bool NumberIssuedDocument(const SalesDocument& doc);

}  // namespace kv::receipt
