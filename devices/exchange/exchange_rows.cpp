/*
 * Builds the select statements for article and label rows and copies their result columns into
 * ART_PLU and ECR_PLU. Statement and reader are tied by column position alone: ArticleColumns goes
 * with ReadArticleRow and LabelColumns with ReadLabelRow, so a column added or moved in one must
 * be followed in the other. Each statement is a union of a goods half and a packaging half, which
 * therefore need equally long column lists. In the readers the leading columns come first, because
 * they set the packaging flag that later picks the price. The ids of warehouse, company and user
 * come from the shared Glo() state when a statement is built.
 */
#include "devices/exchange/exchange_rows.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/text.h"

namespace kv::exchange {
namespace {

std::string ArticleColumns(const std::string& price) {
  // The order gives the column numbers the reader uses: price is column 12, a.opis 18, a.stan 19
  // and last_modified 20. Only price differs between the halves, as the packaging half has no
  // price table to take it from.
  return "a.ID_ARTYKULU, a.NAZWA, a.PLU, a.KOD_KRESKOWY, a.RODZAJ, a.VAT_SPRZEDAZY, a.ID_KATEGORII, a.ID_CENY_DOM, "
         "a.ID_JEDNOSTKI_SPRZ, a.ID_JEDNOSTKI, a.CENA_ZAKUPU_BRUTTO, " + price +
         ", j.skrot, j.podzielna, j.przelicznik, k.numer_dzialu, k.kod_vat, a.opis, a.stan, "
         "cast(a.ECR_LAST_MODIFIED as int)+36163 last_modified";
}

std::string LabelColumns(const LabelMember& m, bool goods) {
  std::string c = "a.ID_ARTYKULU, a.NAZWA, a.PLU, ";
  c += m.perBarcode ? kBarcodeColumn : "a.KOD_KRESKOWY";
  c += ", a.RODZAJ, a.VAT_SPRZEDAZY, a.NAZWA_ORYG, ";
  // Without document columns three empty texts hold places 8 to 10, so the later columns keep
  // their numbers.
  c += m.documentColumns ? "t.nr_serii, case when t.kod_egzemplarza IS NULL then '' else t.kod_egzemplarza end "
                           "kod_egzemplarza, t.data_waznosci"
                         : "'' nr_serii, '' kod_egzemplarza, '' data_waznosci";
  // The packaging half joins neither c nor jed_ref, so whatever would name them is replaced: the
  // purchase price in column 11, 0 in column 12 and an empty text in column 16.
  c += ", " + (goods ? m.goodsColumn11 : std::string("a.CENA_ZAKUPU_BRUTTO"));
  c += ", " + (goods ? m.goodsColumn12 : std::string("0"));
  c += ", " + (goods ? m.goodsUnit : m.packagingUnit);
  c += ", j.podzielna, j.przelicznik, ";
  c += goods ? ReferenceUnitPriceText(m.referenceIsNullTest) : "''";
  c += m.emptyName2 ? ", '' nazwa2, " : ", a.nazwa2, ";
  c += goods ? m.goodsCount : m.packagingCount;
  c += ", a.indeks_handlowy, a.indeks_katalogowy";
  // The goods member decides for both halves. A caller that sets goodsColumn21 must set
  // packagingColumn21 too, or the packaging list ends in a bare comma.
  if (!m.goodsColumn21.empty()) c += ", " + (goods ? m.goodsColumn21 : m.packagingColumn21);
  return c;
}

// The date of a database day number (days since 1 January 1900).
std::string DayText(int64_t day) {
  using namespace std::chrono;
  // Day 0 is 1900-01-01 and day 45290 is 2024-01-01; negative days run back from 1900.
  const year_month_day date{sys_days{year{1900} / January / 1} + days{day}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

bool IsDateText(std::string_view s) {
  // The length is tested first, so the fixed positions below exist. Longer text passes too, such
  // as a date followed by a time; the caller keeps the first ten characters.
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Byte offsets of the characters of a UTF-8 text, and its end.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  starts.reserve(text.size() + 1);
  // UTF-8 continuation bytes have the form 10xxxxxx and start no character. A one-byte letter
  // followed by a two-byte one gives the offsets 0 and 1.
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  // The closing entry makes size() - 1 the character count and lets at[end] be used when a piece
  // reaches the end of the text.
  starts.push_back(text.size());
  return starts;
}

}  // namespace

const char* const kBarcodeSubquery =
    "(select ak.id_artykulu, kk.kod_kreskowy, kk.dom_ilosc from artykul ak left outer join kod_kreskowy kk on "
    "(ak.id_artykulu=kk.id_artykulu)) kkk";
// The outer join yields NULL for an article without a barcode; it becomes an empty text here.
const char* const kBarcodeColumn = "case when kkk.KOD_KRESKOWY IS NULL then '' else kkk.KOD_KRESKOWY end KOD_KRESKOWY";

std::string ReferenceUnits(const std::string& warehouse) {
  // The warehouse text brings its own operator, as in "= 1". The outer join keeps articles without
  // a reference unit, which the goods half would otherwise lose through its link to jed_ref.
  return "(select art.id_artykulu, j.nazwa, j.skrot, j.przelicznik, art.id_jednostki_ref from artykul art left "
         "outer join jednostka j ON art.id_jednostki_ref = j.id_jednostki where art.ID_MAGAZYNU " + warehouse +
         ") jed_ref";
}

void ReadLeadingColumns(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu) {
  // Column 5 must be read before any price, since LPACK selects the price column. Column 6 is used
  // twice: as the symbol for art and as a rate for plu.
  art.NID_ART = row.Ulong(1);
  row.CString(2, plu.CNAME);
  plu.NPLU = row.Ulong(3);
  row.CString(4, plu.CBARCODE);
  plu.LPACK = PackagingFlag(row.Text(5));
  row.CString(6, art.CVAT_SPRZ);
  plu.NVAT = VatSymbolRate(row.Text(6));
}

std::string UnitRule() {
  // Needs the aliases a and j in the statement. With base unit 3, a sales unit of NULL or 0 picks
  // unit 3, and a sales unit of 7 picks unit 7.
  return "((j.id_jednostki=a.id_jednostki and isnull( a.id_jednostki_sprz, 0) = 0) or "
         "(j.id_jednostki=a.id_jednostki_sprz and a.id_jednostki_sprz>0))";
}

std::string MarkedByUser(int32_t usage) {
  return "a.id_artykulu in (select id from zaznaczone where (uzycie = " + SqlLiteral(usage) +
         " and id_sesji = " + UserLiteral() + "))";
}

std::string WarehouseLiteral() { return SqlLiteral(Glo().ID_MAGAZYNU); }
std::string CompanyLiteral() { return SqlLiteral(Glo().ID_FIRMY); }
std::string UserLiteral() { return SqlLiteral(Glo().ID_UZYTKOWNIKA); }

std::string MarkedArticlesOfWarehouse() {
  // The 305 in the text is the value of kMarkedArticles; the two have to change together, also
  // with the insert in exchange_tracking.cpp.
  return "from artykul where (id_artykulu in (select id from zaznaczone where (uzycie = 305 and id_sesji = " +
         UserLiteral() + ")) and ID_MAGAZYNU = " + WarehouseLiteral() + ")";
}

std::string MarkedArticleCards() {
  // The 102 is the value of kArticleCards. The marks are counted per article, so three marks of
  // one article give one row with ilosc 3.
  return "(select ax.id_artykulu idart,sum(1) ilosc from artykul ax, zaznaczone z where ax.id_artykulu=z.id and "
         "ax.id_magazynu=" + WarehouseLiteral() + " and z.uzycie=102 and z.id_sesji=" + UserLiteral() +
         " group by ax.id_artykulu ) t";
}

int32_t MarkedArticleCount() {
  return Selection::Count("select count(*) " + MarkedArticlesOfWarehouse(), false);
}

int32_t HostToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  using namespace std::chrono;
  // The local calendar date is used because the UTC date can differ around midnight. tm_year
  // counts from 1900 and tm_mon from 0, hence the corrections.
  const sys_days today{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                       day{static_cast<unsigned>(local.tm_mday)}};
  const sys_days base{year{1900} / January / 1};
  return static_cast<int32_t>((today - base).count()) + kHostDayOffset;
}

uint32_t PackagingFlag(std::string_view kind) { return TrimRight(kind) == kPackagingKind ? 1 : 0; }

// ---- the article row ----

std::string SalesPriceExpression(int32_t hostToday) {
  // Host days minus 36163 are database days. The +1 keeps the promotion running through its whole
  // last day: from 81453 to 81453 covers all of 2024-01-01. It names c, so it fits only the goods
  // half.
  return "case when a.cena_promocji_b > 0 and cast(a.promocja_od -36163 as datetime) <= getDate() and "
         "cast(a.promocja_do+1 -36163 as datetime) > getDate() then a.cena_promocji_b else "
         "dbo.KV_Func_PodajCeneBruttoPLN( c.cena_brutto, c.sym_wal, " + SqlLiteral(hostToday) +
         ") end cena_sprzedazy_brutto";
}

std::string ArticleRowQuery(const ArticleMember& m) {
  // The joining word is added only to a non-empty condition, so an unset member leaves the where
  // clause valid.
  const std::string own = m.conditions.empty() ? "" : " and " + m.conditions;
  const std::string tail = m.afterUnitRule.empty() ? "" : " and " + m.afterUnitRule;
  const std::string kind = SqlText(m.packagingKind);
  // Goods need a price row in their home list and drop out without one. Packaging is selected
  // without that join, with 0 as its price.
  return "select " + ArticleColumns(m.price) +
         " from ART_ECR_MAG_V a,cena_artykulu_v c,jednostka j, kategoria_artykulu k where (a.rodzaj <> " + kind + ")" +
         own + " and (c.id_artykulu=a.id_artykulu) and (c.id_ceny=a.id_ceny_dom) and (k.id_kategorii=a.id_kategorii) and " +
         UnitRule() + tail + " union select " + ArticleColumns("0") +
         " from ART_ECR_MAG_V a,jednostka j, kategoria_artykulu k where (a.rodzaj = " + kind + ")" + own +
         " and (k.id_kategorii=a.id_kategorii) and " + UnitRule() + tail;
}

void ReadArticleRow(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu) {
  ReadLeadingColumns(row, art, plu);
  ReadArticleColumns7To19(row, art, plu);
  art.NLASTMODDATE = row.Ulong(20);
  // The statement has no columns for these fields, so they are zeroed instead of keeping values
  // from an earlier row. ArticleModifiedDates reads the last programming day.
  art.NID_KODK = 0;
  plu.NINDEXVAT = 0;
  plu.NUNIT = 0;
  plu.LBLOCK = 0;
  art.NLASTPGMDATE = 0;
}

void ReadArticleColumns7To19(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu) {
  art.NID_KAT = row.Ulong(7);
  art.NID_CENY = row.Ulong(8);
  art.NID_JED_SPRZ = row.Ulong(9);
  art.NID_JED = row.Ulong(10);
  art.NPURCHASEPRICE = row.Real(11);
  // Packaging has 0 in column 12, so its purchase price serves as the price: 1.50 and 0 give 1.50,
  // while goods with 8.00 and 12.50 give 12.50.
  plu.NPRICE = plu.LPACK == 1 ? row.Real(11) : row.Real(12);
  row.CString(13, plu.CUNIT);
  plu.NFLOAT = row.Ulong(14);
  art.NJED_PRZEL = row.Real(15);
  plu.NDEPT = row.Ulong(16);
  // Column 17, k.kod_vat, is passed over.
  const std::array<std::string, 8> lines = SplitDescriptionLines(row.Text(18));
  char* const fields[8] = {plu.CDESCLINE1, plu.CDESCLINE2, plu.CDESCLINE3, plu.CDESCLINE4,
                           plu.CDESCLINE5, plu.CDESCLINE6, plu.CDESCLINE7, plu.CDESCLINE8};
  // All eight fields are written, unused ones with an empty text, so no line of an earlier article
  // stays. The pointers carry no array size, so it is passed along.
  for (std::size_t i = 0; i < lines.size(); ++i) PutCString(fields[i], sizeof plu.CDESCLINE1, lines[i]);
  art.NQUANTITY = row.Real(19);
}

std::array<std::string, 8> SplitDescriptionLines(std::string_view text) {
  constexpr std::size_t kWidth = 24;
  std::array<std::string, 8> lines;
  if (text.empty()) return lines;
  // Positions are counted in characters and turned into bytes through this table, so a cut never
  // splits a UTF-8 letter.
  const std::vector<std::size_t> at = CharacterStarts(text);
  const std::size_t length = at.size() - 1;  // in characters
  std::size_t p = 0;                          // character index, from 0
  for (std::string& line : lines) {
    if (p >= length) break;
    const std::size_t pair = text.find("\r\n", at[p]);
    if (pair != std::string_view::npos) {
      // The pair's character index: CR and LF are single bytes, so it starts a character.
      const std::size_t e = static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), pair) - at.begin());
      // Up to 23 characters before the pair end a line early. "Mleko", CR LF, "UHT" has the pair
      // at 5, gives "Mleko", and goes on at 7 with "UHT". After a full 24 characters the pair is
      // handled in the next round and gives an empty line.
      if (e - p + 1 <= kWidth) {
        line.assign(text.substr(at[p], pair - at[p]));
        p = e + 2;
        continue;
      }
    }
    // The last piece may be shorter than 24; p then passes length and the loop stops.
    const std::size_t end = std::min(p + kWidth, length);
    line.assign(text.substr(at[p], at[end] - at[p]));
    p += kWidth;
  }
  return lines;
}

