// Basic statements through a Session: tables, parameters, IF, identity, errors.
#include "engine_test_util.h"

namespace engine::testing {
namespace {

class SessionBasicTest : public EngineTest {};

TEST_F(SessionBasicTest, CreateInsertSelectUpdateDeleteWithParameters) {
  Exec("CREATE TABLE t_SystemProfile (FCategory varchar(30) NOT NULL, FKey varchar(30) NOT NULL, "
       "FValue varchar(255) NULL, FLevel varchar(2) NULL, PRIMARY KEY (FCategory, FKey))");
  Exec("INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES (?, ?, ?)", {"GL", "CurrentYear", "2024"});
  Exec("Insert t_SystemProfile (FCategory,FKey,FValue) values(?,?,?)", {"GL", "CurrentPeriod", "3"});
  EXPECT_EQ(Rows("Select FValue From t_SystemProfile Where FCategory = ? And FKey = ?", {"gl", "currentyear"}),
            "2024");
  Result updated = Exec("Update t_SystemProfile Set FValue = ? Where FCategory = ? And FKey = ?",
                        {"4", "GL", "CurrentPeriod"});
  EXPECT_EQ(updated.rowsAffected, 1);
  EXPECT_EQ(Rows("Select FValue From t_SystemProfile Where FKey = 'CurrentPeriod'"), "4");
  Result deleted = Exec("DELETE FROM t_SystemProfile WHERE FKey = ?", {"CurrentYear"});
  EXPECT_EQ(deleted.rowsAffected, 1);
  EXPECT_EQ(Rows("select count(*) from t_SystemProfile"), "1");
  EXPECT_EQ(Rows("select fvalue + 1 as fnumber from t_systemprofile"), "5");
}

TEST_F(SessionBasicTest, IfIsNullInsertElseUpdateNumbersParametersAcrossBranches) {
  Exec("CREATE TABLE t_UnitGroup (FUnitGroupID int NOT NULL PRIMARY KEY, FName varchar(80), FDefaultUnitID int)");
  const char* upsert =
      "IF (Select FUnitGroupID From t_UnitGroup Where FUnitGroupID = ?) IS NULL "
      " Insert t_UnitGroup (FUnitGroupID,FName,FDefaultUnitID) Values(?,?,?)"
      " Else Update t_UnitGroup Set FName = ? Where FUnitGroupID = ?";
  Exec(upsert, {7, 7, "Weight", 0, "unused", 7});
  EXPECT_EQ(Rows("select FUnitGroupID, FName, FDefaultUnitID from t_UnitGroup"), "7|Weight|0");
  Exec(upsert, {7, 7, "unused", 0, "Mass", 7});
  EXPECT_EQ(Rows("select FUnitGroupID, FName from t_UnitGroup"), "7|Mass");
}

TEST_F(SessionBasicTest, IfNotIsNullBeginEndWithNumberGluedToKeyword) {
  Exec("create table ICPurBill (FInvoiceID int, FRP int)");
  Exec("create table ICPurEntry (FInvoiceID int)");
  Exec("insert into ICPurBill values (5, 0) insert into ICPurEntry values (5) insert into ICPurEntry values (6)");
  Exec("IF NOT (Select FInvoiceID From ICPurBill Where FInvoiceID = 5And FRP =0) IS NULL Begin "
       "Delete From ICPurEntry Where FInvoiceID = 5 Delete From ICPurBill Where FInvoiceID = 5 End");
  EXPECT_EQ(Rows("select count(*) from ICPurBill"), "0");
  EXPECT_EQ(Rows("select FInvoiceID from ICPurEntry"), "6");
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

TEST_F(SessionBasicTest, VariablesLoopsAndSessionValues) {
  Exec("CREATE TABLE t_Seq (FID int IDENTITY(1,1) PRIMARY KEY, FValue int)");
  Result result = Exec(
      "DECLARE @i int, @last int SET @i = 0 "
      "WHILE @i < 3 BEGIN INSERT INTO t_Seq (FValue) VALUES (@i * 10) SET @i = @i + 1 END "
      "SET @last = @@IDENTITY "
      "UPDATE t_Seq SET FValue = FValue + 1 WHERE FValue > 0 "
      "SELECT @last, @@ROWCOUNT, SCOPE_IDENTITY()");
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(Render(result.resultSets[0].rows[0][0]), "3");
  EXPECT_EQ(Render(result.resultSets[0].rows[0][1]), "2");
  EXPECT_EQ(Render(result.resultSets[0].rows[0][2]), "3");
  EXPECT_EQ(Rows("DECLARE @n varchar(10) SELECT @n = FValue FROM t_Seq ORDER BY FID SELECT @n + 'x'"), "21x");
}

TEST_F(SessionBasicTest, DropTemporaryTableWhenItExists) {
  const char* batch = "IF OBJECT_ID('tempdb..#Work') IS NOT NULL DROP TABLE #Work CREATE TABLE #Work (a int)";
  Exec(batch);
  Exec("INSERT INTO #Work VALUES (1)");
  Exec(batch);
  EXPECT_EQ(Rows("SELECT count(*) FROM #Work"), "0");
}

}  // namespace
}  // namespace engine::testing
