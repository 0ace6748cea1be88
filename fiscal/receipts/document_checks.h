#pragma once
// Whether a stored document may be fiscalized at all: its kind, and its advances against the
// permission to print advance invoices. Every receipt and invoice of a stored document asks the
// same, with the same warnings.
#include <optional>

#include "fiscal/receipts/document.h"

namespace kv::receipt {

// How the items of an accepted document are read.
struct DocumentMode {
  bool advance = false;     // the VAT breakdown of an advance invoice instead of the positions
  bool settlement = false;  // an ordinary document settling its own advances
};

// Reads DrukParagZaliczka and checks the document; nullopt with the refusal shown. No question
// is asked here.
std::optional<DocumentMode> CheckDocument(const SalesDocument& doc);

}  // namespace kv::receipt
