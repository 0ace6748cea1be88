/*
 * Checks conversion between UTF-8 and CP1250, fixed-size character fields, and trimming and
 * cutting of text. Program text is UTF-8, while the fields hold single-byte CP1250, so lengths
 * differ between the two sides.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/text.h"

namespace kv {
namespace {

TEST(Cp1250, RoundTripsPolishLetters) {
  const std::string polish = "Zażółć gęślą jaźń ŻÓŁĆ";
  std::string cp = ToCp1250(polish);
  // Each Polish letter takes one byte in CP1250, so the length equals that of the same words in
  // plain letters.
  EXPECT_EQ(cp.size(), std::string("Zazolc gesla jazn ZOLC").size());
  EXPECT_EQ(FromCp1250(cp), polish);
}

TEST(Cp1250, UnmappableBecomesQuestionMark) {
  EXPECT_EQ(ToCp1250("a€b"), std::string("a\x80" "b"));  // the euro sign exists in CP1250
  EXPECT_EQ(ToCp1250("a日b"), "a?b");
  EXPECT_EQ(ToCp1250("x\xff" "y"), "x?y");  // broken UTF-8
}

// Five bytes hold four CP1250 letters and the terminator, hence żółw. Those four letters take
// seven bytes in UTF-8, so cutting before conversion would lose some of them.
TEST(CString, CutsAfterConversionAndTerminates) {
  char field[5];
  std::memset(field, 'X', sizeof field);
  PutCString(field, "żółwik");
  EXPECT_EQ(field[4], '\0');
  EXPECT_EQ(GetCString(field), "żółw");
  PutCString(field, "ab");
  EXPECT_EQ(field[2], '\0');
  // The earlier text left a w here; a zero shows that the rest of the field is cleared, beyond the
  // terminator.
  EXPECT_EQ(field[3], '\0');
  EXPECT_EQ(GetCString(field), "ab");
}

TEST(CString, ReadsUnterminatedFieldWithinItsSize) {
  char field[3] = {'a', 'b', 'c'};
  EXPECT_EQ(GetCString(field), "abc");
}

TEST(TextHelpers, TrimTakesWhiteSpaceFromBothEndsTrimRightAndTrimBlanksOnlyBlanks) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
    std::string_view trimmedRight;
    std::string_view trimmedBlanks;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"abc", "abc", "abc", "abc"},
      {"  a b  ", "a b", "  a b", "a b"},
      {"\t x \r\n", "x", "\t x \r\n", "\t x \r\n"},  // a padded field only pads with blanks
      {"\v\fx\t", "x", "\v\fx\t", "\v\fx\t"},
      {" GSM 100\r\nKod: 1234 ", "GSM 100\r\nKod: 1234", " GSM 100\r\nKod: 1234", "GSM 100\r\nKod: 1234"},
      {"karta kredytowa      ", "karta kredytowa", "karta kredytowa", "karta kredytowa"},
      {" żółw ", "żółw", " żółw", "żółw"},
      {std::string_view("a\0 ", 3), std::string_view("a\0", 2), std::string_view("a\0", 2), std::string_view("a\0", 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Trim(c.text), c.trimmed) << '"' << c.text << '"';
    EXPECT_EQ(TrimRight(c.text), c.trimmedRight) << '"' << c.text << '"';
    EXPECT_EQ(TrimBlanks(c.text), c.trimmedBlanks) << '"' << c.text << '"';
  }
}

// The limit counts characters, not bytes, and a limit beyond the end returns the whole text.
TEST(TextHelpers, CutUtf8KeepsWholeCharacters) {
  struct Case {
    std::string_view text;
    std::size_t chars;
    std::string_view cut;
  };
  const Case cases[] = {
      {"", 3, ""},
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 10, "abc"},
      {"żółw", 2, "żó"},        // two bytes each
      {"a€b", 2, "a€"},         // three bytes
      {"x😀y", 2, "x😀"},       // four bytes
      {"\x80\x80" "ab", 1, "\x80\x80" "a"},  // stray continuation bytes stay with the character before
  };
  for (const Case& c : cases) EXPECT_EQ(CutUtf8(c.text, c.chars), c.cut) << c.text << " / " << c.chars;
}

}  // namespace
}  // namespace kv
