// The positions of a receipt: the conversion of a position into a receipt item, the sums it
// feeds, and the items of an advance invoice.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "devices/exchange/selection.h"
#include "fiscal/receipts/positions.h"
#include "platform/host/sql/sqlite_handle.h"
#include "platform/host/sql/translator.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv {
namespace {

using receipt::PositionConverter;
using receipt::PositionRow;
using receipt::ReceiptSums;
using testing::D;
using testing::Printer;

// Baseline row that the tests copy and then alter. Quantity 1, factor 1 and price 10 give a line
// value of exactly 10, so an expected amount can be traced to the changed field. INDEKS_KATALOGOWY
// and both discounts keep their defaults, and the case with an empty catalogue index relies on
// that.
PositionRow Apples() {
  PositionRow r;
  r.NAZWA = "Jabłka Ligol";
  r.KOD_VAT = "5";
  r.JEDNOSTKA = "kg";
  r.ILOSC = D("1");
  r.PRZELICZNIK = D("1");
  r.CENA_BRUTTO = D("10");
  r.RODZAJ_ARTYKULU = "T";
  r.RODZAJ_POZYCJI = "R";
  r.PLU = 42;
  r.PODZIELNA = 1;
  r.KOD_KRESKOWY = "5901234000052";
  r.INDEKS_HANDLOWY = "H-5";
  r.NR_SERII = "S-17";
  return r;
}

// The table fills this struct by position, so the order of the members is part of every row; a new
// member belongs at the end or all rows shift. Both functions are called unchecked, and an empty
// std::function would throw, so a row must supply them.
struct ItemCase {
  const char* name;
  std::function<void(PositionRow&)> row;
  const char* identifier = "brak";
  uint32_t type = 202;
  uint32_t printsDiscounts = 1;
  bool marker = false;
  std::function<void(const BILL_ITEM&)> expect;
};

// Lets GoogleTest name the failing case in its messages instead of dumping the bytes of the
// struct.
std::ostream& operator<<(std::ostream& os, const ItemCase& c) { return os << c.name; }

// Used by rows that test the baseline as it stands, because the test calls the row function
// without checking it.
void NoChange(PositionRow&) {}

// The identifier goes before the name with one blank between. PLU 0 and an empty trade index add
// nothing, but an empty catalogue index still leaves its blank in front. In the amounts, NPRICE
// and NBRUTTO are before the discount, NXPRICE and NXBRUTTO after it. A negative RABAT lowers the
// price and gives NMODE 2, a positive result gives 4, and no discount gives 0.
const ItemCase kItemCases[] = {
    {"PluAsSixDigits", NoChange, "PLU", 202, 1, false,
     [](const BILL_ITEM& i) { EXPECT_EQ(GetCString(i.CNAME), "000042 Jabłka Ligol"); }},
    {"PluZeroGivesNoIdentifier", [](PositionRow& r) { r.PLU = 0; }, "PLU", 202, 1, false,
     [](const BILL_ITEM& i) { EXPECT_EQ(GetCString(i.CNAME), "Jabłka Ligol"); }},
    {"CatalogueIndexEvenWhenEmpty", NoChange, "indeks katalogowy", 202, 1, false,
     [](const BILL_ITEM& i) { EXPECT_EQ(GetCString(i.CNAME), " Jabłka Ligol"); }},
    {"CatalogueIndexWithoutTrailingBlanks", [](PositionRow& r) { r.INDEKS_KATALOGOWY = "OW-0005   "; },
     "indeks katalogowy", 202, 1, false,
     [](const BILL_ITEM& i) { EXPECT_EQ(GetCString(i.CNAME), "OW-0005 Jabłka Ligol"); }},
    {"TradeIndex", NoChange, "indeks handlowy", 202, 1, false,
     [](const BILL_ITEM& i) { EXPECT_EQ(GetCString(i.CNAME), "H-5 Jabłka Ligol"); }},
    {"EmptyTradeIndexGivesNoIdentifier", [](PositionRow& r) { r.INDEKS_HANDLOWY = ""; }, "indeks handlowy", 202, 1,
     false, [](const BILL_ITEM& i) { EXPECT_EQ(GetCString(i.CNAME), "Jabłka Ligol"); }},
    {"SerialNumber", NoChange, "numer serii", 202, 1, false,
     [](const BILL_ITEM& i) { EXPECT_EQ(GetCString(i.CNAME), "S-17 Jabłka Ligol"); }},
    {"UnitSymbol", NoChange, "skrót jednostki", 202, 1, false,
     [](const BILL_ITEM& i) { EXPECT_EQ(GetCString(i.CNAME), "kg Jabłka Ligol"); }},
    {"Type225AlwaysPrintsTheBarcode", NoChange, "PLU", 225, 1, false,
     [](const BILL_ITEM& i) { EXPECT_EQ(GetCString(i.CNAME), "5901234000052 Jabłka Ligol"); }},
    {"MarkerPrefixCutTo47",
     [](PositionRow& r) {
       // The marker "x ", ten characters of serial number and a blank take 13 of the 47 places,
       // which leaves 34 of the 40 letters.
       r.NAZWA = std::string(40, 'a');
       r.NR_SERII = "SERIA-0001";
     },
     "numer serii", 202, 1, true,
     [](const BILL_ITEM& i) { EXPECT_EQ(GetCString(i.CNAME), "x SERIA-0001 " + std::string(34, 'a')); }},
    {"IdentifierAndNameCutTo47",
     [](PositionRow& r) {
       // The identifier has 19 characters and its blank makes 20, so 27 letters of the name
       // remain. The name is cut, not the identifier.
       r.NAZWA = std::string(40, 'b');
       r.INDEKS_HANDLOWY = "HANDLOWY-1234567890";
     },
     "indeks handlowy", 202, 1, false,
     [](const BILL_ITEM& i) { EXPECT_EQ(GetCString(i.CNAME), "HANDLOWY-1234567890 " + std::string(27, 'b')); }},
    {"DiscountsCombineIntoASurcharge",
     [](PositionRow& r) {
       // The two discounts are applied one after the other, not added: 1.10 x 0.95 = 1.045, a
       // surcharge of 4.5 percent rather than 5.
       r.RABAT = D("10");
       r.RABAT2 = D("-5");
     },
     "brak", 202, 1, false,
     [](const BILL_ITEM& i) {
       EXPECT_EQ(i.NDISCOUNT, 4.5) << "10 - 5 - 0.5";
       EXPECT_EQ(i.NMODE, 4u);
       EXPECT_EQ(i.NPRICE, 10);
       EXPECT_EQ(i.NXPRICE, 10.45);
       EXPECT_EQ(i.NBRUTTO, 10);
       EXPECT_EQ(i.NXBRUTTO, 10.45);
     }},
    {"DiscountOfAFractionalQuantity",
     [](PositionRow& r) {
       // 1.25 x 4.99 = 6.2375 gives 6.24, and the discounted price 4.491 gives 4.49. The
       // discounted value must not come from the rounded gross: 6.24 x 0.9 = 5.616 would give
       // 5.62, not 5.61.
       r.ILOSC = D("1.25");
       r.CENA_BRUTTO = D("4.99");
       r.RABAT = D("-10");
     },
     "brak", 202, 1, false,
     [](const BILL_ITEM& i) {
       EXPECT_EQ(i.NQUANTITY, 1.25);
       EXPECT_EQ(i.NBRUTTO, 6.24);
       EXPECT_EQ(i.NXPRICE, 4.49);
       EXPECT_EQ(i.NXBRUTTO, 5.61);
       EXPECT_EQ(i.NDISCOUNT, 10);
       EXPECT_EQ(i.NMODE, 2u);
       EXPECT_EQ(i.NFLOAT, 1u);
     }},
    {"PrinterOfFamily243WithoutDiscountPrintingGetsNoDiscount", [](PositionRow& r) { r.RABAT = D("-10"); }, "brak",
     243, 0, false,
     [](const BILL_ITEM& i) {
       // Only the discount value is cleared. The mode still says discount and the line value is
       // still the reduced 9, so the sums do not depend on what the printer shows.
       EXPECT_EQ(i.NDISCOUNT, 0);
       EXPECT_EQ(i.NMODE, 2u);
       EXPECT_EQ(i.NXBRUTTO, 9);
     }},
    {"OtherPrintersKeepTheDiscount", [](PositionRow& r) { r.RABAT = D("-10"); }, "brak", 202, 0, false,
     [](const BILL_ITEM& i) { EXPECT_EQ(i.NDISCOUNT, 10); }},
    {"QuantityInTheBaseUnitRoundedTo4Places",
     [](PositionRow& r) {
       // The quantity is divided by PRZELICZNIK: 1 / 3 is kept as 0.3333. The value still comes to
       // 2, as 6 / 3.
       r.ILOSC = D("1");
       r.PRZELICZNIK = D("3");
       r.CENA_BRUTTO = D("6");
     },
     "brak", 202, 1, false,
     [](const BILL_ITEM& i) {
       EXPECT_EQ(i.NQUANTITY, 0.3333);
       EXPECT_EQ(i.NBRUTTO, 2);
     }},
    {"PriceKeepsItsFourPlaces",
     [](PositionRow& r) {
       // The price must not be rounded before it is multiplied: 3.46 x 2 would give 6.92. Without
       // a discount NXPRICE keeps its four places too.
       r.ILOSC = D("2");
       r.CENA_BRUTTO = D("3.4567");
     },
     "brak", 202, 1, false,
     [](const BILL_ITEM& i) {
       EXPECT_EQ(i.NPRICE, 3.4567);
       EXPECT_EQ(i.NXPRICE, 3.4567);
       EXPECT_EQ(i.NBRUTTO, 6.91) << "6.9134, not 3.46 x 2";
       EXPECT_EQ(i.NXBRUTTO, 6.91);
       EXPECT_EQ(i.NMODE, 0u);
     }},
    {"DiscountedFourPlacePrice",
     [](PositionRow& r) {
       // Once a discount applies, the reduced price is rounded to two places, unlike the
       // undiscounted price in the case before.
       r.ILOSC = D("3");
       r.CENA_BRUTTO = D("1.2345");
       r.RABAT = D("-10");
     },
     "brak", 202, 1, false,
     [](const BILL_ITEM& i) {
       EXPECT_EQ(i.NPRICE, 1.2345);
       EXPECT_EQ(i.NBRUTTO, 3.70) << "3.7035";
       EXPECT_EQ(i.NXPRICE, 1.11) << "1.11105";
       EXPECT_EQ(i.NXBRUTTO, 3.33);
     }},
    {"ReturnablePackagingIssuedIsADeposit",
     [](PositionRow& r) {
       // The position kind stays "R" from the baseline; article kind "O" together with it is what
       // fills NPAYOUT.
       r.RODZAJ_ARTYKULU = "O";
       r.CENA_BRUTTO = D("0.50");
     },
     "brak", 202, 1, false, [](const BILL_ITEM& i) { EXPECT_EQ(i.NPAYOUT, 0.50); }},
};

class ItemConversion : public ::testing::TestWithParam<ItemCase> {};

// Item takes the VAT rate as an argument, so these cases need no host database. The rate and unit
// checks hold for all rows, since no case changes the unit and the rate passed is fixed.
TEST_P(ItemConversion, BuildsTheItem) {
  const ItemCase& c = GetParam();
  PositionRow row = Apples();
  c.row(row);
  const FPrnClass printer = Printer(c.type, c.printsDiscounts);
  PositionConverter converter(printer, {c.identifier, c.marker, false});
  const BILL_ITEM item = converter.Item(row, 5);
  EXPECT_EQ(item.NVAT, 5);
  EXPECT_EQ(GetCString(item.CUNIT), "kg");
  c.expect(item);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Positions, ItemConversion, ::testing::ValuesIn(kItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Converting rows on the database: VAT rates, the sums and what reaches the bill.
class Conversion : public testing::ReceiptTest {};

// The third option replaces a percentage rate with -4, while ZW and NP keep their own negative
// codes. "8 " shows that a trailing blank in the code does not hinder the lookup.
TEST_F(Conversion, VatRateOfEachCode) {
  const FPrnClass printer = Printer(202);
  FPrnBillClass bill;
  // Both converters write to this bill: four codes twice make eight items, within its ten places.
  bill.Init(10);
  PositionConverter plain(printer, {"brak", false, false});
  PositionConverter special(printer, {"brak", false, true});
  struct Case {
    const char* code;
    double plain;
    double special;
  };
  for (const Case& c : {Case{"ZW", -1, -1}, Case{"NP", -2, -2}, Case{"23", 23, -4}, Case{"8 ", 8, -4}}) {
    PositionRow row = Apples();
    row.KOD_VAT = c.code;
    EXPECT_EQ(plain.Convert(row, bill).value().NVAT, c.plain) << c.code;
    EXPECT_EQ(special.Convert(row, bill).value().NVAT, c.special) << c.code;
  }
}

TEST_F(Conversion, SumsAndWhatReachesTheBill) {
  const FPrnClass printer = Printer(202);
  FPrnBillClass bill;
  // Room for two items on purpose: three are offered, so the last must be dropped while the sums
  // still count it.
  bill.Init(2);
  PositionConverter converter(printer, {"brak", false, false});
  PositionRow goods = Apples();
  goods.RABAT = D("-10");  // 10.00 -> 9.00
  PositionRow issued = Apples();
  issued.RODZAJ_ARTYKULU = "O";
  issued.CENA_BRUTTO = D("0.50");
  // Copied after the article kind is set, so this row is packaging too; the position kind "P"
  // alone turns it into a return.
  PositionRow returned = issued;
  returned.RODZAJ_POZYCJI = "P";
  returned.CENA_BRUTTO = D("12");
  PositionRow more = Apples();
  converter.Convert(goods, bill);
  converter.Convert(issued, bill);
  converter.Convert(returned, bill);
  converter.Convert(more, bill);
  const ReceiptSums& s = converter.Sums();
  // S1 is before discounts: 10 + 0.50 + 12 + 10. S2 takes the first line at 9 and so ends 1.00
  // lower.
  EXPECT_EQ(s.S1, D("32.50")) << "every line, packaging too";
  EXPECT_EQ(s.S2, D("31.50"));
  EXPECT_EQ(s.A, D("0.50")) << "the issued packaging, printed as an item";
  EXPECT_EQ(s.B, D("12")) << "the returned packaging, kept off the bill";
  EXPECT_EQ(converter.ItemsOffered(), 3u) << "returned packaging is no item";
  EXPECT_EQ(bill.M_NCNTITEMS(), 2u) << "a full bill drops what comes after";
  EXPECT_EQ(GetCString(bill.M_NADDRESS()[1].CNAME), "Jabłka Ligol");
  EXPECT_EQ(bill.M_NADDRESS()[1].NPAYOUT, 0.50);
}

TEST_F(Conversion, PrepaidTopUpTextsAreCollected) {
  const FPrnClass printer = Printer(202);
  FPrnBillClass bill;
  bill.Init(5);
  PositionConverter converter(printer, {"brak", false, false});
  PositionRow topUp = Apples();
  topUp.OPIS = "GSM doładowanie";
  // The id is read from the demo data instead of being fixed here. With no row, Value returns an
  // empty text and std::stod throws, so the test cannot pass by accident.
  topUp.ID_POZ_DOK_MAG = std::stod(Value("select ID_POZ_DOK_MAG from DOLADOWANIE_GSM"));
  PositionRow noText = topUp;
  noText.ID_POZ_DOK_MAG = 999999;  // the function has nothing for it
  converter.Convert(topUp, bill);
  converter.Convert(noText, bill);
  ASSERT_EQ(converter.PrepaidTexts().size(), 1u);
  // rfind with position 0 matches only at the start, so this checks a prefix.
  EXPECT_EQ(converter.PrepaidTexts()[0].rfind("GSM", 0), 0u);
}

TEST_F(Conversion, PrepaidTopUpTextsLeftOutOnRequest) {
  const FPrnClass printer = Printer(202);
  FPrnBillClass bill;
  bill.Init(5);
  receipt::ConversionOptions options{"brak", false, false};
  // Set after construction because the braces fill only the first three options; the others keep
  // their defaults.
  options.collectPrepaid = false;
  PositionConverter converter(printer, options);
  PositionRow topUp = Apples();
  topUp.OPIS = "GSM doładowanie";
  topUp.ID_POZ_DOK_MAG = std::stod(Value("select ID_POZ_DOK_MAG from DOLADOWANIE_GSM"));
  ASSERT_TRUE(converter.Convert(topUp, bill));
  EXPECT_TRUE(converter.PrepaidTexts().empty());
  EXPECT_EQ(bill.M_NCNTITEMS(), 1u) << "the position itself is printed";
}

// Which printers lose an item's discount value under each rule.
TEST(DiscountRule, ByPrinterAndOption) {
  using receipt::DiscountRule;
  struct Case {
    DiscountRule rule;
    uint32_t type;
    uint32_t printsDiscounts;
    bool drops;
  };
  // Stored drops the discount on type 262 only when the printing option is off. Invoice drops it
  // on 262, 260 and 244 even with the option on, and keeps it on 232 and 202 even with it off.
  // None keeps it on 262 with the option off.
  const Case cases[] = {
      {DiscountRule::Stored, 262, 0, true},   {DiscountRule::Stored, 262, 1, false},
      {DiscountRule::Stored, 202, 0, false},  {DiscountRule::Invoice, 262, 1, true},
      {DiscountRule::Invoice, 260, 1, true},  {DiscountRule::Invoice, 244, 1, true},
      {DiscountRule::Invoice, 232, 0, false},
      {DiscountRule::Invoice, 202, 0, false}, {DiscountRule::None, 262, 0, false},
  };
  for (const Case& c : cases) {
    const FPrnClass printer = Printer(c.type, c.printsDiscounts);
    EXPECT_EQ(receipt::DropsItemDiscount(c.rule, printer), c.drops)
        << static_cast<int>(c.rule) << " type " << c.type << " option " << c.printsDiscounts;
  }
}

// Row and printer are the same in both checks, so only the rule can make the difference. The
// default options behave here like Stored.
TEST(DiscountRule, TheItemKeepsOrLosesItsDiscount) {
  PositionRow row = Apples();
  row.RABAT = D("-10");
  const FPrnClass printer = Printer(262, 0);
  receipt::ConversionOptions silent{"brak", false, false};
  silent.discount = receipt::DiscountRule::None;
  EXPECT_EQ(PositionConverter(printer, silent).Item(row, 5).NDISCOUNT, 10);
  EXPECT_EQ(PositionConverter(printer, {"brak", false, false}).Item(row, 5).NDISCOUNT, 0);
}

TEST(AdvanceItem, RowsOfTheVatBreakdown) {
  // Gives a missing item a readable text, so a comparison fails with a message instead of reading
  // an empty optional.
  auto name = [](const std::optional<BILL_ITEM>& i) { return i ? GetCString(i->CNAME) : std::string("<none>"); };
  const auto exempt = receipt::AdvanceItem("ZW", D("100"), D("0"), 0, false);
  EXPECT_EQ(name(exempt), "Zaliczka w stawce zwolnionej");
  EXPECT_EQ(exempt->NVAT, -1);
  EXPECT_EQ(name(receipt::AdvanceItem("ZW", D("100"), D("0"), 0, true)), "Zapłata do f.zalicz. w stawce zwolnionej");
  // The gross is net plus VAT, 92.59 + 7.41 = 100, sold as one piece. The rate is padded to five
  // characters, hence the two blanks before 8,00. The last argument selects the wording of the
  // payment towards an advance invoice.
  const auto eight = receipt::AdvanceItem("8", D("92.59"), D("7.41"), 8, false);
  EXPECT_EQ(name(eight), "Zaliczka w stawce  8,00");
  EXPECT_EQ(eight->NBRUTTO, 100);
  EXPECT_EQ(eight->NXPRICE, 100);
  EXPECT_EQ(eight->NQUANTITY, 1);
  EXPECT_EQ(eight->NMODE, 0u);
  EXPECT_EQ(name(receipt::AdvanceItem("23", D("325.20"), D("74.80"), 23, true)), "Zapłata do f.zalicz. w stawce 23,00");
  EXPECT_FALSE(receipt::AdvanceItem("NP", D("50"), D("0"), 0, false)) << "a row of rate NP prints nothing";
  EXPECT_FALSE(receipt::AdvanceItem("23", D("0"), D("0"), 23, false)) << "a net of 0 prints nothing";
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The plan SQLite picks for a statement of the host's dialect, one step a line.
std::string QueryPlan(const std::string& hostSql) {
  // Failures are recorded with EXPECT, since ASSERT cannot be used in a function that returns a
  // value. The empty plan returned then fails the caller's searches too.
  const sql::Translation translation = sql::TranslateToSqlite(hostSql);
  EXPECT_TRUE(translation.ok() && translation.statements.size() == 1) << translation.error;
  if (!translation.ok() || translation.statements.size() != 1) return {};
  std::string error;
  // A connection of its own to the current host database, so the caller's temporary database must
  // still exist.
  std::unique_ptr<sql::SqliteHandle> handle = sql::OpenSqliteHandle(DatabasePath(), sql::SqliteOptions{}, &error);
  EXPECT_TRUE(handle) << error;
  if (!handle) return {};
  sqlite3_stmt* stmt = nullptr;
  const std::string explain = "explain query plan " + translation.statements[0].sql;
  // If preparing fails, stmt stays null: the loop is skipped and finalizing null does nothing.
  // Column 3 of each row holds the text of the plan step.
  EXPECT_EQ(sqlite3_prepare_v2(handle->db, explain.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(handle->db);
  std::string plan;
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) plan += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))) + "\n";
  sqlite3_finalize(stmt);
  return plan;
}

// The positions' units are matched on their trimmed texts; the host schema indexes that very
// expression, so a receipt of many articles with units of their own looks each one up instead
// of comparing every position with every unit. The articles' own units are looked up from the
// document's positions, never the company's units walked once per position.
TEST(PositionsPlan, TheUnitMatchUsesTheIndexOnTheTrimmedUnit) {
  testing::TempHostDb db;
  // Create reports through fatal assertions, which end only Create itself; the wrapper stops this
  // test as well.
  ASSERT_NO_FATAL_FAILURE(db.Create("kvpositions", 1));
  // The unit's trimmed text is the second column of the index: the match searches on it.
  const char* const kMatch = "USING INDEX POZYCJA_DOK_MAG_JEDNOSTKA (ID_DOK_HANDLOWEGO=? AND <expr>=?)";
  // The steps are matched as one text with their line breaks, so their order counts: positions p
  // on the outside, units j looked up for each. A plan that starts from the units fails.
  const char* const kOwnUnits =
      "UNION ALL\nSEARCH p USING INDEX POZYCJA_DOK_MAG_JEDNOSTKA (ID_DOK_HANDLOWEGO=?)\n"
      "SEARCH j USING INDEX JEDNOSTKA_ARTYKUL (ID_ARTYKULU=?)\n";
  // The count is checked as well, so that its plan cannot fall behind that of the statement
  // reading the rows.
  for (const std::string& statement : {receipt::PositionsSql(500, false), receipt::PositionsCountSql(500, false)}) {
    const std::string plan = QueryPlan(statement);
    EXPECT_NE(plan.find(kMatch), std::string::npos) << plan;
    EXPECT_NE(plan.find(kOwnUnits), std::string::npos) << plan;
  }
}

}  // namespace
}  // namespace kv
