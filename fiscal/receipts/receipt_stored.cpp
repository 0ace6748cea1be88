#include "fiscal/receipts/receipt_stored.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/fprn_codes.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/receipts/bill_end.h"
#include "fiscal/receipts/bill_items.h"
#include "fiscal/receipts/binding.h"
#include "fiscal/receipts/buyer_header.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/document_checks.h"
#include "fiscal/receipts/document_lock.h"
#include "fiscal/receipts/due.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/payment.h"
#include "fiscal/receipts/positions.h"
#include "fiscal/receipts/receipt_number.h"
#include "fiscal/receipts/receipt_outcome.h"
#include "fiscal/receipts/receipt_reconcile.h"
#include "fiscal/receipts/receipt_record.h"
#include "common/text.h"
#include "fiscal/receipts/write_back.h"
#include "fiscal/windows/dlg_endbill.h"

namespace kv {
namespace {

using namespace receipt;

constinit std::atomic<int32_t> LastFPrnFoundValue{0};
constinit std::atomic<int32_t> FPrnDefaultHwndValue{0};

// The receipt of one stored document, step by step; each step answers false at an abort
// point, with the reason shown.
class DocBillWorker {
 public:
  DocBillWorker(int32_t window, DocumentId id, ReceiptTrail& trail)
      : window_(window), id_(id), trail_(trail), binding_(device_) {
    device_.Construct();
    bill_.Construct();
  }

  bool Print() {
    return FindDefaultPrinter() && FetchTheDocument() && PutBuyerInTheHeader() && BindPrinter() &&
           DocumentMayBeFiscalized() && NumberTheReceipt() && ReadItems() && PrintItems() && TakePayment() &&
           EndBill() && WriteBack();
  }

  // What every way out gives back: the binding, the thread's open result, the bill.
  void Finish() {
    bill_.Free();
    binding_.Release();
    CLOSESQL();
  }

 private:
  bool FindDefaultPrinter() { return FindStoredReceiptPrinter(device_); }

  bool FetchTheDocument() { return FetchStoredDocument(id_); }

  bool PutBuyerInTheHeader() { return !PrintsBuyerLines(device_) || PutBuyerInHeader(device_, CurrentDocument()); }

  bool BindPrinter() { return BindStoredReceiptPrinter(binding_, window_); }

  bool DocumentMayBeFiscalized() {
    const std::optional<DocumentMode> mode = CheckDocument(CurrentDocument());
    if (!mode) return false;
    advanceMode_ = mode->advance;
    settlement_ = mode->settlement;
    if (CurrentDocument().NetPriced() &&
        !AskYesNo("Dokument wystawiony jest w trybie netto, natomiast Paragon zostanie obliczony w trybie brutto.|"
                  "Czy na pewno chcesz wydrukować paragon?"))
      return false;
    return true;
  }

  bool NumberTheReceipt() {
    std::optional<std::string> number = AssignReceiptNumber(device_);
    if (!number) return false;
    receiptNumber_ = *number;
    bill_.M_CNOBILL = receiptNumber_;
    doc_ = CurrentDocument();
    marked_ = doc_.Marked();
    return true;
  }

  bool ReadItems() {
    ConversionOptions options;
    options.identifier = POBIERZPARAMKONF("DrukIdentyfNaParag", "s");
    options.marker = marked_;
    options.specialRate = doc_.specialRate == 1;
    ItemsRead read;
    if (!ReadStoredItems(device_, doc_, options, advanceMode_, settlement_, bill_, read)) return false;
    sums_ = read.sums;
    prepaid_ = read.prepaid;
    lastRabat2_ = read.lastRabat2;
    return true;
  }

  bool PrintItems() { return PrintPrepaidAndItems(device_, bill_, prepaid_, closedBefore_); }

  bool TakePayment() {
    double due = ReceiptDue(doc_, sums_, advanceMode_, marked_).ToDouble();
    double paid = 0, change = 0;
    const int32_t advance = advanceMode_ ? 1 : 0, given = marked_ ? 1 : 0;
    const uint8_t accepted = POBIERZPARAMKONF("OknoReszty", "u") == "Tak"
                                 ? XDlgFPrnEndBill(due, paid, change, advance, given, 0)
                                 : SumDocForBill(due, paid, change, advance, given, 0);
    if (accepted == 0) {
      if (FPrnDoCancelBill(device_) != 1) MSG_OSTRZEZENIE(kPrinterErrorText);
      return false;
    }
    payment_ = PaymentResult{Decimal::FromDouble(due), Decimal::FromDouble(paid), Decimal::FromDouble(change)};
    return true;
  }

