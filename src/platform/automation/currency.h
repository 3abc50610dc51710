// Currency: a signed 64-bit count of 1/10,000, the automation currency type.
//
// Conversions from double or text round half to even to four decimals and raise Overflow (6)
// out of range; text that is not a number raises Type mismatch (13). Addition and subtraction
// are exact (overflow raises 6). The text form has at most four decimals, no trailing zeros,
// a point as separator and no grouping ("1.5", "-0.0001", "12").
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace automation {

class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;
  static constexpr Currency FromRaw(int64_t raw) { Currency c; c.raw_ = raw; return c; }
  static Currency FromDouble(double value);
  static Currency FromInt(int64_t value);
  static Currency FromString(std::string_view text);

  constexpr int64_t Raw() const { return raw_; }
  double ToDouble() const;
  std::string ToString() const;

  Currency operator+(Currency other) const;
  Currency operator-(Currency other) const;
  Currency operator-() const;
  Currency& operator+=(Currency other) { return *this = *this + other; }
  Currency& operator-=(Currency other) { return *this = *this - other; }
  // Product and quotient rounded half to even to four decimals.
  Currency operator*(Currency other) const;
  Currency operator/(Currency other) const;

  constexpr auto operator<=>(const Currency&) const = default;

 private:
  int64_t raw_ = 0;
};

}  // namespace automation
