// The data-collector selections on the small warehouse: a golden row per member (every field
// its reader writes), the package barcodes, the quantity of a negative stock, and the look-ups
// of a scanned code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/text.h"
#include "devices/barcode/weighed_codes.h"
#include "devices/exchange/exchange_party_fields.h"
#include "devices/exchange/exchange_rows.h"
#include "devices/kvscan.h"
#include "platform/host/hostdb/hostdb.h"
#include "tests/devices/exchange/exchange_fixture.h"

namespace kv {
namespace {

// These tests read the data-collector selections and look up scanned codes on both backends. A
// data helper such as Production inserts rows and marks them in zaznaczone; the row helpers then
// set golden_ to the field list of their reader, run the select and pass its count to ReadAll.
// That reads every row, checks the one read too many and closes the selection. The look-up tests
// call DCOLL_GETARTID and DCOLL_ISART directly. Weighed-code queue and scan mode outlive a single
// call, so they are reset around every test.
class CollectorsTest : public kv::testing::OnBothBackends<testing::ExchangeTest> {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    // A skip or fatal failure in the base SetUp only ends that function, so it has to be asked for
    // here before going on.
    if (IsSkipped() || HasFatalFailure()) return;  // no server for this backend
    scan::ClearWeighedCodeQueue();
    scan::ResetScanMode();
  }
  // GoogleTest calls TearDown even after a skipped or failed SetUp, so this must work without a
  // database having been set up. The scan state goes first, the base last, in reverse of SetUp.
  void TearDown() override {
    scan::ResetScanMode();
    scan::ClearWeighedCodeQueue();
    ExchangeTest::TearDown();
  }


  // Reads every row a select answers with the reader, then one more: one warning, records
  // untouched.
  template <class Read>
  std::vector<std::string> ReadAll(int32_t n, Read read) {
    // The reader passed in answers 1 for a row and may put text in prefix, which then leads the
    // golden line. golden_ must be set before, as calling an empty std::function throws.
    std::vector<std::string> rows;
    for (int32_t i = 0; i < n; ++i) {
      // New zeroed records for each row keep a field of the previous row from passing as this
      // one's.
      ECR_PLU plu{};
      ART_PLU art{};
      std::string prefix;
      EXPECT_EQ(read(art, plu, prefix), 1) << "row " << i;
      rows.push_back(prefix + NamedDays(golden_(plu, art)));
    }
    const std::size_t boxes = ToolkitBoxes().size();
    ECR_PLU plu{};
    ART_PLU art{};
    // The fill pattern makes any write past the end visible, even one of zeros.
    std::memset(&plu, 0x5a, sizeof plu);
    const ECR_PLU before = plu;
    std::string prefix;
    EXPECT_EQ(read(art, plu, prefix), 0) << "past the end";
    EXPECT_EQ(std::memcmp(&before, &plu, sizeof plu), 0);
    EXPECT_EQ(ToolkitBoxes().size(), boxes + 1);
    // Closing here lets a test run its next select without caring about this one.
    ART_CLOSE();
    return rows;
  }

  // Rows read with XDCOLL_GETITEM, the quantity argument in front.
  std::vector<std::string> CollectorRows(int32_t (*select)()) {
    // Set before select() runs and ReadAll starts, since ReadAll formats each row through it.
    golden_ = [](const ECR_PLU& plu, const ART_PLU& art) {
      return testing::Golden(exchange::CollectorReaderFields(), plu, art);
    };
    return ReadAll(select(), [](ART_PLU& art, ECR_PLU& plu, std::string& prefix) {
      // 77 is a marker: if the reader left the argument alone, "quantity=77" would show in the
      // golden row.
      uint32_t quantity = 77;
      const int32_t r = XDCOLL_GETITEM(&art, &plu, &quantity);
      prefix = "quantity=" + std::to_string(quantity) + "|";
      return r;
    });
  }

