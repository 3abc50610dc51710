// Settings, rows, clean-up and dotted-number helpers on a real GL database.
#include "ledger_utils/sql_helpers.h"

#include "ledger_fixture.h"
#include "platform/automation/error.h"
#include "services/messages.h"

namespace opvgl::testing {
namespace {

using automation::Variant;

// SqlHelpersTest adds nothing to LedgerTest and only groups the tests that need the database.
class SqlHelpersTest : public LedgerTest {};

// The tail after the last dot is returned, and the text before it goes to the out parameter. With
// no dot, the whole text is the tail and the head becomes empty.
TEST(SplitAtLastDotTest, SplitsAtTheLastPoint) {
  struct Case {
    const char* text;
    const char* tail;
    const char* head;
  };
  const Case cases[] = {
      {"1001.02.03", "03", "1001.02"}, {"1001", "1001", ""}, {"1001.", "", "1001"},
      {".5", "5", ""},                 {"", "", ""},
  };
  for (const Case& c : cases) {
    // It starts non-empty to prove the head is overwritten even when the result is empty.
    std::string head = "stale";
    EXPECT_EQ(SplitAtLastDot(c.text, head), c.tail) << c.text;
    EXPECT_EQ(head, c.head) << c.text;
  }
}

// Text before the nth dot is returned. An n of zero, a negative n or an n beyond the number of
// dots returns the whole text. Adjacent dots count separately, so 'a..b' with 2 gives 'a.'.
TEST(TextBeforeNthDotTest, CutsBeforeTheNthPoint) {
  struct Case {
    const char* text;
    int32_t n;
    const char* expected;
  };
  const Case cases[] = {
      {"1001.02.03", 1, "1001"}, {"1001.02.03", 2, "1001.02"}, {"1001.02.03", 3, "1001.02.03"},
      {"1001.02.03", 0, "1001.02.03"}, {"1001.02.03", -1, "1001.02.03"}, {"a..b", 2, "a."},
      {"", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextBeforeNthDot(c.text, c.n), c.expected) << c.text << " " << c.n;
}

// ItemList is indexed from 1 to Count, so the loop joins every item in order.
std::string Items(const ItemList& list) {
  std::string text;
  for (int32_t i = 1; i <= list.Count(); ++i) text += list.Item(i).ToString();
  return text;
}

// In a three-item list, positions 1 to 4 are accepted, and 4 appends. Positions 0 and 3 in a
// one-item list throw subscript out of range and leave the list unchanged. An empty list refuses
// even position 1.
TEST(ListInsertAtTest, MovesTheFollowingItemsUp) {
  struct Case {
    int32_t position;
    const char* expected;
  };
  const Case cases[] = {{1, "xabc"}, {2, "axbc"}, {3, "abxc"}, {4, "abcx"}};
  for (const Case& c : cases) {
    ItemList list;
    for (const char* item : {"a", "b", "c"}) list.Add(Variant(item));
    ListInsertAt(list, c.position, Variant("x"));
    EXPECT_EQ(Items(list), c.expected) << c.position;
  }
  ItemList list;
  list.Add(Variant("a"));
  for (int32_t position : {0, 3}) {
    try {
      ListInsertAt(list, position, Variant("x"));
      ADD_FAILURE() << position << " accepted";
    } catch (const automation::Error& error) {
      EXPECT_EQ(error.Number(), automation::kSubscriptOutOfRange);
    }
  }
  EXPECT_EQ(Items(list), "a");
  ItemList empty;
  EXPECT_THROW(ListInsertAt(empty, 1, Variant("x")), automation::Error);
}

TEST(ClearParametersTest, RemovesEveryParameter) {
  ado::CommandPtr command = ado::Command::Create();
  for (int i = 0; i < 3; ++i) command->Append(ado::Command::CreateParameter("", ado::adInteger));
  ClearParameters(*command);
  EXPECT_TRUE(command->Parameters().empty());
  // A second call on an already empty collection must not throw.
  ClearParameters(*command);
}

// Errors are swallowed, and names carrying a statement separator or a comment marker do not remove
// anything, so t_Account and t_Currency survive.
TEST_F(SqlHelpersTest, DropTableIgnoresErrorsAndSendsOnlyPlainNames) {
  ado::ConnectionPtr connection = gl_.Open();
  // A # table exists only on its own connection, so DropTable is handed this same connection.
  connection->Execute("CREATE TABLE #tmp_Work (FID int)");
  DropTable(connection, "#tmp_Work");
  EXPECT_EQ(gl_.Scalar("select count(*) from sysobjects where name = 't_Account'").ToLong(), 1);
  // Selecting from the temp table now fails, which proves DropTable removed it.
  EXPECT_THROW(connection->Execute("select * from #tmp_Work"), automation::Error);
  DropTable(connection, "t_NoSuchTable");
  DropTable(connection, "t_Currency; DROP TABLE t_Account");
  DropTable(connection, "t_Currency --");
  EXPECT_EQ(gl_.Scalar("select count(*) from sysobjects where name in ('t_Account', 't_Currency')").ToLong(), 2);
  connection->Execute("CREATE TABLE t_Scratch (FID int)");
  DropTable(connection, "t_Scratch");
  EXPECT_EQ(gl_.Scalar("select count(*) from sysobjects where name = 't_Scratch'").ToLong(), 0);
}

// Both switches read the leading number of the profile value. The values 0, empty, '0.0', text
// without a leading digit and a missing row all read as 0. Then the check-table switch counts as
// off, and EnsureInitClosed throws kErrInitNotClosed with empty source and description. The values
// '1' and '2abc' read as nonzero.
TEST_F(SqlHelpersTest, ProfileSwitchesReadTheLeadingNumber) {
  struct Case {
    const char* value;  // nullptr: no row
    bool checkOff;
    bool initClosed;
  };
  const Case cases[] = {
      {"0", true, false},  {"1", false, true}, {"", true, false},  {"2abc", false, true},
      {"0.0", true, false}, {"abc", true, false}, {nullptr, true, false},
  };
  for (const Case& c : cases) {
    // Both keys are deleted first, so each case starts from no rows.
    gl_.Exec("DELETE FROM t_SystemProfile WHERE FKey IN ('CheckAcctTable', 'InitClosed')");
    if (c.value != nullptr) {
      gl_.Exec(std::string("INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES ") +
               "('GL', 'CheckAcctTable', '" + c.value + "'), ('GL', 'InitClosed', '" + c.value + "')");
    }
    const char* name = c.value ? c.value : "<no row>";
    EXPECT_EQ(IsCheckAcctTableOff(dataSource_), c.checkOff) << name;
    try {
      EnsureInitClosed(dataSource_);
      EXPECT_TRUE(c.initClosed) << name;
    } catch (const automation::Error& error) {
      EXPECT_FALSE(c.initClosed) << name;
      EXPECT_EQ(error.Number(), kErrInitNotClosed) << name;
      EXPECT_EQ(error.Source(), "") << name;
      EXPECT_EQ(error.Description(), "") << name;
    }
  }
}

TEST_F(SqlHelpersTest, AcctGroupExistsLooksUpTheGroup) {
  gl_.Exec("INSERT INTO t_AcctGroup (FGroupID, FName) VALUES (2, 'Liabilities')");
  EXPECT_TRUE(AcctGroupExists(dataSource_, 2));
  EXPECT_FALSE(AcctGroupExists(dataSource_, 3));
}

// The answer is false when bit 1 is set in the data-voke type of user 16 or of its primary group.
// Type 3 therefore fails and type 2 passes. A primary group id with no t_User row is ignored.
TEST_F(SqlHelpersTest, DataVokeBitOfTheUserOrItsPrimaryGroup) {
  gl_.Exec("INSERT INTO t_User (FUserID, FName, FType) VALUES (30, 'Accounting', 1), (31, 'Audit', 1)");
  // User 30 carries bit 1 and serves as the blocking primary group, while user 31 stays clear.
  gl_.Exec("UPDATE t_User SET FDataVokeType = 1 WHERE FUserID = 30");
  struct Case {
    const char* name;
    int32_t userType;
    int32_t primaryGroup;
    bool expected;
  };
  const Case cases[] = {
      {"clear_user_clear_group", 0, 31, true},
      {"user_type_3", 3, 31, false},
      {"user_type_2_has_no_bit_1", 2, 31, true},
      {"only_the_primary_group_has_bit_1", 0, 30, false},
      {"primary_group_without_row", 0, 99, true},
  };
  for (const Case& c : cases) {
    gl_.Exec("UPDATE t_User SET FDataVokeType = " + std::to_string(c.userType) +
             ", FPrimaryGroup = " + std::to_string(c.primaryGroup) + " WHERE FUserID = 16");
    EXPECT_EQ(IsDataVokeClear(dataSource_), c.expected) << c.name;
  }
  // Connecting as user 15, who has no t_User row, also answers clear.
  UseDsn(DsnOf(15, "CHS"));
  EXPECT_TRUE(IsDataVokeClear(dataSource_)) << "user without a row";
}

// With the fixture's t_ObjectRefs setting, an item counts as used when t_ItemDetailV has a row for
// that class and item.
TEST_F(SqlHelpersTest, ObjectRefsProcedureAnswersWhetherAnItemIsUsed) {
  gl_.Exec("INSERT INTO t_ItemDetailV (FDetailID, FItemClassID, FItemID) VALUES (5, 2, 40)");
  EXPECT_TRUE(CallObjectRefsProc(dataSource_, 2, 40));
  EXPECT_FALSE(CallObjectRefsProc(dataSource_, 2, 41));
  EXPECT_FALSE(CallObjectRefsProc(dataSource_, 3, 40));
}

// No row, a blank name and a null name each answer false rather than failing.
TEST_F(SqlHelpersTest, ObjectRefsWithoutAProcedureAnswersFalse) {
  gl_.Exec("DELETE FROM t_ObjectRefs");
  EXPECT_FALSE(CallObjectRefsProc(dataSource_, 2, 40));
  gl_.Exec("INSERT INTO t_ObjectRefs (FProcName) VALUES ('   ')");
  EXPECT_FALSE(CallObjectRefsProc(dataSource_, 2, 40));
  gl_.Exec("UPDATE t_ObjectRefs SET FProcName = NULL");
  EXPECT_FALSE(CallObjectRefsProc(dataSource_, 2, 40));
}

// The procedure returns 1 only when its first argument exceeds the second. This shows that the
// first number goes first and that the return value is the answer.
TEST_F(SqlHelpersTest, ObjectRefsPassesTheNumbersInOrder) {
  gl_.Exec("UPDATE t_ObjectRefs SET FProcName = 'p_FirstAboveSecond'");
  ado::ExecuteScript(gl_.Open(),
                     "CREATE PROCEDURE p_FirstAboveSecond @A int, @B int AS\n"
                     "BEGIN\n IF @A > @B RETURN 1\n RETURN 0\nEND\n");
  EXPECT_TRUE(CallObjectRefsProc(dataSource_, 2, 1));
  EXPECT_FALSE(CallObjectRefsProc(dataSource_, 1, 2));
}

// A procedure name carrying a statement separator is refused with kErrInvalidData under the
// CallObjectRefsProc source.
TEST_F(SqlHelpersTest, ObjectRefsRefusesANameThatIsNoPlainName) {
  gl_.Exec("UPDATE t_ObjectRefs SET FProcName = 'sp_ObjectIsReferenced; DELETE FROM t_Account'");
  try {
    CallObjectRefsProc(dataSource_, 1, 2);
    ADD_FAILURE() << "accepted";
  } catch (const automation::Error& error) {
    EXPECT_EQ(error.Number(), kErrInvalidData);
    EXPECT_EQ(error.Source(), "OPVGL.Globals.CallObjectRefsProc");
  }
}

}  // namespace
}  // namespace opvgl::testing
