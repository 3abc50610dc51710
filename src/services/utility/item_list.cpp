/*
 * An ordered list of Variants. Each public operation holds mutex_ for its whole duration. Item and
 * Replace translate the 1-based position through IndexOf while holding that lock. InvokeByName
 * maps the late-bound names onto these same methods.
 */
#include "services/utility/item_list.h"

#include "platform/automation/error.h"
#include "platform/automation/text.h"
#include "services/utility/late_bound.h"

namespace opvgl {

void ItemList::Add(const automation::Variant& vItem) {
  std::lock_guard lock(mutex_);
  items_.push_back(vItem);
}

int32_t ItemList::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(items_.size());
}

automation::Variant ItemList::Item(int32_t lPosition) const {
  std::lock_guard lock(mutex_);
  return items_[IndexOf(lPosition)];
}

void ItemList::Replace(int32_t lPosition, const automation::Variant& vItem) {
  std::lock_guard lock(mutex_);
  items_[IndexOf(lPosition)] = vItem;
}

// With three items, position 3 gives index 2, while 0 or 4 raises 9. The caller's lock_guard
// releases the mutex as the error unwinds out of the operation.
size_t ItemList::IndexOf(int32_t lPosition) const {
  if (lPosition < 1 || static_cast<size_t>(lPosition) > items_.size()) {
    automation::RaiseRuntime(automation::kSubscriptOutOfRange);
  }
  return static_cast<size_t>(lPosition) - 1;
}

automation::Variant ItemList::InvokeByName(const std::string& name,
                                           std::vector<automation::Variant>& args) {
  using automation::EqualsNoCase;
  using automation::Variant;
  using utility::RequiredArg;
  if (EqualsNoCase(name, "Add")) {
    Add(RequiredArg(args, 0));
    return Variant();
  }
  if (EqualsNoCase(name, "Count")) return Variant(Count());
  if (EqualsNoCase(name, "Item")) return Item(RequiredArg(args, 0).ToLong());
  if (EqualsNoCase(name, "Replace")) {
    Replace(RequiredArg(args, 0).ToLong(), RequiredArg(args, 1));
    return Variant();
  }
  // Names other than Add, Count, Item and Replace fall through to the base object's dispatch.
  return Object::InvokeByName(name, args);
}

}  // namespace opvgl
