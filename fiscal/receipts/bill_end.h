#pragma once
// The jobs every receipt opens and ends its bill with: the items job that cancels what it may
// have left open, and the end of the bill under the exactly-once rule (receipt_outcome.h): the
// printer's counter of closed documents read before the bill opened and again after a failed
// end tells whether it printed, and the record of receipts in progress holds the end before it
// is sent.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/device/fprn_bill.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/receipts/receipt_record.h"

namespace kv::receipt {

// A job that failed may leave our bill open on the printer, and the next receipt could not
// open one. Cancelling a bill that is not open is refused by the printer, which does no harm.
void CancelOurBill(FPrnClass& device);
// Job 2 on a bill the receipt gives up; its failure is shown ("Błąd komunikacji z drukarką
// fiskalną!").
void CancelTheBill(FPrnClass& device);

// Job 1 (open the bill and print the items, or one more item in job mode 101). Its failure is
// shown ("Błąd komunikacji z drukarką fiskalną!|" + the device's text + "."), and a bill it may
// have opened is cancelled; a refused open leaves the bill that was open (another desk's on a
// shared printer) alone. True when the items were printed.
bool PrintItemsOrCancel(FPrnClass& device, FPrnBillClass& bill);

// How the end of a bill came out.
enum class BillEnd {
  Ended,        // the job ended the bill
  Printed,      // the job failed, and the counter proves the receipt printed
  NotPrinted,   // the job failed, the receipt did not print; our open bill is cancelled
  Unknown,      // the job failed, and nobody can tell (recorded as such)
  NotRecorded,  // the record could not be written: nothing was sent, the bill is cancelled
};

// The steps of a receipt from its first printout to the items: the prepaid top-up texts, the
// counter of closed documents before the bill opens (closedBefore; a printer that cannot tell
// it still prints, and a failed end of that bill is then unknown), and the items job as
// PrintItemsOrCancel runs it.
bool PrintPrepaidAndItems(FPrnClass& device, FPrnBillClass& bill, const std::vector<std::string>& prepaid,
                          std::optional<uint32_t>& closedBefore);

// Sends the end of the bill (job, 1 when it ended) under the exactly-once rule: the trail
// records the end before it is sent, and after a failure the counter since closedBefore
// decides. The record's failure is shown (kRecordFailedText); the job's is left to the caller.
BillEnd EndBillOnce(FPrnClass& device, std::optional<uint32_t> closedBefore, const std::string& receiptNumber,
                    ReceiptTrail& trail, const std::function<int32_t()>& job);

// EndBillOnce with what did not print shown ("Błąd komunikacji z drukarką fiskalną!", or that
// the receipt may have printed when nobody can tell); true when the receipt printed.
bool EndBillShown(FPrnClass& device, std::optional<uint32_t> closedBefore, const std::string& receiptNumber,
                  ReceiptTrail& trail, const std::function<int32_t()>& job);

}  // namespace kv::receipt
