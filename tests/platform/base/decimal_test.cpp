#include <gtest/gtest.h>

#include "common/decimal.h"

namespace kv {
namespace {

Decimal D(const char* s) { return *Decimal::Parse(s); }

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
  EXPECT_EQ((D("1") / D("0")).ToString(), "0");
  EXPECT_EQ(Decimal::FromDouble(0.1 + 0.2).ToString(), "0.3");
  EXPECT_EQ(D("1.005").ToString(2), "1.01");
  EXPECT_EQ(D("-3").ToString(2), "-3.00");
}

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

TEST(Decimal, RecordRounding) {
  EXPECT_DOUBLE_EQ(RoundAmount(2.675), 2.68);  // 2.675 is 2.67499.. as a double
  EXPECT_DOUBLE_EQ(RoundQuantity(0.33335), 0.3334);
}

}  // namespace
}  // namespace kv
