#pragma once
// The host database's day numbers: REAL days since 1900-01-01 (day 0), the fraction the time
// of day. Converted to and from calendar values and the texts the database prints and reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/export.h"

namespace kv::sql {

struct CivilDateTime {
  int year = 1900, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Whole days since 1900-01-01 of a calendar date (negative before it).
KV_EXPORT int64_t DaysFromCivil(int year, int month, int day);
KV_EXPORT double DayNumber(const CivilDateTime& t);

// The day numbers a DATETIME of the host database holds: 1753-01-01 00:00:00.000 (-53690) to
// 9999-12-31 23:59:59.999. Whatever turns a number into a date checks this first.
inline constexpr double kFirstDayNumber = -53690;
inline constexpr double kLastDayNumber = 2958463 + 86'399'999.0 / 86'400'000.0;
KV_EXPORT bool InDateRange(double dayNumber);

// Rounded to the millisecond. Outside the range above it gives 1900-01-01.
KV_EXPORT CivilDateTime CivilFromDayNumber(double dayNumber);

// "yyyy-mm-dd hh:mm:ss.fff", as the database prints a DATETIME; a number outside the range
// (which the host database never holds) is written as the number it is.
KV_EXPORT std::string FormatDateTime(double dayNumber);
KV_EXPORT void FormatDateTime(double dayNumber, std::string& out);
// The same into a buffer of kNumberChars (values.h); the text lives in buf.
KV_EXPORT std::string_view FormatDateTime(double dayNumber, char* buf);

// Reads the date texts the database accepts: "yyyy-mm-dd", "yyyymmdd", "dd.mm.yyyy", each
// with an optional time "hh:mm[:ss[.fff]]" after a blank or a 'T'. An empty or blank text is
// day 0, as the database converts it.
KV_EXPORT std::optional<double> ParseDateTime(std::string_view text);
// True for a text that reads as a date with dashes ("2024-05-01 ...") or is blank: the texts a
// comparison with a date must convert.
KV_EXPORT bool LooksLikeDateText(std::string_view text);

// The canonical name of a date part as datediff, dateadd and datepart take it ("dd" → "day",
// "mi" → "minute"); nullopt for a word that names none.
KV_EXPORT std::optional<std::string> CanonicalDatePart(std::string_view word);

// Day number of now, local time, to the millisecond.
KV_EXPORT double NowDayNumber();

}  // namespace kv::sql
