// The posting context, period settings and arithmetic, temporary table names and the trace.
#include "posting/post_context.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "../support/gl_database.h"
#include "../support/test_helpers.h"
#include "family/period_date/period_date.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace opvgl::posting {
namespace {

using automation::Date;
using automation::Variant;

TEST(StepPeriodTest, NeighbouringPeriods) {
  struct Case {
    int32_t year, period, direction, last, outYear, outPeriod;
  };
  for (const Case& c : {Case{2003, 14, 1, 14, 2004, 1}, Case{2003, 1, -1, 14, 2002, 14},
                        Case{2003, 12, 1, 14, 2003, 13}, Case{2003, 12, 1, 12, 2004, 1},
                        Case{2003, 7, -1, 12, 2003, 6}, Case{2003, 13, -1, 14, 2003, 12},
                        // Any other direction leaves the outputs as they were.
                        Case{2003, 5, 0, 12, -9, -8}, Case{2003, 5, 2, 12, -9, -8}}) {
    int32_t outYear = -9;
    int32_t outPeriod = -8;
    StepPeriod(c.year, c.period, c.direction, c.last, outYear, outPeriod);
    EXPECT_EQ(outYear, c.outYear) << c.year << "/" << c.period << " dir " << c.direction;
    EXPECT_EQ(outPeriod, c.outPeriod) << c.year << "/" << c.period << " dir " << c.direction;
  }
}

bool IsUpperHex(const std::string& s) {
  return s.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST(TempTableNameTest, GuidsAreThirtyTwoUpperHexDigitsAndDiffer) {
  std::string first = NewGuidString();
  std::string second = NewGuidString();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_TRUE(IsUpperHex(first)) << first;
  EXPECT_NE(first, second);
}

TEST(TempTableNameTest, PrefixAndGuid) {
  struct Case {
    const char* prefix;
    const char* start;
  };
  for (const Case& c : {Case{"", "##tmp_Access"}, Case{"   ", "##tmp_Access"},
                        Case{"#Balance", "#Balance"}, Case{" #Qty ", " #Qty "}}) {
    std::string name = GetTempTableName(c.prefix);
    std::string start = c.start;
    ASSERT_EQ(name.size(), start.size() + 32) << name;
    EXPECT_EQ(name.substr(0, start.size()), start);
    EXPECT_TRUE(IsUpperHex(name.substr(start.size()))) << name;
  }
  EXPECT_EQ(GetTempTableName("#Balance").size(), 40u);
  EXPECT_NE(GetTempTableName("#Balance"), GetTempTableName("#Balance"));
}

TEST(TempTableNameTest, NamesWorkAsTemporaryTablesOfTheEngine) {
  testsupport::GlDatabase db;
  ado::ConnectionPtr cn = db.Open();
  std::string name = GetTempTableName("#Balance");
  cn->Execute("CREATE TABLE " + name + " (FID int)");
  cn->Execute("INSERT INTO " + name + " (FID) VALUES (1)");
  EXPECT_EQ(cn->Execute("SELECT COUNT(*) FROM " + name)->Value(0).ToLong(), 1);
}

class PeriodSettingsTest : public ::testing::Test {
 protected:
  PeriodSettingsTest() { PostState() = PostModule{}; }
  testsupport::GlDatabase db_;
};

TEST_F(PeriodSettingsTest, ReadsTheFiveProfileValues) {
  db_.Exec(
      "UPDATE t_SystemProfile SET FValue = CASE FKey WHEN 'CurrentYear' THEN '2003' "
      "WHEN 'CurrentPeriod' THEN '14' WHEN 'PeriodCount' THEN '13' WHEN 'StartYear' THEN '2001' "
      "ELSE '4' END WHERE FCategory = 'GL' AND FKey IN ('CurrentYear', 'CurrentPeriod', "
      "'PeriodCount', 'StartYear', 'StartPeriod')");
  LoadPeriodSettings(db_.Open());
  const PostModule& state = PostState();
  EXPECT_EQ(state.CurrentYear, 2003);
  EXPECT_EQ(state.CurrentPeriod, 14);
  EXPECT_EQ(state.PeriodCount, 13);
  EXPECT_EQ(state.StartYear, 2001);
  EXPECT_EQ(state.StartPeriod, 4);
}

TEST_F(PeriodSettingsTest, MissingRowsTakeTheDefaults) {
  db_.Exec(
      "DELETE FROM t_SystemProfile WHERE FCategory = 'GL' AND FKey IN ('CurrentYear', "
      "'CurrentPeriod', 'PeriodCount', 'StartYear', 'StartPeriod')");
  PostState().PeriodCount = 99;
  PostState().CurrentYear = 99;
  LoadPeriodSettings(db_.Open());
  const PostModule& state = PostState();
  EXPECT_EQ(state.CurrentYear, -1);
  EXPECT_EQ(state.CurrentPeriod, -1);
  EXPECT_EQ(state.PeriodCount, 12);
  EXPECT_EQ(state.StartYear, -1);
  EXPECT_EQ(state.StartPeriod, -1);
}

TEST_F(PeriodSettingsTest, ANonNumericValueRaises) {
  db_.Exec("UPDATE t_SystemProfile SET FValue = 'twelve' WHERE FCategory = 'GL' "
           "AND FKey = 'PeriodCount'");
  EXPECT_THROW(LoadPeriodSettings(db_.Open()), automation::Error);
}

TEST(PostContextTest, BuildsADataSourceOverTheParsedString) {
  testsupport::GlDatabase db;
  InitPostContext(db.Dsn());
  PostModule& state = PostState();
  ASSERT_TRUE(state.Parse);
  ASSERT_TRUE(state.DataSource);
  EXPECT_EQ(state.DataSource->ParseObject(), state.Parse);
  EXPECT_EQ(state.Parse->PropsString(), db.Dsn());
  EXPECT_EQ(state.DataSource->Connection()->State(), ado::adStateOpen);
  ReleasePostContext();
  EXPECT_FALSE(state.Parse);
  EXPECT_FALSE(state.DataSource);
}

TEST(PostContextTest, RejectedPropertyStringRaisesParseFailure) {
  ReleasePostContext();
  try {
    InitPostContext("userid=1;UserID=2");
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), static_cast<int32_t>(0x80044044));
    EXPECT_EQ(e.Source(), "ParseString");
    EXPECT_EQ(e.Description(), "");
  }
  // The new parse object stays; no data source is built over it.
  ASSERT_TRUE(PostState().Parse);
  EXPECT_EQ(PostState().Parse->PropsString(), "userid=1;UserID=2");
  EXPECT_FALSE(PostState().DataSource);
}

