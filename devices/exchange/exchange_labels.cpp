/*
 * Describes each source of labels as a LabelMember, a set of SQL fragments for goods and
 * packaging, from which LabelRowQuery makes the row query. SelectLabels runs it as a count and a
 * sorted selection, and GetLabelItem then reads the rows one by one. FindLabelBarcode fills the
 * same structure but opens only the first row and reads it at once. MarkFromSalesDocuments prints
 * nothing: it adds marks under uzycie 305, the ones SelectMarkedLabels reads.
 */
#include "devices/exchange/exchange_labels.h"

#include <charconv>
#include <string>
#include <vector>

#include "common/krvrun.h"
#include "common/text.h"
#include "devices/exchange/exchange_rows.h"
#include "devices/exchange/selection.h"

namespace kv::exchange {
namespace {

// Any value but "Tak" means no. The marked and card labels follow this setting, while
// FindLabelBarcode turns perBarcode on regardless.
bool LabelPerBarcode() { return TrimRight(POBIERZPARAMKONF(kLabelPerBarcodeKey, "s")) == "Tak"; }

// Includes the operator, because the member's warehouse is the tail of a condition; other sources
// put "<> 0" or "in (...)" there.
std::string CurrentWarehouse() { return "= " + WarehouseLiteral(); }

int32_t SelectLabels(const LabelMember& m) {
  const std::string q = LabelRowQuery(m);
  return Selection::Select(Selection::CountOf(q), LabelRowsByName(q));
}

// The subquery t of one member and its link in both halves.
void LinkBoth(LabelMember& m, const std::string& t) {
  // The leading comma continues an existing from list. The text must name its subquery t and give
  // it an idart column, or the link below does not resolve.
  m.goodsSource = m.packagingSource = "," + t;
  m.goodsLink = m.packagingLink = "t.idart = a.id_artykulu";
}

// Positions of the marked documents: one row per article, unit, price, series, date and copy
// code. The sales documents' positions also carry their kind (the price of an issue).
std::string DocumentPositions(bool sales) {
  const std::string w = WarehouseLiteral();
  const std::string user = UserLiteral();
  const std::string table = sales ? "dokument_handlowy dh" : "dokument_magazynowy dm";
  // The uzycie value keeps the kinds of mark apart: the same id marked as another kind of document
  // must not match.
  const std::string links = sales ? "pdm.id_dok_handlowego=dh.id_dokumentu_handlowego and "
                                    "z.id=dh.id_dokumentu_handlowego and z.uzycie=4"
                                  : "pdm.id_dok_magazynowego=dm.id_dok_magazynowego and "
                                    "z.id=dm.id_dok_magazynowego and z.uzycie=1";
  // Sales documents take articles from any non-zero warehouse, warehouse documents only from the
  // current one.
  const std::string warehouse = sales ? "ax.id_magazynu <> 0" : "ax.id_magazynu=" + w;
  const std::string kind = sales ? ", pdm.rodzaj_pozycji pdm_rp" : "";
  // Used in both the outer select and the outer group by, which have to agree.
  const std::string outerKind = sales ? ", tt.pdm_rp" : "";
  // A position without copy codes counts quantity divided by przelicznik, cut to 4 decimals: 10 /
  // 4 gives 2.5 and 2 / 3 gives 0.6666. A position with three copy codes gives three rows of 1
  // instead. For kind 'R' an empty series or date is looked up by position id, which is why the
  // inner grouping includes that id. The outer grouping then adds up positions that turn out
  // equal.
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
         "ax.id_artykulu=pdm.id_artykulu and " + warehouse + " and " + links + " and z.id_sesji=" + user + " group by "
         "ax.id_artykulu, pdm.jednostka, pdm.cena_brutto , pdm.nr_serii, pdm.data_waznosci, ke.kod_egzemplarza, "
         "pdm.rodzaj_pozycji, pdm.id_poz_dok_mag ) tt group by tt.idart, tt.skrot, tt.cena, tt.nr_serii, "
         "tt.data_waznosci, tt.kod_egzemplarza" + outerKind + ") t";
}

LabelMember DocumentLabels(bool sales) {
  LabelMember m;
  m.warehouse = sales ? "<> 0" : CurrentWarehouse();
  LinkBoth(m, DocumentPositions(sales));
  m.documentColumns = true;
  // Sales labels show the unit of the document position; warehouse labels take the goods unit from
  // j.
  m.goodsUnit = sales ? "t.skrot" : "j.skrot";
  m.packagingUnit = "t.skrot";
  m.goodsCount = "t.ilosc";
  m.packagingCount = "1";
  if (sales) {
    // Kind 'R' keeps the price on the document; the other kinds take the list price. This needs
    // pdm_rp, which DocumentPositions supplies only for sales.
    m.goodsColumn21 = "case when t.pdm_rp = 'R' then t.cena else c.cena_brutto end cena";
    m.packagingColumn21 = "a.CENA_ZAKUPU_BRUTTO";
  }
  return m;
}

// The warehouses of a barcode search as the condition's "in (...)"; false after the warning
// for an item that is not an id.
bool WarehouseSet(const ART_PLU& art, std::string& condition) {
  // A single NID_MAG wins over the list in CSTRING1, and with neither the search covers the
  // company's warehouses.
  if (art.NID_MAG > 0) {
    condition = "in (" + SqlLiteral(art.NID_MAG) + ")";
    return true;
  }
  const std::string list = Trim(GetCString(art.CSTRING1));
  if (list.empty()) {
    condition = "in (select id_magazynu from magazyn where id_firmy = " + CompanyLiteral() + ")";
    return true;
  }
  std::string ids;
  std::size_t from = 0;
  // The bound is inclusive so that a trailing comma is noticed: "3," yields an empty second item
  // and is refused. "3, 7" becomes "in (3,7)". After the last item from is size + 1, which ends
  // the loop.
  while (from <= list.size()) {
    const std::size_t comma = std::min(list.find(',', from), list.size());
    const std::string item = Trim(std::string_view(list).substr(from, comma - from));
    uint32_t id = 0;
    // Parsing stops at the first non-digit, so "12x" succeeds with 12 and only the end check below
    // rejects it. A number too large for 32 bits sets ec.
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), id);
    // Only digits: a sign, a fraction or any other text would reach the statement unquoted.
    if (item.empty() || ec != std::errc() || end != item.data() + item.size()) {
      MSG_OSTRZEZENIE(kBadWarehouseId + item);
      return false;
    }
    // The statement gets the parsed number, not the user's text.
    ids += (ids.empty() ? "" : ",") + SqlLiteral(id);
    from = comma + 1;
  }
  condition = "in (" + ids + ")";
  return true;
}

}  // namespace

