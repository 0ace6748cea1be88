#include "devices/exchange/exchange_contractors.h"

#include <string>

#include "common/text.h"
#include "devices/exchange/exchange_rows.h"
#include "devices/exchange/selection.h"

namespace kv::exchange {
namespace {

// The 20 columns; delivery columns 5, 6 and 10 from the table given, with the aliases that keep
// them apart from the contractor's own street, town and postcode in the derived tables.
std::string ContractorColumns(const std::string& delivery) {
  const bool d = !delivery.empty();
  return "k.Id_Kontrahenta, k.nazwa NAZWA, 0 p3, k.kod_kreskowy, " +
         (d ? delivery + ".ULICA_LOKAL ULICA_LOKAL_DOSTAWY" : std::string("'' p5")) + ", " +
         (d ? delivery + ".MIEJSCOWOSC MIEJSCOWOSC_DOSTAWY" : std::string("'' p6")) +
         ", k.nazwa_pelna, k.miejscowosc, k.kod_pocztowy, " +
         (d ? delivery + ".KOD_POCZTOWY KOD_POCZTOWY_DOSTAWY" : std::string("'' p10")) +
         ", 0 p11, 0 p12, case when isnull(k.miejscowosc_kor,'') = '' then k.kod_pocztowy else k.kod_pocztowy_kor "
         "end KODPOCZTOWY, 0 p14, 1 p15, '' p16, k.Ulica_Lokal, 0 p18, case when isnull(k.miejscowosc_kor,'') = '' "
         "then k.Ulica_Lokal else k.Ulica_Lokal_kor end ULICALOKAL, case when isnull(k.miejscowosc_kor,'') = '' then "
         "k.miejscowosc else k.miejscowosc_kor end MIEJSCOWOSC_K";
}

// The marked rows' contractors: the inner select of each source, plain or with the delivery
// data of the orders and warehouse documents.
std::string MarkedContractors(ContractorSource source, bool delivery) {
  const std::string user = UserLiteral();
  const std::string deliveryColumns = delivery ? ", d.MIEJSCOWOSC, d.ULICA_LOKAL, d.KOD_POCZTOWY" : "";
  switch (source) {
    case ContractorSource::Cards:
      return "select zk.Id_Kontrahenta ID_KONTRAHENTA from KONTRAHENT zk, zaznaczone z where zk.Id_Kontrahenta = z.id "
             "and z.uzycie=120 and z.id_sesji= " + user;
    case ContractorSource::Orders:
      return "select zam.Id_Kontrahenta ID_KONTRAHENTA" + deliveryColumns + " from zamowienie_v zam" +
             (delivery ? " left outer join DOSTAWA_V d on zam.ID_ZAMOWIENIA = d.ID_ZAMOWIENIA" : "") +
             ", zaznaczone z where zam.id_zamowienia = z.id and z.uzycie=202 and z.id_sesji= " + user;
    case ContractorSource::WarehouseDocuments:
      return "select dm.Id_Kontrahenta ID_KONTRAHENTA" + deliveryColumns + " from dokument_magazynowy_v dm" +
             (delivery ? " left outer join DOSTAWA_V d on dm.ID_DOK_MAGAZYNOWEGO = d.ID_DOK_MAGAZYNOWEGO" : "") +
             ", zaznaczone z where dm.id_dok_magazynowego = z.id and z.uzycie=1 and z.id_sesji= " + user;
    case ContractorSource::SalesDocuments:
      return "select dh.IdKontrahenta ID_KONTRAHENTA from WIDOK_DOKUMENTHANDLOWY dh, zaznaczone z where "
             "dh.iddokumentu = z.id and z.uzycie=4 and z.id_sesji= " + user;
  }
  return {};
}

// Cards and sales documents deliver to the contractor's default place; orders and warehouse
// documents to their own delivery addresses, a row per distinct address.
std::string ContractorQuery(ContractorSource source, bool delivery) {
  const bool ownAddresses =
      delivery && (source == ContractorSource::Orders || source == ContractorSource::WarehouseDocuments);
  const std::string inner = MarkedContractors(source, ownAddresses);
  std::string sources;
  std::string columns;
  if (ownAddresses) {
    columns = ContractorColumns("zzk");
    sources = "KONTRAHENT k, (select ak.Id_Kontrahenta, ak.MIEJSCOWOSC, ak.ULICA_LOKAL, ak.KOD_POCZTOWY from (" + inner +
              " ) ak group by ak.Id_Kontrahenta, ak.MIEJSCOWOSC, ak.ULICA_LOKAL, ak.KOD_POCZTOWY) zzk ";
  } else {
    columns = ContractorColumns(delivery ? "d" : "");
    sources = std::string(delivery ? "KONTRAHENT k left outer join MIEJSCE_DOSTAWY d on k.ID_MIEJSCA_DOSTAWY_DOM = "
                                     "d.ID_MIEJSCA_DOSTAWY"
                                   : "KONTRAHENT k") +
              ", (select ak.Id_Kontrahenta from (" + inner + " ) ak group by ak.Id_Kontrahenta) zzk";
  }
  return "select " + columns + " from " + sources + " where k.Id_Kontrahenta = zzk.Id_Kontrahenta";
}

void ReadContractorRow(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu, uint32_t& count) {
  art.NID_ART = row.Ulong(1);
  row.CString(2, plu.CNAME);
  row.CString(2, art.CNAZWAKONTRAHENTA);
  plu.NPLU = row.Ulong(3);
  row.CString(4, plu.CBARCODE);
  row.CString(4, art.CKODKRESKOWYKONTRAHENTA);
  row.CString(5, art.CULICALOKALDOSTAWA);
  row.CString(6, art.CMIEJSCOWOSCDOSTAWA);
  row.CString(7, art.CNAZWAPELNAKONTRAHENTA);
  row.CString(8, art.CMIEJSCOWOSCKONTRAHENTA);
  row.CString(9, art.CKODPOCZTOWYKONTRAHENTA);
  row.CString(10, art.CKODPOCZTOWYDOSTAWA);
  art.NPURCHASEPRICE = row.Real(11);
  plu.NPRICE = row.Real(12);
  row.CString(13, art.CKODPOCZTOWYKORKONTRAHENTA);
  row.CString(13, plu.CUNIT);
  plu.NFLOAT = row.Ulong(14);
  art.NJED_PRZEL = row.Real(15);
  row.CString(17, art.CULICALOKALKONTRAHENTA);
  count = LabelCount(row.Real(18));
  art.NQUANTITY = row.Real(18);
  // Column 16 shares its bytes with the correspondence street; column 19 is what stays.
  row.CString(19, art.CULICALOKALKORKONTRAHENTA);
  row.CString(20, art.CMIEJSCOWOSCKORKONTRAHENTA);
  // A contractor is no packaging and has no VAT rate: the delivery street and town, which
  // stand where an article row has its kind and VAT symbol, say nothing of either.
  plu.LPACK = 0;
  plu.NVAT = 0;
  ClearIdsAndDeviceFields(art, plu);
  PutCString(plu.CDATE, BestBeforeText(""));
}

}  // namespace

int32_t SelectContractors(ContractorSource source, uint32_t delivery) {
  const std::string q = ContractorQuery(source, delivery == 1);
  return Selection::Select(Selection::CountOf(q), Selection::Ordered(q, "x.NAZWA"));
}

int32_t GetContractorItem(ART_PLU& art, ECR_PLU& plu, uint32_t& count) {
  return Selection::GetItem([&](const SelectionRow& row) { ReadContractorRow(row, art, plu, count); });
}

}  // namespace kv::exchange
