// The label selections on a small warehouse: a golden row per member (every field the label
// reader writes), both answers of the per-barcode setting, the barcode search over a set of
// warehouses, the marks from sales documents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/exchange/exchange_fields.h"
#include "devices/exchange/exchange_labels.h"
#include "devices/exchange/exchange_rows.h"
#include "devices/kvscan.h"
#include "tests/devices/exchange/exchange_fixture.h"

namespace kv {
namespace {

struct LabelRead {
  std::string golden;
  uint32_t count = 0;
};

// The tests write marks and documents with Exec, run one select and compare the rows read. The
// marks are rows of zaznaczone, where uzycie tells what the id stands for: 305 articles, 102
// cards, 202 orders, 1 warehouse documents, 4 sales documents.
class LabelsTest : public kv::testing::OnBothBackends<testing::ExchangeTest> {
 protected:
  // Reads n rows: their goldens with the label count in front.
  std::vector<std::string> ReadRows(int32_t n) {
    // The label count comes through a separate argument and not in the records, so it is put in
    // front of the golden text. NamedDays turns the dates 30 and 12 days ahead into {D+30} and
    // {D+12}, which keeps the goldens valid on any day.
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) {
      ECR_PLU plu{};
      ART_PLU art{};
      uint32_t count = 0;
      EXPECT_EQ(XART_GETITEM(&art, &plu, &count), 1) << "row " << i;
      out.push_back("count=" + std::to_string(count) + "|" + NamedDays(testing::Golden(exchange::LabelReaderFields(), plu, art)));
    }
    return out;
  }
  // The rows of a select, which answers as many as it delivers; one more read gives one
  // warning and leaves the records alone.
  std::vector<std::string> SelectRows(int32_t (*select)()) {
    // The setting and the marks must be in the database before this call, since the selection is
    // made here.
    const int32_t n = select();
    std::vector<std::string> rows = ReadRows(n);
    // Taken after the regular rows, so the difference below belongs to the one read past the end.
    const std::size_t boxes = ToolkitBoxes().size();
    ECR_PLU plu{};
    ART_PLU art{};
    // A nonzero pattern in every byte reveals any write to the record, even one that only clears a
    // field. The count is preset to 77 for the same purpose.
    std::memset(&plu, 0x5a, sizeof plu);
    const ECR_PLU before = plu;
    uint32_t count = 77;
    EXPECT_EQ(XART_GETITEM(&art, &plu, &count), 0) << "past the end";
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(std::memcmp(&before, &plu, sizeof plu), 0);
    EXPECT_EQ(ToolkitBoxes().size(), boxes + 1);
    // Closing here lets a test run a second select with another setting, as the card test does.
    ART_CLOSE();
    return rows;
  }
};

// Kawa is marked with 2.75, so it gets two labels while NQUANTITY keeps 2.75. Its price stays 10
// as in the price list, with no conversion from EUR. Masło shows 7.99 although its promotion price
// of 5.99 runs until today, and the price per reference unit is 7.99 * 4 = 31.96/kg. Butelka has
// no price row and falls back to the 0.5 of its article row. Article 6 is marked but is of
// warehouse 2, so it is missing.
TEST_P(LabelsTest, MarkedArticlesOneRowPerArticleWithTheMarksQuantity) {
  SetLabelPerBarcode("Nie");
  testing::ExpectGolden("XART_SELECTMARK Nie", SelectRows(XART_SELECTMARK), R"(
count=1|NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=0|NPRICE=0.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=1|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=NP|CINDEKS_KAT=OPK-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=4|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=0.5
count=5|NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=8|NINDEXVAT=0|NDEPT=0|NPRICE=4.2|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=Chleb żytni razowy|CNAZWA2=żytni|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=8|CINDEKS_KAT=PIE-1|CINDEKS_HAN=H-1|CKOD_EGZ=|NID_ART=1|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=5|NPURCHASEPRICE=3.89
count=2|NPLU=20|CBARCODE=5900000000035|CNAME=Kawa|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=10|NFLOAT=0|CUNIT=opak.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=KAW-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=3|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=6|NQUANTITY=2.75|NPURCHASEPRICE=8.13
count=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.5
)");
}

// The four articles become seven rows, one per barcode. Each row carries the whole quantity of the
// mark and does not share it out: Kawa with 2.75 asks for two labels on each of three barcodes,
// six in all. Within an article the barcodes are in ascending order, so the main one of Masło
// comes second, unlike in the barcode selections of the devices.
TEST_P(LabelsTest, MarkedArticlesPerBarcodeWhenTheSettingSaysTak) {
  SetLabelPerBarcode("Tak");
  testing::ExpectGolden("XART_SELECTMARK Tak", SelectRows(XART_SELECTMARK), R"(
count=1|NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=0|NPRICE=0.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=1|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=NP|CINDEKS_KAT=OPK-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=4|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=0.5
count=5|NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=8|NINDEXVAT=0|NDEPT=0|NPRICE=4.2|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=Chleb żytni razowy|CNAZWA2=żytni|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=8|CINDEKS_KAT=PIE-1|CINDEKS_HAN=H-1|CKOD_EGZ=|NID_ART=1|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=5|NPURCHASEPRICE=3.89
count=2|NPLU=20|CBARCODE=5900000000035|CNAME=Kawa|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=10|NFLOAT=0|CUNIT=opak.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=KAW-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=3|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=6|NQUANTITY=2.75|NPURCHASEPRICE=8.13
count=2|NPLU=20|CBARCODE=5900000000097|CNAME=Kawa|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=10|NFLOAT=0|CUNIT=opak.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=KAW-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=3|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=6|NQUANTITY=2.75|NPURCHASEPRICE=8.13
count=2|NPLU=20|CBARCODE=5900000000103|CNAME=Kawa|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=10|NFLOAT=0|CUNIT=opak.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=KAW-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=3|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=6|NQUANTITY=2.75|NPURCHASEPRICE=8.13
count=1|NPLU=10|CBARCODE=2000000000017|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.5
count=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.5
)");
}

// The marks of usage 102 name articles 2 and 4 with quantity 0, so the counts can only come from
// STAN: 5 for Butelka, and 2.75 cut to 2 for Masło.
TEST_P(LabelsTest, CardsGiveTheStockAsTheLabelCount) {
  SetLabelPerBarcode("Nie");
  testing::ExpectGolden("XART_SELECTFROMKART Nie", SelectRows(XART_SELECTFROMKART), R"(
count=5|NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=0|NPRICE=0.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=1|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=NP|CINDEKS_KAT=OPK-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=4|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=5|NPURCHASEPRICE=0.5
count=2|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=2.75|NPURCHASEPRICE=6.5
)");
  // The same marks are selected again after the setting has changed, which shows that each select
  // follows the current value. Masło splits into two rows with the full count on both, and Butelka
  // with its single barcode stays as it was.
  SetLabelPerBarcode("Tak");
  testing::ExpectGolden("XART_SELECTFROMKART Tak", SelectRows(XART_SELECTFROMKART), R"(
count=5|NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=0|NPRICE=0.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=1|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=NP|CINDEKS_KAT=OPK-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=4|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=5|NPURCHASEPRICE=0.5
count=2|NPLU=10|CBARCODE=2000000000017|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=2.75|NPURCHASEPRICE=6.5
count=2|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=2.75|NPURCHASEPRICE=6.5
)");
}

// The ordered 70 pieces of Kawa are divided by the factor 6 of the position: 11.6666 packs, cut
// after four decimals and not rounded to 11.6667, which gives 11 labels. Butelka is packaging and
// gets one label although three are ordered. NPURCHASEPRICE is 24.6, the gross purchase price of
// the article, where the selection by marks gives the net list price 8.13.
TEST_P(LabelsTest, OrderPositionsInTheirUnitAndPrice) {
  Exec("insert into zamowienie (ID_ZAMOWIENIA, ID_MAGAZYNU, NUMER) values (1, 1, 'ZAM/1')");
  Exec("insert into pozycja_zamowienia (ID_ZAMOWIENIA, ID_ARTYKULU, JEDNOSTKA, ZAMOWIONO, PRZELICZNIK, CENA_BRUTTO) "
       "values (1, 3, 'opak.', 70, 6, 60), (1, 4, 'szt.', 3, 1, 0.5)");
  // The mark names the order and not an article. Its quantity of 0 has no effect on the labels,
  // whose counts come from the positions.
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 202, 1, 0)");
  testing::ExpectGolden("XART_SELECTFROMORDER", SelectRows(XART_SELECTFROMORDER), R"(
count=1|NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=0|NPRICE=0.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=1|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=NP|CINDEKS_KAT=OPK-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=4|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=0.5
count=11|NPLU=20|CBARCODE=5900000000035|CNAME=Kawa|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=10|NFLOAT=0|CUNIT=opak.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=KAW-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=3|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=6|NQUANTITY=11.6666|NPURCHASEPRICE=24.6
)");
}

