/*
 * Checks the conversions between texts and values without opening a database: reals to text, text
 * to numbers, and dates to and from day numbers. A day number counts from 1900-01-01 as 0 and
 * holds the time as a fraction, so 45411.75 is 18:00 on 2024-05-01. ParseNumber and ParseDateTime
 * return an empty optional for a text they do not read.
 */
#include <gtest/gtest.h>

#include "platform/host/sql/datetime.h"
#include "platform/host/sql/values.h"

namespace kv::sql {
namespace {

TEST(FormatReal, PlainShortestWithoutNoise) {
  // Fifteen significant digits hide binary noise such as 0.30000000000000004, no exponent is
  // written, and negative zero prints without its sign.
  struct Case { double value; const char* text; };
  const Case cases[] = {
      {12.5, "12.5"}, {3.0, "3"}, {0.1 + 0.2, "0.3"}, {-0.25, "-0.25"}, {-0.0, "0"},
      {1e20, "100000000000000000000"}, {1e-7, "0.0000001"}, {4.99 * 3, "14.97"},
      {123456789.123, "123456789.123"}, {2.0 / 3.0, "0.666666666666667"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatReal(c.value), c.text) << c.value;
}

TEST(ParseNumber, TextsTheDatabaseConverts) {
  auto n = ParseNumber(" 42 ");
  ASSERT_TRUE(n && n->isInteger);
  EXPECT_EQ(n->integer, 42);
  n = ParseNumber("-1.5e2");
  ASSERT_TRUE(n && !n->isInteger);
  EXPECT_EQ(n->real, -150.0);
  // An empty text is the integer 0, not a failure.
  n = ParseNumber("");
  ASSERT_TRUE(n && n->isInteger);
  EXPECT_EQ(n->integer, 0);
  EXPECT_TRUE(ParseNumber("99999999999999999999").has_value());  // beyond 64 bits: a real
  for (const char* bad : {"abc", "1,5", "12a", "inf", "nan", "0x10", "-", "."})
    EXPECT_FALSE(ParseNumber(bad).has_value()) << bad;
}

TEST(DayNumbers, CalendarRoundTrip) {
  EXPECT_EQ(DaysFromCivil(1900, 1, 1), 0);
  EXPECT_EQ(DaysFromCivil(2024, 5, 1), 45411);
  EXPECT_EQ(DaysFromCivil(1899, 12, 31), -1);
  EXPECT_EQ(FormatDateTime(45411.75), "2024-05-01 18:00:00.000");
  // A negative number rounds down to its day: -0.25 is day -1 plus 0.75, or 18:00.
  EXPECT_EQ(FormatDateTime(-0.25), "1899-12-31 18:00:00.000");
  // The missing 1e-10 of a day is about 9 microseconds, less than the printed milliseconds can
  // show.
  EXPECT_EQ(FormatDateTime(45411.9999999999), "2024-05-02 00:00:00.000");  // rounds into the next day
  EXPECT_EQ(FormatDateTime(*ParseDateTime("2024-02-29 23:59:59.999")), "2024-02-29 23:59:59.999");
}

TEST(DayNumbers, ParsesTheDateTextsTheDatabaseReads) {
  struct Case { const char* text; const char* printed; };
  const Case cases[] = {
      {"2024-05-01", "2024-05-01 00:00:00.000"},      {"20240501", "2024-05-01 00:00:00.000"},
      {"01.05.2024", "2024-05-01 00:00:00.000"},      {"2024-5-1 7:05", "2024-05-01 07:05:00.000"},
      {"2024-05-01T10:20:30.5", "2024-05-01 10:20:30.500"}, {"  ", "1900-01-01 00:00:00.000"},
  };
  for (const Case& c : cases) {
    auto d = ParseDateTime(c.text);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(FormatDateTime(*d), c.printed) << c.text;
  }
  for (const char* bad : {"2024-02-30", "2024-13-01", "2024-05-01 25:00", "jutro", "2024-05", "12345"})
    EXPECT_FALSE(ParseDateTime(bad).has_value()) << bad;
  EXPECT_TRUE(LooksLikeDateText("2024-05-01"));
  EXPECT_TRUE(LooksLikeDateText(""));
  // ParseDateTime reads this text, but it could as well be a plain number.
  EXPECT_FALSE(LooksLikeDateText("20240501"));
  EXPECT_FALSE(LooksLikeDateText("PA/1/2024"));
}

}  // namespace
}  // namespace kv::sql
