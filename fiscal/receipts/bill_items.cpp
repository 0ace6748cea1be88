#include "fiscal/receipts/bill_items.h"

#include "common/krvrun.h"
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

bool ReadPositionItems(const FPrnClass& device, DocumentId id, int32_t count, const ItemRules& rules,
                       FPrnBillClass& bill, ItemsRead& read) {
  PositionConverter converter(device, rules.identifier, rules.marker, rules.specialRate);
  EXECSQL(PositionsSql(id, false));  // a failure is told by the first row's read
  for (int32_t i = 0; i < count && NextPositionRow(); ++i) {
    const PositionRow row = ReadPositionRow(SelectionRow{});
    if (!HasUnitFactor(row)) {
      MSG_OSTRZEZENIE(ZeroUnitFactorText(row.NAZWA));
      return false;
    }
    if (!converter.Convert(row, bill)) return false;  // refused, shown
  }
  read.sums = converter.Sums();
  read.prepaid = converter.PrepaidTexts();
  read.offered = converter.ItemsOffered();
  read.lastRabat2 = converter.LastRabat2();
  return true;
}

bool WithinBillCapacity(uint32_t offered) {
  if (offered <= kBillCapacity) return true;
  MSG_OSTRZEZENIE(kTooManyItemsText);
  return false;
}

bool ReadCountedItems(const FPrnClass& device, const SalesDocument& doc, FPrnBillClass& bill, ItemsRead& read) {
  bill.Init(kBillCapacity);
  const ItemRules rules{POBIERZPARAMKONF("DrukIdentyfNaParag", "s"), false, false};
  const int32_t count = CountPositions(doc.id, false);
  bool done = true;
  if (count < 1)
    MSG_OSTRZEZENIE(kNoPositionsText);
  else
    done = WithinAmountRange(
        [&] { return ReadPositionItems(device, doc.id, count, rules, bill, read) && TotalsInRange(doc, read.sums); });
  CLOSESQL();
  return done;
}

bool ReadIssuedItems(const FPrnClass& device, const SalesDocument& doc, FPrnBillClass& bill, ItemsRead& read) {
  return ReadCountedItems(device, doc, bill, read) && WithinBillCapacity(read.offered);
}

}  // namespace kv::receipt
