// The profile store on a real GL database.
#include <gtest/gtest.h>

#include "../support/gl_database.h"
#include "context/data_source.h"
#include "platform/automation/error.h"
#include "services/system_profile.h"

namespace opvgl {
namespace {

using automation::Variant;

class ProfileTest : public ::testing::Test {
 protected:
  ProfileTest() {
    auto parse = std::make_shared<CParse>();
    parse->ParseString(db_.Dsn());
    dataSource_.SetParseObject(parse);
  }
  testsupport::GlDatabase db_;
  CDataSource dataSource_;
};

TEST_F(ProfileTest, ReadsStoredValuesByCategoryAndKey) {
  EXPECT_EQ(GetSystemProfile(dataSource_, "PeriodCount", "GL"), Variant("12"));
  EXPECT_EQ(GetSystemProfile(db_.Open(), "CurrentPeriod", "GL", Variant(int32_t{9})),
            Variant("1"));
  EXPECT_EQ(GetRPSystemProfile(dataSource_, "FAPCurYear", "ARP"), Variant("2026"));
  // Category and key are bound in their own places: swapping them finds nothing.
  EXPECT_EQ(GetSystemProfile(dataSource_, "GL", "PeriodCount"), Variant(""));
}

TEST_F(ProfileTest, MissingRowGivesTheDefaultOrEmptyText) {
  EXPECT_EQ(GetSystemProfile(dataSource_, "NoSuchKey", "GL", Variant(int32_t{12})),
            Variant(int32_t{12}));
  EXPECT_EQ(GetSystemProfile(dataSource_, "NoSuchKey", "GL"), Variant(""));
  EXPECT_EQ(GetRPSystemProfile(dataSource_, "NoSuchKey", "ARP", Variant("d")), Variant("d"));
  // Rows of t_SystemProfile are not rows of t_RP_SystemProfile.
  EXPECT_EQ(GetRPSystemProfile(dataSource_, "PeriodCount", "GL"), Variant(""));
}

TEST_F(ProfileTest, NullValueIsReturnedAsNullNotAsTheDefault) {
  db_.Exec("Update t_SystemProfile Set FValue = NULL Where FKey = 'StartYear'");
  EXPECT_TRUE(GetSystemProfile(dataSource_, "StartYear", "GL", Variant(int32_t{-1})).IsNull());
}

TEST_F(ProfileTest, LevelEightReaderSeesOnlyLevelEightRows) {
  EXPECT_EQ(GetSystemProfileLevel8(dataSource_, "PeriodCount", "GL", Variant("none")),
            Variant("none"));
  db_.Exec("Update t_SystemProfile Set FLevel = '8' Where FKey = 'PeriodCount'");
  EXPECT_EQ(GetSystemProfileLevel8(dataSource_, "PeriodCount", "GL"), Variant("12"));
}

TEST_F(ProfileTest, SaveUpdatesAnExistingRowOnly) {
  SaveSystemProfile(dataSource_, "ITOfVoucher", "0x00000000000007D1", "GL");
  EXPECT_EQ(GetSystemProfile(dataSource_, "ITOfVoucher", "GL"), Variant("0x00000000000007D1"));
  SaveSystemProfile(dataSource_, "ITOfVoucher", "", "GL");
  EXPECT_EQ(GetSystemProfile(dataSource_, "ITOfVoucher", "GL", Variant("x")), Variant(""));

  SaveSystemProfile(dataSource_, "NoSuchKey", "v", "GL");  // no row, no error
  EXPECT_EQ(db_.Scalar("Select Count(*) From t_SystemProfile Where FKey = 'NoSuchKey'").ToLong(),
            0);
}

TEST_F(ProfileTest, ValueLongerThanItsParameterIsRefusedNotTruncated) {
  EXPECT_THROW(SaveSystemProfile(dataSource_, "ITOfVoucher", std::string(256, 'x'), "GL"),
               automation::Error);
  EXPECT_EQ(GetSystemProfile(dataSource_, "ITOfVoucher", "GL"), Variant(""));
}

TEST_F(ProfileTest, DatabaseErrorsReachTheCaller) {
  db_.Exec("Drop Table t_RP_SystemProfile");
  EXPECT_THROW(GetRPSystemProfile(dataSource_, "FAPCurYear", "ARP"), automation::Error);
}

}  // namespace
}  // namespace opvgl
