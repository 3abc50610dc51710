// The security service stand-in on a real GL database: the caller is the account running the
// tests, which the test database maps to user 16 (an administrator).
#include <gtest/gtest.h>

#include "../support/gl_database.h"
#include "family/security/security_info.h"
#include "platform/automation/error.h"

namespace family {
namespace {

using automation::Variant;

class SecurityInfoTest : public ::testing::Test {
 protected:
  SecurityInfoTest() { SetSecurityLedger(db_.ConnectString()); }
  ~SecurityInfoTest() override { SetSecurityLedger(""); }

  bool Check(int32_t type, int32_t id, int32_t mask, bool raise) {
    std::string proc = "Test.Proc";
    return security_.AccessCheck(db_.Dsn(), type, id, mask, raise, proc);
  }

  testsupport::GlDatabase db_;
  SecurityInfoStandIn security_;
};

TEST_F(SecurityInfoTest, CallerIsTheAccountMappedThroughTUser) {
  EXPECT_EQ(security_.GetCurrentUserID(), Variant(int32_t{16}));
  EXPECT_TRUE(security_.IsAdministrator(security_.GetCurrentUserID()));
  EXPECT_TRUE(security_.IsAdministrator(Variant(db_.Dsn())));
  EXPECT_TRUE(Check(4, 0, 8, true));

  db_.Exec("Update t_User Set FSID = 'somebody else' Where FUserID = 16");
  EXPECT_EQ(security_.GetCurrentUserID(), Variant(int32_t{-1}));
  EXPECT_FALSE(security_.IsAdministrator(security_.GetCurrentUserID()));
  EXPECT_FALSE(security_.IsAdministrator(Variant(db_.Dsn())));
  EXPECT_FALSE(Check(4, 0, 8, false));
}

TEST_F(SecurityInfoTest, AdministratorIsMembershipOfGroupOneAndNotForbidden) {
  db_.Exec("Insert Into t_User (FUserID, FName, FType) Values (20, 'clerk', 0)");
  EXPECT_FALSE(security_.IsAdministrator(Variant(int32_t{20})));
  db_.Exec("Update t_User Set FForbidden = 1 Where FUserID = 16");
  EXPECT_FALSE(security_.IsAdministrator(Variant(int32_t{16})));
  db_.Exec("Update t_User Set FForbidden = 0 Where FUserID = 16");
  db_.Exec("Delete From t_Group Where FUserID = 16");
  EXPECT_FALSE(security_.IsAdministrator(Variant(int32_t{16})));
}

TEST_F(SecurityInfoTest, NonAdministratorsGetWhatAccessControlGrants) {
  db_.Exec("Delete From t_Group Where FUserID = 16");
  db_.Exec("Insert Into t_User (FUserID, FName, FType) Values (30, 'clerks', 1)");
  db_.Exec("Insert Into t_Group (FGroupID, FUserID) Values (30, 16)");
  db_.Exec("Insert Into t_AccessControl (FUserID, FObjectType, FObjectID, FAccessMask) "
           "Values (16, 4, 0, 8)");
  db_.Exec("Insert Into t_AccessControl (FUserID, FObjectType, FObjectID, FAccessMask) "
           "Values (30, 13, 0, 8323072)");
  struct Case {
    int32_t type, id, mask;
    bool granted;
  };
  for (const Case& c : {Case{4, 0, 8, true}, Case{4, 5, 8, true}, Case{4, 0, 16, false},
                        Case{4, 0, 24, false}, Case{13, 0, 0x7F0000, true},
                        Case{3, 0, 0x7F0000, false}}) {
    EXPECT_EQ(Check(c.type, c.id, c.mask, false), c.granted)
        << c.type << "/" << c.id << "/" << c.mask;
  }
  try {
    Check(3, 0, 0x7F0000, true);
    FAIL() << "expected a refusal";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), opvbase::kErrNoRight);
    EXPECT_EQ(e.Source(), "OPVBase.SecurityInfo.AccessCheck");
  }
}

TEST_F(SecurityInfoTest, AnAdministratorSeesWhatAnotherUserSeesOnlyWhileTheViewLasts) {
  db_.Exec("Insert Into t_User (FUserID, FName, FType) Values (20, 'clerk', 0)");
  db_.Exec("Insert Into t_AccessControl (FUserID, FObjectType, FObjectID, FAccessMask) Values (20, 4, 0, 16)");
  {
    const ScopedViewAs view(db_.ConnectString(), 20);
    EXPECT_EQ(security_.GetCurrentUserID(), Variant(int32_t{20}));
    EXPECT_FALSE(security_.IsAdministrator(Variant(db_.Dsn())));
    EXPECT_FALSE(Check(4, 0, 8, false));
    EXPECT_TRUE(Check(4, 0, 16, false));
  }
  EXPECT_EQ(security_.GetCurrentUserID(), Variant(int32_t{16}));
  EXPECT_TRUE(Check(4, 0, 8, false));

  // A caller who is no administrator may open only its own view.
  db_.Exec("Delete From t_Group Where FUserID = 16");
  try {
    const ScopedViewAs view(db_.ConnectString(), 20);
    FAIL() << "expected a refusal";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), opvbase::kErrNoRight);
    EXPECT_EQ(e.Source(), "OPVBase.SecurityInfo.ViewAs");
  }
  EXPECT_EQ(security_.GetCurrentUserID(), Variant(int32_t{16}));
  const ScopedViewAs own(db_.ConnectString(), 16);
  EXPECT_EQ(security_.GetCurrentUserID(), Variant(int32_t{16}));
}

TEST_F(SecurityInfoTest, LateBoundCallsReachTheMembers) {
  std::vector<Variant> none;
  EXPECT_EQ(security_.InvokeByName("getcurrentuserid", none), Variant(int32_t{16}));
  std::vector<Variant> args{Variant(db_.Dsn()), Variant(int32_t{4}), Variant(int32_t{0}),
                            Variant(int32_t{8}), Variant(true), Variant("p")};
  EXPECT_EQ(security_.InvokeByName("AccessCheck", args), Variant(true));
}

TEST(ConnectStringOfDsnTest, FindsTheBracedOrPlainEntry) {
  EXPECT_EQ(ConnectStringOfDsn("UserID=1; connectstring = { a=1;b=2 } ;X=y"), "a=1;b=2");
  EXPECT_EQ(ConnectStringOfDsn("ConnectString=a;UserID=1"), "a");
  EXPECT_EQ(ConnectStringOfDsn("UserID=1"), "");
  EXPECT_EQ(ConnectStringOfDsn("MyConnectString={x};ConnectString={y}"), "y");
}

}  // namespace
}  // namespace family
