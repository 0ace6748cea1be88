/*
 * Defines the host database's scalar functions and its text collation for SQLite, so that a query
 * run on a SQLite connection behaves as it would there. RegisterHostFunctions walks one table and
 * gives the connection each callback by name and argument count. A typical callback answers NULL
 * for a NULL argument, converts the rest through the readers at the top, computes, and sets one
 * result. Those readers set the SQL error themselves and return nullopt, so a caller that gets
 * nullopt must return without setting another result. Dates travel as REAL day numbers and are
 * checked against the DATETIME range before they become calendar values. Apart from the LIKE
 * pattern SQLite caches and the collator held in HostFunctionState, nothing is kept between calls.
 */
#include "platform/host/sql/functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/decimal.h"
#include "common/text.h"
#include "platform/host/sql/datetime.h"
#include "platform/host/sql/unicode.h"
#include "platform/host/sql/values.h"

namespace kv::sql {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// ---- reading arguments ----

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// The view points into memory SQLite owns, so it is for use within the call only; copy it to keep
// it. sqlite3_value_text runs first because it may convert the value, and sqlite3_value_bytes then
// gives the length of that converted text. Taking the length rather than stopping at a NUL keeps
// embedded NUL bytes.
std::string_view RawText(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v)))
           : std::string_view();
}

// The value as the host prints it: numbers in their plain form, texts as they are.
std::string TextOf(sqlite3_value* v) {
  // The type is read before any text access, since asking SQLite for the text of a number would
  // use SQLite's own number format instead of FormatReal.
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return FormatReal(sqlite3_value_double(v));
    case SQLITE_NULL: return {};
    default: return std::string(RawText(v));
  }
}

// isInteger tells which of the two fields counts. Integers are kept apart from reals because a
// double holds them exactly only up to 2^53.
struct Number {
  bool isInteger = false;
  int64_t integer = 0;
  double real = 0;
  double AsDouble() const { return isInteger ? static_cast<double>(integer) : real; }
};

// A number argument; a text converts as the host database converts it, else the call fails.
std::optional<Number> NumberOf(sqlite3_context* ctx, sqlite3_value* v) {
  Number n;
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      n.isInteger = true;
      n.integer = sqlite3_value_int64(v);
      return n;
    case SQLITE_FLOAT:
      n.real = sqlite3_value_double(v);
      return n;
    // NULL would also land here and be read as an empty text, so callers test for NULL before they
    // call.
    default: {
      std::string_view text = RawText(v);
      if (auto p = ParseNumber(text)) {
        n.isInteger = p->isInteger;
        n.integer = p->integer;
        n.real = p->real;
        return n;
      }
      std::string msg = "Conversion failed when converting the varchar value '" + std::string(text) +
                        "' to a number.";
      sqlite3_result_error(ctx, msg.c_str(), -1);
      return std::nullopt;
    }
  }
}

// Reads a number and cuts a real toward zero: 2.7 gives 2 and -2.7 gives -2. On nullopt the error
// is already set.
std::optional<int64_t> IntegerOf(sqlite3_context* ctx, sqlite3_value* v) {
  auto n = NumberOf(ctx, v);
  if (!n) return std::nullopt;
  if (n->isInteger) return n->integer;
  // A real beyond int64 (or NaN) has no integral value; converting it would be undefined.
  double whole = std::trunc(n->real);
  // The test is written as a negated "in range" because every comparison with NaN is false, so NaN
  // ends up in the error branch. The limit 9.2e18 lies just inside the int64 maximum of about
  // 9.223e18.
  if (!(whole >= -9.2e18 && whole <= 9.2e18)) {
    sqlite3_result_error(ctx, "Arithmetic overflow error converting expression to data type bigint.", -1);
    return std::nullopt;
  }
  return static_cast<int64_t>(whole);
}

// ---- the date range, refused in the host database's words

constexpr const char* kNumberOutOfRange = "Arithmetic overflow error converting expression to data type datetime.";
constexpr const char* kTextOutOfRange =
    "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.";
constexpr const char* kAddOutOfRange = "Adding a value to a 'datetime' column caused an overflow.";
constexpr const char* kNotAnInt = "Arithmetic overflow error converting expression to data type int.";
constexpr const char* kDiffOverflow =
    "The datediff function resulted in an overflow. The number of dateparts separating two date/time "
    "instances is too large. Try to use datediff with a less precise datepart.";

// A number as a day number of a DATETIME; nullopt (the error set) outside its range.
std::optional<double> DayInRange(sqlite3_context* ctx, double day, const char* error) {
  // The caller passes the message, so the same check can report a bad number, a bad text or an
  // overflowing addition in fitting words.
  if (InDateRange(day)) return day;
  sqlite3_result_error(ctx, error, -1);
  return std::nullopt;
}

