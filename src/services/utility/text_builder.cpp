/*
 * Keeps the text as UTF-8 bytes together with a cached count of its code points. Append adds to
 * both. Remove rebuilds the text from the code-point slices on either side of the removed span and
 * then recounts, so after either call length_ matches text_.
 */
#include "services/utility/text_builder.h"

#include "platform/automation/error.h"
#include "platform/automation/text.h"
#include "services/utility/late_bound.h"

namespace opvgl {

void TextBuilder::Append(std::string_view sText) {
  text_ += sText;
  length_ += automation::CharLength(sText);
}

void TextBuilder::Remove(int32_t lStart, int32_t lCount) {
  // For "abc" (length 3), start 4 is accepted and removes nothing, while start 0 or 5 raises 5.
  if (lStart < 1 || static_cast<size_t>(lStart) > length_ + 1 || lCount < 0) {
    automation::RaiseRuntime(automation::kInvalidProcedureCall);
  }
  size_t start = static_cast<size_t>(lStart) - 1;
  // A tail slice starting past the end is empty, so Remove(2, 99) on "abc" leaves "a".
  text_ = automation::CharSubstr(text_, 0, start) +
          automation::CharSubstr(text_, start + static_cast<size_t>(lCount));
  length_ = automation::CharLength(text_);
}

automation::Variant TextBuilder::InvokeByName(const std::string& name,
                                              std::vector<automation::Variant>& args) {
  using automation::EqualsNoCase;
  using automation::Variant;
  using utility::RequiredArg;
  if (EqualsNoCase(name, "Append")) {
    Append(RequiredArg(args, 0).ToString());
    return Variant();
  }
  if (EqualsNoCase(name, "Text")) return Variant(Text());
  if (EqualsNoCase(name, "Length")) return Variant(Length());
  if (EqualsNoCase(name, "Remove")) {
    Remove(RequiredArg(args, 0).ToLong(), RequiredArg(args, 1).ToLong());
    return Variant();
  }
  return Object::InvokeByName(name, args);
}

}  // namespace opvgl
