// The common utility library's converter: plain functions (the library's one global object).
//
// Decisions of this implementation:
//   - ValueOrDefault(value, default): the default when the value is Null, else the value.
//     Empty is not Null and is returned as it is. An object passed as the value stands for
//     the result of its late-bound "Value" member (a database field); Nothing is returned as
//     it is.
//   - TextLength(text): the number of characters (UTF-8 code points) of the value's text
//     form; 0 for the empty text, Empty and Null.
//   - Format(text, values): placeholders are "%1" to "%n", numbering the values from 1 (the
//     longest run of digits after "%" is the number); "%%" stands for one "%". A placeholder
//     without a value stays as written. Values are put in their text form (Variant::ToString);
//     Null and Empty put the empty text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"

namespace opvgl {

automation::Variant ValueOrDefault(const automation::Variant& vValue,
                                   const automation::Variant& vDefault);

int32_t TextLength(const automation::Variant& vText);

std::string Format(std::string_view sText, const std::vector<automation::Variant>& vValues);

}  // namespace opvgl
