/*
 * Fetches a sales document into the calling thread's DOKUMENT_HANDLOWY buffer and copies that
 * buffer into a SalesDocument. CurrentDocument reads whatever the buffer holds, so FetchDocument
 * must have succeeded for the wanted id before it. The copy is detached: later changes to the
 * record do not reach it, and its predicates use the copied fields alone.
 */
#include "fiscal/receipts/document.h"

#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"

namespace kv::receipt {
namespace {

// The column has to stay within 0 to 255: the cast keeps the low 8 bits, so 257 would read as 1.
uint8_t Byte(const RecordBuffer& r, const char* field) { return static_cast<uint8_t>(r.GetLong(field)); }

DocumentId Id(const RecordBuffer& r, const char* field) { return static_cast<DocumentId>(r.GetLong(field)); }

// Rounding drops the noise of the binary double, so that amounts can later be compared exactly
// with decimal sums.
Decimal Money(const RecordBuffer& r, const char* field, int places) {
  return Decimal::FromDouble(r.GetReal(field)).Round(places);
}

}  // namespace

// Trailing blanks of the stored text are ignored, but upper and lower case must match.
bool SalesDocument::NetPriced() const { return TrimRight(pricingBasis) == "Netto"; }
bool SalesDocument::Marked() const { return marker == 1 && markerOff != 1; }
bool SalesDocument::SettlesItsOwnAdvances() const { return kind == 0 && advance > 0 && settlementId == id; }
std::string SalesDocument::PaymentForm() const { return TrimRight(paymentForm); }

SalesDocument CurrentDocument() {
  const RecordBuffer& r = DOKUMENT_HANDLOWY().Record();
  SalesDocument d;
  d.id = Id(r, "ID_DOKUMENTU_HANDLOWEGO");
  d.typeId = static_cast<int32_t>(r.GetLong("ID_TYPU"));
  d.number = r.Get("NUMER");
  d.receiptNumber = r.Get("NUMER_PARAGONU");
  d.fiscalOk = Byte(r, "FISKALNY_OK");
  d.paymentForm = r.Get("FORMA_PLATNOSCI");
  d.dueDate = r.GetDate("TERMIN_PLAT");
  d.issueDate = r.GetDate("DATA_WYSTAWIENIA");
  d.gross = Money(r, "WARTOSC_BRUTTO", 4);
  d.cashPaid = Money(r, "ZAPLACONO_GOTOWKA", 4);
  d.contractor = r.GetReal("ID_KONTRAHENTA");
  d.payer = r.GetReal("ID_PLATNIKA");
  d.discount = Money(r, "RABAT_KWOTA", 2);
  d.pricingBasis = r.Get("LICZONY_OD");
  d.kind = Byte(r, "RODZAJ_DOKUMENTU");
  d.advance = r.GetReal("WARTOSC_ZALICZKI");
  d.settlementId = Id(r, "ID_DOKUMENTU_ROZLICZENIA");
  d.settlementRefused = Byte(r, "ZAKAZ_PARAGONU_ROZL");
  d.marker = Byte(r, "ZNACZNIK_X");
  d.markerOff = Byte(r, "ZNACZNIK_X_WYL");
  d.specialRate = Byte(r, "STAWKA_SPECJALNA");
  return d;
}

bool FetchDocument(DocumentId id) {
  TableFile& table = DOKUMENT_HANDLOWY();
  // The host may hold the table open on this thread: it stays as the host left it.
  if (!table.IsOpen() && !table.Open()) return false;
  // The fetch is given only the key's name, so the id must be in the record before it.
  table.Record().SetLong("ID_DOKUMENTU_HANDLOWEGO", id);
  return table.Fetch("DOKH:PK_DOKUMENT_HANDLOWY");
}

}  // namespace kv::receipt
