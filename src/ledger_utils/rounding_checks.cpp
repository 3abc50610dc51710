// Rounding and value checks (see rounding_checks.h).
#include "ledger_utils/rounding_checks.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/automation/error.h"
#include "platform/automation/numeric_text.h"
#include "platform/automation/text.h"
#include "platform/automation/variant_change.h"
#include "services/messages.h"
#include "services/utility/converter.h"

namespace opvgl {
namespace {

using automation::Currency;
using automation::Variant;
using automation::VarType;
using automation::internal::Decimal;

constexpr const char* kCheckSource = "OPVGL.Globals.CheckVariant";

// The platform's rounding: ties to even on the double.
double RoundToEven(double dValue, int32_t lDecimals) {
  if (!std::isfinite(dValue)) return dValue;
  double scale = std::pow(10.0, lDecimals);
  double scaled = dValue * scale;
  if (!std::isfinite(scaled) || scale == 0) return dValue;
  return std::nearbyint(scaled) / scale;  // the default rounding mode is to nearest, ties even
}

// Steps 1 to 5 of the currency arithmetic; nullopt where the arithmetic fails.
std::optional<double> RoundInCurrency(double dValue, int32_t lDecimals) {
  if (lDecimals < 0 || lDecimals > 9) return std::nullopt;  // 10^decimals beyond 32 bits
  int64_t power = 1;
  for (int32_t i = 0; i < lDecimals; ++i) power *= 10;
  try {
    Currency c = Currency::FromDouble(dValue * static_cast<double>(power));
    int64_t half = dValue > 0 ? Currency::kScale / 2 : dValue < 0 ? -Currency::kScale / 2 : 0;
    Currency shifted = c + Currency::FromRaw(half);
    // Whole part, truncated toward zero.
    double d = static_cast<double>(shifted.Raw() / Currency::kScale);
    int64_t fraction = c.Raw() % Currency::kScale;
    if (fraction < 0) fraction += Currency::kScale;  // c - floor(c), in 1/10,000
    if (fraction == Currency::kScale / 2 && dValue < 0) d += 1;
    return d / static_cast<double>(power);
  } catch (const automation::Error&) {
    return std::nullopt;
  }
}

// The decimal reading of a value as the automation decimal conversion sees it (doubles with
// 15 significant digits, singles with 7); nullopt when it has none.
std::optional<Decimal> DecimalOf(const Variant& vValue) {
  if (const bool* b = vValue.Get<bool>()) return Decimal{*b, *b ? "1" : "", 0};
  if (const automation::Date* d = vValue.Get<automation::Date>()) {
    return automation::internal::ParseNumericText(automation::internal::FormatDouble(d->Serial()));
  }
  try {
    return automation::internal::ParseNumericText(vValue.ToString());
  } catch (const automation::Error&) {
    return std::nullopt;
  }
}

// The automation decimal type holds 28 whole digits at most.
bool FitsDecimalType(const Decimal& value) {
  return static_cast<long>(value.digits.size()) + value.exponent <= 28;
}

// Whether the conversion to double lost the value at 8 decimals (or left the decimal range).
bool DoubleLostValue(const Variant& vBefore, const Variant& vAfter) {
  std::optional<Decimal> before = DecimalOf(vBefore);
  std::optional<Decimal> after = DecimalOf(vAfter);
  if (!before || !after || !FitsDecimalType(*before) || !FitsDecimalType(*after)) return true;
  using automation::internal::Rounding;
  Decimal a = automation::internal::RoundedDecimal(*before, 8, Rounding::HalfEven);
  Decimal b = automation::internal::RoundedDecimal(*after, 8, Rounding::HalfEven);
  return a.negative != b.negative || a.digits != b.digits || a.exponent != b.exponent;
}

std::string ValueText(const Variant& vValue) {
  if (const Variant::Bytes* bytes = vValue.Get<Variant::Bytes>()) {
    static const char* kHex = "0123456789ABCDEF";
    std::string text = "0x";
    for (uint8_t b : *bytes) {
      text += kHex[b >> 4];
      text += kHex[b & 15];
    }
    return text;
  }
  return vValue.ToString();
}

}  // namespace

Variant RoundHalfUp(double dValue, int32_t lDecimals) {
  if (std::optional<double> rounded = RoundInCurrency(dValue, lDecimals)) return Variant(*rounded);
  return Variant(RoundToEven(dValue, lDecimals));
}

Variant RoundNumber(const Variant& vValue, int32_t lDecimals) {
  double dValue = 0;
  try {
    dValue = vValue.ToDouble();
  } catch (const automation::Error&) {
    return Variant(0.0);
  }
  double magnitude = std::fabs(dValue);
  if (!(magnitude <= 922337203685478.0) || magnitude < 1e-10) return Variant(0.0);
  return RoundHalfUp(dValue, lDecimals);
}

Currency RoundCurrency(Currency cValue, int32_t lDecimals) {
  return Currency::FromDouble(RoundHalfUp(cValue.ToDouble(), lDecimals).ToDouble());
}

bool IsInexactDouble(double dValue) {
  if (!std::isfinite(dValue)) return true;
  return std::strtod(automation::internal::FormatDouble(dValue).c_str(), nullptr) != dValue;
}

void CheckVariant(const std::string& sName, Variant& vValue, int32_t iTargetType,
                  int32_t lMaxLength, bool bRequired) {
  const std::string sNamed = "Variable ='" + sName + "'";
  bool bMissing = vValue.IsNull() || vValue.IsEmpty();
  if (!bMissing) {
    const VarType target = static_cast<VarType>(iTargetType);
    if (vValue.Type() != target) {
      Variant vConverted;
      int32_t hr = automation::VariantChangeType(vConverted, vValue, 0, target);
      if (hr == automation::kDispTypeMismatch) hr = kErrConversion;
      if (hr == automation::kDispOverflow) hr = kErrOverflow;
      if (hr == 0 && target == VarType::Double && DoubleLostValue(vValue, vConverted)) {
        hr = kErrOverflow;
      }
      if (hr != 0) automation::Raise(hr, kCheckSource, sNamed);
      vValue = vConverted;
    }
    int64_t lLength = -1;
    if (vValue.IsString()) {
      lLength = TextLength(vValue);
    } else if (const Variant::Bytes* bytes = vValue.Get<Variant::Bytes>()) {
      lLength = static_cast<int64_t>(bytes->size());
    }
    if (lLength == 0) {
      bMissing = true;
    } else if (lLength > 0 && lMaxLength > 0 && lMaxLength < lLength) {
      automation::Raise(kErrTooLong, kCheckSource, sNamed + " Value = " + ValueText(vValue));
    }
  }
  if (!bMissing) return;
  if (bRequired) automation::Raise(kErrValueMissing, kCheckSource, sNamed);
  vValue = Variant::Null();
}

int32_t VarTypeOfADOType(int32_t lADOType) {
  switch (lADOType) {
    case 2: case 3: case 4: case 5: case 6: case 11:
      return lADOType;
    case 7: case 133: case 134: case 135:
      return 7;
    case 14: case 20: case 129: case 130: case 131: case 200: case 201: case 202: case 301:
      return 8;
    case 16:
      return 17;
    case 128: case 204: case 205:
      return 8209;
    default:
      return 0;
  }
}

void GrowCapacity(int32_t lNeeded, int32_t& lCapacity) {
  if (lCapacity >= lNeeded) return;
  int32_t lStep = lNeeded / 8;
  if (lStep < 4) lStep = 4;
  if (lStep > 1024) lStep = 1024;
  int64_t lGrown = static_cast<int64_t>(lCapacity) + lStep;
  lCapacity = lGrown > lNeeded ? static_cast<int32_t>(lGrown) : lNeeded;
}

bool IsPlainCode(const std::string& sText, int32_t lMaxLength, bool bAllowOther) {
  if (lMaxLength > 0 && automation::CharLength(sText) > static_cast<size_t>(lMaxLength)) return false;
  for (char c : sText) {
    if (bAllowOther) {
      if (c == '\'') return false;
    } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

}  // namespace opvgl
