// The selection protocol over the thread's VAX, on a real database: counts, rows, the end of
// the rows, replaced and failed statements, one selection per thread; the conversions and
// the CSTRING cuts of the exchange records.
#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devices/exchange/exchange_records.h"
#include "devices/kvscan.h"
#include "devices/exchange/selection.h"
#include "tests/devices/device_db_fixture.h"

namespace kv {
namespace {

// Runs the select, read and close cycle against a database filled afresh for the fixture's tests,
// and checks return values, copied fields, sent SQL and recorded message boxes together. A
// selection is opened by Select, which counts first, or by Open, which does not; each GetItem then
// hands one row to a callback and answers 1, or answers 0 with a warning box. The open selection
// is state of the calling thread, so what a test runs between two reads matters. The last tests
// check the text conversions and field cuts, without a selection.
const std::string kSixtyChars = "Żółty ser gouda dojrzewający w kawałku, pakowany próżniowo 1";  // 60 characters
// The five columns are read by position in ReadArticle, so their order here and the indexes there
// must change together. The text ends in its where clause, which lets tests narrow it by appending
// " and ...".
const std::string kArticles =
    "select a.ID_ARTYKULU, a.NAZWA, a.VAT_SPRZEDAZY, a.CENA_ZAKUPU_BRUTTO, a.ID_KATEGORII "
    "from ARTYKUL a with (nolock) where a.ID_MAGAZYNU = 1";

// Both records start zeroed, so a field still 0 after a failed read shows that nothing was copied.
struct Read {
  ECR_PLU plu{};
  ART_PLU art{};
};

// The reader of the tests: id, name, VAT, price, category.
int32_t ReadArticle(Read& r) {
  // Columns count from 1. The callback runs only when there is a row, so on a 0 answer r keeps its
  // previous values. VatSymbolRate is called inside the callback, while the selection is still
  // open.
  return Selection::GetItem([&](const SelectionRow& row) {
    r.plu.NPLU = row.Ulong(1);
    r.art.NID_ART = row.Ulong(1);
    row.CString(2, r.plu.CNAME);
    r.plu.NVAT = VatSymbolRate(row.Text(3));
    r.plu.NPRICE = row.Real(4);
    r.art.NID_KAT = row.Ulong(5);
  });
}

// Warehouse 1 holds articles 1, 2 and 3, and warehouse 2 holds article 4, so a full selection
// through kArticles counts 3. Changing these rows changes the expected numbers throughout the
// tests.
class SelectionTest : public kv::testing::OnBothBackends<testing::DeviceDbTest> {
 protected:
  SelectionTest() : OnBothBackends(false) {}
  void SetUp() override {
    DeviceDbTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function; without this
    // check the inserts below would still run.
    if (IsSkipped() || HasFatalFailure()) return;  // no server for this backend
    Exec("insert into STAWKA_VAT (KOD_VAT, STAWKA) values ('23', 23)");
    Exec("insert into ARTYKUL (ID_ARTYKULU, ID_MAGAZYNU, ID_KATEGORII, NAZWA, VAT_SPRZEDAZY, CENA_ZAKUPU_BRUTTO) "
         "values (1, 1, 4, 'Alfa', '23', 12.5)");
    Exec("insert into ARTYKUL (ID_ARTYKULU, ID_MAGAZYNU, ID_KATEGORII, NAZWA, VAT_SPRZEDAZY, CENA_ZAKUPU_BRUTTO) "
         "values (2, 1, NULL, " + SqlText(kSixtyChars) + ", 'ZW', 3)");
    Exec("insert into ARTYKUL (ID_ARTYKULU, ID_MAGAZYNU, ID_KATEGORII, NAZWA, VAT_SPRZEDAZY, CENA_ZAKUPU_BRUTTO) "
         "values (3, 1, 5, 'Gamma', 'NP', 0.99)");
    Exec("insert into ARTYKUL (ID_ARTYKULU, ID_MAGAZYNU, NAZWA) values (4, 2, 'Inny magazyn')");
  }
  // The count and the data statement are built from the same text, so the number returned matches
  // the rows that can be read.
  int32_t SelectArticles(const std::string& order = "ID_ARTYKULU") {
    return Selection::Select(Selection::CountOf(kArticles), Selection::Ordered(kArticles, order));
  }
};

TEST_P(SelectionTest, CountThenEveryRowThenTheWarningPastTheEnd) {
  std::vector<std::string> sent = Sent([&] { EXPECT_EQ(SelectArticles(), 3); });
  EXPECT_EQ(sent, (std::vector<std::string>{"select count(*) from (" + kArticles + ") as x",
                                            "select * from (" + kArticles + ") as x order by ID_ARTYKULU"}));
  Read r;
  ASSERT_EQ(ReadArticle(r), 1);
  EXPECT_EQ(r.plu.NPLU, 1u);
  EXPECT_EQ(GetCString(r.plu.CNAME), "Alfa");
  EXPECT_EQ(double{r.plu.NVAT}, 23.0) << "the host's rate, looked up while the selection is open";
  EXPECT_EQ(double{r.plu.NPRICE}, 12.5);
  EXPECT_EQ(r.art.NID_KAT, 4u);

  ASSERT_EQ(ReadArticle(r), 1) << "the VAT look-up left the selection where it was";
  EXPECT_EQ(r.plu.NPLU, 2u);
  EXPECT_EQ(double{r.plu.NVAT}, -1.0);
  EXPECT_EQ(r.art.NID_KAT, 0u) << "a NULL id column arrives as 0";

  ASSERT_EQ(ReadArticle(r), 1);
  EXPECT_EQ(r.plu.NPLU, 3u);
  EXPECT_EQ(double{r.plu.NVAT}, -2.0);
  EXPECT_TRUE(Boxes().empty());

  // This copy is taken after article 3, the last row, so the comparison below also covers the
  // fields that have no check of their own.
  const Read before = r;
  EXPECT_EQ(ReadArticle(r), 0);
  EXPECT_EQ(ReadArticle(r), 0) << "reading past the end does not end the selection";
  EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0) << "the records stay as they were";
  std::vector<RecordedBox> boxes = Boxes();
  // Each of the two reads past the end adds its own box.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].box.title, kWarningTitle);
  EXPECT_EQ(boxes[0].box.icon, MsgIcon::Exclamation);
  EXPECT_EQ(boxes[0].box.text, FileError());
  EXPECT_FALSE(boxes[0].box.text.empty());
}

TEST_P(SelectionTest, SixtyCharacterNameArrivesAsItsFirstFortySeven) {
  ASSERT_EQ(Selection::Select(Selection::CountOf(kArticles + " and a.ID_ARTYKULU = 2"),
                              kArticles + " and a.ID_ARTYKULU = 2"),
            1);
  Read r;
  // Filling the field with 'x' proves that the terminator at index 47 is written by the copy and
  // is not left over from the zeroed record.
  std::memset(r.plu.CNAME, 'x', sizeof r.plu.CNAME);
  ASSERT_EQ(ReadArticle(r), 1);
  // The conversion comes before the cut: in UTF-8 the Polish letters take two bytes each, so
  // cutting first would keep fewer than 47 characters.
  const std::string expected = ToCp1250(kSixtyChars).substr(0, 47);
  EXPECT_EQ(std::string(r.plu.CNAME, 47), expected) << "CP1250, one byte a character";
  EXPECT_EQ(r.plu.CNAME[47], '\0');
  EXPECT_EQ(GetCString(r.plu.CNAME), FromCp1250(expected));
}

TEST_P(SelectionTest, NothingMatchingOpensNothing) {
  const std::string none = kArticles + " and a.NAZWA = 'brak'";
  std::vector<std::string> sent =
      Sent([&] { EXPECT_EQ(Selection::Select(Selection::CountOf(none), Selection::Ordered(none, "NAZWA")), 0); });
  EXPECT_EQ(sent.size(), 1u) << "the data statement is not sent";
  Read r;
  EXPECT_EQ(ReadArticle(r), 0);
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_P(SelectionTest, FailedCountShowsTheDatabaseErrorAndOpensNothing) {
  std::vector<std::string> sent = Sent([&] {
    // A failed count answers 0, just as an empty result does; only the box tells them apart. The
    // valid data statement is never sent.
    EXPECT_EQ(Selection::Select("select count(*) from BRAK_TABELI", Selection::Ordered(kArticles, "NAZWA")), 0);
  });
  EXPECT_EQ(sent.size(), 1u);
  std::vector<RecordedBox> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].box.title, kWarningTitle);
  EXPECT_NE(boxes[0].box.text.find("BRAK_TABELI"), std::string::npos) << boxes[0].box.text;
  Read r;
  EXPECT_EQ(ReadArticle(r), 0);
}