// A date argument as a day number: numbers are day numbers, texts are read as dates.
std::optional<double> DayOf(sqlite3_context* ctx, sqlite3_value* v) {
  int type = sqlite3_value_type(v);
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return DayInRange(ctx, sqlite3_value_double(v), kNumberOutOfRange);
  // Two different failures: a text that reads as a date outside the DATETIME range gets the
  // out-of-range message, while one that cannot be read as a date falls through to the conversion
  // error below.
  if (auto d = ParseDateTime(RawText(v))) return DayInRange(ctx, *d, kTextOutOfRange);
  sqlite3_result_error(ctx, "Conversion failed when converting date and/or time from character string.", -1);
  return std::nullopt;
}

// The number of a date function (dateadd's count), an int of the host database.
std::optional<int32_t> Int32Of(sqlite3_context* ctx, sqlite3_value* v) {
  auto n = NumberOf(ctx, v);
  if (!n) return std::nullopt;
  // Going through double is harmless for the range test: all int32 values are exact in a double,
  // and integers large enough to lose digits are far outside the range anyway. The fraction is cut
  // before the test, so 2147483647.9 is accepted as 2147483647.
  double whole = n->isInteger ? static_cast<double>(n->integer) : std::trunc(n->real);
  if (!(whole >= INT32_MIN && whole <= INT32_MAX)) {
    sqlite3_result_error(ctx, kNotAnInt, -1);
    return std::nullopt;
  }
  return static_cast<int32_t>(whole);
}

// Callers compare the returned canonical name with literals such as "month", so aliases need to be
// known only to CanonicalDatePart.
std::optional<std::string> PartOf(sqlite3_context* ctx, sqlite3_value* v) {
  if (auto p = CanonicalDatePart(RawText(v))) return p;
  std::string msg = "'" + std::string(RawText(v)) + "' is not a recognized date part.";
  sqlite3_result_error(ctx, msg.c_str(), -1);
  return std::nullopt;
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (IsNull(argv[i])) return true;
  return false;
}

void ResultText(sqlite3_context* ctx, const std::string& s) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once; callers pass locals and temporaries that
  // are gone when the callback returns. The explicit length lets a text hold NUL bytes.
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// ---- the host's + ----

void Add(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) {
    sqlite3_result_null(ctx);
    return;
  }
  // Only two texts are joined: '1' + '2' gives '12'. With a number on either side both are added
  // as numbers, so '1' + 2 gives 3, and a text that is no number makes the call fail.
  if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
    std::string s(RawText(argv[0]));
    s += RawText(argv[1]);
    ResultText(ctx, s);
    return;
  }
  auto a = NumberOf(ctx, argv[0]);
  if (!a) return;
  auto b = NumberOf(ctx, argv[1]);
  if (!b) return;
  int64_t sum = 0;
  // The builtin reports overflow instead of wrapping. A sum that does not fit in int64 falls
  // through and is returned as a real.
  if (a->isInteger && b->isInteger && !__builtin_add_overflow(a->integer, b->integer, &sum)) {
    sqlite3_result_int64(ctx, sum);
    return;
  }
  sqlite3_result_double(ctx, a->AsDouble() + b->AsDouble());
}

// A text literal compared with a number or a date converts to the other side's type.
void Coerce(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Argument 0 serves only as the type to match; the result is always argument 1, converted or
  // not. Beside a number, '2024-05-01' becomes 45411, and a blank text becomes day 0.
  int type = sqlite3_value_type(argv[0]);
  if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
    std::string_view text = RawText(argv[1]);
    if (LooksLikeDateText(text)) {
      if (auto day = ParseDateTime(text)) {
        sqlite3_result_double(ctx, *day);
        return;
      }
    }
  }
  // Everything else passes through with its own type, including a text that looks like a date but
  // does not parse, so this function raises no error.
  sqlite3_result_value(ctx, argv[1]);
}

// ---- numbers ----

