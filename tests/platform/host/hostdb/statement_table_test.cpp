// Every statement form the system sends, run through the runtime's engine on the host schema
// with a small seed (seed.sql), and its result checked. Statements that the system assembles
// from pieces are assembled here the same way, with the values of the seed: warehouse 1,
// company 1, user 1, computer 'KOMP1'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/platform/host/hostdb/hostdb_fixture.h"

namespace kv::hostdb::testing {
namespace {

// ---- the expectations ----

struct ColumnValues {
  int column = 0;  // 1-based
  std::vector<std::string> values;  // of every row, in order
};

// One statement with what must hold after it. The optional fields are checked only when set, and
// which of them are looked at depends on the flags: a refused statement has nothing else checked,
// a changing one can have its row count compared, a query its rows. The follow-up queries run for
// both of the latter.
struct Case {
  std::string area;
  std::string sql;
  bool query = true;                       // false: run for its effect
  // Takes precedence over the query flag. The test returns as soon as the refusal is confirmed, so
  // other expectations in the same case would go unread.
  bool fails = false;
  std::optional<int> rows;                 // rows the statement returns
  // May be shorter than the row. Columns beyond its end are not compared, but a row with fewer
  // columns than this fails the test.
  std::vector<std::string> first;          // the first row's leading columns; "*" is any value
  std::optional<ColumnValues> column;
  // Read only for statements run for their effect. Set on a query it would be ignored.
  std::optional<int64_t> changed;
  std::vector<std::pair<std::string, std::string>> after;  // a query and its rows ("a|b;c|d")
};

// Expects an exact number of rows and, if given, the start of the first one. A count(*) query
// returns one row whatever it counts, so such cases pass 1 here and put the count itself in the
// first column.
Case Select(std::string area, std::string sql, int rows, std::vector<std::string> first = {}) {
  Case c;
  c.area = std::move(area);
  c.sql = std::move(sql);
  c.rows = rows;
  c.first = std::move(first);
  return c;
}

// Checks one column down the whole result, which proves the order as well as the values. The
// statement must therefore sort on something that leaves no ties among rows with different values.
Case Ordered(std::string area, std::string sql, int column, std::vector<std::string> values) {
  Case c;
  c.area = std::move(area);
  c.sql = std::move(sql);
  // The size has to be read here, before the next line moves the vector away.
  c.rows = static_cast<int>(values.size());
  c.column = ColumnValues{column, std::move(values)};
  return c;
}

// For statements run for their effect. The number of changed rows is compared first, then the
// queries in the last argument show what the tables hold.
Case Change(std::string area, std::string sql, int64_t changed,
            std::vector<std::pair<std::string, std::string>> after = {}) {
  Case c;
  c.area = std::move(area);
  c.sql = std::move(sql);
  c.query = false;
  c.changed = changed;
  c.after = std::move(after);
  return c;
}

// A procedure call: rows come back and the effect is checked afterwards.
Case Call(std::string area, std::string sql, std::vector<std::string> first,
          std::vector<std::pair<std::string, std::string>> after = {}) {
  // A procedure answers with exactly one row, so the row count is fixed at 1 and the call goes
  // down the query path, followed by the checks on its effect.
  Case c = Select(std::move(area), std::move(sql), 1, std::move(first));
  c.after = std::move(after);
  return c;
}

// The statement must be rejected by the database. Clearing the query flag has no effect of its
// own, since the test looks at the failure flag first.
Case Refused(std::string area, std::string sql) {
  Case c;
  c.area = std::move(area);
  c.sql = std::move(sql);
  c.query = false;
  c.fails = true;
  return c;
}

// Failure messages name the statement, not the bytes of the case.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.area << ": " << c.sql.substr(0, 60) << (c.sql.size() > 60 ? "..." : "");
}

std::string Num(int64_t v) { return std::to_string(v); }

// ---- the statements, as the system builds them ----

const std::string kComputer = "'KOMP1'";

// Joins an article to the one unit it is sold in: the sales unit if that is above 0, else the base
// unit. Both NULL and 0 count as no sales unit. With base unit 1, a sales unit of 0 picks unit 1
// and a sales unit of 3 picks unit 3, so an article is not doubled by the join.
std::string UnitRule() {
  return "((j.id_jednostki=a.id_jednostki and isnull( a.id_jednostki_sprz, 0) = 0) or "
         "(j.id_jednostki=a.id_jednostki_sprz and a.id_jednostki_sprz>0))";
}

// The stricter spelling of the same rule, in which only NULL means no sales unit. An article whose
// sales unit is 0 satisfies neither branch and falls out of the result, so the two rules cannot be
// swapped freely.
std::string UnitRuleNull() {
  return "((j.id_jednostki=a.id_jednostki and a.id_jednostki_sprz is null) or "
         "(j.id_jednostki=a.id_jednostki_sprz and a.id_jednostki_sprz>0))";
}

// Marks sit in one table, told apart by a usage number and the session that set them. The session
// is the user's number, 1 unless given, so another user's marks on the same articles do not count.
std::string Marked(int usage, int user = 1) {
  return "a.id_artykulu in (select id from zaznaczone where (uzycie = " + Num(usage) + " and id_sesji = " + Num(user) +
         "))";
}

// The promotion price wins if it is above 0 and today lies in its period. The stored days are host
// day numbers, so 36163 is taken off before the cast. One day is added to the end and compared
// with '>', which keeps the last day valid until midnight. Otherwise the list price is converted
// at the rate of the given host day.
std::string SalesPrice(int64_t hostToday) {
  return "case when a.cena_promocji_b > 0 and cast(a.promocja_od -36163 as datetime) <= getDate() and "
         "cast(a.promocja_do+1 -36163 as datetime) > getDate() then a.cena_promocji_b else "
         "dbo.KV_Func_PodajCeneBruttoPLN( c.cena_brutto, c.sym_wal, " + Num(hostToday) + ") end cena_sprzedazy_brutto";
}

// Twenty columns shared by both halves of the union, which must agree in number and order. The
// price is column 12, which the cases below check by position. The last column puts the
// modification day back into the host's count by adding 36163.
std::string ArticleColumns(const std::string& price) {
  return "a.ID_ARTYKULU, a.NAZWA, a.PLU, a.KOD_KRESKOWY, a.RODZAJ, a.VAT_SPRZEDAZY, a.ID_KATEGORII, a.ID_CENY_DOM, "
         "a.ID_JEDNOSTKI_SPRZ, a.ID_JEDNOSTKI, a.CENA_ZAKUPU_BRUTTO, " + price +
         ", j.skrot, j.podzielna, j.przelicznik, k.numer_dzialu, k.kod_vat, a.opis, a.stan, "
         "cast(a.ECR_LAST_MODIFIED as int)+36163 last_modified";
}

// The article rows of the cash-register exchange: goods with their home-list price, then packaging.
std::string ArticleQuery(const std::string& member, const std::string& afterUnits, const std::string& price,
                         const std::string& packaging = "Opakowanie") {
  // The two conditions enter at different places, one before the joins and one after the unit
  // rule, because the system's statements differ there. An empty text leaves out its "and" too, so
  // the SQL stays valid.
  const std::string own = member.empty() ? "" : " and " + member;
  const std::string tail = afterUnits.empty() ? "" : " and " + afterUnits;
  // Goods need a price row in their home price list and drop out without one. Packaging is not
  // joined to prices at all and reports 0. The two conditions on the article kind exclude each
  // other, so no article appears in both halves.
  return "select " + ArticleColumns(price) +
         " from ART_ECR_MAG_V a,cena_artykulu_v c,jednostka j, kategoria_artykulu k where (a.rodzaj <> '" + packaging +
         "')" + own + " and (c.id_artykulu=a.id_artykulu) and (c.id_ceny=a.id_ceny_dom) and "
         "(k.id_kategorii=a.id_kategorii) and " + UnitRule() + tail + " union select " + ArticleColumns("0") +
         " from ART_ECR_MAG_V a,jednostka j, kategoria_artykulu k where (a.rodzaj = '" + packaging + "')" + own +
         " and (k.id_kategorii=a.id_kategorii) and " + UnitRule() + tail;
}

// Counts what a selection delivers by wrapping it whole, so the count cannot drift from the rows.
// The derived table needs its alias.
std::string CountOf(const std::string& q) { return "select count(*) from (" + q + ") as x"; }
// A union is sorted from outside, so the order has to name the columns through the alias x, by the
// names the first half gives them.
std::string AllOf(const std::string& q, const std::string& order) {
  return "select * from (" + q + ") as x order by " + order;
}

// ---- label rows ----

const std::string kBarcodeSubquery =
    "(select ak.id_artykulu, kk.kod_kreskowy, kk.dom_ilosc from artykul ak left outer join kod_kreskowy kk on "
    "(ak.id_artykulu=kk.id_artykulu)) kkk";
// The outer join keeps articles without a barcode row, and they would show NULL here. The label
// receives an empty text instead.
const std::string kBarcodeColumn =
    "case when kkk.KOD_KRESKOWY IS NULL then '' else kkk.KOD_KRESKOWY end KOD_KRESKOWY";

// The argument carries the operator together with the value, as in "= 1", "<> 0" or "in (2)". The
// outer join keeps articles that have no reference unit. With an inner join the goods half, which
// requires a match here, would lose them.
std::string ReferenceUnits(const std::string& warehouse) {
  return "(select art.id_artykulu, j.nazwa, j.skrot, j.przelicznik, art.id_jednostki_ref from artykul art left "
         "outer join jednostka j ON art.id_jednostki_ref = j.id_jednostki where art.ID_MAGAZYNU " + warehouse +
         ") jed_ref";
}

// Builds the price per reference unit as text: a price of 4.2 with a factor of 2 gives 8.40, then
// a slash and the unit's short name. str pads to nine characters, hence the trims. Without a
// reference unit the result is empty. The flag selects the form that accepts only NULL, not 0, as
// having none.
std::string ReferenceUnitPrice(bool isNullForm = false) {
  return std::string(isNullForm ? "case when jed_ref.id_jednostki_ref IS NULL then ''"
                                : "case when isnull( jed_ref.id_jednostki_ref, 0) = 0 then ''") +
         " else (rtrim(ltrim(str(round(c.cena_brutto*jed_ref.przelicznik,2),9,2))) +'/' +jed_ref.skrot) end "
         "cena_za_jed_pod";
}

// The parts in which one label statement differs from another. Fields with a number in their name
// stand for that position in the column list. Goods and packaging have separate fields where the
// two halves of the union differ. The defaults cover the usual case, and a builder function
// overrides what its source needs.
struct LabelMember {
  std::string warehouse = "= 1";      // the warehouse condition's operator and value
  bool perBarcode = false;
  std::string barcodeEquals;          // per-barcode search: kkk's barcode equals this literal
  // Starts with its own comma, since it is appended directly to the list of tables. Empty means no
  // further source.
  std::string goodsSource;            // ", <subquery>" of the goods half
  std::string packagingSource;
  // Conditions without a leading "and"; the query adds it if the text is not empty. A source that
  // is set without its link would pair each of its rows with every article.
  std::string goodsLink, packagingLink;
  std::string price = "(c.id_ceny=a.id_ceny_dom)";
  std::string column8 = "'' nr_serii", column9 = "'' kod_egzemplarza", column10 = "'' data_waznosci";
  std::string goodsColumn11 = "c.cena_netto";
  std::string goodsUnit = "j.skrot", packagingUnit = "j.skrot";
  // These have no default and must be set by the builder. Left empty, they would put two commas
  // next to each other in the column list and the statement would not parse.
  std::string goodsCount, packagingCount;
  // An additional last column. The first field decides whether it exists, and the second must then
  // be set as well, or the packaging half ends in a bare comma.
  std::string column21, packagingColumn21;
  std::string referencePrice = ReferenceUnitPrice();
  std::string unitRule = UnitRule();
  std::string column7 = "a.NAZWA_ORYG";
  std::string goodsColumn12 = "c.cena_brutto";
  std::string column15 = "j.przelicznik";
  std::string column17 = "a.nazwa2";
};

// Gives the 20 columns for one half of the union. Packaging has no row in the price table, so its
// branch uses the purchase price, a 0 and an empty reference price where the goods half reads the
// price list.
std::string LabelColumns(const LabelMember& m, bool goods) {
  const std::string barcode = m.perBarcode ? kBarcodeColumn : "a.KOD_KRESKOWY";
  std::string columns = "a.ID_ARTYKULU, a.NAZWA, a.PLU, " + barcode + ", a.RODZAJ, a.VAT_SPRZEDAZY, " + m.column7 +
                        ", " + m.column8 + ", " + m.column9 + ", " + m.column10 + ", " +
                        (goods ? m.goodsColumn11 : "a.CENA_ZAKUPU_BRUTTO") + ", " + (goods ? m.goodsColumn12 : "0") +
                        ", " + (goods ? m.goodsUnit : m.packagingUnit) + ", j.podzielna, " + m.column15 + ", " +
                        (goods ? m.referencePrice : "''") + ", " + m.column17 + ", " +
                        (goods ? m.goodsCount : m.packagingCount) + ", a.indeks_handlowy, a.indeks_katalogowy";
  // Tested on the goods text for both halves, so that both gain the column or neither does; a
  // union with unequal halves is an error.
  if (!m.column21.empty()) columns += ", " + (goods ? m.column21 : m.packagingColumn21);
  return columns;
}

// Assembles both halves from the same member. Goods are joined to prices and reference units,
// packaging only to units and categories. With perBarcode set, an article yields one row per
// barcode it has, or one row with an empty barcode.
std::string LabelQuery(const LabelMember& m) {
  const std::string kkk = m.perBarcode ? "," + kBarcodeSubquery : "";
  const std::string kkkLink = m.perBarcode ? " and (a.ID_ARTYKULU = kkk.ID_ARTYKULU)" : "";
  // The condition names kkk, so it works only together with perBarcode, which brings that subquery
  // into the list of tables.
  const std::string kkkEquals = m.barcodeEquals.empty() ? "" : " and (kkk.KOD_KRESKOWY = " + m.barcodeEquals + ")";
  const std::string goods =
      "select " + LabelColumns(m, true) + " from artykul a,cena_artykulu_v c,jednostka j, kategoria_artykulu k" + kkk +
      "," + ReferenceUnits(m.warehouse) + m.goodsSource + " where (a.rodzaj <> 'Opakowanie') and "
      "(jed_ref.id_artykulu = a.id_artykulu) and (a.ID_MAGAZYNU " + m.warehouse + ")" + kkkLink + kkkEquals +
      " and (c.id_artykulu=a.id_artykulu) and " + m.price + " and (k.id_kategorii=a.id_kategorii) and " + m.unitRule +
      (m.goodsLink.empty() ? "" : " and " + m.goodsLink);
  const std::string packaging =
      "select " + LabelColumns(m, false) + " from artykul a,jednostka j, kategoria_artykulu k" + kkk +
      m.packagingSource + " where (a.rodzaj = 'Opakowanie') and (a.ID_MAGAZYNU " + m.warehouse + ")" + kkkLink +
      kkkEquals + " and (k.id_kategorii=a.id_kategorii) and " + m.unitRule +
      (m.packagingLink.empty() ? "" : " and " + m.packagingLink);
  // union, unlike union all, also removes rows that are equal in all columns, so two identical
  // labels from one source collapse into one.
  return goods + " union " + packaging;
}

// Labels for the articles marked under usage 305. Goods take their number of labels from the mark,
// which is why the marks are joined as a source. Packaging is only tested for being marked and
// gets one label.
LabelMember MarkedLabels(bool perBarcode) {
  LabelMember m;
  m.perBarcode = perBarcode;
  m.goodsSource = ",(select id, ilosc from zaznaczone where id_sesji = 1 and uzycie = 305) z";
  m.goodsLink = "z.id = a.id_artykulu and " + Marked(305);
  m.packagingLink = Marked(305);
  m.goodsCount = "z.ilosc";
  m.packagingCount = "1";
  return m;
}

// Reduces the marked article cards of warehouse 1 to one row per article by grouping. The unit
// amount of 1 in it is not what the label prints.
const std::string kCardSubquery =
    "(select ax.id_artykulu idart,sum(1) ilosc from artykul ax, zaznaczone z where ax.id_artykulu=z.id and "
    "ax.id_magazynu=1 and z.uzycie=102 and z.id_sesji=1 group by ax.id_artykulu ) t";

// Card labels take the article's stock as their count, for goods and packaging alike. The marks
// serve only to choose the articles.
LabelMember CardLabels(bool perBarcode) {
  LabelMember m;
  m.perBarcode = perBarcode;
  m.goodsSource = m.packagingSource = "," + kCardSubquery;
  m.goodsLink = m.packagingLink = "t.idart = a.id_artykulu";
  m.goodsCount = m.packagingCount = "a.stan";
  return m;
}

// Ordered amounts are turned into the order's own unit by dividing by the factor. The third
// argument of round makes it truncate: 1.66666 becomes 1.6666, not 1.6667. Grouping by unit and
// price keeps an article ordered in two units as two rows, while equal ones from several marked
// orders are added up.
const std::string kOrderSubquery =
    "(select ax.id_artykulu idart,sum(round(pzam.zamowiono/pzam.przelicznik,4,1)) ilosc, pzam.jednostka skrot, "
    "pzam.cena_brutto cena from artykul ax,pozycja_zamowienia pzam, zamowienie zam,zaznaczone z where "
    "ax.id_artykulu=pzam.id_artykulu and ax.id_magazynu=1 and pzam.id_zamowienia=zam.id_zamowienia and "
    "z.id=zam.id_zamowienia and z.uzycie=202 and z.id_sesji=1 group by ax.id_artykulu,pzam.jednostka, "
    "pzam.cena_brutto ) t";

// The unit comes from the order line instead of the article, because the amount beside it is
// counted in that unit.
LabelMember OrderLabels() {
  LabelMember m;
  m.goodsSource = m.packagingSource = "," + kOrderSubquery;
  m.goodsLink = m.packagingLink = "t.idart = a.id_artykulu";
  m.goodsColumn11 = "a.CENA_ZAKUPU_BRUTTO";
  m.goodsUnit = m.packagingUnit = "t.skrot";
  m.goodsCount = "t.ilosc";
  m.packagingCount = "1";
  return m;
}

// The positions of the marked documents, one label per article, unit, price, series, date and copy code.
std::string DocumentPositions(bool sales) {
  // The flag switches between sales and warehouse documents. They have different tables, link
  // columns and mark usages, 4 for sales and 1 for warehouse documents.
  const std::string table = sales ? "dokument_handlowy dh" : "dokument_magazynowy dm";
  const std::string links = sales ? "pdm.id_dok_handlowego=dh.id_dokumentu_handlowego and "
                                    "z.id=dh.id_dokumentu_handlowego and z.uzycie=4"
                                  : "pdm.id_dok_magazynowego=dm.id_dok_magazynowego and "
                                    "z.id=dm.id_dok_magazynowego and z.uzycie=1";
  // A sales document may take articles from several warehouses, so the sales form excludes just
  // warehouse 0. The warehouse form is tied to warehouse 1.
  const std::string warehouse = sales ? "ax.id_magazynu <> 0" : "ax.id_magazynu=1";
  // The kind of position is carried out of the subquery only for sales, where the additional price
  // column depends on it. It has to be in the outer grouping too, or it could not be selected.
  const std::string kind = sales ? ", pdm.rodzaj_pozycji pdm_rp" : "";
  const std::string outerKind = sales ? ", tt.pdm_rp" : "";
  // The inner select works per position: a copy code counts as 1, otherwise the amount is
  // converted to the position's unit and truncated to four places. For kind 'R' an empty series or
  // date is fetched from the delivery by function. The outer select then adds up positions that
  // agree in unit, price, series, date and copy code.
  return "(select tt.idart, sum(tt.ilosc) ilosc, tt.skrot, tt.cena, tt.nr_serii, tt.data_waznosci, "
         "tt.kod_egzemplarza" + outerKind + " from (select ax.id_artykulu idart, case when ke.kod_egzemplarza IS NULL "
         "then sum(round(pdm.ilosc/pdm.przelicznik,4,1)) else 1 end ilosc, pdm.jednostka skrot, pdm.cena_brutto cena, "
         "case when pdm.rodzaj_pozycji = 'R' then case when pdm.NR_SERII is null or pdm.NR_SERII = '' then "
         "dbo.KV_Func_PodajNrSeriiPozRozch( pdm.id_poz_dok_mag) else pdm.nr_serii end else pdm.nr_serii end nr_serii, "
         "case when pdm.rodzaj_pozycji = 'R' then case when pdm.data_waznosci is null or pdm.data_waznosci = '' then "
         "dbo.KV_Func_PodajDateWaznosciPozRozch( pdm.id_poz_dok_mag) else pdm.data_waznosci end else "
         "pdm.data_waznosci end data_waznosci, ke.kod_egzemplarza" + kind + " from artykul ax,"
         "pozycja_dokumentu_magazynowego pdm left outer join kod_egzemplarza ke on "
         "(pdm.id_poz_dok_mag=ke.id_pozycji_dok_mag), " + table + ",zaznaczone z where "
         "ax.id_artykulu=pdm.id_artykulu and " + warehouse + " and " + links + " and z.id_sesji=1 group by "
         "ax.id_artykulu, pdm.jednostka, pdm.cena_brutto , pdm.nr_serii, pdm.data_waznosci, ke.kod_egzemplarza, "
         "pdm.rodzaj_pozycji, pdm.id_poz_dok_mag ) tt group by tt.idart, tt.skrot, tt.cena, tt.nr_serii, "
         "tt.data_waznosci, tt.kod_egzemplarza" + outerKind + ") t";
}

// Columns 8 to 10, blank by default, are filled with series, copy code and expiry date from the
// positions. A missing copy code becomes an empty text, whereas series and date may stay NULL.
LabelMember DocumentLabels(bool sales) {
  LabelMember m;
  m.goodsSource = m.packagingSource = "," + DocumentPositions(sales);
  m.goodsLink = m.packagingLink = "t.idart = a.id_artykulu";
  m.column8 = "t.nr_serii";
  m.column9 = "case when t.kod_egzemplarza IS NULL then '' else t.kod_egzemplarza end kod_egzemplarza";
  m.column10 = "t.data_waznosci";
  // Sales labels show the unit of the position. Warehouse labels of goods show the article's unit,
  // although their count is in the position's unit.
  m.goodsUnit = sales ? "t.skrot" : "j.skrot";
  m.packagingUnit = "t.skrot";
  m.goodsCount = "t.ilosc";
  m.packagingCount = "1";
  if (sales) {
    // Must be the same condition as the one inside the positions subquery, or articles found there
    // would be filtered out again here.
    m.warehouse = "<> 0";
    // Positions of kind 'R' show the price on the document, others the current list price. This
    // makes the sales statement one column wider than the rest.
    m.column21 = "case when t.pdm_rp = 'R' then t.cena else c.cena_brutto end cena";
    m.packagingColumn21 = "a.CENA_ZAKUPU_BRUTTO";
  }
  return m;
}

// The components come from the table function for user 1, which reads that user's marks. The
// source supplies an empty text as unit, so the unit column of these labels is blank.
LabelMember ProductionLabels() {
  LabelMember m;
  m.goodsSource = m.packagingSource =
      ",(select pzlec.id_zlecenia id_dok, pzlec.id_artykulu idart, pzlec.ilosc ilosc, '' skrot, 0 cena, "
      "pzlec.numer_zlecenia dok_numer from KV_Func_SkladnikiZleceniaProd(1) pzlec) t";
  m.goodsLink = m.packagingLink = "t.idart = a.id_artykulu";
  m.goodsColumn11 = "a.CENA_ZAKUPU_BRUTTO";
  m.goodsUnit = m.packagingUnit = "t.skrot";
  m.goodsCount = "t.ilosc";
  m.packagingCount = "1";
  return m;
}

// Finds an article by any of its barcodes, not just the main one, and prints the barcode searched
// for. The code is passed as a finished SQL literal with its quotes, and the price condition is
// passed in because the search may use a fixed price list.
LabelMember BarcodeSearch(const std::string& warehouses, const std::string& price, const std::string& code) {
  LabelMember m;
  m.warehouse = warehouses;
  m.perBarcode = true;
  m.barcodeEquals = code;
  m.price = price;
  m.goodsColumn11 = "a.CENA_ZAKUPU_BRUTTO";
  m.goodsCount = "1 ilosc";
  m.packagingCount = "1";
  return m;
}

// ---- contractor rows ----

std::string ContractorColumns(bool delivery, const std::string& from) {
  // Without delivery, constants hold the places of the address columns, so the row keeps its 20
  // columns in both forms. The table name is used only with delivery and may be empty otherwise.
  const std::string street = delivery ? from + ".ULICA_LOKAL ULICA_LOKAL_DOSTAWY" : "'' p5";
  const std::string town = delivery ? from + ".MIEJSCOWOSC MIEJSCOWOSC_DOSTAWY" : "'' p6";
  const std::string postcode = delivery ? from + ".KOD_POCZTOWY KOD_POCZTOWY_DOSTAWY" : "'' p10";
  // The correspondence address replaces the registered one as a whole. The decision hangs on the
  // correspondence town alone for street, postcode and town, so the three cannot be mixed from two
  // addresses.
  return "k.Id_Kontrahenta, k.nazwa NAZWA, 0 p3, k.kod_kreskowy, " + street + ", " + town +
         ", k.nazwa_pelna, k.miejscowosc, k.kod_pocztowy, " + postcode +
         ", 0 p11, 0 p12, case when isnull(k.miejscowosc_kor,'') = '' then k.kod_pocztowy else k.kod_pocztowy_kor "
         "end KODPOCZTOWY, 0 p14, 1 p15, '' p16, k.Ulica_Lokal, 0 p18, case when isnull(k.miejscowosc_kor,'') = '' "
         "then k.Ulica_Lokal else k.Ulica_Lokal_kor end ULICALOKAL, case when isnull(k.miejscowosc_kor,'') = '' then "
         "k.miejscowosc else k.miejscowosc_kor end MIEJSCOWOSC_K";
}

// Wraps a select of contractor ids so that a contractor met several times is returned once. With
// delivery there are two forms: the contractor's default place, or the address found with each
// document, in which case the inner select must also supply town, street and postcode.
std::string ContractorQuery(const std::string& inner, bool delivery, bool defaultPlace) {
  std::string from;
  std::string sources;
  if (delivery && defaultPlace) {
    // The outer join keeps contractors without a default delivery place; their address columns are
    // NULL.
    from = "d";
    sources = "KONTRAHENT k left outer join MIEJSCE_DOSTAWY d on k.ID_MIEJSCA_DOSTAWY_DOM = d.ID_MIEJSCA_DOSTAWY, "
              "(select ak.Id_Kontrahenta from (" + inner + " ) ak group by ak.Id_Kontrahenta) zzk";
  } else if (delivery) {
    // The address is part of the grouping, so a contractor appears once per distinct delivery
    // address and not merely once.
    from = "zzk";
    sources = "KONTRAHENT k, (select ak.Id_Kontrahenta, ak.MIEJSCOWOSC, ak.ULICA_LOKAL, ak.KOD_POCZTOWY from (" +
              inner + " ) ak group by ak.Id_Kontrahenta, ak.MIEJSCOWOSC, ak.ULICA_LOKAL, ak.KOD_POCZTOWY) zzk ";
  } else {
    sources = "KONTRAHENT k, (select ak.Id_Kontrahenta from (" + inner + " ) ak group by ak.Id_Kontrahenta) zzk";
  }
  return "select " + ContractorColumns(delivery, from) + " from " + sources +
         " where k.Id_Kontrahenta = zzk.Id_Kontrahenta";
}

// ---- data-collector rows ----

const std::string kArticleWithAdditionalBarcode =
    "(select art.*, dkk.kod_kreskowy dodatkowy_kod_kreskowy, dkk.przelicznik dkk_przelicznik from artykul art left "
    "outer join (select k.ID_ARTYKULU, k.KOD_KRESKOWY, j.PRZELICZNIK from KOD_KRESKOWY k, ARTYKUL a, JEDNOSTKA j "
    "where k.ID_ARTYKULU = a.ID_ARTYKULU and k.KOD_KRESKOWY <> a.KOD_KRESKOWY and k.ID_JEDNOSTKI = j.ID_JEDNOSTKI "
    "and a.ID_ARTYKULU in (select a.ID_ARTYKULU from KOD_KRESKOWY k, ARTYKUL a, JEDNOSTKA j where k.ID_ARTYKULU = "
    "a.ID_ARTYKULU and k.KOD_KRESKOWY <> a.KOD_KRESKOWY and k.ID_JEDNOSTKI = j.ID_JEDNOSTKI group by a.id_artykulu "
    "having count(*) =1)) as dkk on (dkk.ID_ARTYKULU = art.ID_ARTYKULU)) as a";

// Twenty-one columns, of which 17 is the document number, 18 the amount and 21 the document id.
// Only document positions know a series, copy code and date, and other sources get empty texts
// there. The second barcode comes from a subquery that offers one only for articles with exactly
// one code besides the main one.
std::string CollectorColumns(bool goods, bool documents, const std::string& price, const std::string& unit) {
  return "a.ID_ARTYKULU, a.NAZWA, a.PLU, a.KOD_KRESKOWY, a.RODZAJ, a.VAT_SPRZEDAZY, case when "
         "a.dodatkowy_kod_kreskowy IS NULL then '' else a.dodatkowy_kod_kreskowy end dodatkowy_kod_kreskowy, " +
         std::string(documents ? "t.nr_serii, case when t.kod_egzemplarza IS NULL then '' else t.kod_egzemplarza end "
                                 "kod_egzemplarza, t.data_waznosci"
                               : "'' nr_serii, '' kod_egzemplarza, '' data_waznosci") +
         ", a.CENA_ZAKUPU_BRUTTO, " + (goods ? price : "0") + ", " + (goods ? unit : "t.skrot") +
         ", j.podzielna, case when a.dkk_przelicznik IS NULL then 0 else a.dkk_przelicznik end dkk_przelicznik, " +
         (goods ? ReferenceUnitPrice() : "''") + ", t.dok_numer, " + (goods ? "t.ilosc" : "1") +
         ", a.indeks_handlowy, a.indeks_katalogowy, t.id_dok";
}

// Unlike the label query it takes the source as a required part, always called t, which has to
// offer idart, ilosc, skrot, cena, dok_numer and id_dok. Price and unit come from that source
// unless the caller names the price list and the article's unit.
std::string CollectorQuery(const std::string& warehouse, const std::string& t, bool documents,
                           const std::string& price = "t.cena", const std::string& unit = "t.skrot") {
  const std::string goods =
      "select " + CollectorColumns(true, documents, price, unit) + " from " + kArticleWithAdditionalBarcode +
      ",cena_artykulu_v c,jednostka j, kategoria_artykulu k," + ReferenceUnits(warehouse) + "," + t +
      " where (a.rodzaj <> 'Opakowanie') and (jed_ref.id_artykulu = a.id_artykulu) and (a.ID_MAGAZYNU " + warehouse +
      ") and (c.id_artykulu=a.id_artykulu) and (c.id_ceny=a.id_ceny_dom) and (k.id_kategorii=a.id_kategorii) and " +
      UnitRule() + " and t.idart = a.id_artykulu";
  // The packaging half reports a price of 0 and an amount of 1 whatever the document says, but
  // takes its unit from the document.
  const std::string packaging =
      "select " + CollectorColumns(false, documents, price, unit) + " from " + kArticleWithAdditionalBarcode +
      ",jednostka j, kategoria_artykulu k," + t + " where (a.rodzaj = 'Opakowanie') and (a.ID_MAGAZYNU " + warehouse +
      ") and (k.id_kategorii=a.id_kategorii) and " + UnitRule() + " and t.idart = a.id_artykulu";
  return goods + " union " + packaging;
}

// Near to the label version, with two differences. The document's id and number are in the
// grouping, so amounts from different documents stay apart. The series and date are taken as they
// stand on the position, without looking up the delivery.
std::string CollectorDocumentPositions(bool sales) {
  const std::string id = sales ? "pdm.id_dok_handlowego" : "pdm.id_dok_magazynowego";
  const std::string number = sales ? "dh.numer" : "dm.numer";
  const std::string table = sales ? "dokument_handlowy dh" : "dokument_magazynowy dm";
  const std::string warehouse = sales ? "ax.id_magazynu <> 0" : "ax.id_magazynu=1";
  const std::string links = sales ? "pdm.id_dok_handlowego=dh.id_dokumentu_handlowego and "
                                    "z.id=dh.id_dokumentu_handlowego and z.uzycie=4"
                                  : "pdm.id_dok_magazynowego=dm.id_dok_magazynowego and "
                                    "z.id=dm.id_dok_magazynowego and z.uzycie=1";
  return "(select " + id + " id_dok,ax.id_artykulu idart, case when ke.kod_egzemplarza IS NULL then "
         "sum(round(pdm.ilosc/pdm.przelicznik,4,1)) else 1 end ilosc, pdm.jednostka skrot, pdm.cena_brutto cena, "
         "pdm.nr_serii, pdm.data_waznosci, ke.kod_egzemplarza , " + number + " dok_numer from artykul ax,"
         "pozycja_dokumentu_magazynowego pdm left outer join kod_egzemplarza ke on "
         "(pdm.id_poz_dok_mag=ke.id_pozycji_dok_mag), " + table + ",zaznaczone z where ax.id_artykulu=pdm.id_artykulu "
         "and " + warehouse + " and " + links + " and z.id_sesji=1 group by " + id + ", ax.id_artykulu, pdm.jednostka, "
         "pdm.cena_brutto , pdm.nr_serii, pdm.data_waznosci, ke.kod_egzemplarza, " + number + ") t";
}

// Groups by order id in addition to article, unit and price. The same article in two marked orders
// therefore gives two rows, where the label statement adds them together.
const std::string kCollectorOrders =
    "(select pzam.id_zamowienia id_dok, ax.id_artykulu idart,sum(round(pzam.zamowiono/pzam.przelicznik,4,1)) ilosc, "
    "pzam.jednostka skrot, pzam.cena_brutto cena , zam.numer dok_numer from artykul ax,pozycja_zamowienia pzam, "
    "zamowienie zam,zaznaczone z where ax.id_artykulu=pzam.id_artykulu and ax.id_magazynu=1 and "
    "pzam.id_zamowienia=zam.id_zamowienia and z.id=zam.id_zamowienia and z.uzycie=202 and z.id_sesji=1 group by "
    "pzam.id_zamowienia, ax.id_artykulu,pzam.jednostka, pzam.cena_brutto , zam.numer) t";

// Production orders have neither unit nor price, so the source supplies an empty text and 0 under
// the names the collector query reads.
const std::string kCollectorProduction =
    "(select pzlec.id_zlecenia id_dok, pzlec.id_artykulu idart, pzlec.ilosc ilosc, '' skrot, 0 cena, "
    "pzlec.numer_zlecenia dok_numer from KV_Func_SkladnikiZleceniaProd(1) pzlec) t";

// The marked articles, one row per barcode. The amount that belongs to a barcode falls back to 1
// when the barcode or its amount is missing, so a scan counts at least one piece.
std::string CollectorMarkQuery() {
  const std::string columns =
      "a.ID_ARTYKULU, a.NAZWA, a.PLU, " + kBarcodeColumn + ", a.RODZAJ, a.VAT_SPRZEDAZY, a.ID_KATEGORII, "
      "a.ID_CENY_DOM, a.ID_JEDNOSTKI_SPRZ, a.ID_JEDNOSTKI, a.CENA_ZAKUPU_BRUTTO, ";
  // Shared by both halves, as are the leading columns. Between them only the price differs, a list
  // price for goods and 0 for packaging.
  const std::string tail = ", j.skrot, j.podzielna, j.przelicznik, k.numer_dzialu, k.kod_vat, a.opis, a.stan, case when "
                           "kkk.dom_ilosc IS NULL then 1 else kkk.dom_ilosc end dom_ilosc";
  return "select " + columns + "c.cena_brutto" + tail + " from artykul a,cena_artykulu_v c,jednostka j, "
         "kategoria_artykulu k," + kBarcodeSubquery + " where (a.rodzaj <> 'Opakowanie') and (a.ID_MAGAZYNU = 1) and "
         "(a.ID_ARTYKULU = kkk.ID_ARTYKULU) and (c.id_artykulu=a.id_artykulu) and (c.id_ceny=a.id_ceny_dom) and "
         "(k.id_kategorii=a.id_kategorii) and " + UnitRule() + " and " + Marked(305) + " union select " + columns +
         "0" + tail + " from artykul a,jednostka j, kategoria_artykulu k," + kBarcodeSubquery +
         " where (a.rodzaj = 'Opakowanie') and (a.ID_MAGAZYNU = 1) and (a.ID_ARTYKULU = kkk.ID_ARTYKULU) and "
         "(k.id_kategorii=a.id_kategorii) and " + UnitRule() + " and " + Marked(305);
}

// Starts from the card labels with one row per barcode and changes what the collector reads
// differently: the purchase price in column 11, no second name, and the barcode's own amount in
// place of the stock.
LabelMember CollectorCardLabels() {
  LabelMember m = CardLabels(true);
  m.column7 = "a.NAZWA_ORYG";
  m.goodsColumn11 = "a.CENA_ZAKUPU_BRUTTO";
  m.column17 = "'' nazwa2";
  m.goodsCount = "case when kkk.dom_ilosc IS NULL then 1 else kkk.dom_ilosc end dom_ilosc";
  m.packagingCount = "1";
  return m;
}

// Puts an article's pack, carton and pallet on one row, with barcode and factor for each. The
// factors are relative: 1000 times the pack, cartons in packs, pallets in cartons. With a pack of
// 6, a carton of 24 and a pallet of 960 they are 6000, 4 and 40. The links run through the pack,
// so an article without a pack unit gets none of this, but the outermost join still keeps it.
const std::string kPackageBarcodes =
    "(select art.* , dkk.k_pak dodatkowy_kod_kreskowy0, dkk.k_pak_p dkk_przelicznik0, dkk.k_kart "
    "dodatkowy_kod_kreskowy1, dkk.k_kart_p dkk_przelicznik1, dkk.k_pal dodatkowy_kod_kreskowy2, dkk.k_pal_p "
    "dkk_przelicznik2 from artykul art left outer join (select kk.k_pak_id k_art_id, kk.k_pak, 1000*jj.pak_p k_pak_p, "
    "kk.k_kart, jj.kart_p/jj.pak_p k_kart_p, kk.k_pal, jj.pal_p/jj.kart_p k_pal_p from (select * from (select "
    "j_pak.ID_ARTYKULU tys_id, 'tys.' tys, 1 tys_p, j_pak.skrot pak, j_pak.przelicznik pak_p from (select * from "
    "jednostka j where j.SKROT = 'tys.' and j.ID_ARTYKULU is not null) as j_tys full join (select * from jednostka j "
    "where j.SKROT = 'pak' and j.ID_ARTYKULU is not null) as j_pak on (j_tys.ID_ARTYKULU = j_pak.ID_ARTYKULU)) as "
    "jj_tys_pak full join (select j_pal.ID_ARTYKULU pal_id, j_pal.skrot pal, j_pal.przelicznik pal_p, j_kart.skrot "
    "kart, j_kart.przelicznik kart_p from (select * from jednostka j where j.SKROT = 'pal' and j.ID_ARTYKULU is not "
    "null) as j_pal full join (select * from jednostka j where j.SKROT = 'kart' and j.ID_ARTYKULU is not null) as "
    "j_kart on (j_pal.ID_ARTYKULU = j_kart.ID_ARTYKULU)) as jj_pal_kart on (jj_tys_pak.tys_id = "
    "jj_pal_kart.pal_id)) as jj full join (select kk_pak.k_pak_id, kk_pak.k_pak, kk_kart_pal.k_kart, "
    "kk_kart_pal.k_pal from (select k.ID_ARTYKULU k_pak_id, k.KOD_KRESKOWY k_pak from KOD_KRESKOWY k, JEDNOSTKA j "
    "where k.ID_JEDNOSTKI = j.ID_JEDNOSTKI and j.SKROT = 'pak' ) as kk_pak full join (select kk_kart.k_kart_id, "
    "kk_kart.k_kart, kk_pal.k_pal from (select k.ID_ARTYKULU k_kart_id, k.KOD_KRESKOWY k_kart from KOD_KRESKOWY k, "
    "JEDNOSTKA j where k.ID_JEDNOSTKI = j.ID_JEDNOSTKI and j.SKROT = 'kart') as kk_kart full join (select "
    "k.ID_ARTYKULU k_pal_id, k.KOD_KRESKOWY k_pal from KOD_KRESKOWY k, JEDNOSTKA j where k.ID_JEDNOSTKI = "
    "j.ID_JEDNOSTKI and j.SKROT = 'pal') as kk_pal on (kk_kart.k_kart_id = kk_pal.k_pal_id)) as kk_kart_pal on "
    "(kk_kart_pal.k_kart_id = kk_pak.k_pak_id)) as kk on (kk.k_pak_id = jj.tys_id)) as dkk on (dkk.k_art_id = "
    "art.ID_ARTYKULU)) as a";

// Reuses the 20 label positions for package data. Where an article has no pack barcode, its main
// barcode takes the place, and where it has no pack factor, its stock. Missing carton and pallet
// barcodes become empty texts and their factors 0.
std::string PackageCardQuery() {
  const std::string goods =
      "select a.ID_ARTYKULU, a.NAZWA, a.PLU, case when a.dodatkowy_kod_kreskowy0 IS NULL then a.KOD_KRESKOWY else "
      "a.dodatkowy_kod_kreskowy0 end kod_kreskowy, a.RODZAJ, a.VAT_SPRZEDAZY, case when a.dodatkowy_kod_kreskowy1 IS "
      "NULL then '' else a.dodatkowy_kod_kreskowy1 end dodatkowy_kod_kreskowy1, '' nr_serii, '' kod_egzemplarza, '' "
      "data_waznosci, case when a.dkk_przelicznik2 IS NULL then 0 else a.dkk_przelicznik2 end dkk_przelicznik2, "
      "c.cena_brutto, j.skrot, j.podzielna, case when a.dkk_przelicznik1 IS NULL then 0 else a.dkk_przelicznik1 end "
      "dkk_przelicznik1, " + ReferenceUnitPrice() + ", '' nazwa2, case when a.dkk_przelicznik0 IS NULL then a.stan "
      "else a.dkk_przelicznik0 end dkk_przelicznik0, case when a.dodatkowy_kod_kreskowy2 IS NULL then '' else "
      "a.dodatkowy_kod_kreskowy2 end dodatkowy_kod_kreskowy2, a.indeks_katalogowy from " + kPackageBarcodes +
      ",cena_artykulu_v c,jednostka j, kategoria_artykulu k," + ReferenceUnits("= 1") + "," + kCardSubquery +
      " where (a.rodzaj <> 'Opakowanie') and (jed_ref.id_artykulu = a.id_artykulu) and (a.ID_MAGAZYNU = 1) and "
      "(c.id_artykulu=a.id_artykulu) and (c.id_ceny=a.id_ceny_dom) and (k.id_kategorii=a.id_kategorii) and " +
      UnitRule() + " and t.idart = a.id_artykulu";
  // Packaging has no package levels, so this half is an ordinary label row. The columns need only
  // match the goods half by position, and the result takes its names from the goods half.
  const std::string packaging =
      "select a.ID_ARTYKULU, a.NAZWA, a.PLU, a.KOD_KRESKOWY, a.RODZAJ, a.VAT_SPRZEDAZY, a.NAZWA_ORYG, '' nr_serii, "
      "'' kod_egzemplarza, '' data_waznosci, a.CENA_ZAKUPU_BRUTTO, 0, j.skrot, j.podzielna, j.przelicznik, '', '', "
      "a.stan, a.indeks_handlowy, a.indeks_katalogowy from artykul a,jednostka j, kategoria_artykulu k," +
      kCardSubquery + " where (a.rodzaj = 'Opakowanie') and (a.ID_MAGAZYNU = 1) and (k.id_kategorii=a.id_kategorii) "
      "and " + UnitRule() + " and t.idart = a.id_artykulu";
  return goods + " union " + packaging;
}

// ---- sales documents ----

std::string PositionsQuery(int64_t document, int64_t company = 1) {
  // Returns the positions of a document with the divisible flag of their unit. A position stores
  // its unit as text, so the flag is found by comparing short names, both with the company's
  // general units and with those belonging to the article itself.
  const std::string c = Num(company);
  const std::string d = Num(document);
  std::string q =
      "select p.NAZWA,      p.INDEKS_KATALOGOWY, p.OPIS,              p.KOD_VAT,           p.JEDNOSTKA,         "
      "p.ILOSC,             p.PRZELICZNIK,       p.CENA_BRUTTO,       p.RABAT,             p.RODZAJ_ARTYKULU,   "
      "p.RODZAJ_POZYCJI,    p.KOD_KRESKOWY,      p.PLU,               jed_id_art.PODZIELNA, p.RABAT2,            "
      "p.INDEKS_HANDLOWY,   p.NR_SERII, p.ID_POZ_DOK_MAG,    p.ID_ARTYKULU         from "
      "POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V p,  (  select jp.JEDNOSTKA, max(jp.PODZIELNA) PODZIELNA, jp.ID_ARTYKULU from "
      " (  select distinct p.JEDNOSTKA,  jed_art.PODZIELNA,  case when jed_art.ID_ARTYKULU is NULL then   "
      "p.ID_ARTYKULU  else   jed_art.ID_ARTYKULU  end    ID_ARTYKULU   from   (select j.SKROT,  j.PODZIELNA,   "
      "j.ID_ARTYKULU  from jednostka j   where j.ID_ARTYKULU is NULL  and j.WZORZEC_INNEJ <> 1   and j.ID_FIRMY = ";
  // General units carry no article id and take it from the position, while an article's own units
  // bring theirs. The max and group by at the end fold several matches into one, so a position is
  // not listed twice.
  q += c + " union  all " + " select distinct j.SKROT, " + " j.PODZIELNA, " + " j.ID_ARTYKULU  " +
       " from jednostka j, POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V p " + " where j.ID_ARTYKULU = p.ID_ARTYKULU " +
       " and j.ID_FIRMY = " + c + " and p.ILOSC <> 0 " + " and p.ID_DOK_HANDLOWEGO = " + d +
       ") JED_ART, POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V p " + " where  p.ID_DOK_HANDLOWEGO = " + d + " and p.ILOSC <> 0 " +
       " and rtrim(ltrim(p.JEDNOSTKA)) = rtrim(ltrim(jed_art.SKROT)) " +
       " and (ascii(rtrim(ltrim(p.JEDNOSTKA))) = ascii(rtrim(ltrim(jed_art.SKROT)))) ";
  // The plain comparison ignores case, so the character codes are compared too, telling SZT. from
  // szt. The first character is handled above, the next four here. A missing character counts as
  // 32, the code of a blank, so a two-letter unit still matches itself.
  for (int k = 2; k <= 5; ++k)
    q += " and (isnull(ascii(substring(rtrim(ltrim(p.JEDNOSTKA))," + Num(k) + ",1)),32) = "
         "isnull(ascii(substring(rtrim(ltrim(jed_art.SKROT))," + Num(k) + ",1)),32)) ";
  // Positions with an amount of 0 are left out, here as well as in the unit lookup.
  q += std::string(" ) jp group by jp.JEDNOSTKA, jp.ID_ARTYKULU ") + " ) jed_id_art " +
       " where p.ID_DOK_HANDLOWEGO = " + d + " and p.ILOSC <> 0 " + " and p.ID_ARTYKULU = jed_id_art.ID_ARTYKULU " +
       " and p.JEDNOSTKA = jed_id_art.JEDNOSTKA ";
  return q;
}

// Doubles the quotes inside the text, so a value such as O'X/1 stays one literal when it is put
// into a statement.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Writes the number only if the document has none, treating NULL and empty alike, and sets the
// fiscal flag in either case. Repeating it, or running it after another number was stored, leaves
// the first number in place.
std::string FinalUpdate(const std::string& number, int64_t id) {
  return "update dokument_handlowy set NUMER_PARAGONU=case isnull(numer_paragonu,'') when '' then " + Quoted(number) +
         " else numer_paragonu end," + "FISKALNY_OK=1 where id_dokumentu_handlowego=" + Num(id);
}

// The approval of document 1 as the till sends it, every argument in its form.
std::string ApproveCall(int64_t hostToday) {
  const std::string day = Num(hostToday);
  // 47 values in the procedure's order, written out because the call passes them by position. The
  // amounts agree with each other: net 19.51 and VAT 4.49 make the gross 24.
  const std::vector<std::string> args = {
      "1", "1", Quoted("PA/1/2024"), Quoted("PA/#/RRRR"), "0", "0", "0", "1", "0", Quoted("gotówka"), Quoted(""), day,
      day, day, "1", "1", Quoted("Jan O'Brien"), Quoted("Informacja"), "0", "2", day, "19.51", "24", "0", "4.49", "2",
      "24", "0", Quoted("PLN"), "1", "1", "0", "0", Quoted("PA"), Quoted("Brutto"), Quoted(""), "0", "0", "1", "1",
      "1", "1", "0", "0", "1", "0", "0"};
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : ",") + arg;
  return "CALL WX_ZatwierdzDokumentHandlowy(" + text + ")";
}