  std::vector<std::string> MarkRows() {
    golden_ = [](const ECR_PLU& plu, const ART_PLU& art) {
      return testing::Golden(exchange::CollectorMarkReaderFields(), plu, art);
    };
    // This reader has no extra argument, so the prefix stays empty and the line begins with NPLU.
    return ReadAll(DCOLL_SELECTMARK(), [](ART_PLU& art, ECR_PLU& plu, std::string&) { return DCOLL_GETITEM(&art, &plu); });
  }

  // Cards are read with the label reader, so the golden rows hold label fields such as CPRICE_UNIT
  // and leave out the description lines.
  std::vector<std::string> CardRows() {
    golden_ = [](const ECR_PLU& plu, const ART_PLU& art) {
      return testing::Golden(exchange::LabelReaderFields(), plu, art);
    };
    return ReadAll(DCOLL_SELECTFROMKART(), [](ART_PLU& art, ECR_PLU& plu, std::string& prefix) {
      // The marker 77 shows whether the reader writes the count.
      uint32_t count = 77;
      const int32_t r = XART_GETITEM(&art, &plu, &count);
      prefix = "count=" + std::to_string(count) + "|";
      return r;
    });
  }

  // Both orders lie in warehouse 1; the second warehouse comes in through article 6, which order 1
  // also lists. Order 2 names article 1 twice, with 2 and 1, to show whether equal positions are
  // added up.
  void OrderOfTwoWarehouses() {
    Exec("insert into zamowienie (ID_ZAMOWIENIA, ID_MAGAZYNU, NUMER) values (1, 1, 'ZAM/1'), (2, 1, 'ZAM/2')");
    // Masło is ordered as 5 with factor 2, which makes 2.5, at 7.5 instead of its list price of
    // 7.99, so the golden row tells which price was taken.
    Exec("insert into pozycja_zamowienia (ID_ZAMOWIENIA, ID_ARTYKULU, JEDNOSTKA, ZAMOWIONO, PRZELICZNIK, CENA_BRUTTO) "
         "values (1, 2, 'kg', 5, 2, 7.5), (1, 4, 'szt.', 3, 1, 0.5), (1, 6, 'szt.', 1, 1, 4), (2, 1, 'szt.', 2, 1, 4.2), "
         "(2, 1, 'szt.', 1, 1, 4.2)");
    // Both orders are marked for session 1 under usage 202, the marks the order selection reads.
    Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 202, 1, 0), (1, 202, 2, 0)");
  }

  // The sales document takes over the positions of warehouse document 2 and gets one more, article
  // 6 of the other warehouse, which has no warehouse document of its own.
  void SalesDocument() {
    Exec("insert into DOKUMENT_HANDLOWY (ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, NUMER) values (1, 1, 'PA/1')");
    Exec("update POZYCJA_DOKUMENTU_MAGAZYNOWEGO set ID_DOK_HANDLOWEGO = 1 where ID_DOK_MAGAZYNOWEGO = 2");
    Exec("insert into POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_POZ_DOK_MAG, ID_DOK_HANDLOWEGO, ID_ARTYKULU, JEDNOSTKA, ILOSC, "
         "PRZELICZNIK, CENA_BRUTTO, RODZAJ_POZYCJI) values (9, 1, 6, 'szt.', 1, 1, 4.5, 'R')");
    Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 4, 1, 0)");
  }

  // One order with 1.5 of Masło and 3 of Butelka. The usage number comes from the host database's
  // constant, so the marks follow it if it changes.
  void Production() {
    Exec("insert into ZLECENIE_PRODUKCYJNE (ID_ZLECENIA, ID_MAGAZYNU, NUMER) values (1, 1, 'ZP/1')");
    Exec("insert into SKLADNIK_ZLECENIA (ID_ZLECENIA, ID_ARTYKULU, ILOSC) values (1, 2, 1.5), (1, 4, 3)");
    Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, " +
         std::to_string(hostdb::kProductionOrderUsage) + ", 1, 0)");
  }

  // Package (0.5 kg), carton of 6 packages and pallet of 40 cartons of Masło, each with its
  // barcode; Kawa (stock -3) and Chleb marked as cards beside Masło and Butelka.
  void Packages() {
    // The factors are in the article's base unit: 3 / 0.5 gives 6 packages to a carton, and 120 /
    // 3 gives 40 cartons to a pallet. Those two quotients appear in the golden row.
    Exec("insert into JEDNOSTKA (ID_JEDNOSTKI, ID_FIRMY, NAZWA, SKROT, PRZELICZNIK, PODZIELNA, ID_ARTYKULU) values "
         "(10, 1, 'paczka', 'pak', 0.5, 0, 2), (11, 1, 'karton', 'kart', 3, 0, 2), (12, 1, 'paleta', 'pal', 120, 0, 2)");
    // Each barcode names its unit, which is how package, carton and pallet codes of one article
    // can be told apart.
    Exec("insert into KOD_KRESKOWY (KOD_KRESKOWY, ID_ARTYKULU, ID_MAGAZYNU, ID_JEDNOSTKI) values "
         "('5900000000110', 2, 1, 10), ('5900000000127', 2, 1, 11), ('5900000000134', 2, 1, 12)");
    Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 102, 1, 0), (1, 102, 3, 0)");
  }

 private:
  // Writes the two records as text with the field list of the reader in use. CollectorRows,
  // MarkRows and CardRows each replace it before calling ReadAll.
  std::function<std::string(const ECR_PLU&, const ART_PLU&)> golden_;
};