// round(x, n[, truncate]): half away from zero, exact on the decimal value; with a non-zero
// third argument the digits are cut instead.
void Round(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) {
    sqlite3_result_null(ctx);
    return;
  }
  auto x = NumberOf(ctx, argv[0]);
  if (!x) return;
  int64_t places = 0;
  if (argc > 1) {
    auto p = IntegerOf(ctx, argv[1]);
    if (!p) return;
    places = *p;
  }
  bool truncate = false;
  if (argc > 2) {
    auto f = IntegerOf(ctx, argv[2]);
    if (!f) return;
    truncate = *f != 0;
  }
  // An integer has no decimals to round, and returning it here keeps large values exact.
  if (x->isInteger && places >= 0) {
    sqlite3_result_int64(ctx, x->integer);
    return;
  }
  if (x->isInteger) {
    // 10^18 is the largest power of ten an int64 can hold, so this bound keeps the step loop below
    // from overflowing.
    if (places < -18) {
      sqlite3_result_int64(ctx, 0);
      return;
    }
    int64_t step = 1;
    for (int64_t i = 0; i < -places; ++i) step *= 10;
    // Division and remainder both go toward zero, so r has the sign of x and the correction must
    // step away from zero. For round(1250, -2) the step is 100, q is 12 and r is 50; 2 * 50 >= 100
    // raises q to 13, giving 1300. For -1250 q goes from -12 to -13, giving -1300. Truncation
    // skips the correction and gives 1200.
    int64_t q = x->integer / step;
    int64_t r = x->integer % step;
    if (!truncate && 2 * (r < 0 ? -r : r) >= step) q += x->integer < 0 ? -1 : 1;
    sqlite3_result_int64(ctx, q * step);
    return;
  }
  double v = x->real;
  // Real values of moderate size with a supported number of places go through Decimal, which
  // avoids the binary error of scaling a double. Negative places and large magnitudes take the
  // floating-point way below.
  if (places >= 0 && places <= Decimal::kPlaces && std::fabs(v) < 9e12) {
    Decimal d = Decimal::FromDouble(v);
    d = truncate ? d.Truncate(static_cast<int>(places)) : d.Round(static_cast<int>(places));
    sqlite3_result_double(ctx, d.ToDouble());
    return;
  }
  if (places > 15 || !std::isfinite(v)) {
    sqlite3_result_double(ctx, v);
    return;
  }
  // With negative places the scale is a fraction: for round(1234.0, -2) it is 0.01, so 12.34
  // rounds to 12 and dividing by 0.01 gives 1200. std::round also takes halves away from zero, in
  // line with the integer branch.
  double scale = std::pow(10.0, static_cast<double>(places));
  double scaled = truncate ? std::trunc(v * scale) : std::round(v * scale);
  sqlite3_result_double(ctx, scaled / scale);
}

// kv_decimal(x, scale): a cast to decimal(p, scale).
void DecimalCast(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) {
    sqlite3_result_null(ctx);
    return;
  }
  auto x = NumberOf(ctx, argv[0]);
  if (!x) return;
  // Read straight from SQLite, without the checked conversion, so a NULL scale counts as 0.
  int64_t scale = sqlite3_value_int64(argv[1]);
  if (x->isInteger) {
    sqlite3_result_int64(ctx, x->integer);
    return;
  }
  // A scale or magnitude outside these bounds is not an error; the real is returned unrounded. The
  // precision of the decimal type is not passed in, so it is not checked either.
  if (scale >= 0 && scale <= Decimal::kPlaces && std::fabs(x->real) < 9e12) {
    sqlite3_result_double(ctx, Decimal::FromDouble(x->real).Round(static_cast<int>(scale)).ToDouble());
    return;
  }
  sqlite3_result_double(ctx, x->real);
}

// The rounding step is a template parameter because a SQLite callback is a plain function pointer;
// each instance is a complete callback. Integers skip F and so never pass through a double.
template <double (*F)(double)>
void RoundingFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) {
    sqlite3_result_null(ctx);
    return;
  }
  auto x = NumberOf(ctx, argv[0]);
  if (!x) return;
  if (x->isInteger) sqlite3_result_int64(ctx, x->integer);
  else sqlite3_result_double(ctx, F(x->real));
}

double Floor(double v) { return std::floor(v); }
double Ceil(double v) { return std::ceil(v); }

void Sign(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) {
    sqlite3_result_null(ctx);
    return;
  }
  auto x = NumberOf(ctx, argv[0]);
  if (!x) return;
  double v = x->AsDouble();
  sqlite3_result_int(ctx, v > 0 ? 1 : (v < 0 ? -1 : 0));
}

// str(x[, length[, decimals]]): right-aligned in length (10); "*" * length when the whole
// part does not fit; fewer decimals when only those do not.
void Str(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) {
    sqlite3_result_null(ctx);
    return;
  }
  auto x = NumberOf(ctx, argv[0]);
  if (!x) return;
  int64_t length = 10, decimals = 0;
  if (argc > 1) {
    auto l = IntegerOf(ctx, argv[1]);
    if (!l) return;
    length = *l;
  }
  if (argc > 2) {
    auto d = IntegerOf(ctx, argv[2]);
    if (!d) return;
    decimals = *d;
  }
  // Lengths outside 1 to 8000 and negative decimals give NULL rather than an error.
  if (length <= 0 || length > 8000 || decimals < 0) {
    sqlite3_result_null(ctx);
    return;
  }
  if (decimals > 16) decimals = 16;
  double v = x->AsDouble();
  bool exact = std::fabs(v) < 9e12;
  auto format = [&](int places) {
    if (exact && places <= Decimal::kPlaces) return Decimal::FromDouble(v).ToString(places);
    // Large enough for any double: up to 309 digits before the point, a sign, the point and at
    // most 16 decimals come to 327 characters.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    return std::string(buf);
  };
  int places = static_cast<int>(decimals);
  // While the text is too long, one decimal is dropped and the value is formatted again from v, so
  // no rounding builds on an earlier one. With 123.5, length 5 and 2 decimals, "123.50" has six
  // characters and "123.5" then fits.
  std::string s = format(places);
  while (static_cast<int64_t>(s.size()) > length && places > 0) s = format(--places);
  // Must come before the width test: with length 1 a "-0" would otherwise turn into a star.
  if (s == "-0") s = "0";
  if (static_cast<int64_t>(s.size()) > length) s.assign(static_cast<size_t>(length), '*');
  else s.insert(0, static_cast<size_t>(length) - s.size(), ' ');
  ResultText(ctx, s);
}