// ---- the label row ----

std::string ReferenceUnitPriceText(bool isNullTest) {
  // The first form blanks only a NULL reference unit, the second also a 0. Otherwise a gross price
  // of 5.00 and a factor of 2.5 give "12.50/" and the unit's short name; the trims remove the
  // padding str adds up to width 9.
  return std::string(isNullTest ? "case when jed_ref.id_jednostki_ref IS NULL then ''"
                                : "case when isnull( jed_ref.id_jednostki_ref, 0) = 0 then ''") +
         " else (rtrim(ltrim(str(round(c.cena_brutto*jed_ref.przelicznik,2),9,2))) +'/' +jed_ref.skrot) end "
         "cena_za_jed_pod";
}

std::string LabelRowQuery(const LabelMember& m) {
  const std::string kkk = m.perBarcode ? std::string(",") + kBarcodeSubquery : "";
  const std::string kkkLink = m.perBarcode ? " and (a.ID_ARTYKULU = kkk.ID_ARTYKULU)" : "";
  // barcodeEquals counts only together with perBarcode, because kkk is not in the from list
  // otherwise.
  const std::string kkkEquals =
      m.perBarcode && !m.barcodeEquals.empty() ? " and (kkk.KOD_KRESKOWY = " + m.barcodeEquals + ")" : "";
  // The kind is spelled out here and in the packaging half and must agree with kPackagingKind, by
  // which PackagingFlag later picks the price column.
  const std::string goods =
      "select " + LabelColumns(m, true) + " from artykul a,cena_artykulu_v c,jednostka j, kategoria_artykulu k" + kkk +
      "," + ReferenceUnits(m.warehouse) + m.goodsSource + " where (a.rodzaj <> 'Opakowanie') and "
      "(jed_ref.id_artykulu = a.id_artykulu) and (a.ID_MAGAZYNU " + m.warehouse + ")" + kkkLink + kkkEquals +
      " and (c.id_artykulu=a.id_artykulu) and " + m.price + " and (k.id_kategorii=a.id_kategorii) and " + UnitRule() +
      (m.goodsLink.empty() ? "" : " and " + m.goodsLink);
  const std::string packaging =
      "select " + LabelColumns(m, false) + " from artykul a,jednostka j, kategoria_artykulu k" + kkk +
      m.packagingSource + " where (a.rodzaj = 'Opakowanie') and (a.ID_MAGAZYNU " + m.warehouse + ")" + kkkLink +
      kkkEquals + " and (k.id_kategorii=a.id_kategorii) and " + UnitRule() +
      (m.packagingLink.empty() ? "" : " and " + m.packagingLink);
  return goods + " union " + packaging;
}

