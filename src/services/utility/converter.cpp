/*
 * Three stateless helpers for Variant values. ValueOrDefault unwraps a field-like object through
 * its late-bound Value member before it tests for Null. TextLength counts the code points of the
 * value's text form. Format expands numbered placeholders in one left-to-right pass over the
 * template.
 */
#include "services/utility/converter.h"

#include "platform/automation/object.h"
#include "platform/automation/text.h"

namespace opvgl {

automation::Variant ValueOrDefault(const automation::Variant& vValue,
                                   const automation::Variant& vDefault) {
  // An object Variant that holds no object (Nothing) is returned untouched rather than invoked.
  if (vValue.IsObject()) {
    automation::ObjectPtr object = vValue.ToObject();
    if (!object) return vValue;
    std::vector<automation::Variant> noArgs;
    automation::Variant value = object->InvokeByName("Value", noArgs);
    return value.IsNull() ? vDefault : value;
  }
  return vValue.IsNull() ? vDefault : vValue;
}

int32_t TextLength(const automation::Variant& vText) {
  if (vText.IsNull() || vText.IsEmpty()) return 0;
  return static_cast<int32_t>(automation::CharLength(vText.ToString()));
}

std::string Format(std::string_view sText, const std::vector<automation::Variant>& vValues) {
  std::string out;
  out.reserve(sText.size());
  size_t pos = 0;
  while (pos < sText.size()) {
    char c = sText[pos];
    if (c != '%' || pos + 1 >= sText.size()) {
      out += c;
      ++pos;
      continue;
    }
    if (sText[pos + 1] == '%') {
      out += '%';
      pos += 2;
      continue;
    }
    size_t end = pos + 1;
    size_t number = 0;
    // The bound stops the number from growing far enough to overflow: "%1234567" reads at most six
    // digits, giving 123456, and the remaining "7" is copied as plain text.
    while (end < sText.size() && sText[end] >= '0' && sText[end] <= '9' && number < 100000) {
      number = number * 10 + static_cast<size_t>(sText[end] - '0');
      ++end;
    }
    // With two values, "%3" and "%0" are copied as written, and a "%" before a letter copies only
    // the "%". "%2" becomes the second value.
    if (end == pos + 1 || number < 1 || number > vValues.size()) {
      out.append(sText.substr(pos, end - pos));  // not a placeholder with a value: as written
    } else {
      const automation::Variant& value = vValues[number - 1];
      if (!value.IsNull()) out += value.ToString();
    }
    pos = end;
  }
  return out;
}

}  // namespace opvgl
