// Exact decimals for the SQL functions: numbers read from their text as value * 10^scale.
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "platform/engine/errors.h"
#include "platform/engine/function_support.h"

namespace engine::sqlfn {

void RaiseFromFunction(sqlite3_context* context, int native, std::string_view message) {
  std::string encoded = EncodeFunctionError(native, message);
  sqlite3_result_error(context, encoded.c_str(), static_cast<int>(encoded.size()));
}

Int128 Pow10(int n) {
  Int128 value = 1;
  for (int i = 0; i < n; ++i) value *= 10;
  return value;
}

// Parses a decimal number ("-12.5", "1e3", " 7 ") into value * 10^scale, rounding half away
// from zero. False when the text is no number or too large.
bool ParseScaled(std::string_view text, int scale, Int128& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  bool negative = false;
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  Int128 mantissa = 0;
  int exponent = 0;
  int digits = 0;
  bool anyDigit = false;
  bool dropped = false;
  int firstDropped = -1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    anyDigit = true;
    if (digits < 36) {
      mantissa = mantissa * 10 + (text[i] - '0');
      if (mantissa != 0) ++digits;
    } else {
      ++exponent;
    }
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      anyDigit = true;
      if (digits < 36) {
        mantissa = mantissa * 10 + (text[i] - '0');
        if (mantissa != 0) ++digits;
        --exponent;
      } else if (!dropped) {
        dropped = true;
        firstDropped = text[i] - '0';
      }
    }
  }
  if (!anyDigit) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    int e = 0;
    auto r = std::from_chars(text.data() + i, text.data() + text.size(), e);
    if (r.ec != std::errc() && !(text[i] == '+')) return false;
    if (text[i] == '+') r = std::from_chars(text.data() + i + 1, text.data() + text.size(), e);
    if (r.ec != std::errc()) return false;
    i = static_cast<size_t>(r.ptr - text.data());
    exponent += e;
  }
  if (i != text.size()) return false;
  (void)firstDropped;
  int shift = exponent + scale;
  if (shift >= 0) {
    if (shift > 38 - digits) return false;
    mantissa *= Pow10(shift);
  } else {
    if (-shift > 38) {
      mantissa = 0;
    } else {
      Int128 divisor = Pow10(-shift);
      Int128 quotient = mantissa / divisor;
      Int128 remainder = mantissa % divisor;
      if (remainder * 2 >= divisor) ++quotient;
      mantissa = quotient;
    }
  }
  out = negative ? -mantissa : mantissa;
  return true;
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
  return std::strtod(ScaledToText(value, scale).c_str(), nullptr);
}

// A value as value * 10^scale. Doubles are taken by their shortest text, which is the decimal
// number that was stored.
bool ValueToScaled(sqlite3_value* value, int scale, Int128& out) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      out = static_cast<Int128>(sqlite3_value_int64(value)) * Pow10(scale);
      return true;
    case SQLITE_FLOAT: {
      char buffer[64];
      auto r = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_value_double(value));
      return ParseScaled(std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)), scale, out);
    }
    default: {
      const unsigned char* text = sqlite3_value_text(value);
      return text && ParseScaled(reinterpret_cast<const char*>(text), scale, out);
    }
  }
}

std::string ValueText(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace engine::sqlfn
