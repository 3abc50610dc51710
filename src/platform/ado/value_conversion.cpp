/*
 * Converts a Variant to the value that an ADO field or parameter of a given type, size, precision
 * and scale holds. Text and binary values are checked against the declared size, and integer types
 * rely on the automation conversions' own range checks, except adTinyInt, which is checked here.
 * Numeric and decimal values pass through an exact decimal form, ToDecimal, then DecimalValue,
 * which rounds them to the scale, checks the precision and picks an int64, Currency or double
 * result. Every failure is raised as kParameterInvalid through Fail, with a message that names the
 * target and its declared type.
 */
#include "platform/ado/value_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/automation/numeric_text.h"

namespace ado {
namespace {

[[noreturn]] void Fail(const std::string& sWhat, const ValueSpec& spec, const std::string& sWhy) {
  std::string declared = AdoTypeName(spec.iType);
  // For example, a field named Amount declared adVarChar of size 10 gives a message starting
  // "Field Amount (adVarChar(10)): ".
  if (spec.iSize > 0) declared += "(" + std::to_string(spec.iSize) + ")";
  throw automation::Error(kParameterInvalid, kProviderSource,
                          sWhat + " (" + declared + "): " + sWhy);
}

// Runs an automation conversion and turns its failure into a parameter error.
template <typename F>
auto Convert(const std::string& sWhat, const ValueSpec& spec, F convert) -> decltype(convert()) {
  try {
    return convert();
  } catch (const automation::Error& e) {
    std::string why;
    // Overflow and type mismatch get fixed wording, and any other automation error keeps its own
    // description.
    if (e.Number() == automation::kOverflow) {
      why = "the value is out of the range of the type";
    } else if (e.Number() == automation::kTypeMismatch) {
      why = "the value cannot be converted to the type";
    } else {
      why = e.Description();
    }
    Fail(sWhat, spec, why);
  }
}

using automation::internal::Decimal;

// Plain decimal text (spaces around, sign, digits, point) as an exact decimal.
std::optional<Decimal> PlainDecimal(const std::string& sText) {
  return automation::internal::ParseDecimalText(sText, automation::internal::kPlainDecimals);
}

Decimal ToDecimal(const Variant& v, const std::string& sWhat, const ValueSpec& spec) {
  char buffer[64];
  switch (v.Type()) {
    case automation::VarType::Integer:
    case automation::VarType::Long:
    case automation::VarType::LongLong:
    case automation::VarType::Boolean:
      // Integer and Boolean values go through their decimal text, so they convert exactly.
      return *PlainDecimal(std::to_string(Convert(sWhat, spec, [&] { return v.ToLongLong(); })));
    case automation::VarType::Currency:
      return *PlainDecimal(v.ToCurrency().ToString());
    case automation::VarType::Single:
      // "%.7g" keeps the digits a float holds, so 1.5f becomes "1.5" and not the longer text of
      // its double widening.
      std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(v.ToSingle()));
      break;
    case automation::VarType::String:
      if (auto d = PlainDecimal(v.ToString())) return *d;
      [[fallthrough]];
    default:
      std::snprintf(buffer, sizeof buffer, "%.15g",
                    Convert(sWhat, spec, [&] { return v.ToDouble(); }));
      break;
  }
  std::string text = buffer;
  // "%.15g" writes 1e20 as "1e+20", and "%.20f" expands it to "100000000000000000000" followed by
  // a point and twenty zeros, which PlainDecimal can parse.
  if (text.find_first_of("eE") != std::string::npos) {
    // Expand the exponent form of very large or small doubles.
    double value = std::strtod(buffer, nullptr);
    if (!std::isfinite(value)) Fail(sWhat, spec, "the value is not a finite number");
    std::snprintf(buffer, sizeof buffer, "%.20f", value);
    text = buffer;
  }
  auto d = PlainDecimal(text);
  if (!d) Fail(sWhat, spec, "the value is not a number");
  return *d;
}

// The digits before the point.
int IntegerDigits(const Decimal& d) {
  // The value is digits times ten to the exponent, so digits "12346" with exponent -2 (123.46)
  // give 3, and a value below 1 gives 0.
  return std::max(0, static_cast<int>(d.digits.size()) + d.exponent);
}

// The decimal as plain text with a point ("-12.5", "300", "0.001").
std::string PlainText(const Decimal& d) {
  if (d.digits.empty()) return "0";
  std::string text = d.digits;
  if (d.exponent >= 0) {
    text.append(static_cast<size_t>(d.exponent), '0');
  } else {
    const size_t decimals = static_cast<size_t>(-d.exponent);
    // Digits "1" with exponent -3 are padded to "0001", and the point then goes in front of the
    // last three digits, giving "0.001".
    if (text.size() <= decimals) text.insert(0, decimals + 1 - text.size(), '0');
    text.insert(text.size() - decimals, ".");
  }
  return d.negative ? "-" + text : text;
}

Variant DecimalValue(const Variant& v, const ValueSpec& spec, const std::string& sWhat) {
  Decimal d = ToDecimal(v, sWhat, spec);
  // A precision of 0 means no precision was declared, so the check applies only when one was.
  if (spec.iPrecision > 0 && spec.iScale > spec.iPrecision) {
    Fail(sWhat, spec, "the scale is larger than the precision");
  }
  if (spec.iPrecision > 0 || spec.iScale > 0) {
    // With precision 5 and scale 2, 123.456 rounds to 123.46 and -0.125 rounds to -0.13, since
    // halves go away from zero.
    d = automation::internal::RoundedDecimal(d, spec.iScale,
                                             automation::internal::Rounding::HalfAwayFromZero);
  }
  if (spec.iPrecision > 0) {
    int allowed = spec.iPrecision - spec.iScale;
    // The same spec lets 123.46 through (3 digits before the point, 3 allowed) but fails 1234.5 (4
    // digits).
    if (IntegerDigits(d) > allowed) {
      Fail(sWhat, spec,
           "the value has more than " + std::to_string(allowed) + " digits before the point "
           "(precision " + std::to_string(spec.iPrecision) + ", scale " +
           std::to_string(spec.iScale) + ")");
    }
  }
  const std::string text = PlainText(d);
  // The decimals the value needs (the decimal has no trailing zeros).
  const int needed = d.exponent < 0 ? -d.exponent : 0;
  // A whole value of at most 18 digits with no declared scale becomes an int64; 300 with scale 2
  // is not caught here and goes on to Currency.
  if (needed == 0 && IntegerDigits(d) <= 18 && spec.iScale == 0) {
    return Variant(static_cast<int64_t>(std::stoll(text)));
  }
  // Currency holds four decimals and fits a value of up to 14 digits before the point, so 123.46
  // becomes Currency, while 0.00001 or a 15-digit value falls to double.
  if (needed <= 4 && IntegerDigits(d) <= 14) {
    return Variant(automation::Currency::FromString(text));
  }
  return Variant(std::strtod(text.c_str(), nullptr));
}

bool IsTextType(DataTypeEnum iType) {
  switch (iType) {
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
      return true;
    default:
      return false;
  }
}

}  // namespace