  bool EndBill() {
    const BILL_TOTAL totals =
        BuildBillTotal(doc_, device_, sums_, lastRabat2_, payment_, advanceMode_, marked_, receiptNumber_);
    return EndBillShown(device_, closedBefore_, receiptNumber_, trail_, [&] { return FPrnDoEndBill(device_, totals); });
  }

  // A failed final update is shown, and the receipt still counts as printed: the record keeps
  // it for the next reconcile to write back.
  bool WriteBack() {
    if (!WriteBackReceipt(CurrentDocument())) trail_.Mark(RecordStage::Printed);
    Finish();
    return true;
  }

  int32_t window_;
  DocumentId id_;
  ReceiptTrail& trail_;
  std::optional<uint32_t> closedBefore_;
  FPrnClass device_;
  FPrnBillClass bill_;
  PrinterBinding binding_;
  SalesDocument doc_;
  bool advanceMode_ = false;
  bool settlement_ = false;
  bool marked_ = false;
  std::string receiptNumber_;
  ReceiptSums sums_;
  std::vector<std::string> prepaid_;
  Decimal lastRabat2_;
  PaymentResult payment_;
};

// The worker's error exit: the binding released, the result closed, everything freed.
int32_t FPrnPrintDocBillAbort(DocBillWorker& worker) {
  worker.Finish();
  return 0;
}

int32_t PrintDocBill(int32_t window, DocumentId documentId, ReceiptTrail& trail) {
  DocBillWorker worker(window, documentId, trail);
  // An amount beyond range anywhere (a stored value the document was fetched with, too) takes
  // the worker's own way out, with the binding released, rather than leaving through the export.
  if (!WithinAmountRange([&] { return worker.Print(); })) return FPrnPrintDocBillAbort(worker);
  return 1;
}

}  // namespace

// Locked for the whole receipt and unlocked afterwards; no transaction is open while the
// printer works. What an earlier receipt of the document left open is settled first; a
// receipt that leaves its own outcome open keeps the lock and its record for the reconcile.
int32_t PrintUnderDocumentLock(int32_t window, DocumentId id, const std::function<int32_t(ReceiptTrail&)>& print) {
  if (!ReconcileBeforeReceipt(window, id)) return 0;
  ReceiptRunning running(id);
  DocumentLock lock(id);
  if (!lock.Take()) return 0;
  ReceiptTrail trail;
  trail.entry.document = id;
  trail.entry.user = Glo().ID_UZYTKOWNIKA;
  trail.recorded = lock.Held();
  if (!trail.Mark(RecordStage::Locked)) {
    MSG_OSTRZEZENIE(kRecordFailedText);
    return 0;
  }
  const int32_t result = print(trail);
  if (trail.leftOpen) {
    lock.Keep();
  } else {
    lock.Release();
    trail.Mark(RecordStage::Closed);
  }
  return result;
}

int32_t PrintStoredBill(int32_t window, DocumentId id) {
  return PrintUnderDocumentLock(window, id, [&](ReceiptTrail& trail) { return PrintDocBill(window, id, trail); });
}

// Without a default printer nothing is shown: the look-up has said what it had to.
bool FindStoredReceiptPrinter(FPrnClass& device) {
  const int32_t found = FPrnGetDefault(0, device);
  SetLastFPrnFound(found);
  return found != 0;
}

bool BindStoredReceiptPrinter(PrinterBinding& binding, int32_t window) {
  if (binding.Bind(window != 0 ? window : FPrnDefaultHwnd())) return true;
  MSG_OSTRZEZENIE(kBindFailedText);
  return false;
}

bool FetchStoredDocument(DocumentId id) {
  if (FetchDocument(id)) return true;
  MSG_OSTRZEZENIE(kPrinterErrorText);
  return false;
}

int32_t LastFPrnFound() { return LastFPrnFoundValue.load(); }
void SetLastFPrnFound(int32_t found) { LastFPrnFoundValue.store(found); }
int32_t FPrnDefaultHwnd() { return FPrnDefaultHwndValue.load(); }
void SetFPrnDefaultHwnd(int32_t window) { FPrnDefaultHwndValue.store(window); }

int32_t FPrnPrintDocBill(int32_t window, receipt::DocumentId documentId) {
  ReceiptTrail unrecorded;
  return PrintDocBill(window, documentId, unrecorded);
}

}  // namespace kv
