/*
 * Turns a document's positions, read row by row from the database, into the items of a bill and
 * sums them for the totals check. The outer readers empty the bill, count the positions, run one
 * of the two row loops inside the amount range guard and then close the statement. The loops share
 * the one open result, so nothing else may use it until they end.
 */
#include "fiscal/receipts/bill_items.h"

#include <optional>
#include <string>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "devices/exchange/selection.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/positions.h"

namespace kv::receipt {

bool NextPositionRow() {
  NextVaxRow();
  if (ErrorCode() == kErrNoError) return true;
  ShowDatabaseError();
  return false;
}

bool ReadPositionItems(const FPrnClass& device, DocumentId id, int32_t count, const ConversionOptions& options,
                       FPrnBillClass& bill, ItemsRead& read) {
  PositionConverter converter(device, options);
  EXECSQL(PositionsSql(id, false));  // a failure is told by the first row's read
  // The count comes from a separate query made beforehand and bounds the loop, so no row past it
  // is asked for.
  for (int32_t i = 0; i < count && NextPositionRow(); ++i) {
    const PositionRow row = ReadPositionRow(SelectionRow{});
    if (!HasUnitFactor(row)) {
      MSG_OSTRZEZENIE(ZeroUnitFactorText(row.NAZWA));
      return false;
    }
    if (!converter.Convert(row, bill)) return false;  // refused, shown
    read.last = row;
  }
  // Copied out only after the loop; when a row is refused these fields stay untouched, while the
  // bill and read.last may already hold earlier rows, so a false result means discarding both.
  read.sums = converter.Sums();
  read.prepaid = converter.PrepaidTexts();
  read.offered = converter.ItemsOffered();
  read.lastRabat2 = converter.LastRabat2();
  return true;
}

bool ReadAdvancePositionItems(const FPrnClass& device, DocumentId id, int32_t count, const ConversionOptions& options,
                              bool settlement, FPrnBillClass& bill, ItemsRead& read) {
  // The caller's wish for settlement holds only if the device reports 1 here and the names option
  // is not Always.
  if (options.advanceNames == AdvanceNames::Always || device.M_LADVINVOICEPAYMENT != 1) settlement = false;
  EXECSQL(PositionsSql(id, true));  // a failure is told by the first row's read
  for (int32_t i = 0; i < count && NextPositionRow(); ++i) {
    const ResultFile& vax = VAX();
    const std::string code = Trim(vax.Column(1));
    const Decimal netto = NumberColumn(vax.Column(2), Decimal::kPlaces);
    const Decimal vat = NumberColumn(vax.Column(3), Decimal::kPlaces);
    // Must come before the rate lookup, where a code without a rate ends the whole read; an NP or
    // zero net row is just passed over.
    if (netto == Decimal() || code == "NP") continue;
    const std::optional<double> rate = AdvanceRate(code);  // a code with no rate is shown
    if (!rate) return false;
    std::optional<BILL_ITEM> item = AdvanceItem(code, netto, vat, *rate, settlement);
    if (!item) continue;
    bill.Add(*item);
    ++read.offered;
    const Decimal gross = Decimal::FromDouble(item->NBRUTTO);
    // Both sums get the same gross here: items of 100 and 23 leave S1 and S2 at 123 each.
    read.sums.S1 += gross;
    read.sums.S2 += gross;
  }
  return true;
}

bool ReadStoredItems(const FPrnClass& device, const SalesDocument& doc, const ConversionOptions& options,
                     bool advanceMode, bool settlement, FPrnBillClass& bill, ItemsRead& read) {
  bill.Init(kBillCapacity);
  const int32_t count = CountPositions(doc.id, advanceMode);
  // Stays true when there are no positions, so the caller gets success with an empty bill.
  bool done = true;
  if (count > 0)
    done = WithinAmountRange([&] {
      return (advanceMode ? ReadAdvancePositionItems(device, doc.id, count, options, settlement, bill, read)
                          : ReadPositionItems(device, doc.id, count, options, bill, read)) &&
             TotalsInRange(doc, read.sums);
    });
  // Reached after a refused row and with no positions as well, so the statement does not stay
  // open.
  CLOSESQL();
  return done && WithinBillCapacity(read.offered);
}

bool WithinBillCapacity(uint32_t offered) {
  if (offered <= kBillCapacity) return true;
  MSG_OSTRZEZENIE(kTooManyItemsText);
  return false;
}

bool ReadCountedItems(const FPrnClass& device, const SalesDocument& doc, FPrnBillClass& bill, ItemsRead& read) {
  bill.Init(kBillCapacity);
  ConversionOptions options;
  options.identifier = POBIERZPARAMKONF("DrukIdentyfNaParag", "s");
  const int32_t count = CountPositions(doc.id, false);
  bool done = true;
  if (count < 1)
    MSG_OSTRZEZENIE(kNoPositionsText);
  else
    done = WithinAmountRange(
        [&] { return ReadPositionItems(device, doc.id, count, options, bill, read) && TotalsInRange(doc, read.sums); });
  CLOSESQL();
  return done;
}

bool ReadIssuedItems(const FPrnClass& device, const SalesDocument& doc, FPrnBillClass& bill, ItemsRead& read) {
  // The capacity is checked only here, after a successful read; ReadCountedItems alone leaves it
  // to its caller.
  return ReadCountedItems(device, doc, bill, read) && WithinBillCapacity(read.offered);
}

}  // namespace kv::receipt
