// KeyedDictionary: the common utility library's keyed dictionary (ProgID
// "OPVCommon.KeyedDictionary"). Values are Variants; a Variant may hold an object reference
// (a nested dictionary or item list).
//
// Decisions of this implementation:
//   - Keys are texts compared without regard to ASCII letter case ("FItemID" = "fitemid");
//     other characters compare exactly. The key keeps the spelling it was first stored with.
//   - Positions are 1-based and follow insertion order; replacing a value keeps its position.
//   - Value of an absent key is Empty (no error); ValueOrDefault gives the default instead.
//     Null and Empty are ordinary stored values (a key holding Null is present).
//   - Key(position) outside 1..Count raises 9 ("Subscript out of range").
//   - Copy is shallow: nested objects are shared by the original and the copy.
//   - Each operation is atomic, so a dictionary kept in a shared property may be used from
//     several threads; a sequence of operations is not.
//
// Late-bound members (names without regard to case): SetValue(key, value), SetObject(key,
// object), Value(key), ValueOrDefault(key, default), Contains(key), Count, Key(position), Copy.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace opvgl {

inline constexpr const char* kKeyedDictionaryProgId = "OPVCommon.KeyedDictionary";

class KeyedDictionary : public automation::Object {
 public:
  KeyedDictionary() = default;
  ~KeyedDictionary() override;

  // Stores or replaces the value under the key.
  void SetValue(const std::string& sKey, const automation::Variant& vValue);
  // Stores an object reference (nullptr stores Nothing) under the key.
  void SetObject(const std::string& sKey, automation::ObjectPtr pObject);
  // The stored value; Empty when the key is absent.
  automation::Variant Value(const std::string& sKey) const;
  // The stored value, or vDefault when the key is absent.
  automation::Variant ValueOrDefault(const std::string& sKey, const automation::Variant& vDefault) const;
  bool Contains(const std::string& sKey) const;
  int32_t Count() const;
  // The key at a 1-based position (insertion order).
  std::string Key(int32_t lPosition) const;
  // A new dictionary with the same keys, order and values.
  std::shared_ptr<KeyedDictionary> Copy() const;

  automation::Variant InvokeByName(const std::string& name,
                                   std::vector<automation::Variant>& args) override;

 private:
  // The position of the key in entries_, or entries_.size() when absent. Small dictionaries
  // (the usual record of a dozen keys) are searched in order; from kIndexFrom keys on, index_
  // holds every key.
  size_t Find(const std::string& sKey) const;

  static constexpr size_t kIndexFrom = 24;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, automation::Variant>> entries_;  // insertion order
  std::unordered_map<std::string, size_t> index_;  // upper-cased key -> position in entries_
};

using KeyedDictionaryPtr = std::shared_ptr<KeyedDictionary>;

// Registers the ProgIDs of the utility objects (dictionary, item list, text builder). Done
// automatically when a program uses KeyedDictionary; calling it again does no harm.
void RegisterUtilityClasses();

}  // namespace opvgl
