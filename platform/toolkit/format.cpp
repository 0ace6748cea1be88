// Pictures of entries (numbers, dates, times) and key names.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

#include "common/decimal.h"
#include "common/text.h"
#include "common/toolkit.h"

namespace kv::tk {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

// Host day 0 is 28 December 1800, so that 1 January 1900 is day 36163.
constexpr sys_days kHostEpoch = sys_days{year{1800} / 12 / 28};

// Digits are tested by range, not by the locale, and empty text is false, so callers need no
// separate check before converting. A sign, a space or a point also makes it false.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Nine digits at most keep std::stoi from throwing: 999999999 fits an int, while a ten-digit text
// is turned down even where its value would fit.
std::optional<int> ToInt(std::string_view s) {
  if (!AllDigits(s) || s.size() > 9) return std::nullopt;
  return std::stoi(std::string(s));
}

// Works byte by byte, which is enough for key names. The cast to unsigned char is needed because
// toupper is undefined for negative char values.
std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

struct KeyNameEntry {
  int key;
  const char* name;
};

// Read in both directions: KeyName takes the first entry with a code, KeyFromName the first entry
// whose name matches in any case.
constexpr KeyNameEntry kKeyNames[] = {
    {kMouseLeft, "MouseLeft"}, {kMouseRight, "MouseRight"}, {kMouseCenter, "MouseCenter"},
    {kMouseLeft2, "MouseLeft2"}, {kKeyBackspace, "Backspace"}, {kKeyTab, "Tab"},
    {kKeyEnter, "Enter"}, {kKeyShiftKey, "Shift"}, {17, "CtrlKey"}, {kKeyEsc, "Esc"},
    {kKeySpace, "Space"}, {kKeyPgUp, "PgUp"}, {kKeyPgDn, "PgDn"}, {kKeyEnd, "End"},
    {kKeyHome, "Home"}, {kKeyLeft, "Left"}, {kKeyUp, "Up"}, {kKeyRight, "Right"},
    {kKeyDown, "Down"}, {kKeyIns, "Ins"}, {kKeyDel, "Del"}, {kKeyNumStar, "Num*"},
    {kKeyNumPlus, "Num+"}, {kKeyNumMinus, "Num-"}, {110, "Num."}, {111, "Num/"},
};

// Other spellings scripts may use.
constexpr KeyNameEntry kKeyAliases[] = {
    {kKeyEsc, "Escape"}, {kKeyEnter, "Return"}, {kKeyIns, "Insert"}, {kKeyDel, "Delete"},
    {kKeyPgUp, "PageUp"}, {kKeyPgDn, "PageDown"}, {kKeyBackspace, "BS"},
};

}  // namespace

// Formatted without a rounded decimal, so that the largest values still show.
std::string Picture::FormatNumber(Decimal value) const {
  std::string plain = FormatDecimalComma(value, decimals);  // "-1234,56"
  // The sign is taken off so that filling and grouping below count digits only; it goes back in
  // front at the end.
  const bool minus = !plain.empty() && plain[0] == '-';
  if (minus) plain.erase(0, 1);
  // Tested on the rounded text, not on the value, so with two decimals anything that shows as
  // "0,00" becomes blank.
  if (blankZero && plain.find_first_not_of("0,") == std::string::npos) return {};
  // Without decimals there is no comma, and the whole text is the whole part.
  size_t comma = std::min(plain.find(','), plain.size());
  // The width counts the decimals too: width 6 with 2 decimals leaves 4 whole digits, so "12,50"
  // is filled to "0012,50".
  const size_t wholeWidth = static_cast<size_t>(std::max(width - decimals, 0));
  if (zeroFill && comma < wholeWidth) {
    plain.insert(0, wholeWidth - comma, '0');
    comma = wholeWidth;
  }
  std::string out = minus ? "-" : "";
  for (size_t i = 0; i < comma; ++i) {
    // A separator goes in where the digits left before the comma are a multiple of three: in
    // "1234567" that is at i = 1 and i = 4, giving 1.234.567 with a point. The test i > 0 keeps
    // "123" from starting with one.
    if (thousands != 0 && i > 0 && (comma - i) % 3 == 0) out += thousands;
    out += plain[i];
  }
  return out + plain.substr(comma);
}

namespace {

// Digits of the whole part: 0 for |value| < 1.
size_t WholeDigits(Decimal value) {
  // A zero whole part takes no digit, so 0,75 fits a picture of width 2 with 2 decimals.
  const std::string whole = value.Abs().Truncate(0).ToString();
  return whole == "0" ? 0 : whole.size();
}

// With a point between thousands, "12.345,67" and "12.345" are twelve thousand and more; a
// point not followed by three digits ("12.5") is still a decimal point.
std::string WithoutThousandPoints(const std::string& t) {
  // A comma anywhere settles it: it must be the decimal sign, so the points go. Without one, each
  // point must be followed by exactly three digits and then the end or another separator.
  // "1.234.567" becomes "1234567", but "1.234.56" fails at its second point and is returned as it
  // came.
  const bool comma = t.find(',') != std::string::npos;
  bool groups = t.find('.') != std::string::npos;
  for (size_t p = t.find('.'); groups && p != std::string::npos; p = t.find('.', p + 1)) {
    size_t digits = 0;
    while (p + 1 + digits < t.size() && std::isdigit(static_cast<unsigned char>(t[p + 1 + digits]))) ++digits;
    const size_t end = p + 1 + digits;
    groups = digits == 3 && (end == t.size() || t[end] == '.' || t[end] == ',');
  }
  if (!comma && !groups) return t;
  std::string out;
  for (char c : t)
    if (c != '.') out += c;
  return out;
}

}  // namespace

