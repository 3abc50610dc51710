// ItemList: the common utility library's item list (ProgID "OPVCommon.ItemList"). Items are
// Variants (values or object references) kept in the order they were added.
//
// Decisions of this implementation:
//   - Positions are 1-based; Item or Replace outside 1..Count raises 9 ("Subscript out of
//     range").
//   - Each operation is atomic (see KeyedDictionary); a sequence of operations is not.
//
// Late-bound members (names without regard to case): Add(item), Count, Item(position),
// Replace(position, item).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace opvgl {

inline constexpr const char* kItemListProgId = "OPVCommon.ItemList";

class ItemList : public automation::Object {
 public:
  void Add(const automation::Variant& vItem);
  int32_t Count() const;
  automation::Variant Item(int32_t lPosition) const;
  void Replace(int32_t lPosition, const automation::Variant& vItem);

  automation::Variant InvokeByName(const std::string& name,
                                   std::vector<automation::Variant>& args) override;

 private:
  // The index of a 1-based position; raises 9 outside 1..Count. Called under the lock.
  size_t IndexOf(int32_t lPosition) const;

  mutable std::mutex mutex_;
  std::vector<automation::Variant> items_;
};

using ItemListPtr = std::shared_ptr<ItemList>;

}  // namespace opvgl