// ---- texts ----

void Len(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) {
    sqlite3_result_null(ctx);
    return;
  }
  // A text is measured in place; a number must first be printed, and its length is that of the
  // printed form.
  if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
    sqlite3_result_int64(ctx, static_cast<int64_t>(HostLength(RawText(argv[0]))));
    return;
  }
  sqlite3_result_int64(ctx, static_cast<int64_t>(HostLength(TextOf(argv[0]))));
}

void Upper(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, UpperPl(TextOf(argv[0])));
}

void LowerFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, LowerPl(TextOf(argv[0])));
}

// ascii and char work in the host's code page (1250), as the host database does.
void Ascii(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::string s = TextOf(argv[0]);
  if (IsNull(argv[0]) || s.empty()) return sqlite3_result_null(ctx);
  std::vector<char32_t> cps = CodePoints(s);
  // Only the first character is converted. The empty text has already returned NULL above, so
  // there is one to take.
  std::string cp = ToCp1250(FromCodePoints(cps.data(), cps.data() + 1));
  // A character that yields no byte is reported as 63, the code of '?'. The cast to unsigned char
  // keeps bytes from 128 up from coming out negative.
  sqlite3_result_int(ctx, cp.empty() ? 63 : static_cast<unsigned char>(cp[0]));
}

void Unicode(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::string s = TextOf(argv[0]);
  if (IsNull(argv[0]) || s.empty()) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, static_cast<int64_t>(CodePoints(s)[0]));
}

void Char(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  auto n = IntegerOf(ctx, argv[0]);
  if (!n) return;
  if (*n < 0 || *n > 255) return sqlite3_result_null(ctx);
  char byte = static_cast<char>(*n);
  // Below 128 the code page and UTF-8 agree, so the byte is the text. Higher values need more than
  // one byte in UTF-8 and go through the conversion.
  ResultText(ctx, *n < 128 ? std::string(1, byte) : FromCp1250(std::string_view(&byte, 1)));
}

void CharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::vector<char32_t> find = CodePoints(TextOf(argv[0]));
  std::vector<char32_t> in = CodePoints(TextOf(argv[1]));
  int64_t start = 1;
  if (argc > 2) {
    auto s = IntegerOf(ctx, argv[2]);
    if (!s) return;
    // Positions count from 1; zero and negative starts search from the beginning.
    start = *s < 1 ? 1 : *s;
  }
  if (find.empty()) return sqlite3_result_int(ctx, 0);
  // Case is folded one character for one, so an index in the folded text is also the position in
  // the original.
  for (char32_t& c : find) c = FoldCase(c);
  for (char32_t& c : in) c = FoldCase(c);
  // The result counts from the start of the whole text, not from the start argument: 'b' in 'abcb'
  // from position 3 gives 4. A start past the end never enters the loop and gives 0.
  for (size_t i = static_cast<size_t>(start - 1); i + find.size() <= in.size(); ++i) {
    if (std::equal(find.begin(), find.end(), in.begin() + static_cast<std::ptrdiff_t>(i)))
      return sqlite3_result_int64(ctx, static_cast<int64_t>(i + 1));
  }
  sqlite3_result_int(ctx, 0);
}

// substring(s, start, length) by characters; positions before 1 take part of the length.
void Substring(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  auto start = IntegerOf(ctx, argv[1]);
  if (!start) return;
  // Without a length the text runs to its end, since the minimum with n + 1 below takes over.
  int64_t length = INT64_MAX / 2;
  if (argc > 2) {
    auto l = IntegerOf(ctx, argv[2]);
    if (!l) return;
    length = *l;
  }
  if (length < 0) {
    sqlite3_result_error(ctx, "Invalid length parameter passed to the substring function.", -1);
    return;
  }
  std::vector<char32_t> cps = CodePoints(TextOf(argv[0]));
  int64_t n = static_cast<int64_t>(cps.size());
  // The end is computed from the requested start, not the clamped one, which is how positions
  // before 1 use up length. For substring('abcdef', -1, 4) begin is 1 and end is -1 + 4 = 3,
  // leaving 'ab'.
  int64_t begin = std::max<int64_t>(*start, 1);
  int64_t end = std::min<int64_t>(*start + length, n + 1);  // exclusive
  // Nothing to take gives an empty text, not NULL, for instance when the start lies past the end.
  if (end <= begin) return ResultText(ctx, std::string());
  ResultText(ctx, FromCodePoints(cps.data() + begin - 1, cps.data() + end - 1));
}

