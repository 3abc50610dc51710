// schema/gl-upgrade.sql gives a ledger made before the posting library's tables the same tables
// and columns as a new ledger, and keeps its rows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../support/gl_database.h"

namespace {

std::string UpgradeScript() {
  std::ifstream in(testsupport::SourcePath("schema/gl-upgrade.sql"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every column of every table, in order.
std::string Columns(const testsupport::GlDatabase& db) {
  ado::RecordsetPtr rows = db.Open()->Execute(
      "SELECT o.name, c.name FROM sysobjects o INNER JOIN syscolumns c ON c.id = o.id "
      "WHERE o.xtype = 'U' ORDER BY o.name, c.colid");
  std::string text;
  for (; !rows->Eof(); rows->MoveNext()) {
    text += rows->Value(0).ToString() + "." + rows->Value(1).ToString() + "\n";
  }
  return text;
}

TEST(PostingSchemaUpgradeTest, AnOlderLedgerGetsTheBalanceTablesAndKeepsItsRows) {
  testsupport::GlDatabase fresh;
  testsupport::GlDatabase older;
  older.Exec(
      "DROP VIEW v_SumUpostVoucher DROP TABLE t_Balance DROP TABLE t_QuantityBalance DROP TABLE t_ProfitAndLoss "
      "DROP TABLE t_VoucherAdjust DROP TABLE t_VoucherBlankout DROP TABLE t_GlAdjustPeriod "
      "DROP TABLE t_GlAdjustPeriodEntry ALTER TABLE t_Account DROP COLUMN FDelete "
      "ALTER TABLE t_Account DROP COLUMN FIsCashFlow ALTER TABLE t_Account DROP COLUMN FIsCash "
      "ALTER TABLE t_Account DROP COLUMN FIsBank ALTER TABLE t_Account DROP COLUMN FContact "
      "DELETE FROM t_ItemDetail WHERE FDetailID = 0");
  older.Exec("INSERT INTO t_Account (FAccountID, FNumber, FName) VALUES (1, '1001', 'cash')");
  ASSERT_NE(Columns(older), Columns(fresh));

  for (int run = 0; run < 2; ++run) {
    ado::ExecuteScript(older.Open(), UpgradeScript());
    EXPECT_EQ(Columns(older), Columns(fresh)) << "run " << run;
    EXPECT_EQ(older.Scalar("SELECT FDelete FROM t_Account").ToLong(), 0);
    EXPECT_EQ(older.Scalar("SELECT COUNT(*) FROM t_ItemDetail WHERE FDetailID = 0 AND FDetailCount = 0")
                  .ToLong(),
              1);
  }
}

}  // namespace
