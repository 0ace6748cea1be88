// Pictures, host dates and times, key names, and queue sorting.
#include <gtest/gtest.h>

#include "common/toolkit_list.h"

namespace kv::tk {
namespace {

// Covers padding, rounding and refusal: "-0,005" becomes "-0,01", so halves round away from zero,
// an empty number reads as zero while an empty date stays empty, and 29.02.2023 and minute 60 are
// refused.
TEST(Pictures, NumbersShowACommaAndBlanksBetweenThousands) {
  struct Case {
    Picture picture;
    const char* text;
    const char* shown;  // nullptr: refused
  } cases[] = {
      {Picture::Number(15, 2), "1234,5", "1 234,50"},
      {Picture::Number(15, 2), "1 234 567.891", "1 234 567,89"},
      {Picture::Number(15, 2), "-0,005", "-0,01"},
      {Picture::Number(15, 2), "", "0,00"},
      {Picture::Number(15, 6), "3,1", "3,100000"},
      {Picture::Number(10, 0), "999999", "999 999"},
      {Picture::Number(15, 2, false), "-5", nullptr},
      {Picture::Number(15, 2), "12a", nullptr},
      {Picture::Date(), "1.2.2024", "01.02.2024"},
      {Picture::Date(), "01022024", "01.02.2024"},
      {Picture::Date(), "29.02.2023", nullptr},
      {Picture::Date(), "", ""},
      {Picture::Time(), "7:05", "07:05"},
      {Picture::Time(), "2360", nullptr},
  };
  for (const auto& c : cases) {
    // A null shown means Accepts must say no; Normalize is called only for text that is accepted.
    EXPECT_EQ(c.picture.Accepts(c.text), c.shown != nullptr) << c.text;
    if (c.shown) {
      EXPECT_EQ(c.picture.Normalize(c.text), c.shown) << c.text;
    }
  }
  Picture blank = Picture::Number(15, 2);
  blank.blankZero = true;
  // A unit is a millionth, so -4000 is -0,004. It rounds to zero at two decimals and is blanked
  // just like an exact zero, with no stray minus sign.
  EXPECT_EQ(blank.FormatNumber(Decimal::FromUnits(-4000)), "");
  EXPECT_EQ(blank.FormatNumber(Decimal()), "");
  EXPECT_EQ(FormatAmount(Decimal::FromUnits(-1'234'567'000'000), 2), "-1 234 567,00");
}

// A number entry takes only what its column holds: the digits before its decimals, within the
// decimal's range, in plain form.
TEST(Pictures, NumbersTakeOnlyWhatFitsTheirDigits) {
  // Number(15, 2) leaves 13 digits before the comma, not counting leading zeros.
  // "9999999999999,99" has 13 and is refused for exceeding the decimal's range, while
  // "99999999999999" has one digit too many. A size of 0 sets no digit limit, so only the range
  // counts.
  struct Case {
    Picture picture;
    const char* text;
    const char* shown;  // nullptr: refused
  } cases[] = {
      {Picture::Number(15, 2), "9223372036854,77", "9 223 372 036 854,77"},
      {Picture::Number(15, 2), "-9223372036854,77", "-9 223 372 036 854,77"},
      {Picture::Number(15, 2), "9223372036854,78", nullptr},  // beyond the decimal
      {Picture::Number(15, 2), "9999999999999,99", nullptr},
      {Picture::Number(15, 2), "99999999999999", nullptr},
      {Picture::Number(15, 2), "00000000000000012,5", "12,50"},
      {Picture::Number(15, 2), "1e308", nullptr},
      {Picture::Number(15, 2), "1e2", nullptr},
      {Picture::Number(15, 2), "-1E308", nullptr},
      {Picture::Number(15, 2), "inf", nullptr},
      {Picture::Number(15, 2), "nan", nullptr},
      {Picture::Number(6, 0), "999999", "999 999"},
      {Picture::Number(6, 0), "1000000", nullptr},
      {Picture::Number(4, 2), "99,994", "99,99"},
      {Picture::Number(4, 2), "99,995", nullptr},  // rounds to three digits
      {Picture::Number(0, 2), "9223372036854,77", "9 223 372 036 854,77"},
      {Picture::Number(0, 2), "9223372036854,776", nullptr},  // rounds past the largest
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.picture.Accepts(c.text), c.shown != nullptr) << c.text;
    if (c.shown) {
      EXPECT_EQ(c.picture.Normalize(c.text), c.shown) << c.text;
    }
  }
  // The largest value ends in ,775807 and is shown rounded to ,78, although typing ,78 is refused
  // above because that amount lies beyond it.
  EXPECT_EQ(FormatAmount(Decimal::Max(), 2), "9 223 372 036 854,78");
}

// Amounts of the administration dialogs: a point between thousands, which typing may also use;
// counters shown with their leading zeros.
TEST(Pictures, AmountsWithAThousandsPointAndDigitsWithLeadingZeros) {
  // A point followed by three digits separates thousands, so "12.345" is twelve thousand; in
  // "12.5" it is the decimal mark. Amount(7, 2) holds five digits before the comma and refuses
  // negatives. Digits pads to its width after rounding, so "1,5" becomes "02".
  struct Case {
    Picture picture;
    const char* text;
    const char* shown;  // nullptr: refused
  } cases[] = {
      {Picture::Amount(7, 2), "12345,6", "12.345,60"},
      {Picture::Amount(7, 2), "12.345,67", "12.345,67"},
      {Picture::Amount(7, 2), "12.345", "12.345,00"},
      {Picture::Amount(7, 2), "12.5", "12,50"},
      {Picture::Amount(7, 2), "99999,99", "99.999,99"},
      {Picture::Amount(7, 2), "100000", nullptr},
      {Picture::Amount(7, 2), "-5", nullptr},
      {Picture::Amount(7, 2), "999", "999,00"},
      {Picture::Digits(4), "7", "0007"},
      {Picture::Digits(4), "0012", "0012"},
      {Picture::Digits(4), "12345", nullptr},
      {Picture::Digits(3), "0", "000"},
      {Picture::Digits(2), "1,5", "02"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.picture.Accepts(c.text), c.shown != nullptr) << c.text;
    if (c.shown) {
      EXPECT_EQ(c.picture.Normalize(c.text), c.shown) << c.text;
    }
  }
  // 1234,56 is 123456 hundredths, each worth kScale / 100 units.
  EXPECT_EQ(Picture::Amount(7, 2).ParseNumber("1.234,56"), Decimal::FromUnits(123456 * (Decimal::kScale / 100)));
}

TEST(Pictures, HostDaysAndTimes) {
  // Days count from 28.12.1800 as day 0, so 01.01.1801 is 4. The 99 years up to 1900 add 36135
  // days and 24 leap days, giving 36163. Day 0 stands for no date and is shown empty.
  EXPECT_EQ(FormatDate(36163), "01.01.1900");
  EXPECT_EQ(ParseDate("01.01.1900"), 36163);
  EXPECT_EQ(FormatDate(4), "01.01.1801");
  EXPECT_EQ(FormatDate(0), "");
  // 2024 is a leap year of 366 days, so its first and last day lie 365 apart.
  EXPECT_EQ(ParseDate("31.12.2024").value() - ParseDate("01.01.2024").value(), 365);
  // Times are hundredths of a second since midnight plus one, which keeps 0 free for no time.
  // 12:30 is 4320000 + 180000 + 1 = 4500001.
  EXPECT_EQ(ParseTime("00:00"), 1);
  EXPECT_EQ(ParseTime("12:30"), 12 * 360000 + 30 * 6000 + 1);
  EXPECT_EQ(FormatTime(12 * 360000 + 30 * 6000 + 1), "12:30");
  EXPECT_EQ(FormatTime(0), "");
}

// Found by the pictures fuzz target: a year of six digits wrapped inside the calendar and came
// back as another year ("03.02.211024" read as 03.02.14416).
TEST(Pictures, DatesBeyondFourDigitYearsAreRefused) {
  // 67536 is 65536 + 2000, so a year cut to sixteen bits would pass as 2000; 10000 is the first
  // year past the limit and 9999 the last one taken.
  struct Case {
    const char* text;
    bool taken;
  } cases[] = {
      {"03.02.211024", false}, {"01.01.67536", false}, {"01.01.10000", false},
      {"31.12.9999", true},    {"3.2.24", true},       {"03021900", true},
  };
  for (const auto& c : cases) {
    // The free function and the date picture must agree on each text.
    EXPECT_EQ(ParseDate(c.text).has_value(), c.taken) << c.text;
    EXPECT_EQ(Picture::Date().Accepts(c.text), c.taken) << c.text;
  }
  EXPECT_EQ(FormatDate(ParseDate("31.12.9999").value()), "31.12.9999");
}

// Modifiers are added to the key's code: Shift 256, Ctrl 512, Alt 1024. Ctrl+Shift+F10 is
// therefore 121 + 256 + 512 = 889.
TEST(Keys, NamesAndCodesMatch) {
  struct Case {
    const char* name;
    int code;
  } cases[] = {
      {"F10", 121}, {"Shift+F10", 377}, {"Ctrl+Shift+F10", 889}, {"Alt", 1024}, {"Esc", 27},
      {"Enter", 13}, {"Shift+Tab", 265}, {"Shift+Enter", 269}, {"Ctrl+A", 577}, {"Ins", 45},
      {"Del", 46}, {"Num+", 107}, {"Num-", 109}, {"Num*", 106}, {"Space", 32}, {"F2", 113},
      {"MouseLeft", 1}, {"Shift+MouseLeft", 257}, {"Ctrl+MouseLeft", 513}, {"Alt+F4", 1024 + 115},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyFromName(c.name), c.code) << c.name;
    // Compares codes, not names, so KeyName is free to spell a key differently as long as it reads
    // back the same.
    EXPECT_EQ(KeyFromName(KeyName(c.code)), c.code) << c.name;
  }
  EXPECT_EQ(KeyFromName("escape"), 27);
  // A plain number is taken as the code itself, and an unknown name gives 0.
  EXPECT_EQ(KeyFromName("272"), 272);
  EXPECT_EQ(KeyFromName("Hyper"), 0);
  EXPECT_EQ(CtrlKey('o'), 512 + 'O');
}

