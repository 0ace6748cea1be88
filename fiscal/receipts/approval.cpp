/*
 * Approves the document in the calling thread's DOKUMENT_HANDLOWY buffer with one SQL CALL, asks
 * for a receipt number if it has none, fetches it again and picks the number for the bill. The
 * buffer is input and output: flags go into it before the SQL text is built from it, and the later
 * fetch refreshes it. The id of the last approved document selects the first procedure or the one
 * for changes, whose arguments are mostly picked by position from the first one's list.
 */
#include "fiscal/receipts/approval.h"

#include <atomic>

#include "common/decimal.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "fiscal/receipts/bill_end.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/receipt_number.h"
#include "fiscal/receipts/write_back.h"

namespace kv::receipt {
namespace {

constinit std::atomic<double> LastApprovedDocIdValue{0};

constexpr uint8_t kIssuedDocumentClass = 4;

// The document's columns as literals of the approval.
class Arguments {
 public:
  Arguments() : r_(DOKUMENT_HANDLOWY().Record()) {}

  std::string Number(const char* field) const { return SqlLiteral(r_.GetReal(field)); }
  std::string Text(const char* field) const { return SqlText(r_.Get(field)); }
  std::string Trimmed(const char* field) const { return SqlText(TrimRight(r_.Get(field))); }
  std::string Day(const char* field) const { return SqlLiteral(r_.GetDate(field)); }
  std::string Amount(const char* field, int places) const { return Value(field, places).ToString(); }
  std::string Absolute(const char* field, int places) const { return Value(field, places).Abs().ToString(); }
  // Goes with Absolute, which drops the minus: a RABAT_KWOTA of -12.5 is sent as 12.5 with sign 0,
  // while 12.5 and zero both get sign 2.
  std::string Sign(const char* field) const { return r_.GetReal(field) < 0 ? "0" : "2"; }

 private:
  Decimal Value(const char* field, int places) const { return Decimal::FromDouble(r_.GetReal(field)).Round(places); }
  const RecordBuffer& r_;
};

// Which of the first approval's arguments the changes procedure gets, in its order; 0 stands
// for a literal 0, -1 for FIFO_LIFO.
constexpr int kChangesArguments[] = {1,  2,  3,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0,  25, 27,
                                     28, 29, 30, 31, 32, 33, 34, 35, -1, 0,  0,  8,  9,  41, 42, 43, 44, 45, 46};
// Guards only the count. Positive entries are 1-based positions in ApprovalArguments, so an
// argument inserted or moved there changes what is picked here and still builds.
static_assert(sizeof kChangesArguments / sizeof kChangesArguments[0] == 39);

std::string Join(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) out += (out.empty() ? "" : ",") + v;
  return out;
}

// The number the bill is ended with, from the document as fetched again.
std::string BillNumber(const FPrnClass& device) {
  const SalesDocument doc = CurrentDocument();
  // The document's own number is the fallback without a receipt number, and the choice when the
  // device prints invoice numbers.
  const std::string& number =
      !doc.receiptNumber.empty() && device.PrintsInvoiceNumber() != 1 ? doc.receiptNumber : doc.number;
  return CutUtf8(number, kMaxReceiptNumberChars);
}

// Sends the approval; false after its failure was shown.
bool SendApproval(DocumentId id) {
  // After id 57 is approved, approving 57 again sends the changes procedure; if 58 was approved in
  // between, 57 gets the first procedure again.
  const bool changes = LastApprovedDocId() == static_cast<double>(id);
  const std::string fifoLifo = changes ? POBIERZPARAMKONF("FIFO_LIFO", "s") : std::string();
  const NumberingFormat numbering = IssuedNumberingFormat();
  RecordBuffer& r = DOKUMENT_HANDLOWY().Record();
  // Both flags must be in the buffer before ApprovalSql runs, which reads them back as arguments
  // 45 and 46.
  r.SetLong("AKTUALIZUJ_STANY", 1);
  r.SetLong("KOREKTA_CEN", 0);
  const bool failed = EXECSQL(ApprovalSql(changes, numbering, fifoLifo)) != kErrNoError;
  if (failed) ShowDatabaseError();
  CLOSESQL();
  if (failed) return false;
  // Set only after success, so a retry of a failed call picks the same procedure, and before the
  // fiscal flag is written, so the approval counts even if that write fails.
  SetLastApprovedDocId(id);
  // The changes procedure does not carry the fiscal flag: without it a receipt printed after a
  // second approval would stay unrecorded, and the next print would make a second one.
  return !changes || r.GetLong("FISKALNY_OK") != 1 || SetFiscalFlag(id);
}

}  // namespace

