/*
 * Keeps process-wide named property groups and the properties inside them. The manager looks
 * groups up in one registry under its own mutex; each group guards its named and positional
 * property maps and every property's value with one mutex it shares with those properties. Lookups
 * that find nothing raise kBadIndex, while the Create calls add what is missing and report through
 * bExists whether it was already there.
 */
#include <map>
#include <mutex>

#include "interfaces/complus.h"
#include "platform/automation/registry.h"

namespace complus {
namespace {

[[noreturn]] void RaiseBadIndex() {
  automation::Raise(kBadIndex, "SharedPropertyGroupManager", "Invalid index.");
}

struct GroupEntry {
  SharedPropertyGroupPtr held;                 // release mode Process: kept for the process
  std::weak_ptr<SharedPropertyGroup> watched;  // release mode Standard: lives while referenced
};

struct Groups {
  std::mutex mutex;
  std::map<std::string, GroupEntry> byName;
};

Groups& TheGroups() {
  static Groups* groups = new Groups;  // never destroyed: groups live as long as the process
  return *groups;
}

// Registers the manager's ProgID when the program links this file (any use of the manager
// class does).
const bool kRegistered = [] {
  automation::RegisterClass(kSharedPropertyGroupManagerProgId,
                            [] { return std::make_shared<SharedPropertyGroupManager>(); });
  return true;
}();

}  // namespace

automation::Variant SharedProperty::Value() const {
  std::lock_guard lock(*mutex_);
  return value_;
}

void SharedProperty::SetValue(const automation::Variant& vValue) {
  std::lock_guard lock(*mutex_);
  value_ = vValue;
}

SharedPropertyPtr SharedPropertyGroup::CreateProperty(const std::string& sName, bool& bExists) {
  std::lock_guard lock(*mutex_);
  // operator[] inserts an empty slot for a new name, which the next lines fill, so each name gets
  // one property; bExists tells the caller whether an earlier call made it.
  SharedPropertyPtr& property = named_[sName];
  bExists = property != nullptr;
  if (!property) property = std::make_shared<SharedProperty>(mutex_);
  return property;
}

SharedPropertyPtr SharedPropertyGroup::CreatePropertyByPosition(int32_t iIndex, bool& bExists) {
  std::lock_guard lock(*mutex_);
  SharedPropertyPtr& property = positional_[iIndex];
  bExists = property != nullptr;
  if (!property) property = std::make_shared<SharedProperty>(mutex_);
  return property;
}

SharedPropertyPtr SharedPropertyGroup::Property(const std::string& sName) const {
  std::lock_guard lock(*mutex_);
  auto it = named_.find(sName);
  if (it == named_.end()) RaiseBadIndex();
  return it->second;
}

SharedPropertyPtr SharedPropertyGroup::PropertyByPosition(int32_t iIndex) const {
  std::lock_guard lock(*mutex_);
  auto it = positional_.find(iIndex);
  if (it == positional_.end()) RaiseBadIndex();
  return it->second;
}

SharedPropertyGroupManager::~SharedPropertyGroupManager() = default;

SharedPropertyGroupPtr SharedPropertyGroupManager::CreatePropertyGroup(const std::string& sName,
                                                                       int32_t& iIsolation,
                                                                       int32_t& iRelease,
                                                                       bool& bExists) {
  (void)kRegistered;
  Groups& groups = TheGroups();
  std::lock_guard lock(groups.mutex);
  // The entry is created on first lookup. A Process group is held here and outlives its users; any
  // other release mode is only watched, so once the last reference goes a later call makes a new
  // group with the new caller's modes.
  GroupEntry& entry = groups.byName[sName];
  SharedPropertyGroupPtr group = entry.held ? entry.held : entry.watched.lock();
  bExists = group != nullptr;
  // An existing group keeps its own modes: the caller's iIsolation and iRelease are overwritten
  // with them.
  if (group) {
    iIsolation = group->Isolation();
    iRelease = group->Release();
    return group;
  }
  group = std::make_shared<SharedPropertyGroup>(iIsolation, iRelease);
  if (iRelease == Process) {
    entry.held = group;
  } else {
    entry.watched = group;
  }
  return group;
}

SharedPropertyGroupPtr SharedPropertyGroupManager::Group(const std::string& sName) {
  Groups& groups = TheGroups();
  std::lock_guard lock(groups.mutex);
  auto it = groups.byName.find(sName);
  SharedPropertyGroupPtr group;
  // A watched group whose users are all gone reads as missing, the same as a name never created.
  if (it != groups.byName.end()) group = it->second.held ? it->second.held : it->second.watched.lock();
  if (!group) RaiseBadIndex();
  return group;
}

}  // namespace complus
