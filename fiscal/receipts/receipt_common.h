#pragma once
// What every receipt and invoice of a stored sales document shares: the document as the
// receipt code reads it from the calling thread's DOKUMENT_HANDLOWY buffer, the positions query
// with its count, the conversion of a position into a BILL_ITEM with the sums it feeds, the
// silent payment SumDocForBill, the receipt-number rule, the totals of the bill and the final
// update that writes the receipt number and the fiscal flag back.
//
// Every statement is sent as the host's database expects it, each value written by the
// runtime's literal helper. Money is exact (kv::Decimal); records get rounded doubles.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/export.h"
#include "common/fprn_records.h"
#include "fiscal/device/fprn_bill.h"
#include "fiscal/device/fprn_class.h"
#include "common/decimal.h"

namespace kv {

class SelectionRow;

namespace receipt {

inline constexpr uint32_t kBillCapacity = 250;
inline constexpr std::size_t kMaxPrepaidTexts = 256;
inline constexpr std::size_t kMaxPrepaidChars = 511;
inline constexpr std::size_t kMaxReceiptNumberChars = 31;

inline constexpr const char* kPrinterErrorText = "Błąd komunikacji z drukarką fiskalną!";
inline constexpr const char* kBindFailedText = "Błąd inicjacji urządzeń zewnętrznych!";
inline constexpr const char* kLockedText = "Dokument jest niezatwierdzony - brak możliwości fiskalizacji dokumentu!";
inline constexpr const char* kTooManyItemsText =
    "Dokument ma więcej niż 250 pozycji - brak możliwości fiskalizacji dokumentu!";

// ---- the document

// The calling thread's sales document, read from its DOKUMENT_HANDLOWY record buffer.
struct SalesDocument {
  double id = 0;                 // ID_DOKUMENTU_HANDLOWEGO
  int32_t typeId = 0;            // ID_TYPU
  std::string number;            // NUMER
  std::string receiptNumber;     // NUMER_PARAGONU
  uint8_t fiscalOk = 0;          // FISKALNY_OK
  std::string paymentForm;       // FORMA_PLATNOSCI as stored
  int32_t dueDate = 0;           // TERMIN_PLAT, host day
  int32_t issueDate = 0;         // DATA_WYSTAWIENIA, host day
  Decimal gross;                 // WARTOSC_BRUTTO, 4 places
  Decimal cashPaid;              // ZAPLACONO_GOTOWKA, 4 places
  double contractor = 0;         // ID_KONTRAHENTA
  std::string pricingBasis;      // LICZONY_OD as stored
  uint8_t kind = 0;              // RODZAJ_DOKUMENTU: 0 ordinary, 1 unregistered, 2 non-turnover, 3 advance
  double advance = 0;            // WARTOSC_ZALICZKI
  double settlementId = 0;       // ID_DOKUMENTU_ROZLICZENIA
  uint8_t settlementRefused = 0; // ZAKAZ_PARAGONU_ROZL
  uint8_t marker = 0;            // ZNACZNIK_X
  uint8_t markerOff = 0;         // ZNACZNIK_X_WYL
  uint8_t specialRate = 0;       // STAWKA_SPECJALNA

  bool NetPriced() const;               // pricing basis "Netto"
  bool Marked() const;                  // the item names get "x "
  bool SettlesItsOwnAdvances() const;   // kind 0, advance above 0, settling itself
  std::string PaymentForm() const;      // without trailing blanks
};
KV_EXPORT SalesDocument CurrentDocument();
// Fetches the document by its primary key into the calling thread's buffer; false when it
// cannot be read.
KV_EXPORT bool FetchDocument(int32_t id);

// The document's due as the database's own procedure sums it ("Call WX_SumujDokumentHandlowy"):
// the second column of its first row. A failure is shown as the runtime's stop message and
// answers nullopt.
KV_EXPORT std::optional<Decimal> SumStoredDocument(const SalesDocument& doc);

// ---- statements

// The positions of a document that become receipt items, for the current company.
KV_EXPORT std::string BuildBillItemsSql(int32_t company, double documentId);
KV_EXPORT std::string GetBillItemsSql(double documentId);
// The count and the ordered read of the positions (or, in advance mode, of the VAT breakdown).
KV_EXPORT std::string PositionsCountSql(double documentId, bool advanceMode);
KV_EXPORT std::string PositionsSql(double documentId, bool advanceMode);
// The final update: the receipt number when the document had none, and the fiscal flag.
KV_EXPORT std::string FinalUpdateSql(const std::string& number, double documentId);

// ---- positions

// One row of the positions query, as the conversion reads it.
struct PositionRow {
  std::string NAZWA;              // 40
  std::string INDEKS_KATALOGOWY;  // 20
  std::string OPIS;               // 500
  std::string KOD_VAT;            // 3
  std::string JEDNOSTKA;          // 10
  Decimal ILOSC;                  // 6 places
  Decimal PRZELICZNIK;            // 6 places
  Decimal CENA_BRUTTO;            // 4 places
  Decimal RABAT;                  // 2 places
  std::string RODZAJ_ARTYKULU;    // one character
  std::string RODZAJ_POZYCJI;     // one character
  std::string KOD_KRESKOWY;       // 20
  int64_t PLU = 0;
  int64_t PODZIELNA = 0;
  Decimal RABAT2;                 // 2 places
  std::string INDEKS_HANDLOWY;    // 20
  std::string NR_SERII;           // 50
  double ID_POZ_DOK_MAG = 0;
};
// The current row of the calling thread's selection.
KV_EXPORT PositionRow ReadPositionRow(const SelectionRow& row);

// What the conversion of one document's positions adds up to.
struct ReceiptSums {
  Decimal S1;  // gross of all lines
  Decimal S2;  // gross after discounts
  Decimal A;   // deposits of packaging lines printed as items
  Decimal B;   // deposits of the other packaging lines
};

// Turns positions into bill items, one per row, and keeps the sums, the prepaid top-up texts
// and the count of the items it offered to the bill (a full bill drops them, the count not).
class KV_EXPORT PositionConverter {
 public:
  // identifierSetting: DrukIdentyfNaParag; marker: "x " before every name; specialRate: every
  // item gets the special document rate.
  PositionConverter(const FPrnClass& device, std::string identifierSetting, bool marker, bool specialRate);

