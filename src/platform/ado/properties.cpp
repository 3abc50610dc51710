// The provider properties collection of a connection.
#include "interfaces/ado.h"
#include "platform/automation/text.h"

namespace ado {

// Properties are kept in insertion order and searched linearly, with names compared without regard
// to case.
bool Properties::Contains(const std::string& name) const {
  for (const auto& item : items_) {
    if (automation::EqualsNoCase(item.first, name)) return true;
  }
  return false;
}

const Variant& Properties::Item(const std::string& name) const {
  for (const auto& item : items_) {
    if (automation::EqualsNoCase(item.first, name)) return item.second;
  }
  throw automation::Error(kItemNotFound, kAdoSource,
                          "Item cannot be found in the collection corresponding to the requested "
                          "name or ordinal.");
}

// An existing name keeps its position and its first spelling; only the value is replaced.
void Properties::Set(const std::string& name, Variant value) {
  for (auto& item : items_) {
    if (automation::EqualsNoCase(item.first, name)) {
      item.second = std::move(value);
      return;
    }
  }
  // A name that is not yet present is appended at the end.
  items_.emplace_back(name, std::move(value));
}

}  // namespace ado
