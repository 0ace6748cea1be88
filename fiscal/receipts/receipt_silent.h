#pragma once
// Receipts printed without a cashier at the keyboard: the worker that prints a stored document's
// receipt by id with no question and no payment dialog, the whole bill in one job, and the group
// printing of the sales invoices the user has marked in the document list.
#include <cstdint>
#include <optional>

#include "common/temra_files.h"
#include "fiscal/receipts/document.h"

namespace kv {

// Why the worker printed nothing, for a caller that decides what becomes of the document.
enum class SilentMiss {
  None,
  Printer,   // no switched-on default printer, no binding, or the bill did not end
  Document,  // the document cannot be read or may not be fiscalized
  Locked,    // not started: another user holds the document, or an earlier receipt is open
  Other,     // a statement of the receipt failed
};

// 1 when the receipt was printed, 0 otherwise (the reason shown where there is one; miss, when
// given, tells which). Window 0 binds with the handle TELZORSETHWND stored. The document is
// locked for the user for the call, as XPRINTFISCALBILL locks it.
int32_t FPrnPrintDocBillSilent(int32_t window, receipt::DocumentId documentId, SilentMiss* miss = nullptr);

// VAX1 open and cleared for rows read while the worker uses VAX; closed on every way out.
class MarksFile {
 public:
  MarksFile() {
    VAX1().Open();
    VAX1().Clear();
  }
  ~MarksFile() { VAX1().Close(); }
  MarksFile(const MarksFile&) = delete;
  MarksFile& operator=(const MarksFile&) = delete;
};

// The document id in the first column of a marks row, as the database printed it.
std::optional<receipt::DocumentId> MarkedDocumentId(ResultFile& rows);

// FPRNFROMDOCH in every mode but 2: the user's marked sales invoices, in the order the database
// gives them, until the first that fails; other marked documents are skipped with one warning.
void PrintMarkedInvoices();

}  // namespace kv