// An entry takes plain amounts only (no exponent) whose whole part fits the digits the
// picture leaves before its decimals, as the column behind it does.
std::optional<Decimal> Picture::ParseNumber(std::string_view text) const {
  std::string t = Trim(text);
  // A cleared entry counts as zero, not as an error, so Accepts lets a blank number through.
  if (t.empty()) return Decimal();
  // Must run before Decimal::Parse, which would otherwise meet the point of "12.345" as a decimal
  // point.
  if (thousands == '.') t = WithoutThousandPoints(t);
  if (t.find_first_of("eE") != std::string::npos) return std::nullopt;
  auto d = Decimal::Parse(t);
  if (!d) return std::nullopt;
  // The sign is tested before rounding, so -0,001 is refused too, although it would round to zero.
  if (!negative && *d < Decimal()) return std::nullopt;
  try {
    // Rounding comes before the digits are counted because it can add one: 99,996 with 2 decimals
    // becomes 100,00, which no longer fits width 4. A width of 0 means no limit.
    const Decimal rounded = d->Round(decimals);
    if (width > 0 && WholeDigits(rounded) > static_cast<size_t>(std::max(width - decimals, 0))) return std::nullopt;
    return rounded;
  } catch (const DecimalOverflow&) {
    // A value too large to be rounded is refused like one that does not fit, so callers never see
    // the exception.
    return std::nullopt;
  }
}

// Blank dates and times are let through explicitly because their parsers return nothing for blank
// text; ParseNumber already turns blank into zero.
bool Picture::Accepts(std::string_view text) const {
  switch (kind) {
    case Kind::Text:
      return true;
    case Kind::Number:
      return ParseNumber(text).has_value();
    case Kind::Date:
      return Trim(text).empty() || ParseDate(text).has_value();
    case Kind::Time:
      return Trim(text).empty() || ParseTime(text).has_value();
  }
  return true;
}

// Bad input is treated differently by kind: an unreadable number stays as typed, an unreadable
// date or time becomes empty. A caller that wants to keep the user's text must ask Accepts first,
// as CompleteFocused does.
std::string Picture::Normalize(std::string_view text) const {
  switch (kind) {
    case Kind::Text:
      return std::string(text);
    case Kind::Number: {
      auto d = ParseNumber(text);
      return d ? FormatNumber(*d) : std::string(text);
    }
    case Kind::Date: {
      auto d = ParseDate(text);
      return d ? FormatDate(*d) : std::string();
    }
    case Kind::Time: {
      auto t = ParseTime(text);
      return t ? FormatTime(*t) : std::string();
    }
  }
  return std::string(text);
}

// Day 0 and below mean no date and give empty text. Day 36164 gives 02.01.1900.
std::string FormatDate(int32_t hostDay) {
  if (hostDay <= 0) return {};
  year_month_day ymd{kHostEpoch + std::chrono::days{hostDay}};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", static_cast<unsigned>(ymd.day()),
                static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
  return buf;
}

