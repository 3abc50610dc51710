/*
 * Implements the case-insensitive, insertion-ordered dictionary and registers the three utility
 * ProgIDs. Entries live in a vector, which fixes their positions. Lookups scan that vector until
 * the dictionary reaches kIndexFrom keys; from then on, index_ maps each upper-cased key to its
 * position, and every later insertion keeps it current. Each public operation locks mutex_ before
 * calling Find, which expects the lock to be held.
 */
#include "services/utility/keyed_dictionary.h"

#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"
#include "services/utility/item_list.h"
#include "services/utility/late_bound.h"
#include "services/utility/text_builder.h"

namespace opvgl {
namespace {

// Runs the registration while this file's statics are initialised. The destructor names
// kRegistered, which ties this initialiser to any use of KeyedDictionary.
const bool kRegistered = [] {
  RegisterUtilityClasses();
  return true;
}();

}  // namespace

void RegisterUtilityClasses() {
  automation::RegisterClass<KeyedDictionary>(kKeyedDictionaryProgId);
  automation::RegisterClass<ItemList>(kItemListProgId);
  automation::RegisterClass<TextBuilder>(kTextBuilderProgId);
}

KeyedDictionary::~KeyedDictionary() { (void)kRegistered; }

// Both paths match keys without regard to case. The index is keyed by ToUpperAscii and the scan
// uses EqualsNoCase, so "FItemID" and "fitemid" find the same entry.
size_t KeyedDictionary::Find(const std::string& sKey) const {
  if (!index_.empty()) {
    auto it = index_.find(automation::ToUpperAscii(sKey));
    return it == index_.end() ? entries_.size() : it->second;
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (automation::EqualsNoCase(entries_[i].first, sKey)) return i;
  }
  return entries_.size();
}

void KeyedDictionary::SetValue(const std::string& sKey, const automation::Variant& vValue) {
  std::lock_guard lock(mutex_);
  const size_t position = Find(sKey);
  if (position < entries_.size()) {
    // Replacing changes only the value. The key keeps its first spelling and its position.
    entries_[position].second = vValue;
    return;
  }
  if (entries_.empty()) entries_.reserve(16);
  entries_.emplace_back(sKey, vValue);
  // position equals the size before the append, which is exactly the index of the entry just
  // added, so it goes straight into index_.
  if (!index_.empty()) {
    index_.emplace(automation::ToUpperAscii(sKey), position);
  } else if (entries_.size() == kIndexFrom) {
    index_.reserve(2 * kIndexFrom);
    for (size_t i = 0; i < entries_.size(); ++i) {
      index_.emplace(automation::ToUpperAscii(entries_[i].first), i);
    }
  }
}

void KeyedDictionary::SetObject(const std::string& sKey, automation::ObjectPtr pObject) {
  SetValue(sKey, automation::Variant(std::move(pObject)));
}

automation::Variant KeyedDictionary::Value(const std::string& sKey) const {
  return ValueOrDefault(sKey, automation::Variant());
}

automation::Variant KeyedDictionary::ValueOrDefault(const std::string& sKey,
                                                    const automation::Variant& vDefault) const {
  std::lock_guard lock(mutex_);
  const size_t position = Find(sKey);
  return position == entries_.size() ? vDefault : entries_[position].second;
}

bool KeyedDictionary::Contains(const std::string& sKey) const {
  std::lock_guard lock(mutex_);
  return Find(sKey) != entries_.size();
}

int32_t KeyedDictionary::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(entries_.size());
}

std::string KeyedDictionary::Key(int32_t lPosition) const {
  std::lock_guard lock(mutex_);
  if (lPosition < 1 || static_cast<size_t>(lPosition) > entries_.size()) {
    automation::RaiseRuntime(automation::kSubscriptOutOfRange);
  }
  return entries_[static_cast<size_t>(lPosition) - 1].first;
}

std::shared_ptr<KeyedDictionary> KeyedDictionary::Copy() const {
  // The new dictionary is created before the lock is taken. Entries and index are copied under the
  // lock, so the copy keeps the same search mode as the original.
  auto copy = std::make_shared<KeyedDictionary>();
  std::lock_guard lock(mutex_);
  copy->entries_ = entries_;
  copy->index_ = index_;
  return copy;
}

automation::Variant KeyedDictionary::InvokeByName(const std::string& name,
                                                  std::vector<automation::Variant>& args) {
  using automation::EqualsNoCase;
  using automation::Variant;
  using utility::RequiredArg;
  // SetObject is handled exactly like SetValue, since an object argument already arrives as a
  // Variant.
  if (EqualsNoCase(name, "SetValue") || EqualsNoCase(name, "SetObject")) {
    SetValue(RequiredArg(args, 0).ToString(), RequiredArg(args, 1));
    return Variant();
  }
  if (EqualsNoCase(name, "Value")) return Value(RequiredArg(args, 0).ToString());
  if (EqualsNoCase(name, "ValueOrDefault")) {
    return ValueOrDefault(RequiredArg(args, 0).ToString(), RequiredArg(args, 1));
  }
  if (EqualsNoCase(name, "Contains")) return Variant(Contains(RequiredArg(args, 0).ToString()));
  if (EqualsNoCase(name, "Count")) return Variant(Count());
  if (EqualsNoCase(name, "Key")) return Variant(Key(RequiredArg(args, 0).ToLong()));
  if (EqualsNoCase(name, "Copy")) return Variant(automation::ObjectPtr(Copy()));
  return Object::InvokeByName(name, args);
}

}  // namespace opvgl
