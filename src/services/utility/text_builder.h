// TextBuilder: the common utility library's text builder (ProgID "OPVCommon.TextBuilder").
//
// Decisions of this implementation:
//   - Lengths and positions count characters (UTF-8 code points), not bytes.
//   - Remove(start, count) removes count characters from the 1-based start; a count reaching
//     past the end removes up to the end. A start below 1 or beyond Length + 1, or a negative
//     count, raises 5 ("Invalid procedure call or argument"). Remove(1, Length()) empties it.
//   - Not synchronized: a builder belongs to the routine that created it.
//
// Late-bound members (names without regard to case): Append(text), Text, Length,
// Remove(start, count).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace opvgl {

inline constexpr const char* kTextBuilderProgId = "OPVCommon.TextBuilder";

class TextBuilder : public automation::Object {
 public:
  void Append(std::string_view sText);
  const std::string& Text() const { return text_; }
  int32_t Length() const { return static_cast<int32_t>(length_); }
  void Remove(int32_t lStart, int32_t lCount);

  automation::Variant InvokeByName(const std::string& name,
                                   std::vector<automation::Variant>& args) override;

 private:
  std::string text_;
  size_t length_ = 0;  // characters in text_
};

using TextBuilderPtr = std::shared_ptr<TextBuilder>;

}  // namespace opvgl
