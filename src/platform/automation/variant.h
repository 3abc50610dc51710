// Variant: the automation value type.
//
// Holds Empty, Null, Boolean, 16/32/64-bit integers, single, double, Currency, Date, text
// (UTF-8), a byte array, an error code (used for omitted optional arguments) or an object
// reference. The To* conversions follow the automation rules the system relies on:
//   - to an integer (ToLong 32-bit, ToInteger 16-bit, ToLongLong 64-bit): halves round to even
//     (2.5 -> 2, 3.5 -> 4); Null raises 94; empty or non-numeric text raises 13; out of range
//     raises 6; Empty gives 0; True gives -1.
//   - ToDouble, ToSingle, ToCurrency: the same errors; Empty gives 0.
//   - ToBool: numbers are True when not zero; texts "True"/"False" (any case) or numeric text;
//     Null raises 94, other texts raise 13.
//   - ToString: Null raises 94; Empty gives ""; numbers print with a point and no grouping,
//     doubles with at most 15 significant digits and singles with at most 7, without trailing
//     zeros ("0.1", "0.3" for 0.1 + 0.2, "1E+20", "1E-05"); Booleans as "True"/"False",
//     dates as Date::ToString. Byte arrays, error values and objects raise 13.
//   - ToDate: dates, numbers (serial days) and texts that Date::FromString accepts.
// Texts that convert to numbers may have blanks around them; "1e3" and "&H1F" are accepted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/automation/currency.h"
#include "platform/automation/date.h"
#include "platform/automation/object.h"

namespace automation {

// Variant type codes, as the automation VarType function returns them.
enum class VarType : uint16_t {
  Empty = 0,
  Null = 1,
  Integer = 2,   // 16-bit
  Long = 3,      // 32-bit
  Single = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  String = 8,
  Object = 9,
  Error = 10,
  Boolean = 11,
  LongLong = 20,
  ByteArray = 0x2011,  // array of bytes
};

class Variant {
 public:
  struct NullTag { bool operator==(const NullTag&) const = default; };
  struct ErrorCode { int32_t code; bool operator==(const ErrorCode&) const = default; };
  using Bytes = std::vector<uint8_t>;

  Variant() = default;                              // Empty
  static Variant Null() { Variant v; v.value_ = NullTag{}; return v; }
  // An omitted optional argument (an Error variant holding DISP_E_PARAMNOTFOUND).
  static Variant Missing();
  Variant(bool b) : value_(b) {}
  Variant(int16_t i) : value_(i) {}
  Variant(int32_t i) : value_(i) {}
  Variant(int64_t i) : value_(i) {}
  Variant(float f) : value_(f) {}
  Variant(double d) : value_(d) {}
  Variant(Currency c) : value_(c) {}
  Variant(Date d) : value_(d) {}
  Variant(std::string s) : value_(std::move(s)) {}
  Variant(std::string_view s) : value_(std::string(s)) {}
  Variant(const char* s) : value_(std::string(s)) {}
  Variant(Bytes b) : value_(std::move(b)) {}
  Variant(ErrorCode e) : value_(e) {}
  Variant(ObjectPtr o) : value_(std::move(o)) {}

  VarType Type() const;
  bool IsEmpty() const { return value_.index() == 0; }
  bool IsNull() const { return std::holds_alternative<NullTag>(value_); }
  bool IsMissing() const;
  bool IsNumeric() const;  // a number type or Boolean; texts are not numeric here
  bool IsString() const { return std::holds_alternative<std::string>(value_); }
  bool IsObject() const { return std::holds_alternative<ObjectPtr>(value_); }

  int32_t ToLong() const;
  int16_t ToInteger() const;
  int64_t ToLongLong() const;
  double ToDouble() const;
  float ToSingle() const;
  Currency ToCurrency() const;
  bool ToBool() const;
  std::string ToString() const;
  Date ToDate() const;
  Bytes ToBytes() const;        // byte arrays only; raises 13 otherwise
  ObjectPtr ToObject() const;   // objects only (Nothing gives nullptr); raises 13 otherwise

  // Typed access without conversion; nullptr when the variant holds another type.
  template <typename T> const T* Get() const { return std::get_if<T>(&value_); }

  // Strict equality of type and value (for tests and containers), not the automation "=".
  bool operator==(const Variant& other) const { return value_ == other.value_; }

 private:
  std::variant<std::monostate, NullTag, bool, int16_t, int32_t, int64_t, float, double, Currency,
               Date, std::string, Bytes, ErrorCode, ObjectPtr>
      value_;
};

// A debugging representation, e.g. `Long(3)`, `String("a")`, `Null`.
std::string DebugString(const Variant& v);

}  // namespace automation
