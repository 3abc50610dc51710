// Exact decimals for the SQL functions: numbers read from their text as value * 10^scale.
#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "platform/automation/numeric_text.h"
#include "platform/engine/errors.h"
#include "platform/engine/function_support.h"

namespace engine::sqlfn {

void RaiseFromFunction(sqlite3_context* context, int native, std::string_view message) {
  std::string encoded = EncodeFunctionError(native, message);
  sqlite3_result_error(context, encoded.c_str(), static_cast<int>(encoded.size()));
}

Int128 Pow10(int n) {
  // 10^0 to 10^38, the powers a decimal(38, s) needs, made once.
  static const std::array<Int128, 39> kPowers = [] {
    std::array<Int128, 39> powers{};
    powers[0] = 1;
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  if (n >= 0 && static_cast<size_t>(n) < kPowers.size()) return kPowers[static_cast<size_t>(n)];
  Int128 value = 1;
  for (int i = 0; i < n; ++i) value *= 10;
  return value;
}

namespace {

using automation::internal::kSqlDecimalText;
using automation::internal::kSqlNumbers;
using automation::internal::NumericSyntax;
using automation::internal::ParseDecimalText;
using automation::internal::Rounding;
using automation::internal::ScaledDecimal;

// The most digits a decimal has (decimal(38, s)).
constexpr int kMaxDecimalDigits = 38;

// Decimal text in `syntax` ("-12.5", " 7 ", "1e3" where it takes exponents) as
// value * 10^scale, rounded half away from zero. False when the text is no number in that
// syntax or has more than 38 digits at the scale.
bool ParseScaled(std::string_view text, const NumericSyntax& syntax, int scale, Int128& out) {
  const auto decimal = ParseDecimalText(text, syntax);
  return decimal &&
         ScaledDecimal(*decimal, scale, Rounding::HalfAwayFromZero, kMaxDecimalDigits, out);
}

// Text converted to money may carry a currency symbol before its digits (after an optional sign)
// and thousands commas anywhere before the point: "$1,234.50" and "-$12" read as 1234.50 and -12.
std::string MoneyDigits(std::string_view text) {
  static constexpr std::string_view kSymbols[] = {"$", "\xC2\xA3", "\xE2\x82\xAC", "\xC2\xA5"};  // $ £ € ¥
  std::string out;
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) out += text[pos++];
  for (std::string_view symbol : kSymbols) {
    if (text.substr(pos).starts_with(symbol)) {
      pos += symbol.size();
      break;
    }
  }
  bool point = false;
  for (; pos < text.size(); ++pos) {
    if (text[pos] == '.') point = true;
    if (text[pos] == ',' && !point) continue;
    out += text[pos];
  }
  return out;
}

}  // namespace

bool MoneyTextToScaled(std::string_view text, int scale, Int128& out) {
  return ParseScaled(MoneyDigits(text), kSqlDecimalText, scale, out);
}

std::string ScaledToText(Int128 value, int scale) {
  bool negative = value < 0;
  if (negative) value = -value;
  char buffer[64];
  int n = 0;
  do {
    buffer[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  while (n <= scale) buffer[n++] = '0';
  std::string text;
  if (negative) text.push_back('-');
  for (int i = n - 1; i >= 0; --i) {
    text.push_back(buffer[i]);
    if (i == scale && scale > 0) text.push_back('.');
  }
  return text;
}

double ScaledToDouble(Int128 value, int scale) {
  // When the value and 10^scale are both exact doubles, one division, rounded correctly, gives
  // the double nearest to value / 10^scale, as reading its text does.
  static constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr Int128 kExactLimit = Int128{1} << 53;
  if (scale >= 0 && scale <= 22 && value <= kExactLimit && value >= -kExactLimit) {
    return static_cast<double>(static_cast<int64_t>(value)) / kExactPowers[scale];
  }
  return std::strtod(ScaledToText(value, scale).c_str(), nullptr);
}

// A value as value * 10^scale. Doubles are taken by their shortest text, which is the decimal
// number that was stored (exponent and all); text is read without an exponent, as SQL Server
// reads text converted to decimal.
bool ValueToScaled(sqlite3_value* value, int scale, Int128& out) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      out = static_cast<Int128>(sqlite3_value_int64(value)) * Pow10(scale);
      return true;
    case SQLITE_FLOAT: {
      char buffer[64];
      auto r = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_value_double(value));
      return ParseScaled(std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)), kSqlNumbers,
                         scale, out);
    }
    default: {
      const unsigned char* text = sqlite3_value_text(value);
      return text && ParseScaled(reinterpret_cast<const char*>(text), kSqlDecimalText, scale, out);
    }
  }
}

std::string ValueText(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace engine::sqlfn
