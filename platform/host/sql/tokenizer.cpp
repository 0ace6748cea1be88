/*
 * Turns a statement into a flat token list in one pass from left to right, with a single cursor,
 * pos_, moved by every reading method. Run alternates between skipping blanks and comments and
 * reading one token, whose kind ReadToken picks from its first characters. An unclosed comment,
 * literal or name ends the pass with error set, keeping the tokens read before it. Either way the
 * list is closed by an End token.
 */
#include "platform/host/sql/tokenizer.h"

namespace kv::sql {
namespace {

bool IsWordStart(unsigned char c) {
  // Bytes from 0x80 up count as letters, so a UTF-8 name stays one word without being decoded.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#' || c >= 0x80;
}
bool IsWordPart(unsigned char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '@'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
 public:
  explicit Lexer(std::string_view sql) : s_(sql) {}

  TokenizeResult Run() {
    TokenizeResult r;
    while (true) {
      if (!SkipBlanksAndComments(r.error)) break;
      if (pos_ >= s_.size()) break;
      Token t;
      t.offset = pos_;
      if (!ReadToken(t, r.error)) break;
      t.length = pos_ - t.offset;
      r.tokens.push_back(std::move(t));
    }
    Token end;
    // The parser clamps its lookahead to the last token, so the list must not be empty, even for a
    // blank statement.
    end.offset = s_.size();
    r.tokens.push_back(end);
    return r;
  }

 private:
  bool SkipBlanksAndComments(std::string& error) {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '-' && At(1) == '-') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else if (c == '/' && At(1) == '*') {
        size_t start = pos_;
        int depth = 0;
        do {
          if (s_[pos_] == '/' && At(1) == '*') {
            ++depth;
            pos_ += 2;
          } else if (s_[pos_] == '*' && At(1) == '/') {
            --depth;
            pos_ += 2;
          } else {
            ++pos_;
          }
        } while (depth > 0 && pos_ < s_.size());
        if (depth > 0) {
          error = "unclosed comment at offset " + std::to_string(start);
          return false;
        }
      } else {
        break;
      }
    }
    return true;
  }

  // Past the end this gives '\0', so lookahead needs no bounds check of its own.
  char At(size_t ahead) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }

  // Reads up to the closing quote; a doubled quote stands for one.
  bool ReadQuoted(char close, std::string& out) {
    ++pos_;
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == close) {
        if (pos_ < s_.size() && s_[pos_] == close) {
          out += close;
          ++pos_;
          continue;
        }
        return true;
      }
      out += c;
    }
    return false;
  }

  bool ReadToken(Token& t, std::string& error) {
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    // Must come before the word test, or the N of N'text' would become a word of its own.
    if (c == '\'' || ((c == 'N' || c == 'n') && At(1) == '\'')) {
      if (c != '\'') ++pos_;
      t.kind = TokenKind::String;
      if (!ReadQuoted('\'', t.text)) {
        error = "unclosed text literal at offset " + std::to_string(t.offset);
        return false;
      }
      return true;
    }
    if (c == '[' || c == '"') {
      t.kind = TokenKind::QuotedName;
      // Only the closing character is doubled: [a]]b] gives a]b.
      if (!ReadQuoted(c == '[' ? ']' : '"', t.text)) {
        error = "unclosed name at offset " + std::to_string(t.offset);
        return false;
      }
      return true;
    }
    if (IsDigit(static_cast<char>(c)) || (c == '.' && IsDigit(At(1)))) {
      ReadNumber(t);
      return true;
    }
    if (IsWordStart(c)) {
      t.kind = TokenKind::Word;
      size_t start = pos_;
      while (pos_ < s_.size() && IsWordPart(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      t.text = std::string(s_.substr(start, pos_ - start));
      return true;
    }
    if (c == '@' || c == '?' || (c == ':' && IsWordStart(static_cast<unsigned char>(At(1))))) {
      t.kind = TokenKind::Variable;
      // IsWordPart accepts '@', so "@@identity" comes out as one token, which the translator
      // compares whole.
      size_t start = pos_++;
      while (pos_ < s_.size() && IsWordPart(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      t.text = std::string(s_.substr(start, pos_ - start));
      return true;
    }
    t.kind = TokenKind::Symbol;
    static const char* const kTwo[] = {"<=", ">=", "<>", "!=", "!<", "!>", "||", "=="};
    // Pairs are tried first, or "<=" would split in two. Any other byte becomes a symbol of its
    // own, left to the parser to refuse.
    for (const char* two : kTwo) {
      if (c == static_cast<unsigned char>(two[0]) && At(1) == two[1]) {
        t.text = two;
        pos_ += 2;
        return true;
      }
    }
    t.text = std::string(1, static_cast<char>(c));
    ++pos_;
    return true;
  }

  void ReadNumber(Token& t) {
    t.kind = TokenKind::Number;
    size_t start = pos_;
    while (IsDigit(At(0))) ++pos_;
    if (At(0) == '.') {
      ++pos_;
      while (IsDigit(At(0))) ++pos_;
    }
    // The exponent is taken only when a digit follows: "1e+3" is one number, but "1e" gives the
    // number 1 and the word e.
    if ((At(0) == 'e' || At(0) == 'E') &&
        (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
      pos_ += 2;
      while (IsDigit(At(0))) ++pos_;
    }
    t.text = std::string(s_.substr(start, pos_ - start));
  }

  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

TokenizeResult Tokenize(std::string_view sql) { return Lexer(sql).Run(); }

}  // namespace kv::sql
