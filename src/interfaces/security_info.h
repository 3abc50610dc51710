// OPVBase.SecurityInfo: the family's security service, which decides rights.
//
// The system obtains it through the object context (CreateInstance), so that it runs in the
// caller's transaction, and relies on:
//   - GetCurrentUserID(): the id of the user on whose behalf the call runs (handed on only);
//   - IsAdministrator(user): True when that user is an administrator (the argument is a user id,
//     or a property string in the shared modules' use);
//   - AccessCheck(...): with bRaiseError True a refusal raises &H80044010.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace opvbase {

inline constexpr const char* kSecurityInfoProgId = "OPVBase.SecurityInfo";
// The family's "no right" error number.
inline constexpr int32_t kErrNoRight = static_cast<int32_t>(0x80044010);

class SecurityInfo : public automation::Object {
 public:
  virtual automation::Variant GetCurrentUserID() = 0;
  virtual bool IsAdministrator(const automation::Variant& vUser) = 0;
  virtual bool AccessCheck(const std::string& sDsn, int32_t& lObjectType, int32_t& lObjectID,
                           int32_t& lAccessMask, bool bRaiseError, std::string& sProcName) = 0;
};

}  // namespace opvbase
