/*
 * Feeds short statements to Tokenize and checks the tokens' kinds, texts and offsets, and the
 * error field. Kinds folds the kinds into one letter each, with '.' for the closing End token, so
 * that a whole statement is compared with one string such as "wnyn.". Where tokens are then read
 * by index, an empty error or the token count is asserted first.
 */
#include "platform/host/sql/tokenizer.h"

#include <gtest/gtest.h>

namespace kv::sql {
namespace {

std::string Kinds(const TokenizeResult& r) {
  std::string s;
  for (const Token& t : r.tokens) {
    switch (t.kind) {
      case TokenKind::Word: s += "w"; break;
      case TokenKind::QuotedName: s += "q"; break;
      case TokenKind::String: s += "s"; break;
      case TokenKind::Number: s += "n"; break;
      case TokenKind::Variable: s += "v"; break;
      case TokenKind::Symbol: s += "y"; break;
      case TokenKind::End: s += "."; break;
    }
  }
  return s;
}

TEST(Tokenizer, TextLiteralsKeepDoubledQuotesAndEverythingInside) {
  TokenizeResult r = Tokenize("select 'It''s -- not a comment /* nor this */', N'żółć', ''''");
  ASSERT_TRUE(r.error.empty()) << r.error;
  // The N before a literal belongs to it and makes no word token of its own.
  EXPECT_EQ(Kinds(r), "wsysys.");
  EXPECT_EQ(r.tokens[1].text, "It's -- not a comment /* nor this */");
  EXPECT_EQ(r.tokens[3].text, "żółć");
  EXPECT_EQ(r.tokens[5].text, "'");
}

TEST(Tokenizer, BracketedAndQuotedNames) {
  TokenizeResult r = Tokenize("select [Order Date], [a]]b], \"x\"\"y\" from [dbo].[T]");
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(Kinds(r), "wqyqyqwqyq.");
  EXPECT_EQ(r.tokens[1].text, "Order Date");
  EXPECT_EQ(r.tokens[3].text, "a]b");
  EXPECT_EQ(r.tokens[5].text, "x\"y");
}

TEST(Tokenizer, CommentsAreDroppedNestedOnesToo) {
  TokenizeResult r = Tokenize("select 1 -- the rest\n + /* a /* nested */ comment */ 2");
  ASSERT_TRUE(r.error.empty()) << r.error;
  // The line comment stops at the newline, so the + after it survives.
  EXPECT_EQ(Kinds(r), "wnyn.");
  EXPECT_EQ(r.tokens[2].text, "+");
}

TEST(Tokenizer, NumbersSymbolsAndVariables) {
  TokenizeResult r = Tokenize("a<>.5 and b>=1e3 or c!=12.25 || @p ?");
  ASSERT_TRUE(r.error.empty()) << r.error;
  // A bare ? is a variable just like @p, while "and" and "or" are plain words.
  EXPECT_EQ(Kinds(r), "wynwwynwwynyvv.");
  EXPECT_EQ(r.tokens[1].text, "<>");
  EXPECT_EQ(r.tokens[2].text, ".5");
  EXPECT_EQ(r.tokens[6].text, "1e3");
  EXPECT_EQ(r.tokens[9].text, "!=");
  EXPECT_EQ(r.tokens[11].text, "||");
}

TEST(Tokenizer, OffsetsPointIntoTheStatement) {
  std::string sql = "select  [x] ,'a''b'";
  TokenizeResult r = Tokenize(sql);
  // Offset and length span the source with its brackets and doubled quotes, unlike text, which has
  // them removed.
  ASSERT_EQ(r.tokens.size(), 5u);
  EXPECT_EQ(sql.substr(r.tokens[1].offset, r.tokens[1].length), "[x]");
  EXPECT_EQ(sql.substr(r.tokens[3].offset, r.tokens[3].length), "'a''b'");
}

TEST(Tokenizer, UnclosedLiteralsNamesAndCommentsAreErrors) {
  EXPECT_FALSE(Tokenize("select 'abc").error.empty());
  EXPECT_FALSE(Tokenize("select [abc").error.empty());
  // Two openings and one closing leave the outer comment open.
  EXPECT_FALSE(Tokenize("select 1 /* /* */").error.empty());
  EXPECT_TRUE(Tokenize("select 1 -- no newline at the end").error.empty());
}

}  // namespace
}  // namespace kv::sql
