#pragma once
// The pieces every family's status read-out is written with: CR LF lines, the rule of 35
// dashes, numbers with leading zeros, the VAT rate lines, lines of status bits, and the cut to
// what the window's text holds.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fprn_records.h"

namespace kv::admin {

inline constexpr std::size_t kStatusTextMax = 2047;  // characters of CSTATUS
inline constexpr std::string_view kStatusRule = "-----------------------------------";

// Appends the line and its CR LF.
void AddLine(std::string& text, std::string_view line = {});
// 12 as "0012" for four digits; a number longer than the digits is shown whole.
std::string ZeroPadded(uint32_t value, int digits);

// How a family words the rates without a percentage.
struct RateWords {
  std::string_view exempt = " ZWOLNIONA";  // rate -1
  std::string_view other = " REZERWA";     // any other negative rate
};
// "   VAT A -> 23,00%": a rate of 0 or more right-aligned in five places with a decimal comma.
std::string RateLine(int index, double rate, const RateWords& words = {});
// An empty line, a rule, "Stawki podatkowe :" and the lines of the first count rates.
void AddRates(std::string& text, const std::array<double, 8>& rates, int count, const RateWords& words = {});

// One line for a bit of a status word: its text when set, else its text when clear (a line
// with an empty text is left out).
struct BitLine {
  uint32_t mask;
  std::string_view set;
  std::string_view clear{};
};
void AddBitLines(std::string& text, uint32_t word, const std::vector<BitLine>& table);

// At most kStatusTextMax characters, cut before a whole character.
std::string CutStatusText(std::string_view text);

// The opening of the longer read-outs: the device's description and number, its clock and the
// last receipt (four digits), between rules.
void AddDeviceHead(std::string& text, const FPRN_STATUS& status);
// The short read-out: that opening and the rates A-G ("ZWOLNIONA" for -1).
std::string DeviceAndRatesText(const FPRN_STATUS& status, const std::array<double, 8>& rates);

// What the window shows before a read, and after a read that brought no VAT rates.
std::string PlaceholderStatusText();

}  // namespace kv::admin
