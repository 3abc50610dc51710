// schema/gl-upgrade.sql brings a ledger made before the calendar and catalog tables up to date.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../support/gl_database.h"

namespace {

std::string UpgradeScript() {
  std::ifstream in(testsupport::SourcePath("schema/gl-upgrade.sql"), std::ios::binary);
  std::stringstream script;
  script << in.rdbuf();
  return script.str();
}

std::string Contents(const testsupport::GlDatabase& db) {
  std::string text;
  for (const char* table : {"t_PeriodDate", "t_SupportedProc", "t_DataTypeInfo", "t_ItemPropDesc",
                            "t_BASE_ObjectInUsed", "icClassTableInfo", "icClassType",
                            "t_SubMessage", "t_StockPlace", "t_VoucherTplType",
                            "t_Gr_FrameWork", "t_Gr_FrameWorkItem", "v_SumUpostVoucher"}) {
    text += table;
    text += ":" + db.Scalar(std::string("SELECT COUNT(*) FROM ") + table).ToString() + " ";
  }
  return text;
}

TEST(SchemaUpgradeTest, AddsTheMissingTablesWithTheirSeedRowsAndRunsAgainHarmlessly) {
  testsupport::GlDatabase fresh;
  testsupport::GlDatabase older;
  older.Exec("DROP TABLE t_PeriodDate DROP TABLE t_SupportedProc DROP TABLE t_DataTypeInfo "
             "DROP TABLE t_ItemPropDesc DROP TABLE t_BASE_ObjectInUsed DROP TABLE icClassTableInfo "
             "DROP TABLE icClassType DROP TABLE t_SubMessage DROP TABLE t_StockPlace DROP VIEW v_SumUpostVoucher "
             "DROP TABLE t_VoucherTplType DROP TABLE t_Gr_FrameWork DROP TABLE t_Gr_FrameWorkItem");
  older.Exec("INSERT INTO t_Currency (FCurrencyID, FNumber, FName, FOperator, FExchangeRate) "
             "VALUES (2, 'USD', 'Dollar', '*', 7)");
  ado::ExecuteScript(older.Open(), UpgradeScript());
  EXPECT_EQ(Contents(older), Contents(fresh));
  EXPECT_EQ(older.Scalar("SELECT COUNT(*) FROM t_SupportedProc WHERE FProcName = "
                         "'sp_PeriodFromDate'").ToLong(),
            1);
  EXPECT_EQ(older.Scalar("SELECT FTypeName FROM t_DataTypeInfo WHERE FDataType = 14").ToString(),
            "decimal()");
  ado::ExecuteScript(older.Open(), UpgradeScript());
  EXPECT_EQ(Contents(older), Contents(fresh));
  EXPECT_EQ(older.Scalar("SELECT COUNT(*) FROM t_Currency").ToLong(), 3);  // 0 and 1 seeded, 2 its own
}

TEST(SchemaUpgradeTest, AddsTheLookupIndexesOfANewLedgerOnce) {
  testsupport::GlDatabase fresh;
  testsupport::GlDatabase older;
  const std::string indexes = "SELECT COUNT(*) FROM sysindexes i JOIN sysobjects o ON o.id = i.id "
                              "WHERE o.name IN ('t_User', 't_Account', 't_Item', 't_ItemDetail', "
                              "'t_RP_ICItem', 't_Voucher')";
  older.Exec("DROP INDEX t_User.ix_t_User_SID DROP INDEX t_Account.ix_t_Account_Number "
             "DROP INDEX t_Item.ix_t_Item_ExternID DROP INDEX t_Item.ix_t_Item_Number "
             "DROP INDEX t_ItemDetail.ix_t_ItemDetail_Items DROP INDEX t_RP_ICItem.ix_t_RP_ICItem_Number "
             "DROP INDEX t_Voucher.ix_t_Voucher_Number");
  ASSERT_EQ(older.Scalar(indexes).ToLong(), 1);  // ix_t_Item_Extern of the first schema
  ado::ExecuteScript(older.Open(), UpgradeScript());
  EXPECT_EQ(older.Scalar(indexes).ToLong(), fresh.Scalar(indexes).ToLong());
  EXPECT_EQ(fresh.Scalar(indexes).ToLong(), 8);
  ado::ExecuteScript(older.Open(), UpgradeScript());
  EXPECT_EQ(older.Scalar(indexes).ToLong(), 8);
}

}  // namespace