// Only document 2 is marked, so the delivery of 20 Chleb gives no row of its own. The issue of 3
// Chleb has neither series nor date and takes S-001 and the date in 30 days from the delivery
// position it points to. Masło has its own series M-7; its quantity of 2 comes as two rows of one
// label, one for each copy code.
TEST_P(LabelsTest, WarehouseDocumentPositionsWithSeriesDatesAndCopyCodes) {
  testing::ExpectGolden("XART_SELECTFROMDOCM", SelectRows(XART_SELECTFROMDOCM), R"(
count=3|NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=8|NINDEXVAT=0|NDEPT=0|NPRICE=4.2|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE={D+30}|CNAZWAORG=Chleb żytni razowy|CNAZWA2=żytni|CPRICE_UNIT=|CNR_SERII=S-001|CVAT_SPRZ=8|CINDEKS_KAT=PIE-1|CINDEKS_HAN=H-1|CKOD_EGZ=|NID_ART=1|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=3|NPURCHASEPRICE=3.89
count=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE={D+12}|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=M-7|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=EGZ-1|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.5
count=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE={D+12}|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=M-7|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=EGZ-2|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.5
)");
}

// Expects the positions of the warehouse document once more, now reached through the sales
// document, together with an article of warehouse 2. A filter on the current warehouse would drop
// that second Chleb.
TEST_P(LabelsTest, SalesDocumentPositionsOfEveryWarehouse) {
  Exec("insert into DOKUMENT_HANDLOWY (ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, NUMER) values (1, 1, 'PA/1')");
  // Ties both positions of warehouse document 2 to the sales document, so their series, dates and
  // copy codes must come through this way too.
  Exec("update POZYCJA_DOKUMENTU_MAGAZYNOWEGO set ID_DOK_HANDLOWEGO = 1 where ID_DOK_MAGAZYNOWEGO = 2");
  // Position 9 belongs to no warehouse document and is priced at 4.5. The golden has NPRICE=4, the
  // price of article 6 in price list 2, so the label shows the list price and not the one on the
  // document.
  Exec("insert into POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_POZ_DOK_MAG, ID_DOK_HANDLOWEGO, ID_ARTYKULU, JEDNOSTKA, ILOSC, "
       "PRZELICZNIK, CENA_BRUTTO, RODZAJ_POZYCJI) values (9, 1, 6, 'szt.', 1, 1, 4.5, 'R')");
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 4, 1, 0)");
  testing::ExpectGolden("XART_SELECTFROMDOCH", SelectRows(XART_SELECTFROMDOCH), R"(
count=3|NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=8|NINDEXVAT=0|NDEPT=0|NPRICE=4.2|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE={D+30}|CNAZWAORG=Chleb żytni razowy|CNAZWA2=żytni|CPRICE_UNIT=|CNR_SERII=S-001|CVAT_SPRZ=8|CINDEKS_KAT=PIE-1|CINDEKS_HAN=H-1|CKOD_EGZ=|NID_ART=1|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=3|NPURCHASEPRICE=3.89
count=1|NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=4|NFLOAT=0|CUNIT=szt.|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=6|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=3.7
count=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE={D+12}|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=M-7|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=EGZ-1|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.5
count=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=kg|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE={D+12}|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=M-7|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=EGZ-2|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=6.5
)");
}

