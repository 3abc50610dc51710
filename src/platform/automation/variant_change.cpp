// VariantChangeType and Val (see variant_change.h).
#include "platform/automation/variant_change.h"

#include <cctype>
#include <string>

#include "platform/automation/error.h"
#include "platform/automation/numeric_text.h"

namespace automation {
namespace {

// Maps a target VarType to its To* conversion, with Empty handled explicitly for Date and Boolean.
// Any other target returns the source unchanged, but VariantChangeType rejects such targets before
// calling this.
Variant Converted(const Variant& vSource, VarType vt) {
  switch (vt) {
    case VarType::Integer: return Variant(vSource.ToInteger());
    case VarType::Long: return Variant(vSource.ToLong());
    case VarType::LongLong: return Variant(vSource.ToLongLong());
    case VarType::Single: return Variant(vSource.ToSingle());
    case VarType::Double: return Variant(vSource.ToDouble());
    case VarType::Currency: return Variant(vSource.ToCurrency());
    case VarType::Date:
      if (vSource.IsEmpty()) return Variant(Date());
      return Variant(vSource.ToDate());
    case VarType::String: return Variant(vSource.ToString());
    case VarType::Boolean:
      if (vSource.IsEmpty()) return Variant(false);
      return Variant(vSource.ToBool());
    default: return vSource;
  }
}

bool IsScalar(VarType vt) {
  switch (vt) {
    case VarType::Integer: case VarType::Long: case VarType::LongLong: case VarType::Single:
    case VarType::Double: case VarType::Currency: case VarType::Date: case VarType::String:
    case VarType::Boolean:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Returns 0 on success and a DISP_E code on failure instead of raising, and ignores the flags.
// Input that already has the target type is copied before the target is checked, so even Null,
// objects and byte arrays pass unchanged.
int32_t VariantChangeType(Variant& vDest, const Variant& vSource, uint16_t /*wFlags*/, VarType vt) {
  if (vSource.Type() == vt) {
    vDest = vSource;
    return 0;
  }
  if (!IsScalar(vt)) return kDispBadVarType;
  // Null, byte arrays and objects never convert to a scalar. Error variants go on to the
  // conversion and come back as type mismatch.
  if (vSource.IsNull() || vSource.Get<Variant::Bytes>() != nullptr || vSource.IsObject()) {
    return kDispTypeMismatch;
  }
  try {
    vDest = Converted(vSource, vt);
    return 0;
  } catch (const Error& error) {
    // Only overflow (6) keeps its own code; every other raised error is reported as type mismatch.
    return error.Number() == kOverflow ? kDispOverflow : kDispTypeMismatch;
  }
}

// Reads the longest numeric prefix after spaces and tabs, ignores what follows, and returns 0 when
// no digits start the text. So "12abc" gives 12, "abc" gives 0, and "1e" gives 1 because an
// exponent without digits is dropped.
double Val(std::string_view sText) {
  size_t pos = 0;
  while (pos < sText.size() && (sText[pos] == ' ' || sText[pos] == '\t')) ++pos;
  size_t start = pos;
  auto digitsAt = [&](size_t at, auto accepts) {
    size_t end = at;
    while (end < sText.size() && accepts(static_cast<unsigned char>(sText[end]))) ++end;
    return end;
  };
  if (sText.size() - pos >= 2 && sText[pos] == '&' &&
      (sText[pos + 1] == 'H' || sText[pos + 1] == 'h' || sText[pos + 1] == 'O' ||
       sText[pos + 1] == 'o')) {
    bool hex = sText[pos + 1] == 'H' || sText[pos + 1] == 'h';
    size_t end = digitsAt(pos + 2, [hex](unsigned char c) {
      return hex ? std::isxdigit(c) != 0 : (c >= '0' && c <= '7');
    });
    // The radix prefix is read again by ParseNumericText, so hex and octal keep its 64-bit limit.
    // An over-long value, or "&H" without digits, gives 0 instead of raising.
    std::optional<internal::Decimal> number = internal::ParseNumericText(sText.substr(start, end - start));
    if (!number) return 0;
    return internal::DoubleOfDecimal(*number).value_or(0);
  }
  auto isDigit = [](unsigned char c) { return std::isdigit(c) != 0; };
  size_t end = pos;
  if (end < sText.size() && (sText[end] == '+' || sText[end] == '-')) ++end;
  size_t mantissa = end;
  end = digitsAt(end, isDigit);
  if (end < sText.size() && sText[end] == '.') end = digitsAt(end + 1, isDigit);
  // A lone sign, a lone point, or a sign followed by a point has no digits and gives 0.
  if (end == mantissa || (end == mantissa + 1 && sText[mantissa] == '.')) return 0;
  if (end < sText.size() && (sText[end] == 'e' || sText[end] == 'E' || sText[end] == 'd' ||
                             sText[end] == 'D')) {
    size_t exponent = end + 1;
    if (exponent < sText.size() && (sText[exponent] == '+' || sText[exponent] == '-')) ++exponent;
    size_t exponentEnd = digitsAt(exponent, isDigit);
    if (exponentEnd > exponent) end = exponentEnd;
  }
  std::optional<internal::Decimal> number = internal::ParseNumericText(sText.substr(start, end - start));
  if (!number) return 0;
  // A value out of the double range, such as "1e999", gives 0 instead of raising.
  return internal::DoubleOfDecimal(*number).value_or(0);
}

}  // namespace automation
