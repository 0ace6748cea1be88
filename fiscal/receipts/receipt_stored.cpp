#include "fiscal/receipts/receipt_stored.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "devices/exchange/selection.h"
#include "fiscal/windows/dlg_endbill.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/receipts/receipt_common.h"

namespace kv {
namespace {

using namespace receipt;

constinit std::atomic<int32_t> LastFPrnFoundValue{0};
constinit std::atomic<int32_t> FPrnDefaultHwndValue{0};

// ---- the lock of the document

std::string UserLiteral() { return SqlLiteral(Glo().ID_UZYTKOWNIKA); }

// Another user holds the document.
bool LockedByAnotherUser(int32_t id) {
  return FUNCSQL("select 1 from dokument_handlowy with (nolock) where id_dokumentu_handlowego=" + SqlLiteral(id) +
                 " and (semafor is not null) and (semafor<>" + UserLiteral() + ")") == "1";
}

// The user's lock on a document and its warehouse documents, given back when it goes. Both
// updates take the lock only where nobody else holds it; the sales document's changed-row
// count decides, so two workstations can never both pass.
class DocumentLock {
 public:
  explicit DocumentLock(int32_t id) : id_(SqlLiteral(id)) {}
  ~DocumentLock() { Release(); }
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;

  bool Take() {
    const std::string free = " and (semafor is null or semafor = " + UserLiteral() + ")";
    if (!Run("UPDATE dokument_magazynowy SET semafor = " + UserLiteral() + " where id_dokumentu_handlowego = " + id_ +
             free))
      return false;
    int64_t locked = 0;
    if (!Run("UPDATE dokument_handlowy SET semafor = " + UserLiteral() +
                 ", flaga_stanu = 2 where id_dokumentu_handlowego = " + id_ + free,
             &locked)) {
      UndoWarehouseLock();
      return false;
    }
    if (locked == 0) {
      UndoWarehouseLock();
      MSG_OSTRZEZENIE(kLockedText);
      return false;
    }
    held_ = true;
    return true;
  }

  void Release() {
    if (!held_) return;
    held_ = false;
    if (Run("UPDATE dokument_handlowy SET semafor = NULL, flaga_stanu = 0 where id_dokumentu_handlowego = " + id_))
      Run("UPDATE dokument_magazynowy SET semafor = NULL where id_dokumentu_handlowego = " + id_);
  }

 private:
  // Only the lock this call took on the warehouse documents.
  void UndoWarehouseLock() {
    Run("UPDATE dokument_magazynowy SET semafor = NULL where id_dokumentu_handlowego = " + id_ +
        " and semafor = " + UserLiteral());
  }

  static bool Run(const std::string& statement, int64_t* changed = nullptr) {
    const bool ok = EXECSQL(statement) == kErrNoError;
    if (!ok) ShowDatabaseError();
    if (changed) *changed = ok ? ChangedRows() : 0;
    CLOSESQL();
    return ok;
  }

  std::string id_;
  bool held_ = false;
};

// ---- the worker

// The binding of the printer server for as long as the worker holds it.
class Binding {
 public:
  explicit Binding(FPrnClass& device) : device_(device) {}
  ~Binding() { Release(); }
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  bool Bind(int32_t window) {
    bound_ = device_.Create(window) == 1;
    return bound_;
  }
  void Release() {
    if (!bound_) return;
    bound_ = false;
    device_.Delete();
  }

 private:
  FPrnClass& device_;
  bool bound_ = false;
};

constexpr int kHeaderLineChars = 63;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string Line(std::string_view text) {
  std::size_t bytes = 0;
  for (int chars = 0; bytes < text.size() && chars < kHeaderLineChars; ++chars) {
    ++bytes;
    while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) ++bytes;
  }
  return std::string(text.substr(0, bytes));
}

bool PrintsBuyerLines(const FPrnClass& device) {
  const uint32_t t = device.M_NTYPE;
  return t == 262 || t == 204 || t == 203 || device.IsInFamily(253) || device.IsInFamily(243) ||
         device.IsInFamily(240);
}

class DocBillWorker {
 public:
  DocBillWorker(int32_t window, int32_t id) : window_(window), id_(id), binding_(device_) {
    device_.Construct();
    bill_.Construct();
  }