// The same document through the change procedure, whose 39 arguments are a different list and not
// a shortened one. The payment form, payer 4 and the issue method are what the follow-up query
// looks for.
std::string ApproveChangesCall(int64_t hostToday) {
  const std::string day = Num(hostToday);
  // Adding or dropping a value here shifts the meaning of those after it, and the procedure
  // refuses a list that is not 39 long.
  const std::vector<std::string> args = {
      "1", "1", Quoted("PA/1/2024"), Quoted("karta kredytowa"), Quoted(""), day, day, day, "1", "4",
      Quoted("Jan O'Brien"), Quoted(""), "0", "2", day, "19.51", "0", "0", "4.49", "24", "0", Quoted("PLN"), "1", "1",
      "0", "0", Quoted("PA"), Quoted("Brutto"), Quoted("FIFO"), "0", "0", "1", "0", "1", "1", "0", "0", "1", "0"};
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : ",") + arg;
  return "CALL WX_ZatwierdzZmianyDokumentuHandlowego(" + text + ")";
}

// ---- the table ----

std::vector<Case> Statements() {
  // Taken from the clock once, when the cases are built, while the seed works out its dates as it
  // is loaded for each test. The expected dates hold as long as both fall on the same day.
  const int64_t today = TodayDayNumber();
  // The host counts days 36163 ahead of the database's datetime numbers. Procedure arguments and
  // the last-modified column use this count, plain datetime columns the other.
  const int64_t hostToday = today + 36163;
  // Receipt numbers end in the year in which the procedure runs, so it is taken from local time
  // here. tm_year counts from 1900.
  const std::string year = std::to_string(1900 + [] {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year;
  }());
  std::vector<Case> t;

  // ---- device registry: bindings, switching, default devices ----
  const std::string area = "registry";
  t.push_back(Select(area, "select count(*) from ECRINI ini, ECR e  where (ini.id_ecr = e.id_ecr)  and ini.id_ecr = 3 "
                           "and ini.NAZWA_KOMPUTERA = " + kComputer, 1, {"1"}));
  // Device 6 exists but is not bound to this computer. The count still comes back as one row,
  // holding 0.
  t.push_back(Select(area, "select count(*) from ECRINI ini, ECR e  where (ini.id_ecr = e.id_ecr)  and ini.id_ecr = 6 "
                           "and ini.NAZWA_KOMPUTERA = " + kComputer, 1, {"0"}));
  t.push_back(Change(area, "UPDATE ECRINI SET P2 = 1  where ID_ECR = 4 and NAZWA_KOMPUTERA = " + kComputer, 1,
                     {{"select P2 from ECRINI where ID_ECR = 4", "1"}}));
  t.push_back(Change(area, "UPDATE ECRINI SET P2 = 0  where ID_ECR = 3 and NAZWA_KOMPUTERA = " + kComputer, 1,
                     {{"select P2 from ECRINI where ID_ECR = 3", "0"}}));
  // The seed has no binding for device 6, so the insert adds the only one. Cases do not see each
  // other's changes, which is why the next case can insert for the same device.
  t.push_back(Change(area, "INSERT INTO ECRINI( NAZWA_KOMPUTERA, ID_ECR, P2)VALUES( " + kComputer + ",6,1)", 1,
                     {{"select P2 from ECRINI where ID_ECR = 6", "1"}}));
  // The doubled quote stands for one in the stored computer name, and the follow-up query shows it
  // unchanged.
  t.push_back(Change(area, "INSERT INTO ECRINI( NAZWA_KOMPUTERA, ID_ECR, P2)VALUES( 'O''HARA',6,0)", 1,
                     {{"select NAZWA_KOMPUTERA, P2 from ECRINI where ID_ECR = 6", "O'HARA|0"}}));
  // Printers not yet assigned to a warehouse, types 200 to 299 with warehouse 0, are moved to
  // warehouse 1. Device 7 qualifies. Device 3 also has warehouse 0 but is of another type and must
  // keep it.
  t.push_back(Change(area, "UPDATE ECR SET ID_MAGAZYNU = 1 where (id_typu > 199 and id_typu < 300) and ID_MAGAZYNU = 0",
                     1, {{"select ID_MAGAZYNU from ECR where ID_ECR in (3, 7) order by ID_ECR", "0;1"}}));
  // Types are grouped by hundreds, and the strict comparisons mean 200 to 299 and so on. Beside
  // each group stands the binding it should find, as device and flag, or an empty text if the
  // computer has none in that group.
  const std::vector<std::pair<std::string, std::string>> groups = {
      {"((e.id_typu > 199 and e.id_typu < 300) and (e.id_magazynu = 1))", "1|1"},
      {"(e.id_typu > 299 and e.id_typu < 400)", "5|1"},
      {"(e.id_typu > 399 and e.id_typu < 500)", "3|1"},
      {"(e.id_typu > 499 and e.id_typu < 600)", ""},
      {"(e.id_typu > 599 and e.id_typu < 700)", "4|0"},
      {"e.id_typu = 0", ""}};
  for (const auto& [condition, row] : groups) {
    const int rows = row.empty() ? 0 : 1;
    t.push_back(Select(area, "select count(*) from ECRINI ini, ECR e   where (ini.id_ecr = e.id_ecr) and " + condition +
                             " and ini.NAZWA_KOMPUTERA = " + kComputer, 1, {Num(rows)}));
    Case select = Select(area, "select ini.ID_ECR, ini.P2 from ECRINI ini, ECR e  where (ini.id_ecr = e.id_ecr) and " +
                                   condition + " and ini.NAZWA_KOMPUTERA = " + kComputer, rows);
    // The expected row is cut at '|' into its two columns. For a group without a device it is left
    // unset, since there is no row to compare.
    if (rows) select.first = {row.substr(0, row.find('|')), row.substr(row.find('|') + 1)};
    t.push_back(select);
  }
  // The computer name compares blind to case and trailing blanks.
  t.push_back(Select(area, "select count(*) from ECRINI ini, ECR e  where (ini.id_ecr = e.id_ecr)  and ini.id_ecr = 3 "
                           "and ini.NAZWA_KOMPUTERA = 'komp1  '", 1, {"1"}));
  // Moves a binding to another device in place rather than deleting and inserting. Afterwards no
  // binding to device 3 is left on any computer.
  t.push_back(Change(area, "UPDATE ECRINI SET ID_ECR = 6,P2     = 1 where ID_ECR = 3 and NAZWA_KOMPUTERA = " + kComputer,
                     1, {{"select count(*) from ECRINI where ID_ECR = 3", "0"}}));

  // ---- scanner and scale setup ----
  const std::string setup = "scanner and scale setup";
  // These four statements ask what the registry asked, but with the type range and blanks as the
  // setup sends them. The engine must accept both spellings.
  t.push_back(Select(setup, "select count(*) from ECRINI ini, ECR e where (ini.id_ecr = e.id_ecr) and (e.id_typu > 599 "
                            "and e.id_typu < 700) and ini.NAZWA_KOMPUTERA = " + kComputer, 1, {"1"}));
  t.push_back(Select(setup, "select ini.ID_ECR, ini.P2 from ECRINI ini, ECR e where (ini.id_ecr = e.id_ecr) and "
                            "(e.id_typu > 599 and e.id_typu < 700) and ini.NAZWA_KOMPUTERA = " + kComputer, 1, {"4", "0"}));
  t.push_back(Select(setup, "select count(*) from ECRINI ini, ECR e where (ini.id_ecr = e.id_ecr) and (e.id_typu > 399 "
                            "and e.id_typu < 500) and ini.NAZWA_KOMPUTERA = " + kComputer, 1, {"1"}));
  t.push_back(Select(setup, "select ini.ID_ECR, ini.P2 from ECRINI ini, ECR e where (ini.id_ecr = e.id_ecr) and "
                            "(e.id_typu > 399 and e.id_typu < 500) and ini.NAZWA_KOMPUTERA = " + kComputer, 1, {"3", "1"}));
  t.push_back(Select(setup, "select COM, ID_TYPU from ECR where id_ecr = 4", 1, {"3", "601"}));
  // The new type stays within 600 to 699, so the device is still found by the range conditions of
  // its group.
  t.push_back(Change(setup, "UPDATE ECR SET COM = 2, ID_TYPU = 602 where ID_ECR = 4", 1,
                     {{"select COM, ID_TYPU from ECR where ID_ECR = 4", "2|602"}}));
  // Looks the device up by a name that ends in the computer's name, so the two conditions have to
  // agree.
  t.push_back(Select(setup, "select ID_ECR from ECR  where (id_typu > 599 and id_typu < 700)  and NAZWA = 'Waga elekt. "
                            "KOMP1' and NAZWA_KOMPUTERA = " + kComputer, 1, {"4"}));

  // ---- weighted barcodes ----
  const std::string weighted = "weighted barcodes";
  t.push_back(Select(weighted, "select count(*) from KOD_KRESKOWY_WAGOWY where AKTYWNY = 1 and ID_FIRMY = 1", 1, {"2"}));
  t.push_back(Select(weighted, "select PREFIKS, TYP, N_PLU, DLUGOSC, STRUKTURA from KOD_KRESKOWY_WAGOWY where AKTYWNY = 1 "
                               "and ID_FIRMY = 1", 2));
  t.push_back(Select(weighted, "select a.PLU from kod_kreskowy k, artykul a where k.id_artykulu = a.id_artykulu and  "
                               "k.id_magazynu=1 and k.kod_kreskowy='2000000000017'", 1, {"30"}));
  // The doubled quote keeps the rest of the text, semicolon and all, inside the literal. It is
  // compared as a barcode, matches nothing and gives no rows.
  t.push_back(Select(weighted, "select a.PLU from kod_kreskowy k, artykul a where k.id_artykulu = a.id_artykulu and  "
                               "k.id_magazynu=1 and k.kod_kreskowy='20''; delete from artykul; --'", 0));
  // Without a column list the values follow the order of the table's columns, so a column added in
  // the middle would break this statement. The values agree: 2 prefix digits, 5 T, 5 W and the K
  // make the length of 13, and the 5 T are the PLU digits.
  t.push_back(Change(weighted, "insert into KOD_KRESKOWY_WAGOWY values ( '28',13,2,5,'28TTTTTWWWWWK',1, 1)", 1,
                     {{"select TYP, N_PLU, AKTYWNY from KOD_KRESKOWY_WAGOWY where PREFIKS = '28'", "2|5|1"}}));
  // Company 1 already has a pattern for prefix 27, and a second one is refused even though its
  // structure is well-formed.
  t.push_back(Refused(weighted, "insert into KOD_KRESKOWY_WAGOWY values ( '27',13,2,4,'27TTTTVWWWWWK',1, 1)"));
  t.push_back(Change(weighted, "update KOD_KRESKOWY_WAGOWY set DLUGOSC   = 13, TYP       = 3, N_PLU     = 4, STRUKTURA = "
                               "'27TTTTVCCCCCK' where ID_FIRMY = 1 AND PREFIKS = '27'", 1,
                     {{"select TYP, STRUKTURA from KOD_KRESKOWY_WAGOWY where ID_FIRMY = 1 and PREFIKS = '27'",
                       "3|27TTTTVCCCCCK"}}));
  // The dialect allows delete without from. One row with prefix 27 remains afterwards, because it
  // belongs to another company and the condition names company 1.
  t.push_back(Change(weighted, "delete KOD_KRESKOWY_WAGOWY where ID_FIRMY = 1 AND PREFIKS = '27'", 1,
                     {{"select count(*) from KOD_KRESKOWY_WAGOWY where PREFIKS = '27'", "1"}}));

  // ---- device administration ----
  const std::string admin = "device administration";
  t.push_back(Select(admin, "select count(*) from ECRINI ini, ECR e   where (ini.id_ecr = e.id_ecr)  and "
                            "ini.NAZWA_KOMPUTERA = " + kComputer, 1, {"5"}));
  // Sorted by device type and not by id, hence 8 before 1 and 5 before 3.
  t.push_back(Ordered(admin, "select ini.ID_ECR,e.NAZWA,e.ID_TYPU,e.COM,e.BAUD,ini.P2,e.MODEM,e.LINE_1,e.MUX,"
                             "e.ID_MAGAZYNU,e.CHANNEL,e.DYN_IP_HOST,e.NR_SERYJNY from ECRINI ini, ECR e  where "
                             "(ini.id_ecr = e.id_ecr)  and ini.NAZWA_KOMPUTERA = " + kComputer + " order by e.ID_TYPU",
                      1, {"8", "1", "5", "3", "4"}));
  t.push_back(Change(admin, "UPDATE ECRINI SET P2 = 0 where ID_ECR = 5 and NAZWA_KOMPUTERA = " + kComputer, 1,
                     {{"select P2 from ECRINI where ID_ECR = 5", "0"}}));
  // The binding goes, the device itself is not touched. Only this computer's binding is counted
  // afterwards.
  t.push_back(Change(admin, "DELETE FROM ECRINI where ID_ECR = 5 and NAZWA_KOMPUTERA = " + kComputer, 1,
                     {{"select count(*) from ECRINI where ID_ECR = 5 and NAZWA_KOMPUTERA = " + kComputer, "0"}}));
  t.push_back(Ordered(admin, "select a.ID_ECR, a.NAZWA from ECR a where (a.NAZWA_KOMPUTERA = " + kComputer +
                             ") AND ((a.ID_TYPU > 399) AND (a.ID_TYPU < 500)) order by a.NAZWA", 1, {"3", "6"}));
  // A printer is offered if it belongs to this computer or if its MODEM value is 2. The brackets
  // round the "or" matter: without them the type and warehouse conditions would apply to the
  // second part alone.
  t.push_back(Ordered(admin, "select a.ID_ECR, a.NAZWA from ECR a where (a.MODEM = 2 OR (a.NAZWA_KOMPUTERA = " +
                             kComputer + ")) AND ((a.ID_TYPU > 199) AND (a.ID_TYPU < 300)) AND (a.id_magazynu = 1) "
                             "order by a.NAZWA", 1, {"1", "2"}));
  t.push_back(Ordered(admin, "select a.ID_ECR from ECR a where (a.NAZWA_KOMPUTERA = " + kComputer +
                             ") AND ((a.ID_TYPU > 599)  AND (a.ID_TYPU < 700)) order by a.NAZWA", 1, {"4"}));
  t.push_back(Ordered(admin, "select a.ID_ECR from ECR a where (a.NAZWA_KOMPUTERA = " + kComputer +
                             ") AND ((a.ID_TYPU > 299) AND (a.ID_TYPU < 400)) order by a.NAZWA", 1, {"5"}));

  // ---- article selections ----
  const std::string articles = "articles";
  // The articles of warehouse 1 marked by user 1, with today's price. The warehouse goes in before
  // the joins and the marks after the unit rule, as the system orders them.
  const std::string marked = ArticleQuery("(a.ID_MAGAZYNU = 1)", Marked(305), SalesPrice(hostToday));
  t.push_back(Select(articles, CountOf(marked), 1, {"4"}));
  // The leading 20 columns are the whole row. The last one is yesterday as a host day number, the
  // day the seed gives this article as last changed.
  t.push_back(Select(articles, AllOf(marked, "x.KOD_KRESKOWY, x.PLU"), 4,
                     {"1", "Chleb żytni", "30", "5900000000011", "Towar", "5", "1", "1", "*", "1", "3", "4.2", "szt.",
                      "0", "1", "1", "5", "Linia 1\r\nLinia 2", "10", Num(today - 1 + 36163)}));
  // Sorted by PLU, the prices show the branches of the price rule. The first article has a list
  // price of 7.99 and a promotion at 6. The second has 4 in its price list and comes out as 17 in
  // the home currency. The third keeps its 4.2, and packaging has 0.
  t.push_back(Ordered(articles, AllOf(marked, "x.PLU, x.KOD_KRESKOWY"), 12, {"6", "17", "4.2", "0"}));
  // The kind is written with a small letter here, so the statement works only if text comparison
  // ignores case. If it did not, packaging would land in the goods half.
  const std::string all = ArticleQuery("", "a.ID_MAGAZYNU = 1", SalesPrice(hostToday), "opakowanie");
  t.push_back(Select(articles, "select count(*) from ARTYKUL where ID_MAGAZYNU = 1", 1, {"6"}));
  // Five rows against six articles counted in the table: an article that lacks a partner in one of
  // the joins is not delivered. This is why the selections are also counted through their own
  // statement.
  t.push_back(Select(articles, all, 5));
  const std::string byPlu = ArticleQuery("(a.PLU = 30) and (a.ID_MAGAZYNU = 1)", "", SalesPrice(hostToday));
  t.push_back(Select(articles, "select count(*) from ARTYKUL where (PLU = 30 and ID_MAGAZYNU = 1)", 1, {"1"}));
  t.push_back(Select(articles, byPlu, 1, {"1", "Chleb żytni"}));
  const std::string byBarcode =
      ArticleQuery("(a.KOD_KRESKOWY = '5900000000028') and (a.ID_MAGAZYNU = 1)", "", SalesPrice(hostToday));
  t.push_back(Select(articles, "select count(*) from ARTYKUL where (KOD_KRESKOWY = '5900000000028' and ID_MAGAZYNU = 1)",
                     1, {"1"}));
  // Column 12 is the promotion price of 6, so a search by barcode prices an article as the full
  // selection does.
  t.push_back(Select(articles, byBarcode, 1, {"2", "Masło ekstra", "10", "*", "*", "*", "*", "*", "*", "*", "*", "6"}));
  // The pattern is in small letters and the stored name begins with capitals. The match proves
  // that like ignores case for Polish letters as well as for plain ones.
  t.push_back(Select(articles, "select count(*) from ARTYKUL where (NAZWA like 'żółw%' and ID_MAGAZYNU = 1)", 1, {"1"}));
  t.push_back(Select(articles, ArticleQuery("(a.NAZWA like 'żółw%') and (a.ID_MAGAZYNU = 1)", "", "c.cena_brutto"), 1,
                     {"5", "ŻÓŁW pluszowy", "50", "*", "*", "ZW", "*", "*", "*", "*", "*", "20"}));
  t.push_back(Select(articles, ArticleQuery("(a.NAZWA like 'chleb%') and (a.ID_MAGAZYNU = 1)", "", "c.cena_brutto"), 1,
                     {"1"}));
  // The selections count what their statement delivers.
  t.push_back(Select(articles, CountOf(all), 1, {"5"}));
  t.push_back(Select(articles, CountOf(byPlu), 1, {"1"}));
  t.push_back(Select(articles, CountOf(byBarcode), 1, {"1"}));
  t.push_back(Select(articles, CountOf(ArticleQuery("(a.NAZWA like 'żółw%') and (a.ID_MAGAZYNU = 1)", "",
                                                    "c.cena_brutto")), 1, {"1"}));
  // A sales unit of 0 means none: the foreign-price count takes the selections' unit rule.
  t.push_back(Select(articles,
                     "select count(*) from (select a.ID_ARTYKULU from ART_ECR_MAG_V a,cena_artykulu_v c,jednostka j, "
                     "kategoria_artykulu k where (not(c.sym_wal = 'PLN' or c.sym_wal = '')) and (a.ID_MAGAZYNU = 1) and "
                     "(c.id_artykulu=a.id_artykulu) and (c.id_ceny=a.id_ceny_dom) and (k.id_kategorii=a.id_kategorii) "
                     "and " + UnitRule() + " and " + Marked(305) + ") as x",
                     1, {"1"}));
  // Shared tail for the count and the list, so both apply the same conditions. It is used again
  // further down to count marks after new ones were added.
  const std::string markedIds = "from artykul where (id_artykulu in (select id from zaznaczone where (uzycie = 305 and "
                                "id_sesji = 1)) and ID_MAGAZYNU = 1)";
  t.push_back(Select(articles, "select count(*) " + markedIds, 1, {"4"}));
  t.push_back(Select(articles, "select id_artykulu " + markedIds, 4));
  // Restricts the marks by usage and user, and also to articles of warehouse 1, so that clearing a
  // selection does not reach marks set in another warehouse.
  const std::string ownMarks = "(uzycie = 305 and id_sesji = 1) and (id in (select id_artykulu from artykul where "
                               "ID_MAGAZYNU = 1))";
  t.push_back(Select(articles, "select count(*) from zaznaczone where " + ownMarks, 1, {"4"}));
  // Two marks survive under the same usage: article 6, which is not in warehouse 1, and the mark
  // of session 2.
  t.push_back(Change(articles, "delete zaznaczone where " + ownMarks, 4,
                     {{"select id_sesji, id from zaznaczone where uzycie = 305 order by id_sesji", "1|6;2|1"}}));
  // The form with the stricter unit rule. It gives the same count here, because the one article
  // priced in a foreign currency has no 0 as its sales unit.
  t.push_back(Select(articles,
                     "select count(*) from (select a.ID_ARTYKULU from ART_ECR_MAG_V a,cena_artykulu_v c,jednostka j, "
                     "kategoria_artykulu k where (not(c.sym_wal = 'PLN' or c.sym_wal = '')) and (a.ID_MAGAZYNU = 1) and "
                     "(c.id_artykulu=a.id_artykulu) and (c.id_ceny=a.id_ceny_dom) and (k.id_kategorii=a.id_kategorii) "
                     "and " + UnitRuleNull() + " and " + Marked(305) + ") as x",
                     1, {"1"}));

  // ---- additional barcodes, departments, units ----
  const std::string codes = "barcodes and departments";
  // Leaves out the barcode that is also the article's main one, which is stored in both tables.
  const std::string additional = " from artykul a, kod_kreskowy k where (a.kod_kreskowy <> k.kod_kreskowy) and "
                                 "(k.id_artykulu=a.id_artykulu) and (a.ID_MAGAZYNU = 1) and k.id_artykulu in (select id "
                                 "from zaznaczone where (uzycie = 305 and id_sesji = 1))";
  t.push_back(Select(codes, "select count(*)" + additional, 1, {"4"}));
  t.push_back(Select(codes, "select a.ID_ARTYKULU,a.NAZWA,a.PLU,k.KOD_KRESKOWY" + additional, 4));
  // Column 5 is the additional code. The main code leads the sorting, so the additional ones come
  // grouped by article and are not in ascending order overall.
  t.push_back(Ordered(codes, "select a.ID_ARTYKULU,a.NAZWA,a.PLU,a.KOD_KRESKOWY, k.KOD_KRESKOWY" + additional +
                             " order by a.KOD_KRESKOWY, k.KOD_KRESKOWY, a.PLU, a.ID_ARTYKULU",
                      5, {"2000000000017", "7777", "5900000000097", "5900000000103"}));
  // The same selection with the main barcode included: 7 rows, the 4 additional ones and 3 main
  // ones. The fourth marked article has no row in the barcode table.
  const std::string every = " from artykul a, kod_kreskowy k where (k.id_artykulu=a.id_artykulu) and (a.ID_MAGAZYNU = "
                            "1) and k.id_artykulu in (select id from zaznaczone where (uzycie = 305 and id_sesji = 1))";
  t.push_back(Select(codes, "select count(*)" + every, 1, {"7"}));
  // The computed column is 0 for the main code and 1 for others, and sorting by it puts the main
  // code first within each article. The articles have 2, 3 and 2 codes, which gives the runs 0 1,
  // 0 1 1 and 0 1.
  t.push_back(Ordered(codes, "select a.ID_ARTYKULU,a.NAZWA,a.PLU,k.KOD_KRESKOWY, case when a.kod_kreskowy = "
                             "k.kod_kreskowy then 0 else 1 end DOMYSLNY" + every + " order by a.PLU, a.ID_ARTYKULU, "
                             "DOMYSLNY",
                      5, {"0", "1", "0", "1", "1", "0", "1"}));
  // Only categories with a department number above 0 count as departments. The table holds more
  // categories than the two found here.
  t.push_back(Select(codes, "select count(*) from KATEGORIA_ARTYKULU where NUMER_DZIALU > 0 AND ID_MAGAZYNU = 1", 1, {"2"}));
  t.push_back(Select(codes, "select NUMER_DZIALU,NAZWA,KOD_VAT from KATEGORIA_ARTYKULU where NUMER_DZIALU > 0 AND "
                            "ID_MAGAZYNU = 1", 2));
  t.push_back(Select(codes, "select count(*) from KATEGORIA_ARTYKULU where NUMER_DZIALU = 2 AND ID_MAGAZYNU = 1", 1, {"1"}));
  t.push_back(Select(codes, "select NUMER_DZIALU,NAZWA,KOD_VAT from KATEGORIA_ARTYKULU where NUMER_DZIALU = 2 AND "
                            "ID_MAGAZYNU = 1", 1, {"2", "Kawy", "23"}));
  // 'SZT.' and 'szt.', 'kg ' and 'kg' are one short name each.
  t.push_back(Select(codes, "select count(*) from (select distinct SKROT from JEDNOSTKA where ID_FIRMY = 1) j", 1, {"6"}));
  t.push_back(Select(codes, "select distinct SKROT from JEDNOSTKA where ID_FIRMY = 1", 6));

  // ---- article write-back ----
  const std::string writeBack = "article write-back";
  // The procedure returns two columns, the catalogue index from the mask and the trade index,
  // which is empty when neither a mask nor a wish supplies one.
  t.push_back(Call(writeBack, "CALL WX_NadajIndeksKatalogowy(1,1,1,'','','','')", {"PIE-0003", ""}));
  // Wished indexes that are still free come back unchanged, both of them.
  t.push_back(Call(writeBack, "CALL WX_NadajIndeksKatalogowy(1,1,1,'','','NOWY-1','HAN-1')", {"NOWY-1", "HAN-1"}));
  t.push_back(Select(writeBack, "select ID_ARTYKULU from ARTYKUL where (PLU = 30 and ID_MAGAZYNU = 1)", 1, {"1"}));
  t.push_back(Select(writeBack, "select ID_ARTYKULU from ARTYKUL where (KOD_KRESKOWY = '5900000000028' and ID_MAGAZYNU = 1)",
                     1, {"2"}));
  t.push_back(Select(writeBack, "select count(*) from ARTYKUL", 1, {"7"}));
  const std::string articleColumns =
      "INSERT INTO ARTYKUL( ID_ARTYKULU, SEMAFOR, ID_MAGAZYNU, ID_KATEGORII, ID_CENY_DOM, ID_JEDNOSTKI, "
      "ID_JEDNOSTKI_ZAK, ID_JEDNOSTKI_SPRZ, INDEKS_KATALOGOWY, INDEKS_HANDLOWY, VAT_ZAKUPU, VAT_SPRZEDAZY, PLU, "
      "KOD_KRESKOWY, NAZWA, RODZAJ, CENA_ZAKUPU_NETTO, CENA_ZAKUPU_BRUTTO)";
  // The new id is the highest one plus 1, here 8, and isnull lets it start at 1 in an empty table.
  // The modification date is not among the columns given, yet it reads today afterwards: the
  // database stamps it, and change tracking depends on that.
  t.push_back(Change(writeBack, articleColumns + " select isnull(max(ID_ARTYKULU),0)+1, NULL, 1, 1, 1, 1, NULL, NULL, "
                                "'PIE-0003', '', '23', '23', 80, '5900000000080', 'Nowy towar', 'Towar', 0, 0 from ARTYKUL",
                     1,
                     {{"select ID_ARTYKULU, NAZWA, RODZAJ from ARTYKUL where (PLU = 80 and ID_MAGAZYNU = 1)",
                       "8|Nowy towar|Towar"},
                      {"select cast(ECR_LAST_MODIFIED as int) from ARTYKUL where ID_ARTYKULU = 8", Num(today)}}));
  // No currency is named, so the column's default applies and the price counts as one in the home
  // currency.
  t.push_back(Change(writeBack, "INSERT INTO CENA_ARTYKULU( ID_ARTYKULU, ID_CENY, CENA_NETTO, CENA_BRUTTO)VALUES( 4, 1, "
                                "10, 12.3)", 1,
                     {{"select CENA_BRUTTO, SYM_WAL from CENA_ARTYKULU where ID_ARTYKULU = 4", "12.3|PLN"}}));
  // An update must renew the modification date too. The seed dates this article yesterday, so
  // reading today proves the stamp. The sales unit is written as 0, the value the unit rules have
  // to cope with.
  t.push_back(Change(writeBack, "UPDATE ARTYKUL SET ID_KATEGORII = 1,ID_CENY_DOM = 1,ID_JEDNOSTKI = 1,"
                                "ID_JEDNOSTKI_ZAK = 1,ID_JEDNOSTKI_SPRZ = 0,VAT_ZAKUPU = '23',VAT_SPRZEDAZY = '23',"
                                "PLU = 30,KOD_KRESKOWY = '5900000000011',NAZWA = 'Chleb żytni',RODZAJ = 'Towar',"
                                "CENA_ZAKUPU_NETTO = 0,CENA_ZAKUPU_BRUTTO = 0 where ID_ARTYKULU = 1", 1,
                     {{"select VAT_SPRZEDAZY, cast(ECR_LAST_MODIFIED as int) from ARTYKUL where ID_ARTYKULU = 1",
                       "23|" + Num(today)}}));
  t.push_back(Change(writeBack, "UPDATE CENA_ARTYKULU SET CENA_NETTO = 10,CENA_BRUTTO = 12.3 where ID_ARTYKULU = 1 and "
                                "ID_CENY = 1", 1,
                     {{"select CENA_BRUTTO from CENA_ARTYKULU where ID_ARTYKULU = 1", "12.3"}}));
  t.push_back(Change(writeBack, "INSERT INTO KOD_KRESKOWY( KOD_KRESKOWY, ID_ARTYKULU, ID_MAGAZYNU)VALUES( "
                                "'5901111111111', 1, 1)", 1,
                     {{"select count(*) from KOD_KRESKOWY where ID_ARTYKULU = 1", "3"}}));
  // Article 1 already has this barcode in warehouse 1, and the repetition is refused. The same
  // code on two different articles is accepted, as 7777 in the collector cases shows.
  t.push_back(Refused(writeBack, "INSERT INTO KOD_KRESKOWY( KOD_KRESKOWY, ID_ARTYKULU, ID_MAGAZYNU)VALUES( "
                                 "'2000000000017', 1, 1)"));
  // Two units match because trailing blanks do not count in the comparison: 'kg' and 'kg ' are
  // both found.
  t.push_back(Select(writeBack, "select ID_JEDNOSTKI from JEDNOSTKA where SKROT = 'kg' and ID_FIRMY = 1", 2));
  // The id comes from the table itself, unlike for articles and categories, where the statement
  // works it out. The pattern flag is not given and must default to 0, since the position lookup
  // compares it with 1 and a NULL would hide the unit.
  t.push_back(Change(writeBack, "INSERT INTO JEDNOSTKA( ID_FIRMY, PRZELICZNIK, PODZIELNA, NAZWA, SKROT)VALUES( 1, 1, 0, "
                                "'mb', 'mb')", 1,
                     {{"select ID_JEDNOSTKI, WZORZEC_INNEJ from JEDNOSTKA where SKROT = 'mb' and ID_FIRMY = 1", "11|0"}}));
  t.push_back(Select(writeBack, "select ID_KATEGORII from KATEGORIA_ARTYKULU where NUMER_DZIALU = 2 and ID_MAGAZYNU = 1",
                     1, {"2"}));
  t.push_back(Change(writeBack, "UPDATE KATEGORIA_ARTYKULU SET NAZWA = 'Kawy i herbaty',KOD_VAT = '23' where "
                                "ID_KATEGORII = 2", 1,
                     {{"select NAZWA from KATEGORIA_ARTYKULU where ID_KATEGORII = 2", "Kawy i herbaty"}}));
  t.push_back(Select(writeBack, "select count(*) from KATEGORIA_ARTYKULU", 1, {"4"}));
  // Takes the highest id plus 1, so the four seeded categories are followed by 5. The masks are
  // six '#', plain six-digit numbers.
  t.push_back(Change(writeBack, "INSERT INTO KATEGORIA_ARTYKULU( ID_KATEGORII, ID_MAGAZYNU, MASKA_I_KATALOG, "
                                "MASKA_I_HANDL, NUMER_DZIALU, NAZWA, KOD_VAT) select isnull(max(ID_KATEGORII),0)+1, 1, "
                                "'######', '######', 9, 'Dział 9', '8' from KATEGORIA_ARTYKULU", 1,
                     {{"select ID_KATEGORII from KATEGORIA_ARTYKULU where NUMER_DZIALU = 9 and ID_MAGAZYNU = 1", "5"}}));
  // Category 5 is not in the seed, since the insert above belongs to another case. The row is
  // stored all the same, so the table does not demand an existing category.
  t.push_back(Change(writeBack, "INSERT INTO CENA_KATEGORII( ID_KATEGORII, ID_CENY) VALUES( 5, 1)", 1));
  t.push_back(Select(writeBack, "select ID_CENY from CENA where NAZWA = 'Detaliczna' and ID_FIRMY = 1", 1, {"1"}));
  // The price list ids run across companies: the list of company 2 gets 2 although it is that
  // company's first.
  t.push_back(Change(writeBack, "INSERT INTO CENA( ID_CENY, ID_FIRMY, NAZWA, DLA_WSZYSTKICH) select "
                                "isnull(max(ID_CENY),0)+1, 2, 'Detaliczna', 1 from CENA", 1,
                     {{"select ID_CENY from CENA where NAZWA = 'Detaliczna' and ID_FIRMY = 2", "2"}}));

  // ---- article change tracking ----
  const std::string tracking = "change tracking";
  // Both dates in host day numbers. The article changed yesterday and the register was last
  // programmed three days ago, so the article is due for sending.
  t.push_back(Select(tracking, "select cast(a.ECR_LAST_MODIFIED as int)+36163, cast(e.LAST_PGM as int)+36163 from "
                               "ART_ECR_MAG_V a, ART_ECR e where e.id_artykulu = 1 and a.id_artykulu = 1 and e.id_ecr = 1",
                     1, {Num(today - 1 + 36163), Num(today - 3 + 36163)}));
  // Common start of the statements that add marks. The select that follows has to supply session,
  // usage, id and amount in this order.
  const std::string markPrefix = "insert into zaznaczone (id_sesji,uzycie,id,ilosc) select ";
  // Marks the articles changed after this register was last programmed, within the register's own
  // warehouse. Those already marked are left out by "not in", so one is added and 4 marks become 5
  // without duplicates.
  t.push_back(Change(tracking, markPrefix + "1,305,t.idart,0 from ( select a.id_artykulu idart from ART_ECR_MAG_V a, "
                               "ART_ECR e, ECR ecr where e.LAST_PGM < a.ECR_LAST_MODIFIED and e.id_artykulu = "
                               "a.id_artykulu and e.id_ecr = 1 and ecr.id_ecr = 1 and a.id_magazynu = ecr.id_magazynu ) t "
                               "where t.idart not in (select id from zaznaczone where uzycie=305 and id_sesji=1)",
                     1, {{"select count(*) " + markedIds, "5"}}));
  // Marks what changed within so many days, 0 meaning today alone. Session 2 starts with one mark,
  // on an article changed yesterday, so the three-day window does not add it again: 1 new mark
  // makes 2 in total, 2 new ones make 3.
  for (const auto& [days, added] : std::vector<std::pair<int, int>>{{0, 1}, {3, 2}})
    t.push_back(Change(tracking, markPrefix + "2,305,t.idart,0 from ( SELECT a.id_artykulu idart FROM ART_ECR_MAG_V a, "
                                 "ECR ecr WHERE ecr.id_ecr = 1 and a.id_magazynu = ecr.id_magazynu and DATEDIFF(day, "
                                 "a.ECR_LAST_MODIFIED, getdate()) between 0 and " + Num(days) + " ) t where t.idart not in "
                                 "(select id from zaznaczone where uzycie=305 and id_sesji=2)",
                       added, {{"select count(*) from artykul where (id_artykulu in (select id from zaznaczone where "
                                "(uzycie = 305 and id_sesji = 2)) and ID_MAGAZYNU = 1)", Num(added + 1)}}));

  // ---- label printing ----
  const std::string labels = "labels";
  // Names repeat when an article has several barcodes, so the barcode is needed as the second key
  // to fix the order.
  const std::string byName = "x.NAZWA, x.KOD_KRESKOWY";
  const std::string markedLabels = LabelQuery(MarkedLabels(false));
  t.push_back(Select(labels, CountOf(markedLabels), 1, {"4"}));
  // The first label is packaging, which shows the constants of its half: purchase price 0.5, price
  // 0, no reference price and a count of 1.
  t.push_back(Select(labels, AllOf(markedLabels, byName), 4,
                     {"4", "Butelka zwrotna", "40", "5900000000042", "Opakowanie", "NP", "", "", "", "", "0.5", "0",
                      "szt.", "0", "1", "", "", "1", "", "OPK-1"}));
  // Only one article has a reference unit. Its text ends in a blank because the unit's short name
  // is stored with one.
  t.push_back(Ordered(labels, AllOf(markedLabels, byName), 16, {"", "8.40/kg ", "", ""}));
  // The 5 is the amount kept with the mark, the 1 in the first row is the fixed count for
  // packaging.
  t.push_back(Ordered(labels, AllOf(markedLabels, byName), 18, {"1", "1", "1", "5"}));
  // Eight rows for the same four articles: seven barcodes and one row with an empty barcode for
  // the article that has none.
  t.push_back(Select(labels, CountOf(LabelQuery(MarkedLabels(true))), 1, {"8"}));
  // The counts are stock figures and may be fractions, as 2.75 and 5.5 are.
  t.push_back(Ordered(labels, AllOf(LabelQuery(CardLabels(false)), byName), 18, {"10", "2.75", "5.5"}));
  t.push_back(Select(labels, CountOf(LabelQuery(CardLabels(true))), 1, {"7"}));
  const std::string orderLabels = AllOf(LabelQuery(OrderLabels()), byName);
  // The first amount is the sum over two marked orders, 10 and 1.6666. The truncation happens
  // before adding, and a rounded figure would end in 7.
  t.push_back(Ordered(labels, orderLabels, 18, {"11.6666", "2"}));
  t.push_back(Ordered(labels, orderLabels, 13, {"szt.", "pak"}));
  const std::string warehouseDocumentLabels = AllOf(LabelQuery(DocumentLabels(false)), byName);
  t.push_back(Ordered(labels, warehouseDocumentLabels, 8, {"", "S-001", "", ""}));
  // A missing date stays NULL. The one given is compared as a bare day number, 30 days from today,
  // which also shows that both backends store dates as such numbers.
  t.push_back(Ordered(labels, warehouseDocumentLabels, 10, {"NULL", Num(today + 30), "NULL", "NULL"}));
  t.push_back(Ordered(labels, warehouseDocumentLabels, 13, {"szt.", "szt.", "opak.", "szt."}));
  t.push_back(Ordered(labels, warehouseDocumentLabels, 18, {"1", "2", "0.5", "1"}));
  t.push_back(Select(labels, CountOf(LabelQuery(DocumentLabels(true))), 1, {"8"}));
  // An article with two copy codes gives two labels, one for each code. The order uses the name,
  // then the code, then the price, as the price is the last thing in which sales rows can differ.
  t.push_back(Ordered(labels, AllOf(LabelQuery(DocumentLabels(true)), "x.NAZWA, x.kod_egzemplarza, x.cena"), 9,
                      {"", "", "EGZ-1", "EGZ-2", "", "", "", ""}));
  t.push_back(Ordered(labels, AllOf(LabelQuery(ProductionLabels()), byName), 18, {"3", "1.5"}));
  // The warehouse condition may be a subselect, here over the warehouses of company 1, and it is
  // inserted in three places of the statement.
  const std::string search =
      LabelQuery(BarcodeSearch("in (select id_magazynu from magazyn where id_firmy = 1)", "(c.id_ceny=a.id_ceny_dom)",
                               "'5900000000011'"));
  t.push_back(Select(labels, "select id_magazynu from magazyn where id_firmy = 1", 2));
  t.push_back(Select(labels, CountOf(search), 1, {"2"}));
  // The barcode exists in two warehouses and top 1 without an order may return either, so the
  // article id is left open with "*".
  t.push_back(Select(labels, "select top 1 * from (" + search + ") as x", 1, {"*", "Chleb żytni", "30", "5900000000011"}));
  // With one warehouse listed the result is certain: article 6. The price list is given as a fixed
  // number in this form.
  const std::string searchListed = LabelQuery(BarcodeSearch("in (2)", "(c.id_ceny=1)", "'5900000000011'"));
  t.push_back(Select(labels, "select top 1 * from (" + searchListed + ") as x", 1, {"6"}));
  // Takes over the articles of the marked sales documents with their summed amounts as label
  // counts. Articles already marked keep their old amount and are not added to, so only article 5
  // is new.
  t.push_back(Change(labels, markPrefix + "1,305,t.idart,t.ilosc from ( select a.id_artykulu idart,sum(pdm.ilosc) ilosc "
                             "from artykul a,pozycja_dokumentu_magazynowego pdm, dokument_handlowy dh,zaznaczone z where "
                             "a.id_artykulu=pdm.id_artykulu and a.id_magazynu=1 and "
                             "pdm.id_dok_handlowego=dh.id_dokumentu_handlowego and z.id=dh.id_dokumentu_handlowego and "
                             "z.uzycie=4 and z.id_sesji=1 group by a.id_artykulu ) t where t.idart not in (select id "
                             "from zaznaczone where uzycie=305 and id_sesji=1)",
                     1, {{"select ilosc from zaznaczone where uzycie = 305 and id_sesji = 1 and id = 5", "1"}}));
  t.push_back(Select(labels, "select count(*) from kod_kreskowy where ID_MAGAZYNU = 1 and KOD_KRESKOWY = '2000000000017'",
                     1, {"1"}));
  // Searches an additional barcode. The label has to show this code, not the main one, which is
  // why barcodes come from the joined table.
  LabelMember findBarcode = BarcodeSearch("= 1", "(c.id_ceny=a.id_ceny_dom)", "'2000000000017'");
  findBarcode.goodsColumn12 = "c.cena_brutto";
  // First the form in which only NULL means no unit, in the unit rule and the reference price
  // alike. The case after it puts back the other unit rule and expects the same row.
  findBarcode.unitRule = UnitRuleNull();
  findBarcode.referencePrice = ReferenceUnitPrice(true);
  t.push_back(Select(labels, LabelQuery(findBarcode), 1,
                     {"1", "Chleb żytni", "30", "2000000000017", "*", "*", "*", "*", "*", "*", "3", "4.2", "szt.", "*",
                      "*", "8.40/kg ", "*", "1"}));

  findBarcode.unitRule = UnitRule();
  t.push_back(Select(labels, LabelQuery(findBarcode), 1,
                     {"1", "Chleb żytni", "30", "2000000000017", "*", "*", "*", "*", "*", "*", "3", "4.2", "szt.", "*",
                      "*", "8.40/kg ", "*", "1"}));

  // ---- contractors ----
  const std::string contractors = "contractors";
  // Usage 120 holds the marked contractor cards. The result column is named as the wrapping query
  // expects it.
  const std::string cards = "select zk.Id_Kontrahenta ID_KONTRAHENTA from KONTRAHENT zk, zaznaczone z where "
                            "zk.Id_Kontrahenta = z.id and z.uzycie=120 and z.id_sesji= 1";
  const std::string plainCards = ContractorQuery(cards, false, false);
  t.push_back(Select(contractors, CountOf(plainCards), 1, {"2"}));
  // This contractor has a correspondence address, so columns 13, 19 and 20 differ from the
  // registered postcode, street and town in 9, 17 and 8. The delivery columns are empty in this
  // form.
  t.push_back(Select(contractors, AllOf(plainCards, "x.NAZWA"), 2,
                     {"2", "Hurtownia", "0", "5905550000024", "", "", "Hurtownia Spożywcza Sp. z o.o.", "Kraków",
                      "30-001", "", "0", "0", "30-002", "0", "1", "", "ul. Polna 12", "0", "ul. Pocztowa 3",
                      "Kraków-Podgórze"}));
  // The second contractor has no correspondence town, and its own street appears in the same
  // column.
  t.push_back(Ordered(contractors, AllOf(plainCards, "x.NAZWA"), 19, {"ul. Pocztowa 3", "ul. Długa 44"}));
  // The second contractor has no default delivery place and is still listed, with NULL for the
  // street.
  t.push_back(Ordered(contractors, AllOf(ContractorQuery(cards, true, true), "x.NAZWA"), 5, {"ul. Dostawcza 1", "NULL"}));
  const std::string orders = "select zam.Id_Kontrahenta ID_KONTRAHENTA from zamowienie_v zam, zaznaczone z where "
                             "zam.id_zamowienia = z.id and z.uzycie=202 and z.id_sesji= 1";
  // Two marked orders belong to one contractor, and grouping leaves one row.
  t.push_back(Select(contractors, CountOf(ContractorQuery(orders, false, false)), 1, {"1"}));
  // Takes the delivery address recorded for the order. The outer join keeps orders that have none.
  const std::string orderDeliveries =
      "select zam.Id_Kontrahenta ID_KONTRAHENTA, d.MIEJSCOWOSC, d.ULICA_LOKAL, d.KOD_POCZTOWY from zamowienie_v zam "
      "left outer join DOSTAWA_V d on zam.ID_ZAMOWIENIA = d.ID_ZAMOWIENIA, zaznaczone z where zam.id_zamowienia = z.id "
      "and z.uzycie=202 and z.id_sesji= 1";
  // The same contractor appears twice now, because its two orders go to different towns and the
  // address is part of the grouping.
  t.push_back(Ordered(contractors, AllOf(ContractorQuery(orderDeliveries, true, false), "x.NAZWA, x.MIEJSCOWOSC_DOSTAWY"),
                      6, {"Kraków", "Wieliczka"}));
  const std::string warehouseDocuments = "select dm.Id_Kontrahenta ID_KONTRAHENTA from dokument_magazynowy_v dm, "
                                         "zaznaczone z where dm.id_dok_magazynowego = z.id and z.uzycie=1 and "
                                         "z.id_sesji= 1";
  t.push_back(Select(contractors, AllOf(ContractorQuery(warehouseDocuments, false, false), "x.NAZWA"), 1,
                     {"1", "SPRZEDAŻ DETALICZNA"}));
  const std::string documentDeliveries =
      "select dm.Id_Kontrahenta ID_KONTRAHENTA, d.MIEJSCOWOSC, d.ULICA_LOKAL, d.KOD_POCZTOWY from "
      "dokument_magazynowy_v dm left outer join DOSTAWA_V d on dm.ID_DOK_MAGAZYNOWEGO = d.ID_DOK_MAGAZYNOWEGO, "
      "zaznaczone z where dm.id_dok_magazynowego = z.id and z.uzycie=1 and z.id_sesji= 1";
  t.push_back(Select(contractors, AllOf(ContractorQuery(documentDeliveries, true, false), "x.NAZWA"), 1,
                     {"1", "*", "*", "*", "ul. Dostawcza 1", "Kraków"}));
  // This view spells its columns differently from the tables, without underscores, and the alias
  // brings the id back to the name the wrapping query reads.
  const std::string salesDocuments = "select dh.IdKontrahenta ID_KONTRAHENTA from WIDOK_DOKUMENTHANDLOWY dh, zaznaczone z "
                                     "where dh.iddokumentu = z.id and z.uzycie=4 and z.id_sesji= 1";
  t.push_back(Ordered(contractors, AllOf(ContractorQuery(salesDocuments, false, false), "x.NAZWA"), 2,
                      {"Hurtownia", "SPRZEDAŻ DETALICZNA"}));
  t.push_back(Select(contractors, CountOf(ContractorQuery(salesDocuments, true, true)), 1, {"2"}));

  // ---- data collectors ----
  const std::string collectors = "data collectors";
  t.push_back(Select(collectors, CountOf(CollectorMarkQuery()), 1, {"8"}));
  // An empty barcode sorts first, so the packaging without a barcode row leads. Its amount per
  // barcode falls back to 1 in the last column.
  t.push_back(Select(collectors, "select * FROM (" + CollectorMarkQuery() + ") ax ORDER BY ax.KOD_KRESKOWY, ax.PLU", 8,
                     {"4", "Butelka zwrotna", "40", "", "Opakowanie", "NP", "*", "*", "*", "*", "0.5", "0", "szt.", "0",
                      "1", "0", "NP", "", "100", "1"}));
  const std::string cardLabels = LabelQuery(CollectorCardLabels());
  t.push_back(Select(collectors, CountOf(cardLabels), 1, {"7"}));
  // Sorted by barcode, the first row is an additional code of the article. The 2 in column 18 is
  // the amount kept with that barcode, where the card labels would show the stock.
  t.push_back(Select(collectors, AllOf(cardLabels, "x.KOD_KRESKOWY"), 7,
                     {"1", "Chleb żytni", "30", "2000000000017", "*", "*", "Chleb", "", "", "", "3", "4.2", "szt.", "0",
                      "1", "8.40/kg ", "", "2"}));
  const std::string packages = PackageCardQuery();
  t.push_back(Select(collectors, CountOf(packages), 1, {"3"}));
  // One row per article here, whereas the barcode forms give several: the further codes stand in
  // columns of their own.
  t.push_back(Ordered(collectors, AllOf(packages, "x.KOD_KRESKOWY, x.PLU"), 4,
                      {"5900000000011", "5900000000028", "5900000000097"}));
  // Shows the three factors: 40 cartons on a pallet, 4 packs in a carton, and 6000 from 1000 x 6.
  // Column 19 is empty because the pallet has no barcode.
  Case package = Select(collectors, "select * from (" + packages + ") as x where x.ID_ARTYKULU = 3", 1,
                        {"3", "Kawa", "20", "5900000000097", "Towar", "23", "5900000000103", "", "", "", "40", "4",
                         "opak.", "0", "4", "", "", "6000", "", "KAW-1"});
  t.push_back(package);
  const std::string collectorOrders = AllOf(CollectorQuery("= 1", kCollectorOrders, false), "x.id_dok, x.KOD_KRESKOWY");
  t.push_back(Select(collectors, CountOf(CollectorQuery("= 1", kCollectorOrders, false)), 1, {"3"}));
  // The amounts that the order labels add up to 11.6666 stay apart here as 10 and 1.6666, since
  // each order is its own document.
  t.push_back(Ordered(collectors, collectorOrders, 18, {"10", "2", "1.6666"}));
  // The second barcode is filled only where the article has exactly one besides its main code.
  // With none or several the column is empty.
  t.push_back(Ordered(collectors, collectorOrders, 7, {"2000000000017", "", "2000000000017"}));
  t.push_back(Ordered(collectors, collectorOrders, 17, {"ZAM/1", "ZAM/1", "ZAM/2"}));
  const std::string collectorSales = CollectorQuery("<> 0", CollectorDocumentPositions(true), true);
  // Rows are kept per document, so there are nine, one more than the eight labels for the same
  // marks.
  t.push_back(Select(collectors, CountOf(collectorSales), 1, {"9"}));
  t.push_back(Ordered(collectors, AllOf(collectorSales, "x.id_dok, x.KOD_KRESKOWY, x.kod_egzemplarza"), 9,
                      {"", "", "", "", "EGZ-1", "EGZ-2", "", "", ""}));
  // Overrides the source's price and unit with the list price and the article's own unit.
  // Packaging ignores both and shows 0, as the next check confirms.
  const std::string collectorWarehouse =
      CollectorQuery("= 1", CollectorDocumentPositions(false), true, "c.cena_brutto", "j.skrot");
  t.push_back(Ordered(collectors, AllOf(collectorWarehouse, "x.id_dok, x.KOD_KRESKOWY"), 12, {"4.2", "7.99", "4", "0"}));
  t.push_back(Ordered(collectors, AllOf(CollectorQuery("= 1", kCollectorProduction, false), "x.id_dok, x.KOD_KRESKOWY"),
                      18, {"3", "1.5"}));
  t.push_back(Select(collectors, "select count(*) from ARTYKUL where (PLU = 30 and ID_MAGAZYNU = 1)", 1, {"1"}));
  t.push_back(Select(collectors, "select id_artykulu from ARTYKUL where (PLU = 30 and ID_MAGAZYNU = 1)", 1, {"1"}));
  // One code belongs to two articles of the same warehouse. The system has to count before it
  // reads, as a single hit cannot be assumed.
  const std::string sharedCode = " from artykul a, kod_kreskowy k where k.id_artykulu = a.id_artykulu and "
                                 "k.kod_kreskowy = '7777' and a.ID_MAGAZYNU = 1";
  t.push_back(Select(collectors, "select count(*)" + sharedCode, 1, {"2"}));
  t.push_back(Select(collectors, "select a.id_artykulu" + sharedCode, 2));
  t.push_back(Select(collectors, "select count(*) from artykul a, kod_kreskowy k where k.id_artykulu = a.id_artykulu and "
                                 "k.kod_kreskowy = 'O''Neill' and a.ID_MAGAZYNU = 1", 1, {"0"}));

  // ---- receipt for a stored document ----
  const std::string receipt = "receipt";
  // The semaphore holds the number of the user who has the document open. A row comes back only if
  // it is somebody other than user 1, as for document 2. The nolock hint reads without waiting for
  // other transactions.
  t.push_back(Select(receipt, "select 1 from dokument_handlowy with (nolock) where id_dokumentu_handlowego=2 and "
                              "(semafor is not null) and (semafor<>1)", 1, {"1"}));
  // Document 1 is free, so the same question gives no row. Absence of a row, not a 0, is the
  // signal to go on.
  t.push_back(Select(receipt, "select 1 from dokument_handlowy with (nolock) where id_dokumentu_handlowego=1 and "
                              "(semafor is not null) and (semafor<>1)", 0));
  t.push_back(Change(receipt, "UPDATE dokument_magazynowy SET semafor = 1 where id_dokumentu_handlowego = 1", 1));
  t.push_back(Change(receipt, "UPDATE dokument_handlowy SET semafor = 1, flaga_stanu = 2 where id_dokumentu_handlowego = 1",
                     1, {{"select SEMAFOR, FLAGA_STANU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1", "1|2"}}));
  // The lock as the receipt takes it: only a document nobody else holds and nobody prints.
  t.push_back(Change(receipt, "UPDATE dokument_handlowy SET semafor = 1, flaga_stanu = 2 where id_dokumentu_handlowego = 1 "
                              "and (semafor is null or semafor = 1) and flaga_stanu <> 2",
                     1, {{"select SEMAFOR, FLAGA_STANU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1", "1|2"}}));
  // No row means that nobody is printing the document. The lock taken in the case before is gone,
  // as that was a separate database state.
  t.push_back(Select(receipt, "select 1 from dokument_handlowy with (nolock) where id_dokumentu_handlowego=1 and "
                              "flaga_stanu = 2", 0));
  // Releases without looking at the holder, so it also clears a lock that belongs to another user.
  // The guarded form follows below.
  t.push_back(Change(receipt, "UPDATE dokument_handlowy SET semafor = NULL, flaga_stanu = 0 where "
                              "id_dokumentu_handlowego = 2", 1,
                     {{"select SEMAFOR, FLAGA_STANU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 2", "NULL|0"}}));
  t.push_back(Change(receipt, "UPDATE dokument_magazynowy SET semafor = NULL where id_dokumentu_handlowego = 1", 1));
  t.push_back(Select(receipt, "select 1 from dokument_magazynowy with (nolock) where id_dokumentu_handlowego=1 and "
                              "(semafor is not null) and (semafor<>1)", 0));
  // With the holder in the condition, another user's lock on document 2 is left alone, and 0
  // changed rows is the right result, not an error.
  t.push_back(Change(receipt, "UPDATE dokument_handlowy SET semafor = NULL, flaga_stanu = 0 where "
                              "id_dokumentu_handlowego = 2 and semafor = 1", 0));
  // Releasing what is not held changes nothing either, so a release may be repeated without harm.
  t.push_back(Change(receipt, "UPDATE dokument_magazynowy SET semafor = NULL where id_dokumentu_handlowego = 1 and "
                              "semafor = 1", 0));
  t.push_back(Select(receipt, "select nazwa, nazwaPelna, Nip,  kodPocztowy, Miejscowosc, UlicaLokal  from "
                              "WIDOK_KONTRAHENT where IdKontrahenta = 2", 1,
                     {"Hurtownia", "Hurtownia Spożywcza Sp. z o.o.", "526-104-08-28", "30-001", "Kraków", "ul. Polna 12"}));
  t.push_back(Select(receipt, "select count(*) from INTER_DOKH_VAT_V  where ID_DOKUMENTU_HANDLOWEGO = 3", 1, {"3"}));
  t.push_back(Select(receipt, "select kod_vat, netto, vat from INTER_DOKH_VAT_V  where ID_DOKUMENTU_HANDLOWEGO = 3", 3));
  t.push_back(Select(receipt, "select count(*) from (" + PositionsQuery(1) + ") x", 1, {"4"}));
  // Column 14 is the divisible flag found through the unit lookup. The series is NULL in the table
  // and is passed on as such, not as an empty text.
  t.push_back(Select(receipt, PositionsQuery(1) + " order by p.ID_POZ_DOK_MAG", 4,
                     {"Chleb żytni", "PIE-0001", "", "5", "szt.", "2", "1", "4.2", "0", "T", "R", "5900000000011",
                      "30", "0", "0", "H1", "NULL", "1", "1"}));
  // Four positions give four flags in position order, so the lookup neither loses nor repeats one.
  t.push_back(Ordered(receipt, PositionsQuery(1) + " order by p.ID_POZ_DOK_MAG", 14, {"0", "0", "0", "1"}));
  t.push_back(Ordered(receipt, PositionsQuery(1) + " order by p.ID_POZ_DOK_MAG", 10, {"T", "T", "O", "T"}));
  // A unit with a trailing blank and an article's own unit.
  t.push_back(Ordered(receipt, PositionsQuery(2) + " order by p.ID_POZ_DOK_MAG", 5, {"szt. ", "pak", "szt."}));
  t.push_back(Select(receipt, "select sygnatura from typ_dokumentu_handlowego where id_typu=1", 1, {"PA"}));
  // Copies the document's own number as the receipt number, whatever stood there before. The final
  // update below is more careful.
  t.push_back(Change(receipt, "update dokument_handlowy set numer_paragonu=numer where id_dokumentu_handlowego=4", 1,
                     {{"select NUMER_PARAGONU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 4", "PR/1"}}));
  // The document has no receipt number yet, so the procedure makes one with the current year and
  // stores it as well as returning it.
  t.push_back(Call(receipt, "CALL PQ_NadajNumerParagonu(1)", {"PAR/1/1/" + year},
                   {{"select NUMER_PARAGONU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1", "PAR/1/1/" + year}}));
  t.push_back(Change(receipt, FinalUpdate("PA/1/2024", 1), 1,
                     {{"select NUMER_PARAGONU, FISKALNY_OK from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1",
                       "PA/1/2024|1"}}));
  // Document 5 already has a receipt number, so FV/2 is not written and PAR/7 stays. One row still
  // counts as changed, because the fiscal flag is set.
  t.push_back(Change(receipt, FinalUpdate("FV/2", 5), 1,
                     {{"select NUMER_PARAGONU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 5", "PAR/7"}}));
  t.push_back(Change(receipt, FinalUpdate("O'Brien/1", 1), 1,
                     {{"select NUMER_PARAGONU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1", "O'Brien/1"}}));
  // This position has a code but no serial number or expiry date, and the text leaves those lines
  // out entirely.
  t.push_back(Select(receipt, "select dbo.KV_Func_PrePaidGSM (8)", 1, {"GSM SiećKom\r\nKod doładowania: 1111-2222"}));
  t.push_back(Select(receipt, "select dbo.KV_Func_PrePaidGSM (1)", 1, {""}));
  // Net 105.04 and VAT 16.96 make 122. The amount due is 22, as 100 was paid in advance, while the
  // gross stored with the document is the full 122.
  t.push_back(Call(receipt, "Call WX_SumujDokumentHandlowy(5,'s','Brutto',1)", {"105.04", "22", "16.96", "122"},
                   {{"select WARTOSC_BRUTTO from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 5", "122"}}));

  // ---- receipt for the issued document ----
  const std::string issued = "issued receipt";
  // The number is given in the call and kept, so the format beside it is not used. The receiver's
  // name contains a quote and must be stored with just one.
  t.push_back(Call(issued, ApproveCall(hostToday), {"PA/1/2024"},
                   {{"select FISKALNY_OK, ODEBRAL, INFORMACJA, ZATWIERDZONY from DOKUMENT_HANDLOWY where "
                     "ID_DOKUMENTU_HANDLOWEGO = 1", "1|Jan O'Brien|Informacja|1"}}));
  // Works on the seeded document, not on the outcome of the approval above, so it shows that the
  // change call stands on its own.
  t.push_back(Call(issued, ApproveChangesCall(hostToday), {"PA/1/2024"},
                   {{"select FORMA_PLATNOSCI, ID_PLATNIKA, METODA_ROZCHODU from DOKUMENT_HANDLOWY where "
                     "ID_DOKUMENTU_HANDLOWEGO = 1", "karta kredytowa|4|FIFO"}}));
  t.push_back(Change(issued, "Update dokument_handlowy set numer_paragonu=numer where id_dokumentu_handlowego=1", 1,
                     {{"select NUMER_PARAGONU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1", "PA/1/2024"}}));
  t.push_back(Change(issued, "update dokument_handlowy set FISKALNY_OK=0 where id_dokumentu_handlowego=5", 1,
                     {{"select FISKALNY_OK from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 5", "0"}}));
  t.push_back(Change(issued, "Update dokument_handlowy set dok_zablokowany=1  where id_dokumentu_handlowego=1", 1,
                     {{"select DOK_ZABLOKOWANY from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1", "1"}}));

  // ---- group and background receipts ----
  const std::string queued = "group and queued receipts";
  t.push_back(Select(queued, "select id from zaznaczone where uzycie= 4 and id_sesji=1", 2));
  t.push_back(Select(queued, "select t.sygnatura from dokument_handlowy d, typ_dokumentu_handlowego t where "
                             "t.id_typu=d.id_typu and d.id_dokumentu_handlowego=2", 1, {"FV"}));
  // Renames only the latest matching activity: the subselect sorts by id downwards and takes one.
  // The follow-up finds the new text on row 2 alone.
  t.push_back(Change(queued, "update AKTYWNOSC_UZYTKOWNIKA set OPIS = 'FPrnPardel' where ID_AKTYWNOSC in (select top 1 "
                             "ID_AKTYWNOSC from AKTYWNOSC_UZYTKOWNIKA where ID_UZYTKOWNIKA = 1 and KOD_OPERACJI = 4 order "
                             "by ID_AKTYWNOSC desc)", 1,
                     {{"select ID_AKTYWNOSC from AKTYWNOSC_UZYTKOWNIKA where OPIS = 'FPrnPardel'", "2"}}));
  // The queue is worked off from the lowest id. Id 5 is lower than 7 but belongs to another
  // session, as the list left after the deletion below shows.
  t.push_back(Select(queued, "select top 1 id from zaznaczone with (NOLOCK) where uzycie= 333 and id_sesji=1 order by id",
                     1, {"7"}));
  // Removes one finished entry, naming usage, id and session together so that the same id queued
  // by another session would stay.
  t.push_back(Change(queued, "delete zaznaczone where uzycie= 333 and id =7 and id_sesji=1", 1,
                     {{"select id from zaznaczone where uzycie = 333 order by id", "5;12;30"}}));

  // ---- fiscal invoice ----
  const std::string invoice = "invoice";
  t.push_back(Select(invoice, "select IMIE_1 +' ' +NAZWISKO from PRACOWNIK where ID_PRACOWNIKA = 1", 1, {"Anna Kowalska"}));
  // Adding NULL to a text gives NULL, so one missing part of the name empties the whole and not
  // just its half.
  t.push_back(Select(invoice, "select IMIE_1 +' ' +NAZWISKO from PRACOWNIK where ID_PRACOWNIKA = 2", 1, {"NULL"}));
  t.push_back(Change(invoice, "update dokument_handlowy set FISKALNY_OK = 1 where id_dokumentu_handlowego=3", 1,
                     {{"select FISKALNY_OK from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 3", "1"}}));

  // ---- end-of-bill payment and other currencies ----
  const std::string payment = "payment";
  // Without brackets nolock is no hint but an alias for the table, and the engine has to accept it
  // as such.
  t.push_back(Select(payment, "select sym_waluty, mnoznik_waluty, numer from waluty nolock", 3));
  t.push_back(Select(payment, "select nazwa,dni_naleznosci from forma_platnosci where aktywna=1", 3));
  t.push_back(Select(payment, "select lower(nazwa) from kontrahent where id_kontrahenta=1", 1, {"sprzedaż detaliczna"}));
  t.push_back(Select(payment, "select TERMIN_ZOBOWIAZAN from kontrahent where id_kontrahenta=4", 1, {"30"}));
  // The latest rate is the one with the highest id, not the latest date, in this statement.
  t.push_back(Select(payment, "select top 1 kurs_sredni from KURSY_WALUT nolock where sym_waluty = 'EUR' order by "
                              "ID_KURSU desc", 1, {"4.25"}));
  // The sum is in the home currency: 10 at 4.25 is 42.5, and the second payment adds 11.
  t.push_back(Select(payment, "select sum(KWOTA) from ZAPLATA_WIELO_WAL where id_dokumentu_handlowego=1", 1, {"53.5"}));
  // str pads the amount to 14 characters with two decimals, and the trims remove the padding,
  // leaving 10.00 and the currency.
  t.push_back(Select(payment, "select top 1 LTRIM(RTRIM(STR(KWOTA_WAL,14,2) +' ' +SYM_WAL)) from ZAPLATA_WIELO_WAL "
                              "where id_dokumentu_handlowego=1", 1, {"10.00 EUR"}));
  // Both payments of document 1 go. The one row left belongs to something else and must not be
  // caught.
  t.push_back(Change(payment, "delete ZAPLATA_WIELO_WAL where id_dokumentu_handlowego=1", 2,
                     {{"select count(*) from ZAPLATA_WIELO_WAL", "1"}}));
  // The amount is already converted by the caller: 23.5 x 4.25 = 99.875, rounded to 99.88. The id
  // 4 is assigned by the table after the three seeded rows.
  t.push_back(Change(payment, "insert into ZAPLATA_WIELO_WAL (ID_DOKUMENTU_HANDLOWEGO, KWOTA_WAL, SYM_WAL, "
                              "PRZELICZNIK_WAL, KWOTA, ID_UZYTKOWNIKA, ID_ROZRACHUNKU, FORMA_PLAT) values "
                              "(1,23.5,'EUR',4.25,99.88,1,0,'gotówka')", 1,
                     {{"select ID_ZAPLATY, KWOTA from ZAPLATA_WIELO_WAL where KWOTA_WAL = 23.5", "4|99.88"}}));
  t.push_back(Change(payment, "delete ZAPLATA_WIELO_WAL where id_rozrachunku=5", 1));
  t.push_back(Select(payment, "select KWOTA_WAL, SYM_WAL, PRZELICZNIK_WAL, KWOTA from ZAPLATA_WIELO_WAL where "
                              "ID_DOKUMENTU_HANDLOWEGO = 1 order by ID_ZAPLATY", 2, {"10", "EUR", "4.25", "42.5"}));
  // The currency-payment list: its rows in a heading's order, their sum; the host's currency list.
  t.push_back(Ordered(payment, "select a.ID_ZAPLATY, a.KWOTA_WAL, a.SYM_WAL, a.PRZELICZNIK_WAL, a.KWOTA from "
                               "ZAPLATA_WIELO_WAL a where (a.ID_DOKUMENTU_HANDLOWEGO = 1) order by upper(a.SYM_WAL) desc, "
                               "a.ID_ZAPLATY", 3, {"HUF", "EUR"}));
  t.push_back(Select(payment, "select sum(a.KWOTA) from ZAPLATA_WIELO_WAL a where a.ID_ROZRACHUNKU = 5", 1, {"21.25"}));
  t.push_back(Ordered(payment, "select a.ID_WALUTY, a.SYM_WALUTY, a.NAZWA from WALUTY a order by a.SYM_WALUTY", 2,
                      {"EUR", "HUF", "PLN"}));

  // ---- printer list and device operations ----
  const std::string printers = "printer administration";
  t.push_back(Select(printers, "select count(*) from ECR  where (id_typu > 199 and id_typu < 300)  and NAZWA_KOMPUTERA = ''",
                     1, {"1"}));
  // Printers without a computer are claimed by this one. The name is an empty text in such rows,
  // and the condition would not find a NULL.
  t.push_back(Change(printers, "UPDATE ECR SET NAZWA_KOMPUTERA = 'KOMP1' where (id_typu > 199 and id_typu < 300) and "
                               "NAZWA_KOMPUTERA = ''", 1,
                     {{"select NAZWA_KOMPUTERA from ECR where ID_ECR = 7", "KOMP1"}}));
  t.push_back(Ordered(printers, "select a.ID_ECR, a.NAZWA from ECR a where ((a.ID_TYPU > 199 and a.ID_TYPU < 300) and "
                                "a.ID_MAGAZYNU = 1) and (a.MODEM = 2 OR (a.NAZWA_KOMPUTERA = 'KOMP1')) order by a.NAZWA",
                      1, {"1", "2"}));
  // Sorts by the Polish alphabet, so the name starting with Ż comes last and Artykuł before
  // Butelka.
  t.push_back(Ordered(printers, "select a.ID_ARTYKULU, a.PLU, a.KOD_KRESKOWY, a.NAZWA, a.RODZAJ, a.STAN, "
                                "a.INDEKS_KATALOGOWY, a.INDEKS_HANDLOWY from ARTYKUL a where a.ID_MAGAZYNU = 1 order by "
                                "a.NAZWA",
                      4, {"Artykuł bez kategorii", "Butelka zwrotna", "Chleb żytni", "Kawa", "Masło ekstra",
                          "ŻÓŁW pluszowy"}));

  // ---- the dialect's silent traps ----
  const std::string traps = "traps";
  // Plus joins two texts. An engine that read it as addition would return a number without
  // complaint.
  t.push_back(Select(traps, "select NAZWA + ' ' + KOD_KRESKOWY from ARTYKUL where ID_ARTYKULU = 1", 1,
                     {"Chleb żytni 5900000000011"}));
  // Between two numbers the same sign adds: 30 + 10 = 40, not 3010.
  t.push_back(Select(traps, "select PLU + STAN from ARTYKUL where ID_ARTYKULU = 1", 1, {"40"}));
  // With a text and a number the text is converted, so '5' + 1 is 6.
  t.push_back(Select(traps, "select KOD_VAT + 1 from STAWKA_VAT where KOD_VAT = '5'", 1, {"6"}));
  // An empty text compared with a date means day 0, 1900-01-01. The one row found has that date,
  // and rows with NULL are not counted.
  t.push_back(Select(traps, "select count(*) from POZYCJA_DOKUMENTU_MAGAZYNOWEGO where DATA_WAZNOSCI = ''", 1, {"1"}));
  t.push_back(Select(traps, "select upper(NAZWA), lower(NAZWA) from ARTYKUL where ID_ARTYKULU = 5", 1,
                     {"ŻÓŁW PLUSZOWY", "żółw pluszowy"}));
  // Equality ignores case and trailing blanks, for Polish letters too.
  t.push_back(Select(traps, "select count(*) from ARTYKUL where NAZWA = 'żółw PLUSZOWY  '", 1, {"1"}));
  // Accents do count, so ZOLW must not find ŻÓŁW.
  t.push_back(Select(traps, "select count(*) from ARTYKUL where NAZWA like 'ZOLW%'", 1, {"0"}));
  t.push_back(Select(traps, "select count(*) from JEDNOSTKA where SKROT = 'kg'", 1, {"2"}));
  // len leaves trailing blanks out of the length.
  t.push_back(Select(traps, "select len(SKROT) from JEDNOSTKA where ID_JEDNOSTKI = 7", 1, {"2"}));
  // Only checks that the column can be read as a single row; the value itself is left open.
  t.push_back(Select(traps, "select DATA_WYSTAWIENIA from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1", 1, {"*"}));
  return t;
}

