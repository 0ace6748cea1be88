/*
 * Decides from a document's kind, its advance and the DrukParagZaliczka setting whether it may be
 * printed and how its items are read; the advance is tested first, so its refusal comes before one
 * for the kind.
 */
#include "fiscal/receipts/document_checks.h"

#include "common/krvrun.h"

namespace kv::receipt {

std::optional<DocumentMode> CheckDocument(const SalesDocument& doc) {
  DocumentMode mode;
  mode.advance = POBIERZPARAMKONF("DrukParagZaliczka", "s") == "Tak";
  // Without an advance the setting no longer counts, so a document of kind 3 is refused below even
  // under "Tak".
  if (doc.advance == 0) {
    mode.advance = false;
  } else if (doc.kind == 0 && doc.settlementRefused != 1) {
    mode.settlement = true;
  } else if (!(doc.kind == 3 && mode.advance)) {
    MSG_OSTRZEZENIE("Nie można zafiskalizować tego typu dokumentu!");
    return std::nullopt;
  }
  const char* refusal = nullptr;
  if (doc.kind == 1) refusal = "Nie można drukować paragonu do dokumentu nierejestrowanego!";
  if (doc.kind == 2) refusal = "Nie można drukować paragonu do dokumentu nieobrotowego!";
  if (doc.kind == 3 && !mode.advance) refusal = "Nie można drukować paragonu do faktury zaliczkowej!";
  if (refusal) {
    MSG_OSTRZEZENIE(refusal);
    return std::nullopt;
  }
  return mode;
}

}  // namespace kv::receipt
