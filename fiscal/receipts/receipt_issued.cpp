/*
 * Takes one till receipt through a chain of steps, where a step that answers false ends the
 * receipt. The steps hand their results on through the worker's fields, so their order matters:
 * the items read first feed the totals built at payment, the approval adds the receipt number to
 * those totals, and the bill is ended last. With M_LTERMINALCELTO at 1 the whole bill goes to the
 * printer in that last step; otherwise its lines are printed before the payment window opens.
 */
#include "fiscal/receipts/receipt_issued.h"

#include <optional>
#include <vector>

#include "common/krvrun.h"
#include "common/msgbox.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/receipts/approval.h"
#include "fiscal/receipts/bill_end.h"
#include "fiscal/receipts/bill_items.h"
#include "fiscal/receipts/binding.h"
#include "fiscal/receipts/buyer_header.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/payment.h"
#include "fiscal/receipts/receipt_outcome.h"
#include "fiscal/receipts/receipt_stored.h"
#include "fiscal/receipts/write_back.h"
#include "fiscal/windows/dlg_celtoendbill.h"
#include "fiscal/windows/dlg_showtotal.h"
#include "fiscal/windows/dlg_xextendbill.h"

namespace kv {
namespace {

using namespace receipt;

void SetFiscalInRecord(int64_t value) { DOKUMENT_HANDLOWY().Record().SetLong("FISKALNY_OK", value); }

// The receipt of the document being issued, step by step; each step answers false when the
// receipt ends there, with the reason shown.
class IssuedBillWorker {
 public:
  explicit IssuedBillWorker(int32_t window) : window_(window), binding_(device_) {
    device_.Construct();
    bill_.Construct();
  }
  // Also runs when Print answers 0 early, so a binding that was made is given back on that path
  // too. If Bind was not reached or failed, bound_ is false and neither Release nor CLOSESQL is
  // called.
  ~IssuedBillWorker() {
    bill_.Free();
    if (bound_) {
      binding_.Release();
      CLOSESQL();
    }
  }

  int32_t Print() {
    if (!FindDefaultPrinter() || !PutBuyerInTheHeader() || !BindPrinter()) return 0;
    if (!WithinAmountRange([&] { return ReadItems() && PrintPrepaidTopUps() && TakePayment() && Approve(); }))
      return 0;
    return EndBill();
  }

 private:
  bool FindDefaultPrinter() {
    const int32_t found = FPrnGetDefault(0, device_);
    SetLastFPrnFound(found);
    if (found != 0) return true;
    MSG_OSTRZEZENIE(kNoDefaultPrinterText);
    return false;
  }

  bool PutBuyerInTheHeader() { return !PrintsBuyerLines(device_) || PutBuyerInHeader(device_, CurrentDocument()); }

  bool BindPrinter() {
    bound_ = binding_.Bind(window_);  // handle 0 stays 0: the host's own window
    if (!bound_) MSG_OSTRZEZENIE(kBindFailedText);
    return bound_;
  }

  bool ReadItems() {
    doc_ = CurrentDocument();
    if (!ReadIssuedItems(device_, doc_, bill_, items_)) return false;
    // The receipt number is not known until the document is approved, so the items are printed
    // with it empty and Approve fills it in later.
    bill_.M_CNOBILL.clear();
    terminal_ = device_.M_LTERMINALCELTO == 1;
    return true;
  }

  bool PrintPrepaidTopUps() {
    for (const std::string& text : items_.prepaid) PrintNonFiscalText(device_, text);
    return true;
  }