TEST(Queues, SortByFieldsInPolishOrderNumbersByValue) {
  Queue q({"NAZWA"});
  // The flag makes KWOTA a number, so 100 sorts above 9; as text it would sort below.
  q.AddField("KWOTA", true);
  q.Append({"żaba", "10"});
  q.Append({"Zebra", "9"});
  q.Append({"ąb", "100"});
  q.Append({"Ab", "9"});
  q.Append({"zebra", "1"});
  auto column = [&](int field) {
    std::vector<std::string> out;
    for (int r = 1; r <= q.Records(); ++r) out.push_back(q.Get(r, field));
    return out;
  };
  q.Sort("+NAZWA");
  EXPECT_EQ(column(1), (std::vector<std::string>{"Ab", "ąb", "zebra", "Zebra", "żaba"}));
  // Both 9s tie on KWOTA and the name decides, which puts Ab in row 3 before Zebra.
  q.Sort("-KWOTA,+UPPER(NAZWA)");
  EXPECT_EQ(column(2), (std::vector<std::string>{"100", "10", "9", "9", "1"}));
  EXPECT_EQ(column(1)[2], "Ab");
  q.Sort("+UPPER(nazwa)");  // equal when case is ignored: kept in their order
  // Zebra (9) stood before zebra (1) after the previous sort, and a stable sort keeps it there.
  EXPECT_EQ(column(1)[2], "Zebra");
  EXPECT_EQ(column(1)[3], "zebra");
  EXPECT_THROW(q.Sort("+BRAK"), std::invalid_argument);
  // Also shows that the refused sort left the order alone: "ąb" is still in row 2.
  EXPECT_EQ(q.Find(1, "ąb"), 2);
  EXPECT_EQ(q.GetLong(2, "kwota"), 100);
  EXPECT_EQ(q.Get(99, 1), "");
}

}  // namespace
}  // namespace kv::tk
