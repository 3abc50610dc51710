/*
 * Parses and formats numbers through a Decimal: a sign, a digit string and a power-of-ten
 * exponent. Normalize keeps it with no leading or trailing zero digits, and zero is stored as
 * empty digits. ParseDecimalText reads decimal text under a NumericSyntax, plus the "&H"/"&O"
 * radix forms when automation forms are on. The rounding helpers produce either a rounded Decimal
 * or a scaled Int128. Conversions to and from double and float go through text using to_chars,
 * from_chars and snprintf, and formatting shows 15 significant digits for doubles and 7 for
 * floats.
 */
#include "platform/automation/numeric_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <system_error>

namespace automation::internal {
namespace {

bool IsBlank(char c, const NumericSyntax& syntax) {
  return c == ' ' || (syntax.tabs && c == '\t');
}

bool IsExponentMark(char c, const NumericSyntax& syntax) {
  if (!syntax.exponent) return false;
  // With automation forms, 'D' also marks an exponent, so "1D3" reads as 1000.
  return c == 'e' || c == 'E' || (syntax.automationForms && (c == 'd' || c == 'D'));
}

// Drops leading zeros and moves trailing zeros into the exponent.
void Normalize(Decimal& value) {
  size_t first = value.digits.find_first_not_of('0');
  // No non-zero digit means zero: empty digits, exponent 0 and no sign, so "-0.00" gives the same
  // Decimal as "0".
  if (first == std::string::npos) {
    value.digits.clear();
    value.exponent = 0;
    value.negative = false;
    return;
  }
  value.digits.erase(0, first);
  size_t last = value.digits.find_last_not_of('0');
  // For example, digits "0120" with exponent -3 (0.120) become "12" with exponent -2.
  value.exponent += static_cast<int>(value.digits.size() - 1 - last);
  value.digits.erase(last + 1);
}

std::optional<Decimal> ParseRadix(std::string_view digits, int radix) {
  // 22 is the octal digit count of the largest uint64_t; from_chars still rejects overflow or any
  // non-digit within that length.
  if (digits.empty() || digits.size() > 22) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, radix);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  Decimal result;
  result.digits = std::to_string(value);
  Normalize(result);
  return result;
}

std::string ShortestChars(double value) {
  char buffer[64];
  // to_chars without a format gives the shortest text that reads back to the same value, for
  // example "0.1" for 0.1.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::string ShortestChars(float value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// The value rounded (half to even, on its exact binary value) to `digits` significant digits,
// in scientific notation.
std::string SignificantDigits(double value, int digits) {
  char buffer[64];
  // %.*e with digits - 1 decimals shows exactly `digits` significant digits.
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
  return buffer;
}

std::string FormatDecimal(const Decimal& value, int precision) {
  if (value.digits.empty()) return "0";
  std::string out = value.negative ? "-" : "";
  const std::string& d = value.digits;
  // Decimal exponent of the leading digit.
  int lead = value.exponent + static_cast<int>(d.size()) - 1;
  // The exponent form is used when the leading digit is below 1e-4 or at or beyond the precision.
  // For example, 0.00001 has lead -5 and prints "1E-05"; 12345678 as a float rounds to "1234568"
  // with lead 7 and prints "1.234568E+07".
  if (lead < -4 || lead >= precision) {
    out += d[0];
    if (d.size() > 1) out += "." + d.substr(1);
    out += lead < 0 ? "E-" : "E+";
    int magnitude = lead < 0 ? -lead : lead;
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  // Trailing zeros are restored, so "12" with exponent 2 prints "1200".
  if (value.exponent >= 0) return out + d + std::string(value.exponent, '0');
  int point = static_cast<int>(d.size()) + value.exponent;  // digits before the point
  if (point > 0) return out + d.substr(0, point) + "." + d.substr(point);
  // For example, "5" with exponent -3 gives point -2 and prints "0.005".
  return out + "0." + std::string(-point, '0') + d;
}

}  // namespace

std::optional<Decimal> ParseDecimalText(std::string_view text, const NumericSyntax& syntax) {
  while (!text.empty() && IsBlank(text.front(), syntax)) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back(), syntax)) text.remove_suffix(1);
  // The radix forms allow no sign or blank after the prefix, and any letter after '&' other than H
  // or O is not a number.
  if (syntax.automationForms && text.size() > 2 && text[0] == '&') {
    char kind = text[1];
    if (kind == 'H' || kind == 'h') return ParseRadix(text.substr(2), 16);
    if (kind == 'O' || kind == 'o') return ParseRadix(text.substr(2), 8);
    return std::nullopt;
  }
  Decimal result;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    result.negative = text[i] == '-';
    ++i;
  }
  bool anyDigit = false;
  int fractionDigits = 0;
  bool afterPoint = false;
  // A single point may appear anywhere, so ".5" and "5." both parse; a second point ends the scan
  // and then fails the end check.
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      result.digits += c;
      if (afterPoint) ++fractionDigits;
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else {
      break;
    }
  }
  // A sign or point alone is not a number.
  if (!anyDigit) return std::nullopt;
  long long exponent = 0;
  if (i < text.size() && IsExponentMark(text[i], syntax)) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    bool anyExponentDigit = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      anyExponentDigit = true;
      // Accumulation stops at 100000, so a long exponent cannot overflow long long.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (!anyExponentDigit) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  // The fraction length moves into the exponent: "1.25E2" gives digits "125" with exponent 2 - 2 =
  // 0.
  result.exponent = static_cast<int>(exponent) - fractionDigits;
  Normalize(result);
  return result;
}