int32_t SelectMarkedLabels() {
  LabelMember m;
  m.warehouse = CurrentWarehouse();
  m.perBarcode = LabelPerBarcode();
  // The goods half joins the marks to take its label count from ilosc. The packaging half has no
  // z, so it relies on MarkedByUser alone and counts 1.
  m.goodsSource = ",(select id, ilosc from zaznaczone where id_sesji = " + UserLiteral() + " and uzycie = 305) z";
  m.goodsLink = "z.id = a.id_artykulu and " + MarkedByUser(kMarkedArticles);
  m.packagingLink = MarkedByUser(kMarkedArticles);
  m.goodsCount = "z.ilosc";
  m.packagingCount = "1";
  return SelectLabels(m);
}

int32_t SelectCardLabels() {
  LabelMember m;
  m.warehouse = CurrentWarehouse();
  m.perBarcode = LabelPerBarcode();
  LinkBoth(m, MarkedArticleCards());
  m.goodsCount = m.packagingCount = "a.stan";
  return SelectLabels(m);
}

int32_t SelectOrderLabels() {
  LabelMember m;
  m.warehouse = CurrentWarehouse();
  // Positions of one article with equal unit and price are added up across the marked orders, so
  // each such combination gives one row.
  LinkBoth(m, "(select ax.id_artykulu idart,sum(round(pzam.zamowiono/pzam.przelicznik,4,1)) ilosc, pzam.jednostka "
              "skrot, pzam.cena_brutto cena from artykul ax,pozycja_zamowienia pzam, zamowienie zam,zaznaczone z where "
              "ax.id_artykulu=pzam.id_artykulu and ax.id_magazynu=" + WarehouseLiteral() +
              " and pzam.id_zamowienia=zam.id_zamowienia and z.id=zam.id_zamowienia and z.uzycie=202 and z.id_sesji=" +
              UserLiteral() + " group by ax.id_artykulu,pzam.jednostka, pzam.cena_brutto ) t");
  m.goodsColumn11 = "a.CENA_ZAKUPU_BRUTTO";
  m.goodsUnit = m.packagingUnit = "t.skrot";
  m.goodsCount = "t.ilosc";
  m.packagingCount = "1";
  return SelectLabels(m);
}

