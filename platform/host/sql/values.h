#pragma once
// Numbers as the host database prints and reads them.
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

// A number read from a text the way the database converts one: blanks around it, a sign,
// digits with an optional point and exponent. A blank text is 0. nullopt: no number.
struct ParsedNumber {
  bool isInteger = false;
  int64_t integer = 0;
  double real = 0;
};
KV_EXPORT std::optional<ParsedNumber> ParseNumber(std::string_view text);

}  // namespace kv::sql