// One body for left and right, chosen at compile time. The count is in characters, and one larger
// than the text takes all of it. For right('abc', 2) the copy begins at offset 3 - 2 = 1 and gives
// 'bc'.
template <bool kFromLeft>
void Side(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = IntegerOf(ctx, argv[1]);
  if (!n) return;
  if (*n < 0) {
    sqlite3_result_error(ctx, "Invalid length parameter passed to the left or right function.", -1);
    return;
  }
  std::vector<char32_t> cps = CodePoints(TextOf(argv[0]));
  size_t take = std::min<size_t>(static_cast<size_t>(*n), cps.size());
  const char32_t* b = kFromLeft ? cps.data() : cps.data() + cps.size() - take;
  ResultText(ctx, FromCodePoints(b, b + take));
}

void Reverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  // Reversal works on code points; reversing the bytes would break every letter that takes more
  // than one byte in UTF-8.
  std::vector<char32_t> cps = CodePoints(TextOf(argv[0]));
  std::reverse(cps.begin(), cps.end());
  ResultText(ctx, FromCodePoints(cps.data(), cps.data() + cps.size()));
}

void Space(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  auto n = IntegerOf(ctx, argv[0]);
  if (!n) return;
  if (*n < 0 || *n > 8000) return sqlite3_result_null(ctx);
  ResultText(ctx, std::string(static_cast<size_t>(*n), ' '));
}

void Replicate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = IntegerOf(ctx, argv[1]);
  if (!n) return;
  std::string unit = TextOf(argv[0]);
  if (*n < 0 || static_cast<uint64_t>(*n) * unit.size() > 8000) return sqlite3_result_null(ctx);
  std::string out;
  for (int64_t i = 0; i < *n; ++i) out += unit;
  ResultText(ctx, out);
}

// kv_text(x, length[, style]): a cast to varchar(length); a style formats a day number as a
// date text.
void TextCast(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  int type = sqlite3_value_type(argv[0]);
  std::string s;
  // A style matters only for a number. A text is not parsed as a date here, and a NULL style
  // counts as none; both take the plain conversion below.
  if (argc > 2 && !IsNull(argv[2]) && (type == SQLITE_INTEGER || type == SQLITE_FLOAT)) {
    // This check has to come first, because CivilFromDayNumber silently gives 1900-01-01 for a
    // number outside the range.
    if (!DayInRange(ctx, sqlite3_value_double(argv[0]), kNumberOutOfRange)) return;
    CivilDateTime t = CivilFromDayNumber(sqlite3_value_double(argv[0]));
    char buf[64];
    switch (sqlite3_value_int(argv[2])) {
      // These styles share the date part and differ in how far they go on: 23 stops after the
      // date, 20 and 120 add the time to the second, 21 and 121 add the milliseconds as well.
      case 23: case 120: case 20: case 121: case 21: case 126:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
        s = buf;
        if (sqlite3_value_int(argv[2]) != 23) {
          std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.hour, t.minute, t.second);
          s += buf;
        }
        if (sqlite3_value_int(argv[2]) == 121 || sqlite3_value_int(argv[2]) == 21 || sqlite3_value_int(argv[2]) == 126) {
          std::snprintf(buf, sizeof buf, ".%03d", t.millisecond);
          s += buf;
        }
        break;
      case 102: std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", t.year, t.month, t.day); s = buf; break;
      case 103: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year); s = buf; break;
      case 104: std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.day, t.month, t.year); s = buf; break;
      case 105: std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.day, t.month, t.year); s = buf; break;
      case 108: std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second); s = buf; break;
      case 112: std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day); s = buf; break;
      // An unknown style is no error; it prints the full date and time.
      default: s = FormatDateTime(sqlite3_value_double(argv[0])); break;
    }
  } else {
    s = TextOf(argv[0]);
  }
  // Zero, negative and NULL lengths mean no limit. Otherwise a longer text is cut silently,
  // counted in characters so that no UTF-8 sequence is split.
  int64_t length = sqlite3_value_int64(argv[1]);
  if (length > 0) {
    std::vector<char32_t> cps = CodePoints(s);
    if (static_cast<int64_t>(cps.size()) > length) s = FromCodePoints(cps.data(), cps.data() + length);
  }
  ResultText(ctx, s);
}

