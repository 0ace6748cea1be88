#pragma once
// Exact decimal for money and quantities: a 64-bit count of 10^-6, rounded half away from
// zero as the host's database rounds. Enough for amounts and quantities of a receipt; a value
// beyond its range (about ±9 223 372 036 854,775807) is never wrapped: Parse and TryFromDouble
// answer nullopt, every other conversion and operation throws DecimalOverflow.
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/export.h"

namespace kv {

// A result beyond the decimal's range, or a double that is not finite.
class KV_EXPORT DecimalOverflow : public std::overflow_error {
 public:
  DecimalOverflow();
};

[[noreturn]] KV_EXPORT void ThrowDecimalOverflow();

class KV_EXPORT Decimal {
 public:
  static constexpr int kPlaces = 6;
  static constexpr int64_t kScale = 1'000'000;

  constexpr Decimal() = default;
  static constexpr Decimal Max() { return FromUnits(INT64_MAX); }
  static constexpr Decimal Min() { return FromUnits(-INT64_MAX); }

  constexpr explicit Decimal(int64_t whole) {
    if (__builtin_mul_overflow(whole, kScale, &units_) || units_ == INT64_MIN) ThrowDecimalOverflow();
  }
  static constexpr Decimal FromUnits(int64_t units) { Decimal d; d.units_ = units; return d; }
  // From a double, rounded half away from zero to 6 places (the stored REAL values); throws
  // for a value beyond the range or not finite.
  static Decimal FromDouble(double value);
  // The same, nullopt instead of the throw.
  static std::optional<Decimal> TryFromDouble(double value);
  // From text: "12.5", "-0,25", "1 234,50"; nullopt when it is no number or beyond the range.
  static std::optional<Decimal> Parse(std::string_view text);

  constexpr int64_t Units() const { return units_; }
  double ToDouble() const;
  // Plain decimal form with the given places (dot as separator): a literal for SQL.
  std::string ToString(int places) const;
  // Shortest plain form: "12.5", "3", "-0.25".
  std::string ToString() const;

  Decimal Round(int places) const;  // half away from zero
  Decimal Truncate(int places) const;
  Decimal Abs() const { return units_ < 0 ? -*this : *this; }

  // Every operation throws DecimalOverflow rather than wrap. INT64_MIN is kept out of the
  // range so that negation and Abs always hold.
  friend constexpr Decimal operator+(Decimal a, Decimal b) {
    int64_t r = 0;
    const bool overflowed = __builtin_add_overflow(a.units_, b.units_, &r);
    return Checked(overflowed, r);
  }
  friend constexpr Decimal operator-(Decimal a, Decimal b) {
    int64_t r = 0;
    const bool overflowed = __builtin_sub_overflow(a.units_, b.units_, &r);
    return Checked(overflowed, r);
  }
  friend constexpr Decimal operator-(Decimal a) { return Decimal() - a; }
  // Products and quotients are rounded half away from zero to 6 places.
  friend KV_EXPORT Decimal operator*(Decimal a, Decimal b);
  friend KV_EXPORT Decimal operator/(Decimal a, Decimal b);  // b == 0 gives 0
  // a × b / c with the product held exactly, so only the result must fit (a share of an amount:
  // the tax in a gross value); c == 0 gives 0.
  static Decimal MulDiv(Decimal a, Decimal b, Decimal c);
  Decimal& operator+=(Decimal b) { return *this = *this + b; }
  Decimal& operator-=(Decimal b) { return *this = *this - b; }
  friend constexpr auto operator<=>(Decimal a, Decimal b) = default;
  friend constexpr bool operator==(Decimal a, Decimal b) = default;

 private:
  static constexpr Decimal Checked(bool overflowed, int64_t units) {
    if (overflowed || units == INT64_MIN) ThrowDecimalOverflow();
    return FromUnits(units);
  }

  int64_t units_ = 0;
};

// The value rounded half away from zero to the places, with a decimal comma and no
// grouping: "12,50", "-0,25", "3" with no places. The form the system prints and shows.
KV_EXPORT std::string FormatDecimalComma(Decimal value, int places);

// Rounds a double as the records want it: amounts to 0.01, quantities to 0.0001. Throws
// DecimalOverflow beyond the decimal's range.
KV_EXPORT double RoundAmount(double value);
KV_EXPORT double RoundQuantity(double value);

}  // namespace kv
