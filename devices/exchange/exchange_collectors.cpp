/*
 * Composes the queries that load a data collector from marked articles, orders and documents or
 * from production components, and finds the article id of a scanned code. A select function joins
 * a goods half and a packaging half by union and hands the text to Selection twice, once to count
 * and once to read in order. Columns are read by position, so a query and its reader must change
 * together: CollectorColumns and the package query go with ReadCollectorRow, CollectorMarkQuery
 * with ReadCollectorMarkRow. The look-ups use Selection too and close it after a hit, so they must
 * not run between the reads of a selection.
 */
#include "devices/exchange/exchange_collectors.h"

#include <cmath>
#include <string>

#include "common/krvrun.h"
#include "common/text.h"
#include "devices/barcode/scan_records.h"
#include "devices/exchange/exchange_rows.h"
#include "devices/exchange/selection.h"

namespace kv::exchange {
namespace {

// Every article with its one further barcode (one whose unit exists) and that unit's factor;
// NULL for both when it has none or several.
const char* const kArticleWithAdditionalBarcode =
    "(select art.*, dkk.kod_kreskowy dodatkowy_kod_kreskowy, dkk.przelicznik dkk_przelicznik from artykul art left "
    "outer join (select k.ID_ARTYKULU, k.KOD_KRESKOWY, j.PRZELICZNIK from KOD_KRESKOWY k, ARTYKUL a, JEDNOSTKA j "
    "where k.ID_ARTYKULU = a.ID_ARTYKULU and k.KOD_KRESKOWY <> a.KOD_KRESKOWY and k.ID_JEDNOSTKI = j.ID_JEDNOSTKI "
    "and a.ID_ARTYKULU in (select a.ID_ARTYKULU from KOD_KRESKOWY k, ARTYKUL a, JEDNOSTKA j where k.ID_ARTYKULU = "
    "a.ID_ARTYKULU and k.KOD_KRESKOWY <> a.KOD_KRESKOWY and k.ID_JEDNOSTKI = j.ID_JEDNOSTKI group by a.id_artykulu "
    "having count(*) =1)) as dkk on (dkk.ID_ARTYKULU = art.ID_ARTYKULU)) as a";

// Every article with the barcodes of its package, carton and pallet units and the factors
// between them. The full joins need SQLite 3.39 or later; a zero factor divides to NULL there.
const char* const kPackageBarcodes =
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

// A goods half (priced, with the reference unit) and a packaging half (no price row), both
// linked to the member's t.
struct Halves {
  // Holds the operator and the value, because UnionOf pastes it straight after a.ID_MAGAZYNU.
  std::string warehouse;  // "= 1", "<> 0"
  // A source for the from clause that must bring the alias t and a column idart, by which UnionOf
  // joins it to the article.
  std::string t;
  // Either article source must bring the alias a, which the columns and conditions refer to.
  std::string goodsArticles = kArticleWithAdditionalBarcode;
  // The goods and packaging columns must agree in number and order, since a union pairs them by
  // position; the result takes its column names from the goods half.
  std::string goodsColumns;
  std::string packagingArticles = kArticleWithAdditionalBarcode;
  std::string packagingColumns;
};

// Goods need a home price row: an article without one drops out of the first half. The packaging
// half does not join c, so its columns must not name it. The plain union also merges rows that are
// equal in every column, and as the count wraps the same text, it sees the merged rows as well.
std::string UnionOf(const Halves& h) {
  const std::string link = " and " + UnitRule() + " and t.idart = a.id_artykulu";
  return "select " + h.goodsColumns + " from " + h.goodsArticles + ",cena_artykulu_v c,jednostka j, kategoria_artykulu k," +
         ReferenceUnits(h.warehouse) + "," + h.t + " where (a.rodzaj <> 'Opakowanie') and (jed_ref.id_artykulu = "
         "a.id_artykulu) and (a.ID_MAGAZYNU " + h.warehouse + ") and (c.id_artykulu=a.id_artykulu) and "
         "(c.id_ceny=a.id_ceny_dom) and (k.id_kategorii=a.id_kategorii)" + link + " union select " + h.packagingColumns +
         " from " + h.packagingArticles + ",jednostka j, kategoria_artykulu k," + h.t + " where (a.rodzaj = "
         "'Opakowanie') and (a.ID_MAGAZYNU " + h.warehouse + ") and (k.id_kategorii=a.id_kategorii)" + link;
}

// ---- the document-like rows ----

struct CollectorMember {
  std::string warehouse;
  std::string t;
  bool documents = false;  // columns 8 to 10 from t
  // Applies to goods only; packaging rows carry 0 as their price.
  std::string price = "t.cena";
  // Applies to goods only; packaging rows take t.skrot whatever is set here.
  std::string unit = "t.skrot";
};

// Yields 21 columns. ReadCollectorRow uses the first 20; the last, t.id_dok, is there for the
// sorting in SelectCollectorRows. Packaging differs from goods in a price of 0, an empty reference
// price text and a quantity fixed at 1, whatever the document says.
std::string CollectorColumns(const CollectorMember& m, bool goods) {
  return "a.ID_ARTYKULU, a.NAZWA, a.PLU, a.KOD_KRESKOWY, a.RODZAJ, a.VAT_SPRZEDAZY, case when "
         "a.dodatkowy_kod_kreskowy IS NULL then '' else a.dodatkowy_kod_kreskowy end dodatkowy_kod_kreskowy, " +
         std::string(m.documents ? "t.nr_serii, case when t.kod_egzemplarza IS NULL then '' else t.kod_egzemplarza "
                                   "end kod_egzemplarza, t.data_waznosci"
                                 : "'' nr_serii, '' kod_egzemplarza, '' data_waznosci") +
         ", a.CENA_ZAKUPU_BRUTTO, " + (goods ? m.price : "0") + ", " + (goods ? m.unit : "t.skrot") +
         ", j.podzielna, case when a.dkk_przelicznik IS NULL then 0 else a.dkk_przelicznik end dkk_przelicznik, " +
         (goods ? ReferenceUnitPriceText() : "''") + ", t.dok_numer, " + (goods ? "t.ilosc" : "1") +
         ", a.indeks_handlowy, a.indeks_katalogowy, t.id_dok";
}

int32_t SelectCollectorRows(const CollectorMember& m) {
  Halves h;
  h.warehouse = m.warehouse;
  h.t = m.t;
  h.goodsColumns = CollectorColumns(m, true);
  h.packagingColumns = CollectorColumns(m, false);
  const std::string q = UnionOf(h);
  // Sorting by document first keeps the rows of one document together, with barcodes in order
  // inside it.
  return Selection::Select(Selection::CountOf(q), Selection::Ordered(q, "x.id_dok, x.KOD_KRESKOWY"));
}

// Positions of the marked documents: a row per document, article, unit, price, series, date and
// copy code; a position's copy codes count 1 each.
std::string DocumentPositions(bool sales) {
  const std::string id = sales ? "pdm.id_dok_handlowego" : "pdm.id_dok_magazynowego";
  const std::string number = sales ? "dh.numer" : "dm.numer";
  const std::string table = sales ? "dokument_handlowy dh" : "dokument_magazynowy dm";
  // Sales documents may hold articles of any warehouse, so only an id of 0 is ruled out; warehouse
  // documents are held to the current one.
  const std::string warehouse = sales ? "ax.id_magazynu <> 0" : "ax.id_magazynu=" + WarehouseLiteral();
  const std::string links = sales ? "pdm.id_dok_handlowego=dh.id_dokumentu_handlowego and "
                                    "z.id=dh.id_dokumentu_handlowego and z.uzycie=4"
                                  : "pdm.id_dok_magazynowego=dm.id_dok_magazynowego and "
                                    "z.id=dm.id_dok_magazynowego and z.uzycie=1";
  // The quantity is divided by the position's factor to get its own unit: 24 with a factor of 12
  // gives 2. The outer join keeps positions without copy codes but repeats a position for each
  // code it has. A position of 3 with three codes therefore becomes three rows, and counting 1 on
  // each gives 3, where the position's quantity on each would give 9.
  return "(select " + id + " id_dok,ax.id_artykulu idart, case when ke.kod_egzemplarza IS NULL then "
         "sum(round(pdm.ilosc/pdm.przelicznik,4,1)) else 1 end ilosc, pdm.jednostka skrot, pdm.cena_brutto cena, "
         "pdm.nr_serii, pdm.data_waznosci, ke.kod_egzemplarza , " + number + " dok_numer from artykul ax,"
         "pozycja_dokumentu_magazynowego pdm left outer join kod_egzemplarza ke on "
         "(pdm.id_poz_dok_mag=ke.id_pozycji_dok_mag), " + table + ",zaznaczone z where ax.id_artykulu=pdm.id_artykulu "
         "and " + warehouse + " and " + links + " and z.id_sesji=" + UserLiteral() + " group by " + id +
         ", ax.id_artykulu, pdm.jednostka, pdm.cena_brutto , pdm.nr_serii, pdm.data_waznosci, ke.kod_egzemplarza, " +
         number + ") t";
}

// Reads columns 1 to 20 by position. The package query puts other values into the same places, so
// the meaning of a field depends on which select function ran before.
void ReadCollectorRow(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu, uint32_t& quantity) {
  ReadLeadingColumns(row, art, plu);
  row.CString(7, plu.CBINDPLU);
  ReadLabelColumns8To14(row, art, plu);
  // For documents this is the factor of the one further barcode, 0 when there is none; for goods
  // from SelectCollectorPackages it is the number of packages in a carton.
  plu.NBASEQ = row.Ulong(15);
  row.CString(16, art.CPRICE_UNIT);
  row.CString(17, art.CNAZWA2);
  const double expected = row.Real(18);
  // A negative stock would wrap to four thousand million; it counts as none, as a label count.
  quantity = LabelCount(expected);
  // Both take the value as read, before LabelCount: an expected -3 gives a quantity of 0, while -3
  // is assigned here.
  art.NQUANTITY = expected;
  plu.NTARA = expected;
  row.CString(19, art.CINDEKS_HAN);
  row.CString(20, art.CINDEKS_KAT);
  // No column supplies the fields from here on. They are set so that a record reused for the next
  // row keeps nothing from an earlier selection.
  art.NID_KODK = 0;
  art.NID_KAT = 0;
  art.NID_CENY = 0;
  art.NID_JED_SPRZ = 0;
  art.NID_JED = 0;
  art.NJED_PRZEL = 1.0;
  PutCString(art.CNAZWAORG, "");
  plu.NINDEXVAT = 0;
  plu.NUNIT = 0;
  plu.NDEPT = 0;
  plu.LBLOCK = 0;
}

// ---- the rows of the marked articles ----

std::string CollectorMarkQuery() {
  // Both halves are built from the same strings, so their 20 columns line up; only column 12
  // differs, the gross price for goods and 0 for packaging.
  const std::string columns = "a.ID_ARTYKULU, a.NAZWA, a.PLU, " + std::string(kBarcodeColumn) +
                              ", a.RODZAJ, a.VAT_SPRZEDAZY, a.ID_KATEGORII, a.ID_CENY_DOM, a.ID_JEDNOSTKI_SPRZ, "
                              "a.ID_JEDNOSTKI, a.CENA_ZAKUPU_BRUTTO, ";
  const std::string tail = ", j.skrot, j.podzielna, j.przelicznik, k.numer_dzialu, k.kod_vat, a.opis, a.stan, case when "
                           "kkk.dom_ilosc IS NULL then 1 else kkk.dom_ilosc end dom_ilosc";
  // The link to kkk is an inner one: an article gets a row for each of its rows there, and none if
  // it has no row there.
  const std::string warehouse = " and (a.ID_MAGAZYNU = " + WarehouseLiteral() + ") and (a.ID_ARTYKULU = kkk.ID_ARTYKULU)";
  const std::string tailConditions = " and (k.id_kategorii=a.id_kategorii) and " + UnitRule() + " and " +
                                     MarkedByUser(kMarkedArticles);
  return "select " + columns + "c.cena_brutto" + tail + " from artykul a,cena_artykulu_v c,jednostka j, "
         "kategoria_artykulu k," + kBarcodeSubquery + " where (a.rodzaj <> 'Opakowanie')" + warehouse +
         " and (c.id_artykulu=a.id_artykulu) and (c.id_ceny=a.id_ceny_dom)" + tailConditions + " union select " +
         columns + "0" + tail + " from artykul a,jednostka j, kategoria_artykulu k," + kBarcodeSubquery +
         " where (a.rodzaj = 'Opakowanie')" + warehouse + tailConditions;
}

void ReadCollectorMarkRow(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu) {
  ReadLeadingColumns(row, art, plu);
  ReadArticleColumns7To19(row, art, plu);
  // Column 20 is dom_ilosc, or 1 where it is NULL. Rows read by ReadCollectorRow hold the expected
  // quantity in this same field.
  plu.NTARA = row.Real(20);
  art.NID_KODK = 0;
  plu.NINDEXVAT = 0;
  plu.NUNIT = 0;
  plu.LBLOCK = 0;
  plu.NBASEQ = 0;
  PutCString(plu.CBINDPLU, "");
}

// ---- the look-ups of a scanned code ----

// The count, then the first id of the rows counted. A failed count answers 0 without a message;
// a failed id read warns and answers 0 with the id 0.
int32_t CountAndFirstId(const std::string& from, const std::string& idColumn, double& id) {
  // The text in from starts with the word "from" and includes the conditions, so the count and the
  // id read cover the same rows.
  const int32_t count = Selection::Count("select count(*) " + from, false);
  // Leaves id untouched, so a caller must look at the answer before using it.
  if (count < 1) return count;
  // The row is fetched only if the statement succeeded, and the comma makes the fetch run before
  // its error code is tested. Either failure ends in the same warning.
  if (EXECSQL("select " + idColumn + " " + from) != kErrNoError || (NextVaxRow(), ErrorCode() != kErrNoError)) {
    Selection::ShowFileError();
    id = 0;
    Selection::Close();
    return 0;
  }
  // Nothing orders the rows, so with several matches it is not fixed which id comes first.
  id = SelectionRow{}.Real(1);
  Selection::Close();
  return count;
}

// The id must fit into 32 bits, since converting a larger double is undefined.
int32_t WholeId(double id) { return static_cast<int32_t>(std::trunc(id)); }

}  // namespace

int32_t SelectCollectorMarks() {
  const std::string q = CollectorMarkQuery();
  std::string data = "select * FROM (";
  data += q;
  // The sort stands outside the union and so refers to its result columns; rows with the same
  // barcode go by PLU.
  data += ") ax ORDER BY ax.KOD_KRESKOWY, ax.PLU";
  return Selection::Select(Selection::CountOf(q), data);
}

int32_t SelectCollectorCards() {
  LabelMember m;
  m.warehouse = "= " + WarehouseLiteral();
  m.perBarcode = true;
  // The leading comma is part of the value, because it continues a list of tables. Both halves
  // need the source, as goodsLink and packagingLink refer to its alias t.
  m.goodsSource = m.packagingSource = "," + MarkedArticleCards();
  m.goodsLink = m.packagingLink = "t.idart = a.id_artykulu";
  m.goodsColumn11 = "a.CENA_ZAKUPU_BRUTTO";
  m.emptyName2 = true;
  // The label count of goods is the barcode's dom_ilosc, or 1 where it is NULL; packaging gets 1
  // label per row.
  m.goodsCount = "case when kkk.dom_ilosc IS NULL then 1 else kkk.dom_ilosc end dom_ilosc";
  m.packagingCount = "1";
  const std::string q = LabelRowQuery(m);
  return Selection::Select(Selection::CountOf(q), Selection::Ordered(q, "x.KOD_KRESKOWY"));
}

// Fits three packing levels into the columns of ReadCollectorRow: 4 is the package barcode (else
// the article's own), 7 the carton's, 19 the pallet's; 18 is 1000 times the package factor (else
// the stock), 15 packages per carton, 11 cartons per pallet. With factors of 0.1, 1 and 48 for
// package, carton and pallet, column 18 is 100, column 15 is 1 / 0.1 = 10 and column 11 is 48 / 1
// = 48.
int32_t SelectCollectorPackages() {
  Halves h;
  h.warehouse = "= " + WarehouseLiteral();
  h.t = MarkedArticleCards();
  h.goodsArticles = kPackageBarcodes;
  h.goodsColumns =
      "a.ID_ARTYKULU, a.NAZWA, a.PLU, case when a.dodatkowy_kod_kreskowy0 IS NULL then a.KOD_KRESKOWY else "
      "a.dodatkowy_kod_kreskowy0 end kod_kreskowy, a.RODZAJ, a.VAT_SPRZEDAZY, case when a.dodatkowy_kod_kreskowy1 IS "
      "NULL then '' else a.dodatkowy_kod_kreskowy1 end dodatkowy_kod_kreskowy1, '' nr_serii, '' kod_egzemplarza, '' "
      "data_waznosci, case when a.dkk_przelicznik2 IS NULL then 0 else a.dkk_przelicznik2 end dkk_przelicznik2, "
      "c.cena_brutto, j.skrot, j.podzielna, case when a.dkk_przelicznik1 IS NULL then 0 else a.dkk_przelicznik1 end "
      "dkk_przelicznik1, " + ReferenceUnitPriceText() + ", '' nazwa2, case when a.dkk_przelicznik0 IS NULL then a.stan "
      "else a.dkk_przelicznik0 end dkk_przelicznik0, case when a.dodatkowy_kod_kreskowy2 IS NULL then '' else "
      "a.dodatkowy_kod_kreskowy2 end dodatkowy_kod_kreskowy2, a.indeks_katalogowy";
  // The packaging columns use no package barcodes, so the plain table is enough, still under the
  // alias a.
  h.packagingArticles = "artykul a";
  // Places 7, 11, 15, 18 and 19 hold the article's original name, purchase price, unit factor,
  // stock and trade index here, not the packing values of the goods half.
  h.packagingColumns =
      "a.ID_ARTYKULU, a.NAZWA, a.PLU, a.KOD_KRESKOWY, a.RODZAJ, a.VAT_SPRZEDAZY, a.NAZWA_ORYG, '' nr_serii, "
      "'' kod_egzemplarza, '' data_waznosci, a.CENA_ZAKUPU_BRUTTO, 0, j.skrot, j.podzielna, j.przelicznik, '', '', "
      "a.stan, a.indeks_handlowy, a.indeks_katalogowy";
  const std::string q = UnionOf(h);
  // KOD_KRESKOWY is the goods half's alias, so goods sort by their package barcode when they have
  // one.
  return Selection::Select(Selection::CountOf(q), Selection::Ordered(q, "x.KOD_KRESKOWY, x.PLU"));
}

int32_t SelectCollectorOrders() {
  const std::string w = WarehouseLiteral();
  CollectorMember m;
  m.warehouse = "= " + w;
  // Positions of one order with the same article, unit and price are added up: 24 and 12 with a
  // factor of 12 give 2 + 1 = 3. A different price makes a row of its own. There are no series,
  // date or copy code columns, so documents stays false.
  m.t = "(select pzam.id_zamowienia id_dok, ax.id_artykulu idart,sum(round(pzam.zamowiono/pzam.przelicznik,4,1)) "
        "ilosc, pzam.jednostka skrot, pzam.cena_brutto cena , zam.numer dok_numer from artykul ax,pozycja_zamowienia "
        "pzam, zamowienie zam,zaznaczone z where ax.id_artykulu=pzam.id_artykulu and ax.id_magazynu=" + w +
        " and pzam.id_zamowienia=zam.id_zamowienia and z.id=zam.id_zamowienia and z.uzycie=202 and z.id_sesji=" +
        UserLiteral() + " group by pzam.id_zamowienia, ax.id_artykulu,pzam.jednostka, pzam.cena_brutto , zam.numer) t";
  return SelectCollectorRows(m);
}

int32_t SelectCollectorWarehouseDocuments() {
  CollectorMember m;
  m.warehouse = "= " + WarehouseLiteral();
  m.t = DocumentPositions(false);
  m.documents = true;
  // Goods show the article's home price and the unit from j here, not the price and unit written
  // in the document; sales documents keep those of the position.
  m.price = "c.cena_brutto";
  m.unit = "j.skrot";
  return SelectCollectorRows(m);
}

int32_t SelectCollectorSalesDocuments() {
  CollectorMember m;
  // Must be as wide as the warehouse condition in DocumentPositions(true), or positions from other
  // warehouses would be lost in the join.
  m.warehouse = "<> 0";
  m.t = DocumentPositions(true);
  m.documents = true;
  return SelectCollectorRows(m);
}

int32_t SelectCollectorProduction() {
  CollectorMember m;
  m.warehouse = "= " + WarehouseLiteral();
  // The constant skrot and cena are needed because the default price and unit read t.cena and
  // t.skrot; goods thus arrive with price 0 and an empty unit. The quantity is taken as delivered,
  // without dividing by a factor.
  m.t = "(select pzlec.id_zlecenia id_dok, pzlec.id_artykulu idart, pzlec.ilosc ilosc, '' skrot, 0 cena, "
        "pzlec.numer_zlecenia dok_numer from KV_Func_SkladnikiZleceniaProd(" + UserLiteral() + ") pzlec) t";
  return SelectCollectorRows(m);
}

// For the rows of the package, order, document and production selections; those of
// SelectCollectorMarks have other columns from 7 on and need GetCollectorMarkItem.
int32_t GetCollectorItem(ART_PLU& art, ECR_PLU& plu, uint32_t& quantity) {
  return Selection::GetItem([&](const SelectionRow& row) { ReadCollectorRow(row, art, plu, quantity); });
}

int32_t GetCollectorMarkItem(ART_PLU& art, ECR_PLU& plu) {
  return Selection::GetItem([&](const SelectionRow& row) { ReadCollectorMarkRow(row, art, plu); });
}

int32_t CollectorArticleByCode(std::string_view code, double& id) {
  // Searches the barcode table and not a.KOD_KRESKOWY, so a further barcode leads to its article
  // as well.
  return CountAndFirstId("from artykul a, kod_kreskowy k where k.id_artykulu = a.id_artykulu and k.kod_kreskowy = " +
                             SqlText(code) + " and a.ID_MAGAZYNU = " + WarehouseLiteral(),
                         "a.id_artykulu", id);
}

int32_t CollectorArticleByPlu(uint32_t plu, double& id) {
  if (plu == 0) return 0;
  return CountAndFirstId("from ARTYKUL where (PLU = " + SqlLiteral(plu) + " and ID_MAGAZYNU = " + WarehouseLiteral() +
                             ")",
                         "id_artykulu", id);
}

int32_t CollectorArticle(int32_t decoded, const BARCODE_INFO& info, std::string_view code) {
  double id = 0;
  const bool weighed = info.NTYPE == BarcodeKind::kWeight || info.NTYPE == BarcodeKind::kPrice;
  // A weight or price code changes with each weighing, so the PLU inside it identifies the
  // article. If the decoding did not answer 1, the PLU is 0 or the warehouse has no such PLU, the
  // whole code is looked up as an ordinary barcode below.
  if (decoded == 1 && weighed && info.NPLU > 0 && CollectorArticleByPlu(info.NPLU, id) > 0) return WholeId(id);
  id = 0;
  if (CollectorArticleByCode(code, id) > 0) return WholeId(id);
  return 0;
}

}  // namespace kv::exchange