  // The whole receipt; false at the first abort point, with the reason shown.
  bool Print() {
    const int32_t found = FPrnGetDefault(0, device_);
    SetLastFPrnFound(found);
    if (found == 0) return false;
    if (!FetchDocument(id_)) {
      MSG_OSTRZEZENIE(kPrinterErrorText);
      return false;
    }
    if (PrintsBuyerLines(device_) && !BuyerLines()) return false;
    if (!binding_.Bind(window_ != 0 ? window_ : FPrnDefaultHwnd())) {
      MSG_OSTRZEZENIE(kBindFailedText);
      return false;
    }
    advanceMode_ = POBIERZPARAMKONF("DrukParagZaliczka", "s") == "Tak";
    if (!DocumentMayBeFiscalized()) return false;
    std::optional<std::string> number = AssignReceiptNumber(device_);
    if (!number) return false;
    receiptNumber_ = *number;
    bill_.M_CNOBILL = receiptNumber_;
    doc_ = CurrentDocument();
    marked_ = doc_.Marked();
    bill_.Init(kBillCapacity);
    if (!ReadItems()) return false;
    for (const std::string& text : prepaid_) PrintNonFiscalText(device_, text);
    if (FPrnDoPrintItems(device_, bill_) != 1) {
      MSG_OSTRZEZENIE(std::string(kPrinterErrorText) + "|" + device_.ErrMsg() + ".");
      CancelOpenBill();
      return false;
    }
    std::optional<PaymentResult> payment = TakePayment();
    if (!payment) return false;
    const BILL_TOTAL totals = BuildBillTotal(doc_, device_, sums_, lastRabat2_, *payment, advanceMode_, marked_,
                                             receiptNumber_);
    if (FPrnDoEndBill(device_, totals) != 1) {
      MSG_OSTRZEZENIE(kPrinterErrorText);
      CancelOpenBill();
      return false;
    }
    WriteBackReceipt(CurrentDocument());
    Finish();
    return true;
  }

  // What every way out gives back: the binding, the thread's open result, the bill.
  void Finish() {
    bill_.Free();
    binding_.Release();
    CLOSESQL();
  }

 private:
  // The buyer in the header of the printers that print it: the document's contractor, when
  // it has a tax number.
  bool BuyerLines() {
    const std::string statement =
        "select nazwa, nazwaPelna, Nip,  kodPocztowy, Miejscowosc, UlicaLokal  from WIDOK_KONTRAHENT where "
        "IdKontrahenta = " +
        SqlLiteral(CurrentDocument().contractor);
    if (EXECSQL(statement) != kErrNoError) {
      ShowDatabaseError();
      CLOSESQL();
      return false;
    }
    NextVaxRow();
    if (ErrorCode() == kErrNoError && !Trimmed(VAX().Column(3)).empty()) {
      const ResultFile& vax = VAX();
      const RecordBuffer& dokh = DOKUMENT_HANDLOWY().Record();
      const std::string_view full = Trimmed(vax.Column(2));
      device_.M_NCNTLINES = 0;
      device_.M_NCNTHLINES = 2;
      for (std::string& line : device_.M_CHLINE) line.clear();
      device_.M_CHLINE[1] = Line(Trimmed(vax.Column(3)));
      device_.M_CHLINE[2] = Line(full.empty() ? Trimmed(vax.Column(1)) : full);
      device_.M_CHLINE[3] = Line(std::string(Trimmed(vax.Column(6))) + "\r\n" + std::string(Trimmed(vax.Column(5))) +
                                 " " + std::string(Trimmed(vax.Column(4))));
      device_.M_CHLINE[4] = Line(dokh.Get("TERMIN_PLAT").substr(0, 10) + "\r\n" + dokh.Get("FORMA_PLATNOSCI"));
    }
    CLOSESQL();
    return true;
  }

  bool DocumentMayBeFiscalized() {
    const SalesDocument doc = CurrentDocument();
    if (doc.advance == 0) {
      advanceMode_ = false;
    } else if (doc.kind == 0 && doc.settlementRefused != 1) {
      settlement_ = true;
    } else if (!(doc.kind == 3 && advanceMode_)) {
      MSG_OSTRZEZENIE("Nie można zafiskalizować tego typu dokumentu!");
      return false;
    }
    const char* refusal = nullptr;
    if (doc.kind == 1) refusal = "Nie można drukować paragonu do dokumentu nierejestrowanego!";
    if (doc.kind == 2) refusal = "Nie można drukować paragonu do dokumentu nieobrotowego!";
    if (doc.kind == 3 && !advanceMode_) refusal = "Nie można drukować paragonu do faktury zaliczkowej!";
    if (refusal) {
      MSG_OSTRZEZENIE(refusal);
      return false;
    }
    if (doc.NetPriced() &&
        !AskYesNo("Dokument wystawiony jest w trybie netto, natomiast Paragon zostanie obliczony w trybie brutto.|"
                  "Czy na pewno chcesz wydrukować paragon?"))
      return false;
    return true;
  }

  int32_t CountPositions() {
    int32_t count = 0;
    if (EXECSQL(PositionsCountSql(id_, advanceMode_)) != kErrNoError) {
      ShowDatabaseError();
    } else {
      NextVaxRow();
      if (ErrorCode() == kErrNoError) count = static_cast<int32_t>(ToUlong(VAX().Column(1)));
    }
    CLOSESQL();
    return count;
  }

  // The next row of the open selection; false after its failure was shown.
  static bool NextRow() {
    NextVaxRow();
    if (ErrorCode() == kErrNoError) return true;
    ShowDatabaseError();
    return false;
  }

