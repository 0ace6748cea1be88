// The host functions as SQL sees them, through the dialect and in plain SQLite (views).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/host/sql/connection.h"
#include "platform/host/sql/datetime.h"
#include "platform/host/sql/unicode.h"
#include "tests/platform/host/sql/sql_test_util.h"

namespace kv::sql {
namespace {

using testing::Rows;

// A new fixture is built for each test, so every test starts on its own empty in-memory database,
// and a table made in one is not seen by another.
class Functions : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = OpenSqlite(":memory:");
    // A fatal failure in SetUp keeps the test body from running, so the bodies may use db_ without
    // a check.
    ASSERT_TRUE(db_);
  }
  // Each expression is run as a statement of its own and compared as the one text Rows makes of
  // it: several expressions in a case become columns joined by '|', and a failing statement
  // becomes its "ERROR: " text, so a refusal can be expected like a value.
  void Check(const std::vector<std::pair<const char*, const char*>>& cases) {
    for (const auto& [expr, expected] : cases) EXPECT_EQ(Rows(*db_, std::string("select ") + expr), expected) << expr;
  }
  std::unique_ptr<Connection> db_;
};

TEST_F(Functions, Str) {
  // Without a width the result takes 10 characters and no decimals. Decimals give way to the
  // width: 1234.5678 in 6 characters keeps one of the three asked for. When the whole part itself
  // does not fit, as 123 in 2, stars fill the width. A value that rounds to zero loses its minus
  // sign.
  Check({
      {"str(123.456)", "       123"},
      {"str(-0.4)", "         0"},
      {"str(-2.5, 6, 1)", "  -2.5"},
      {"str(123.45, 2, 2)", "**"},
      {"str(1234.5678, 6, 3)", "1234.6"},
      {"str(0.125, 5, 2)", " 0.13"},
      {"str('12.5', 5, 1)", " 12.5"},
      {"str(null, 5), str(1, 0)", "NULL|NULL"},
  });
}

TEST_F(Functions, RoundHalfAwayFromZeroAndCut) {
  // 1.005 is held in binary as slightly less than 1.005, so rounding the stored value exactly
  // would give 1.00, yet 1.01 is expected. A third argument other than 0 cuts instead of rounding,
  // and a negative length works left of the point: 1250 to hundreds is 1300.
  Check({
      {"round(1.005, 2), round(-1.005, 2), round(0.285, 2)", "1.01|-1.01|0.29"},
      {"round(1.9999, 3, 1), round(-1.9999, 3, 1), round(2.5, 0, 0)", "1.999|-1.999|3"},
      {"round(1250, -2), round(-1250, -2), round(1299, -2, 1)", "1300|-1300|1200"},
      {"round(12, 2), round(null, 2), round(1.5, null)", "12|NULL|NULL"},
      {"round(123.456789012, 8)", "123.45678901"},
  });
}

TEST_F(Functions, TextsByCharacters) {
  // Positions and lengths count characters, not bytes: 'żółw' is 4 characters but 7 bytes in
  // UTF-8. A start before the text uses up part of the length, so substring from -1 for 3 covers
  // positions -1, 0 and 1 and yields just 'a'.
  Check({
      {"len(12.50), len(null), len('  a')", "4|NULL|3"},
      {"charindex('b', 'abcb', 3), charindex('', 'abc'), charindex('Ż', 'abcż')", "4|0|4"},
      {"substring('żółw', 2, 2), substring('abc', -1, 3), substring('abc', 5, 1)", "ół|a|"},
      {"left('żółw', 2), right('żółw', 3), left('ab', 5)", "żó|ółw|ab"},
      {"upper(12), lower(null), upper('straße')", "12|NULL|STRASSE"},
      {"char(256), char(-1), char(10) = char(10), ascii('€')", "NULL|NULL|1|128"},
      {"space(3) + '|', replicate('ab', 3)", "   ||ababab"},
  });
  // A start past the end gives an empty text, but a negative length fails the statement.
  EXPECT_EQ(Rows(*db_, "select substring('abc', 1, -1)"),
            "ERROR: Invalid length parameter passed to the substring function.");
}

