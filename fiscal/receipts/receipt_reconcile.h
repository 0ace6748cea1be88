#pragma once
// The reconcile of this computer's record of receipts in progress: what a receipt left open
// (a process that died, an outcome nobody could tell, a write-back that failed) is settled
// against the printer's counter now and the document's fiscal flag before that document is
// printed again, and once per process for every document.
#include <cstdint>

#include "fiscal/receipts/document.h"
#include "fiscal/receipts/receipt_record.h"

namespace kv::receipt {

// The cashier's words for a receipt that may have been printed.
inline constexpr const char* kMayHavePrintedText =
    "Paragon do tego dokumentu mógł zostać wydrukowany.|Sprawdź na drukarce fiskalnej, czy został wydrukowany!";
inline constexpr const char* kMayHavePrintedQuestion =
    "Paragon do tego dokumentu mógł zostać już wydrukowany.|Czy na pewno chcesz wydrukować go ponownie?";
inline constexpr const char* kSharedOpenBillQuestion =
    "Paragon do tego dokumentu nie został wydrukowany.|Na drukarce fiskalnej może pozostać otwarty paragon - "
    "sprawdź, czy jest to paragon tego stanowiska.|Czy anulować otwarty paragon?";
inline constexpr const char* kRecordFailedText =
    "Nie można zapisać stanu paragonu - brak możliwości fiskalizacji dokumentu!";

// Before a receipt of the document: the process's first call settles every open entry it can
// (unknown outcomes of other documents wait for their own receipt), then the document's own.
// False when its receipt must not go on: a write-back that still fails, or an unknown outcome
// whose reprint the cashier did not confirm.
bool ReconcileBeforeReceipt(int32_t window, DocumentId document);

// Settles one open entry; ask: whether the cashier is asked about an unknown outcome.
enum class Settled { Done, Open, Refused };
Settled SettleEntry(int32_t window, const RecordEntry& entry, bool ask);

}  // namespace kv::receipt