double LastApprovedDocId() { return LastApprovedDocIdValue.load(); }
void SetLastApprovedDocId(double id) { LastApprovedDocIdValue.store(id); }

NumberingFormat IssuedNumberingFormat() {
  const RecordBuffer& r = DOKUMENT_HANDLOWY().Record();
  NumberingFormat f;
  if (POBIERZFORMATNUMERACJI(kIssuedDocumentClass, static_cast<int32_t>(r.GetLong("ID_TYPU")),
                             static_cast<int32_t>(r.GetLong("ID_REJESTRU")), f.format, f.flag1, f.flag2,
                             f.flag3) == 0)
    f.flag2 = 2;
  return f;
}

// The procedures take these literals by position, and kChangesArguments relies on the same order.
// SYGNATURA comes from the document type's own buffer, so that one must hold the matching row too.
std::vector<std::string> ApprovalArguments(const NumberingFormat& numbering) {
  const Arguments a;
  const HostGlobals& g = Glo();
  return {
      a.Number("ID_DOKUMENTU_HANDLOWEGO"), a.Number("ID_TYPU"), a.Text("NUMER"), SqlText(TrimRight(numbering.format)),
      SqlLiteral(numbering.flag1), SqlLiteral(numbering.flag2), SqlLiteral(numbering.flag3), SqlLiteral(g.ID_FIRMY),
      a.Number("ID_REJESTRU"), a.Text("FORMA_PLATNOSCI"), a.Text("UWAGI"), a.Day("DATA_DOKUMENTU"),
      a.Day("DATA_WYSTAWIENIA"), a.Day("DATA_SPRZEDAZY"), a.Number("ID_KONTRAHENTA"), a.Number("ID_PLATNIKA"),
      a.Text("ODEBRAL"), a.Trimmed("INFORMACJA"), a.Absolute("RABAT_KWOTA", 2), a.Sign("RABAT_KWOTA"),
      a.Day("TERMIN_PLAT"), a.Amount("WARTOSC_NETTO", 4), a.Amount("ZAPLACONO_GOTOWKA", 4), "0",
      a.Absolute("WARTOSC_VAT", 4), a.Sign("WARTOSC_VAT"), a.Absolute("WARTOSC_BRUTTO", 4), a.Number("ZNACZNIK_X"),
      a.Text("SYM_WALUTY"), a.Amount("KURS_WALUTY", 8), a.Number("LP_DOKUMENTU"), a.Absolute("WARTOSC_NETTO_WAL", 4),
      a.Absolute("WARTOSC_BRUTTO_WAL", 4), SqlText(TYP_DOKUMENTU_HANDLOWEGO().Record().Get("SYGNATURA")),
      a.Text("LICZONY_OD"), "''", "0", "0", a.Number("FISKALNY_OK"), SqlLiteral(g.ID_KASY),
      SqlLiteral(g.ID_UZYTKOWNIKA), a.Number("ID_PRACOWNIKA"), a.Number("RODZAJ_DOKUMENTU"), a.Number("ID_ZAMOWIENIA"),
      a.Number("AKTUALIZUJ_STANY"), a.Number("KOREKTA_CEN"), "0"};
}

std::string ApprovalSql(bool changes, const NumberingFormat& numbering, const std::string& fifoLifo) {
  const std::vector<std::string> first = ApprovalArguments(numbering);
  if (!changes) return "CALL WX_ZatwierdzDokumentHandlowy(" + Join(first) + ")";
  std::vector<std::string> picked;
  // Entry 10 takes first[9], the FORMA_PLATNOSCI literal; 0 becomes a plain 0 and -1 the quoted
  // FIFO_LIFO setting.
  for (int k : kChangesArguments)
    picked.push_back(k > 0 ? first[static_cast<std::size_t>(k - 1)] : k == 0 ? "0" : SqlText(fifoLifo));
  return "CALL WX_ZatwierdzZmianyDokumentuHandlowego(" + Join(picked) + ")";
}

std::optional<std::string> ApproveIssuedDocument(FPrnClass& device, bool billOpen) {
  const SalesDocument doc = CurrentDocument();
  if (!SendApproval(doc.id)) {
    if (billOpen) CancelTheBill(device);
    return std::nullopt;
  }
  if (doc.receiptNumber.empty()) NumberIssuedDocument(doc);
  // Brings a newly given receipt number into the buffer, where BillNumber looks for it; doc still
  // holds the values from before the approval.
  if (!FetchDocument(doc.id)) {
    MSG_OSTRZEZENIE(kFetchAgainFailedText);
    if (billOpen) CancelTheBill(device);
    // Approved with the fiscal flag, but no receipt will be printed.
    ResetFiscalFlag(doc.id);
    return std::nullopt;
  }
  return BillNumber(device);
}

}  // namespace kv::receipt
