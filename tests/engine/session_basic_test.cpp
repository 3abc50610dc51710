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