// Four marked articles give seven rows, one for each barcode: two of Masło, three of Kawa, one
// each of Chleb and Butelka. NTARA is the factor belonging to the barcode, so Kawa shows 1, 6 and
// 12 while NJED_PRZEL stays 6. Kawa's price is 10 here, where the article reader answers 45.
TEST_P(CollectorsTest, MarkedArticlesOneRowPerBarcode) {
  testing::ExpectGolden("DCOLL_SELECTMARK", MarkRows(), R"(
NPLU=10|CBARCODE=2000000000017|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=2|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=1|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=23|NID_ART=2|NID_KODK=0|NID_KAT=2|NID_CENY=1|NID_JED_SPRZ=0|NID_JED=2|NJED_PRZEL=1|NQUANTITY=2.75|NPURCHASEPRICE=6.15
NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=8|NINDEXVAT=0|NDEPT=1|NPRICE=4.2|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=1|CDESCLINE1=Linia 1|CDESCLINE2=Linia 2|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=8|NID_ART=1|NID_KODK=0|NID_KAT=1|NID_CENY=1|NID_JED_SPRZ=0|NID_JED=1|NJED_PRZEL=1|NQUANTITY=10|NPURCHASEPRICE=2.7
NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=2|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=1|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=23|NID_ART=2|NID_KODK=0|NID_KAT=2|NID_CENY=1|NID_JED_SPRZ=0|NID_JED=2|NJED_PRZEL=1|NQUANTITY=2.75|NPURCHASEPRICE=6.15
NPLU=20|CBARCODE=5900000000035|CNAME=Kawa|NVAT=23|NINDEXVAT=0|NDEPT=2|NPRICE=10|NFLOAT=0|CUNIT=opak.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=1|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=23|NID_ART=3|NID_KODK=0|NID_KAT=2|NID_CENY=1|NID_JED_SPRZ=3|NID_JED=1|NJED_PRZEL=6|NQUANTITY=-3|NPURCHASEPRICE=24.6
NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=1|NPRICE=0.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=1|NTARA=1|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=NP|NID_ART=4|NID_KODK=0|NID_KAT=1|NID_CENY=1|NID_JED_SPRZ=0|NID_JED=1|NJED_PRZEL=1|NQUANTITY=5|NPURCHASEPRICE=0.5
NPLU=20|CBARCODE=5900000000097|CNAME=Kawa|NVAT=23|NINDEXVAT=0|NDEPT=2|NPRICE=10|NFLOAT=0|CUNIT=opak.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=6|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=23|NID_ART=3|NID_KODK=0|NID_KAT=2|NID_CENY=1|NID_JED_SPRZ=3|NID_JED=1|NJED_PRZEL=6|NQUANTITY=-3|NPURCHASEPRICE=24.6
NPLU=20|CBARCODE=5900000000103|CNAME=Kawa|NVAT=23|NINDEXVAT=0|NDEPT=2|NPRICE=10|NFLOAT=0|CUNIT=opak.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=12|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=23|NID_ART=3|NID_KODK=0|NID_KAT=2|NID_CENY=1|NID_JED_SPRZ=3|NID_JED=1|NJED_PRZEL=6|NQUANTITY=-3|NPURCHASEPRICE=24.6
)");
}

