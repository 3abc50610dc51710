// The calls to the security service: which members, with which arguments.
#include <gtest/gtest.h>

#include "context/data_source.h"
#include "interfaces/complus.h"
#include "interfaces/security_info.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "services/security.h"

namespace opvgl {
namespace {

using automation::Variant;

struct SecurityLog {
  Variant askedAbout;
  std::string dsn;
  int32_t type = -1, id = -1, mask = -1;
  bool raise = false;
  std::string proc;
};

// Registered under kSecurityInfoProgId in place of the real security service; it writes into a
// caller-owned SecurityLog by reference, so the log must outlive every object the registration
// creates.
class FakeSecurity : public opvbase::SecurityInfo {
 public:
  FakeSecurity(SecurityLog& log, Variant currentUser, bool admin, bool refuse)
      : log_(log), current_(std::move(currentUser)), admin_(admin), refuse_(refuse) {}
  Variant GetCurrentUserID() override { return current_; }
  bool IsAdministrator(const Variant& vUser) override {
    log_.askedAbout = vUser;
    return admin_;
  }
  bool AccessCheck(const std::string& sDsn, int32_t& lType, int32_t& lId, int32_t& lMask,
                   bool bRaise, std::string& sProc) override {
    // The arguments are logged before a refusal is raised, so a refused call still shows what it
    // was asked.
    log_.dsn = sDsn;
    log_.type = lType;
    log_.id = lId;
    log_.mask = lMask;
    log_.raise = bRaise;
    log_.proc = sProc;
    // The refusal carries kErrNoRight and the description "refused", which the third test expects
    // to reach the caller of CheckObjectAccess unchanged.
    if (refuse_) automation::Raise(opvbase::kErrNoRight, "OPVBase.SecurityInfo", "refused");
    return true;
  }

 private:
  SecurityLog& log_;
  Variant current_;
  bool admin_;
  bool refuse_;
};

// Run once with each admin answer, each time with a fresh log and registration that end with the
// loop body; IsAdminCaller must return the fake's answer and must ask about the ID that
// GetCurrentUserID gave (42).
TEST(SecurityCallsTest, IsAdminCallerAsksAboutTheServicesCurrentUser) {
  for (bool admin : {true, false}) {
    SecurityLog log;
    automation::ScopedRegistration fake(opvbase::kSecurityInfoProgId, [&] {
      return std::make_shared<FakeSecurity>(log, Variant(int32_t{42}), admin, false);
    });
    EXPECT_EQ(IsAdminCaller(complus::GetObjectContext()), admin);
    EXPECT_EQ(log.askedAbout, Variant(int32_t{42}));
  }
}

TEST(SecurityCallsTest, CheckObjectAccessPassesThePropertyStringAndRaiseFlag) {
  SecurityLog log;
  automation::ScopedRegistration fake(opvbase::kSecurityInfoProgId, [&] {
    return std::make_shared<FakeSecurity>(log, Variant(), false, false);
  });
  auto parse = std::make_shared<CParse>();
  // Leading and trailing blanks and a braced value with a semicolon: AccessCheck must receive the
  // string exactly as parsed here, while GetUserID still reads 7 from it.
  parse->ParseString(" UserID=7; X={a;b} ");
  CDataSource dataSource;
  dataSource.SetParseObject(parse);
  EXPECT_TRUE(CheckObjectAccess(complus::GetObjectContext(), dataSource, 13, 0, 0x7F0000,
                                "OPVGL.AccountUpdate.Update"));
  EXPECT_EQ(log.dsn, " UserID=7; X={a;b} ");
  EXPECT_EQ(log.type, 13);
  EXPECT_EQ(log.id, 0);
  EXPECT_EQ(log.mask, 0x7F0000);
  EXPECT_TRUE(log.raise);
  EXPECT_EQ(log.proc, "OPVGL.AccountUpdate.Update");
  EXPECT_EQ(GetUserID(dataSource), 7);
}

TEST(SecurityCallsTest, RefusalAndMissingServicePassThroughUnchanged) {
  auto parse = std::make_shared<CParse>();
  parse->ParseString("UserID=7");
  CDataSource dataSource;
  dataSource.SetParseObject(parse);
  {
    SecurityLog log;
    automation::ScopedRegistration fake(opvbase::kSecurityInfoProgId, [&] {
      return std::make_shared<FakeSecurity>(log, Variant(), false, true);
    });
    try {
      CheckObjectAccess(complus::GetObjectContext(), dataSource, 4, 0, 8, "p");
      FAIL();
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), opvbase::kErrNoRight);
      EXPECT_EQ(e.Description(), "refused");
    }
  }
  // The scoped registration has ended, and this drops any factory left for the ProgID, so creating
  // the service fails; IsAdminCaller must let kCannotCreateObject out rather than return false.
  automation::Unregister(opvbase::kSecurityInfoProgId);
  try {
    IsAdminCaller(complus::GetObjectContext());
    FAIL();
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), automation::kCannotCreateObject);
  }
}

}  // namespace
}  // namespace opvgl
