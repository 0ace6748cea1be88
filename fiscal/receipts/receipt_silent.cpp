/*
 * Stored documents are printed here without asking anyone: FPrnPrintDocBillSilent runs a worker
 * under the document lock, and PrintMarkedInvoices calls it for one marked invoice after another.
 * The worker's steps feed each other, so their order is fixed: the check gives the mode, the
 * numbering the receipt number and the document copy, the items the bill and its sums, and the
 * payment is worked out from those. The bill goes to the printer only in the last step, as a
 * single job. The first step that fails ends the chain and leaves its reason as a SilentMiss.
 */
#include "fiscal/receipts/receipt_silent.h"

#include <optional>
#include <string>

#include "common/fprn_records.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/receipts/bill_end.h"
#include "fiscal/receipts/bill_items.h"
#include "fiscal/receipts/binding.h"
#include "fiscal/receipts/document_checks.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/payment.h"
#include "fiscal/receipts/positions.h"
#include "fiscal/receipts/receipt_number.h"
#include "fiscal/receipts/receipt_outcome.h"
#include "fiscal/receipts/receipt_reconcile.h"
#include "fiscal/receipts/receipt_record.h"
#include "fiscal/receipts/receipt_stored.h"
#include "fiscal/receipts/write_back.h"

namespace kv {
namespace {

using namespace receipt;

// The worker's own access objects of the position tables, open for one call.
class PositionTables {
 public:
  PositionTables() {
    JEDNOSTKA().Open();
    POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V().Open();
  }
  ~PositionTables() {
    JEDNOSTKA().Close();
    POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V().Close();
  }
  PositionTables(const PositionTables&) = delete;
  PositionTables& operator=(const PositionTables&) = delete;
};

// The last position read stays in the thread's record buffers, as the host's own readers leave
// them (a field a buffer lacks is skipped; ARTYKUL is the host's to open).
void LeaveInBuffers(const PositionRow& row) {
  RecordBuffer& position = POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V().Record();
  position.Set("NAZWA", row.NAZWA);
  position.Set("INDEKS_KATALOGOWY", row.INDEKS_KATALOGOWY);
  position.Set("KOD_VAT", row.KOD_VAT);
  position.Set("JEDNOSTKA", row.JEDNOSTKA);
  position.SetReal("ILOSC", row.ILOSC.ToDouble());
  position.SetReal("PRZELICZNIK", row.PRZELICZNIK.ToDouble());
  position.SetReal("CENA_BRUTTO", row.CENA_BRUTTO.ToDouble());
  position.SetReal("RABAT", row.RABAT.ToDouble());
  position.SetReal("ID_POZ_DOK_MAG", row.ID_POZ_DOK_MAG);
  if (ARTYKUL().IsOpen()) {
    RecordBuffer& article = ARTYKUL().Record();
    article.Set("NAZWA", row.NAZWA);
    article.Set("INDEKS_KATALOGOWY", row.INDEKS_KATALOGOWY);
    article.Set("INDEKS_HANDLOWY", row.INDEKS_HANDLOWY);
    article.Set("OPIS", row.OPIS);
    article.Set("RODZAJ", row.RODZAJ_ARTYKULU);
  }
  // No open check is needed here: PositionTables has opened this table before ReadItems runs.
  RecordBuffer& unit = JEDNOSTKA().Record();
  unit.Set("SKROT", row.JEDNOSTKA);
  unit.SetLong("PODZIELNA", row.PODZIELNA);
}

// How a receipt without a cashier reads and pays a document: no marker, no special rate, every
// discount kept, no prepaid texts, advance lines always named as advances, the reduced mapping.
ConversionOptions SilentOptions() {
  // ReadItems keeps these options in a member, because EndBill later passes the same payment
  // mapping to BuildBillTotal.
  ConversionOptions options;
  options.identifier = POBIERZPARAMKONF("DrukIdentyfNaParag", "s");
  options.discount = DiscountRule::None;
  options.collectPrepaid = false;
  options.advanceNames = AdvanceNames::Always;
  options.payment = PaymentMapping::Reduced;
  return options;
}

// The silent receipt of one stored document, step by step; each step answers false at an abort
// point, with the reason shown where there is one.
class SilentBillWorker {
 public:
  SilentBillWorker(int32_t window, DocumentId id, ReceiptTrail& trail)
      : window_(window), id_(id), trail_(trail), binding_(device_) {
    device_.Construct();
    bill_.Construct();
  }
  // Runs when the lambda in FPrnPrintDocBillSilent returns, so the printer binding is given back
  // before PrintUnderDocumentLock releases the document or closes its record.
  ~SilentBillWorker() {
    bill_.Free();
    binding_.Release();
    CLOSESQL();
  }
  SilentBillWorker(const SilentBillWorker&) = delete;
  SilentBillWorker& operator=(const SilentBillWorker&) = delete;

