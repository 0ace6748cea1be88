#pragma once
// The approval of the document being issued (the calling thread's DOKUMENT_HANDLOWY buffer) by
// the host's procedures, and what follows it before the bill is ended: the receipt number, the
// document read again, and the number the bill is ended with. Shared by the receipt at the
// till and the item-by-item receipt.
#include <optional>
#include <string>
#include <vector>

#include "common/krvrun.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/receipts/document.h"

namespace kv::receipt {

inline constexpr const char* kFetchAgainFailedText =
    "Wystąpił błąd systemu podczas komunikacji z drukarką fiskalną!Paragon zostanie anulowany.";

// LastApprovedDocId: the id of the last document this module approved (0 none); the next
// approval of the same id sends the changes procedure.
double LastApprovedDocId();
void SetLastApprovedDocId(double id);

// The numbering format of the document (class 4, its type and register); the second flag is 2
// when none was found.
NumberingFormat IssuedNumberingFormat();

// The approval statement from the thread's buffers as they stand: "CALL
// WX_ZatwierdzDokumentHandlowy(" with its 47 arguments, or with changes "CALL
// WX_ZatwierdzZmianyDokumentuHandlowego(" with its 39 (fifoLifo: FIFO_LIFO).
std::string ApprovalSql(bool changes, const NumberingFormat& numbering, const std::string& fifoLifo);
// The arguments of the first approval as literals, in order (47).
std::vector<std::string> ApprovalArguments(const NumberingFormat& numbering);

// Approves the document in the thread's buffer and answers the number its bill is ended with
// (at most 31 characters). The numbering format is asked, the approval flags set, the first or
// the changes procedure sent by LastApprovedDocId (which is then the document's id); the
// receipt number given when it has none (a failure shown, going on); the document fetched
// again. nullopt when it failed, shown: a bill open on the printer (billOpen) is then
// cancelled, and a document already approved is no longer fiscal.
std::optional<std::string> ApproveIssuedDocument(FPrnClass& device, bool billOpen);

}  // namespace kv::receipt
