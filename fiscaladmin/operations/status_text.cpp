#include "fiscaladmin/operations/status_text.h"

#include <fmt/format.h>

#include "common/decimal.h"
#include "common/fprn_codes.h"
#include "common/text.h"

namespace kv::admin {

void AddLine(std::string& text, std::string_view line) {
  text += line;
  text += "\r\n";
}

std::string ZeroPadded(uint32_t value, int digits) { return fmt::format("{:0{}}", value, digits); }

std::string RateLine(int index, double rate, const RateWords& words) {
  std::string line = fmt::format("   VAT {} -> ", static_cast<char>('A' + index));
  if (rate >= 0) return line + fmt::format("{:>5}%", FormatDecimalComma(Decimal::FromDouble(rate).Round(2), 2));
  return line + std::string(rate == FPrnVatRate::kExempt ? words.exempt : words.other);
}

void AddBitLines(std::string& text, uint32_t word, const std::vector<BitLine>& table) {
  for (const BitLine& bit : table) {
    std::string_view line = (word & bit.mask) != 0 ? bit.set : bit.clear;
    if (!line.empty()) AddLine(text, line);
  }
}

std::string CutStatusText(std::string_view text) { return CutUtf8(text, kStatusTextMax); }

std::string PlaceholderStatusText() {
  std::string text;
  AddLine(text, kStatusRule);
  AddLine(text, "Wersja drukarki - ?");
  AddLine(text, "Numer unikatowy - ?");
  AddLine(text);
  AddLine(text, kStatusRule);
  return text;
}

}  // namespace kv::admin
