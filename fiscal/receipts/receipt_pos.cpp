#include "fiscal/receipts/receipt_pos.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "common/krvrun.h"
#include "common/msgbox.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscal/receipts/approval.h"
#include "fiscal/receipts/bill_end.h"
#include "fiscal/receipts/bill_items.h"
#include "fiscal/receipts/binding.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/payment.h"
#include "fiscal/receipts/receipt_issued.h"
#include "fiscal/receipts/receipt_outcome.h"
#include "fiscal/receipts/receipt_stored.h"
#include "fiscal/receipts/write_back.h"
#include "fiscal/windows/dlg_xextendbill.h"
#include "fiscal/windows/payment_model.h"

namespace kv {
namespace {

using namespace receipt;

// What lives beside XPosDevice from the first line to the end or the cancel: XPosBillOpen,
// XPosCardAuthFailed, the binding, and the printer's counter of closed documents before the
// bill opened (for the exactly-once rule at the end).
struct PosState {
  explicit PosState(FPrnClass& device) : binding(device) {}
  int32_t billOpen = 0;
  int32_t cardAuthFailed = 0;
  PrinterBinding binding;
  std::optional<uint32_t> closedBefore;
};

// Built after XPosDevice, so it goes first and gives the binding back while the device is there.
PosState& XPosState() {
  static PosState state(XPosDevice().device);
  return state;
}

// XPosDevice locked, with its state.
class PosCall {
 public:
  PosCall() : lock_(XPosDevice().lock), device(XPosDevice().device), state(XPosState()) {}
  std::lock_guard<std::mutex> lock_;
  FPrnClass& device;
  PosState& state;
};

// The host's line read to its capacity: a text that fills its field is cut, never read past.
BILL_ITEM LineOf(const BILL_ITEM& line) {
  BILL_ITEM item;
  std::memcpy(&item, &line, sizeof item);
  item.CNAME[sizeof item.CNAME - 1] = '\0';
  item.CUNIT[sizeof item.CUNIT - 1] = '\0';
  return item;
}

// One line in a bill of its own, in the job mode given.
bool PrintLine(FPrnClass& device, const BILL_ITEM& item, uint32_t jobMode) {
  device.M_NJOBMODE = jobMode;
  FPrnBillClass bill;
  bill.Init(1);
  bill.Add(item);
  bill.M_CNOBILL.clear();
  const bool printed = jobMode == 1 ? PrintItemsOrCancel(device, bill) : FPrnDoPrintItems(device, bill) == 1;
  device.M_BILL = nullptr;  // the bill was this call's
  if (!printed && jobMode != 1) MSG_OSTRZEZENIE(std::string(kPrinterErrorText) + "|" + device.ErrMsg() + ".");
  return printed;
}

int32_t FirstLine(PosCall& call, int32_t window, const BILL_ITEM& item) {
  PosState& s = call.state;
  s.billOpen = 0;
  s.binding.Release();  // a first line that failed before kept it
  s.closedBefore.reset();
  const int32_t found = FPrnGetDefault(0, call.device);
  SetLastFPrnFound(found);
  if (found == 0) {
    MSG_OSTRZEZENIE(kNoDefaultPrinterText);
    return 0;
  }
  if (!s.binding.Bind(window)) {
    MSG_OSTRZEZENIE(kBindFailedText);
    return 0;
  }
  s.closedBefore = ReadClosedCount(call.device);
  if (!PrintLine(call.device, item, 1)) return 0;
  s.billOpen = 1;
  return 1;
}

int32_t FurtherLine(PosCall& call, const BILL_ITEM& item) {
  const int32_t found = LastFPrnFound();
  if (found == 0) MSG_OSTRZEZENIE(kNoDefaultPrinterText);
  if (found != 1) return 0;
  if (call.state.billOpen == 0) {
    MSG_OSTRZEZENIE(kPrinterErrorText);
    return 0;
  }
  return PrintLine(call.device, item, 101) ? 1 : 0;
}

// The binding given back; no bill of this receipt is open any more.
void Release(PosState& s) {
  s.binding.Release();
  s.billOpen = 0;
  s.closedBefore.reset();
}

// The end of the bill on an open bill of the first line.
int32_t EndTheBill(PosCall& call) {
  FPrnClass& device = call.device;
  PosState& s = call.state;
  device.M_NJOBMODE = 3;
  FPrnBillClass bill;
  ItemsRead items;  // only the deposit sums count: the lines were printed one by one
  ReadCountedItems(device, CurrentDocument(), bill, items);
  if (s.billOpen != 1) {
    MSG_OSTRZEZENIE(std::string(kPrinterErrorText) + "|" + device.ErrMsg() + ".");
    return 0;
  }
  SettledPayment settled;
  double card = 0;
  RecordBuffer& record = DOKUMENT_HANDLOWY().Record();
  if (DlgFPrnXExtEndBill(device, settled.due, settled.paid, settled.change, settled.rate, settled.currency, card) ==
      0) {
    record.SetLong("FISKALNY_OK", 0);
    CancelTheBill(device);
    return 0;
  }
  record.SetLong("FISKALNY_OK", 1);
  IssuedBill issued = BuildIssuedBillTotal(
      CurrentDocument(), device, items.sums,
      {Decimal::FromDouble(settled.due), Decimal::FromDouble(settled.paid), Decimal::FromDouble(settled.change),
       Decimal::FromDouble(card)});
  WriteIssuedPayment(issued);
  const std::optional<std::string> number = ApproveIssuedDocument(device, true);
  if (!number) return 0;
  PutCString(issued.total.CNOBILL, *number);
  ReceiptTrail trail;  // the host holds the document: no lock, nothing to reconcile
  const BillEnd end =
      EndBillOnce(device, s.closedBefore, *number, trail, [&] { return FPrnDoEndBillAuth(device, issued.total); });
  if (end == BillEnd::Ended || end == BillEnd::Printed) {
    AfterIssuedReceipt(issued.total, settled);
    return 1;
  }
  if (GetCString(issued.total.CPAYMENT) == "karta kredytowa" && device.M_LTERMINALCELTO == 1)
    s.cardAuthFailed = 1;
  else
    MSG_OSTRZEZENIE(kNotFiscalizedText);
  return ResetFiscalFlag(CurrentDocument().id) ? 1 : 0;
}

int32_t EndOfBill(PosCall& call) {
  const int32_t found = LastFPrnFound();
  if (found == 0) return 0;
  int32_t result = 0;
  if (found == 1) WithinAmountRange([&] { return (result = EndTheBill(call)) == 1; });
  Release(call.state);
  CLOSESQL();
  return result;
}

// The host's question after a declined card: the warning icon, Yes / No.
bool AuthorizeAnyway() {
  MessageBoxSpec box;
  box.title = "Korvel:Pytanie";
  box.text = pay::kAuthorizationFailed;
  box.icon = MsgIcon::Exclamation;
  box.buttons = kButtonYes | kButtonNo;
  box.defaultButton = kButtonNo;
  return ShowMessageBox(box) == kButtonYes;
}

}  // namespace

int32_t XPosPrintItem(int32_t window, const BILL_ITEM* line, int32_t first) {
  if (!line) {
    MSG_OSTRZEZENIE(kNoPositionsText);
    return 0;
  }
  const BILL_ITEM item = LineOf(*line);
  PosCall call;
  return first == 1 ? FirstLine(call, window, item) : FurtherLine(call, item);
}

int32_t XPosEndBill(int32_t window) {
  bool retry = false;
  int32_t result = 0;
  {
    PosCall call;
    call.state.cardAuthFailed = 0;
    result = EndOfBill(call);
    retry = call.state.cardAuthFailed == 1;
  }
  if (retry && AuthorizeAnyway()) result = PrintIssuedBill(window);
  return result;
}

int32_t XPosCancelBill(int32_t /*window*/) {
  PosCall call;
  const int32_t found = LastFPrnFound();
  if (found == 0) return 0;
  if (found == 1) {
    if (call.state.billOpen == 1)
      CancelTheBill(call.device);
    else
      MSG_OSTRZEZENIE(std::string(kPrinterErrorText) + "|" + call.device.ErrMsg() + ".");
  }
  Release(call.state);
  return 0;
}

int32_t XPosBillOpen() {
  PosCall call;
  return call.state.billOpen;
}

int32_t XPosCardAuthFailed() {
  PosCall call;
  return call.state.cardAuthFailed;
}

}  // namespace kv
