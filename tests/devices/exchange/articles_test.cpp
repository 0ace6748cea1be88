// The article selections, finds, counts and look-ups on a small warehouse: a golden row per
// member (every field the article reader writes), the sort order by device type, incomplete
// articles, finds and marks at their edges, look-ups with a selection open, two threads.
#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devices/exchange/exchange_articles.h"
#include "devices/exchange/exchange_fields.h"
#include "devices/kvscan.h"
#include "platform/host/runtime/thread_connection.h"
#include "tests/devices/exchange/exchange_fixture.h"

namespace kv {
namespace {

// These tests drive the ART_ exports on both backends. A selection call opens rows and answers
// their count, ART_GETITEM then fills one ECR_PLU and one ART_PLU a call, and Golden turns both
// into one line of text to compare with the expected rows. A read past the last row answers 0 and
// shows a warning box, so tests either read exactly the counted rows or check that box. The open
// selection is state shared between calls: it lasts until ART_CLOSE, and look-ups in between must
// leave it readable.
class ArticlesTest : public kv::testing::OnBothBackends<testing::ExchangeTest> {
 protected:
  // Both records start zeroed for each read, so nothing of the row before can show in this one's
  // text. The checks are EXPECT, since a function returning a value cannot use ASSERT.
  std::string ReadGolden(int32_t expected = 1) {
    ECR_PLU plu{};
    ART_PLU art{};
    EXPECT_EQ(ART_GETITEM(&art, &plu), expected);
    return testing::Golden(exchange::ArticleReaderFields(), plu, art);
  }
  // The rows of an open selection of n rows; then past the end one warning, "Error code : ".
  std::vector<std::string> ReadAll(int32_t n) {
    // Makes exactly n reads and leaves the selection open at its end, so a caller can go on to
    // ExpectOneWarningPastTheEnd.
    std::vector<std::string> rows;
    for (int32_t i = 0; i < n; ++i) rows.push_back(NamedDays(ReadGolden()));
    return rows;
  }
  // Turns a modification date of the last six days into a relative name, so the expected text
  // holds on whatever day the test runs. The text for HostDay(-4) becomes {H-4}, as in Butelka's
  // row, and today's becomes {H0}. An older or later date stays as it is and fails the comparison.
  std::string NamedDays(std::string text) const {
    for (int offset = -5; offset <= 0; ++offset) {
      const std::string day = "NLASTMODDATE=" + HostDay(offset);
      // A day that is not in the text must be passed over, as replace throws when its position is
      // npos.
      if (std::size_t at = text.find(day); at != std::string::npos)
        text.replace(at, day.size(), "NLASTMODDATE={H" + std::to_string(offset) + "}");
    }
    return text;
  }
  // Needs an open selection already read to its end. It returns void because the ASSERT below
  // requires that.
  void ExpectOneWarningPastTheEnd() {
    const std::size_t boxes = ToolkitBoxes().size();
    ECR_PLU plu{};
    ART_PLU art{};
    // A pattern other than zero makes a write show even if the reader only cleared the record.
    std::memset(&art, 0x33, sizeof art);
    const ART_PLU before = art;
    EXPECT_EQ(ART_GETITEM(&art, &plu), 0);
    EXPECT_EQ(std::memcmp(&before, &art, sizeof art), 0) << "records unchanged";
    // The size must be right before back() is called, as back() on an empty list is undefined.
    ASSERT_EQ(ToolkitBoxes().size(), boxes + 1);
    EXPECT_EQ(ToolkitBoxes().back().title, kWarningTitle);
    EXPECT_EQ(ToolkitBoxes().back().text, "Error code : " + std::to_string(kErrRecordNotAvailable));
  }
};

// The same four marked articles come in two orders. Device type 3 gives PLU 10, 20, 30, 40; type
// 204 goes by barcode, where ...011 belongs to PLU 30, so the order becomes 30, 10, 20, 40.
TEST_P(ArticlesTest, MarkedArticlesByPluFirstOrBarcodeFirst) {
  const int32_t n = ART_SELECTMARK(3);
  testing::ExpectGolden("ART_SELECTMARK 3", ReadAll(n), R"(
NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=2|NPRICE=5.99|NFLOAT=1|CUNIT=kg|NUNIT=0|LBLOCK=0|LPACK=0|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=23|NID_ART=2|NID_KODK=0|NID_KAT=2|NID_CENY=1|NID_JED_SPRZ=0|NID_JED=2|NJED_PRZEL=1|NQUANTITY=2.75|NPURCHASEPRICE=6.15|NLASTMODDATE={H0}|NLASTPGMDATE=0
NPLU=20|CBARCODE=5900000000035|CNAME=Kawa|NVAT=23|NINDEXVAT=0|NDEPT=2|NPRICE=45|NFLOAT=0|CUNIT=opak.|NUNIT=0|LBLOCK=0|LPACK=0|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=23|NID_ART=3|NID_KODK=0|NID_KAT=2|NID_CENY=1|NID_JED_SPRZ=3|NID_JED=1|NJED_PRZEL=6|NQUANTITY=-3|NPURCHASEPRICE=24.6|NLASTMODDATE={H0}|NLASTPGMDATE=0
NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=8|NINDEXVAT=0|NDEPT=1|NPRICE=4.2|NFLOAT=0|CUNIT=szt.|NUNIT=0|LBLOCK=0|LPACK=0|CDESCLINE1=Linia 1|CDESCLINE2=Linia 2|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=8|NID_ART=1|NID_KODK=0|NID_KAT=1|NID_CENY=1|NID_JED_SPRZ=0|NID_JED=1|NJED_PRZEL=1|NQUANTITY=10|NPURCHASEPRICE=2.7|NLASTMODDATE={H0}|NLASTPGMDATE=0
NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=1|NPRICE=0.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|LBLOCK=0|LPACK=1|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=NP|NID_ART=4|NID_KODK=0|NID_KAT=1|NID_CENY=1|NID_JED_SPRZ=0|NID_JED=1|NJED_PRZEL=1|NQUANTITY=5|NPURCHASEPRICE=0.5|NLASTMODDATE={H-4}|NLASTPGMDATE=0
)");
  ExpectOneWarningPastTheEnd();
  ART_CLOSE();
  // The select runs as the argument, so its own count decides how many rows are read.
  std::vector<std::string> byBarcode = ReadAll(ART_SELECTMARK(204));
  // The first half has compared all fields, so only PLU and barcode are kept here: the cut falls
  // just before "|CNAME".
  for (std::string& row : byBarcode) row = row.substr(0, row.find("|CNAME"));
  testing::ExpectGolden("ART_SELECTMARK 204", byBarcode, R"(
NPLU=30|CBARCODE=5900000000011
NPLU=10|CBARCODE=5900000000028
NPLU=20|CBARCODE=5900000000035
NPLU=40|CBARCODE=5900000000042
)");
}

// Checks the rule twice for each type: in ArtSortsByPluFirst itself and in the statement
// ART_SELECTMARK sends. 702 stands beside 701 to show that the rule takes single types and not
// everything from 701 up.
TEST_P(ArticlesTest, SortOrderByDeviceType) {
  struct Case {
    uint32_t type;
    bool pluFirst;
  };
  for (const Case& c : {Case{3, true}, Case{61, true}, Case{101, true}, Case{701, true}, Case{204, false},
                        Case{200, false}, Case{0, false}, Case{7, false}, Case{702, false}}) {
    EXPECT_EQ(exchange::ArtSortsByPluFirst(c.type), c.pluFirst) << c.type;
    const std::vector<std::string> sent = Sent([&] { ART_SELECTMARK(c.type); });
    // The select sends two statements, and the order clause is looked for in the second. Were
    // there fewer, sent[1] would be out of range, hence the ASSERT.
    ASSERT_EQ(sent.size(), 2u);
    const std::string order = c.pluFirst ? "order by x.PLU, x.KOD_KRESKOWY" : "order by x.KOD_KRESKOWY, x.PLU";
    // Compares only the tail of the statement, so the clause has to be its very end.
    EXPECT_EQ(sent[1].substr(sent[1].size() - order.size()), order) << c.type;
    ART_CLOSE();
  }
}

// The count of a selection must equal the rows that can be read from it: four here, though
// ART_RECORDS answers five because it also counts the article without a price row.
TEST_P(ArticlesTest, AllArticlesCountWhatTheStatementDelivers) {
  const int32_t n = ART_SELECTALL();
  EXPECT_EQ(n, 4) << "the article without a price row is not counted";
  // Compared in any order, because this selection is not held to a sort order.
  testing::ExpectGoldenInAnyOrder("ART_SELECTALL", ReadAll(n), R"(
NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|NVAT=8|NINDEXVAT=0|NDEPT=1|NPRICE=4.2|NFLOAT=0|CUNIT=szt.|NUNIT=0|LBLOCK=0|LPACK=0|CDESCLINE1=Linia 1|CDESCLINE2=Linia 2|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=8|NID_ART=1|NID_KODK=0|NID_KAT=1|NID_CENY=1|NID_JED_SPRZ=0|NID_JED=1|NJED_PRZEL=1|NQUANTITY=10|NPURCHASEPRICE=2.7|NLASTMODDATE={H0}|NLASTPGMDATE=0
NPLU=10|CBARCODE=5900000000028|CNAME=Masło|NVAT=23|NINDEXVAT=0|NDEPT=2|NPRICE=5.99|NFLOAT=1|CUNIT=kg|NUNIT=0|LBLOCK=0|LPACK=0|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=23|NID_ART=2|NID_KODK=0|NID_KAT=2|NID_CENY=1|NID_JED_SPRZ=0|NID_JED=2|NJED_PRZEL=1|NQUANTITY=2.75|NPURCHASEPRICE=6.15|NLASTMODDATE={H0}|NLASTPGMDATE=0
NPLU=20|CBARCODE=5900000000035|CNAME=Kawa|NVAT=23|NINDEXVAT=0|NDEPT=2|NPRICE=45|NFLOAT=0|CUNIT=opak.|NUNIT=0|LBLOCK=0|LPACK=0|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=23|NID_ART=3|NID_KODK=0|NID_KAT=2|NID_CENY=1|NID_JED_SPRZ=3|NID_JED=1|NJED_PRZEL=6|NQUANTITY=-3|NPURCHASEPRICE=24.6|NLASTMODDATE={H0}|NLASTPGMDATE=0
NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|NVAT=-2|NINDEXVAT=0|NDEPT=1|NPRICE=0.5|NFLOAT=0|CUNIT=szt.|NUNIT=0|LBLOCK=0|LPACK=1|CDESCLINE1=|CDESCLINE2=|CDESCLINE3=|CDESCLINE4=|CDESCLINE5=|CDESCLINE6=|CDESCLINE7=|CDESCLINE8=|CVAT_SPRZ=NP|NID_ART=4|NID_KODK=0|NID_KAT=1|NID_CENY=1|NID_JED_SPRZ=0|NID_JED=1|NJED_PRZEL=1|NQUANTITY=5|NPURCHASEPRICE=0.5|NLASTMODDATE={H-4}|NLASTPGMDATE=0
)");
  ExpectOneWarningPastTheEnd();
  EXPECT_EQ(ART_RECORDS(), 5) << "every article row of the warehouse";
}

// Butelka's kind is rewritten in small letters; it must still be delivered and the count must stay
// four.
TEST_P(ArticlesTest, PackagingMatchesThoughWrittenInSmallLetters) {
  Exec("update ARTYKUL set RODZAJ = 'opakowanie' where ID_ARTYKULU = 4");
  ASSERT_EQ(ART_SELECTALL(), 4);
  std::vector<std::string> rows = ReadAll(4);
  // The bar after 40 keeps a longer PLU beginning with 40 from matching.
  EXPECT_NE(testing::Joined(rows).find("NPLU=40|"), std::string::npos) << "the packaging half takes it";
}

// The key is a PLU, or a barcode when the PLU is 0. Each count must again be what can be read: PLU
// 50 has an article but no price row and so answers 0.
TEST_P(ArticlesTest, PluAndBarcodeSelections) {
  ECR_PLU key{};
  key.NPLU = 30;
  EXPECT_EQ(ART_SELECTPLU(&key), 1);
  // 36 characters reach through "CNAME": 7 for the PLU, 22 for the barcode, 5 for the name's label
  // and 2 bars.
  EXPECT_EQ(ReadGolden().substr(0, 36), "NPLU=30|CBARCODE=5900000000011|CNAME");
  key.NPLU = 50;
  EXPECT_EQ(ART_SELECTPLU(&key), 0) << "counted as delivered: no price row, no row";
  key.NPLU = 0;
  PutCString(key.CBARCODE, "5900000000028");
  EXPECT_EQ(ART_SELECTPLU(&key), 1);
  EXPECT_EQ(ReadGolden().substr(0, 36), "NPLU=10|CBARCODE=5900000000028|CNAME");
  PutCString(key.CBARCODE, "");
  const std::vector<std::string> sent = Sent([&] { EXPECT_EQ(ART_SELECTPLU(&key), 0); });
  EXPECT_TRUE(sent.empty()) << "PLU 0 and no barcode: nothing runs";
}

// A find answers how many articles match and, on success, fills the records. The record plu is
// both key and result, as the price check after the first find shows, so the key field is set
// again before a find that needs another one.
TEST_P(ArticlesTest, FindsAtTheirEdges) {
  ART_PLU art{};
  ECR_PLU plu{};
  PutCString(plu.CNAME, "");
  EXPECT_EQ(Sent([&] { EXPECT_EQ(ART_FINDNAME(&art, &plu), 0.0); }).size(), 0u) << "an empty name runs nothing";
  PutCString(plu.CNAME, "chl");
  EXPECT_EQ(ART_FINDNAME(&art, &plu), 1.0) << "a name beginning so, in any letters' case";
  EXPECT_EQ(art.NID_ART, 1u);
  EXPECT_EQ(double{plu.NPRICE}, 4.2) << "the home-list price without conversion";
  PutCString(plu.CNAME, "Bez");
  EXPECT_EQ(ART_FINDNAME(&art, &plu), 0.0) << "an article without a price row is neither counted nor found";
  EXPECT_TRUE(ToolkitBoxes().empty());

  plu.NPLU = 20;
  EXPECT_EQ(ART_FINDPLU(&art, &plu), 1.0);
  EXPECT_EQ(art.NID_ART, 3u);
  // Articles 1 and 3 now share PLU 20. The find by PLU wants exactly one article and answers 0
  // instead of choosing.
  Exec("update ARTYKUL set PLU = 20 where ID_ARTYKULU = 1");
  EXPECT_EQ(ART_FINDPLU(&art, &plu), 0.0) << "two articles of one PLU";
  EXPECT_EQ(art.NID_ART, 3u) << "nothing read";

  // The next three finds cover the forms a sales unit can take: 0, NULL and set. Masło, with unit
  // 0, falls back to its base unit kg, and an article must not drop out for want of a sales unit.
  PutCString(plu.CBARCODE, "2000000000017");
  EXPECT_EQ(ART_FINDBARCODE(&art, &plu), 1.0) << "an additional barcode of an article whose sales unit is 0";
  EXPECT_EQ(art.NID_ART, 2u);
  EXPECT_EQ(GetCString(plu.CUNIT), "kg");
  // The price per kilogram is four times Masło's gross price of 7.99.
  EXPECT_EQ(GetCString(art.CPRICE_UNIT), "31.96/kg");
  PutCString(plu.CBARCODE, "5900000000011");
  EXPECT_EQ(ART_FINDBARCODE(&art, &plu), 1.0) << "a sales unit NULL";
  PutCString(plu.CBARCODE, "5900000000097");
  EXPECT_EQ(ART_FINDBARCODE(&art, &plu), 1.0) << "a sales unit set";
  EXPECT_EQ(GetCString(plu.CUNIT), "opak.");
  PutCString(plu.CBARCODE, "0000");
  EXPECT_EQ(ART_FINDBARCODE(&art, &plu), 0.0);
  EXPECT_TRUE(ToolkitBoxes().empty()) << "counted and found alike: no warning";
}

// Masło is renamed so that two names begin with "Kawa". The find answers 2 and reads the first row
// itself; the following ART_GETITEM must deliver the other one. Which comes first is left open.
TEST_P(ArticlesTest, FindNameLeavesTheSelectionOpenForTheNextRows) {
  Exec("update ARTYKUL set NAZWA = 'Kawa mielona' where ID_ARTYKULU = 2");
  ART_PLU art{};
  ECR_PLU plu{};
  PutCString(plu.CNAME, "Kawa");
  EXPECT_EQ(ART_FINDNAME(&art, &plu), 2.0);
  const uint32_t first = art.NID_ART;
  ASSERT_EQ(ART_GETITEM(&art, &plu), 1);
  EXPECT_NE(art.NID_ART, first);
}

// Reads ids until a call no longer answers 1, which costs one warning box. Deleting the marks then
// answers how many were removed, four, and a second delete finds none.
TEST_P(ArticlesTest, IdsCountsAndMarks) {
  ASSERT_EQ(ART_SELECTID(), 4);
  std::vector<uint32_t> ids;
  ART_PLU art{};
  while (ART_GETID(&art) == 1) ids.push_back(art.NID_ART);
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(ToolkitBoxes().size(), 1u) << "the read past the end";
  EXPECT_EQ(ART_COUNT(), 4);
  EXPECT_EQ(ART_CZYCENAWALUTOWA(), 1) << "Kawa is priced in EUR";
  EXPECT_EQ(ART_DELETEMARK(), 4);
  EXPECT_EQ(ART_COUNT(), 0);
  // The two marks left are session 1's on article 6, which is in another warehouse, and session
  // 2's on article 1. The delete must therefore filter by both session and warehouse.
  EXPECT_EQ(Rows("select id_sesji, id from zaznaczone where uzycie = 305 order by id_sesji, id"),
            (std::vector<std::vector<std::string>>{{"1", "6"}, {"2", "1"}}))
      << "another warehouse's and another user's marks stay";
  EXPECT_EQ(ART_DELETEMARK(), 0);
}

// Masło has sales unit 0. With its price moved to EUR it must be counted beside Kawa, taking the
// answer from 1 to 2.
TEST_P(ArticlesTest, ForeignPriceCountsAnArticleWhoseSalesUnitIsZero) {
  Exec("update CENA_ARTYKULU set SYM_WAL = 'EUR' where ID_ARTYKULU = 2");
  EXPECT_EQ(ART_CZYCENAWALUTOWA(), 2);
}

// A delete the database refuses must answer 0, as when there was nothing to remove; ART_COUNT then
// tells the cases apart, with the four marks still there.
TEST_P(ArticlesTest, FailedDeleteAnswersNoneRemoved) {
  ASSERT_EQ(ART_COUNT(), 4);
  sql::Connection* db = ThreadConnection();
  ASSERT_NE(db, nullptr);
  // RAISE(ABORT) stops the delete and undoes what it changed. The ASSERT matters: without the
  // trigger the delete would simply succeed.
  ASSERT_TRUE(kv::testing::CreateTestTrigger(*db, "CREATE TRIGGER zaznaczone_stoi BEFORE DELETE ON zaznaczone "
                                "BEGIN SELECT RAISE(ABORT, 'zaznaczenia zablokowane'); END;"));
  EXPECT_EQ(ART_DELETEMARK(), 0);
  EXPECT_EQ(ART_COUNT(), 4);
  EXPECT_TRUE(ToolkitBoxes().empty()) << "the count-only exports show nothing";
}

// Reads one row, runs the unit, price, VAT and department look-ups, then reads on. The second row
// must be a different article, which shows that no look-up closed or rewound the selection.
TEST_P(ArticlesTest, LookupsWithASelectionOpen) {
  ASSERT_EQ(ART_SELECTMARK(3), 4);
  ART_PLU art{};
  ECR_PLU plu{};
  ASSERT_EQ(ART_GETITEM(&art, &plu), 1);
  const uint32_t first = art.NID_ART;

  // The first three members go into the call, the other three are what it must answer.
  struct Unit {
    uint32_t article, sales, base;
    const char* unit;
    uint32_t divisible;
    double factor;
  };
  // A sales unit of 0 means the base unit counts: article 2 gives kg. Article 3 has sales unit 3
  // and gets "opak." with factor 6. Unit 99 does not exist and gives an empty name and factor 1.
  // For kg NFLOAT is 3 here, while the row reader gives 1 for the same article.
  for (const Unit& u : {Unit{1, 0, 1, "szt.", 0, 1}, Unit{2, 0, 2, "kg", 3, 1}, Unit{3, 3, 1, "opak.", 0, 6},
                        Unit{9, 0, 99, "", 0, 1}}) {
    ART_PLU a{};
    ECR_PLU p{};
    a.NID_ART = u.article;
    a.NID_JED_SPRZ = u.sales;
    a.NID_JED = u.base;
    // Starts at 9, a factor none of the cases expects, so an expected 1 proves that the call wrote
    // it.
    a.NJED_PRZEL = 9;
    ART_GETUNIT(&a, &p);
    EXPECT_EQ(GetCString(p.CUNIT), u.unit) << u.article;
    EXPECT_EQ(p.NFLOAT, u.divisible) << u.article;
    EXPECT_EQ(double{a.NJED_PRZEL}, u.factor) << u.article;
  }
  ART_PLU price{};
  price.NID_ART = 2;
  price.NID_CENY = 1;
  EXPECT_EQ(ART_GETBRUTTO(&price), 7.99);
  price.NID_CENY = 2;
  EXPECT_EQ(ART_GETBRUTTO(&price), 0.0) << "no price row";
  // A numeric VAT text answers its number, and the letters ZW answer -1.
  PutCString(price.CVAT_SPRZ, "23");
  EXPECT_EQ(ART_GETVAT(&price), 23.0);
  PutCString(price.CVAT_SPRZ, "ZW");
  EXPECT_EQ(ART_GETVAT(&price), -1.0);
  ECR_DEPT dept{};
  price.NID_KAT = 2;
  ART_GETDEPT(&price, &plu, &dept);
  EXPECT_EQ(dept.NDEPT, 2u);

  ASSERT_EQ(ART_GETITEM(&art, &plu), 1) << "the look-ups left the selection readable";
  EXPECT_NE(art.NID_ART, first);
  EXPECT_TRUE(ToolkitBoxes().empty());
}

// Null calls are made on an open selection. All four rows must still be there afterwards: each
// read in ReadAll expects 1, so a row lost to a null call would fail the last one.
TEST_P(ArticlesTest, NullRecordsAnswerZeroAndReadNoRow) {
  ASSERT_EQ(ART_SELECTMARK(3), 4);
  ECR_PLU plu{};
  ART_PLU art{};
  EXPECT_EQ(ART_GETITEM(nullptr, &plu), 0);
  EXPECT_EQ(ART_GETITEM(&art, nullptr), 0);
  EXPECT_EQ(ART_GETID(nullptr), 0);
  EXPECT_EQ(ART_SELECTPLU(nullptr), 0);
  EXPECT_EQ(ART_FINDNAME(nullptr, &plu), 0.0);
  EXPECT_EQ(ART_GETVAT(nullptr), 0.0);
  ART_GETUNIT(nullptr, &plu);
  ART_GETDEPT(&art, nullptr, nullptr);
  EXPECT_EQ(ReadAll(4).size(), 4u) << "no row was consumed";
  EXPECT_TRUE(ToolkitBoxes().empty());
}

// One thread reads articles while the other reads departments, row by row in step. If they shared
// a selection, rows would go missing or turn up in the wrong list.
TEST_P(ArticlesTest, TwoThreadsEachReadAFamily) {
  // Each list is written by one thread only and read after both joins, so no lock is needed.
  std::vector<uint32_t> articles, departments;
  std::barrier sync(2);
  const std::string path = DatabasePath();
  auto reader = [&](bool art) {
    // The path is taken on the main thread and set again in each reader before its first select.
    SetDatabasePath(path);
    const int32_t n = art ? ART_SELECTMARK(3) : KAT_SELECTALL();
    sync.arrive_and_wait();  // both selections open before either reads
    for (int32_t i = 0; i < n; ++i) {
      ART_PLU a{};
      ECR_PLU p{};
      ECR_DEPT d{};
      if (art && ART_GETITEM(&a, &p) == 1) articles.push_back(p.NPLU);
      if (!art && KAT_GETITEM(&d) == 1) departments.push_back(d.NDEPT);
      // Holds both threads at the same row number, so their reads really alternate.
      sync.arrive_and_wait();
    }
    // Both threads must reach the barrier equally often or one waits for ever. Articles arrive 1 +
    // 4 times; departments have two rows and arrive 1 + 2 times, then twice more here.
    for (int32_t i = n; i < 4; ++i) sync.arrive_and_wait();
    CloseThreadConnection();
  };
  std::thread one(reader, true), two(reader, false);
  one.join();
  two.join();
  EXPECT_EQ(articles, (std::vector<uint32_t>{10, 20, 30, 40}));
  EXPECT_EQ(departments, (std::vector<uint32_t>{1, 2}));
}

// TEST_P bodies run only when the suite is instantiated, so this line has to stay for the tests
// above to run.
KV_ON_BOTH_BACKENDS(ArticlesTest);

}  // namespace
}  // namespace kv