// Only Masło and Butelka are marked as cards by the fixture, and Masło's two barcodes make two
// rows. The count is 1 on each, whatever the stock.
TEST_P(CollectorsTest, CardsAsLabelRowsOnePerBarcode) {
  testing::ExpectGolden("DCOLL_SELECTFROMKART", CardRows(), R"(
count=1|NPLU=10|CBARCODE=2000000000017|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.15
count=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.15
count=1|NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=0|NPRICE=0.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=1|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=NP|CINDEKS_KAT=OPK-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=4|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=0.5
)");
}

// Article 6 belongs to another warehouse and gives no row. Chleb's two positions become one row of
// 2 + 1 = 3. Butelka, which is packaging, comes out as 1 although 3 were ordered. Rows go by order
// before barcode: Chleb has the lowest barcode but stands last, under ZAM/2.
TEST_P(CollectorsTest, OrderPositionsOfTheWarehouse) {
  OrderOfTwoWarehouses();
  testing::ExpectGolden("DCOLL_SELECTFROMORDER", CollectorRows(DCOLL_SELECTFROMORDER), R"(
quantity=2|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.5|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=1|CBINDPLU=2000000000017|LBLOCK=0|LPACK=0|NTARA=2.5|CDATE=|CNAZWAORG=|CNAZWA2=ZAM/1|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=2.5|NPURCHASEPRICE=6.15
quantity=1|NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=0|NPRICE=0.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=1|NTARA=1|CDATE=|CNAZWAORG=|CNAZWA2=ZAM/1|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=NP|CINDEKS_KAT=OPK-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=4|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=0.5
quantity=3|NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=8|NINDEXVAT=0|NDEPT=0|NPRICE=4.2|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=3|CDATE=|CNAZWAORG=|CNAZWA2=ZAM/2|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=8|CINDEKS_KAT=PIE-1|CINDEKS_HAN=H-1|CKOD_EGZ=|NID_ART=1|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=3|NPURCHASEPRICE=2.7
)");
}

// Masło has two copy codes on its position and so gives two rows of quantity 1, EGZ-1 and EGZ-2,
// with the same series and date. Chleb has none and stays one row of 3. Masło's other barcode is
// passed in CBINDPLU, with NBASEQ at 1.
TEST_P(CollectorsTest, WarehouseDocumentPositionsWithCopyCodesAndBestBefore) {
  testing::ExpectGolden("DCOLL_SELECTFROMDOCM", CollectorRows(DCOLL_SELECTFROMDOCM), R"(
quantity=3|NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=8|NINDEXVAT=0|NDEPT=0|NPRICE=4.2|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=3|CDATE=|CNAZWAORG=|CNAZWA2=WZ/1|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=8|CINDEKS_KAT=PIE-1|CINDEKS_HAN=H-1|CKOD_EGZ=|NID_ART=1|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=3|NPURCHASEPRICE=2.7
quantity=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=1|CBINDPLU=2000000000017|LBLOCK=0|LPACK=0|NTARA=1|CDATE={D+12}|CNAZWAORG=|CNAZWA2=WZ/1|CPRICE_UNIT=31.96/kg|CNR_SERII=M-7|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=EGZ-1|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.15
quantity=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=1|CBINDPLU=2000000000017|LBLOCK=0|LPACK=0|NTARA=1|CDATE={D+12}|CNAZWAORG=|CNAZWA2=WZ/1|CPRICE_UNIT=31.96/kg|CNR_SERII=M-7|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=EGZ-2|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.15
)");
}

