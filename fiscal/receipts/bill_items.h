#pragma once
// The reading of a document's positions into a bill: the ordered read of the counted rows,
// each converted into a BILL_ITEM, and the bill's limit of items. Every receipt of a document
// reads its items through here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/device/fprn_bill.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/due.h"
#include "fiscal/receipts/positions.h"
#include "common/decimal.h"

namespace kv::receipt {

inline constexpr const char* kNoPositionsText = "Błąd pozycji paragonowych!";

// What the conversion of the rows gave besides the items.
struct ItemsRead {
  ReceiptSums sums;
  std::vector<std::string> prepaid;
  uint32_t offered = 0;  // items offered to the bill, also those a full bill dropped
  Decimal lastRabat2;
  std::optional<PositionRow> last;  // the last position read
};

// The next row of the thread's open selection; false after its failure was shown.
bool NextPositionRow();

// Runs the ordered positions query and converts up to count rows into the bill. False when a
// position cannot be fiscalized (the reason shown); a failed row read is shown and ends the rows.
bool ReadPositionItems(const FPrnClass& device, DocumentId id, int32_t count, const ConversionOptions& options,
                       FPrnBillClass& bill, ItemsRead& read);

// Runs the ordered VAT breakdown of an advance invoice and adds up to count of its rows as
// advance items (settlement: the document settles its own advances). False when a rate is
// unknown (shown).
bool ReadAdvancePositionItems(const FPrnClass& device, DocumentId id, int32_t count, const ConversionOptions& options,
                              bool settlement, FPrnBillClass& bill, ItemsRead& read);

// The items of a stored document: the bill prepared, the positions (or in advance mode the VAT
// breakdown) counted and read, held to the amount range and the bill's limit. None counted reads
// none. The result is closed. False when refused (shown).
bool ReadStoredItems(const FPrnClass& device, const SalesDocument& doc, const ConversionOptions& options,
                     bool advanceMode, bool settlement, FPrnBillClass& bill, ItemsRead& read);

// A bill holds at most kBillCapacity items: more are refused before anything is printed, since
// the totals would count lines the printer never got. False with the warning shown.
bool WithinBillCapacity(uint32_t offered);

// The document's positions counted ("Błąd pozycji paragonowych!" shown when there are none, and
// the reading goes on with none) and read in order, converted without the marker and without
// the special rate. The result is closed. False when a position was refused (shown).
bool ReadCountedItems(const FPrnClass& device, const SalesDocument& doc, FPrnBillClass& bill, ItemsRead& read);

// The items of the document being issued: counted ("Błąd pozycji paragonowych!" shown when there
// are none, and the receipt goes on), read in order, converted without the marker and without
// the special rate, and held to the bill's limit. The result is closed. False when refused (shown).
bool ReadIssuedItems(const FPrnClass& device, const SalesDocument& doc, FPrnBillClass& bill, ItemsRead& read);

}  // namespace kv::receipt
