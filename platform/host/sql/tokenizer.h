#pragma once
// Splits a statement of the host's dialect into tokens: literals with doubled quotes,
// [bracketed] and "quoted" identifiers, comments (-- and nested /* */) dropped.
#include <string>
#include <string_view>
#include <vector>

#include "common/export.h"

namespace kv::sql {

enum class TokenKind {
  Word,          // identifier or keyword, as written
  QuotedName,    // [name] or "name"; text is the name itself
  String,        // 'text' or N'text'; text is the value with quotes undoubled
  Number,        // 12, 12.5, .5, 1e3
  Variable,      // @name, ?, :name
  Symbol,        // operators and punctuation: ( ) , . ; + - * / % = < > <= >= <> != !< !> || & | ^ ~
  End,
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  size_t offset = 0;  // where it starts in the statement
  size_t length = 0;  // how many bytes of the statement it takes
};

struct TokenizeResult {
  std::vector<Token> tokens;  // ends with an End token
  std::string error;          // not empty: an unclosed literal, name or comment
};

KV_EXPORT TokenizeResult Tokenize(std::string_view sql);

}  // namespace kv::sql