// CUNIT stays empty, yet CPRICE_UNIT is still 31.96/kg because it depends on the reference unit of
// the article. The 1.5 of Masło gives one label and keeps NQUANTITY=1.5. Butelka gets one label
// for a quantity of 3, as packaging does in an order. NPURCHASEPRICE of Masło is the gross
// purchase price 6.15, not the net list price 6.5.
TEST_P(LabelsTest, ProductionComponentsCarryNoUnit) {
  Exec("insert into ZLECENIE_PRODUKCYJNE (ID_ZLECENIA, ID_MAGAZYNU, NUMER) values (1, 1, 'ZP/1')");
  Exec("insert into SKLADNIK_ZLECENIA (ID_ZLECENIA, ID_ARTYKULU, ILOSC) values (1, 2, 1.5), (1, 4, 3)");
  // The usage number comes from the hostdb constant, so the mark follows if that number changes.
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, " +
       std::to_string(hostdb::kProductionOrderUsage) + ", 1, 0)");
  testing::ExpectGolden("XART_SELECTFROMPROD", SelectRows(XART_SELECTFROMPROD), R"(
count=1|NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=0|NPRICE=0.5|NFLOAT=0|CUNIT=|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=1|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=|CNR_SERII=|CVAT_SPRZ=NP|CINDEKS_KAT=OPK-1|CINDEKS_HAN=|CKOD_EGZ=|NID_ART=4|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1|NPURCHASEPRICE=0.5
count=1|NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=0|NPRICE=7.99|NFLOAT=1|CUNIT=|NUNIT=0|NBASEQ=0|CBINDPLU=|LBLOCK=0|LPACK=0|CDATE=|CNAZWAORG=|CNAZWA2=|CPRICE_UNIT=31.96/kg|CNR_SERII=|CVAT_SPRZ=23|CINDEKS_KAT=NAB-1|CINDEKS_HAN=H-2|CKOD_EGZ=|NID_ART=2|NID_KODK=0|NID_KAT=0|NID_CENY=0|NID_JED_SPRZ=0|NID_JED=0|NJED_PRZEL=1|NQUANTITY=1.5|NPURCHASEPRICE=6.15
)");
}