// ---- like and the collation ----

struct CompiledLike {
  // pattern and escape are the key of the cached entry; like is usable only for a call where both
  // are equal.
  std::string pattern;
  char32_t escape;
  LikePattern like;
};

// Destructor callback for SQLite's auxiliary data. SQLite knows only a void pointer, so the type
// is restored here to run the real destructor.
void DeleteCompiledLike(void* p) { std::unique_ptr<CompiledLike> owned(static_cast<CompiledLike*>(p)); }

// like(pattern, text[, escape]): SQLite calls it for "text LIKE pattern".
void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  // Zero stands for no escape character; the two-argument form leaves it so.
  char32_t escape = 0;
  if (argc > 2) {
    std::vector<char32_t> e = CodePoints(TextOf(argv[2]));
    if (e.size() != 1) {
      sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      return;
    }
    escape = e[0];
  }
  std::string pattern = TextOf(argv[0]);
  // Slot 0 belongs to the pattern argument: SQLite keeps the entry for as long as that argument
  // stays constant.
  auto* compiled = static_cast<CompiledLike*>(sqlite3_get_auxdata(ctx, 0));
  if (!compiled || compiled->pattern != pattern || compiled->escape != escape) {
    // A constant pattern is compiled once per statement.
    auto owned = std::make_unique<CompiledLike>(CompiledLike{pattern, escape, LikePattern(pattern, escape)});
    // From here SQLite owns the object and may destroy it at once, even before this call returns.
    // The raw pointer must therefore not be reused; asking for the slot again shows whether the
    // object was kept.
    sqlite3_set_auxdata(ctx, 0, owned.release(), DeleteCompiledLike);
    compiled = static_cast<CompiledLike*>(sqlite3_get_auxdata(ctx, 0));
    if (!compiled) {  // SQLite keeps it only for constant arguments
      LikePattern once(pattern, escape);
      sqlite3_result_int(ctx, once.Matches(TextOf(argv[1])) ? 1 : 0);
      return;
    }
  }
  bool match = sqlite3_value_type(argv[1]) == SQLITE_TEXT ? compiled->like.Matches(RawText(argv[1]))
                                                           : compiled->like.Matches(TextOf(argv[1]));
  sqlite3_result_int(ctx, match ? 1 : 0);
}

// Called by SQLite with the collator pointer given at registration. The two texts are not
// NUL-terminated, so their lengths must be used.
int CompareHost(void* collator, int na, const void* a, int nb, const void* b) {
  return static_cast<HostCollator*>(collator)->Compare(
      std::string_view(static_cast<const char*>(a), static_cast<size_t>(na)),
      std::string_view(static_cast<const char*>(b), static_cast<size_t>(nb)));
}

// ---- dates ----

void GetDate(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, NowDayNumber()); }

// Whole milliseconds since 1900-01-01: day 1.5 gives 86'400'000 + 43'200'000 = 129'600'000. Going
// through the calendar value rounds to the millisecond once, so the integer arithmetic of DateDiff
// and DateAdd sees no floating-point residue. The day must already be in range.
int64_t TotalMs(double day) {
  CivilDateTime t = CivilFromDayNumber(day);
  int64_t days = DaysFromCivil(t.year, t.month, t.day);
  return days * kMsPerDay + ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

// Division rounding down, where C++ rounds toward zero. Days before 1900 are negative and need it:
// FloorDiv(-1, 7) is -1, while -1 / 7 is 0 and would merge the weeks on both sides of day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Weeks start on Sunday for datediff(week); 1900-01-01 was a Monday.
int64_t WeekIndex(int64_t day) { return FloorDiv(day + 1, 7); }

void DateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(3, argv)) return sqlite3_result_null(ctx);
  auto part = PartOf(ctx, argv[0]);
  if (!part) return;
  auto a = DayOf(ctx, argv[1]);
  if (!a) return;
  auto b = DayOf(ctx, argv[2]);
  if (!b) return;
  CivilDateTime ta = CivilFromDayNumber(*a), tb = CivilFromDayNumber(*b);
  int64_t msA = TotalMs(*a), msB = TotalMs(*b);
  int64_t r = 0;
  const std::string& p = *part;
  // Each branch numbers the units on both sides and subtracts, so it counts boundaries crossed,
  // not time elapsed. From 2023-12-31 to 2024-01-01 is one year, and from 10:59 to 11:01 is one
  // hour. The result is negative when the second date is earlier.
  if (p == "year") r = tb.year - ta.year;
  else if (p == "quarter") r = (tb.year * 4LL + (tb.month - 1) / 3) - (ta.year * 4LL + (ta.month - 1) / 3);
  else if (p == "month") r = (tb.year * 12LL + tb.month) - (ta.year * 12LL + ta.month);
  else if (p == "day" || p == "dayofyear" || p == "weekday") r = FloorDiv(msB, kMsPerDay) - FloorDiv(msA, kMsPerDay);
  else if (p == "week") r = WeekIndex(FloorDiv(msB, kMsPerDay)) - WeekIndex(FloorDiv(msA, kMsPerDay));
  else if (p == "hour") r = FloorDiv(msB, 3'600'000) - FloorDiv(msA, 3'600'000);
  else if (p == "minute") r = FloorDiv(msB, 60'000) - FloorDiv(msA, 60'000);
  else if (p == "second") r = FloorDiv(msB, 1000) - FloorDiv(msA, 1000);
  else r = msB - msA;
  // The result must fit an int. In milliseconds that limit is reached after a little under 25
  // days.
  if (r < INT32_MIN || r > INT32_MAX) return sqlite3_result_error(ctx, kDiffOverflow, -1);
  sqlite3_result_int64(ctx, r);
}

