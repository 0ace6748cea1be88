/*
 * Does fixed-point decimal arithmetic on a 64-bit count of units, kScale of them to one. Products,
 * quotients and roundings are worked out in 128 bits, rounded by DivRound and then checked against
 * the 64-bit range on the way back. The operators and Round throw DecimalOverflow when the result
 * does not fit, while Parse and TryFromDouble return an empty optional. Doubles come in through
 * their 15-digit text and Parse.
 */
#include "common/decimal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kv {
namespace {

constexpr int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Divides rounding half away from zero.
__int128 DivRound(__int128 num, __int128 den) {
  // Moves the sign to the numerator, because the steps below need a positive den and take the
  // rounding direction from num alone.
  if (den < 0) { num = -num; den = -den; }
  __int128 q = num / den;
  __int128 r = num % den;
  if (r < 0) r = -r;
  // -7 / 2 truncates to -3 with a remainder of 1 once its sign is dropped; 2 * 1 >= 2, so the
  // result becomes -4.
  if (2 * r >= den) q += (num < 0) ? -1 : 1;
  return q;
}

// INT64_MIN is left out, so that a stored value can be negated without overflow.
bool InRange(__int128 units) { return units <= INT64_MAX && units >= -static_cast<__int128>(INT64_MAX); }

std::optional<Decimal> FromWide(__int128 units) {
  if (!InRange(units)) return std::nullopt;
  return Decimal::FromUnits(static_cast<int64_t>(units));
}

Decimal FromWideOrThrow(__int128 units) {
  if (!InRange(units)) ThrowDecimalOverflow();
  return Decimal::FromUnits(static_cast<int64_t>(units));
}

// A double in units, or nullopt when it does not fit (2^63 is exact as a double, so the bound
// is tight).
std::optional<Decimal> UnitsOfDouble(double units) {
  constexpr double kBound = 9223372036854775808.0;
  if (!std::isfinite(units) || !(std::fabs(units) < kBound)) return std::nullopt;
  return FromWide(std::llround(units));
}

}  // namespace

DecimalOverflow::DecimalOverflow() : std::overflow_error("decimal value out of range") {}

void ThrowDecimalOverflow() { throw DecimalOverflow(); }

std::optional<Decimal> Decimal::TryFromDouble(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Through a 15-digit text so that 0.1 + 0.2 style noise does not round the wrong way.
  char buf[64];
  // 0.1 + 0.2 becomes the text 0.3. Very large or tiny values come out with an exponent, which
  // Parse also takes.
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return Parse(buf);
}

Decimal Decimal::FromDouble(double value) {
  if (auto d = TryFromDouble(value)) return *d;
  ThrowDecimalOverflow();
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  size_t i = 0;
  auto skipBlanks = [&] { while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i; };
  skipBlanks();
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  __int128 whole = 0;
  __int128 frac = 0;
  int fracDigits = 0;
  bool any = false;
  bool point = false;
  bool roundUp = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (!point) {
        whole = whole * 10 + (c - '0');
        // Checked after each digit, so a long run of digits is refused well before the 128-bit
        // total could overflow.
        if (whole > static_cast<__int128>(INT64_MAX / kScale)) return std::nullopt;
      } else if (fracDigits < kPlaces) {
        frac = frac * 10 + (c - '0');
        ++fracDigits;
      } else if (fracDigits == kPlaces) {
        // The first digit past kPlaces decides the rounding; the digits after it are read but have
        // no effect.
        roundUp = c >= '5';
        ++fracDigits;
      }
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else if (c == ' ' && !point) {
      continue;  // blanks between thousands
    } else if (c == 'e' || c == 'E') {
      // Exponent forms come only from doubles; let strtod handle them.
      std::string s(text);
      char* end = nullptr;
      double v = std::strtod(s.c_str(), &end);
      if (end == s.c_str()) return std::nullopt;
      return UnitsOfDouble(v * kScale);
    } else {
      break;
    }
  }
  skipBlanks();
  if (!any || i != text.size()) return std::nullopt;
  while (fracDigits < kPlaces) { frac *= 10; ++fracDigits; }
  __int128 units = whole * kScale + frac + (roundUp ? 1 : 0);
  return FromWide(negative ? -units : units);
}

double Decimal::ToDouble() const {
  return static_cast<double>(units_) / static_cast<double>(kScale);
}

// Rounded wide, so that the largest value still prints.
std::string Decimal::ToString(int places) const {
  if (places < 0) places = 0;
  if (places > kPlaces) places = kPlaces;
  const int64_t step = Pow10(kPlaces - places);
  // Rounding the whole value before it is split lets a carry reach the whole part: 1.999 at 2
  // places prints 2.00.
  const __int128 r = DivRound(units_, step) * step;
  const __int128 u = r < 0 ? -r : r;
  const int64_t whole = static_cast<int64_t>(u / kScale);
  const int64_t frac = static_cast<int64_t>(u % kScale) / step;
  std::string s = (r < 0 ? "-" : "") + std::to_string(whole);
  if (places > 0) {
    std::string f = std::to_string(frac);
    s += '.' + std::string(places - f.size(), '0') + f;
  }
  return s;
}

std::string Decimal::ToString() const {
  std::string s = ToString(kPlaces);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

Decimal Decimal::Round(int places) const {
  if (places >= kPlaces) return *this;
  if (places < 0) places = 0;
  int64_t step = Pow10(kPlaces - places);
  return FromWideOrThrow(DivRound(units_, step) * step);
}

Decimal Decimal::Truncate(int places) const {
  if (places >= kPlaces) return *this;
  if (places < 0) places = 0;
  int64_t step = Pow10(kPlaces - places);
  // Integer division drops toward zero, so -1.29 at 1 place gives -1.2 and the result cannot leave
  // the range.
  return FromUnits(units_ / step * step);
}

Decimal operator*(Decimal a, Decimal b) {
  // The product carries the scale twice; dividing by kScale once takes the extra one out.
  __int128 p = static_cast<__int128>(a.Units()) * b.Units();
  return FromWideOrThrow(DivRound(p, Decimal::kScale));
}

Decimal operator/(Decimal a, Decimal b) {
  // Division by zero gives zero instead of throwing.
  if (b.Units() == 0) return Decimal();
  __int128 n = static_cast<__int128>(a.Units()) * Decimal::kScale;
  return FromWideOrThrow(DivRound(n, b.Units()));
}

// Multiplies first and rounds once at the end. The scales of b and c cancel out, so no kScale
// factor is needed; a zero c gives zero.
Decimal Decimal::MulDiv(Decimal a, Decimal b, Decimal c) {
  if (c.Units() == 0) return Decimal();
  return FromWideOrThrow(DivRound(static_cast<__int128>(a.Units()) * b.Units(), c.Units()));
}

std::string FormatDecimalComma(Decimal value, int places) {
  std::string s = value.ToString(places);
  if (std::size_t point = s.find('.'); point != std::string::npos) s[point] = ',';
  return s;
}

double RoundAmount(double value) { return Decimal::FromDouble(value).Round(2).ToDouble(); }
double RoundQuantity(double value) { return Decimal::FromDouble(value).Round(4).ToDouble(); }

}  // namespace kv