// ---- running them ----

bool SameValue(const std::string& expected, const std::string& actual) {
  // "*" accepts whatever came back, NULL included, and equal texts need no further look.
  if (expected == "*" || expected == actual) return true;
  char* endExpected = nullptr;
  char* endActual = nullptr;
  const double e = std::strtod(expected.c_str(), &endExpected);
  const double a = std::strtod(actual.c_str(), &endActual);
  // Both texts must be numbers to their last character. The tests for emptiness are needed because
  // strtod stops at once on an empty text, which would look like a fully read 0 and make '' equal
  // to '0'.
  const bool numbers = !expected.empty() && !actual.empty() && *endExpected == '\0' && *endActual == '\0';
  // Allows for rounding in the last digits, relative to the size above 1, so 12.3 matches 12.30.
  // As a consequence leading zeros do not count between two numeric texts: 000019 equals 19.
  return numbers && std::fabs(e - a) <= 1e-9 * std::max(1.0, std::fabs(e));
}

// Reads the whole result as text. A failure is reported through the last argument alone, so
// callers have to look at it before they trust an empty result. The text is not cleared here and
// must come in empty.
std::vector<std::vector<std::string>> ReadRows(kv::sql::Connection& db, const std::string& sql, std::string& error) {
  std::vector<std::vector<std::string>> rows;
  auto cursor = db.Query(sql);
  if (!cursor) {
    error = db.ErrorText();
    return rows;
  }
  while (cursor->Next()) {
    std::vector<std::string> row;
    // NULL becomes the word NULL, which expectations use, so it stays distinct from an empty text.
    for (int i = 0; i < cursor->ColumnCount(); ++i)
      row.push_back(cursor->ColumnIsNull(i) ? std::string("NULL") : std::string(cursor->ColumnText(i)));
    rows.push_back(std::move(row));
  }
  // The loop ends in the same way at the last row and at an error, so the cursor has to be asked
  // afterwards. Rows read before the error are still returned.
  if (cursor->Failed()) error = cursor->ErrorText();
  return rows;
}

