/*
 * Builds the article queries for the current warehouse and opens them through Selection, whose
 * open row set the functions here share. A select function must run first; GetArticleItem then
 * reads a row into the caller's ART_PLU and ECR_PLU, and CloseSelection ends the reading. The find
 * functions join both steps in one call. The gross price and the unit of a single article come
 * from table files instead, fetched by primary key without a selection.
 */
#include "devices/exchange/exchange_articles.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/decimal.h"
#include "common/krvrun.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "devices/exchange/exchange_labels.h"
#include "devices/exchange/exchange_rows.h"
#include "devices/exchange/selection.h"

namespace kv::exchange {
namespace {

constexpr std::array<uint32_t, 61> kPluFirstTypes = {
    1,  2,  3,  4,  5,  6,  13, 14, 15, 22, 25, 27, 28,  29,  30,  31,  32,  36,  37,  38,  40,
    44, 45, 46, 47, 48, 52, 53, 54, 55, 61, 62, 63, 64,  73,  76,  77,  78,  79,  80,  81,  88,
    89, 90, 91, 92, 93, 94, 95, 96, 98, 99, 101, 102, 105, 108, 110, 112, 113, 700, 701};
// ArtSortsByPluFirst searches by halving, so an entry out of order could be missed; it stops the
// build here. An array size set too large fails too, because the padding zeros at the end break
// the order.
static_assert(std::is_sorted(kPluFirstTypes.begin(), kPluFirstTypes.end()));

std::string InWarehouse() { return "(a.ID_MAGAZYNU = " + WarehouseLiteral() + ")"; }

// Articles counted as the statement delivers them: the count and the rows agree.
int32_t SelectArticles(const ArticleMember& m, std::string_view order = {}) {
  const std::string q = ArticleRowQuery(m);
  return Selection::Select(Selection::CountOf(q), order.empty() ? q : Selection::Ordered(q, order));
}

// A PLU above 0 wins: with NPLU 15 the barcode in CBARCODE is not looked at.
ArticleMember PluMember(const ECR_PLU& plu) {
  ArticleMember m;
  m.price = SalesPriceExpression(HostToday());
  if (plu.NPLU > 0) {
    m.conditions = "(a.PLU = " + SqlLiteral(plu.NPLU) + ") and " + InWarehouse();
  } else {
    m.conditions = "(a.KOD_KRESKOWY = " + SqlText(GetCString(plu.CBARCODE)) + ") and " + InWarehouse();
  }
  return m;
}

// Marks on articles of other warehouses are left out, so DeleteArticleMarks keeps them.
std::string OwnMarksOfWarehouse() {
  return "(uzycie = 305 and id_sesji = " + UserLiteral() +
         ") and (id in (select id_artykulu from artykul where ID_MAGAZYNU = " + WarehouseLiteral() + "))";
}

}  // namespace

bool ArtSortsByPluFirst(uint32_t deviceType) {
  return std::binary_search(kPluFirstTypes.begin(), kPluFirstTypes.end(), deviceType);
}

int32_t SelectMarkedArticles(uint32_t deviceType) {
  ArticleMember m;
  m.conditions = InWarehouse();
  m.afterUnitRule = MarkedByUser(kMarkedArticles);
  m.price = SalesPriceExpression(HostToday());
  // The second column only settles ties. Type 22 is in the list, so the PLU leads; 23 is not, so
  // the barcode leads.
  return SelectArticles(m, ArtSortsByPluFirst(deviceType) ? "x.PLU, x.KOD_KRESKOWY" : "x.KOD_KRESKOWY, x.PLU");
}

int32_t SelectAllArticles() {
  ArticleMember m;
  m.afterUnitRule = "a.ID_MAGAZYNU = " + WarehouseLiteral();
  m.price = SalesPriceExpression(HostToday());
  m.packagingKind = "opakowanie";
  return SelectArticles(m);
}

int32_t SelectPluArticles(const ECR_PLU& plu) {
  // Without this a blank code would select the articles whose barcode is empty.
  if (plu.NPLU == 0 && TrimRight(GetCString(plu.CBARCODE)).empty()) return 0;
  return SelectArticles(PluMember(plu));
}

int32_t GetArticleItem(ART_PLU& art, ECR_PLU& plu) {
  return Selection::GetItem([&](const SelectionRow& row) { ReadArticleRow(row, art, plu); },
                            ItemWarning::ErrorNumber);
}

// Matches names that begin with CNAME and answers how many there are, with art and plu filled from
// the first row: three matches answer 3. An empty name answers 0 at once, since the pattern would
// be a bare % and match every name.
double FindArticleName(ART_PLU& art, ECR_PLU& plu) {
  const std::string name = GetCString(plu.CNAME);
  if (name.empty()) return 0;
  ArticleMember m;
  m.conditions = "(a.NAZWA like " + SqlText(name + "%") + ") and " + InWarehouse();
  m.price = "c.cena_brutto";
  const int32_t count = SelectArticles(m);
  if (count == 0) return 0;
  return GetArticleItem(art, plu) == 1 ? count : 0;
}

double FindArticlePlu(ART_PLU& art, ECR_PLU& plu) {
  // Only a single match will do; two articles with the same barcode answer 0 and leave art and plu
  // as they were.
  if (SelectPluArticles(plu) != 1) return 0;
  return GetArticleItem(art, plu);
}

double FindArticleBarcode(ART_PLU& art, ECR_PLU& plu) {
  const std::string code = SqlText(GetCString(plu.CBARCODE));
  // Only tests that the code exists; unlike in FindArticlePlu, several matches are accepted and
  // one label row is read.
  if (Selection::Count("select count(*) from kod_kreskowy where ID_MAGAZYNU = " + WarehouseLiteral() +
                       " and KOD_KRESKOWY = " + code) == 0)
    return 0;
  LabelMember m;
  m.warehouse = "= " + WarehouseLiteral();
  m.perBarcode = true;
  m.barcodeEquals = code;
  m.goodsColumn11 = "a.CENA_ZAKUPU_BRUTTO";
  m.referenceIsNullTest = true;
  m.goodsCount = "1 ilosc";
  m.packagingCount = "1";
  Selection::Open(LabelRowQuery(m));
  return GetLabelItem(art, plu, nullptr);
}

int32_t SelectMarkedArticleIds() {
  const std::string from = MarkedArticlesOfWarehouse();
  return Selection::Select("select count(*) " + from, "select id_artykulu " + from);
}

int32_t GetArticleId(ART_PLU& art) {
  return Selection::GetItem([&](const SelectionRow& row) { art.NID_ART = row.Ulong(1); });
}

void CloseSelection() { Selection::Close(); }

int32_t CountMarkedArticles() { return MarkedArticleCount(); }

int32_t CountArticles() {
  return Selection::Count("select count(*) from ARTYKUL where ID_MAGAZYNU = " + WarehouseLiteral(), false);
}

int32_t DeleteArticleMarks() {
  const std::string own = OwnMarksOfWarehouse();
  // Counted before the delete, as afterwards there is nothing left to count.
  const int32_t count = Selection::Count("select count(*) from zaznaczone where " + own, false);
  if (count == 0) return 0;
  // A failed delete removed nothing: it answers none removed.
  const bool deleted = EXECSQL("delete zaznaczone where " + own) == kErrNoError;
  Selection::Close();
  return deleted ? count : 0;
}

// An article counts when its home price is in a currency other than PLN: 'EUR' counts, an empty
// symbol or NULL does not.
int32_t CountForeignPricedArticles() {
  return Selection::Count(
      "select count(*) from (select a.ID_ARTYKULU from ART_ECR_MAG_V a,cena_artykulu_v c,jednostka j, "
      "kategoria_artykulu k where (not(c.sym_wal = 'PLN' or c.sym_wal = '')) and " + InWarehouse() +
      " and (c.id_artykulu=a.id_artykulu) and (c.id_ceny=a.id_ceny_dom) and (k.id_kategorii=a.id_kategorii) and " +
      UnitRule() + " and " + MarkedByUser(kMarkedArticles) + ") as x");
}

double ArticleVat(const ART_PLU& art) { return VatSymbolRate(GetCString(art.CVAT_SPRZ)); }

// Answers 0 both when the table cannot be opened and when the price row is missing, so 0 does not
// prove a zero price.
double ArticleGross(const ART_PLU& art) {
  TableFile& prices = CENA_ARTYKULU();
  if (!prices.Open()) return 0;
  prices.Record().SetLong("ID_CENY", art.NID_CENY);
  prices.Record().SetLong("ID_ARTYKULU", art.NID_ART);
  const bool found = prices.Fetch("PK_CENA_ARTYKULU");
  const double gross = found ? Decimal::FromDouble(prices.Record().GetReal("CENA_BRUTTO")).Round(4).ToDouble() : 0;
  prices.Close();
  return gross;
}

void ArticleUnit(ART_PLU& art, ECR_PLU& plu) {
  // A sales unit id of 0 means none is set, and NID_JED is used.
  const uint32_t unit = art.NID_JED_SPRZ != 0 ? art.NID_JED_SPRZ : art.NID_JED;
  TableFile& units = JEDNOSTKA();
  bool found = false;
  if (units.Open()) {
    units.Record().SetLong("ID_ARTYKULU", art.NID_ART);
    units.Record().SetLong("ID_JEDNOSTKI", unit);
    found = units.Fetch("PK_JEDNOSTKA");
  }
  if (found) {
    PutCString(plu.CUNIT, units.Record().Get("SKROT"));
    plu.NFLOAT = units.Record().GetLong("PODZIELNA") != 0 ? 3 : 0;
    art.NJED_PRZEL = units.Record().GetReal("PRZELICZNIK");
  } else {
    PutCString(plu.CUNIT, "");
    plu.NFLOAT = 0;
    art.NJED_PRZEL = 1.0;
  }
  units.Close();
}

}  // namespace kv::exchange