// Opens a selection of four rows first, so that any side effect of the call would show. The call
// must send no statement, and the four rows must still be readable after it.
TEST_P(LabelsTest, SelectFromDoch2AnswersZeroAndTouchesNothing) {
  ASSERT_EQ(XART_SELECTMARK(), 4);
  const std::vector<std::string> sent = Sent([] { EXPECT_EQ(XART_SELECTFROMDOCH2(12.5), 0); });
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(ReadRows(4).size(), 4u) << "the open selection reads on";
}

// The label count: the whole part of column 18, none for a negative stock; NQUANTITY keeps it.
TEST_P(LabelsTest, LabelCounts) {
  struct Case {
    const char* what;
    std::string stock;
    uint32_t count;
    double quantity;
  };
  // Only the stock of Masło varies. NQUANTITY keeps the sign and the fraction, as in -3 with a
  // count of 0, so a caller can tell a negative stock from an empty one.
  const Case cases[] = {
      {"five", "5", 5, 5}, {"fraction", "2.75", 2, 2.75}, {"negative", "-3", 0, -3}, {"zero", "0", 0, 0}};
  for (const Case& c : cases) {
    Exec("update ARTYKUL set STAN = " + c.stock + " where ID_ARTYKULU = 2");
    // The answer stays 2 for each stock: an article with zero or negative stock is still
    // delivered, only with no labels.
    ASSERT_EQ(XART_SELECTFROMKART(), 2) << c.what;
    ECR_PLU plu{};
    ART_PLU art{};
    // Preset to 99 so that a count the reader leaves unwritten fails. Before the second row the
    // variable holds the 5 of Butelka, which does the same for Masło, except in the case where 5
    // is expected.
    uint32_t count = 99;
    ASSERT_EQ(XART_GETITEM(&art, &plu, &count), 1);  // Butelka: packaging, its stock
    EXPECT_EQ(count, 5u) << "packaging on a card counts its stock";
    ASSERT_EQ(XART_GETITEM(&art, &plu, &count), 1);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(double{art.NQUANTITY}, c.quantity) << c.what;
    ART_CLOSE();
  }
  // The value is twice 2^32. Reduced to 32 bits it would come out as 0 labels, so the expected
  // result is the largest value the field can hold.
  EXPECT_EQ(exchange::LabelCount(4294967296.0 * 2), 4294967295u) << "no wrap beyond the field";
}

