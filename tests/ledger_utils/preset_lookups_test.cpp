// The preset guard, inter ids, account and table lookups, the splitter and whole years.
#include "ledger_utils/preset_lookups.h"

#include "ledger_fixture.h"
#include "platform/automation/error.h"
#include "services/messages.h"

namespace opvgl::testing {
namespace {

using automation::Date;
using automation::Variant;

// SetUp seeds two measure units and two settlement items whose FControl is 0 for one row and 1 for
// the other. Ids 1 and 7 therefore pass the preset guard below, and ids 2 and 8 are refused.
class PresetLookupsTest : public LedgerTest {
 protected:
  void SetUp() override {
    gl_.Exec("INSERT INTO t_MeasureUnit (FMeasureUnitID, FNumber, FName, FControl) VALUES "
             "(1, 'PCS', 'Piece', 0), (2, 'KG', 'Kilogram', 1)");
    // IDENTITY_INSERT is switched on only around this insert, so the items get the fixed ids 7 and
    // 8 that t_Settle and the cases refer to.
    gl_.Exec("SET IDENTITY_INSERT t_Item ON "
             "INSERT INTO t_Item (FItemID, FItemClassID, FNumber, FName) VALUES (7, 8, '01', 'Cash'), (8, 8, '02', 'Cheque') "
             "SET IDENTITY_INSERT t_Item OFF");
    // The settlement rows repeat the 0/1 split of the units, this time for items 7 and 8.
    gl_.Exec("INSERT INTO t_Settle (FItemID, FControl) VALUES (7, 0), (8, 1)");
  }
};

// Operations 1 and 2 guard a measure unit (update, delete), and 3 and 4 guard a settlement type,
// as the expected error sources show.
TEST_F(PresetLookupsTest, CheckPresetControlRefusesWhatTheGroupPresets) {
  struct Case {
    int32_t id;
    int32_t operation;
    const char* language;
    const char* source;       // nullptr: allowed
    const char* description;
  };
  // Rows with FControl 0 pass their operations. Rows with FControl 1 are refused with a message in
  // the data source's language. For example, id 8 with operation 4 under ENG gives the message
  // about deleting a settlement method.
  const Case cases[] = {
      {1, 1, "CHS", nullptr, ""},
      {1, 2, "CHS", nullptr, ""},
      {7, 3, "CHS", nullptr, ""},
      {7, 4, "CHS", nullptr, ""},
      {2, 1, "CHS", "OPVGLUnit.MeasureUnitUpdate.Update", "集团预设计量单位不允许修改"},
      {2, 2, "CHS", "OPVGLUnit.MeasureUnitUpdate.Delete", "集团预设计量单位不允许删除"},
      {8, 3, "CHS", "OPVGLSettType.SettTypeUpdate.Update", "集团预设结算方式不允许修改"},
      {8, 4, "CHS", "OPVGLSettType.SettTypeUpdate.Delete", "集团预设结算方式不允许删除"},
      {2, 1, "ENG", "OPVGLUnit.MeasureUnitUpdate.Update",
       "A measure unit preset by the group may not be changed"},
      {8, 4, "ENG", "OPVGLSettType.SettTypeUpdate.Delete",
       "A settlement method preset by the group may not be deleted"},
  };
  for (const Case& c : cases) {
    // Each case reconnects with a data source built for its language, because the message text
    // follows that language.
    UseDsn(DsnOf(16, c.language));
    const std::string name = std::to_string(c.id) + "/" + std::to_string(c.operation) + "/" + c.language;
    try {
      CheckPresetControl(dataSource_, c.id, c.operation);
      EXPECT_EQ(c.source, nullptr) << name << " allowed";
    } catch (const automation::Error& error) {
      // ASSERT ends the whole test on an unexpected refusal, because the remaining checks would
      // compare against a null source.
      ASSERT_NE(c.source, nullptr) << name << ": " << error.Description();
      EXPECT_EQ(error.Number(), kErrNoRight) << name;
      EXPECT_EQ(error.Source(), c.source) << name;
      EXPECT_EQ(error.Description(), c.description) << name;
    }
  }
}

// An id absent from the table surfaces the database's no-current-record error instead of passing.
// Operations outside 1 to 4 are rejected as an invalid procedure call, even for an existing row.
TEST_F(PresetLookupsTest, CheckPresetControlFailsForAMissingRowOrAnUnknownOperation) {
  try {
    CheckPresetControl(dataSource_, 99, 1);
    ADD_FAILURE() << "missing unit accepted";
  } catch (const automation::Error& error) {
    EXPECT_EQ(error.Number(), ado::kNoCurrentRecord);
  }
  // 0 and 5 sit just outside the accepted range 1 to 4.
  for (int32_t operation : {0, 5}) {
    try {
      CheckPresetControl(dataSource_, 2, operation);
      ADD_FAILURE() << operation << " accepted";
    } catch (const automation::Error& error) {
      EXPECT_EQ(error.Number(), automation::kInvalidProcedureCall) << operation;
    }
  }
}

// Each table name gets its own counter starting at 1, so a second ICPurBill call gives 2 while
// STInvoice and a name containing an apostrophe each start at 1.
TEST_F(PresetLookupsTest, GetICMaxInterIDHandsOutNumbersPerTable) {
  EXPECT_EQ(GetICMaxInterID(dataSource_, "ICPurBill"), 1);
  EXPECT_EQ(GetICMaxInterID(dataSource_, "ICPurBill"), 2);
  EXPECT_EQ(GetICMaxInterID(dataSource_, "STInvoice"), 1);
  EXPECT_EQ(GetICMaxInterID(dataSource_, "O'Brien"), 1);
  EXPECT_EQ(gl_.Scalar("select FMaxNum from t_ICMaxNum where FTableName = 'icpurbill'").ToLong(), 2);
  // A 51-character name does not fit the procedure's parameter, and the failure comes back as -1
  // rather than an exception.
  EXPECT_EQ(GetICMaxInterID(dataSource_, std::string(51, 'T')), -1) << "longer than the parameter";
  // With the procedure dropped, the lookup again answers -1 instead of throwing.
  gl_.Exec("DROP PROCEDURE GetICMaxNum");
  EXPECT_EQ(GetICMaxInterID(dataSource_, "ICPurBill"), -1) << "no procedure";
}

TEST_F(PresetLookupsTest, AccountLookups) {
  // Account 1 is a parent (FDetail 0), 2 sits under it by dotted number, and 3 has an apostrophe
  // in its number.
  gl_.Exec("INSERT INTO t_Account (FAccountID, FNumber, FName, FDetail) VALUES "
           "(1, '1002', 'Bank', 0), (2, '1002.01', 'Bank A', 1), (3, 'O''K', 'Quote', 1)");
  EXPECT_FALSE(IsDetailAccount(dataSource_, 1));
  EXPECT_TRUE(IsDetailAccount(dataSource_, 2));
  // An unknown id throws here, whereas AccountNumberCondition answers an empty string for the same
  // id.
  EXPECT_THROW(IsDetailAccount(dataSource_, 9), automation::Error);

  // The fragment matches the number itself and any number below it after a dot, so '1002' and
  // '1002.01' match but a number like '10021' would not.
  EXPECT_EQ(AccountNumberCondition(dataSource_, 1),
            " (a.FNumber = '1002' OR a.FNumber Like '1002.%') ");
  EXPECT_EQ(AccountNumberCondition(dataSource_, 9), "");
  const std::string quoted = AccountNumberCondition(dataSource_, 3);
  // The apostrophe is doubled, so each number stays a single SQL literal.
  EXPECT_EQ(quoted, " (a.FNumber = 'O''K' OR a.FNumber Like 'O''K.%') ");
  // Running the fragment against alias a proves it is valid SQL that finds exactly the quoted
  // account, and for account 1 both accounts.
  EXPECT_EQ(gl_.Scalar("select count(*) from t_Account a where" + quoted).ToLong(), 1);
  EXPECT_EQ(gl_.Scalar("select count(*) from t_Account a where" +
                       AccountNumberCondition(dataSource_, 1)).ToLong(), 2);
}

// The lookup ignores case, counts only user tables, and matches a name containing a quote
// literally.
TEST_F(PresetLookupsTest, UserTableExists) {
  EXPECT_TRUE(UserTableExists(dataSource_, "t_Account"));
  EXPECT_TRUE(UserTableExists(dataSource_, "T_ACCOUNT"));
  EXPECT_FALSE(UserTableExists(dataSource_, "t_Nothing"));
  EXPECT_FALSE(UserTableExists(dataSource_, "GetICMaxNum")) << "a procedure is no user table";
  EXPECT_FALSE(UserTableExists(dataSource_, "x' or name = 't_Account")) << "the name is quoted";
  // Reconnecting to a catalog named nothing makes the query fail, and failures answer false.
  UseDsn("ConnectString={Provider=SQLOLEDB.1;Data Source=" + gl_.Server() +
         ";Initial Catalog=nothing};UserID=16");
  EXPECT_FALSE(UserTableExists(dataSource_, "t_Account")) << "errors answer false";
}

// Pieces are trimmed. Empty pieces inside the text or at its start are kept, but an empty piece
// after the last delimiter is dropped, and blank text gives no pieces. A numeric delimiter is used
// as text, so 2 splits '1 2 3' at the digit. Matching is case-sensitive, so 'x' leaves 'aXb'
// whole. An empty delimiter returns the trimmed text as one piece.
TEST(SplitTrimmedTest, SplitsAndTrims) {
  struct Case {
    const char* text;
    Variant delimiter;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {" a , b ,, c ", Variant(","), {"a", "b", "", "c"}},
      {"a,b,", Variant(","), {"a", "b"}},
      {",a", Variant(","), {"", "a"}},
      {"  alone  ", Variant(","), {"alone"}},
      {"", Variant(","), {}},
      {"   ", Variant(","), {}},
      {"1;2", Variant(";"), {"1", "2"}},
      {"1 2 3", Variant(int32_t{2}), {"1", "3"}},
      {"a::b", Variant("::"), {"a", "b"}},
      {"aXb", Variant("x"), {"aXb"}},
      {" a,b ", Variant(""), {"a,b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitTrimmed(c.text, c.delimiter), c.expected) << "'" << c.text << "'";
  }
}

// A year counts only once the end date reaches the start's month and day, so 2020-06-01 to
// 2021-05-31 is 0. Going backwards rounds down: 2019-12-01 is -1 and 2019-05-31 is -2. From 29
// February, 2021-02-28 gives 0 and 2021-03-01 gives 1. A start time of 12:00 still gives 1 at
// midnight a year later.
TEST(WholeYearsBetweenTest, CountsWholeYears) {
  struct Case {
    const char* start;
    const char* end;
    int32_t expected;
  };
  const Case cases[] = {
      {"2020-06-01", "2021-06-01", 1},
      {"2020-06-01", "2021-05-31", 0},
      {"2020-06-01", "2019-12-01", -1},
      {"2020-06-01", "2019-06-01", -1},
      {"2020-06-01", "2019-05-31", -2},
      {"2020-06-01", "2020-06-01", 0},
      {"2020-06-01", "2020-06-02", 0},
      {"2020-06-01", "2030-06-01", 10},
      {"2020-02-29", "2021-02-28", 0},
      {"2020-02-29", "2021-03-01", 1},
      {"2020-02-29", "2024-02-29", 4},
      {"2020-02-29", "2019-03-01", -1},
      {"2020-06-01 12:00", "2021-06-01", 1},
      {"2020-06-01 12:00", "2020-06-01 12:00", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeYearsBetween(Date::FromString(c.start), Date::FromString(c.end)), c.expected)
        << c.start << " -> " << c.end;
  }
}

}  // namespace
}  // namespace opvgl::testing
