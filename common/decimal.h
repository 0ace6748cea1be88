#pragma once
// Exact decimal for money and quantities: a 64-bit count of 10^-6, rounded half away from
// zero as the host's database rounds. Enough for amounts and quantities of a receipt.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/export.h"

namespace kv {

class KV_EXPORT Decimal {
 public:
  static constexpr int kPlaces = 6;
  static constexpr int64_t kScale = 1'000'000;

  constexpr Decimal() = default;
  constexpr explicit Decimal(int64_t whole) : units_(whole * kScale) {}
  static constexpr Decimal FromUnits(int64_t units) { Decimal d; d.units_ = units; return d; }
  // From a double, rounded half away from zero to 6 places (the stored REAL values).
  static Decimal FromDouble(double value);
  // From text: "12.5", "-0,25", "1 234,50"; nullopt when it is no number.
  static std::optional<Decimal> Parse(std::string_view text);

  constexpr int64_t Units() const { return units_; }
  double ToDouble() const;
  // Plain decimal form with the given places (dot as separator): a literal for SQL.
  std::string ToString(int places) const;
  // Shortest plain form: "12.5", "3", "-0.25".
  std::string ToString() const;

  Decimal Round(int places) const;  // half away from zero
  Decimal Truncate(int places) const;
  Decimal Abs() const { return units_ < 0 ? FromUnits(-units_) : *this; }

  friend constexpr Decimal operator+(Decimal a, Decimal b) { return FromUnits(a.units_ + b.units_); }
  friend constexpr Decimal operator-(Decimal a, Decimal b) { return FromUnits(a.units_ - b.units_); }
  friend constexpr Decimal operator-(Decimal a) { return FromUnits(-a.units_); }
  // Products and quotients are rounded half away from zero to 6 places.
  friend KV_EXPORT Decimal operator*(Decimal a, Decimal b);
  friend KV_EXPORT Decimal operator/(Decimal a, Decimal b);  // b == 0 gives 0
  Decimal& operator+=(Decimal b) { units_ += b.units_; return *this; }
  Decimal& operator-=(Decimal b) { units_ -= b.units_; return *this; }
  friend constexpr auto operator<=>(Decimal a, Decimal b) = default;
  friend constexpr bool operator==(Decimal a, Decimal b) = default;

 private:
  int64_t units_ = 0;
};

// The value rounded half away from zero to the places, with a decimal comma and no
// grouping: "12,50", "-0,25", "3" with no places. The form the system prints and shows.
KV_EXPORT std::string FormatDecimalComma(Decimal value, int places);

// Rounds a double as the records want it: amounts to 0.01, quantities to 0.0001.
KV_EXPORT double RoundAmount(double value);
KV_EXPORT double RoundQuantity(double value);

}  // namespace kv
