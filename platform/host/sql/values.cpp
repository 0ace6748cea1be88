/*
 * Turns doubles and whole numbers into plain decimal text, and text back into numbers. The
 * FormatReal that writes into a caller's buffer does the work, and the two string forms wrap it.
 * ParseNumber tries a 64-bit integer first and falls back to a double, so a whole number that fits
 * keeps its exact value.
 */
#include "platform/host/sql/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace kv::sql {

namespace {

int SignificantDigits(const char* begin, const char* end) {
  int n = 0;
  bool leading = true;
  int trailingZeros = 0;
  for (const char* p = begin; p != end; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (leading && *p == '0') continue;
    leading = false;
    ++n;
    trailingZeros = *p == '0' ? trailingZeros + 1 : 0;
  }
  return n - trailingZeros;  // zeros before the point of a whole number are no precision
}

}  // namespace

std::string_view FormatReal(double value, char* buf) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
  if (value == 0) return "0";  // also -0
  char* const end = buf + kNumberChars;
  // Most values (prices, quantities, whole numbers) are short already.
  auto r = std::to_chars(buf, end, value, std::chars_format::fixed);
  if (r.ec == std::errc() && SignificantDigits(buf, r.ptr) <= 15) return {buf, static_cast<std::size_t>(r.ptr - buf)};
  // Arithmetic noise (0.1 + 0.2): round to the 15 significant digits a double holds, then
  // print the shortest plain form of that.
  char* touched = r.ec == std::errc() ? r.ptr : end;
  // 14 digits after the point make 15 in all: 0.30000000000000004 becomes 3.00000000000000e-01,
  // which reads back as 0.3.
  r = std::to_chars(buf, end, value, std::chars_format::scientific, 14);
  touched = std::max(touched, r.ptr);
  // Starts as value because from_chars leaves it alone when the 15-digit form is out of range: the
  // largest double would round up past the limit.
  double rounded = value;
  std::from_chars(buf, r.ptr, rounded, std::chars_format::scientific);
  r = std::to_chars(buf, end, rounded, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  // The attempts leave nothing after the text: a record slot formatted into stays zeroed.
  if (touched > r.ptr) std::memset(r.ptr, 0, static_cast<std::size_t>(touched - r.ptr));
  return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

std::string_view FormatInteger(int64_t value, char* buf) {
  auto r = std::to_chars(buf, buf + kNumberChars, value);
  return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

void FormatReal(double value, std::string& out) {
  char buf[kNumberChars];
  out = FormatReal(value, buf);
}

std::string FormatReal(double value) {
  std::string s;
  FormatReal(value, s);
  return s;
}

std::optional<ParsedNumber> ParseNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  ParsedNumber n;
  if (text.empty()) {
    n.isInteger = true;
    return n;
  }
  std::string_view body = text;
  // from_chars accepts a minus but no plus.
  if (body.front() == '+') body.remove_prefix(1);
  bool integral = !body.empty();
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (!(c >= '0' && c <= '9') && !(c == '-' && i == 0)) integral = false;
  }
  if (integral) {
    auto r = std::from_chars(body.data(), body.data() + body.size(), n.integer);
    // A whole number too big for int64_t, such as 9223372036854775808, fails here and is read as a
    // double below.
    if (r.ec == std::errc() && r.ptr == body.data() + body.size()) {
      n.isInteger = true;
      return n;
    }
  }
  bool anyDigit = false;
  for (char c : body) {
    // Keeps out words that from_chars would read as a double, such as inf and nan.
    if (c >= '0' && c <= '9') anyDigit = true;
    else if (c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') return std::nullopt;
  }
  if (!anyDigit) return std::nullopt;
  auto r = std::from_chars(body.data(), body.data() + body.size(), n.real);
  // Text left over, as in 1-2, or a value out of range, as 1e400, is no number.
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  n.isInteger = false;
  return n;
}

}  // namespace kv::sql