// Writes rows in the notation of the expectations, ';' between rows and '|' between columns, so a
// failure message can be compared with the case or copied into it.
std::string Joined(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r) text += ';';
    for (size_t c = 0; c < rows[r].size(); ++c) text += (c ? "|" : "") + rows[r][c];
  }
  return text;
}

// Parses the expected text and compares cell by cell, with the number of rows and columns exact.
// An empty text means no rows. A row made of one empty value cannot be written this way, so such a
// case uses the first-row expectation. Values containing ';' or '|' do not fit either.
bool SameRows(const std::string& expected, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::vector<std::string>> want;
  std::stringstream rowsIn(expected);
  for (std::string row; std::getline(rowsIn, row, ';');) {
    std::vector<std::string> values;
    std::stringstream valuesIn(row);
    for (std::string value; std::getline(valuesIn, value, '|');) values.push_back(value);
    // getline gives no field after a final '|', so "PIE-0003|" would lose its empty second column
    // without this.
    if (!row.empty() && row.back() == '|') values.push_back("");
    want.push_back(values);
  }
  if (want.size() != rows.size()) return false;
  for (size_t r = 0; r < want.size(); ++r) {
    if (want[r].size() != rows[r].size()) return false;
    for (size_t c = 0; c < want[r].size(); ++c)
      if (!SameValue(want[r][c], rows[r][c])) return false;
  }
  return true;
}

