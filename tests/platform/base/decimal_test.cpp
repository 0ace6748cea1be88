/*
 * Exercises a decimal number with six places after the point and a range from
 * -9223372036854.775807 to 9223372036854.775807. Values enter as text, doubles or whole numbers,
 * pass through rounding or arithmetic, and are mostly compared as printed text, so a wrong last
 * digit shows. Out of range, Parse and TryFromDouble give an empty optional, while arithmetic,
 * rounding and FromDouble throw DecimalOverflow. Division by zero is neither: it gives 0. The
 * tables hold inputs beside expected text, and the loops print the input when a case fails.
 */
#include <gtest/gtest.h>

#include "common/decimal.h"

#include <functional>
#include <limits>

namespace kv {
namespace {

// Dereferences the result without a check, so the text must be one that Parse accepts. Tests of
// refused texts call Parse themselves.
Decimal D(const char* s) { return *Decimal::Parse(s); }

// Comma and point both mark the fraction, and blanks around or between digits are skipped. A
// seventh place is rounded half away from zero, so 0.0000005 becomes 0.000001 and its negative
// mirrors it.
TEST(Decimal, ParsesHostForms) {
  struct Case { const char* text; const char* plain; };
  const Case cases[] = {
      {"12.5", "12.5"}, {"-0,25", "-0.25"}, {"1 234,50", "1234.5"}, {" 7 ", "7"},
      {"0.0000005", "0.000001"}, {"-0.0000005", "-0.000001"}, {"1e2", "100"},
  };
  for (const Case& c : cases) EXPECT_EQ(D(c.text).ToString(), c.plain) << c.text;
  EXPECT_FALSE(Decimal::Parse("").has_value());
  EXPECT_FALSE(Decimal::Parse("abc").has_value());
  EXPECT_FALSE(Decimal::Parse("1.2.3").has_value());
}

// Rounding looks once at the full value: 2.344999 gives 2.34, where going through three places
// first would give 2.345 and then 2.35.
TEST(Decimal, RoundsHalfAwayFromZero) {
  struct Case { const char* value; int places; const char* rounded; };
  const Case cases[] = {
      {"2.345", 2, "2.35"}, {"-2.345", 2, "-2.35"}, {"2.344999", 2, "2.34"},
      {"0.125", 2, "0.13"}, {"1.00005", 4, "1.0001"}, {"-0.5", 0, "-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(D(c.value).Round(c.places).ToString(), c.rounded) << c.value;
}

TEST(Decimal, ArithmeticIsExact) {
  EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
  EXPECT_EQ((D("3.333") * D("3")).ToString(), "9.999");
  EXPECT_EQ((D("10") / D("3")).ToString(), "3.333333");
  // A zero divisor yields 0 instead of an exception, so callers that must tell the two apart have
  // to test the divisor first.
  EXPECT_EQ((D("1") / D("0")).ToString(), "0");
  // The double sum is 0.30000000000000004; the excess lies far beyond the sixth place and
  // disappears on conversion.
  EXPECT_EQ(Decimal::FromDouble(0.1 + 0.2).ToString(), "0.3");
  EXPECT_EQ(D("1.005").ToString(2), "1.01");
  EXPECT_EQ(D("-3").ToString(2), "-3.00");
}

// A negative value that rounds to zero loses its sign: -0.004 at two places prints as 0,00.
// Missing places are filled with zeros, and no thousands separator is written.
TEST(Decimal, FormatDecimalCommaRoundsToItsPlaces) {
  struct Case { const char* value; int places; const char* text; };
  const Case cases[] = {
      {"12.5", 2, "12,50"},   {"-0.25", 2, "-0,25"},     {"1234567.891", 2, "1234567,89"},
      {"2.345", 2, "2,35"},   {"-2.345", 2, "-2,35"},    {"-0.004", 2, "0,00"},
      {"3.4567", 4, "3,4567"}, {"3.45675", 4, "3,4568"}, {"7.5", 0, "8"},
      {"23", 2, "23,00"},     {"0.1", 6, "0,100000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDecimalComma(D(c.value), c.places), c.text) << c.value;
}

// The range is symmetric, so -9223372036854.775808 is refused although a signed 64-bit count of
// millionths could hold it. The check applies after rounding: 9223372036854.7758075 rounds up to
// ...808 and is refused. A value too small to show, such as 1e-308, becomes 0.
TEST(Decimal, ParseRefusesWhatIsBeyondTheRange) {
  struct Case { const char* text; const char* plain; };  // plain nullptr: refused
  const Case cases[] = {
      {"9223372036854.775807", "9223372036854.775807"},
      {"-9223372036854.775807", "-9223372036854.775807"},
      {"9223372036854.775808", nullptr},
      {"-9223372036854.775808", nullptr},
      {"9223372036854.7758075", nullptr},  // rounds up past the largest
      {"9223372036855", nullptr},
      {"99999999999999", nullptr},
      {"1e12", "1000000000000"},
      {"1e13", nullptr},
      {"1e308", nullptr},
      {"-1e308", nullptr},
      {"1e-308", "0"},
  };
  for (const Case& c : cases) {
    const std::optional<Decimal> d = Decimal::Parse(c.text);
    if (c.plain) {
      ASSERT_TRUE(d.has_value()) << c.text;
      EXPECT_EQ(d->ToString(), c.plain) << c.text;
    } else {
      // The streamed message is evaluated only when the expectation fails, that is when d holds a
      // value, so a refused text never leads to reading an empty optional.
      EXPECT_FALSE(d.has_value()) << c.text << " gave " << d->ToString();
    }
  }
}

TEST(Decimal, FromDoubleRefusesWhatIsBeyondTheRangeOrNotFinite) {
  struct Case { double value; const char* plain; };  // plain nullptr: refused
  const Case cases[] = {
      {9.2e12, "9200000000000"},
      {-9.2e12, "-9200000000000"},
      {9.3e12, nullptr},
      {-9.3e12, nullptr},
      {1e308, nullptr},
      {-1e308, nullptr},
      {std::numeric_limits<double>::infinity(), nullptr},
      {-std::numeric_limits<double>::infinity(), nullptr},
      {std::numeric_limits<double>::quiet_NaN(), nullptr},
      {std::numeric_limits<double>::denorm_min(), "0"},
  };
  for (const Case& c : cases) {
    const std::optional<Decimal> d = Decimal::TryFromDouble(c.value);
    if (c.plain) {
      ASSERT_TRUE(d.has_value()) << c.value;
      EXPECT_EQ(d->ToString(), c.plain) << c.value;
      // The throwing conversion must agree with the optional one on accepted values; for refused
      // ones it throws, and RoundAmount does too.
      EXPECT_EQ(Decimal::FromDouble(c.value), *d);
    } else {
      EXPECT_FALSE(d.has_value()) << c.value;
      EXPECT_THROW(Decimal::FromDouble(c.value), DecimalOverflow) << c.value;
      EXPECT_THROW(RoundAmount(c.value), DecimalOverflow) << c.value;
    }
  }
}

TEST(Decimal, ArithmeticThrowsInsteadOfWrapping) {
  const Decimal max = Decimal::Max(), min = Decimal::Min(), cent = D("0.01");
  // Each operation is wrapped in a function so that it runs inside the loop, where EXPECT_THROW
  // can catch it. Evaluated while the table was being built, an overflow would end the test.
  struct Case { const char* what; std::function<Decimal()> op; const char* plain; };
  const Case cases[] = {
      {"max + 0", [&] { return max + Decimal(); }, "9223372036854.775807"},
      {"max + min", [&] { return max + min; }, "0"},
      {"-min", [&] { return -min; }, "9223372036854.775807"},
      {"min.Abs()", [&] { return min.Abs(); }, "9223372036854.775807"},
      {"max - cent", [&] { return max - cent; }, "9223372036854.765807"},
      {"max + cent", [&] { return max + cent; }, nullptr},
      {"min - cent", [&] { return min - cent; }, nullptr},
      {"max - min", [&] { return max - min; }, nullptr},
      {"min - unit", [&] { return min - Decimal::FromUnits(1); }, nullptr},
      {"max * 2", [&] { return max * Decimal(2); }, nullptr},
      {"max * -1", [&] { return max * Decimal(-1); }, "-9223372036854.775807"},
      {"9e12 * 9e12", [&] { return D("9e12") * D("9e12"); }, nullptr},
      {"max / 0.5", [&] { return max / D("0.5"); }, nullptr},
      {"max / 0", [&] { return max / Decimal(); }, "0"},
      {"1 / 0.000001", [&] { return Decimal(1) / D("0.000001"); }, "1000000"},
      {"max.Round(2)", [&] { return max.Round(2); }, nullptr},
      {"min.Round(0)", [&] { return min.Round(0); }, nullptr},
      {"max.Truncate(2)", [&] { return max.Truncate(2); }, "9223372036854.77"},
      {"Decimal(9223372036854)", [] { return Decimal(9223372036854); }, "9223372036854"},
      {"Decimal(9223372036855)", [] { return Decimal(9223372036855); }, nullptr},
      {"Decimal(-9223372036855)", [] { return Decimal(-9223372036855); }, nullptr},
      {"sum += cent", [&] { Decimal s = max; s += cent; return s; }, nullptr},
      {"sum -= cent", [&] { Decimal s = min; s -= cent; return s; }, nullptr},
      // the product is held exactly: only the share must fit
      {"MulDiv(1e12, 23, 123)", [] { return Decimal::MulDiv(D("1e12"), D("23"), D("123")); }, "186991869918.699187"},
      {"MulDiv(max, max, max)", [&] { return Decimal::MulDiv(max, max, max); }, "9223372036854.775807"},
      {"MulDiv(max, 2, 1)", [&] { return Decimal::MulDiv(max, Decimal(2), Decimal(1)); }, nullptr},
      {"MulDiv(1, 1, 0)", [] { return Decimal::MulDiv(Decimal(1), Decimal(1), Decimal()); }, "0"},
  };
  for (const Case& c : cases) {
    if (c.plain)
      EXPECT_EQ(c.op().ToString(), c.plain) << c.what;
    else
      EXPECT_THROW(c.op(), DecimalOverflow) << c.what;
  }
}

// Printing may round past the range where Round may not: max at two places prints as
// 9223372036854.78, a value that max.Round(2) throws on because no Decimal can hold it.
TEST(Decimal, TheLargestValuesStillPrint) {
  EXPECT_EQ(Decimal::Max().ToString(2), "9223372036854.78");
  EXPECT_EQ(Decimal::Min().ToString(0), "-9223372036855");
  EXPECT_EQ(FormatDecimalComma(Decimal::Max(), 2), "9223372036854,78");
}

TEST(Decimal, RecordRounding) {
  // Rounding the exact binary value to cents would give 2.67; the decimal the caller wrote, 2.675,
  // has to give 2.68.
  EXPECT_DOUBLE_EQ(RoundAmount(2.675), 2.68);  // 2.675 is 2.67499.. as a double
  EXPECT_DOUBLE_EQ(RoundQuantity(0.33335), 0.3334);
}

}  // namespace
}  // namespace kv