  // A printer with the payment terminal prints the whole bill at the end, after the window;
  // any other one opens it first.
  bool TakePayment() {
    double due = 0, paid = 0, change = 0, card = 0;
    if (terminal_) {
      if (DlgCELTOEndBill(device_, due, paid, change, card) == 0) return false;
    } else {
      // Read before the lines open the bill, so that a counter one higher afterwards can be this
      // bill. On a terminal printer nothing opens here, and EndBill takes the reading instead.
      closedBefore_ = ReadClosedCount(device_);
      if (!PrintItemsOrCancel(device_, bill_)) return false;
      if (DlgFPrnXExtEndBill(device_, due, paid, change, settled_.rate, settled_.currency, card) == 0) {
        // The lines are already on paper, so leaving the window must cancel the open bill as well
        // as clear the flag. The terminal branch above has opened no bill yet and just returns.
        SetFiscalInRecord(0);
        CancelTheBill(device_);
        return false;
      }
    }
    SetFiscalInRecord(1);  // the approval carries it into the database
    settled_.due = due;
    settled_.paid = paid;
    settled_.change = change;
    // Built from the buffer as it stands now, not from doc_, which was copied before the payment
    // window and before the flag was set.
    issued_ = BuildIssuedBillTotal(CurrentDocument(), device_, items_.sums,
                                   {Decimal::FromDouble(due), Decimal::FromDouble(paid), Decimal::FromDouble(change),
                                    Decimal::FromDouble(card)});
    WriteIssuedPayment(issued_);
    return true;
  }

  bool Approve() {
    const std::optional<std::string> number = ApproveIssuedDocument(device_, !terminal_);
    if (!number) return false;
    // The number is needed in both records: EndBillOnce takes it from bill_, and the job that ends
    // the bill gets it in the totals.
    bill_.M_CNOBILL = *number;
    PutCString(issued_.total.CNOBILL, *number);
    return true;
  }

  int32_t EndBill() {
    if (terminal_) closedBefore_ = ReadClosedCount(device_);
    ReceiptTrail trail;  // the host holds the document: no lock, nothing to reconcile
    const BILL_TOTAL& totals = issued_.total;
    const BillEnd end = EndBillOnce(device_, closedBefore_, bill_.M_CNOBILL, trail, [&] {
      return terminal_ ? FPrnDoPrintBill(device_, bill_, totals) : FPrnDoEndBill(device_, totals);
    });
    const DocumentId id = CurrentDocument().id;
    bool printed = end == BillEnd::Ended || end == BillEnd::Printed;
    if (end == BillEnd::NotPrinted || end == BillEnd::NotRecorded) MSG_OSTRZEZENIE(kNotFiscalizedText);
    if (end == BillEnd::Unknown) printed = MSG_PYTANIE(kDidItPrintQuestion) == kButtonYes;
    // The flag was set to 1 before the approval, so an end that did not print, or a question not
    // answered with Yes, must take it back. Once that succeeds the document still counts as
    // issued: it goes through AfterIssuedReceipt and the answer is 1.
    if (!printed && !ResetFiscalFlag(id)) return 0;
    AfterIssuedReceipt(totals, settled_);
    return 1;
  }

  int32_t window_;
  FPrnClass device_;
  FPrnBillClass bill_;
  // Built from device_, which must stay declared above it, because members are constructed in
  // declaration order and destroyed in reverse.
  PrinterBinding binding_;
  bool bound_ = false;
  bool terminal_ = false;
  SalesDocument doc_;
  ItemsRead items_;
  std::optional<uint32_t> closedBefore_;
  SettledPayment settled_;
  IssuedBill issued_;
};

}  // namespace

void AfterIssuedReceipt(const BILL_TOTAL& total, const SettledPayment& payment) {
  const SalesDocument doc = CurrentDocument();
  LockPrintedDocument(doc.id);
  const std::string form = GetCString(total.CPAYMENT);
  // Cash due a week after the issue date shows no change window, while card and transfer show it
  // whatever the dates are.
  const bool dueAtOnce = form == "gotówka" && doc.dueDate == doc.issueDate;
  if (payment.change != 0 && (dueAtOnce || form == "karta kredytowa" || form == "przelew"))
    DlgFPrnXExtShowTotal(payment.currency, payment.rate, payment.change, payment.paid, payment.due);
}

int32_t PrintIssuedBill(int32_t window) {
  IssuedBillWorker worker(window);
  return worker.Print();
}

}  // namespace kv
