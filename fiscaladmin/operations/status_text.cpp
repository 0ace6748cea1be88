/*
 * Builds read-out text by appending to a string the caller owns. AddLine puts the CR LF on every
 * line, the rate and bit helpers turn numbers into wording, and DeviceAndRatesText joins the head
 * and the rates. A finished read-out is cut as a whole, so the limit covers labels and values
 * together.
 */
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
  // Index 0 gives the letter A, 6 gives G.
  std::string line = fmt::format("   VAT {} -> ", static_cast<char>('A' + index));
  // Rounded to two places before padding, so a rate of 8 becomes " 8,00%".
  if (rate >= 0) return line + fmt::format("{:>5}%", FormatDecimalComma(Decimal::FromDouble(rate).Round(2), 2));
  // The exempt code is compared exactly; any other negative number takes the second wording.
  return line + std::string(rate == FPrnVatRate::kExempt ? words.exempt : words.other);
}

void AddRates(std::string& text, const std::array<double, 8>& rates, int count, const RateWords& words) {
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Stawki podatkowe :");
  // count may be at most 8, the size of the array.
  for (int i = 0; i < count; ++i) AddLine(text, RateLine(i, rates[static_cast<size_t>(i)], words));
}

void AddBitLines(std::string& text, uint32_t word, const std::vector<BitLine>& table) {
  for (const BitLine& bit : table) {
    // A mask of several bits counts as set when one of them is.
    std::string_view line = (word & bit.mask) != 0 ? bit.set : bit.clear;
    if (!line.empty()) AddLine(text, line);
  }
}

std::string CutStatusText(std::string_view text) { return CutUtf8(text, kStatusTextMax); }

void AddDeviceHead(std::string& text, const FPRN_STATUS& status) {
  AddLine(text, kStatusRule);
  AddLine(text, "Typ urządzenia   - " + GetCString(status.CFPRNDESC));
  AddLine(text, "Numer  unikatowy - " + GetCString(status.CNOFPRN));
  AddLine(text);
  AddLine(text, kStatusRule);
  AddLine(text, "Bieżąca data i godzina    - " + GetCString(status.CDATE) + "  g." + GetCString(status.CTIME));
  AddLine(text, "Numer ostatniego paragonu - " + ZeroPadded(status.NNOBILL, 4));
}

std::string DeviceAndRatesText(const FPRN_STATUS& status, const std::array<double, 8>& rates) {
  std::string text;
  AddDeviceHead(text, status);
  AddRates(text, rates, 7);
  return CutStatusText(text);
}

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
