// A security service that tests control, registered under "OPVBase.SecurityInfo" while a
// ScopedFakeSecurity lives (in place of the stand-in, whose caller is the account running the
// tests). The caller is user 20. IsAdministrator answers `administrator`. AccessCheck grants
// every mask while `granted` is empty of a value, else only the masks it holds, and refuses the
// others by raising 0x80044010; when `expectedProc` is not empty, every AccessCheck must name
// that procedure. A new ScopedFakeSecurity sets the answers back to: no administrator, every
// mask granted, any procedure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "interfaces/security_info.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace testsupport {

class FakeSecurity : public opvbase::SecurityInfo {
 public:
  static inline bool administrator = false;
  static inline std::optional<std::set<int32_t>> granted;
  static inline std::string expectedProc;

  automation::Variant GetCurrentUserID() override { return automation::Variant(int32_t{20}); }
  bool IsAdministrator(const automation::Variant&) override { return administrator; }
  bool AccessCheck(const std::string&, int32_t&, int32_t&, int32_t& lMask, bool, std::string& sProc) override {
    if (!expectedProc.empty()) {
      EXPECT_EQ(sProc, expectedProc);
    }
    if (granted && !granted->count(lMask)) automation::Raise(opvbase::kErrNoRight, "OPVBase.SecurityInfo", "refused");
    return true;
  }
};

class ScopedFakeSecurity {
 public:
  ScopedFakeSecurity() {
    FakeSecurity::administrator = false;
    FakeSecurity::granted.reset();
    FakeSecurity::expectedProc.clear();
  }

 private:
  automation::ScopedRegistration registration_{
      opvbase::kSecurityInfoProgId, [] { return automation::ObjectPtr(std::make_shared<FakeSecurity>()); }};
};

}  // namespace testsupport
