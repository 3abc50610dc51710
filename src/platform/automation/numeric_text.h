// Numbers as text and exact decimals: the exact decimal reading of numeric text, its rounding
// (one home for every rounding of decimal digits in the system), and the printed form of binary
// floating-point numbers. Used by Variant, Currency, the ADO layer and the ledger library's
// value checks; not part of the components' surface. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace automation::internal {

// A 128-bit integer for exact intermediate results (a compiler extension, hence the marker).
__extension__ typedef __int128 Int128;

// An exact decimal number: (-1)^negative * digits * 10^exponent. `digits` has no leading
// zeros; it is empty for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// What a reader of decimal text accepts besides an optional sign and digits with at most one
// point (at least one digit, "5." and ".5" included). Each caller keeps the forms its own
// conversions have always taken:
//   - tabs: blanks around the number may be tabs as well as spaces;
//   - exponent: an exponent after the digits ("1e3", "2.5E-2", "1E+2");
//   - automationForms: the automation conversions' own forms, "1d2" (a D exponent, with
//     `exponent`) and "&H" hexadecimal / "&O" octal digits (non-negative, at most 64 bits).
struct NumericSyntax {
  bool tabs = false;
  bool exponent = false;
  bool automationForms = false;
};

// The automation conversions (Variant, Currency): every form above.
inline constexpr NumericSyntax kAutomationNumbers{true, true, true};
// The SQL engine's decimals from the shortest text of a double ("1e+20"): no "d" exponent, no
// radix forms.
inline constexpr NumericSyntax kSqlNumbers{true, true, false};
// Text that the SQL engine converts to decimal, numeric or money: blanks (tabs too) around a
// sign, digits and a point. No exponent: SQL Server takes one only in text converted to float,
// and refuses "1e3" as decimal (8114).
inline constexpr NumericSyntax kSqlDecimalText{true, false, false};
// The ADO layer's decimal parameters: spaces around, sign, digits and a point, nothing else.
inline constexpr NumericSyntax kPlainDecimals{false, false, false};

// Reads decimal text as `syntax` allows it. An exponent beyond a few hundred thousand is
// held there (the value is then far out of every range, or rounds to zero). Returns nullopt
// for anything else, including "" and blanks only. Pure; allocates only the digits.
std::optional<Decimal> ParseDecimalText(std::string_view text, const NumericSyntax& syntax);

// ParseDecimalText with kAutomationNumbers.
std::optional<Decimal> ParseNumericText(std::string_view text);

// How a value that lies exactly halfway is rounded: to the even neighbour (the automation
// conversions, Currency) or away from zero (SQL Server's decimal and numeric types).
enum class Rounding { HalfEven, HalfAwayFromZero };

// The decimal rounded to `scale` decimals on its exact digits, without trailing zeros (zero
// comes back as the empty, non-negative decimal).
Decimal RoundedDecimal(const Decimal& value, int scale, Rounding mode);

// The decimal times 10^scale as an integer, rounded in `mode` on its exact digits. Returns
// false when the value times 10^scale has more than `maxDigits` (at most 38) digits before
// the point; `result` is then unspecified.
bool ScaledDecimal(const Decimal& value, int scale, Rounding mode, int maxDigits, Int128& result);

// ScaledDecimal rounded half to even, within 20 digits (beyond every 64-bit result).
bool RoundDecimal(const Decimal& value, int scale, Int128& result);

// The decimal value of a double in its shortest round-trip digits; nullopt for NaN/infinity.
std::optional<Decimal> DecimalOfDouble(double value);
std::optional<Decimal> DecimalOfFloat(float value);

// The double nearest to the decimal; nullopt when it lies out of the double range.
std::optional<double> DoubleOfDecimal(const Decimal& value);

// Prints a number the way the automation text conversion does: rounded to 15 significant
// digits (7 for singles) without trailing zeros, which gives the shortest round-trip form
// whenever that has no more digits ("0.1", and "0.3" for 0.1 + 0.2); in plain decimal
// notation with a point, switching to "1.5E+20" / "1E-05" when the decimal exponent is below
// -4 or reaches the digit count.
std::string FormatDouble(double value);
std::string FormatFloat(float value);

}  // namespace automation::internal
