// Rounding of amounts and checks of argument values: the numeric helpers of the shared ledger
// module. None of these routines touches a database; all are safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/currency.h"
#include "platform/automation/variant.h"

namespace opvgl {

// dValue rounded to lDecimals decimals with ties toward positive infinity (2.5 -> 3,
// -2.5 -> -2). Works in currency arithmetic (four decimals), so that a value a double cannot
// hold exactly is rounded as written (1.005 -> 1.01). When that arithmetic fails (10 to the
// power lDecimals beyond 32 bits, negative decimals, the scaled value beyond the currency
// range, NaN) the result is the value rounded with ties to even instead. Never raises.
// Returns a variant holding a double.
automation::Variant RoundHalfUp(double dValue, int32_t lDecimals);

// RoundHalfUp of the numeric value of vValue, except that a value whose magnitude is above
// 922337203685478 or below 1e-10 counts as 0 and gives 0. A value without a numeric reading
// (Null, a text that is not a number, an object) also counts as 0. Never raises.
automation::Variant RoundNumber(const automation::Variant& vValue, int32_t lDecimals);

// RoundHalfUp of the value as a double, back as currency. Raises 6 (overflow) only when the
// rounded value leaves the currency range (at its very edge).
automation::Currency RoundCurrency(automation::Currency cValue, int32_t lDecimals);

// True when dValue differs from the number read back from its own text form (15 significant
// digits), e.g. 0.1 + 0.2. NaN and infinities are inexact.
bool IsInexactDouble(double dValue);

// Checks one argument and converts it in place to iTargetType (a variant type code) with
// VariantChangeType. Errors carry the source "OPVGL.Globals.CheckVariant":
//   - 0x80044044: the conversion is a type mismatch; 0x80044045: it overflows, or (target
//     double) the converted value differs from the original at 8 decimals; another failure of
//     the conversion keeps its own number. Description "Variable ='<sName>'".
//   - 0x80044046: a text longer than lMaxLength characters, or a byte array with more than
//     lMaxLength elements (lMaxLength > 0); description "Variable ='<sName>' Value = <value>".
//   - 0x80044043: the value is Null, Empty, the empty text or an empty byte array and
//     bRequired is True; description "Variable ='<sName>'". With bRequired False such a value
//     becomes Null and the check passes.
// vValue is changed only by a successful conversion or by becoming Null.
void CheckVariant(const std::string& sName, automation::Variant& vValue, int32_t iTargetType,
                  int32_t lMaxLength, bool bRequired);

// The variant type code that holds values of an ADO data type code; 0 for codes without one.
int32_t VarTypeOfADOType(int32_t lADOType);

// Grows lCapacity so that it holds lNeeded: by lNeeded / 8 held between 4 and 1024, or to
// lNeeded when that is more. Leaves it alone when it is already large enough.
void GrowCapacity(int32_t lNeeded, int32_t& lCapacity);

// False when lMaxLength > 0 and sText has more characters. Otherwise True when every character
// is A-Z or 0-9, or, with bAllowOther, when no character is an apostrophe. "" is True.
bool IsPlainCode(const std::string& sText, int32_t lMaxLength, bool bAllowOther);

}  // namespace opvgl
