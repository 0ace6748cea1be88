#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/text.h"

namespace kv {
namespace {

TEST(Cp1250, RoundTripsPolishLetters) {
  const std::string polish = "Zażółć gęślą jaźń ŻÓŁĆ";
  std::string cp = ToCp1250(polish);
  EXPECT_EQ(cp.size(), std::string("Zazolc gesla jazn ZOLC").size());
  EXPECT_EQ(FromCp1250(cp), polish);
}

TEST(Cp1250, UnmappableBecomesQuestionMark) {
  EXPECT_EQ(ToCp1250("a€b"), std::string("a\x80" "b"));  // the euro sign exists in CP1250
  EXPECT_EQ(ToCp1250("a日b"), "a?b");
  EXPECT_EQ(ToCp1250("x\xff" "y"), "x?y");  // broken UTF-8
}

TEST(CString, CutsAfterConversionAndTerminates) {
  char field[5];
  std::memset(field, 'X', sizeof field);
  PutCString(field, "żółwik");
  EXPECT_EQ(field[4], '\0');
  EXPECT_EQ(GetCString(field), "żółw");
  PutCString(field, "ab");
  EXPECT_EQ(field[2], '\0');
  EXPECT_EQ(field[3], '\0');
  EXPECT_EQ(GetCString(field), "ab");
}

TEST(CString, ReadsUnterminatedFieldWithinItsSize) {
  char field[3] = {'a', 'b', 'c'};
  EXPECT_EQ(GetCString(field), "abc");
}

}  // namespace
}  // namespace kv
