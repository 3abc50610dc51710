// Conversion of a Variant to a declared ADO type, as parameters and in-memory recordset fields
// need it.
//
// ConvertToAdoType returns the value the engine receives for a value declared with the given
// ADO type, size, precision and scale:
//   - Null and Empty give Null (a parameter without a value binds NULL).
//   - adTinyInt, adSmallInt, adInteger, adBigInt: 8/16/32/32/64-bit integers (halves round to
//     even; adTinyInt is signed, -128 to 127).
//   - adSingle: a single-precision value (so 0.1 travels as 0.100000001490116...);
//     adDouble: a double; adCurrency: a Currency.
//   - adBoolean: the 32-bit integer 1 for any true value and 0 for false.
//   - adDate, adDBTimeStamp: a Date.
//   - adChar, adWChar, adVarChar, adVarWChar, adLongVarChar, adLongVarWChar, adBSTR: text; with
//     a declared size above 0 a text with more characters (code points) than the size fails.
//     A shorter adChar text is passed as it is, not padded with blanks to the size.
//   - adBinary, adVarBinary: a byte array; with a size above 0 a longer array fails.
//   - adNumeric, adDecimal: rounded half away from zero to the scale; with a precision above 0
//     a value with more integer digits than precision - scale fails. The result is a 64-bit
//     integer when the scale is 0, a Currency when the rounded value is exact in four decimals,
//     otherwise a double.
//   - adEmpty, adVariant and unknown codes: the value unchanged.
// A value that does not fit raises automation::Error(kParameterInvalid, kProviderSource, ...)
// whose description begins with `sWhat` (e.g. "Parameter 2") and says why. Nothing is ever
// silently truncated.
#pragma once

#include <string>

#include "interfaces/ado.h"

namespace ado {

struct ValueSpec {
  DataTypeEnum iType = adEmpty;
  int32_t iSize = 0;
  uint8_t iPrecision = 0;
  uint8_t iScale = 0;
};

Variant ConvertToAdoType(const Variant& vValue, const ValueSpec& spec, const std::string& sWhat);

// The name of an ADO type code ("adVarChar"), or the number in decimal for unknown codes.
std::string AdoTypeName(DataTypeEnum iType);

// The number of characters (UTF-8 code points) of a text.
size_t CharacterCount(const std::string& sText);

}  // namespace ado
