/*
 * Turns a stored document's positions into bill items and running sums. The count and the read
 * share one select, whose column order ReadPositionRow depends on. PositionConverter::Convert then
 * takes a row through the prepaid text, the VAT rate, the item arithmetic and the sums before
 * offering it to the bill. The converter's state belongs to one receipt, so each receipt needs a
 * fresh one, and HasUnitFactor must hold for a row before it is converted. Advance mode bypasses
 * the converter: rows of the VAT breakdown become items through AdvanceRate and AdvanceItem.
 */
#include "fiscal/receipts/positions.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "devices/exchange/selection.h"
#include "common/text.h"
#include "fiscal/device/fprn_capabilities.h"
#include "fiscal/receipts/messages.h"

namespace kv::receipt {
namespace {

// Drops the fraction, then divides the scaled units back to a plain integer, so a column reading
// "1.000000" compares equal to 1.
int64_t Whole(std::string_view column) { return NumberColumn(column, 6).Truncate(0).Units() / Decimal::kScale; }

const Decimal kHundred(100);

}  // namespace

Decimal NumberColumn(std::string_view column, int places) {
  if (Trim(column).empty()) return Decimal();
  const std::optional<Decimal> value = Decimal::Parse(column);
  if (!value) ThrowDecimalOverflow();
  return value->Round(places);
}

// ---- statements

std::string BuildBillItemsSql(int32_t company, DocumentId documentId) {
  // The inner part lists the units: the company's general ones, which have no article, and those
  // belonging to the document's articles. Joining on the position's unit lends a general unit the
  // article of that position, so the outer join can match on article and unit together. A position
  // whose unit matches neither kind yields no row.
  const std::string c = SqlLiteral(company);
  const std::string d = SqlLiteral(documentId);
  std::string q = "select p.NAZWA,      p.INDEKS_KATALOGOWY, p.OPIS,              p.KOD_VAT,           "
       "p.JEDNOSTKA,         p.ILOSC,             p.PRZELICZNIK,       p.CENA_BRUTTO,       "
       "p.RABAT,             p.RODZAJ_ARTYKULU,   p.RODZAJ_POZYCJI,    p.KOD_KRESKOWY,      "
       "p.PLU,               jed_id_art.PODZIELNA, p.RABAT2,            p.INDEKS_HANDLOWY,   "
       "p.NR_SERII, p.ID_POZ_DOK_MAG,    p.ID_ARTYKULU         from "
       "POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V p,  (  select jp.JEDNOSTKA, max(jp.PODZIELNA) "
       "PODZIELNA, jp.ID_ARTYKULU from  (  select distinct p.JEDNOSTKA,  jed_art.PODZIELNA,  "
       "case when jed_art.ID_ARTYKULU is NULL then   p.ID_ARTYKULU  else   jed_art.ID_ARTYKULU  "
       "end    ID_ARTYKULU   from   (select j.SKROT,  j.PODZIELNA,   j.ID_ARTYKULU  from "
       "jednostka j   where j.ID_ARTYKULU is NULL  and j.WZORZEC_INNEJ <> 1   and j.ID_FIRMY = ";
  q += c;
  q += " union  all ";
  q += " select distinct j.SKROT, ";
  q += " j.PODZIELNA, ";
  q += " j.ID_ARTYKULU  ";
  q += " from jednostka j, POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V p ";
  q += " where j.ID_ARTYKULU = p.ID_ARTYKULU ";
  q += " and j.ID_FIRMY = ";
  q += c;
  q += " and p.ILOSC <> 0 ";
  q += " and p.ID_DOK_HANDLOWEGO = ";
  q += d;
  q += ") JED_ART, POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V p ";
  q += " where  p.ID_DOK_HANDLOWEGO = ";
  q += d;
  q += " and p.ILOSC <> 0 ";
  q += " and rtrim(ltrim(p.JEDNOSTKA)) = rtrim(ltrim(jed_art.SKROT)) ";
  // Equality of text follows the database collation, which may ignore case or accents. Comparing
  // character codes tells such units apart: "kg" and "Kg" differ here as 107 and 75. The first
  // five characters are compared this way, and 32, a space, stands in where a name is shorter.
  q += " and (ascii(rtrim(ltrim(p.JEDNOSTKA))) = ascii(rtrim(ltrim(jed_art.SKROT)))) ";
  q += " and (isnull(ascii(substring(rtrim(ltrim(p.JEDNOSTKA)),2,1)),32) = "
       "isnull(ascii(substring(rtrim(ltrim(jed_art.SKROT)),2,1)),32)) ";
  q += " and (isnull(ascii(substring(rtrim(ltrim(p.JEDNOSTKA)),3,1)),32) = "
       "isnull(ascii(substring(rtrim(ltrim(jed_art.SKROT)),3,1)),32)) ";
  q += " and (isnull(ascii(substring(rtrim(ltrim(p.JEDNOSTKA)),4,1)),32) = "
       "isnull(ascii(substring(rtrim(ltrim(jed_art.SKROT)),4,1)),32)) ";
  q += " and (isnull(ascii(substring(rtrim(ltrim(p.JEDNOSTKA)),5,1)),32) = "
       "isnull(ascii(substring(rtrim(ltrim(jed_art.SKROT)),5,1)),32)) ";
  // One row per unit and article is what keeps a position from printing twice when its unit exists
  // both as a general one and as the article's own. With PODZIELNA 0 in one and 1 in the other,
  // the maximum makes the unit divisible.
  q += " ) jp group by jp.JEDNOSTKA, jp.ID_ARTYKULU ";
  q += " ) jed_id_art ";
  q += " where p.ID_DOK_HANDLOWEGO = ";
  q += d;
  q += " and p.ILOSC <> 0 ";
  q += " and p.ID_ARTYKULU = jed_id_art.ID_ARTYKULU ";
  q += " and p.JEDNOSTKA = jed_id_art.JEDNOSTKA ";
  return q;
}

std::string GetBillItemsSql(DocumentId documentId) { return BuildBillItemsSql(Glo().ID_FIRMY, documentId); }

std::string PositionsCountSql(DocumentId documentId, bool advanceMode) {
  if (advanceMode)
    return "select count(*) from INTER_DOKH_VAT_V  where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(documentId);
  // The select is wrapped as a derived table, where SQL Server refuses a bare ORDER BY; that is
  // why the ordering is added in PositionsSql and not in the shared text.
  return "select count(*) from (" + GetBillItemsSql(documentId) + ") x";
}

std::string PositionsSql(DocumentId documentId, bool advanceMode) {
  if (advanceMode)
    return "select kod_vat, netto, vat from INTER_DOKH_VAT_V  where ID_DOKUMENTU_HANDLOWEGO = " +
           SqlLiteral(documentId);
  // The order decides the sequence of the printed lines, and also which row comes last and so
  // supplies LastRabat2.
  return GetBillItemsSql(documentId) + " order by p.ID_POZ_DOK_MAG";
}

int32_t CountPositions(DocumentId documentId, bool advanceMode) {
  int32_t count = 0;
  if (EXECSQL(PositionsCountSql(documentId, advanceMode)) != kErrNoError) {
    ShowDatabaseError();
  } else {
    NextVaxRow();
    // A failed fetch leaves the count at 0 without a message; only a failed statement shows one.
    if (ErrorCode() == kErrNoError) count = static_cast<int32_t>(ToUlong(VAX().Column(1)));
  }
  CLOSESQL();
  return count;
}

// ---- one row and its conversion

PositionRow ReadPositionRow(const SelectionRow& row) {
  // Columns are taken by position, so a change to the select list must be repeated here. RABAT2 is
  // column 15, after PODZIELNA, and column 19, ID_ARTYKULU, is not read.
  PositionRow p;
  p.NAZWA = CutUtf8(row.Text(1), 40);
  p.INDEKS_KATALOGOWY = CutUtf8(row.Text(2), 20);
  p.OPIS = CutUtf8(row.Text(3), 500);
  p.KOD_VAT = CutUtf8(row.Text(4), 3);
  p.JEDNOSTKA = CutUtf8(row.Text(5), 10);
  p.ILOSC = NumberColumn(row.Text(6), 6);
  p.PRZELICZNIK = NumberColumn(row.Text(7), 6);
  p.CENA_BRUTTO = NumberColumn(row.Text(8), 4);
  p.RABAT = NumberColumn(row.Text(9), 2);
  p.RODZAJ_ARTYKULU = CutUtf8(row.Text(10), 1);
  p.RODZAJ_POZYCJI = CutUtf8(row.Text(11), 1);
  p.KOD_KRESKOWY = CutUtf8(row.Text(12), 20);
  p.PLU = Whole(row.Text(13));
  p.PODZIELNA = Whole(row.Text(14));
  p.RABAT2 = NumberColumn(row.Text(15), 2);
  p.INDEKS_HANDLOWY = CutUtf8(row.Text(16), 20);
  p.NR_SERII = CutUtf8(row.Text(17), 50);
  p.ID_POZ_DOK_MAG = row.Real(18);
  return p;
}

namespace {

// Some printers take one identifier whatever the setting says.
std::string FixedIdentifierOr(const FPrnClass& device, std::string_view setting) {
  std::string_view fixed = FPrnCapabilitiesOf(device.M_NTYPE).fixedIdentifier;
  return fixed.empty() ? TrimRight(setting) : std::string(fixed);
}

}  // namespace

bool DropsItemDiscount(DiscountRule rule, const FPrnClass& device) {
  switch (rule) {
    case DiscountRule::Stored:
      return device.M_LPRNDISCOUNT != 1 && FPrnCapabilitiesOf(device.M_NTYPE).dropsItemDiscount;
    case DiscountRule::Invoice:
      return device.M_NTYPE == 262 || device.M_NTYPE == 260 || device.IsInFamily(243) == 1 ||
             device.IsInFamily(253) == 1;
    case DiscountRule::None: return false;
  }
  return false;
}

PositionConverter::PositionConverter(const FPrnClass& device, ConversionOptions options)
    : device_(device), options_(std::move(options)) {
  // Settled once at construction, so Identifier compares against the printer's fixed choice, if it
  // has one, instead of the setting.
  options_.identifier = FixedIdentifierOr(device, options_.identifier);
}

// Gives the prefix of the printed name with its separating space: PLU 42 becomes "000042 ". A PLU
// of 0, or an unrecognised setting, adds no prefix.
std::string PositionConverter::Identifier(const PositionRow& row) const {
  auto some = [](const std::string& text) -> std::optional<std::string> {
    if (Trim(text).empty()) return std::nullopt;
    return TrimRight(text);
  };
  std::optional<std::string> id;
  const std::string& identifier = options_.identifier;
  if (identifier == "indeks katalogowy") id = TrimRight(row.INDEKS_KATALOGOWY);
  else if (identifier == "indeks handlowy") id = some(row.INDEKS_HANDLOWY);
  else if (identifier == "domyślny kod kreskowy") id = some(row.KOD_KRESKOWY);
  else if (identifier == "PLU") id = row.PLU != 0 ? std::optional<std::string>(fmt::format("{:06}", row.PLU)) : std::nullopt;
  else if (identifier == "numer serii") id = some(row.NR_SERII);
  else if (identifier == "skrót jednostki") id = some(row.JEDNOSTKA);
  return id ? *id + " " : std::string();
}

// The order of the tests matters: "ZW" and "NP" keep their own codes even under the special rate.
// With that rate on, other codes are not looked up, so an unknown one is not refused.
std::optional<double> PositionConverter::VatOf(const PositionRow& row) const {
  const std::string code = Trim(row.KOD_VAT);
  if (code == "ZW") return -1;
  if (code == "NP") return -2;
  if (options_.specialRate) return -4;
  return FindVatRate(code);
}

BILL_ITEM PositionConverter::Item(const PositionRow& row, double vatRate) const {
  BILL_ITEM item{};
  // The identifier comes first, so an overlong text loses the end of the article name. The marker
  // is added before a second cut, keeping the result within the same limit.
  std::string name = CutUtf8(Identifier(row) + row.NAZWA, 47);
  if (options_.marker) name = CutUtf8("x " + name, 47);
  PutCString(item.CNAME, name);
  item.NVAT = vatRate;
  PutCString(item.CUNIT, row.JEDNOSTKA);
  item.NFLOAT = row.PODZIELNA == 1 ? 1 : 0;

  // Converts to the base unit; the factor must not be zero. For example, 12 with a factor of 6 is
  // 2, and at a price of 3.3333 the gross is 6.6666, rounded to 6.67.
  const Decimal quantity = (row.ILOSC / row.PRZELICZNIK).Round(4);
  // The unit price keeps the document's four places: the line's value is worked out from it,
  // so the printed sum is the document's.
  const Decimal price = row.CENA_BRUTTO;
  const Decimal gross = (price * quantity).Round(2);
  Decimal xprice = price, xgross = gross, discount;
  uint32_t mode = 0;
  if (row.RABAT != Decimal() || row.RABAT2 != Decimal()) {
    // The two percentages compound rather than add: -10 and -5 give -14.5, as 0.90 times 0.95 is
    // 0.855. The sign then moves into the mode, 2 for a reduction and 4 for a surcharge, and the
    // item carries the absolute value. Unlike the price before discount, the discounted one is
    // rounded to two places before it is multiplied by the quantity.
    const Decimal d = (row.RABAT2 + row.RABAT + row.RABAT2 * row.RABAT / kHundred).Round(2);
    xprice = ((Decimal(1) + d / kHundred) * row.CENA_BRUTTO).Round(2);
    xgross = (quantity * xprice).Round(2);
    discount = d.Abs();
    mode = d > Decimal() ? 4 : 2;
  }
  const bool packaging = row.RODZAJ_ARTYKULU == "O";
  // Only the percentage is cleared; the discounted price, its value and the mode stay in the item.
  // Packaging keeps its percentage on every printer.
  if (!packaging && mode != 0 && DropsItemDiscount(options_.discount, device_))
    discount = Decimal();
  item.NQUANTITY = quantity.ToDouble();
  item.NPRICE = price.ToDouble();
  item.NBRUTTO = gross.ToDouble();
  item.NXPRICE = xprice.ToDouble();
  item.NXBRUTTO = xgross.ToDouble();
  item.NDISCOUNT = discount.ToDouble();
  item.NMODE = mode;
  item.NPAYOUT = packaging && row.RODZAJ_POZYCJI == "R" ? gross.ToDouble() : 0.0;
  return item;
}

// Ordinary goods always go to the bill. Packaging goes as a line only for kind "R" with a positive
// payout; other packaging is felt through the sums alone.
bool PositionConverter::AddsToBill(const PositionRow& row, const BILL_ITEM& item) const {
  if (row.RODZAJ_ARTYKULU != "O") return true;
  return row.RODZAJ_POZYCJI == "R" && item.NPAYOUT > 0;
}

// Both the position's description and the database function's answer must start with "GSM" for a
// text to be kept. Texts beyond the limit are ignored without a message.
void PositionConverter::CollectPrepaid(const PositionRow& row) {
  if (!options_.collectPrepaid) return;
  if (!std::string_view(row.OPIS).starts_with("GSM")) return;
  std::string text = FUNCSQL2("select dbo.KV_Func_PrePaidGSM (" + SqlLiteral(row.ID_POZ_DOK_MAG) + ")");
  if (!std::string_view(text).starts_with("GSM") || prepaid_.size() >= kMaxPrepaidTexts) return;
  prepaid_.push_back(CutUtf8(text, kMaxPrepaidChars));
}

// The sums with the row counted in; they change only once the whole row is known to fit.
ReceiptSums PositionConverter::Counted(const PositionRow& row, const BILL_ITEM& item) const {
  // Packaging is counted in A or B and again in S1 and S2, because BuildBillTotal later takes A
  // off the totals and adds B. Goods of 100 with a deposit of 5 in A make S1 105, and 105 less 5
  // is 100 again.
  ReceiptSums sums = sums_;
  const Decimal gross = Decimal::FromDouble(item.NBRUTTO);
  if (row.RODZAJ_ARTYKULU == "O") {
    if (row.RODZAJ_POZYCJI == "R")
      sums.A += gross;
    else
      sums.B += gross;
  }
  sums.S1 += gross;
  // The row's own percentages are tested as well, since the item's may have been cleared for the
  // printer; S2 must still take the discounted value then.
  const bool discounted = item.NDISCOUNT != 0 || row.RABAT != Decimal() || row.RABAT2 != Decimal();
  sums.S2 += discounted ? Decimal::FromDouble(item.NXBRUTTO) : gross;
  return sums;
}

std::optional<BILL_ITEM> PositionConverter::Convert(const PositionRow& row, FPrnBillClass& bill) {
  CollectPrepaid(row);
  const std::optional<double> rate = VatOf(row);
  if (!rate) {
    MSG_OSTRZEZENIE(UnknownVatRateText(Trim(row.KOD_VAT)));
    return std::nullopt;
  }
  BILL_ITEM item{};
  ReceiptSums sums;
  // The item and the new sums are worked out in locals, so an amount out of range leaves both the
  // bill and the stored sums untouched.
  if (!WithinAmountRange([&] {
        item = Item(row, *rate);
        sums = Counted(row, item);
        return true;
      }))
    return std::nullopt;
  const bool added = AddsToBill(row, item);
  if (added) {
    bill.Add(item);
    ++offered_;
  }
  // Sums are stored for rows kept off the bill too, which is how returned packaging reaches the
  // totals. The caller gets the item in either case, so a returned item does not prove that a line
  // was added.
  sums_ = sums;
  lastRabat2_ = row.RABAT2;
  return item;
}

std::string UnknownVatRateText(std::string_view code) {
  return fmt::format("Nieznana stawka VAT \"{}\" - brak możliwości fiskalizacji dokumentu!", code);
}

std::optional<double> AdvanceRate(std::string_view kodVat) {
  const std::string code = Trim(kodVat);
  if (code == "ZW") return -1.0;
  std::optional<double> rate = FindVatRate(code);
  if (!rate) MSG_OSTRZEZENIE(UnknownVatRateText(code));
  return rate;
}

// Prints a whole VAT rate as a single line of quantity 1. Net 100 and VAT 23 at rate 23 give
// "Zaliczka w stawce 23,00" with 123 in every price and value field.
std::optional<BILL_ITEM> AdvanceItem(std::string_view kodVat, Decimal netto, Decimal vat, double rate,
                                     bool settlement) {
  const std::string code = Trim(kodVat);
  if (netto == Decimal() || code == "NP") return std::nullopt;
  BILL_ITEM item{};
  std::string name;
  if (code == "ZW") {
    item.NVAT = -1;
    name = settlement ? "Zapłata do f.zalicz. w stawce zwolnionej" : "Zaliczka w stawce zwolnionej";
  } else {
    item.NVAT = rate;
    std::string percent = Decimal::FromDouble(rate).Round(2).ToString(2);
    std::replace(percent.begin(), percent.end(), '.', ',');
    // Padding to five characters lines up the rates: "8,00" gets a leading space beside "23,00".
    name = (settlement ? "Zapłata do f.zalicz. w stawce " : "Zaliczka w stawce ") + fmt::format("{:>5}", percent);
  }
  PutCString(item.CNAME, name);
  const Decimal gross = (netto + vat).Round(2);
  item.NQUANTITY = 1;
  item.NBRUTTO = item.NXBRUTTO = item.NPRICE = item.NXPRICE = gross.ToDouble();
  // A net other than 0 can still give a gross of zero or less, and such a row prints nothing
  // either.
  if (!(gross > Decimal())) return std::nullopt;
  return item;
}

}  // namespace kv::receipt