  bool ReadItems() {
    const int32_t count = CountPositions();
    if (count > 0) {
      if (advanceMode_) ReadAdvanceItems(count);
      else ReadPositions(count);
    }
    CLOSESQL();
    if (offered_ > kBillCapacity) {
      MSG_OSTRZEZENIE(kTooManyItemsText);
      return false;
    }
    return true;
  }

  void ReadPositions(int32_t count) {
    PositionConverter converter(device_, POBIERZPARAMKONF("DrukIdentyfNaParag", "s"), marked_,
                                doc_.specialRate == 1);
    EXECSQL(PositionsSql(id_, false));  // a failure is told by the first row's read
    for (int32_t i = 0; i < count && NextRow(); ++i) converter.Convert(ReadPositionRow(SelectionRow{}), bill_);
    sums_ = converter.Sums();
    prepaid_ = converter.PrepaidTexts();
    offered_ = converter.ItemsOffered();
    lastRabat2_ = converter.LastRabat2();
  }

  void ReadAdvanceItems(int32_t count) {
    if (settlement_ && device_.M_LADVINVOICEPAYMENT != 1) settlement_ = false;
    EXECSQL(PositionsSql(id_, true));  // a failure is told by the first row's read
    for (int32_t i = 0; i < count && NextRow(); ++i) {
      const ResultFile& vax = VAX();
      const std::string code(Trimmed(vax.Column(1)));
      const Decimal netto = Decimal::Parse(vax.Column(2)).value_or(Decimal());
      const Decimal vat = Decimal::Parse(vax.Column(3)).value_or(Decimal());
      if (netto == Decimal() || code == "NP") continue;
      const double rate = code == "ZW" ? -1.0 : POBIERZSTAWKEVAT(code);
      std::optional<BILL_ITEM> item = AdvanceItem(code, netto, vat, rate, settlement_);
      if (!item) continue;
      bill_.Add(*item);
      ++offered_;
      const Decimal gross = Decimal::FromDouble(item->NBRUTTO);
      sums_.S1 += gross;
      sums_.S2 += gross;
    }
  }

  std::optional<PaymentResult> TakePayment() {
    double due = ReceiptDue(doc_, sums_, advanceMode_, marked_).ToDouble();
    double paid = 0, change = 0;
    const int32_t advance = advanceMode_ ? 1 : 0, given = marked_ ? 1 : 0;
    const uint8_t accepted = POBIERZPARAMKONF("OknoReszty", "u") == "Tak"
                                 ? XDlgFPrnEndBill(due, paid, change, advance, given, 0)
                                 : SumDocForBill(due, paid, change, advance, given, 0);
    if (accepted == 0) {
      if (FPrnDoCancelBill(device_) != 1) MSG_OSTRZEZENIE(kPrinterErrorText);
      return std::nullopt;
    }
    return PaymentResult{Decimal::FromDouble(due), Decimal::FromDouble(paid), Decimal::FromDouble(change)};
  }

  // A job that failed may leave the bill open on the printer; the next receipt could not open
  // one. Cancelling a bill that is not open is refused by the printer, which does no harm.
  void CancelOpenBill() { FPrnDoCancelBill(device_); }

  int32_t window_;
  int32_t id_;
  FPrnClass device_;
  FPrnBillClass bill_;
  Binding binding_;
  SalesDocument doc_;
  bool advanceMode_ = false;
  bool settlement_ = false;
  bool marked_ = false;
  std::string receiptNumber_;
  ReceiptSums sums_;
  std::vector<std::string> prepaid_;
  uint32_t offered_ = 0;
  Decimal lastRabat2_;
};

// The worker's error exit: the binding released, the result closed, everything freed.
int32_t FPrnPrintDocBillAbort(DocBillWorker& worker) {
  worker.Finish();
  return 0;
}

}  // namespace

int32_t PrintStoredBill(int32_t window, int32_t id) {
  if (LockedByAnotherUser(id)) {
    MSG_OSTRZEZENIE(kLockedText);
    return 0;
  }
  DocumentLock lock(id);
  if (!lock.Take()) return 0;
  const int32_t result = FPrnPrintDocBill(window, id);
  lock.Release();
  return result;
}

int32_t LastFPrnFound() { return LastFPrnFoundValue.load(); }
void SetLastFPrnFound(int32_t found) { LastFPrnFoundValue.store(found); }
int32_t FPrnDefaultHwnd() { return FPrnDefaultHwndValue.load(); }
void SetFPrnDefaultHwnd(int32_t window) { FPrnDefaultHwndValue.store(window); }

int32_t FPrnPrintDocBill(int32_t window, int32_t documentId) {
  DocBillWorker worker(window, documentId);
  if (!worker.Print()) return FPrnPrintDocBillAbort(worker);
  return 1;
}

}  // namespace kv