// The month must be 1 to 12, as it indexes the table. Century years are leap only when divisible
// by 400: 2000 is, 1900 is not.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

void DateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(3, argv)) return sqlite3_result_null(ctx);
  auto part = PartOf(ctx, argv[0]);
  if (!part) return;
  auto count = Int32Of(ctx, argv[1]);
  if (!count) return;
  const int64_t n = *count;  // every product below fits in 64 bits
  auto d = DayOf(ctx, argv[2]);
  if (!d) return;
  const std::string& p = *part;
  // Months differ in length, so these parts are added on the calendar; the others are a fixed
  // number of milliseconds.
  if (p == "year" || p == "quarter" || p == "month") {
    CivilDateTime t = CivilFromDayNumber(*d);
    int64_t months = p == "year" ? n * 12 : (p == "quarter" ? n * 3 : n);
    // Months are counted from year 0 with January as 0. For 2024-01-31 plus one month the index is
    // 24288 + 0 + 1 = 24289, which gives year 2024 and month 1 + 1 = 2; the day is then lowered
    // from 31 to 29.
    int64_t index = t.year * 12LL + (t.month - 1) + months;
    int64_t year = FloorDiv(index, 12);
    // Tested while the year is still 64 bits wide, before it is narrowed to int and used to build
    // a date.
    if (year < 1753 || year > 9999) return sqlite3_result_error(ctx, kAddOutOfRange, -1);
    t.year = static_cast<int>(year);
    t.month = static_cast<int>(index - year * 12) + 1;
    t.day = std::min(t.day, DaysInMonth(t.year, t.month));
    return sqlite3_result_double(ctx, DayNumber(t));
  }
  // Day is the default unit, so the day-like parts that are not named below all add whole days.
  int64_t unit = kMsPerDay;
  if (p == "week") unit = 7 * kMsPerDay;
  else if (p == "hour") unit = 3'600'000;
  else if (p == "minute") unit = 60'000;
  else if (p == "second") unit = 1000;
  else if (p == "millisecond") unit = 1;
  int64_t ms = TotalMs(*d) + n * unit;
  // The sum is checked before it is returned. Totals within the DATETIME range stay far below
  // 2^53, so turning them into a double loses nothing.
  auto day = DayInRange(ctx, static_cast<double>(ms) / static_cast<double>(kMsPerDay), kAddOutOfRange);
  if (day) sqlite3_result_double(ctx, *day);
}

// datepart with Monday as the first day of the week (the host database's Polish setting).
void DatePart(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(2, argv)) return sqlite3_result_null(ctx);
  auto part = PartOf(ctx, argv[0]);
  if (!part) return;
  auto d = DayOf(ctx, argv[1]);
  if (!d) return;
  CivilDateTime t = CivilFromDayNumber(*d);
  int64_t day = DaysFromCivil(t.year, t.month, t.day);
  int64_t dayOfYear = day - DaysFromCivil(t.year, 1, 1) + 1;
  // FloorDiv keeps the remainder between 0 and 6 for days before 1900 too: day -1, a Sunday, gives
  // -1 + 7 + 1 = 7.
  int64_t weekday = day - FloorDiv(day, 7) * 7 + 1;  // day 0 was a Monday
  const std::string& p = *part;
  int64_t r = 0;
  if (p == "year") r = t.year;
  else if (p == "quarter") r = (t.month - 1) / 3 + 1;
  else if (p == "month") r = t.month;
  else if (p == "dayofyear") r = dayOfYear;
  else if (p == "day") r = t.day;
  else if (p == "weekday") r = weekday;
  else if (p == "week") {
    // Week 1 is the one holding January 1, however short, and a new week begins each Monday.
    // 2023-01-01 was a Sunday, so jan1Weekday is 6: January 1 gives (0 + 6) / 7 + 1 = 1 and
    // January 2 gives (1 + 6) / 7 + 1 = 2.
    int64_t jan1 = DaysFromCivil(t.year, 1, 1);
    int64_t jan1Weekday = jan1 - FloorDiv(jan1, 7) * 7;  // Monday 0
    r = (dayOfYear - 1 + jan1Weekday) / 7 + 1;
  } else if (p == "hour") r = t.hour;
  else if (p == "minute") r = t.minute;
  else if (p == "second") r = t.second;
  else r = t.millisecond;
  sqlite3_result_int64(ctx, r);
}