// Column 4 is named KOD_KRESKOWY with and without perBarcode, so one order serves both.
std::string LabelRowsByName(std::string_view q) { return Selection::Ordered(q, "x.NAZWA, x.KOD_KRESKOWY"); }

std::string FirstLabelRow(std::string_view q) {
  // The wrapping select makes top 1 apply to the whole union and not to one half.
  std::string s = "select top 1 * from (";
  s += q;
  s += ") as x";
  return s;
}

uint32_t LabelCount(double quantity) {
  // Written as a negation so that NaN also gives 0. Fractions are cut, 2.9 to 2, and values too
  // large for uint32_t stop at its maximum, as converting them would be undefined.
  if (!(quantity > 0)) return 0;
  if (quantity >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(std::trunc(quantity));
}

void ReadLabelColumns8To14(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu) {
  row.CString(8, art.CNR_SERII);
  row.CString(9, art.CKOD_EGZ);
  PutCString(plu.CDATE, BestBeforeText(row.Text(10)));
  art.NPURCHASEPRICE = row.Real(11);
  plu.NPRICE = plu.LPACK == 1 ? row.Real(11) : row.Real(12);
  row.CString(13, plu.CUNIT);
  plu.NFLOAT = row.Ulong(14);
}

void ReadLabelRow(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu, uint32_t* count) {
  ReadLeadingColumns(row, art, plu);
  row.CString(7, art.CNAZWAORG);
  ReadLabelColumns8To14(row, art, plu);
  art.NJED_PRZEL = row.Real(15);
  row.CString(16, art.CPRICE_UNIT);
  row.CString(17, art.CNAZWA2);
  const double quantity = row.Real(18);
  // The count loses the fraction and NQUANTITY keeps it: 2.5 gives 2 labels and a quantity of 2.5.
  if (count) *count = LabelCount(quantity);
  art.NQUANTITY = quantity;
  row.CString(19, art.CINDEKS_HAN);
  row.CString(20, art.CINDEKS_KAT);
  ClearIdsAndDeviceFields(art, plu);
}

void ClearIdsAndDeviceFields(ART_PLU& art, ECR_PLU& plu) {
  art.NID_KODK = 0;
  // Clears NID_MAG as well, which shares these bytes; a caller that needs it must store it after
  // this call.
  art.NID_KAT = 0;
  art.NID_CENY = 0;
  art.NID_JED_SPRZ = 0;
  art.NID_JED = 0;
  plu.NINDEXVAT = 0;
  plu.NUNIT = 0;
  plu.NDEPT = 0;
  plu.LBLOCK = 0;
  plu.NBASEQ = 0;
  PutCString(plu.CBINDPLU, "");
}

std::string BestBeforeText(std::string_view column) {
  const std::string value = Trim(column);
  if (value.empty()) return {};
  if (IsDateText(value)) return value.substr(0, 10);
  double day = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), day);
  // The whole text must be a number: trailing characters, infinity or NaN give an empty result.
  if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(day)) return {};
  // Drops the time of day, so 45290.75 is still day 45290.
  const double whole = std::floor(day);
  // Beyond the years a date picture shows there is nothing to print.
  if (whole == 0 || whole < -693595 || whole > 2958463) return {};
  return DayText(static_cast<int64_t>(whole));
}

}  // namespace kv::exchange