  int32_t Print() {
    if (!Step(FindDefaultPrinter() && BindPrinter(), SilentMiss::Printer)) return 0;
    // Opened only once a printer is bound and closed on every return from here on, after the items
    // and LeaveInBuffers have used them.
    PositionTables tables;
    // An amount beyond range leaves the chain before Step can note a reason, so miss_ keeps its
    // initial Other.
    const bool printed = WithinAmountRange([&] {
      return Step(FetchTheDocument() && DocumentMayBeFiscalized(), SilentMiss::Document) &&
             Step(NumberTheReceipt(), SilentMiss::Other) && Step(ReadItems(), SilentMiss::Document) &&
             Step(Pay(), SilentMiss::Other) && Step(EndBill(), SilentMiss::Printer);
    });
    if (!printed) return 0;
    // The receipt is already on paper, so a failed write-back still returns 1; a 0 would tell the
    // caller that nothing was printed. Marking it Printed keeps the lock and the open entry, from
    // which the next reconcile repeats the update.
    if (!WriteBackReceipt(CurrentDocument())) trail_.Mark(RecordStage::Printed);
    miss_ = SilentMiss::None;
    return 1;
  }
  SilentMiss Miss() const { return miss_; }

 private:
  // The step has already run when it arrives here as an argument; it is the && between the calls
  // that stops the later ones. Success leaves miss_ alone, and only the end of Print sets it to
  // None.
  bool Step(bool done, SilentMiss why) {
    if (!done) miss_ = why;
    return done;
  }

  bool FindDefaultPrinter() { return FindStoredReceiptPrinter(device_); }
  bool BindPrinter() { return BindStoredReceiptPrinter(binding_, window_); }
  bool FetchTheDocument() { return FetchStoredDocument(id_); }

  // An empty mode is a refusal. A net-priced document goes on without the question that
  // DocBillWorker puts to the cashier.
  bool DocumentMayBeFiscalized() {
    const std::optional<DocumentMode> mode = CheckDocument(CurrentDocument());
    if (mode) mode_ = *mode;
    return mode.has_value();
  }

  bool NumberTheReceipt() {
    const std::optional<std::string> number = AssignReceiptNumber(device_, false);
    if (!number) return false;
    receiptNumber_ = *number;
    bill_.M_CNOBILL = receiptNumber_;
    // Copied after the numbering, so doc_ holds the buffer as AssignReceiptNumber left it; the
    // items, the payment and the totals all read this copy.
    doc_ = CurrentDocument();
    return true;
  }

  bool ReadItems() {
    options_ = SilentOptions();
    if (!ReadStoredItems(device_, doc_, options_, mode_.advance, mode_.settlement, bill_, items_)) return false;
    // Without a last position there is nothing to leave, and the buffers stay as they were.
    if (items_.last) LeaveInBuffers(*items_.last);
    return true;
  }

  bool Pay() {
    double due = ReceiptDue(doc_, items_.sums, mode_.advance, false).ToDouble();
    double paid = 0, change = 0;
    // Stands in for the payment window. A refusal needs no cancel, unlike in DocBillWorker, where
    // the items are already printed by then: here no bill has been opened yet.
    if (SumDocForBill(due, paid, change, mode_.advance ? 1 : 0, 0, 0) == 0) return false;  // shown
    payment_ = PaymentResult{Decimal::FromDouble(due), Decimal::FromDouble(paid), Decimal::FromDouble(change)};
    return true;
  }