class PeriodByDateTest : public ::testing::Test {
 protected:
  PeriodByDateTest() { family::RegisterPeriodDate(); }
  testsupport::GlDatabase db_;
};

TEST_F(PeriodByDateTest, AsksTheCalendarComponent) {
  int32_t lYear = 0;
  int32_t lPeriod = 0;
  EXPECT_EQ(GetPeriodByDate(db_.Dsn(), Date::FromParts(2026, 5, 31, 18, 0), lYear, lPeriod), 0);
  EXPECT_EQ(lYear, 2026);
  EXPECT_EQ(lPeriod, 5);
}

TEST_F(PeriodByDateTest, ComponentErrorsPassThroughAndLeaveTheOutputs) {
  int32_t lYear = -3;
  int32_t lPeriod = -4;
  try {
    GetPeriodByDate(db_.Dsn(), Date::FromParts(2027, 1, 1), lYear, lPeriod);
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Source(), "PeriodDate.clsPeriodDate.GetPeriod");
  }
  EXPECT_EQ(lYear, -3);
  EXPECT_EQ(lPeriod, -4);

  automation::ScopedRegistration missing("PeriodDate.clsPeriodDate", nullptr);
  try {
    GetPeriodByDate(db_.Dsn(), Date::FromParts(2026, 1, 1), lYear, lPeriod);
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), automation::kCannotCreateObject);
  }
}

TEST(TraceTest, AppendsToTheFileOfTheSettingAndNothingWithoutIt) {
  testsupport::TempDir dir;
  std::string path = dir.Path() + "/trace.txt";
  unsetenv("GLIMPORT_TRACE_FILE");
  TraceToFile("nothing");
  setenv("GLIMPORT_TRACE_FILE", "", 1);
  TraceToFile("nothing");
  EXPECT_FALSE(std::filesystem::exists(path));

  setenv("GLIMPORT_TRACE_FILE", path.c_str(), 1);
  TraceToFile("first");
  TraceToFile("second");
  unsetenv("GLIMPORT_TRACE_FILE");
  std::string content = testsupport::ReadFile(path);
  size_t first = content.find("\r\nfirst\r\n\r\n");
  size_t second = content.find("\r\nsecond\r\n\r\n");
  ASSERT_NE(first, std::string::npos) << content;
  ASSERT_NE(second, std::string::npos) << content;
  EXPECT_LT(first, second);
  // Each record starts with the date and time of the trace.
  EXPECT_NO_THROW(Date::FromString(content.substr(0, first)));
}

TEST(TraceTest, AnUnwritableFileIsIgnored) {
  setenv("GLIMPORT_TRACE_FILE", "/nonexistent-directory/trace.txt", 1);
  EXPECT_NO_THROW(TraceToFile("lost"));
  unsetenv("GLIMPORT_TRACE_FILE");
}

TEST(DictionaryTest, KeysAsCallersSpellThemAndTheirDefaults) {
  KeyedDictionary params;
  EXPECT_EQ(DictLong(params, kLngType, kDefaultLngType), 2);
  EXPECT_TRUE(DictBool(params, kBVirtualPostAgain, kDefaultBVirtualPostAgain));
  EXPECT_FALSE(DictBool(params, kBVirturalPost, false));
  // A stored dictionary carries the misspelt key; the correctly spelt one is another key.
  params.SetValue("bVirturalPost", Variant(true));
  params.SetValue("lngType", Variant(int32_t{1}));
  EXPECT_TRUE(DictBool(params, kBVirturalPost, false));
  EXPECT_FALSE(params.Contains("bVirtualPost"));
  EXPECT_EQ(DictLong(params, kLngType, kDefaultLngType), 1);
  EXPECT_EQ(DictText(params, kBalance, "none"), "none");
}

TEST(DictionaryTest, RealAndBlankTableNames) {
  EXPECT_TRUE(IsRealTable(" t_balance ", kRealBalance));
  EXPECT_TRUE(IsRealTable("T_QUANTITYBALANCE", kRealQtyBalance));
  EXPECT_FALSE(IsRealTable("#Balance0123", kRealBalance));
  EXPECT_FALSE(IsRealTable("t_Balance2", kRealBalance));
  EXPECT_TRUE(IsBlankTable("  "));
  EXPECT_TRUE(IsBlankTable(""));
  EXPECT_FALSE(IsBlankTable("#B"));
}

}  // namespace
}  // namespace opvgl::posting