// One search and its outcome. The first fields go into the records before the call, the others are
// compared after it. The article and the price count only when the answer is 1, and an empty
// warning means that no box may appear.
struct Search {
  const char* what;
  uint32_t warehouse;        // NID_MAG
  std::string list;          // CSTRING1
  uint32_t priceList;        // NID_CENY
  const char* code;
  double answer;
  uint32_t article;          // NID_ART of the row read
  double price;
  std::string warning;       // the box shown, if any
};

// Barcode 5900000000011 belongs to article 1 in warehouse 1 and to article 6 in warehouse 2, so
// the article found tells which warehouses were searched. A nonzero NID_MAG wins over the list.
// The order within the list does not matter: " 2 , 1" still finds article 1. A price list narrows
// the search, since article 1 has no price in list 2. One bad item rejects the whole list, and the
// warning quotes that item.
TEST_P(LabelsTest, BarcodeSearchOverASetOfWarehouses) {
  const Search cases[] = {
      {"every warehouse of the company", 0, "", 0, "5900000000011", 1, 1, 4.2, ""},
      {"NID_MAG first", 2, "1", 0, "5900000000011", 1, 6, 4, ""},
      {"a listed warehouse", 0, " 2 ", 0, "5900000000011", 1, 6, 4, ""},
      {"a list, blanks around items", 0, " 2 , 1", 0, "5900000000011", 1, 1, 4.2, ""},
      {"a price list given", 0, "2", 2, "5900000000011", 1, 6, 4, ""},
      {"a price list without this article", 0, "1", 2, "5900000000011", 0, 0, 0, ""},
      {"an additional barcode", 0, "", 0, "2000000000017", 1, 2, 7.99, ""},
      {"another company's warehouse", 0, "3", 0, "5900000000011", 0, 0, 0, ""},
      {"not a number", 0, "1,x", 0, "5900000000011", 0, 0, 0, "Niepoprawny identyfikator magazynu: x"},
      {"a sign", 0, "-1", 0, "5900000000011", 0, 0, 0, "Niepoprawny identyfikator magazynu: -1"},
      {"an empty item", 0, "1,,2", 0, "5900000000011", 0, 0, 0, "Niepoprawny identyfikator magazynu: "},
      {"a quote", 0, "1) or (1=1", 0, "5900000000011", 0, 0, 0, "Niepoprawny identyfikator magazynu: 1) or (1=1"},
      {"quotes in the list", 0, "1'; delete from ARTYKUL; --", 0, "5900000000011", 0, 0, 0,
       "Niepoprawny identyfikator magazynu: 1'; delete from ARTYKUL; --"},
  };
  for (const Search& c : cases) {
    // The records are built anew for each search. A successful one overwrites NID_MAG, so a reused
    // record would search another set of warehouses.
    ART_PLU art{};
    ECR_PLU plu{};
    art.NID_MAG = c.warehouse;
    PutCString(art.CSTRING1, c.list);
    art.NID_CENY = c.priceList;
    PutCString(plu.CBARCODE, c.code);
    const std::size_t boxes = ToolkitBoxes().size();
    // Starts at -1, which no search is expected to answer, so 0 here is a real answer of the call.
    double answer = -1;
    const std::vector<std::string> sent = Sent([&] { answer = XART_FINDBARCODE(&art, &plu); });
    EXPECT_EQ(answer, c.answer) << c.what;
    if (c.answer == 1) {
      EXPECT_EQ(art.NID_ART, c.article) << c.what;
      EXPECT_EQ(double{plu.NPRICE}, c.price) << c.what;
      EXPECT_EQ(art.NID_MAG, 0u) << "the reader clears the category (same bytes)";
    }
    // No warning covers both a hit and a plain miss. Either way a statement must have been sent,
    // which separates a miss from a list that was rejected.
    if (c.warning.empty()) {
      EXPECT_EQ(ToolkitBoxes().size(), boxes) << c.what;
      EXPECT_FALSE(sent.empty()) << c.what;
    } else {
      // An assertion that stops the test, because back() on an empty list of boxes would be
      // undefined.
      ASSERT_EQ(ToolkitBoxes().size(), boxes + 1) << c.what;
      EXPECT_EQ(ToolkitBoxes().back().text, c.warning) << c.what;
      EXPECT_EQ(ToolkitBoxes().back().title, kWarningTitle);
      EXPECT_TRUE(sent.empty()) << c.what << ": no statement";
    }
    // A hit leaves its selection open, so it is closed before the next case.
    ART_CLOSE();
  }
  // The seed has six articles. The count after all the searches shows that the delete text in the
  // last list was not executed.
  EXPECT_EQ(Rows("select count(*) from ARTYKUL")[0][0], "6") << "no list item reached a statement";
}

