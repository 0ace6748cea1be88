#pragma once
// Numbers as the host database prints and reads them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/export.h"

namespace kv::sql {

// A float column prints in plain decimal form without noise: at most 15 significant digits,
// no trailing zeros, no exponent ("12.5", "3", "0.3" for 0.1 + 0.2, "-0.25").
KV_EXPORT void FormatReal(double value, std::string& out);
KV_EXPORT std::string FormatReal(double value);

// Room for any number or date as the database prints it (the plain form of 1e308 included).
inline constexpr std::size_t kNumberChars = 400;
// The same into a buffer of kNumberChars: what a cursor uses row after row, with no
// allocation. The text lives in buf (but for the constant texts of 0, NaN and the
// infinities); the bytes of buf after it are left as they were or zeroed.
KV_EXPORT std::string_view FormatReal(double value, char* buf);
// A whole number as the database prints it, into a buffer of kNumberChars.
KV_EXPORT std::string_view FormatInteger(int64_t value, char* buf);

// The bytes of text's longest start of at most maxBytes that ends on a whole UTF-8 character.
inline std::size_t WholeCharsLength(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  std::size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// A number read from a text the way the database converts one: blanks around it, a sign,
// digits with an optional point and exponent. A blank text is 0. nullopt: no number.
struct ParsedNumber {
  bool isInteger = false;
  int64_t integer = 0;
  double real = 0;
};
KV_EXPORT std::optional<ParsedNumber> ParseNumber(std::string_view text);

}  // namespace kv::sql
