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

// The rows of a query, one per line (values joined by "|", Null as NULL).
std::string Lines(const testsupport::GlDatabase& db, const std::string& sql) {
  ado::RecordsetPtr rows = db.Open()->Execute(sql);
  std::string text;
  for (; !rows->Eof(); rows->MoveNext()) {
    for (int32_t i = 0; i < rows->FieldCount(); ++i) {
      const automation::Variant& v = rows->Value(i);
      text += (i ? "|" : "") + (v.IsNull() ? std::string("NULL") : v.ToString());
    }
    text += "\n";
  }
  return text;
}

TEST(PostingSchemaUpgradeTest, AnOlderLedgerGetsTheLedgerUtilitiesAndCurrencyZero) {
  testsupport::GlDatabase fresh;
  testsupport::GlDatabase older;
  // A ledger from before the shared ledger utilities, the journal and the all-currency row.
  older.Exec(
      "DROP PROCEDURE sp_ObjectIsReferenced DROP PROCEDURE sp_PeriodFromDate DROP PROCEDURE GetICMaxNum "
      "DROP TABLE t_AcctGroup DROP TABLE t_ObjectRefs DROP TABLE t_ICMaxNum DROP TABLE t_ItemUsedRight "
      "DROP TABLE t_UserItemClassRight DROP TABLE t_Log ALTER TABLE t_MeasureUnit DROP COLUMN FControl "
      "ALTER TABLE t_Settle DROP COLUMN FControl ALTER TABLE t_Settle DROP COLUMN FNumber "
      "ALTER TABLE t_Settle DROP COLUMN FName ALTER TABLE t_ItemClass DROP COLUMN FName_ENG "
      "ALTER TABLE t_ItemClass DROP COLUMN FName_CHT DELETE FROM t_SupportedProc "
      "DELETE FROM t_Currency WHERE FCurrencyID = 0");
  const char* procedures = "SELECT name FROM sysobjects WHERE xtype = 'P' ORDER BY name";
  ASSERT_EQ(Lines(older, procedures), "");

  for (int run = 0; run < 2; ++run) {
    ado::ExecuteScript(older.Open(), UpgradeScript());
    EXPECT_EQ(Columns(older), Columns(fresh)) << "run " << run;
    for (const char* sql : {procedures, "SELECT FProcName FROM t_SupportedProc ORDER BY FProcName",
                            "SELECT FProcName FROM t_ObjectRefs",
                            "SELECT FItemClassID, FName_ENG, FName_CHT FROM t_ItemClass ORDER BY FItemClassID",
                            "SELECT FCurrencyID, FNumber FROM t_Currency ORDER BY FCurrencyID"}) {
      EXPECT_EQ(Lines(older, sql), Lines(fresh, sql)) << sql << ", run " << run;
    }
  }
  // The procedures run: the first inter id handed out for a table is 1.
  older.Exec("DECLARE @id int EXEC GetICMaxNum 't_Test', @id OUTPUT");
  EXPECT_EQ(Lines(older, "SELECT FMaxNum FROM t_ICMaxNum WHERE FTableName = 't_Test'"), "1\n");
}

}  // namespace
