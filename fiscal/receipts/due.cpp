#include "fiscal/receipts/due.h"

#include <string>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "devices/exchange/selection.h"

namespace kv::receipt {

std::optional<Decimal> SumStoredDocument(const SalesDocument& doc) {
  const std::string statement = "Call WX_SumujDokumentHandlowy(" + SqlLiteral(doc.id) + "," + SqlText("s") + "," +
                                SqlText(doc.pricingBasis) + "," + SqlLiteral(1) + ")";
  std::optional<Decimal> due;
  if (EXECSQL(statement) == kErrNoError) {
    NextVaxRow();
    if (ErrorCode() == kErrNoError) due = Decimal::Parse(VAX().Column(2)).value_or(Decimal()).Round(4);
  }
  if (!due) StopMessage(FileError());
  CLOSESQL();
  return due;
}

std::optional<Decimal> PaymentDue(const SalesDocument& doc, Decimal callersDue, bool advanceMode, bool givenDue) {
  if (doc.SettlesItsOwnAdvances() && !advanceMode) return SumStoredDocument(doc);
  if (doc.NetPriced() || givenDue) return callersDue;
  return doc.gross;
}

Decimal ReceiptDue(const SalesDocument& doc, const ReceiptSums& sums, bool advanceMode, bool marked) {
  Decimal due = doc.gross;
  if (doc.NetPriced() || marked) {
    if (doc.gross != sums.S1) due = sums.S1;
    if (sums.S1 != sums.S2) due = sums.S2;
  }
  if (advanceMode) due = sums.S1;
  return due;
}

}  // namespace kv::receipt