std::optional<Decimal> ParseNumericText(std::string_view text) {
  return ParseDecimalText(text, kAutomationNumbers);
}

Decimal RoundedDecimal(const Decimal& value, int scale, Rounding mode) {
  Decimal rounded = value;
  // Only values with digits below 10^-scale are rounded; the others are just normalized.
  if (rounded.exponent < -scale) {
    const size_t drop = static_cast<size_t>(-scale - rounded.exponent);
    // Leading zeros make room for a carry and for values below the last kept decimal.
    std::string digits = std::string(drop + 1, '0') + rounded.digits;
    std::string kept = digits.substr(0, digits.size() - drop);
    const std::string rest = digits.substr(digits.size() - drop);
    // The first dropped digit, and any non-zero digit after it, decide the rounding. For example,
    // 2.345 to scale 2 drops exactly "5": HalfEven keeps 2.34 because 4 is even, and
    // HalfAwayFromZero gives 2.35.
    const bool aboveHalf = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) !=
                                                                   std::string::npos);
    const bool half = rest[0] == '5' && !aboveHalf;
    const bool roundUp = aboveHalf || (half && (mode == Rounding::HalfAwayFromZero ||
                                                (kept.back() - '0') % 2 == 1));
    if (roundUp) {
      // Trailing 9s become 0 and the next digit is incremented; the prepended zero absorbs a full
      // carry, so 0.999 to scale 2 becomes 1.00.
      size_t i = kept.size();
      while (kept[i - 1] == '9') kept[--i] = '0';
      ++kept[i - 1];
    }
    rounded.digits = kept;
    rounded.exponent = -scale;
  }
  Normalize(rounded);
  if (rounded.digits.empty()) return Decimal{};
  return rounded;
}

bool ScaledDecimal(const Decimal& value, int scale, Rounding mode, int maxDigits, Int128& result) {
  const std::string& digits = value.digits;
  result = 0;
  if (digits.empty()) return true;
  const long long size = static_cast<long long>(digits.size());
  const long long shift = static_cast<long long>(value.exponent) + scale;  // digits * 10^shift
  // size + shift is the count of integer digits after scaling; more than maxDigits fails instead
  // of overflowing the Int128.
  if (size + shift > maxDigits) return false;
  const long long keep = shift >= 0 ? size : size + shift;  // digits of the integer part
  Int128 magnitude = 0;
  for (long long i = 0; i < keep; ++i) magnitude = magnitude * 10 + (digits[i] - '0');
  for (long long i = 0; i < shift; ++i) magnitude *= 10;
  if (shift < 0 && keep >= 0) {
    // The dropped digits decide: above a half rounds up, exactly a half by the mode.
    // (With keep < 0 the value is below a tenth of a unit and rounds to zero.)
    const int firstDropped = digits[keep] - '0';
    const bool restNonZero = digits.find_first_not_of('0', keep + 1) != std::string::npos;
    const bool aboveHalf = firstDropped > 5 || (firstDropped == 5 && restNonZero);
    const bool half = firstDropped == 5 && !restNonZero;
    // For example, 12.5 at scale 0 keeps magnitude 12 and drops exactly a 5: HalfEven leaves 12
    // and HalfAwayFromZero gives 13.
    if (aboveHalf || (half && (mode == Rounding::HalfAwayFromZero || magnitude % 2 != 0))) {
      ++magnitude;
    }
  }
  // The sign is applied after rounding the magnitude, so halves round symmetrically about zero.
  result = value.negative ? -magnitude : magnitude;
  return true;
}

bool RoundDecimal(const Decimal& value, int scale, Int128& result) {
  return ScaledDecimal(value, scale, Rounding::HalfEven, 20, result);
}

std::optional<Decimal> DecimalOfDouble(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return ParseNumericText(ShortestChars(value));
}

std::optional<Decimal> DecimalOfFloat(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  return ParseNumericText(ShortestChars(value));
}

std::optional<double> DoubleOfDecimal(const Decimal& value) {
  if (value.digits.empty()) return 0.0;
  // The digits and exponent are read back as one text, so from_chars performs the rounding to the
  // nearest double.
  std::string text = value.digits + "e" + std::to_string(value.exponent);
  double result = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (ec == std::errc::result_out_of_range) {
    // Too small to represent reads as zero; too large is out of range.
    int lead = value.exponent + static_cast<int>(value.digits.size());
    if (lead < 0) return 0.0;
    return std::nullopt;
  }
  if (ec != std::errc()) return std::nullopt;
  // The text carries no sign, so the sign is applied after reading.
  return value.negative ? -result : result;
}

std::string FormatDouble(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
  // The value is rounded to 15 significant digits first, so 0.1 + 0.2 prints as "0.3".
  return FormatDecimal(*ParseNumericText(SignificantDigits(value, 15)), 15);
}

std::string FormatFloat(float value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
  // The float is widened to double and rounded to 7 significant digits, so 0.1f prints as "0.1".
  return FormatDecimal(*ParseNumericText(SignificantDigits(value, 7)), 7);
}

}  // namespace automation::internal
