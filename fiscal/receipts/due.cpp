/*
 * Chooses the amount to be paid and guards the decimal arithmetic behind it. PaymentDue picks the
 * database's sum, the caller's due or the gross value, while ReceiptDue works from the gross value
 * and the sums of the converted lines. TotalsInRange reports an overflow by throwing, so it has to
 * run inside WithinAmountRange, which turns the exception into a message and false.
 */
#include "fiscal/receipts/due.h"

#include <string>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "devices/exchange/selection.h"
#include "fiscal/receipts/messages.h"

namespace kv::receipt {

bool WithinAmountRange(const std::function<bool()>& step) {
  try {
    return step();
  } catch (const DecimalOverflow&) {
    MSG_OSTRZEZENIE(kAmountOutOfRangeText);
    return false;
  }
}

bool TotalsInRange(const SalesDocument& doc, const ReceiptSums& sums) {
  // The packaging deposits move the bill's total by A - B whatever the due is.
  const Decimal deposits = sums.A - sums.B;
  // The results are discarded because the arithmetic itself is the test. All three amounts
  // ReceiptDue can choose from are tried: a due of 100 with A 5 and B 2 is checked at 97.
  for (Decimal due : {doc.gross, sums.S1, sums.S2}) (void)(due.Round(2) - deposits);
  return true;
}

std::optional<Decimal> SumStoredDocument(const SalesDocument& doc) {
  const std::string statement = "Call WX_SumujDokumentHandlowy(" + SqlLiteral(doc.id) + "," + SqlText("s") + "," +
                                SqlText(doc.pricingBasis) + "," + SqlLiteral(1) + ")";
  std::optional<Decimal> due;
  if (EXECSQL(statement) == kErrNoError) {
    NextVaxRow();
    if (ErrorCode() == kErrNoError) {
      // A sum the decimal cannot hold is refused, never taken as 0.
      const std::string column = Trim(VAX().Column(2));
      // An empty column counts as 0, while text that cannot be parsed gives nullopt.
      const std::optional<Decimal> sum = column.empty() ? Decimal() : Decimal::Parse(column);
      if (!sum || !WithinAmountRange([&] { due = sum->Round(4); return true; })) {
        // A rounding overflow was already shown by WithinAmountRange, so only the parse failure
        // needs its message here.
        if (!sum) MSG_OSTRZEZENIE(kAmountOutOfRangeText);
        CLOSESQL();
        return std::nullopt;
      }
    }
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
    // The later test wins: gross 100, S1 102 and S2 95 give 95, while S2 equal to S1 leaves 102.
    if (sums.S1 != sums.S2) due = sums.S2;
  }
  if (advanceMode) due = sums.S1;
  return due;
}

}  // namespace kv::receipt