// Unlike the order selection, this one keeps article 6 of the other warehouse. It has the same
// barcode and name as Chleb, yet it must stay a row of its own, with its price of 4.5 and VAT 23,
// and not be added to article 1's 3 pieces.
TEST_P(CollectorsTest, SalesDocumentPositionsOfEveryWarehouse) {
  SalesDocument();
  testing::ExpectGolden("DCOLL_SELECTFROMDOCH", CollectorRows(DCOLL_SELECTFROMDOCH), R"(
quantity=3|NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=8|NINDEXVAT=0|NDEPT=0|NPRICE=4.2|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=3|CDATE=|CNAZWAORG=|CNAZWA2=PA/1|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=8|CINDEKS_KAT=PIE-1|CINDEKS_HAN=H-1|CKOD_EGZ=|NID_ART=1|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=3|NPURCHASEPRICE=2.7
quantity=1|NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=4.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=1|CDATE=|CNAZWAORG=|CNAZWA2=PA/1|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=6|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=2.7
quantity=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=1|CBINDPLU=2000000000017|LBLOCK=0|LPACK=0|NTARA=1|CDATE={D+12}|CNAZWAORG=|CNAZWA2=PA/1|CPRICE_UNIT=31.96/kg|CNR_SERII=M-7|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=EGZ-1|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.15
quantity=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=1|CBINDPLU=2000000000017|LBLOCK=0|LPACK=0|NTARA=1|CDATE={D+12}|CNAZWAORG=|CNAZWA2=PA/1|CPRICE_UNIT=31.96/kg|CNR_SERII=M-7|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=EGZ-2|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.15
)");
}

// Components carry no unit, and Masło shows price 0. Butelka still has 0.5 and again counts 1
// instead of the 3 in the order. Masło's 1.5 becomes 1 in the quantity argument and stays 1.5 in
// the records.
TEST_P(CollectorsTest, ProductionComponentsWithoutPriceOrUnit) {
  Production();
  testing::ExpectGolden("DCOLL_SELECTFROMPROD", CollectorRows(DCOLL_SELECTFROMPROD), R"(
quantity=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=0|NFLOAT=1|CUNIT=|NUNIT=0|NBASEQ=1|CBINDPLU=2000000000017|LBLOCK=0|LPACK=0|NTARA=1.5|CDATE=|CNAZWAORG=|CNAZWA2=ZP/1|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1.5|NPURCHASEPRICE=6.15
quantity=1|NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=0|NPRICE=0.5|NFLOAT=0|CUNIT=|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=1|NTARA=1|CDATE=|CNAZWAORG=|CNAZWA2=ZP/1|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=NP|CINDEKS_KAT=OPK-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=4|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=0.5
)");
}

// Some fields carry package data in these rows. For Masło, CBARCODE is the package, CBINDPLU the
// carton and CINDEKS_HAN the pallet; NBASEQ is the 6 packages to a carton and NPURCHASEPRICE the
// 40 cartons to a pallet. Its quantity is the package factor times a thousand, 0.5 giving 500. The
// other articles show their stock, so Butelka has 5 here, and Kawa's -3 becomes 0 in the argument
// only.
TEST_P(CollectorsTest, PackageCartonAndPalletBarcodes) {
  Packages();
  testing::ExpectGolden("XXDCOLL_SELECTFROMKART", CollectorRows(XXDCOLL_SELECTFROMKART), R"(
quantity=10|NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=8|NINDEXVAT=0|NDEPT=0|NPRICE=4.2|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=10|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=8|CINDEKS_KAT=PIE-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=1|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=10|NPURCHASEPRICE=0
quantity=0|NPLU=20|CBARCODE=5900000000035|CNAME=Kawa|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=10|NFLOAT=0|CUNIT=opak.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|NTARA=-3|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=KAW-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=3|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=-3|NPURCHASEPRICE=0
quantity=5|NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=0|NPRICE=0.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=1|CBINDPLU=|LBLOCK=0|LPACK=1|NTARA=5|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=NP|CINDEKS_KAT=OPK-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=4|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=5|NPURCHASEPRICE=0.5
quantity=500|NPLU=10|CBARCODE=5900000000110|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=6|CBINDPLU=5900000000127|LBLOCK=0|LPACK=0|NTARA=500|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=5900000000134|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=500|NPURCHASEPRICE=40
)");
}

