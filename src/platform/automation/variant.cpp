/*
 * Implements the Variant conversions. The three integer targets share ToIntegerIn, which receives
 * the target range; it rounds binary floating values half to even in double arithmetic, while
 * Currency and text are rounded on exact decimal digits through numeric_text. Failures are raised
 * as runtime errors: 94 for Null, 13 for a wrong type or unreadable text, and 6 for values out of
 * range. ToString and DebugString print numbers through the shared formatters, and Type maps the
 * std::variant index to a VarType through a table that follows the order of the alternatives.
 */
#include "platform/automation/variant.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/automation/error.h"
#include "platform/automation/numeric_text.h"
#include "platform/automation/text.h"

namespace automation {
namespace {

using internal::Int128;

// DISP_E_PARAMNOTFOUND: the value of an omitted optional argument.
constexpr int32_t kParamNotFound = static_cast<int32_t>(0x80020004u);

// The first and last serial days of the automation date range (100-01-01, 9999-12-31).
constexpr double kMinDateSerial = -657434.0;
// ToDate accepts serials between these two bounds, both included.
constexpr double kMaxDateSerial = 2958465.99999;

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4; for -2.5 the floor is -3 with
// fraction 0.5, and -3 is odd, so the result is -2.
double RoundHalfEven(double value) {
  double floor = std::floor(value);
  double fraction = value - floor;
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

// Rounds a double to an integer in [low, high]; 6 when it falls outside or is not finite.
int64_t RoundedInRange(double value, int64_t low, int64_t high) {
  if (!std::isfinite(value)) RaiseRuntime(kOverflow);
  double rounded = RoundHalfEven(value);
  // 2^63 is exact as a double; the int64 upper bound is not.
  if (rounded < static_cast<double>(low) || rounded >= static_cast<double>(high) + 1.0) {
    RaiseRuntime(kOverflow);
  }
  // For the 64-bit range this tests exactly 2^63, a value that the conversion to int64 below
  // cannot represent.
  if (high == std::numeric_limits<int64_t>::max() && rounded >= 9223372036854775808.0) {
    RaiseRuntime(kOverflow);
  }
  return static_cast<int64_t>(rounded);
}

// Int128 holds every integer input exactly, so the bound test involves no rounding.
int64_t InRange(Int128 value, int64_t low, int64_t high) {
  if (value < low || value > high) RaiseRuntime(kOverflow);
  return static_cast<int64_t>(value);
}

// Every text-to-number conversion uses this one reader, with the kAutomationNumbers forms, and an
// unreadable text raises 13.
internal::Decimal ParseOrMismatch(const std::string& text) {
  auto decimal = internal::ParseNumericText(text);
  if (!decimal) RaiseRuntime(kTypeMismatch);
  return *decimal;
}

}  // namespace

namespace {

// Shared by ToLong, ToInteger and ToLongLong. Integers are range-checked exactly, singles, doubles
// and dates are rounded in doubles, and Currency and text are rounded on their decimal digits.
// Boolean and Empty skip the range check because -1 and 0 fit every target.
int64_t ToIntegerIn(const Variant& v, int64_t low, int64_t high) {
  switch (v.Type()) {
    case VarType::Empty: return 0;
    case VarType::Null: RaiseRuntime(kInvalidUseOfNull);
    case VarType::Boolean: return *v.Get<bool>() ? -1 : 0;
    case VarType::Integer: return InRange(*v.Get<int16_t>(), low, high);
    case VarType::Long: return InRange(*v.Get<int32_t>(), low, high);
    case VarType::LongLong: return InRange(*v.Get<int64_t>(), low, high);
    case VarType::Single: return RoundedInRange(*v.Get<float>(), low, high);
    case VarType::Double: return RoundedInRange(*v.Get<double>(), low, high);
    case VarType::Date: return RoundedInRange(v.Get<Date>()->Serial(), low, high);
    case VarType::Currency: {
      internal::Decimal decimal;
      int64_t raw = v.Get<Currency>()->Raw();
      // The magnitude is taken in 128 bits so that even the most negative raw value can be
      // negated.
      Int128 magnitude = raw < 0 ? -Int128(raw) : Int128(raw);
      decimal.negative = raw < 0;
      decimal.digits = std::to_string(static_cast<unsigned long long>(magnitude));
      // The raw value counts ten-thousandths: raw 25000 is 2.5000 and rounds to 2, and raw 35000
      // rounds to 4.
      decimal.exponent = -4;
      Int128 rounded = 0;
      // The return value is ignored: a 64-bit raw count has at most 15 digits before the point,
      // well within RoundDecimal's 20.
      internal::RoundDecimal(decimal, 0, rounded);
      return InRange(rounded, low, high);
    }
    case VarType::String: {
      Int128 rounded = 0;
      // More than 20 digits before the point fails here already; a smaller value still has to pass
      // InRange.
      if (!internal::RoundDecimal(ParseOrMismatch(*v.Get<std::string>()), 0, rounded)) {
        RaiseRuntime(kOverflow);
      }
      return InRange(rounded, low, high);
    }
    // Byte arrays, error values and objects have no integer value.
    default: RaiseRuntime(kTypeMismatch);
  }
}

}  // namespace

Variant Variant::Missing() { return Variant(ErrorCode{kParamNotFound}); }

// The table lists VarTypes in the order of the std::variant alternatives, not in their numeric
// order. The static_assert checks only the count, so the order has to be kept in step with value_
// by hand.
VarType Variant::Type() const {
  static constexpr VarType kTypes[] = {
      VarType::Empty,  VarType::Null,     VarType::Boolean, VarType::Integer, VarType::Long,
      VarType::LongLong, VarType::Single, VarType::Double, VarType::Currency, VarType::Date,
      VarType::String, VarType::ByteArray, VarType::Error, VarType::Object};
  static_assert(std::size(kTypes) == std::variant_size_v<decltype(value_)>);
  return kTypes[value_.index()];
}

// Only an Error variant carrying exactly DISP_E_PARAMNOTFOUND counts as missing; other error codes
// do not.
bool Variant::IsMissing() const {
  const ErrorCode* code = Get<ErrorCode>();
  return code != nullptr && code->code == kParamNotFound;
}

// Dates and numeric text answer false.
bool Variant::IsNumeric() const {
  switch (Type()) {
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency: return true;
    default: return false;
  }
}

// This narrowing cast is exact because ToIntegerIn has already checked the 32-bit bounds.
int32_t Variant::ToLong() const {
  return static_cast<int32_t>(ToIntegerIn(*this, std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max()));
}

int16_t Variant::ToInteger() const {
  return static_cast<int16_t>(ToIntegerIn(*this, std::numeric_limits<int16_t>::min(),
                                          std::numeric_limits<int16_t>::max()));
}

int64_t Variant::ToLongLong() const {
  return ToIntegerIn(*this, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max());
}

double Variant::ToDouble() const {
  switch (Type()) {
    case VarType::Empty: return 0;
    case VarType::Null: RaiseRuntime(kInvalidUseOfNull);
    case VarType::Boolean: return *Get<bool>() ? -1 : 0;
    case VarType::Integer: return *Get<int16_t>();
    case VarType::Long: return *Get<int32_t>();
    // Magnitudes above 2^53 lose their low bits in this conversion.
    case VarType::LongLong: return static_cast<double>(*Get<int64_t>());
    case VarType::Single: return *Get<float>();
    case VarType::Double: return *Get<double>();
    case VarType::Currency: return Get<Currency>()->ToDouble();
    case VarType::Date: return Get<Date>()->Serial();
    case VarType::String: {
      // The text is read exactly and then rounded once to the nearest double; a value beyond the
      // double range raises 6 instead of giving infinity.
      auto value = internal::DoubleOfDecimal(ParseOrMismatch(*Get<std::string>()));
      if (!value) RaiseRuntime(kOverflow);
      return *value;
    }
    default: RaiseRuntime(kTypeMismatch);
  }
}

float Variant::ToSingle() const {
  if (const float* f = Get<float>()) return *f;
  double value = ToDouble();
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) RaiseRuntime(kOverflow);
  return static_cast<float>(value);
}

Currency Variant::ToCurrency() const {
  switch (Type()) {
    case VarType::Empty: return Currency();
    case VarType::Null: RaiseRuntime(kInvalidUseOfNull);
    case VarType::Boolean: return Currency::FromInt(*Get<bool>() ? -1 : 0);
    case VarType::Integer: return Currency::FromInt(*Get<int16_t>());
    case VarType::Long: return Currency::FromInt(*Get<int32_t>());
    case VarType::LongLong: return Currency::FromInt(*Get<int64_t>());
    case VarType::Single: {
      // The single's own shortest digits, so that 1.1f gives 1.1 and not 1.10000002.
      auto decimal = internal::DecimalOfFloat(*Get<float>());
      Int128 raw = 0;
      // Scale 4 turns the value into Currency's raw count, so 1.1 becomes 11000. NaN and infinity
      // have no decimal and raise 6, the same as a value too large.
      if (!decimal || !internal::RoundDecimal(*decimal, 4, raw)) RaiseRuntime(kOverflow);
      return Currency::FromRaw(InRange(raw, std::numeric_limits<int64_t>::min(),
                                       std::numeric_limits<int64_t>::max()));
    }
    case VarType::Double: return Currency::FromDouble(*Get<double>());
    case VarType::Currency: return *Get<Currency>();
    // A date converts through its serial days, so a fraction of a day becomes a fractional amount.
    case VarType::Date: return Currency::FromDouble(Get<Date>()->Serial());
    case VarType::String: return Currency::FromString(*Get<std::string>());
    default: RaiseRuntime(kTypeMismatch);
  }
}

bool Variant::ToBool() const {
  switch (Type()) {
    case VarType::Empty: return false;
    case VarType::Null: RaiseRuntime(kInvalidUseOfNull);
    case VarType::Boolean: return *Get<bool>();
    case VarType::Integer: return *Get<int16_t>() != 0;
    case VarType::Long: return *Get<int32_t>() != 0;
    case VarType::LongLong: return *Get<int64_t>() != 0;
    case VarType::Single: return *Get<float>() != 0;
    case VarType::Double: return *Get<double>() != 0;
    case VarType::Currency: return Get<Currency>()->Raw() != 0;
    case VarType::Date: return Get<Date>()->Serial() != 0;
    case VarType::String: {
      // Only spaces are trimmed before the word test; the numeric reader also accepts tabs around
      // the number.
      std::string text = Trim(*Get<std::string>());
      if (EqualsNoCase(text, "True")) return true;
      if (EqualsNoCase(text, "False")) return false;
      auto decimal = internal::ParseNumericText(text);
      if (!decimal) RaiseRuntime(kTypeMismatch);
      // Zero in any spelling ("0", "0.00", "&H0") has empty digits and gives False.
      return !decimal->digits.empty();
    }
    default: RaiseRuntime(kTypeMismatch);
  }
}

std::string Variant::ToString() const {
  switch (Type()) {
    case VarType::Empty: return "";
    case VarType::Null: RaiseRuntime(kInvalidUseOfNull);
    case VarType::Boolean: return *Get<bool>() ? "True" : "False";
    case VarType::Integer: return std::to_string(*Get<int16_t>());
    case VarType::Long: return std::to_string(*Get<int32_t>());
    case VarType::LongLong: return std::to_string(*Get<int64_t>());
    case VarType::Single: return internal::FormatFloat(*Get<float>());
    case VarType::Double: return internal::FormatDouble(*Get<double>());
    case VarType::Currency: return Get<Currency>()->ToString();
    case VarType::Date: return Get<Date>()->ToString();
    case VarType::String: return *Get<std::string>();
    default: RaiseRuntime(kTypeMismatch);
  }
}

Date Variant::ToDate() const {
  switch (Type()) {
    case VarType::Date: return *Get<Date>();
    case VarType::String: return Date::FromString(*Get<std::string>());
    case VarType::Null: RaiseRuntime(kInvalidUseOfNull);
    case VarType::ByteArray:
    case VarType::Error:
    case VarType::Object: RaiseRuntime(kTypeMismatch);
    default: {
      double serial = ToDouble();
      if (!(serial >= kMinDateSerial && serial <= kMaxDateSerial)) RaiseRuntime(kOverflow);
      return Date(serial);
    }
  }
}

Variant::Bytes Variant::ToBytes() const {
  if (const Bytes* bytes = Get<Bytes>()) return *bytes;
  RaiseRuntime(kTypeMismatch);
}

ObjectPtr Variant::ToObject() const {
  if (const ObjectPtr* object = Get<ObjectPtr>()) return *object;
  RaiseRuntime(kTypeMismatch);
}

// Numeric types reuse ToString, while text is printed between quotes without escaping.
std::string DebugString(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Boolean: return std::string("Boolean(") + (*v.Get<bool>() ? "True" : "False") + ")";
    case VarType::Integer: return "Integer(" + v.ToString() + ")";
    case VarType::Long: return "Long(" + v.ToString() + ")";
    case VarType::LongLong: return "LongLong(" + v.ToString() + ")";
    case VarType::Single: return "Single(" + v.ToString() + ")";
    case VarType::Double: return "Double(" + v.ToString() + ")";
    case VarType::Currency: return "Currency(" + v.ToString() + ")";
    case VarType::Date: return "Date(" + v.ToString() + ")";
    case VarType::String: return "String(\"" + *v.Get<std::string>() + "\")";
    case VarType::ByteArray: return "Bytes[" + std::to_string(v.Get<Variant::Bytes>()->size()) + "]";
    case VarType::Error: {
      char buffer[32];
      // The code prints as unsigned hexadecimal, so a missing argument shows as Error(0x80020004).
      std::snprintf(buffer, sizeof buffer, "Error(0x%08X)",
                    static_cast<uint32_t>(v.Get<Variant::ErrorCode>()->code));
      return buffer;
    }
    // An object variant that holds nullptr prints as Nothing.
    case VarType::Object: return *v.Get<ObjectPtr>() ? "Object" : "Nothing";
  }
  return "?";
}

}  // namespace automation
