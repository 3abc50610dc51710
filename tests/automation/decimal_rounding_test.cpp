// Rounding of exact decimals to a number of decimals, in both modes the system needs: half to
// even (automation conversions, the ledger's value checks) and half away from zero (decimal and
// numeric parameters, as SQL Server rounds them).
#include <gtest/gtest.h>

#include <string>

#include "platform/automation/numeric_text.h"

namespace {

using automation::internal::Decimal;
using automation::internal::ParseNumericText;
using automation::internal::RoundedDecimal;
using automation::internal::Rounding;

// The decimal as plain text ("-12.5", "0").
std::string Text(const Decimal& d) {
  if (d.digits.empty()) return "0";
  std::string digits = d.digits;
  if (d.exponent >= 0) return (d.negative ? "-" : "") + digits + std::string(d.exponent, '0');
  const size_t decimals = static_cast<size_t>(-d.exponent);
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  digits.insert(digits.size() - decimals, ".");
  return (d.negative ? "-" : "") + digits;
}

struct Case {
  const char* sValue;
  int iScale;
  const char* sHalfEven;
  const char* sHalfAway;
};

TEST(DecimalRoundingTest, RoundsOnTheExactDigitsInBothModes) {
  const Case cases[] = {
      {"2.5", 0, "2", "3"},                 // a tie: even neighbour or away from zero
      {"3.5", 0, "4", "4"},
      {"-2.5", 0, "-2", "-3"},
      {"0.125", 2, "0.12", "0.13"},
      {"0.12500001", 2, "0.13", "0.13"},    // just above the tie
      {"0.1249999", 2, "0.12", "0.12"},
      {"9.995", 2, "10", "10"},             // the carry runs through every digit
      {"0.004", 2, "0", "0"},               // rounds to zero, and zero has no sign
      {"-0.004", 2, "0", "0"},
      {"0.0005", 3, "0", "0.001"},          // the first kept decimal is 0 (even)
      {"123.4", 2, "123.4", "123.4"},       // fewer decimals than the scale: unchanged
      {"1500", 0, "1500", "1500"},
      {"12345678901234567890.123456789012345", 20, "12345678901234567890.123456789012345",
       "12345678901234567890.123456789012345"},
      {"0.123456785", 8, "0.12345678", "0.12345679"},
  };
  for (const Case& c : cases) {
    const Decimal value = *ParseNumericText(c.sValue);
    EXPECT_EQ(Text(RoundedDecimal(value, c.iScale, Rounding::HalfEven)), c.sHalfEven)
        << c.sValue << " to " << c.iScale;
    EXPECT_EQ(Text(RoundedDecimal(value, c.iScale, Rounding::HalfAwayFromZero)), c.sHalfAway)
        << c.sValue << " to " << c.iScale;
  }
}

}  // namespace