TEST_P(SelectionTest, FailedDataStatementSurfacesAtTheFirstRead) {
  // The 3 comes from the count alone, so a positive answer does not promise that the data
  // statement worked.
  EXPECT_EQ(Selection::Select(Selection::CountOf(kArticles), "select * from BRAK_TABELI"), 3);
  EXPECT_TRUE(Boxes().empty()) << "the select shows nothing";
  Read r;
  EXPECT_EQ(ReadArticle(r), 0);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(r.plu.NPLU, 0u);
}

TEST_P(SelectionTest, AnotherStatementOnTheThreadReplacesTheSelection) {
  ASSERT_EQ(SelectArticles(), 3);
  Read r;
  ASSERT_EQ(ReadArticle(r), 1);
  // Articles 2 and 3 are still unread here, yet the next read answers 0 and leaves article 1 in
  // the record.
  SWITCHONDEVICE(1);  // any export that runs SQL
  EXPECT_EQ(ReadArticle(r), 0);
  EXPECT_EQ(r.plu.NPLU, 1u);
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_P(SelectionTest, NextSelectReplacesTheOpenOne) {
  ASSERT_EQ(SelectArticles(), 3);
  Read r;
  ASSERT_EQ(ReadArticle(r), 1);
  // The literals fill the VAT, price and category positions, so ReadArticle still finds its five
  // columns.
  const std::string one = "select a.ID_ARTYKULU, a.NAZWA, '', 0, 0 from ARTYKUL a where a.ID_MAGAZYNU = 2";
  ASSERT_EQ(Selection::Select(Selection::CountOf(one), one), 1);
  ASSERT_EQ(ReadArticle(r), 1);
  // Article 4 shows that the new selection is being read; the old one would have given article 2.
  EXPECT_EQ(r.plu.NPLU, 4u);
  EXPECT_EQ(ReadArticle(r), 0);
}

TEST_P(SelectionTest, CloseEndsAnySelectionAndIsHarmlessWithNoneOpen) {
  Selection::Close();
  ASSERT_EQ(SelectArticles(), 3);
  Selection::Close();
  Read r;
  EXPECT_EQ(ReadArticle(r), 0);
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_P(SelectionTest, FindOpensAndReadsTheFirstRowLeavingTheRestOpen) {
  // Open takes just the data statement and no count. In descending order the reads give 3 and then
  // 2, with article 1 left unread.
  Selection::Open(Selection::Ordered(kArticles, "ID_ARTYKULU desc"));
  Read r;
  ASSERT_EQ(ReadArticle(r), 1);
  EXPECT_EQ(r.plu.NPLU, 3u);
  ASSERT_EQ(ReadArticle(r), 1);
  EXPECT_EQ(r.plu.NPLU, 2u);
}

TEST_P(SelectionTest, ErrorNumberWarning) {
  // With no selection open the callback must not run, and the second argument changes the box text
  // from the file error to the error number.
  EXPECT_EQ(Selection::GetItem([](const SelectionRow&) { ADD_FAILURE() << "no row to copy"; },
                               ItemWarning::ErrorNumber),
            0);
  std::vector<RecordedBox> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].box.text, "Error code : " + std::to_string(kErrRecordNotAvailable));
}

