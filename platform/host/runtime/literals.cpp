// Values written into statements as literals of the host's dialect.
#include <charconv>
#include <cmath>
#include <system_error>

#include "common/krvrun.h"

namespace kv {

std::string SqlLiteral(int64_t value) { return std::to_string(value); }

std::string SqlLiteral(double value) {
  if (!std::isfinite(value)) return "0";
  // An integral value (an id kept in a REAL) is written as a whole number.
  if (value == std::trunc(value) && std::fabs(value) < 9.2e18) {
    return std::to_string(static_cast<int64_t>(value));
  }
  // Shortest plain form that reads back as the same double; never an exponent.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

std::string SqlText(std::string_view text) {
  std::string literal;
  literal.reserve(text.size() + 2);
  literal.push_back('\'');
  for (char c : text) {
    if (c == '\'') literal.push_back('\'');
    literal.push_back(c);
  }
  literal.push_back('\'');
  return literal;
}

}  // namespace kv
