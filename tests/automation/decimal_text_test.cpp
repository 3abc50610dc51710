// Reading decimal text in the three syntaxes the system uses (automation conversions, the SQL
// engine, the ADO layer's decimal parameters), and scaling an exact decimal to an integer at a
// scale: rounding in both modes and the digit limit.
#include <gtest/gtest.h>

#include <string>

#include "platform/automation/numeric_text.h"

namespace {

using automation::internal::Decimal;
using automation::internal::Int128;
using automation::internal::kAutomationNumbers;
using automation::internal::kPlainDecimals;
using automation::internal::kSqlNumbers;
using automation::internal::NumericSyntax;
using automation::internal::ParseDecimalText;
using automation::internal::Rounding;
using automation::internal::ScaledDecimal;

// The text as `syntax` reads it, in the form digits "e" exponent ("-125e-1", "0"), or "refused".
std::string Read(const std::string& text, const NumericSyntax& syntax) {
  const auto d = ParseDecimalText(text, syntax);
  if (!d) return "refused";
  if (d->digits.empty()) return "0";
  return (d->negative ? "-" : "") + d->digits + "e" + std::to_string(d->exponent);
}

std::string Text(Int128 value) {
  if (value == 0) return "0";
  const bool negative = value < 0;
  std::string digits;
  for (; value != 0; value /= 10) {
    const int digit = static_cast<int>(value % 10);
    digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
  }
  return negative ? "-" + digits : digits;
}

struct SyntaxCase {
  const char* sText;
  const char* sAutomation;  // kAutomationNumbers
  const char* sSql;         // kSqlNumbers
  const char* sPlain;       // kPlainDecimals
};

TEST(DecimalTextTest, EachSyntaxAcceptsItsOwnForms) {
  const SyntaxCase cases[] = {
      {"12.5", "125e-1", "125e-1", "125e-1"},
      {"-12.50", "-125e-1", "-125e-1", "-125e-1"},
      {"+7", "7e0", "7e0", "7e0"},
      {"  7 ", "7e0", "7e0", "7e0"},
      {"\t7\t", "7e0", "7e0", "refused"},    // tabs are blanks except for parameters
      {"007.0300", "703e-2", "703e-2", "703e-2"},
      {"5.", "5e0", "5e0", "5e0"},
      {".5", "5e-1", "5e-1", "5e-1"},
      {"-0", "0", "0", "0"},                   // zero has no sign
      {"1500", "15e2", "15e2", "15e2"},
      {"1e3", "1e3", "1e3", "refused"},       // exponents: not for parameters
      {"2.5E-2", "25e-3", "25e-3", "refused"},
      {"1E+2", "1e2", "1e2", "refused"},
      {"1e-400", "1e-400", "1e-400", "refused"},
      {"1d2", "1e2", "refused", "refused"},   // the automation forms only
      {"&H1F", "31e0", "refused", "refused"},
      {"&o17", "15e0", "refused", "refused"},
      {"&HFFFFFFFFFFFFFFFF", "18446744073709551615e0", "refused", "refused"},
      {"&H10000000000000000", "refused", "refused", "refused"},
      {"&H", "refused", "refused", "refused"},
      {"", "refused", "refused", "refused"},
      {"   ", "refused", "refused", "refused"},
      {".", "refused", "refused", "refused"},
      {"-", "refused", "refused", "refused"},
      {"--1", "refused", "refused", "refused"},
      {"1.2.3", "refused", "refused", "refused"},
      {"1 2", "refused", "refused", "refused"},
      {"1,5", "refused", "refused", "refused"},
      {"12a", "refused", "refused", "refused"},
      {"0x10", "refused", "refused", "refused"},
      {"e5", "refused", "refused", "refused"},
      {"1e", "refused", "refused", "refused"},
      {"1e+", "refused", "refused", "refused"},
      {"1e+-5", "refused", "refused", "refused"},
      {"1e5.5", "refused", "refused", "refused"},
  };
  for (const SyntaxCase& c : cases) {
    EXPECT_EQ(Read(c.sText, kAutomationNumbers), c.sAutomation) << '"' << c.sText << '"';
    EXPECT_EQ(Read(c.sText, kSqlNumbers), c.sSql) << '"' << c.sText << '"';
    EXPECT_EQ(Read(c.sText, kPlainDecimals), c.sPlain) << '"' << c.sText << '"';
  }
}

struct ScaleCase {
  const char* sValue;
  int iScale;
  int iMaxDigits;
  const char* sHalfEven;  // "overflow" when beyond the digits
  const char* sHalfAway;
};

TEST(DecimalTextTest, ScalesOnTheExactDigitsWithinTheDigitLimit) {
  const ScaleCase cases[] = {
      {"2.5", 0, 38, "2", "3"},                      // a tie: even neighbour or away from zero
      {"3.5", 0, 38, "4", "4"},
      {"-2.5", 0, 38, "-2", "-3"},
      {"0.125", 2, 38, "12", "13"},
      {"0.1250000001", 2, 38, "13", "13"},           // just above the tie
      {"9.995", 2, 38, "1000", "1000"},              // the carry runs through every digit
      {"0.0049", 2, 38, "0", "0"},
      {"0.00005", 4, 38, "0", "1"},                  // a tie whose kept digits are all zero
      {"0.000049", 4, 38, "0", "0"},                 // below a tenth of the last kept unit
      {"1e-400", 12, 38, "0", "0"},
      {"12.5", 12, 38, "12500000000000", "12500000000000"},
      {"1e3", 2, 38, "100000", "100000"},
      // 38 digits fit; every digit counts, the 37th and 38th as well.
      {"12345678901234567890123456789012345678", 0, 38, "12345678901234567890123456789012345678",
       "12345678901234567890123456789012345678"},
      {"123456789012345678901234567890123456789", 0, 38, "overflow", "overflow"},
      {"99999999999999999999999999999999999999.5", 0, 38, "100000000000000000000000000000000000000",
       "100000000000000000000000000000000000000"},  // the limit holds before rounding
      {"123456789012345678901234567.5", 12, 38, "overflow", "overflow"},
      {"123456789012345678901234.5678901235", 12, 38, "123456789012345678901234567890123500",
       "123456789012345678901234567890123500"},
      {"1e400", 0, 38, "overflow", "overflow"},
      // The automation limit: below 10^20 at the scale.
      {"9999999999999999.9999", 4, 20, "99999999999999999999", "99999999999999999999"},
      {"10000000000000000", 4, 20, "overflow", "overflow"},
      {"922337203685477.58065", 4, 20, "9223372036854775806", "9223372036854775807"},
  };
  for (const ScaleCase& c : cases) {
    const Decimal value = *ParseDecimalText(c.sValue, kSqlNumbers);
    Int128 even = 0, away = 0;
    const bool evenFits = ScaledDecimal(value, c.iScale, Rounding::HalfEven, c.iMaxDigits, even);
    const bool awayFits =
        ScaledDecimal(value, c.iScale, Rounding::HalfAwayFromZero, c.iMaxDigits, away);
    EXPECT_EQ(evenFits ? Text(even) : "overflow", c.sHalfEven) << c.sValue << " at " << c.iScale;
    EXPECT_EQ(awayFits ? Text(away) : "overflow", c.sHalfAway) << c.sValue << " at " << c.iScale;
  }
}

}  // namespace
