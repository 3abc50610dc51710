// The import connection string: login and password settings, and where the password goes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "import/source_login.h"

namespace opvgl {
namespace {

TEST(SourceLoginTest, BuildsTheStoredFormWithTrimmedNamesAndNoPassword) {
  EXPECT_EQ(BuildStoredImportConnectString("  srv ", " db  "),
            "Provider=SQLOLEDB.1;User ID=Halvern;Data Source=srv;Initial Catalog=db");
  EXPECT_EQ(BuildStoredImportConnectString("srv", ""),
            "Provider=SQLOLEDB.1;User ID=Halvern;Data Source=srv;Initial Catalog=");
}

TEST(SourceLoginTest, SettingsReplaceTheDefaults) {
  setenv("GLIMPORT_SOURCE_LOGIN", "reader", 1);
  setenv("GLIMPORT_SOURCE_PASSWORD", "s3", 1);
  EXPECT_EQ(WithSourceLogin(BuildStoredImportConnectString("a", "b")),
            "Provider=SQLOLEDB.1;User ID=reader;Password=s3;Data Source=a;Initial Catalog=b");
  unsetenv("GLIMPORT_SOURCE_LOGIN");
  unsetenv("GLIMPORT_SOURCE_PASSWORD");
  EXPECT_EQ(SourceLogin(), "Halvern");
  EXPECT_EQ(SourcePassword(), "plumtreewaltz");
}

// Login and password are both read when the string is used: a string stored under one login
// opens with the login set now.
TEST(SourceLoginTest, LoginIsReadAtUseLikeThePassword) {
  const std::string sStored = BuildStoredImportConnectString("a", "b");
  setenv("GLIMPORT_SOURCE_LOGIN", "later", 1);
  EXPECT_EQ(WithSourceLogin(sStored),
            "Provider=SQLOLEDB.1;User ID=later;Password=plumtreewaltz;Data Source=a;"
            "Initial Catalog=b");
  unsetenv("GLIMPORT_SOURCE_LOGIN");
}

TEST(SourceLoginTest, LoginAndPasswordGoOnlyWhereTheyBelong) {
  struct Case {
    const char* stored;
    const char* used;
  };
  for (const Case& c : {
           Case{"", ""},
           Case{"Data Source=a;Initial Catalog=b", "Data Source=a;Initial Catalog=b"},
           Case{"user id=u;Data Source=a", "user id=Halvern;Password=plumtreewaltz;Data Source=a"},
           Case{"Data Source=a;User ID=u", "Data Source=a;User ID=Halvern;Password=plumtreewaltz"},
           Case{"User ID=u;password=p;Data Source=a", "User ID=u;password=p;Data Source=a"}}) {
    EXPECT_EQ(WithSourceLogin(c.stored), c.used) << c.stored;
  }
}

}  // namespace
}  // namespace opvgl
