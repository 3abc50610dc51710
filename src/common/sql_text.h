// Texts of values for statements built by concatenation, and the watermark text of a row
// version. Shared by the writers and the ledger library.
//
// Values from outside that go into a built statement are never the outside text itself: ids
// and integers are converted and printed in decimal, amounts as currency values, other numbers
// as doubles, and texts go through QuoteSQL and stand between apostrophes. A value that cannot
// be converted raises the automation conversion error (13 type mismatch, 94 invalid use of
// Null, 6 overflow). All functions are pure and may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/currency.h"
#include "platform/automation/variant.h"

namespace opvgl {

// Doubles every apostrophe, so that the text can stand between apostrophes in a built
// statement; nothing else changes.
std::string QuoteSQL(const std::string& sText);

// The watermark text of an 8-byte row version: "0x" followed by two upper-case hexadecimal
// digits per byte, in stored order (18 characters). All such texts have one length, so
// comparing them as texts orders them as the row versions. Another length raises &H80044047,
// "OPVGLImport.ImportData.GetTimeString", "Invalid TimeStamp.".
std::string GetTimeString(const std::vector<uint8_t>& bytes);

// An integer in decimal ("-12").
std::string IntegerText(int64_t lValue);
// The value converted to a 32-bit integer, in decimal; sNullText when it is Null.
std::string IdTextOr(const automation::Variant& vValue, const std::string& sNullText);
// A currency value: at most four decimals, no trailing zeros ("12.5").
std::string CurrencyText(automation::Currency cValue);
// A double with at most 15 significant digits and a point as separator.
std::string DoubleText(double dValue);
// A number (quantity, tax rate) in the text form of its value: integers in decimal, currency
// values as CurrencyText, other numbers and numeric texts as DoubleText. Null raises 94, a text
// that is not a number raises 13.
std::string NumberText(const automation::Variant& vValue);

}  // namespace opvgl
