/*
 * Runs the printer jobs that open and end a bill, and settles after a failed end whether the
 * receipt came out. PrintPrepaidAndItems reads the counter of closed documents before the bill
 * opens; that value has to reach EndBillOnce, which records it and needs it when the end job
 * fails. EndBillShown adds the messages.
 */
#include "fiscal/receipts/bill_end.h"

#include "common/fprn_codes.h"
#include "common/krvrun.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/receipt_outcome.h"
#include "fiscal/receipts/receipt_reconcile.h"

namespace kv::receipt {

void CancelOurBill(FPrnClass& device) { FPrnDoCancelBill(device); }

void CancelTheBill(FPrnClass& device) {
  if (FPrnDoCancelBill(device) != 1) MSG_OSTRZEZENIE(kPrinterErrorText);
}

bool PrintItemsOrCancel(FPrnClass& device, FPrnBillClass& bill) {
  if (FPrnDoPrintItems(device, bill) == 1) return true;
  // The device's error text and code are both read before the cancel job uses the device again.
  MSG_OSTRZEZENIE(std::string(kPrinterErrorText) + "|" + device.ErrMsg() + ".");
  if (device.Error() != FPrnErrorCode::kBillOpen) CancelOurBill(device);
  return false;
}

bool PrintPrepaidAndItems(FPrnClass& device, FPrnBillClass& bill, const std::vector<std::string>& prepaid,
                          std::optional<uint32_t>& closedBefore) {
  for (const std::string& text : prepaid) PrintNonFiscalText(device, text);
  // Read after the texts and before the bill opens, so the texts cannot be taken for the receipt
  // when the counter is read again.
  closedBefore = ReadClosedCount(device);
  return PrintItemsOrCancel(device, bill);
}

BillEnd EndBillOnce(FPrnClass& device, std::optional<uint32_t> closedBefore, const std::string& receiptNumber,
                    ReceiptTrail& trail, const std::function<int32_t()>& job) {
  // The entry has to be filled before Mark, so that the record of the coming end carries these
  // values.
  trail.entry.printer = DefaultFPrnId();
  trail.entry.counterBefore = closedBefore;
  trail.entry.receiptNumber = receiptNumber;
  trail.entry.shared = PrinterShared(device);
  if (!trail.Mark(RecordStage::Ending)) {
    MSG_OSTRZEZENIE(kRecordFailedText);
    CancelOurBill(device);
    return BillEnd::NotRecorded;
  }
  if (job() == 1) return BillEnd::Ended;
  switch (OutcomeAfterFailedEnd(device, closedBefore)) {
    case ReceiptOutcome::Printed: return BillEnd::Printed;
    case ReceiptOutcome::NotPrinted: return BillEnd::NotPrinted;
    case ReceiptOutcome::Unknown: break;
  }
  // Only this outcome gets a second mark here; after the others this function writes no further
  // stage.
  trail.Mark(RecordStage::Unknown);
  return BillEnd::Unknown;
}

bool EndBillShown(FPrnClass& device, std::optional<uint32_t> closedBefore, const std::string& receiptNumber,
                  ReceiptTrail& trail, const std::function<int32_t()>& job) {
  switch (EndBillOnce(device, closedBefore, receiptNumber, trail, job)) {
    case BillEnd::Ended:
    case BillEnd::Printed: return true;
    case BillEnd::NotPrinted:  // our bill, if it was open, is cancelled by the probe
      MSG_OSTRZEZENIE(kPrinterErrorText);
      return false;
    case BillEnd::Unknown: MSG_OSTRZEZENIE(kMayHavePrintedText); return false;
    // EndBillOnce has already shown this failure.
    case BillEnd::NotRecorded: return false;
  }
  return false;
}

}  // namespace kv::receipt