size_t CharacterCount(const std::string& sText) {
  size_t count = 0;
  for (unsigned char c : sText) {
    // Bytes of the form 10xxxxxx are UTF-8 continuation bytes, so only the first byte of each
    // character is counted: "é", two bytes, counts as 1.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string AdoTypeName(DataTypeEnum iType) {
  switch (iType) {
    case adEmpty: return "adEmpty";
    case adSmallInt: return "adSmallInt";
    case adInteger: return "adInteger";
    case adSingle: return "adSingle";
    case adDouble: return "adDouble";
    case adCurrency: return "adCurrency";
    case adDate: return "adDate";
    case adBSTR: return "adBSTR";
    case adBoolean: return "adBoolean";
    case adVariant: return "adVariant";
    case adDecimal: return "adDecimal";
    case adTinyInt: return "adTinyInt";
    case adBigInt: return "adBigInt";
    case adBinary: return "adBinary";
    case adChar: return "adChar";
    case adWChar: return "adWChar";
    case adNumeric: return "adNumeric";
    case adDBTimeStamp: return "adDBTimeStamp";
    case adVarChar: return "adVarChar";
    case adLongVarChar: return "adLongVarChar";
    case adVarWChar: return "adVarWChar";
    case adLongVarWChar: return "adLongVarWChar";
    case adVarBinary: return "adVarBinary";
  }
  // A type without a name here is shown as its number.
  return std::to_string(static_cast<int32_t>(iType));
}

Variant ConvertToAdoType(const Variant& vValue, const ValueSpec& spec, const std::string& sWhat) {
  // Null and Empty both become Null for every type, before any type or size check.
  if (vValue.IsNull() || vValue.IsEmpty()) return Variant::Null();
  if (IsTextType(spec.iType)) {
    std::string text = Convert(sWhat, spec, [&] { return vValue.ToString(); });
    size_t count = CharacterCount(text);
    // A size of 0 or less means no limit is checked.
    if (spec.iSize > 0 && count > static_cast<size_t>(spec.iSize)) {
      Fail(sWhat, spec,
           "the text has " + std::to_string(count) + " characters, more than the declared size " +
               std::to_string(spec.iSize));
    }
    return Variant(std::move(text));
  }
  switch (spec.iType) {
    case adTinyInt: {
      int32_t i = Convert(sWhat, spec, [&] { return vValue.ToLong(); });
      if (i < -128 || i > 127) Fail(sWhat, spec, "the value is out of the range of the type");
      // The range is checked on the 32-bit value, and the result is held as a 16-bit integer.
      return Variant(static_cast<int16_t>(i));
    }
    case adSmallInt:
      return Variant(Convert(sWhat, spec, [&] { return vValue.ToInteger(); }));
    case adInteger:
      return Variant(Convert(sWhat, spec, [&] { return vValue.ToLong(); }));
    case adBigInt:
      return Variant(Convert(sWhat, spec, [&] { return vValue.ToLongLong(); }));
    case adSingle:
      return Variant(Convert(sWhat, spec, [&] { return vValue.ToSingle(); }));
    case adDouble:
      return Variant(Convert(sWhat, spec, [&] { return vValue.ToDouble(); }));
    case adCurrency:
      return Variant(Convert(sWhat, spec, [&] { return vValue.ToCurrency(); }));
    case adBoolean:
      // A Boolean is stored as the 32-bit integer 1 or 0.
      return Variant(static_cast<int32_t>(Convert(sWhat, spec, [&] { return vValue.ToBool(); }) ? 1 : 0));
    case adDate:
    case adDBTimeStamp:
      return Variant(Convert(sWhat, spec, [&] { return vValue.ToDate(); }));
    case adBinary:
    case adVarBinary: {
      Variant::Bytes bytes = Convert(sWhat, spec, [&] { return vValue.ToBytes(); });
      if (spec.iSize > 0 && bytes.size() > static_cast<size_t>(spec.iSize)) {
        Fail(sWhat, spec,
             "the value has " + std::to_string(bytes.size()) +
                 " bytes, more than the declared size " + std::to_string(spec.iSize));
      }
      return Variant(std::move(bytes));
    }
    case adNumeric:
    case adDecimal:
      return DecimalValue(vValue, spec, sWhat);
    default:
      // Any other type, adVariant among them, keeps the value as given, unconverted.
      return vValue;
  }
}

}  // namespace ado