// kField selects the part: 0 the year, 1 the month, anything else the day.
template <int kField>
void DateField(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  auto d = DayOf(ctx, argv[0]);
  if (!d) return;
  CivilDateTime t = CivilFromDayNumber(*d);
  sqlite3_result_int(ctx, kField == 0 ? t.year : (kField == 1 ? t.month : t.day));
}

void DateTimeCast(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  if (auto d = DayOf(ctx, argv[0])) sqlite3_result_double(ctx, *d);
}

void DateCast(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  // floor, not truncation, drops the time of day: -0.25 is 18:00 on 1899-12-31 and must become -1,
  // where cutting toward zero would move it to the next day.
  if (auto d = DayOf(ctx, argv[0])) sqlite3_result_double(ctx, std::floor(*d));
}

// ---- registration ----

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

// One row per name and argument count, because SQLite picks the callback by both; a function with
// optional arguments has several rows with the same callback. deterministic may be true only if
// equal arguments always give equal results, since SQLite may then reuse one.
struct Registration {
  const char* name;
  int argc;
  Function function;
  bool deterministic;
};

// Names SQLite already has, such as round, upper and like, replace the built-in for the listed
// argument counts on this connection. getdate reads the clock and so must stay non-deterministic.
const Registration kFunctions[] = {
    {"kv_add", 2, Add, true},
    {"kv_coerce", 2, Coerce, true},
    {"kv_decimal", 2, DecimalCast, true},
    {"kv_text", 2, TextCast, true},
    {"kv_text", 3, TextCast, true},
    {"kv_datetime", 1, DateTimeCast, true},
    {"kv_date", 1, DateCast, true},
    {"kv_left", 2, Side<true>, true},
    {"kv_right", 2, Side<false>, true},
    {"kv_reverse", 1, Reverse, true},
    {"round", 1, Round, true},
    {"round", 2, Round, true},
    {"round", 3, Round, true},
    {"floor", 1, RoundingFunction<Floor>, true},
    {"ceiling", 1, RoundingFunction<Ceil>, true},
    {"sign", 1, Sign, true},
    {"str", 1, Str, true},
    {"str", 2, Str, true},
    {"str", 3, Str, true},
    {"len", 1, Len, true},
    {"upper", 1, Upper, true},
    {"lower", 1, LowerFunction, true},
    {"ascii", 1, Ascii, true},
    {"unicode", 1, Unicode, true},
    {"char", 1, Char, true},
    {"charindex", 2, CharIndex, true},
    {"charindex", 3, CharIndex, true},
    {"substring", 2, Substring, true},
    {"substring", 3, Substring, true},
    {"left", 2, Side<true>, true},
    {"right", 2, Side<false>, true},
    {"space", 1, Space, true},
    {"replicate", 2, Replicate, true},
    {"like", 2, Like, true},
    {"like", 3, Like, true},
    {"getdate", 0, GetDate, false},
    {"datediff", 3, DateDiff, true},
    {"dateadd", 3, DateAdd, true},
    {"datepart", 2, DatePart, true},
    {"year", 1, DateField<0>, true},
    {"month", 1, DateField<1>, true},
    {"day", 1, DateField<2>, true},
};

}  // namespace

// Call it once for each connection, before preparing statements that use these names. It returns
// false at the first failure, and functions registered up to then stay registered.
bool RegisterHostFunctions(sqlite3* db, HostFunctionState& state) {
  for (const Registration& r : kFunctions) {
    int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (r.deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db, r.name, r.argc, flags, nullptr, r.function, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
      return false;
  }
  // An existing collator is kept, so a repeated call with the same state does not invalidate the
  // pointer an earlier registration handed to SQLite.
  if (!state.collator) state.collator = std::make_unique<HostCollator>();
  if (!state.collator->Valid()) return false;
  // SQLite stores the bare collator pointer and gets no destructor for it. The state keeps
  // ownership and must outlive every use of the collation on this connection.
  return sqlite3_create_collation_v2(db, "KVHOST", SQLITE_UTF8, state.collator.get(), CompareHost,
                                     nullptr) == SQLITE_OK;
}

}  // namespace kv::sql
