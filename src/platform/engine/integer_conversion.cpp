#include "platform/engine/integer_conversion.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/automation/text.h"

namespace engine {

namespace {

struct Range {
  int64_t min;
  int64_t max;
};

Range RangeOf(IntegerWidth width) {
  switch (width) {
    case IntegerWidth::Bit: return {0, 1};
    case IntegerWidth::TinyInt: return {0, 255};
    case IntegerWidth::SmallInt: return {-32768, 32767};
    case IntegerWidth::Int: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    case IntegerWidth::BigInt: break;
  }
  return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
}

IntegerConversion Failure(int native, std::string message) {
  IntegerConversion result;
  result.native = native;
  result.message = std::move(message);
  return result;
}

IntegerConversion Overflow(IntegerWidth width) {
  return Failure(8115, std::string("Arithmetic overflow error converting expression to data type ") +
                           IntegerTypeName(width) + ".");
}

IntegerConversion Value(int64_t value) {
  IntegerConversion result;
  result.value = value;
  return result;
}

}  // namespace

bool IsIntegerWidth(int width) { return width == 0 || width == 1 || width == 2 || width == 4 || width == 8; }

const char* IntegerTypeName(IntegerWidth width) {
  switch (width) {
    case IntegerWidth::Bit: return "bit";
    case IntegerWidth::TinyInt: return "tinyint";
    case IntegerWidth::SmallInt: return "smallint";
    case IntegerWidth::Int: return "int";
    case IntegerWidth::BigInt: break;
  }
  return "bigint";
}

IntegerConversion IntegerFromInteger(int64_t value, IntegerWidth width) {
  if (width == IntegerWidth::Bit) return Value(value != 0 ? 1 : 0);
  Range range = RangeOf(width);
  if (value >= range.min && value <= range.max) return Value(value);
  bool intValue = value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
  if (intValue && (width == IntegerWidth::TinyInt || width == IntegerWidth::SmallInt)) {
    return Failure(220, std::string("Arithmetic overflow error for data type ") + IntegerTypeName(width) +
                            ", value = " + std::to_string(value) + ".");
  }
  return Overflow(width);
}

IntegerConversion IntegerFromReal(double value, IntegerWidth width) {
  if (width == IntegerWidth::Bit) return Value(value != 0 ? 1 : 0);
  double whole = std::trunc(value);
  // 2^63 is the first double beyond bigint; every smaller whole double converts exactly.
  if (!(whole > -9223372036854775808.0 - 1 && whole < 9223372036854775808.0)) return Overflow(width);
  Range range = RangeOf(width);
  auto integer = static_cast<int64_t>(whole);
  if (integer < range.min || integer > range.max) return Overflow(width);
  return Value(integer);
}

IntegerConversion IntegerFromText(std::string_view text, IntegerWidth width) {
  std::string trimmed = automation::Trim(text);
  std::string_view view = trimmed;
  if (view.empty()) return Value(0);
  if (width == IntegerWidth::Bit) {
    if (automation::EqualsNoCase(view, "TRUE")) return Value(1);
    if (automation::EqualsNoCase(view, "FALSE")) return Value(0);
  }
  std::string_view digits = view;
  if (digits.front() == '+') digits.remove_prefix(1);
  auto failed = [&] {
    return Failure(245, "Conversion failed when converting the varchar value '" + std::string(text) +
                            "' to data type " + IntegerTypeName(width) + ".");
  };
  if (digits.empty() || digits.front() == '+' || (digits.front() == '-' && digits.size() == 1)) return failed();
  for (size_t i = digits.front() == '-' ? 1 : 0; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') return failed();
  }
  int64_t value = 0;
  auto read = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  bool fits = read.ec == std::errc();
  if (width == IntegerWidth::Bit) return Value(fits && value == 0 ? 0 : 1);
  Range range = RangeOf(width);
  if (fits && value >= range.min && value <= range.max) return Value(value);
  switch (width) {
    case IntegerWidth::TinyInt:
    case IntegerWidth::SmallInt:
      return Failure(244, "The conversion of the varchar value '" + std::string(text) + "' overflowed an " +
                              (width == IntegerWidth::TinyInt ? "INT1" : "INT2") +
                              " column. Use a larger integer column.");
    case IntegerWidth::Int:
      return Failure(248, "The conversion of the varchar value '" + std::string(text) + "' overflowed an int column.");
    default:
      return Overflow(width);
  }
}

}  // namespace engine
