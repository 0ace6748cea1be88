/*
 * Converts dates between texts, calendar fields and day numbers, which are doubles counting days
 * from 1900-01-01 with the time of day as the fraction. Parsing fills a CivilDateTime, checks its
 * ranges and hands it to DayNumber; formatting goes the other way through CivilFromDayNumber. Both
 * directions rest on a pair of integer conversions that count from 1970 and are shifted by
 * kEpoch1900. Times are kept to the millisecond.
 */
#include "platform/host/sql/datetime.h"

#include <cctype>
#include <cstring>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

#include "platform/host/sql/values.h"

namespace kv::sql {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Days from 1970-01-01 (H. Hinnant's civil-from-days algorithms).
int64_t DaysFromCivil1970(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day comes last in its year and the month lengths
  // before it follow one formula.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 and February month 11. For 1900-01-01 the year is 1899 and doy is (153 * 10 +
  // 2) / 5 + 0 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years. 1900-01-01 gives 4 * 146097 + 109513 - 719468 =
  // -25567.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil1970: -25567 gives era 4, doe 109513, yoe 299, doy 306 and mp 10,
// which is January 1; the last line adds 1 to the year for January and February.
void CivilFromDays1970(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

const int64_t kEpoch1900 = DaysFromCivil1970(1900, 1, 1);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly n digits at pos.
bool Digits(std::string_view s, size_t& pos, size_t n, int& value) {
  // On failure neither pos nor value is changed.
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!IsDigit(s[pos + i])) return false;
    v = v * 10 + (s[pos + i] - '0');
  }
  pos += n;
  value = v;
  return true;
}

// Reads 1 to max digits at pos.
bool SomeDigits(std::string_view s, size_t& pos, size_t max, int& value) {
  size_t start = pos;
  int v = 0;
  while (pos < s.size() && pos - start < max && IsDigit(s[pos])) v = v * 10 + (s[pos++] - '0');
  // Written even when no digit was read, so callers go by the result. Limits of up to 9 digits
  // keep v within an int.
  value = v;
  return pos > start;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month must already be 1 to 12, as it indexes the table.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Hours and minutes are required, seconds and their fraction optional. On failure pos and t may be
// partly changed; ParseDateTime then discards both.
bool ParseTime(std::string_view s, size_t& pos, CivilDateTime& t) {
  if (!SomeDigits(s, pos, 2, t.hour)) return false;
  if (pos >= s.size() || s[pos] != ':') return false;
  ++pos;
  if (!SomeDigits(s, pos, 2, t.minute)) return false;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!SomeDigits(s, pos, 2, t.second)) return false;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      size_t start = pos;
      int frac = 0;
      if (!SomeDigits(s, pos, 9, frac)) return false;
      size_t n = pos - start;
      // Scales the fraction to three digits: ".5" becomes 500, while ".1239" is cut to 123, not
      // rounded.
      while (n < 3) { frac *= 10; ++n; }
      while (n > 3) { frac /= 10; --n; }
      t.millisecond = frac;
    }
  }
  return t.hour < 24 && t.minute < 60 && t.second < 60;
}

}  // namespace