  // Converts the row and offers the item to the bill; answers the item.
  BILL_ITEM Convert(const PositionRow& row, FPrnBillClass& bill);
  // The item of a row without the database look-ups (prepaid texts, VAT rates): vatRate is the
  // rate of KOD_VAT; for the tests of the arithmetic.
  BILL_ITEM Item(const PositionRow& row, double vatRate) const;

  const ReceiptSums& Sums() const { return sums_; }
  const std::vector<std::string>& PrepaidTexts() const { return prepaid_; }
  uint32_t ItemsOffered() const { return offered_; }
  Decimal LastRabat2() const { return lastRabat2_; }

 private:
  std::string Identifier(const PositionRow& row) const;
  double VatOf(const PositionRow& row) const;
  bool AddsToBill(const PositionRow& row, const BILL_ITEM& item) const;
  void CollectPrepaid(const PositionRow& row);
  void Count(const PositionRow& row, const BILL_ITEM& item, bool added);

  const FPrnClass& device_;
  std::string identifier_;
  bool marker_;
  bool specialRate_;
  ReceiptSums sums_;
  std::vector<std::string> prepaid_;
  uint32_t offered_ = 0;
  Decimal lastRabat2_;
};

// The item of one row of a document's VAT breakdown in advance mode; nullopt for a row that
// prints nothing ("NP", or a net of 0). rate: the host's rate of kod_vat.
KV_EXPORT std::optional<BILL_ITEM> AdvanceItem(std::string_view kodVat, Decimal netto, Decimal vat, double rate,
                                               bool settlement);

// ---- payment and totals

// The silent payment: the due, the amount paid and no change. 0 when the database's own sum
// failed (shown as its stop message): the receipt must not go on with a due it does not know.
KV_EXPORT uint8_t SumDocForBill(double& due, double& paid, double& change, int32_t advanceMode, int32_t givenDue,
                                int32_t invoiceMode);

// The due of a receipt before the payment: the gross value, or the printed sums for a
// net-priced or marked document, or S1 in advance mode.
KV_EXPORT Decimal ReceiptDue(const SalesDocument& doc, const ReceiptSums& sums, bool advanceMode, bool marked);

struct PaymentResult {
  Decimal due;
  Decimal paid;
  Decimal change;
};

// The totals of the bill from the payment.
KV_EXPORT BILL_TOTAL BuildBillTotal(const SalesDocument& doc, const FPrnClass& device, const ReceiptSums& sums,
                                    Decimal lastRabat2, const PaymentResult& payment, bool advanceMode, bool marked,
                                    const std::string& receiptNumber);

// ---- numbering and writing back

// The receipt-number rule: asks before a document is fiscalized again, gives the document its
// receipt number when it has none, and answers the number to print (at most 31 characters).
// nullopt: refused or failed (the reason shown).
KV_EXPORT std::optional<std::string> AssignReceiptNumber(const FPrnClass& device);

// Sends the final update; false after its failure was shown.
KV_EXPORT bool WriteBackReceipt(const SalesDocument& doc);

// Shows the runtime's file-error text as a warning.
KV_EXPORT void ShowDatabaseError();

// A question of the receipt code: "Tak" / "Nie", "Nie" the default; true for "Tak".
KV_EXPORT bool AskYesNo(std::string_view text);

}  // namespace receipt
}  // namespace kv