// The search has already read its only row into the records, although two articles carry this
// barcode. The selection stays open, so the next read runs past the end. The one box at the end
// belongs to that read, which means that the search itself showed none.
TEST_P(LabelsTest, BarcodeSearchLeavesItsOneRowOpen) {
  ART_PLU art{};
  ECR_PLU plu{};
  PutCString(plu.CBARCODE, "5900000000011");
  ASSERT_EQ(XART_FINDBARCODE(&art, &plu), 1.0);
  uint32_t count = 0;
  EXPECT_EQ(XART_GETITEM(&art, &plu, &count), 0) << "top 1: one row only";
  EXPECT_EQ(ToolkitBoxes().size(), 1u);
}

// Adds the articles of the marked sales document to the marks of usage 305 and answers the number
// of marked articles of the current warehouse.
TEST_P(LabelsTest, MarksFromSalesDocumentsKeepEarlierMarks) {
  Exec("insert into DOKUMENT_HANDLOWY (ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, NUMER) values (1, 1, 'PA/1')");
  // Article 5 has two positions, 2 and 3, which must become one mark of 5. Article 1 is already
  // marked with 5, so its position of 9 must not change that quantity.
  Exec("insert into POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_POZ_DOK_MAG, ID_DOK_HANDLOWEGO, ID_ARTYKULU, JEDNOSTKA, ILOSC, "
       "PRZELICZNIK) values (10, 1, 5, 'szt.', 2, 1), (11, 1, 5, 'szt.', 3, 1), (12, 1, 1, 'szt.', 9, 1), "
       "(13, 1, 6, 'szt.', 1, 1)");
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 4, 1, 0)");
  EXPECT_EQ(XART_MARKFROMDOCH(), 5) << "four marked before, article 5 added; article 6 is of another warehouse";
  // The two equal values have different origins: article 1 keeps its earlier 5, and article 5 has
  // the sum 2 + 3. Adding to or replacing the mark of article 1 would give 14 or 9.
  EXPECT_EQ(Rows("select ilosc from zaznaczone where id_sesji = 1 and uzycie = 305 and id in (1, 5) order by id"),
            (std::vector<std::vector<std::string>>{{"5"}, {"5"}}));
  EXPECT_EQ(XART_MARKFROMDOCH(), 5) << "a second call adds nothing";
  EXPECT_TRUE(ToolkitBoxes().empty());
}

// Each pointer of the reader is tried as null on its own while a selection of four rows is open. A
// call that moved on before checking its arguments would leave fewer than four rows for the end of
// the test.
TEST_P(LabelsTest, NullRecordsAnswerZeroAndReadNoRow) {
  ASSERT_EQ(XART_SELECTMARK(), 4);
  ECR_PLU plu{};
  ART_PLU art{};
  uint32_t count = 0;
  EXPECT_EQ(XART_GETITEM(nullptr, &plu, &count), 0);
  EXPECT_EQ(XART_GETITEM(&art, nullptr, &count), 0);
  EXPECT_EQ(XART_GETITEM(&art, &plu, nullptr), 0);
  // A search normally starts a selection of its own. With a null record it has to return before
  // that, or the four rows of the open one would be lost.
  EXPECT_EQ(XART_FINDBARCODE(nullptr, &plu), 0.0);
  EXPECT_EQ(ReadRows(4).size(), 4u) << "no row was consumed";
  EXPECT_TRUE(ToolkitBoxes().empty());
}

KV_ON_BOTH_BACKENDS(LabelsTest);

}  // namespace
}  // namespace kv
