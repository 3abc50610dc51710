// opvbase.systemprofile: the family's system profile component (created by plain object
// creation, outside the caller's transaction).
//
// The shared ledger module relies on GetProfile(property string, category, key): the profile
// value of the ledger that the property string names, as text ("" when there is none).
#pragma once

#include <string>

#include "platform/automation/object.h"

namespace opvbase {

inline constexpr const char* kSystemProfileProgId = "opvbase.systemprofile";

class SystemProfile : public automation::Object {
 public:
  virtual std::string GetProfile(std::string& sDsn, const std::string& sCategory,
                                 const std::string& sKey) = 0;
};

}  // namespace opvbase