// A package factor of 0: the factors divided by it are NULL and show 0; the package barcode
// still leads.
TEST_P(CollectorsTest, AZeroPackageFactorShowsZero) {
  Packages();
  // Only the package loses its factor. Carton by package is then 3 / 0, while pallet by carton,
  // 120 / 3, does not involve it and stays 40.
  Exec("update JEDNOSTKA set PRZELICZNIK = 0 where ID_JEDNOSTKI = 10");
  ASSERT_GT(XXDCOLL_SELECTFROMKART(), 0);
  // Reads on until Masło's row turns up. If it never does, the read past the end answers 0 and the
  // ASSERT ends the test, so the loop cannot run for ever.
  for (;;) {
    ECR_PLU plu{};
    ART_PLU art{};
    uint32_t quantity = 0;
    ASSERT_EQ(XDCOLL_GETITEM(&art, &plu, &quantity), 1) << "Masło's row";
    if (art.NID_ART != 2) continue;
    EXPECT_EQ(GetCString(plu.CBARCODE), "5900000000110");
    EXPECT_EQ(plu.NBASEQ, 0u) << "carton by a zero package";
    EXPECT_EQ(double{art.NPURCHASEPRICE}, 40) << "pallet by carton stays";
    EXPECT_EQ(quantity, 0u) << "a thousand times zero";
    break;
  }
  ART_CLOSE();
}

// One ordered quantity and what the reader must make of it, both as the whole-number argument and
// as the value in the records.
struct Quantity {
  const char* what;
  // Kept as text because it goes into the insert statement as it stands, so 1.23456 reaches the
  // database with all its places.
  std::string ordered;  // ZAMOWIONO, in units of factor 1
  uint32_t quantity;
  double real;
};

// The quantity argument takes the whole part; the records keep the value. A negative value
// counts as none.
TEST_P(CollectorsTest, QuantitiesWholeInTheArgumentExactInTheRecords) {
  // Order and mark are inserted once; only the position changes from case to case.
  Exec("insert into zamowienie (ID_ZAMOWIENIA, ID_MAGAZYNU, NUMER) values (1, 1, 'ZAM/1')");
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 202, 1, 0)");
  // 1.23456 tells cutting from rounding: the records must hold 1.2345, where rounding would give
  // 1.2346. The -3 stays in the records and becomes 0 in the unsigned argument.
  const Quantity cases[] = {{"two and a half", "2.5", 2, 2.5},
                            {"cut to four places", "1.23456", 1, 1.2345},
                            {"negative", "-3", 0, -3},
                            {"zero", "0", 0, 0}};
  for (const Quantity& c : cases) {
    // The old position has to go first, or the new one would be added to it or make a second row.
    Exec("delete from pozycja_zamowienia");
    Exec("insert into pozycja_zamowienia (ID_ZAMOWIENIA, ID_ARTYKULU, JEDNOSTKA, ZAMOWIONO, PRZELICZNIK, CENA_BRUTTO) "
         "values (1, 1, 'szt.', " + c.ordered + ", 1, 4.2)");
    ASSERT_EQ(DCOLL_SELECTFROMORDER(), 1) << c.what;
    ECR_PLU plu{};
    ART_PLU art{};
    uint32_t quantity = 77;
    ASSERT_EQ(XDCOLL_GETITEM(&art, &plu, &quantity), 1) << c.what;
    EXPECT_EQ(quantity, c.quantity) << c.what;
    EXPECT_EQ(double{art.NQUANTITY}, c.real) << c.what;
    EXPECT_EQ(double{plu.NTARA}, c.real) << c.what;
    // Ends this case's selection before the next case deletes and inserts positions.
    ART_CLOSE();
  }
}