// Takes day, month and year between points, or exactly eight digits as in 31122024. Empty text
// gives no value.
std::optional<int32_t> ParseDate(std::string_view text) {
  std::string t = Trim(text);
  std::optional<int> d, m, y;
  auto p1 = t.find('.');
  if (p1 != std::string::npos) {
    auto p2 = t.find('.', p1 + 1);
    if (p2 == std::string::npos) return std::nullopt;
    d = ToInt(std::string_view(t).substr(0, p1));
    m = ToInt(std::string_view(t).substr(p1 + 1, p2 - p1 - 1));
    std::string_view ys = std::string_view(t).substr(p2 + 1);
    y = ToInt(ys);
    // Two-digit years are split at 50: 49 is 2049 and 50 is 1950. The length of the text decides,
    // so "0049" stays the year 49 and is refused below as earlier than day 1.
    if (y && ys.size() <= 2) *y += *y < 50 ? 2000 : 1900;
  } else if (t.size() == 8 && AllDigits(t)) {
    d = ToInt(t.substr(0, 2));
    m = ToInt(t.substr(2, 2));
    y = ToInt(t.substr(4, 4));
  }
  // A year of more than four digits would wrap inside the calendar to another year.
  if (!d || !m || !y || *y > 9999) return std::nullopt;
  year_month_day ymd{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
  // Needed before the conversion to days, which would carry 30.02.2024 over to 1 March instead of
  // failing.
  if (!ymd.ok()) return std::nullopt;
  auto n = (sys_days{ymd} - kHostEpoch).count();
  // Day 0 stands for no date, so the epoch itself and all days before it cannot be entered.
  if (n <= 0) return std::nullopt;
  return static_cast<int32_t>(n);
}

// A time is hundredths of a second since midnight plus one, which leaves 0 for no time and makes
// midnight 1. For 4530001, 4530000 / 360000 gives 12 and 4530000 / 6000 = 755, modulo 60, gives
// 35: "12:35". Seconds are not shown.
std::string FormatTime(int32_t hostTime) {
  if (hostTime <= 0) return {};
  int32_t cs = hostTime - 1;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", (cs / 360000) % 24, (cs / 6000) % 60);
  return buf;
}

// Takes "9:05", "9:05:30" or four digits such as "0905". Seconds start at 0 so that they may be
// left out, but a second colon with nothing after it is refused.
std::optional<int32_t> ParseTime(std::string_view text) {
  std::string t = Trim(text);
  std::optional<int> h, m, s = 0;
  auto p1 = t.find(':');
  if (p1 != std::string::npos) {
    h = ToInt(std::string_view(t).substr(0, p1));
    auto p2 = t.find(':', p1 + 1);
    m = ToInt(std::string_view(t).substr(p1 + 1, p2 == std::string::npos ? std::string::npos : p2 - p1 - 1));
    if (p2 != std::string::npos) s = ToInt(std::string_view(t).substr(p2 + 1));
  } else if (t.size() == 4 && AllDigits(t)) {
    h = ToInt(t.substr(0, 2));
    m = ToInt(t.substr(2, 2));
  }
  if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
  // The inverse of FormatTime: 12:35 is 4320000 + 210000 + 1 = 4530001.
  return *h * 360000 + *m * 6000 + *s * 100 + 1;
}

std::string FormatAmount(Decimal value, int places) {
  return Picture::Number(0, places).FormatNumber(value);
}

// Returns 0 for anything it does not know, even after valid modifiers. Text of digits alone is a
// raw key code, so "5" is code 5, while "Ctrl+5" means the digit key with Ctrl.
int KeyFromName(std::string_view name) {
  std::string rest = Trim(name);
  if (rest.empty()) return 0;
  if (AllDigits(rest)) return ToInt(rest).value_or(0);
  int mods = 0;
  // Repeats until no prefix matches, so modifiers may come in any order, as in "Shift+Ctrl+A". A
  // prefix counts only when something follows it.
  for (bool again = true; again;) {
    again = false;
    for (auto [mod, prefix] : {std::pair{kCtrl, "CTRL+"}, {kShift, "SHIFT+"}, {kAlt, "ALT+"}}) {
      std::string p = prefix;
      if (rest.size() > p.size() && Upper(rest.substr(0, p.size())) == p) {
        mods |= mod;
        rest = rest.substr(p.size());
        again = true;
      }
    }
  }
  std::string up = Upper(rest);
  if (up == "ALT") return mods | kAlt;
  for (const auto& e : kKeyNames)
    if (Upper(e.name) == up) return mods | e.key;
  for (const auto& e : kKeyAliases)
    if (Upper(e.name) == up) return mods | e.key;
  // The size test leaves a lone "F" to be the letter key further down. Numbers past F24 fall
  // through to 0.
  if (up.size() >= 2 && up[0] == 'F' && AllDigits(up.substr(1))) {
    int n = ToInt(up.substr(1)).value_or(0);
    if (n >= 1 && n <= 24) return mods | FunctionKey(n);
  }
  if (up.size() == 4 && up.substr(0, 3) == "NUM" && std::isdigit(static_cast<unsigned char>(up[3])))
    return mods | (kKeyNum0 + (up[3] - '0'));
  // The text is already in upper case, so "a" and "A" give the same key.
  if (up.size() == 1 && std::isalnum(static_cast<unsigned char>(up[0]))) return mods | up[0];
  return 0;
}

std::string KeyName(int key) {
  std::string out;
  // Alt pressed alone has no base key and would otherwise come out as "Alt+0".
  if (key == kAlt) return "Alt";
  if (key & kCtrl) out += "Ctrl+";
  if (key & kShift) out += "Shift+";
  if (key & kAlt) out += "Alt+";
  // The low eight bits hold the key itself; the modifiers were read from the bits above.
  int base = key & 0xFF;
  for (const auto& e : kKeyNames)
    if (e.key == base) return out + e.name;
  if (base >= kKeyF1 && base < kKeyF1 + 24) return out + "F" + std::to_string(base - kKeyF1 + 1);
  if (base >= kKeyNum0 && base <= kKeyNum0 + 9) return out + "Num" + std::to_string(base - kKeyNum0);
  if ((base >= '0' && base <= '9') || (base >= 'A' && base <= 'Z')) return out + static_cast<char>(base);
  // A code without a name is shown as its number, so the result is never empty.
  return out + std::to_string(base);
}

}  // namespace kv::tk