// The seed in the words of the backend's own dialect: SQLite's, or PostgreSQL's for today's day
// number and a character by its code.
std::string SeedScript(bool server) {
  // If the file cannot be opened the result is an empty text, which the set-up turns into a
  // failure naming the path.
  std::ifstream in(KV_HOSTDB_SEED);
  std::stringstream text;
  text << in.rdbuf();
  std::string seed = text.str();
  if (!server) return seed;
  // Plain text replacement that resumes behind the inserted text, so it ends even if the new text
  // contained the old. It hits the pattern wherever it stands, inside longer words too, so the
  // seed has to keep to these exact spellings.
  auto replace = [&seed](const std::string& from, const std::string& to) {
    for (size_t at = seed.find(from); at != std::string::npos; at = seed.find(from, at + to.size()))
      seed.replace(at, from.size(), to);
  };
  // 2415020.5 is the Julian day on which 1900-01-01 began, so the SQLite expression counts days
  // from there: 2024-05-15 is 2460445.5 and gives 45425. The server takes the same count from
  // getdate.
  replace("CAST(julianday('now', 'localtime') - 2415020.5 AS INTEGER)", "floor(getdate())::integer");
  replace("char(", "chr(");
  return seed;
}

// Each test is one statement on one backend, with the seed loaded before it. Cases can therefore
// delete, lock or renumber freely, and their order in the table carries no meaning.
class StatementTable : public HostDbTest, public ::testing::WithParamInterface<std::tuple<kv::testing::Backend, Case>> {
 protected:
  // Lets the test parameter decide which backend the base fixture works with, so one body serves
  // both.
  kv::testing::Backend BackendOfTest() const override { return std::get<0>(GetParam()); }