  // Job 100 prints the header, the items and the end at once: the counter of closed documents
  // read before it decides a lost answer, as for every end of bill.
  bool EndBill() {
    const BILL_TOTAL totals = BuildBillTotal(doc_, device_, items_.sums, items_.lastRabat2, payment_, mode_.advance,
                                             false, receiptNumber_, options_.payment);
    // Must be read before the job is sent, since a printed receipt raises the count: with 120
    // before, 121 after a lost answer means it was printed, and 120 means it was not.
    const std::optional<uint32_t> closedBefore = ReadClosedCount(device_);
    return EndBillShown(device_, closedBefore, receiptNumber_, trail_,
                        [&] { return FPrnDoPrintBill(device_, bill_, totals); });
  }

  int32_t window_;
  DocumentId id_;
  // Owned by PrintUnderDocumentLock, which outlives the worker and reads leftOpen from it
  // afterwards.
  ReceiptTrail& trail_;
  // Must stay declared above binding_, which is built from it: members are constructed in this
  // order and destroyed in reverse, so the device outlives its binding.
  FPrnClass device_;
  FPrnBillClass bill_;
  PrinterBinding binding_;
  SalesDocument doc_;
  DocumentMode mode_;
  ConversionOptions options_;
  std::string receiptNumber_;
  ItemsRead items_;
  PaymentResult payment_;
  SilentMiss miss_ = SilentMiss::Other;
};

std::string MarksSql() {
  return "select id from zaznaczone where uzycie= 4 and id_sesji=" + SqlLiteral(Glo().ID_UZYTKOWNIKA);
}

std::string SignatureSql(DocumentId id) {
  return "select t.sygnatura from dokument_handlowy d, typ_dokumentu_handlowego t where t.id_typu=d.id_typu and "
         "d.id_dokumentu_handlowego=" +
         SqlLiteral(id);
}

}  // namespace

int32_t FPrnPrintDocBillSilent(int32_t window, DocumentId id, SilentMiss* miss) {
  // Stands when the lambda never runs: the reconcile refused, the lock was not taken or the first
  // entry could not be recorded. Once a worker has run, its own reason replaces it.
  SilentMiss why = SilentMiss::Locked;
  const int32_t printed = PrintUnderDocumentLock(window, id, [&](ReceiptTrail& trail) {
    SilentBillWorker worker(window, id, trail);
    const int32_t result = worker.Print();
    why = worker.Miss();
    return result;
  });
  if (miss) *miss = printed ? SilentMiss::None : why;
  return printed;
}

std::optional<DocumentId> MarkedDocumentId(ResultFile& rows) {
  const std::optional<Decimal> number = Decimal::Parse(Trim(rows.Column(1)));
  if (!number) return std::nullopt;
  // A Decimal counts in units of 1/kScale, so "1234.00" is held as 1234 times kScale and the
  // division gives 1234. Truncating first drops any fraction, which makes the division exact.
  return static_cast<DocumentId>(number->Truncate(0).Units() / Decimal::kScale);
}

void PrintMarkedInvoices() {
  MarksFile marks;
  ResultFile& rows = VAX1();
  // A failed query ends the call with nothing printed and no message from here.
  if (rows.SetSql(MarksSql()) != kErrNoError) return;
  bool warnOtherTypes = true;
  while (rows.Next()) {
    const std::optional<DocumentId> marked = MarkedDocumentId(rows);
    // An id that cannot be read ends the whole run, not just this row.
    if (!marked) return;
    const DocumentId id = *marked;
    if (Trim(FUNCSQL(SignatureSql(id))) != "FV") {
      if (warnOtherTypes) MSG_OSTRZEZENIE("Grupowy wydruk paragonów fiskalnych możliwy tylko dla faktur sprzedaży!");
      // The flag lives for one call, so the next group printing warns again.
      warnOtherTypes = false;
      continue;
    }
    // Any miss stops the run, a locked document included, because the reason is not asked for.
    // With 10, 11 and 12 marked, a failure at 11 leaves 10 printed and 12 untouched.
    if (FPrnPrintDocBillSilent(0, id) == 0) return;
  }
}

}  // namespace kv