// Kawa's stock of -3 must reach the caller as quantity 0. Turned straight into an unsigned 32-bit
// number it would be 2^32 - 3, the value in the message below.
TEST_P(CollectorsTest, ANegativeStockOnACardCountsNone) {
  // Needed because the fixture alone does not mark Kawa as a card.
  Packages();
  ASSERT_GT(XXDCOLL_SELECTFROMKART(), 0);
  // Ends at Kawa's row, or through the ASSERT once the rows run out.
  for (;;) {
    ECR_PLU plu{};
    ART_PLU art{};
    uint32_t quantity = 77;
    ASSERT_EQ(XDCOLL_GETITEM(&art, &plu, &quantity), 1) << "Kawa's row";
    if (art.NID_ART != 3) continue;
    EXPECT_EQ(quantity, 0u) << "not 4294967293";
    EXPECT_EQ(double{art.NQUANTITY}, -3);
    break;
  }
  ART_CLOSE();
}

// A code, how many articles it must be found for, and the id the caller then holds.
struct CodeLookup {
  const char* what;
  std::string code;
  int32_t count;
  // A value of -1 means that either of the two matching articles will do.
  double id;  // after the call; 99 is the value it had
};

// The call answers the number of articles with that barcode and writes the id only when there is
// one. With none, the caller's value is left alone. An article that has the code only in its own
// main column is not found.
TEST_P(CollectorsTest, ArticleIdByTheBarcodeTableOnly) {
  // 7777 goes to articles 1 and 3 of warehouse 1 and to article 6 of warehouse 2, so an answer of
  // 2 shows that the other warehouse is left out. The doubled quote is SQL's way to store O'Neill.
  Exec("insert into KOD_KRESKOWY (KOD_KRESKOWY, ID_ARTYKULU, ID_MAGAZYNU) values ('7777', 1, 1), ('7777', 3, 1), "
       "('7777', 6, 2), ('O''Neill', 2, 1)");
  // The codes with quotes must be compared as plain text: O'Neill finds its one article, and the
  // text with "or" in it matches no row instead of all of them.
  const CodeLookup cases[] = {
      {"one article", "5900000000035", 1, 3},
      {"two articles of the warehouse share it", "7777", 2, -1},
      {"no article", "5909999999999", 0, 99},
      {"only in the main barcode column", "5900000000059", 0, 99},
      {"a quote, literally", "O'Neill", 1, 2},
      {"a quote that would end the literal", "x' or '1'='1", 0, 99},
      {"another warehouse's article", "5900000000011", 1, 1},
  };
  for (const CodeLookup& c : cases) {
    // The call takes text in code page 1250, and the length passed counts the closing zero.
    std::string cp = ToCp1250(c.code);
    double id = 99;
    EXPECT_EQ(DCOLL_GETARTID(cp.c_str(), static_cast<uint32_t>(cp.size() + 1), &id), c.count) << c.what;
    if (c.id >= 0)
      EXPECT_EQ(id, c.id) << c.what;
    else
      EXPECT_TRUE(id == 1 || id == 3) << c.what << ": one of them, " << id;
  }
  EXPECT_TRUE(ToolkitBoxes().empty());
  // The articles are still six after all look-ups, codes with quotes included.
  EXPECT_EQ(Rows("select count(*) from ARTYKUL")[0][0], "6");
}

// A scanned code, the article id it must lead to, and what the call leaves in the caller's buffer,
// which it may rewrite.
struct Scanned {
  const char* what;
  std::string code;
  int32_t id;
  std::string after;  // the caller's buffer afterwards
};

