/*
 * Folds case, compares and reads numbers for the runtime; only ASCII letters change case, so the
 * bytes of UTF-8 letters pass through as they are, and text that is no number reads as 0.
 */
#include "platform/host/runtime/text_util.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "common/text.h"

namespace kv::runtime {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

double ParseDouble(std::string_view text) {
  std::string t = Trim(text);
  std::string_view v = t;
  // from_chars takes a leading minus but refuses a plus.
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  double value = 0;
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  // Text after the number is ignored, so "12abc" gives 12; overflow and "inf" give 0.
  if (ec != std::errc() || !std::isfinite(value)) return 0;
  (void)ptr;
  return value;
}

int64_t ParseLong(std::string_view text) {
  double value = ParseDouble(text);
  // Casting a double beyond int64_t is undefined, so values close to 2^63 give 0 instead.
  if (value >= 9.2e18 || value <= -9.2e18) return 0;
  return static_cast<int64_t>(value);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace kv::runtime
