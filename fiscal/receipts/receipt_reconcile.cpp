#include "fiscal/receipts/receipt_reconcile.h"

#include <atomic>
#include <optional>

#include "common/krvrun.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/receipts/binding.h"
#include "fiscal/receipts/document_lock.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/receipt_outcome.h"
#include "fiscal/receipts/write_back.h"

namespace kv::receipt {
namespace {

constinit std::atomic<bool> ProcessReconciled{false};

// The recorded lock released and the entry closed.
Settled Close(const RecordEntry& entry) {
  DocumentLock lock(entry.document, entry.user);
  lock.Adopt();
  lock.Release();
  RecordEntry closed = entry;
  closed.stage = RecordStage::Closed;
  return AppendRecord(closed) ? Settled::Done : Settled::Refused;
}

// The final update of a printed receipt, from the record; a failure keeps the entry for the
// next reconcile.
Settled WriteBackFromRecord(const RecordEntry& entry) {
  if (FetchDocument(entry.document) && WriteBackReceipt(CurrentDocument())) return Close(entry);
  RecordEntry printed = entry;
  printed.stage = RecordStage::Printed;
  AppendRecord(printed);
  return Settled::Refused;
}

// A shared printer is never probed with a cancel: the bill open on it may be another desk's.
// An unchanged counter proves the receipt was not printed; whether a bill of ours is still open
// only the cashier at the printer can tell, so the cancel is his to decide. Asked nothing (ask
// false), the entry waits for its own receipt.
ReceiptOutcome AskTheSharedPrinter(FPrnClass& device, const RecordEntry& entry, bool ask) {
  if (CountOnSharedPrinter(device, entry.counterBefore) != SharedCount::Unchanged || !ask)
    return ReceiptOutcome::Unknown;
  if (AskYesNo(kSharedOpenBillQuestion)) FPrnDoCancelBill(device);  // no open bill: refused, no harm
  return ReceiptOutcome::NotPrinted;
}

// What the printer says now of the recorded receipt; unknown when it is not the recorded
// printer or cannot be asked.
ReceiptOutcome AskThePrinter(int32_t window, const RecordEntry& entry, bool ask) {
  FPrnClass device;
  device.Construct();
  if (FPrnGetDefault(0, device) != 1 || DefaultFPrnId() != entry.printer) return ReceiptOutcome::Unknown;
  PrinterBinding binding(device);
  if (!binding.Bind(window)) return ReceiptOutcome::Unknown;
  if (entry.shared || PrinterShared(device)) return AskTheSharedPrinter(device, entry, ask);
  return OutcomeSince(device, entry.counterBefore, 1);
}

Settled SettleUnknown(const RecordEntry& entry, bool ask) {
  if (!ask) return Settled::Open;
  MSG_OSTRZEZENIE(kMayHavePrintedText);
  if (!AskYesNo(kMayHavePrintedQuestion)) return Settled::Refused;
  return Close(entry);
}

bool DocumentIsFiscal(DocumentId document) {
  const bool fiscal = FetchDocument(document) && CurrentDocument().fiscalOk == 1;
  CLOSESQL();
  return fiscal;
}

}  // namespace

Settled SettleEntry(int32_t window, const RecordEntry& entry, bool ask) {
  if (StillRunning(entry)) return Settled::Open;  // its own receipt settles it
  switch (entry.stage) {
    case RecordStage::Closed: return Settled::Done;
    case RecordStage::Locked: return Close(entry);  // nothing was sent to end a bill
    case RecordStage::Printed: return WriteBackFromRecord(entry);
    case RecordStage::Ending:
    case RecordStage::Unknown: break;
  }
  if (DocumentIsFiscal(entry.document)) return Close(entry);
  switch (AskThePrinter(window, entry, ask)) {
    case ReceiptOutcome::Printed: return WriteBackFromRecord(entry);
    case ReceiptOutcome::NotPrinted: return Close(entry);
    case ReceiptOutcome::Unknown: break;
  }
  if (entry.stage == RecordStage::Ending) {
    RecordEntry unknown = entry;
    unknown.stage = RecordStage::Unknown;
    AppendRecord(unknown);
  }
  return SettleUnknown(entry, ask);
}

bool ReconcileBeforeReceipt(int32_t window, DocumentId document) {
  if (!ProcessReconciled.exchange(true))
    for (const RecordEntry& entry : OpenRecords())
      if (entry.document != document) SettleEntry(window, entry, false);
  const std::optional<RecordEntry> own = OpenRecordOf(document);
  // A receipt still running elsewhere is refused by the document's lock.
  return !own || SettleEntry(window, *own, true) != Settled::Refused;
}

}  // namespace kv::receipt