// datediff counts the boundaries crossed, not the time elapsed: one day from Saturday to Sunday is
// 1 week, six days from Sunday to Saturday are 0. Adding a quarter to 30 November lands on the
// last day of February, 45714, and 90 minutes are 90/1440 = 0.0625 of a day.
TEST_F(Functions, DateParts) {
  // 2024-05-01 was a Wednesday; weeks of datediff end on Saturday.
  Check({
      {"datepart(weekday, '2024-05-01'), datepart(week, '2024-05-01'), datepart(dayofyear, '2024-05-01')", "3|18|122"},
      {"datediff(week, '2024-05-04', '2024-05-05'), datediff(week, '2024-05-05', '2024-05-11')", "1|0"},
      {"datediff(second, '2024-05-01 10:00:00', '2024-05-01 09:59:58')", "-2"},
      {"datediff(day, null, getdate()), dateadd(day, 1, null)", "NULL|NULL"},
      {"dateadd(minute, 90, '2024-05-01'), dateadd(q, 1, '2024-11-30')", "45411.0625|45714"},
  });
  EXPECT_EQ(Rows(*db_, "select datediff(day, 'wczoraj', getdate())"),
            "ERROR: Conversion failed when converting date and/or time from character string.");
}

// Dates exist from 1753-01-01 to 9999-12-31 23:59:59.999: whatever would leave that range is
// refused with the host database's error, at both ends, and the ends themselves still work.
TEST_F(Functions, DatesOutsideTheirRangeAreRefused) {
  // For a number used as a date. The last accepted day numbers are -53690 and 2958463, and the
  // cases step one past each.
  const std::string number = "ERROR: Arithmetic overflow error converting expression to data type datetime.";
  const std::string text =
      "ERROR: The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.";
  // Here the count fits an int but the resulting date does not: 7976 years after 2024 is the year
  // 10000. With 7975, 29 February becomes 28 February, as 9999 is no leap year.
  const std::string added = "ERROR: Adding a value to a 'datetime' column caused an overflow.";
  // Here the count itself does not fit: 2147483648 gets this error, while 2147483647 passes as a
  // count and fails on the date.
  const std::string count = "ERROR: Arithmetic overflow error converting expression to data type int.";
  // Both dates are valid but the count is not an int: 45411 days are 3923510400 seconds, above
  // 2147483647. In days even the whole range fits, 2958463 + 53690 = 3012153.
  const std::string diff = "ERROR: The datediff function resulted in an overflow. The number of dateparts separating "
                           "two date/time instances is too large. Try to use datediff with a less precise datepart.";
  struct Case {
    const char* expr;
    std::string expected;
  } cases[] = {
      // a day number to a date
      {"cast(1e300 as datetime)", number},
      {"cast(-1e300 as datetime)", number},
      {"cast(9223372036854775807 as datetime)", number},
      {"cast(2958464 as datetime)", number},
      {"cast(-53691 as datetime)", number},
      {"cast(45411 - 36163 + 1e20 as datetime)", number},
      {"cast(-53690 as datetime), cast(2958463 as datetime)", "-53690|2958463"},
      {"cast(1e300 as date)", number},
      {"cast('1752-12-31' as datetime)", text},
      {"convert(varchar(10), 1e300, 104)", number},
      {"year(1e18), month(-1e18), day(3e6)", number},
      {"datepart(year, 1e300)", number},
      // dateadd: the count is an int, the result a date
      {"dateadd(year, 2147483647, '2024-05-01')", added},
      {"dateadd(month, -2147483648, '2024-05-01')", added},
      {"dateadd(day, 2147483647, '2024-05-01')", added},
      {"dateadd(week, -2147483648, '2024-05-01')", added},
      {"dateadd(millisecond, 1, '9999-12-31 23:59:59.999')", added},
      {"dateadd(day, -1, '1753-01-01')", added},
      {"dateadd(year, 7976, '2024-05-01')", added},
      {"dateadd(day, 1e300, '2024-05-01')", count},
      {"dateadd(day, 2147483648, '2024-05-01')", count},
      {"dateadd(day, 1, 1e300)", number},
      {"dateadd(year, 7975, '2024-02-29'), dateadd(day, -1, '1753-01-02')", "2958157|-53690"},
      // datediff: the dates in range, the count an int
      {"datediff(day, 0, 1e300)", number},
      {"datediff(millisecond, '1753-01-01', '9999-12-31')", diff},
      {"datediff(second, '1900-01-01', '2024-05-01')", diff},
      {"datediff(day, '1753-01-01', '9999-12-31')", "3012153"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(*db_, std::string("select ") + c.expr), c.expected) << c.expr;
}

// A length, a position or a count beyond any integer is refused, never converted undefined.
TEST_F(Functions, WholeNumberArgumentsBeyondAnyIntegerAreRefused) {
  // Check takes bare pointers, so this string has to outlive the call. A real is accepted where a
  // whole number is wanted if it converts, as 4e0 does for the width.
  const std::string overflow = "ERROR: Arithmetic overflow error converting expression to data type bigint.";
  Check({
      {"str(1.5, 1e300)", overflow.c_str()},
      {"substring('abc', -1e300, 2)", overflow.c_str()},
      {"replicate('a', 1e19)", overflow.c_str()},
      {"round(2.5, 1e300)", overflow.c_str()},
      {"str(2.5, 4e0, 1)", " 2.5"},
  });
}

TEST(DayNumbers, OutsideTheRangeTheyPrintAsNumbers) {
  EXPECT_FALSE(InDateRange(1e300));
  // NaN compares false with everything, so a check that only looked for values below or above the
  // limits would let it through.
  EXPECT_FALSE(InDateRange(std::nan("")));
  EXPECT_TRUE(InDateRange(kFirstDayNumber));
  EXPECT_TRUE(InDateRange(kLastDayNumber));
  EXPECT_EQ(FormatDateTime(kFirstDayNumber), "1753-01-01 00:00:00.000");
  EXPECT_EQ(FormatDateTime(kLastDayNumber), "9999-12-31 23:59:59.999");
  EXPECT_EQ(FormatDateTime(2958464), "2958464");
  EXPECT_EQ(FormatDateTime(-1e300).find('-'), 0u);
  EXPECT_EQ(FormatDateTime(std::numeric_limits<double>::infinity()), "Infinity");
}

// Integers whose sum passes 64 bits go on as a real. NULL wins before the other operand is
// converted, so 'a' with NULL is NULL and not an error.
TEST_F(Functions, AddOverflowsIntoARealAndRefusesNonNumbers) {
  Check({
      {"kv_add(9223372036854775807, 1) > 9.2e18", "1"},
      {"kv_add('1.5', 1), kv_add(1, ' 2 '), kv_add('a', null)", "2.5|3|NULL"},
  });
  EXPECT_EQ(Rows(*db_, "select kv_add('x', 1)"), "ERROR: Conversion failed when converting the varchar value 'x' to a number.");
}

TEST_F(Functions, LikeEscapesAndTrailingBlanks) {
  // Trailing blanks are forgiven in the text but not in the pattern. An unclosed '[' stands for
  // itself, and letters match without regard to case but with regard to their accents.
  Check({
      {"'100%' like '100!%' escape '!', '1000' like '100!%' escape '!'", "1|0"},
      {"'a_b' like 'a[_]b', 'axb' like 'a[_]b', '[x' like '[x'", "1|0|1"},
      {"'abc   ' like 'abc', 'abc' like 'abc ', 'abc ' like 'abc '", "1|0|1"},
      {"'ŻÓŁW' like 'żół_', 'zolw' like 'żółw', 'kot' like '%', '' like '_'", "1|0|1|0"},
      {"'b' like '[a-c]', 'B' like '[a-c]', 'd' like '[a-c]', ']' like '[]]'", "1|1|0|1"},
  });
}

// Views of the schema use the functions and the collation in plain SQLite.
TEST_F(Functions, PlainSqliteSeesThemToo) {
  ASSERT_TRUE(db_->ExecuteScript(
      "create table t (name text collate KVHOST);"
      "insert into t values ('Żaba'), ('żaba  '), ('zaba'), ('ŻABA');"
      "create view v as select name, upper(name) u, kv_add(name, '!') e, str(len(name), 3) n from t;"))
      << db_->ErrorText();
  EXPECT_EQ(Rows(*db_, "select count(*) from t where name = 'ŻaBa'"), "3");
  // The column's collation decides what is distinct too: the three spellings of one word are a
  // single value, and 'zaba' is the other.
  EXPECT_EQ(Rows(*db_, "select count(distinct name) from t"), "2");
  EXPECT_EQ(Rows(*db_, "select u, e, n from v where name = 'zaba'"), "ZABA|zaba!|  4");
}

TEST(HostCollator, OrdersPolishWordsAndIgnoresCaseAndTrailingBlanks) {
  HostCollator c;
  ASSERT_TRUE(c.Valid());
  EXPECT_EQ(c.Compare("abc", "ABC  "), 0);
  EXPECT_LT(c.Compare("a", "ą"), 0);
  EXPECT_LT(c.Compare("ą", "b"), 0);
  EXPECT_LT(c.Compare("lwy", "łza"), 0);
  EXPECT_LT(c.Compare("zebra", "źrebię"), 0);
  // This order needs ź and ż to be letters of their own. Were accents only a tie-breaker, the
  // second letters would decide and put "żaba" first.
  EXPECT_LT(c.Compare("źrebię", "żaba"), 0);
  EXPECT_LT(c.Compare("ab", "ab c"), 0);  // an inner blank still counts
}

}  // namespace
}  // namespace kv::sql