int64_t DaysFromCivil(int year, int month, int day) {
  return DaysFromCivil1970(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch1900;
}

double DayNumber(const CivilDateTime& t) {
  // The time counts forward from midnight even before 1900: 1899-12-31 06:00 is -1 + 0.25 = -0.75.
  int64_t ms = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  return static_cast<double>(DaysFromCivil(t.year, t.month, t.day)) +
         static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

bool InDateRange(double dayNumber) {
  // Also false for NaN.
  return dayNumber >= kFirstDayNumber && dayNumber <= kLastDayNumber;
}

CivilDateTime CivilFromDayNumber(double dayNumber) {
  CivilDateTime t;
  // Out of range or NaN gives the default fields; this also keeps the cast below defined.
  if (!InDateRange(dayNumber)) return t;
  // floor, not truncation, so that -0.75 splits into day -1 and 0.25, which is 06:00.
  double whole = std::floor(dayNumber);
  int64_t days = static_cast<int64_t>(whole);
  int64_t ms = std::llround((dayNumber - whole) * static_cast<double>(kMsPerDay));
  // Rounding can reach a full day: 1.999999999999 becomes day 2 at 00:00:00.000 instead of hour
  // 24.
  if (ms >= kMsPerDay) { ++days; ms -= kMsPerDay; }
  CivilFromDays1970(days + kEpoch1900, t.year, t.month, t.day);
  t.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  t.second = static_cast<int>(ms % 60);
  ms /= 60;
  t.minute = static_cast<int>(ms % 60);
  t.hour = static_cast<int>(ms / 60);
  return t;
}

std::string_view FormatDateTime(double dayNumber, char* buf) {
  // A number that is no date in range is printed as a plain number. The caller's buffer must suit
  // both forms and outlive the returned view.
  if (!InDateRange(dayNumber)) return FormatReal(dayNumber, buf);
  CivilDateTime t = CivilFromDayNumber(dayNumber);
  // By hand: this runs for every date of every row read.
  std::memcpy(buf, "0000-00-00 00:00:00.000", 23);
  auto put = [buf](int pos, int digits, int value) {
    // Fills from the right and leaves the template's separators alone; unused places become zeros,
    // so month 3 prints as 03.
    for (int i = digits - 1; i >= 0; --i) {
      buf[pos + i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
  };
  put(0, 4, t.year);
  put(5, 2, t.month);
  put(8, 2, t.day);
  put(11, 2, t.hour);
  put(14, 2, t.minute);
  put(17, 2, t.second);
  put(20, 3, t.millisecond);
  return {buf, 23};
}

void FormatDateTime(double dayNumber, std::string& out) {
  char buf[kNumberChars];
  out = FormatDateTime(dayNumber, buf);
}

std::string FormatDateTime(double dayNumber) {
  std::string s;
  FormatDateTime(dayNumber, s);
  return s;
}

std::optional<double> ParseDateTime(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // A blank text is day 0, 1900-01-01, as the host database reads ''.
  if (text.empty()) return 0.0;
  CivilDateTime t;
  size_t pos = 0;
  // Four leading digits mean year first, as in 2024-3-5 or 20240305; anything else must be day
  // first, as in 5.3.2024.
  if (text.size() >= 8 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) &&
      IsDigit(text[3])) {
    if (!Digits(text, pos, 4, t.year)) return std::nullopt;
    if (pos < text.size() && text[pos] == '-') {
      ++pos;
      if (!SomeDigits(text, pos, 2, t.month) || pos >= text.size() || text[pos] != '-') return std::nullopt;
      ++pos;
      if (!SomeDigits(text, pos, 2, t.day)) return std::nullopt;
    } else if (!Digits(text, pos, 2, t.month) || !Digits(text, pos, 2, t.day)) {
      return std::nullopt;
    }
  } else {
    if (!SomeDigits(text, pos, 2, t.day) || pos >= text.size() || text[pos] != '.') return std::nullopt;
    ++pos;
    if (!SomeDigits(text, pos, 2, t.month) || pos >= text.size() || text[pos] != '.') return std::nullopt;
    ++pos;
    if (!Digits(text, pos, 4, t.year)) return std::nullopt;
  }
  // The month is tested before DaysInMonth uses it as an index.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return std::nullopt;
  if (pos < text.size()) {
    if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) ++pos;
    // Nothing may follow the time.
    if (!ParseTime(text, pos, t) || pos != text.size()) return std::nullopt;
  }
  return DayNumber(t);
}

// Tests only the beginning, a year and month with their dashes, without ranges: "2024-13-x" passes
// here though ParseDateTime refuses it. Blank text counts as a date; day-first and undashed dates
// do not.
bool LooksLikeDateText(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos == text.size()) return true;
  int v = 0;
  if (!Digits(text, pos, 4, v) || pos >= text.size() || text[pos] != '-') return false;
  ++pos;
  return SomeDigits(text, pos, 2, v) && pos < text.size() && text[pos] == '-';
}

// Letter case is ignored. Note the short forms: "y" is dayofyear, "m" is month, and minutes are
// "mi" or "n".
std::optional<std::string> CanonicalDatePart(std::string_view word) {
  static const std::pair<const char*, const char*> kParts[] = {
      {"year", "year"}, {"yy", "year"}, {"yyyy", "year"}, {"quarter", "quarter"},
      {"qq", "quarter"}, {"q", "quarter"}, {"month", "month"}, {"mm", "month"},
      {"m", "month"}, {"dayofyear", "dayofyear"}, {"dy", "dayofyear"}, {"y", "dayofyear"},
      {"day", "day"}, {"dd", "day"}, {"d", "day"}, {"week", "week"}, {"wk", "week"},
      {"ww", "week"}, {"weekday", "weekday"}, {"dw", "weekday"}, {"hour", "hour"},
      {"hh", "hour"}, {"minute", "minute"}, {"mi", "minute"}, {"n", "minute"},
      {"second", "second"}, {"ss", "second"}, {"s", "second"}, {"millisecond", "millisecond"},
      {"ms", "millisecond"}};
  for (const auto& [alias, name] : kParts) {
    std::string_view a(alias);
    if (a.size() != word.size()) continue;
    bool same = true;
    for (size_t i = 0; i < a.size() && same; ++i)
      same = a[i] == static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
    if (same) return std::string(name);
  }
  return std::nullopt;
}

double NowDayNumber() {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  // Local time, written to the caller's own tm; localtime would share one buffer between threads.
  // The milliseconds come from the same clock reading, so they belong to these seconds.
  localtime_r(&secs, &local);
  CivilDateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.millisecond = static_cast<int>(ms % 1000);
  return DayNumber(t);
}

}  // namespace kv::sql