  void SetUp() override {
    HostDbTest::SetUp();
    // A skip or fatal failure in the base set-up leaves only that function. Without this check the
    // seed would be loaded through a database that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string seed = SeedScript(OnServer());
    // Catches a missing seed file here, where the message can name it, instead of in hundreds of
    // wrong results.
    ASSERT_FALSE(seed.empty()) << KV_HOSTDB_SEED;
    ASSERT_TRUE(db_->ExecuteScript(seed)) << db_->ErrorText();
  }
};

TEST_P(StatementTable, RunsAndGivesTheExpectedResult) {
  const Case& c = std::get<1>(GetParam());
  // Adds the complete statement to a failure message, since the printed parameter is cut to 60
  // characters.
  SCOPED_TRACE(c.sql);
  if (c.fails) {
    // Any error counts as a refusal; the message is not compared, as it differs between backends.
    EXPECT_FALSE(db_->Execute(c.sql)) << "the database accepted it";
    return;
  }
  if (!c.query) {
    ASSERT_TRUE(db_->Execute(c.sql)) << db_->ErrorText();
    if (c.changed) {
      // Has to be asked straight after the statement, before the follow-up queries run on the same
      // connection.
      EXPECT_EQ(db_->ChangedRows(), *c.changed);
    }
  } else {
    std::string error;
    const auto rows = ReadRows(*db_, c.sql, error);
    // Stops at an error, so a failed query is not mistaken for one without rows.
    ASSERT_TRUE(error.empty()) << error;
    if (c.rows) {
      EXPECT_EQ(static_cast<int>(rows.size()), *c.rows) << Joined(rows);
    }
    // An empty result is skipped here, because reading its first row would be invalid. The row
    // count checked above reports it.
    if (!c.first.empty() && !rows.empty()) {
      // Fatal on purpose: the loop below indexes the row up to the expected length.
      ASSERT_GE(rows.front().size(), c.first.size()) << Joined(rows);
      for (size_t i = 0; i < c.first.size(); ++i)
        EXPECT_TRUE(SameValue(c.first[i], rows.front()[i]))
            << "column " << i + 1 << ": expected [" << c.first[i] << "], got [" << rows.front()[i] << "]";
    }
    // Collects the column from the rows that are long enough. If a row is too short, the sizes
    // differ and the check fails, with no access beyond its end.
    if (c.column) {
      std::vector<std::string> values;
      for (const auto& row : rows)
        if (static_cast<int>(row.size()) >= c.column->column) values.push_back(row[static_cast<size_t>(c.column->column - 1)]);
      bool same = values.size() == c.column->values.size();
      for (size_t i = 0; same && i < values.size(); ++i) same = SameValue(c.column->values[i], values[i]);
      // Brackets round each value make empty texts and trailing blanks visible in the message.
      std::string got;
      for (const auto& v : values) got += "[" + v + "]";
      EXPECT_TRUE(same) << "column " << c.column->column << " got " << got;
    }
  }
  // Runs after both queries and changes. Procedure calls need this, since they return a row and
  // alter tables at once.
  for (const auto& [query, expected] : c.after) {
    std::string error;
    const auto rows = ReadRows(*db_, query, error);
    ASSERT_TRUE(error.empty()) << query << ": " << error;
    EXPECT_TRUE(SameRows(expected, rows)) << query << "\n  expected " << expected << "\n  got " << Joined(rows);
  }
}

// gtest accepts only letters, digits and underscores in a test name, so blanks and hyphens in the
// area become '_'. Many cases share an area, and the index keeps the names unique. The cast is
// needed because isalnum is undefined for negative characters.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<kv::testing::Backend, Case>>& info) {
  std::string name = kv::testing::NameOf(std::get<0>(info.param)) + std::string("_");
  for (char c : std::get<1>(info.param).area) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + "_" + std::to_string(info.index);
}

// Pairs every case with both backends, so a new entry in the table is tested on each without
// further work. The index in a test's name counts these pairs, so inserting a case shifts the
// names of those behind it.
INSTANTIATE_TEST_SUITE_P(EveryStatement, StatementTable,
                         ::testing::Combine(::testing::Values(kv::testing::Backend::Sqlite, kv::testing::Backend::Postgres),
                                            ::testing::ValuesIn(Statements())),
                         CaseName);

}  // namespace
}  // namespace kv::hostdb::testing
