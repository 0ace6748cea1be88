#pragma once
// A stored document's positions as a receipt prints them: the positions query with its count,
// one row as the conversion reads it, the conversion of a row into a BILL_ITEM with the sums
// it feeds, and the items of an advance invoice's VAT breakdown.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fprn_records.h"
#include "common/krvrun.h"
#include "fiscal/device/fprn_bill.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/due.h"
#include "common/decimal.h"

namespace kv {

class SelectionRow;

namespace receipt {

inline constexpr uint32_t kBillCapacity = 250;
inline constexpr std::size_t kMaxPrepaidTexts = 256;
inline constexpr std::size_t kMaxPrepaidChars = 511;

// ---- statements

// The positions of a document that become receipt items, for the current company.
std::string BuildBillItemsSql(int32_t company, DocumentId documentId);
std::string GetBillItemsSql(DocumentId documentId);
// The count and the ordered read of the positions (or, in advance mode, of the VAT breakdown).
std::string PositionsCountSql(DocumentId documentId, bool advanceMode);
std::string PositionsSql(DocumentId documentId, bool advanceMode);

// The count statement's answer; a failure is shown and counts 0. The result is closed.
int32_t CountPositions(DocumentId documentId, bool advanceMode);

// ---- one row

// A number column rounded to the places: an empty column (NULL) reads 0, and a number the
// decimal cannot hold throws DecimalOverflow, never taken as 0.
Decimal NumberColumn(std::string_view column, int places);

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
// The current row of the calling thread's selection. Throws DecimalOverflow for a number
// beyond the decimal's range.
PositionRow ReadPositionRow(const SelectionRow& row);

// A row whose unit factor is zero has no quantity in the base unit: the document cannot be
// fiscalized (ZeroUnitFactorText names the article).
inline bool HasUnitFactor(const PositionRow& row) { return row.PRZELICZNIK != Decimal(); }

// ---- the conversion

// Which printers lose an item's discount value: the stored receipt's (a printer whose type drops
// it unless its discount option is on), the invoice's (types 262 and 260, families 243 and 253,
// whatever the option says), or none.
enum class DiscountRule { Stored, Invoice, None };
// The names of advance lines: the stored receipt's (a settlement pays "Zapłata do f.zalicz."
// where the printer prints advance payments), or always "Zaliczka w stawce ...".
enum class AdvanceNames { Stored, Always };
// The payment lines of the totals: every form the stored receipt knows (transfers on a printer
// that takes them, any "karta" form as a card), or only cash, credit, card and cheque.
enum class PaymentMapping { Full, Reduced };

// How a receipt turns a document into items and totals.
struct ConversionOptions {
  std::string identifier;  // DrukIdentyfNaParag
  bool marker = false;     // "x " before every name
  bool specialRate = false;  // every item at the special document rate (VAT -4)
  DiscountRule discount = DiscountRule::Stored;
  bool collectPrepaid = true;  // the prepaid top-up texts of GSM positions
  AdvanceNames advanceNames = AdvanceNames::Stored;
  PaymentMapping payment = PaymentMapping::Full;
};

// Whether the rule clears the discount value of a discounted item on the device.
bool DropsItemDiscount(DiscountRule rule, const FPrnClass& device);

// Turns positions into bill items, one per row, and keeps the sums, the prepaid top-up texts
// and the count of the items it offered to the bill (a full bill drops them, the count not).
class PositionConverter {
 public:
  PositionConverter(const FPrnClass& device, ConversionOptions options);

  // Converts the row and offers the item to the bill; answers the item. A row that cannot be
  // fiscalized is refused with its warning shown (nullopt), and neither the bill nor the sums
  // take it: a VAT code with no rate, or an amount beyond the decimal's range.
  std::optional<BILL_ITEM> Convert(const PositionRow& row, FPrnBillClass& bill);
  // The item of a row without the database look-ups (prepaid texts, VAT rates): vatRate is the
  // rate of KOD_VAT; for the tests of the arithmetic. Throws DecimalOverflow for an amount
  // beyond range.
  BILL_ITEM Item(const PositionRow& row, double vatRate) const;

  const ReceiptSums& Sums() const { return sums_; }
  const std::vector<std::string>& PrepaidTexts() const { return prepaid_; }
  uint32_t ItemsOffered() const { return offered_; }
  Decimal LastRabat2() const { return lastRabat2_; }

 private:
  std::string Identifier(const PositionRow& row) const;
  std::optional<double> VatOf(const PositionRow& row) const;
  bool AddsToBill(const PositionRow& row, const BILL_ITEM& item) const;
  void CollectPrepaid(const PositionRow& row);
  ReceiptSums Counted(const PositionRow& row, const BILL_ITEM& item) const;

  const FPrnClass& device_;
  ConversionOptions options_;
  ReceiptSums sums_;
  std::vector<std::string> prepaid_;
  uint32_t offered_ = 0;
  Decimal lastRabat2_;
  VatRateScope vatRates_;  // a receipt's lines ask for a few rates many times
};

// The warning for a VAT code that has no rate.
std::string UnknownVatRateText(std::string_view code);

// The rate an advance item of the VAT code is printed with: -1 for "ZW", else the code's own
// rate; nullopt (the warning shown) for a code with no rate.
std::optional<double> AdvanceRate(std::string_view kodVat);

// The item of one row of a document's VAT breakdown in advance mode; nullopt for a row that
// prints nothing ("NP", or a net of 0). rate: the host's rate of kod_vat. Throws
// DecimalOverflow for an amount beyond range.
std::optional<BILL_ITEM> AdvanceItem(std::string_view kodVat, Decimal netto, Decimal vat, double rate,
                                               bool settlement);

}  // namespace receipt
}  // namespace kv
