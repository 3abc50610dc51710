// Logging through the log service stand-in, byte cuts in the ANSI code page, the profile cache
// and the service pack check through the profile component stand-in.
#include "ledger_utils/log_services.h"

#include <cstdlib>

#include "family/logserver/log_server.h"
#include "family/sysprofile/system_profile.h"
#include "interfaces/complus.h"
#include "ledger_fixture.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "services/utility/item_list.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl::testing {
namespace {

using automation::Variant;

class LogServicesTest : public LedgerTest {
 protected:
  LogServicesTest() {
    family::RegisterLogServer();
    family::RegisterSystemProfileComponent();
  }

  std::string LogRow(int32_t lLogID) const {
    ado::RecordsetPtr rows = gl_.Open()->Execute(
        "select FText, FNumber, FDetail, FMachineName, FIP from t_Log where FLogID = " +
        std::to_string(lLogID));
    if (rows->Eof()) return "<none>";
    std::string text;
    for (int32_t i = 0; i < rows->FieldCount(); ++i) text += (i ? "|" : "") + rows->Value(i).ToString();
    return text;
  }
};

TEST_F(LogServicesTest, LogTextTakesMachineAndAddressFromThePropertyStringWhenOneIsMissing) {
  UseDsn(DsnOf(16, "CHS", "MachineName=PC-07;IP=10.0.0.7"));
  struct Case {
    const char* machine;
    const char* address;
    const char* expected;
  };
  const Case cases[] = {
      {"", "192.168.1.1", "Posted|42|detail|PC-07|10.0.0.7"},
      {"WS-1", "", "Posted|42|detail|PC-07|10.0.0.7"},
      {"WS-1", "192.168.1.1", "Posted|42|detail|WS-1|192.168.1.1"},
  };
  int32_t lLogID = 0;
  for (const Case& c : cases) {
    EXPECT_TRUE(LogText(dataSource_, "Posted", 42, "detail", c.machine, c.address));
    EXPECT_EQ(LogRow(++lLogID), c.expected) << c.machine << "/" << c.address;
  }
}

TEST_F(LogServicesTest, LogTextCutsTheDetailAndAnswersFalseOnFailure) {
  EXPECT_TRUE(LogText(dataSource_, "Long", 1, std::string(300, 'x'), "PC", "IP"));
  EXPECT_EQ(LogRow(1), "Long|1|" + std::string(250, 'x') + "...|PC|IP");
  gl_.Exec("DROP TABLE t_Log");
  EXPECT_FALSE(LogText(dataSource_, "Lost", 1, "", "PC", "IP"));
}

TEST_F(LogServicesTest, LogBatchWritesEveryRecordAndTakesTheServicesList) {
  auto list = std::make_shared<ItemList>();
  for (const char* text : {"first", "second"}) {
    auto record = std::make_shared<KeyedDictionary>();
    record->SetValue("Text", Variant(text));
    record->SetValue("Number", Variant(int32_t{5}));
    record->SetValue("MachineName", Variant("PC"));
    list->Add(Variant(automation::ObjectPtr(record)));
  }
  Variant vList{automation::ObjectPtr(list)};
  EXPECT_TRUE(LogBatch(dataSource_, vList));
  EXPECT_EQ(LogRow(1), "first|5||PC|");
  EXPECT_EQ(LogRow(2), "second|5||PC|");
  auto returned = std::dynamic_pointer_cast<ItemList>(vList.ToObject());
  ASSERT_NE(returned, nullptr);
  EXPECT_NE(returned, list) << "the caller's list is replaced";
  ASSERT_EQ(returned->Count(), 2);
  auto second = std::dynamic_pointer_cast<KeyedDictionary>(returned->Item(2).ToObject());
  EXPECT_EQ(second->Value("LogID").ToLong(), 2);
}

TEST_F(LogServicesTest, LogBatchRaisesTheServicesErrorWithItsOwnSource) {
  gl_.Exec("DROP TABLE t_Log");
  auto list = std::make_shared<ItemList>();
  list->Add(Variant(automation::ObjectPtr(std::make_shared<KeyedDictionary>())));
  Variant vList{automation::ObjectPtr(list)};
  try {
    LogBatch(dataSource_, vList);
    ADD_FAILURE() << "no error";
  } catch (const automation::Error& error) {
    EXPECT_EQ(error.Number(), ado::kErrorsInCommand);
    EXPECT_EQ(error.Source(), "OPVGLItem.Globals:WriteBatchLog");
    EXPECT_NE(error.Description().find("t_Log"), std::string::npos) << error.Description();
  }
  EXPECT_EQ(vList.ToObject(), list) << "the list stays the caller's";
}

std::string Repeat(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

TEST(CutToBytesTest, MeasuresInTheAnsiCodePage) {
  struct Case {
    const char* name;
    std::string text;
    int32_t max;
    std::string expected;
  };
  const Case cases[] = {
      {"latin_300_to_250", std::string(300, 'a'), 250, std::string(250, 'a') + "..."},
      {"latin_that_fits", std::string(250, 'a'), 250, std::string(250, 'a')},
      {"chinese_that_fits", Repeat("科", 125), 250, Repeat("科", 125)},
      {"chinese_cut_at_two_bytes_each", Repeat("科目", 100), 250, Repeat("科目", 62) + "科"},
      {"chinese_cut_in_a_character", Repeat("科", 200), 251, Repeat("科", 125)},
      {"mixed_cut_in_a_character", "ab科目", 3, "ab..."},
      {"nothing_allowed", "abc", 0, ""},
      {"empty", "", 0, ""},
      {"no_gbk_character_counts_one_byte", "\U0001F600abc", 3, "?ab..."},
  };
  unsetenv(kAnsiCodePageSetting);
  for (const Case& c : cases) EXPECT_EQ(CutToBytes(c.text, c.max), c.expected) << c.name;
}

TEST(CutToBytesTest, TheCodePageIsASetting) {
  setenv(kAnsiCodePageSetting, "UTF-8", 1);
  EXPECT_EQ(CutToBytes("科目", 4), "科");
  EXPECT_EQ(CutToBytes("科目", 6), "科目");
  setenv(kAnsiCodePageSetting, "NO-SUCH-CODEPAGE", 1);
  try {
    CutToBytes("abc", 1);
    ADD_FAILURE() << "unknown code page accepted";
  } catch (const automation::Error& error) {
    EXPECT_EQ(error.Number(), automation::kInvalidProcedureCall);
    EXPECT_NE(error.Description().find("NO-SUCH-CODEPAGE"), std::string::npos);
  }
  unsetenv(kAnsiCodePageSetting);
  EXPECT_EQ(AnsiCodePage(), "GBK");
}

TEST(CacheProfileValueTest, KeepsOneDictionaryPerFirstKey) {
  CacheProfileValue("GL", "CurrentYear", Variant(int32_t{2026}));
  CacheProfileValue("gl", "PeriodCount", Variant(int32_t{12}));
  CacheProfileValue("GL", "CURRENTYEAR", Variant(int32_t{2027}));
  complus::SharedPropertyGroupManager manager;
  complus::SharedPropertyGroupPtr group = manager.Group("CachedProfiles");
  EXPECT_EQ(group->Isolation(), complus::LockSetGet);
  EXPECT_EQ(group->Release(), complus::Process);
  EXPECT_THROW(group->Property("GL"), automation::Error) << "keys are lower-cased";
  auto values = std::dynamic_pointer_cast<KeyedDictionary>(group->Property("gl")->Value().ToObject());
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->Count(), 2);
  EXPECT_EQ(values->Key(1), "currentyear");
  EXPECT_EQ(values->Value("currentyear").ToLong(), 2027);
  EXPECT_EQ(values->Value("periodcount").ToLong(), 12);
}

TEST_F(LogServicesTest, ServicePackAtLeastReadsTheProfileOnlyForV101) {
  int created = 0;
  automation::ScopedRegistration counting(opvbase::kSystemProfileProgId, [&created] {
    ++created;
    return automation::ObjectPtr(std::make_shared<family::SystemProfileStandIn>());
  });
  gl_.Exec("INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES ('Base', 'ServicePack', '3.01')");
  EXPECT_FALSE(IsServicePackAtLeast(gl_.Dsn(), "V10.2"));
  EXPECT_FALSE(IsServicePackAtLeast(gl_.Dsn(), "v10.1"));
  EXPECT_EQ(created, 0) << "the profile component is created for V10.1 only";
  struct Case {
    const char* servicePack;
    bool expected;
  };
  const Case cases[] = {{"3.01", true}, {"3.00", false}, {"3.02", true}, {"3.1", true},
                        {"2.99", false}, {"4.0", true},  {"", false},    {"3.0", false}};
  for (const Case& c : cases) {
    gl_.Exec(std::string("UPDATE t_SystemProfile SET FValue = '") + c.servicePack +
             "' WHERE FCategory = 'Base'");
    EXPECT_EQ(IsServicePackAtLeast(gl_.Dsn(), "V10.1"), c.expected) << c.servicePack;
  }
  EXPECT_EQ(created, 8);
}

}  // namespace
}  // namespace opvgl::testing
