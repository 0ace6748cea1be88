// The pieces the exchange families share, as tables: the description lines, the best-before
// text, the label count.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "devices/exchange/exchange_rows.h"

namespace kv::exchange {
namespace {

struct Lines {
  const char* what;
  std::string text;
  std::array<std::string, 8> lines;
};

TEST(SplitDescriptionLines, Cases) {
  const std::string a24(24, 'a'), b20(20, 'b'), c60(60, 'c');
  const Lines cases[] = {
      {"empty", "", {}},
      {"two short lines", "Linia 1\r\nLinia 2", {"Linia 1", "Linia 2"}},
      {"60 characters", c60, {std::string(24, 'c'), std::string(24, 'c'), std::string(12, 'c')}},
      {"two of 20 and a third", b20 + "\r\n" + b20 + "\r\nkoniec", {b20, b20, "koniec"}},
      {"23 before CR LF", std::string(23, 'x') + "\r\nY", {std::string(23, 'x'), "Y"}},
      {"24 before CR LF: the line and an empty one", a24 + "\r\nY", {a24, "", "Y"}},
      {"25 before CR LF", std::string(25, 'z') + "\r\nY", {std::string(24, 'z'), "z", "Y"}},
      {"a lone CR stays in the line", "ab\rcd\r\nef", {"ab\rcd", "ef"}},
      {"a lone LF stays in the line", "ab\ncd", {"ab\ncd"}},
      {"empty lines", "\r\n\r\nx", {"", "", "x"}},
      {"over eight lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10", {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"letters of two bytes count as one", std::string("żółć") + std::string(20, 'x') + "ą\r\nb",
       {std::string("żółć") + std::string(20, 'x'), "ą", "b"}},
  };
  for (const Lines& c : cases) EXPECT_EQ(SplitDescriptionLines(c.text), c.lines) << c.what;
}

TEST(BestBeforeText, Cases) {
  struct Case {
    const char* column;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},
      {"0", ""},
      {"0.0", ""},
      {"45473", "2024-07-02"},        // a database day number, as a CASE or union delivers it
      {"45473.75", "2024-07-02"},     // its time of day does not count
      {"1", "1900-01-02"},
      {"46403", "2027-01-18"},        // not a host day: that would be 1928
      {"2024-07-02 00:00:00.000", "2024-07-02"},  // a date column as the database prints it
      {"nie data", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BestBeforeText(c.column), c.text) << c.column;
}

TEST(LabelCount, Cases) {
  struct Case {
    double quantity;
    uint32_t count;
  };
  for (const Case& c : {Case{5, 5}, Case{2.75, 2}, Case{0.5, 0}, Case{-1, 0}, Case{-2.5, 0}, Case{0, 0},
                        Case{4294967295.0, 4294967295u}})
    EXPECT_EQ(LabelCount(c.quantity), c.count) << c.quantity;
}

}  // namespace
}  // namespace kv::exchange