// Weight and price codes are first resolved through the PLU they hold: 2700309005007 leads to PLU
// 30, article 1, and 2300200012345 to PLU 20, article 3. Only when no article has that PLU does
// the barcode table decide. Plain codes go to the table directly, so one that stands only in the
// main column answers 0.
TEST_P(CollectorsTest, IsArtByPluForWeightCodesElseByTheBarcodeTable) {
  // 2700999005007 has the form of a weight code but is stored as a barcode of article 3, which
  // makes it the case for falling back to the table.
  Exec("insert into KOD_KRESKOWY (KOD_KRESKOWY, ID_ARTYKULU, ID_MAGAZYNU) values ('2700999005007', 3, 1), "
       "('O''Neill', 2, 1)");
  // Two cases change the buffer: 15 digits are cut to the 13 of the article's code, with the
  // trailing 03 removed, and leading blanks are dropped. The others must come back as they were.
  const Scanned cases[] = {
      {"a weight code of an article's PLU, in no barcode table", "2700309005007", 1, "2700309005007"},
      {"a price code of an article's PLU", "2300200012345", 3, "2300200012345"},
      {"a weight code of no article's PLU: the barcode table", "2700999005007", 3, "2700999005007"},
      {"a weight code of no article at all", "2700888005007", 0, "2700888005007"},
      {"a plain code", "5900000000028", 2, "5900000000028"},
      {"a plain code only in the main column", "5900000000059", 0, "5900000000059"},
      {"15 digits: the article's code and a quantity, found by its PLU", "590000000002803", 2, "5900000000028"},
      {"leading blanks", "   5900000000035", 3, "5900000000035"},
      {"a quote", "O'Neill", 2, "O'Neill"},
  };
  for (const Scanned& c : cases) {
    char buffer[32] = {};
    // Copies the characters without a closing zero; the zeroed buffer, longer than any code here,
    // supplies it.
    std::memcpy(buffer, c.code.data(), c.code.size());
    EXPECT_EQ(DCOLL_ISART(buffer, sizeof buffer), c.id) << c.what;
    EXPECT_EQ(std::string(buffer), c.after) << c.what;
  }
  EXPECT_TRUE(ToolkitBoxes().empty());
}

// A command code is handled by the call itself: it beeps once, answers 0 as if no article was
// found, and leaves the buffer unchanged.
TEST_P(CollectorsTest, IsArtOnACommandCodeConsumesItAndFindsNothing) {
  // The window's script has to be in place before the call that opens it.
  Toolkit().Add(tk::Script().Window("ScaleOnReadBarCode").Timer(2));
  // The counter keeps running, so the test compares with its value from just before the call.
  const int beeps = Toolkit().Beeps();
  char buffer[16] = "88888880";
  EXPECT_EQ(DCOLL_ISART(buffer, sizeof buffer), 0);
  EXPECT_EQ(Toolkit().Beeps(), beeps + 1) << "the command's beep";
  EXPECT_EQ(std::string(buffer), "88888880");
}

// Each pointer is left out in turn, with seven rows open. The calls must answer 0 without a
// warning box, and a proper read afterwards must still succeed.
TEST_P(CollectorsTest, NullArgumentsAnswerZeroAndReadNoRow) {
  ASSERT_EQ(DCOLL_SELECTMARK(), 7);
  ECR_PLU plu{};
  ART_PLU art{};
  uint32_t quantity = 0;
  double id = 5;
  EXPECT_EQ(XDCOLL_GETITEM(nullptr, &plu, &quantity), 0);
  EXPECT_EQ(XDCOLL_GETITEM(&art, nullptr, &quantity), 0);
  EXPECT_EQ(XDCOLL_GETITEM(&art, &plu, nullptr), 0);
  EXPECT_EQ(DCOLL_GETITEM(nullptr, &plu), 0);
  EXPECT_EQ(DCOLL_GETITEM(&art, nullptr), 0);
  EXPECT_EQ(DCOLL_GETITEM(&art, &plu), 1) << "no row was consumed";
  ART_CLOSE();
  EXPECT_EQ(DCOLL_GETARTID(nullptr, 14, &id), 0);
  EXPECT_EQ(DCOLL_GETARTID("5900000000028", 14, nullptr), 0);
  EXPECT_EQ(DCOLL_ISART(nullptr, 14), 0);
  // One byte without a closing zero and a length of 0: the call has to go by the length and must
  // not look for the end of the text.
  char empty[1] = {'5'};
  EXPECT_EQ(DCOLL_ISART(empty, 0), 0);
  // The id keeps its 5, as neither refused DCOLL_GETARTID call may write to it.
  EXPECT_EQ(id, 5);
  EXPECT_TRUE(ToolkitBoxes().empty());
}

// Gives the TEST_P bodies above their instantiation; without one they do not run.
KV_ON_BOTH_BACKENDS(CollectorsTest);

}  // namespace
}  // namespace kv