TEST_P(SelectionTest, TwoThreadsReadTheirOwnSelections) {
  // Both open their selection, then read in lock-step: neither disturbs the other.
  std::barrier step(2);
  // Each thread writes only its own element, and the main thread reads them after the joins, so no
  // lock is needed.
  std::vector<uint32_t> seen[2];
  int32_t counts[2] = {0, 0};
  auto reader = [&](int who, const char* order) {
    counts[who] = SelectArticles(order);
    // Neither thread reads until both selections are open; otherwise one could finish before the
    // other began and the test would prove nothing.
    step.arrive_and_wait();
    for (int i = 0; i < 3; ++i) {
      Read r;
      if (ReadArticle(r) == 1) seen[who].push_back(r.plu.NPLU);
      // The wait is reached whether or not the read succeeded. Skipping it after a failed read
      // would leave the other thread blocked at the barrier.
      step.arrive_and_wait();
    }
    CloseThreadConnection();
  };
  std::thread up(reader, 0, "ID_ARTYKULU");
  std::thread down(reader, 1, "ID_ARTYKULU desc");
  up.join();
  down.join();
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(seen[0], (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(seen[1], (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_P(SelectionTest, VatSymbolRates) {
  EXPECT_EQ(VatSymbolRate("ZW"), -1.0);
  EXPECT_EQ(VatSymbolRate("NP"), -2.0);
  EXPECT_EQ(VatSymbolRate("ZW "), -1.0) << "trailing blanks do not count";
  // This rate comes from the STAWKA_VAT row inserted in SetUp, which is why the test needs the
  // database fixture.
  EXPECT_EQ(VatSymbolRate("23"), 23.0);
  EXPECT_EQ(VatSymbolRate("99"), 0.0) << "a symbol the host does not know";
}

TEST(Conversions, ColumnTextsToFields) {
  struct Case {
    const char* text;
    uint32_t ulong;
    double real;
  };
  // The whole-number result drops the fraction, so "12.99" gives 12, and a negative wraps modulo
  // 2^32, so "-1" gives 4294967295. "1e3" gives 1000 and not 1, so the exponent is read for whole
  // numbers too. Text without a number gives 0.
  const Case cases[] = {
      {"", 0, 0},           {"12", 12, 12},   {"12.99", 12, 12.99},   {"-1", 4294967295u, -1},
      {"abc", 0, 0},        {" 7 ", 7, 7},    {"4294967295", 4294967295u, 4294967295.0},
      {"0.0001", 0, 0.0001}, {"1e3", 1000, 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUlong(c.text), c.ulong) << '"' << c.text << '"';
    EXPECT_EQ(ToReal(c.text), c.real) << '"' << c.text << '"';
  }
}

TEST(Conversions, CStringFieldsCutToCapacityLessOne) {
  ECR_UNIT unit{};
  // The eight letters lose their last one, because one of the field's bytes is kept for the
  // terminator.
  ToCString(unit.CNAME, "kilogram");
  EXPECT_EQ(GetCString(unit.CNAME), "kilogra");
  ECR_DEPT dept{};
  ToCString(dept.CNAME, std::string(60, 'D'));
  EXPECT_EQ(GetCString(dept.CNAME), std::string(47, 'D'));
  ART_PLU art{};
  // The value is written through one name and read back through another, which holds only while
  // both fields start at the same byte.
  ToCString(art.CVAT_SPRZ, "23");
  EXPECT_EQ(GetCString(art.CSTRING7), "23") << "the article view names the slot's bytes";
  // The cut follows the field passed in: 300 characters become 100 plus the terminator.
  ToCString(art.CKOD_EGZ, std::string(300, 'k'));
  EXPECT_EQ(GetCString(art.CSTRING13).size(), 100u) << "the overlay's own width, not the slot's";
}

// The TEST_P bodies above run only through this instantiation; the two Conversions tests are plain
// TESTs and do not depend on it.
KV_ON_BOTH_BACKENDS(SelectionTest);

}  // namespace
}  // namespace kv
