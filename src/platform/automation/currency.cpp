/*
 * Implements Currency arithmetic and conversions on the raw count of 1/10,000. Every intermediate
 * result is held in the 128-bit Wide type, so a sum, product or scaled value cannot wrap before
 * CheckedRaw checks it against the int64_t range and raises Overflow (6). Doubles and text both
 * pass through numeric_text's Decimal form and are rounded to four decimals half to even by
 * RawOfDecimal. Products and quotients go through DivideHalfEven, so arithmetic rounds the same
 * way as conversion.
 */
#include "platform/automation/currency.h"

#include <limits>

#include "platform/automation/error.h"
#include "platform/automation/numeric_text.h"

namespace automation {
namespace {

using Wide = internal::Int128;

constexpr Wide kMaxRaw = std::numeric_limits<int64_t>::max();
constexpr Wide kMinRaw = std::numeric_limits<int64_t>::min();

int64_t CheckedRaw(Wide value) {
  if (value > kMaxRaw || value < kMinRaw) RaiseRuntime(kOverflow);
  return static_cast<int64_t>(value);
}

// numerator / denominator rounded half to even; denominator > 0.
Wide DivideHalfEven(Wide numerator, Wide denominator) {
  // Division truncates toward zero, and the remainder's magnitude decides whether to step one
  // further from zero. For example, -25 / 10 gives quotient -2 with twice the remainder equal to
  // the denominator; -2 is even, so it stays -2. -35 / 10 gives -3, which is odd, so it becomes
  // -4.
  Wide quotient = numerator / denominator;
  Wide remainder = numerator % denominator;
  if (remainder < 0) remainder = -remainder;
  Wide twice = remainder * 2;
  bool away = twice > denominator || (twice == denominator && quotient % 2 != 0);
  if (away) quotient += numerator < 0 ? -1 : 1;
  return quotient;
}

// The decimal scaled to 1/10,000 and rounded half to even on its exact digits.
int64_t RawOfDecimal(const internal::Decimal& value) {
  Wide raw = 0;
  // RoundDecimal refuses more than 20 integer digits after scaling, which keeps its Int128
  // accumulation in range; CheckedRaw catches anything still beyond int64_t.
  if (!internal::RoundDecimal(value, 4, raw)) RaiseRuntime(kOverflow);
  return CheckedRaw(raw);
}

}  // namespace

Currency Currency::FromDouble(double value) {
  // The shortest round-trip decimal of the double is used, so 0.1 becomes raw 1000. NaN and
  // infinities give no decimal and raise Overflow.
  auto decimal = internal::DecimalOfDouble(value);
  if (!decimal) RaiseRuntime(kOverflow);
  return FromRaw(RawOfDecimal(*decimal));
}

// For example, FromInt(1) is raw 10000; magnitudes above about 9.22e14 raise Overflow.
Currency Currency::FromInt(int64_t value) { return FromRaw(CheckedRaw(Wide(value) * kScale)); }

Currency Currency::FromString(std::string_view text) {
  auto decimal = internal::ParseNumericText(text);
  if (!decimal) RaiseRuntime(kTypeMismatch);
  return FromRaw(RawOfDecimal(*decimal));
}

double Currency::ToDouble() const {
  // Exact for every count below 2^53; beyond that the nearest double of the decimal.
  internal::Decimal decimal;
  // Raw 15000 becomes digits "15000" with exponent -4, which reads back as 1.5.
  decimal.negative = raw_ < 0;
  // Negating in Wide lets the most negative raw value be negated without overflow.
  Wide magnitude = raw_ < 0 ? -Wide(raw_) : Wide(raw_);
  decimal.digits = std::to_string(static_cast<unsigned long long>(magnitude));
  decimal.exponent = -4;
  return *internal::DoubleOfDecimal(decimal);
}

std::string Currency::ToString() const {
  Wide magnitude = raw_ < 0 ? -Wide(raw_) : Wide(raw_);
  auto whole = static_cast<unsigned long long>(magnitude / kScale);
  auto fraction = static_cast<unsigned>(magnitude % kScale);
  std::string out = raw_ < 0 ? "-" : "";
  out += std::to_string(whole);
  if (fraction != 0) {
    // Raw -15 gives whole 0 and fraction 15, padded to "0015" and printed as "-0.0015"; fraction
    // 5000 is trimmed to "5".
    std::string digits = std::to_string(fraction);
    digits.insert(0, 4 - digits.size(), '0');
    digits.erase(digits.find_last_not_of('0') + 1);
    out += "." + digits;
  }
  return out;
}

Currency Currency::operator+(Currency other) const {
  return FromRaw(CheckedRaw(Wide(raw_) + other.raw_));
}

Currency Currency::operator-(Currency other) const {
  return FromRaw(CheckedRaw(Wide(raw_) - other.raw_));
}

Currency Currency::operator-() const { return FromRaw(CheckedRaw(-Wide(raw_))); }

Currency Currency::operator*(Currency other) const {
  // A product of two counts has eight decimals, so dividing by kScale returns it to four. For
  // example, 0.0001 * 0.5 is 1 * 5000 = 5000, and 5000 / 10000 is exactly a half with even
  // quotient 0, so the result is 0.
  return FromRaw(CheckedRaw(DivideHalfEven(Wide(raw_) * other.raw_, kScale)));
}

Currency Currency::operator/(Currency other) const {
  if (other.raw_ == 0) RaiseRuntime(kDivisionByZero);
  // The dividend is scaled first so the quotient keeps four decimals: 1 / 3 is 100000000 / 30000 =
  // 3333.33..., giving raw 3333.
  Wide numerator = Wide(raw_) * kScale;
  Wide denominator = other.raw_;
  // DivideHalfEven needs a positive denominator, so the sign moves to the numerator.
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  return FromRaw(CheckedRaw(DivideHalfEven(numerator, denominator)));
}

}  // namespace automation