int32_t SelectWarehouseDocumentLabels() { return SelectLabels(DocumentLabels(false)); }

int32_t SelectSalesDocumentLabels() { return SelectLabels(DocumentLabels(true)); }

int32_t SelectProductionLabels() {
  LabelMember m;
  m.warehouse = CurrentWarehouse();
  // Nothing is grouped here, unlike the orders: each row the function returns for the user stays
  // separate.
  LinkBoth(m, "(select pzlec.id_zlecenia id_dok, pzlec.id_artykulu idart, pzlec.ilosc ilosc, '' skrot, 0 cena, "
              "pzlec.numer_zlecenia dok_numer from KV_Func_SkladnikiZleceniaProd(" + UserLiteral() + ") pzlec) t");
  m.goodsColumn11 = "a.CENA_ZAKUPU_BRUTTO";
  m.goodsUnit = m.packagingUnit = "t.skrot";
  m.goodsCount = "t.ilosc";
  m.packagingCount = "1";
  return SelectLabels(m);
}

int32_t GetLabelItem(ART_PLU& art, ECR_PLU& plu, uint32_t* count) {
  return Selection::GetItem([&](const SelectionRow& row) { ReadLabelRow(row, art, plu, count); });
}

double FindLabelBarcode(ART_PLU& art, ECR_PLU& plu) {
  LabelMember m;
  // The warning has already been shown, and the records are still untouched.
  if (!WarehouseSet(art, m.warehouse)) return 0;
  m.perBarcode = true;
  // Taken before the read below, which overwrites CBARCODE with the row's own value.
  m.barcodeEquals = SqlText(GetCString(plu.CBARCODE));
  if (art.NID_CENY > 0) m.price = "(c.id_ceny=" + SqlLiteral(art.NID_CENY) + ")";
  m.goodsColumn11 = "a.CENA_ZAKUPU_BRUTTO";
  m.goodsCount = "1 ilosc";
  m.packagingCount = "1";
  const std::string q = LabelRowQuery(m);
  // Counting first lets a barcode that is not found return 0 without opening a selection.
  if (Selection::Count(Selection::CountOf(q)) == 0) return 0;
  Selection::Open(FirstLabelRow(q));
  return GetLabelItem(art, plu, nullptr);
}

int32_t MarkFromSalesDocuments() {
  const std::string w = WarehouseLiteral();
  const std::string user = UserLiteral();
  // Quantities are summed per article: 2 and 3 on two marked documents give a mark of 5. An
  // article already marked is left out by the "not in" condition and keeps its earlier quantity.
  if (EXECSQL("insert into zaznaczone (id_sesji,uzycie,id,ilosc) select " + user + ",305,t.idart,t.ilosc from ( "
              "select a.id_artykulu idart,sum(pdm.ilosc) ilosc from artykul a,pozycja_dokumentu_magazynowego pdm, "
              "dokument_handlowy dh,zaznaczone z where a.id_artykulu=pdm.id_artykulu and a.id_magazynu=" + w +
              " and pdm.id_dok_handlowego=dh.id_dokumentu_handlowego and z.id=dh.id_dokumentu_handlowego and "
              "z.uzycie=4 and z.id_sesji=" + user + " group by a.id_artykulu ) t where t.idart not in (select id "
              "from zaznaczone where uzycie=305 and id_sesji=" + user + ")") != kErrNoError) {
    Selection::ShowFileError();
    Selection::Close();
    return 0;
  }
  return MarkedArticleCount();
}

}  // namespace kv::exchange
