#include "fiscal/receipts/invoice.h"

#include <optional>
#include <string>
#include <vector>

#include "common/fprn_records.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "fiscal/device/fprn_capabilities.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/receipts/bill_end.h"
#include "fiscal/receipts/bill_items.h"
#include "fiscal/receipts/binding.h"
#include "fiscal/receipts/buyer_header.h"
#include "fiscal/receipts/document_checks.h"
#include "fiscal/receipts/due.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/payment.h"
#include "fiscal/receipts/positions.h"
#include "fiscal/receipts/receipt_record.h"
#include "fiscal/receipts/receipt_stored.h"
#include "fiscal/receipts/write_back.h"
#include "fiscal/windows/dlg_endbill.h"

namespace kv {
namespace {

using namespace receipt;

constexpr uint32_t kInvoiceInfoFlag = 0x400;
constexpr uint32_t kInvoiceSignatureFlag = 0x800;

// What the invoice reads of the thread's document besides what every receipt reads.
struct InvoiceTexts {
  std::string info;      // INFORMACJA
  std::string receiver;  // ODEBRAL
  int64_t issuer = 0;    // ID_PRACOWNIKA
  int32_t saleDate = 0;  // DATA_SPRZEDAZY, host day
};

InvoiceTexts CurrentInvoiceTexts() {
  const RecordBuffer& r = DOKUMENT_HANDLOWY().Record();
  return InvoiceTexts{r.Get("INFORMACJA"), r.Get("ODEBRAL"), r.GetLong("ID_PRACOWNIKA"), r.GetDate("DATA_SPRZEDAZY")};
}

std::string IssuerName(int64_t employee) {
  return FUNCSQL2("select IMIE_1 +' ' +NAZWISKO from PRACOWNIK where ID_PRACOWNIKA = " + SqlLiteral(employee));
}

// How an invoice reads and pays a document: no marker, no special rate, the invoice's discount
// rule, the prepaid texts printed, advance lines always named as advances, every payment form.
ConversionOptions InvoiceOptions() {
  ConversionOptions options;
  options.identifier = POBIERZPARAMKONF("DrukIdentyfNaParag", "s");
  options.discount = DiscountRule::Invoice;
  options.advanceNames = AdvanceNames::Always;
  return options;
}

// The days of the payment term, counted from the issue date or from the sale date as the
// setting says.
int32_t PaymentTermDays(const SalesDocument& doc, const InvoiceTexts& texts) {
  const bool fromIssue = POBIERZPARAMKONF("TermPlatOdDaty", "s") == "Wystawienia";
  return doc.dueDate - (fromIssue ? doc.issueDate : texts.saleDate);
}

// The invoice of one stored document on a printer that prints invoices, step by step; each
// step answers false at an abort point, with the reason shown. Everything it took is given back
// when it goes (it holds the binding and the bill, and is not copied).
class InvoiceWorker {
 public:
  InvoiceWorker(int32_t window, DocumentId id, FPrnClass& device, ReceiptTrail& trail)
      : window_(window), id_(id), device_(device), trail_(trail), binding_(device_) {
    bill_.Construct();
  }
  ~InvoiceWorker() {
    bill_.Free();
    binding_.Release();
    CLOSESQL();
  }

  bool Print() {
    return FetchTheDocument() && PutBuyerLines() && BindPrinter() && DocumentMayBeFiscalized() && Confirmed() &&
           FillInvoiceHeader() && ReadItems() && PrintItems() && TakePayment() && EndBill() && SetTheFiscalFlag();
  }

 private:
  bool FetchTheDocument() {
    if (!FetchStoredDocument(id_)) return false;
    doc_ = CurrentDocument();
    texts_ = CurrentInvoiceTexts();
    number_ = CutUtf8(doc_.number, kInvoiceNumberChars);
    return true;
  }

  // The buyer in header lines 2 to 5 (line 1 takes the number), and in the footer lines where
  // the printer repeats it there; the footer count stays 0, the layout is the server's.
  bool PutBuyerLines() {
    const std::optional<Buyer> buyer = ReadBuyer(doc_);
    if (!buyer) return false;
    device_.M_NCNTLINES = 0;
    if (FPrnCapabilitiesOf(device_.M_NTYPE).invoiceFooterBuyer) PutBuyerFooterLines(device_, *buyer);
    device_.M_NCNTHLINES = 1;
    for (std::string& line : device_.M_CHLINE) line.clear();
    PutBuyerHeaderLines(device_, *buyer);
    return true;
  }

  bool BindPrinter() { return BindStoredReceiptPrinter(binding_, window_); }

  bool DocumentMayBeFiscalized() {
    const std::optional<DocumentMode> mode = CheckDocument(doc_);
    if (mode) mode_ = *mode;
    return mode.has_value();
  }

  bool Confirmed() {
    if (doc_.NetPriced() &&
        !AskYesNo("Dokument wystawiony jest w trybie netto, natomiast fakture na drukarce fiskalnej zostanie "
                  "obliczona w trybie brutto.|Czy na pewno chcesz wydrukować fakture na drukarce fiskalnej ?"))
      return false;
    return doc_.fiscalOk != 1 ||
           AskYesNo("Do tego dokumentu drukowano już fakturę lub paragon na drukarce fiskalnej - " + doc_.number +
                    "|Czy chcesz wydrukować go ponownie?");
  }

  bool FillInvoiceHeader() {
    device_.M_CHLINE[0] = number_;
    bill_.M_CNOBILL = number_;
    bill_.M_NINVOICEMODE = 1;
    bill_.M_CNOINVOICE = number_;
    bill_.M_CNIPINVOICE.clear();
    bill_.M_CNAMEINVOICE.clear();
    bill_.M_CADDRESSINVOICE.clear();
    bill_.M_CPAYMENTINVOICE = doc_.paymentForm;
    bill_.M_NFLAGS = 0;
    if (device_.M_LPRINTINVOICEINFO == 1) {
      bill_.M_NFLAGS |= kInvoiceInfoFlag;
      bill_.M_CINVOICEINFO = texts_.info;
    }
    if (device_.M_LPRINTINVOICESIGNATURE == 1) {
      bill_.M_NFLAGS |= kInvoiceSignatureFlag;
      bill_.M_CSIGNISSUEINVOICE = IssuerName(texts_.issuer);
      bill_.M_CSIGNRECEIVEINVOICE = texts_.receiver;
    }
    return true;
  }

  bool ReadItems() {
    return ReadStoredItems(device_, doc_, InvoiceOptions(), mode_.advance, mode_.settlement, bill_, items_);
  }

  bool PrintItems() { return PrintPrepaidAndItems(device_, bill_, items_.prepaid, closedBefore_); }

  bool TakePayment() {
    double due = ReceiptDue(doc_, items_.sums, mode_.advance, false).ToDouble();
    double paid = 0, change = 0;
    if (XDlgFPrnEndBill(due, paid, change, mode_.advance ? 1 : 0, 0, 1) == 0) {
      CancelTheBill(device_);
      return false;
    }
    payment_ = PaymentResult{Decimal::FromDouble(due), Decimal::FromDouble(paid), Decimal::FromDouble(change)};
    return true;
  }

  // A transfer on a printer of type 260 that takes it carries its term: "przelew 14 dni".
  void AddPaymentTerm(BILL_TOTAL& totals) const {
    if (device_.M_NTYPE != 260 || device_.AcceptsTransferPayment(doc_.PaymentForm()) != 1) return;
    PutCString(totals.CPAYMENT, GetCString(totals.CPAYMENT) + " " +
                                    std::to_string(PaymentTermDays(doc_, texts_)) + " dni");
  }

  bool EndBill() {
    BILL_TOTAL totals = BuildBillTotal(doc_, device_, items_.sums, items_.lastRabat2, payment_, mode_.advance, false,
                                       number_);
    AddPaymentTerm(totals);
    return EndBillShown(device_, closedBefore_, number_, trail_, [&] { return FPrnDoEndBill(device_, totals); });
  }

  // A failed flag update is shown and the invoice still counts as printed; the document keeps
  // its receipt number as it was.
  bool SetTheFiscalFlag() {
    SetFiscalFlag(id_);
    return true;
  }

  int32_t window_;
  DocumentId id_;
  FPrnClass& device_;
  ReceiptTrail& trail_;
  PrinterBinding binding_;
  FPrnBillClass bill_;
  SalesDocument doc_;
  InvoiceTexts texts_;
  DocumentMode mode_;
  std::string number_;
  ItemsRead items_;
  std::optional<uint32_t> closedBefore_;
  PaymentResult payment_;
};

}  // namespace

bool PrintsInvoices(const FPrnClass& device) {
  return device.M_LPRINTOUTINVOICE == 1 && FPrnCapabilitiesOf(device.M_NTYPE).invoices;
}

int32_t IsInvoiceFPrn() {
  FPrnClass device;
  device.Construct();
  return FPrnGetDefault(0, device) != 0 && PrintsInvoices(device) ? 1 : 0;
}

// The printer is found and asked before the document is locked: a computer whose printer
// prints no invoices answers 0 and touches nothing.
int32_t PrintFiscalInvoice(int32_t window, DocumentId id) {
  FPrnClass device;
  device.Construct();
  if (!FindStoredReceiptPrinter(device) || !PrintsInvoices(device)) return 0;
  return PrintUnderDocumentLock(window, id, [&](ReceiptTrail& trail) {
    InvoiceWorker worker(window, id, device, trail);
    return WithinAmountRange([&] { return worker.Print(); }) ? 1 : 0;
  });
}

}  // namespace kv
