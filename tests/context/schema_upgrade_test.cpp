// schema/gl-upgrade.sql, followed by schema/gl-procedures.sql as `glimport init --upgrade` runs
// them, brings a ledger made by an older schema up to date: it adds the tables, columns,
// indexes, views, procedures (with their texts) and seed rows that a new ledger has, keeps the
// ledger's own rows, and runs a second time harmlessly. Each case makes the older ledger by
// taking a group of objects out of a new one; the oracle is a new ledger made as
// `glimport init` makes one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../support/gl_database.h"
#include "family/ledger_schema/ledger_schema.h"
#include "../support/test_helpers.h"

namespace {

using testsupport::GlDatabase;

void Upgrade(const GlDatabase& db) {
  family::RunLedgerSchema(db.Open(),
                          testsupport::ReadFile(testsupport::SourcePath("schema/gl-upgrade.sql")),
                          testsupport::SourcePath("schema"));
}

// The rows of a query, one per line (values joined by "|", Null as NULL).
std::string Lines(const GlDatabase& db, const std::string& sql) {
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

// Every column of every table in order, every procedure with its text, and the row counts of the
// seeded tables and views ("missing" for those the ledger lacks).
std::string Shape(const GlDatabase& db) {
  std::string text = Lines(db,
                           "SELECT o.name, c.name FROM sysobjects o INNER JOIN syscolumns c "
                           "ON c.id = o.id WHERE o.xtype = 'U' ORDER BY o.name, c.colid");
  text += Lines(db,
                "SELECT ROUTINE_NAME, ROUTINE_DEFINITION FROM INFORMATION_SCHEMA.ROUTINES "
                "ORDER BY ROUTINE_NAME");
  for (const char* table : {"t_PeriodDate", "t_SupportedProc", "t_DataTypeInfo", "t_ItemPropDesc",
                            "t_BASE_ObjectInUsed", "icClassTableInfo", "icClassType",
                            "t_SubMessage", "t_StockPlace", "t_VoucherTplType",
                            "t_Gr_FrameWork", "t_Gr_FrameWorkItem", "v_SumUpostVoucher"}) {
    const bool bMissing = db.Scalar(std::string("SELECT OBJECT_ID('") + table + "')").IsNull();
    text += table;
    text += ":" + (bMissing ? std::string("missing")
                            : db.Scalar(std::string("SELECT COUNT(*) FROM ") + table).ToString()) +
            "\n";
  }
  return text;
}

struct OlderLedger {
  const char* sName;
  const char* sTakeOut;  // what the older schema lacks
  const char* sOwnRow;   // a row of the ledger's own, which the upgrade keeps ("" for none)
  std::vector<std::pair<const char*, const char*>> checks;  // query, its rows after the upgrade
  std::vector<const char*> sameAsNew;  // queries whose rows equal a new ledger's after it
};
void PrintTo(const OlderLedger& c, std::ostream* os) { *os << c.sName; }

class SchemaUpgradeTest : public ::testing::TestWithParam<OlderLedger> {};

TEST_P(SchemaUpgradeTest, BringsAnOlderLedgerUpToDateAndKeepsItsRows) {
  const OlderLedger& c = GetParam();
  GlDatabase fresh;
  GlDatabase older;
  older.Exec(c.sTakeOut);
  if (*c.sOwnRow != '\0') older.Exec(c.sOwnRow);
  ASSERT_NE(Shape(older), Shape(fresh));

  for (int run = 0; run < 2; ++run) {
    Upgrade(older);
    EXPECT_EQ(Shape(older), Shape(fresh)) << "run " << run;
    for (const auto& [sQuery, sExpected] : c.checks) {
      EXPECT_EQ(Lines(older, sQuery), sExpected) << "run " << run << ": " << sQuery;
    }
    for (const char* sQuery : c.sameAsNew) {
      EXPECT_EQ(Lines(older, sQuery), Lines(fresh, sQuery)) << "run " << run << ": " << sQuery;
    }
  }
}

const char* const kProcedures = "SELECT name FROM sysobjects WHERE xtype = 'P' ORDER BY name";

INSTANTIATE_TEST_SUITE_P(
    Ledgers, SchemaUpgradeTest,
    ::testing::Values(
        OlderLedger{
            "before_the_calendar_and_catalog_tables",
            "DROP TABLE t_PeriodDate DROP TABLE t_SupportedProc DROP TABLE t_DataTypeInfo "
            "DROP TABLE t_ItemPropDesc DROP TABLE t_BASE_ObjectInUsed DROP TABLE icClassTableInfo "
            "DROP TABLE icClassType DROP TABLE t_SubMessage DROP TABLE t_StockPlace "
            "DROP VIEW v_SumUpostVoucher DROP TABLE t_VoucherTplType DROP TABLE t_Gr_FrameWork "
            "DROP TABLE t_Gr_FrameWorkItem",
            "INSERT INTO t_Currency (FCurrencyID, FNumber, FName, FOperator, FExchangeRate) "
            "VALUES (2, 'USD', 'Dollar', '*', 7)",
            {{"SELECT COUNT(*) FROM t_SupportedProc WHERE FProcName = 'sp_PeriodFromDate'", "1\n"},
             {"SELECT FTypeName FROM t_DataTypeInfo WHERE FDataType = 14", "decimal()\n"},
             {"SELECT COUNT(*) FROM t_Currency", "3\n"}},  // 0 and 1 seeded, 2 its own
            {}},
        OlderLedger{
            "before_the_posting_library",
            "DROP VIEW v_SumUpostVoucher DROP TABLE t_Balance DROP TABLE t_QuantityBalance "
            "DROP TABLE t_ProfitAndLoss DROP TABLE t_VoucherAdjust DROP TABLE t_VoucherBlankout "
            "DROP TABLE t_GlAdjustPeriod DROP TABLE t_GlAdjustPeriodEntry "
            "ALTER TABLE t_Account DROP COLUMN FDelete ALTER TABLE t_Account DROP COLUMN FIsCashFlow "
            "ALTER TABLE t_Account DROP COLUMN FIsCash ALTER TABLE t_Account DROP COLUMN FIsBank "
            "ALTER TABLE t_Account DROP COLUMN FContact DELETE FROM t_ItemDetail WHERE FDetailID = 0 "
            "ALTER TABLE t_Account ADD FDeleted smallint NOT NULL DEFAULT 0",  // its deletion mark then
            "INSERT INTO t_Account (FAccountID, FNumber, FName) VALUES (1, '1001', 'cash') "
            "INSERT INTO t_Account (FAccountID, FNumber, FName, FDeleted) VALUES (2, '1009', 'old', 1)",
            {{"SELECT FAccountID, FDelete FROM t_Account ORDER BY FAccountID", "1|0\n2|1\n"},
             {"SELECT COUNT(*) FROM t_ItemDetail WHERE FDetailID = 0 AND FDetailCount = 0", "1\n"}},
            {}},
        OlderLedger{
            "before_the_ledger_utilities_and_currency_zero",
            "DROP PROCEDURE sp_ObjectIsReferenced DROP PROCEDURE sp_PeriodFromDate "
            "DROP PROCEDURE GetICMaxNum DROP TABLE t_AcctGroup DROP TABLE t_ObjectRefs "
            "DROP TABLE t_ICMaxNum DROP TABLE t_ItemUsedRight DROP TABLE t_UserItemClassRight "
            "DROP TABLE t_Log ALTER TABLE t_MeasureUnit DROP COLUMN FControl "
            "ALTER TABLE t_Settle DROP COLUMN FControl ALTER TABLE t_Settle DROP COLUMN FNumber "
            "ALTER TABLE t_Settle DROP COLUMN FName ALTER TABLE t_ItemClass DROP COLUMN FName_ENG "
            "ALTER TABLE t_ItemClass DROP COLUMN FName_CHT DELETE FROM t_SupportedProc "
            "DELETE FROM t_Currency WHERE FCurrencyID = 0",
            "",
            {},
            {kProcedures, "SELECT FProcName FROM t_SupportedProc ORDER BY FProcName",
             "SELECT FProcName FROM t_ObjectRefs",
             "SELECT FItemClassID, FName_ENG, FName_CHT FROM t_ItemClass ORDER BY FItemClassID",
             "SELECT FCurrencyID, FNumber FROM t_Currency ORDER BY FCurrencyID"}}),
    [](const ::testing::TestParamInfo<OlderLedger>& param) { return std::string(param.param.sName); });

TEST(SchemaUpgradeTest, TheProceduresItAddsRun) {
  GlDatabase older;
  older.Exec("DROP PROCEDURE GetICMaxNum DROP TABLE t_ICMaxNum");
  Upgrade(older);
  // The first inter id handed out for a table is 1.
  older.Exec("DECLARE @id int EXEC GetICMaxNum 't_Test', @id OUTPUT");
  EXPECT_EQ(Lines(older, "SELECT FMaxNum FROM t_ICMaxNum WHERE FTableName = 't_Test'"), "1\n");
}

TEST(SchemaUpgradeTest, MakesAProcedureOfAnOlderTextAgain) {
  GlDatabase fresh;
  GlDatabase older;
  older.Exec("DROP PROCEDURE GetICMaxNum");
  older.Exec("CREATE PROCEDURE GetICMaxNum @TableName varchar(50), @FInterID int OUTPUT AS "
             "SET @FInterID = 0");
  const std::string sTexts = "SELECT ROUTINE_DEFINITION FROM INFORMATION_SCHEMA.ROUTINES "
                             "WHERE ROUTINE_NAME = 'GetICMaxNum'";
  ASSERT_NE(Lines(older, sTexts), Lines(fresh, sTexts));
  Upgrade(older);
  EXPECT_EQ(Lines(older, sTexts), Lines(fresh, sTexts));
  EXPECT_EQ(Lines(older, "SELECT FProcName FROM t_SupportedProc WHERE FProcName = 'GetICMaxNum'"),
            "GetICMaxNum\n");
  older.Exec("DECLARE @id int EXEC GetICMaxNum 't_Test', @id OUTPUT");
  EXPECT_EQ(Lines(older, "SELECT FMaxNum FROM t_ICMaxNum WHERE FTableName = 't_Test'"), "1\n");
}

TEST(SchemaUpgradeTest, AddsTheLookupIndexesOfANewLedgerOnce) {
  GlDatabase fresh;
  GlDatabase older;
  const std::string indexes = "SELECT COUNT(*) FROM sysindexes i JOIN sysobjects o ON o.id = i.id "
                              "WHERE o.name IN ('t_User', 't_Account', 't_Item', 't_ItemDetail', "
                              "'t_RP_ICItem', 't_Voucher')";
  older.Exec("DROP INDEX t_User.ix_t_User_SID DROP INDEX t_Account.ix_t_Account_Number "
             "DROP INDEX t_Item.ix_t_Item_ExternID DROP INDEX t_Item.ix_t_Item_Number "
             "DROP INDEX t_ItemDetail.ix_t_ItemDetail_Items DROP INDEX t_RP_ICItem.ix_t_RP_ICItem_Number "
             "DROP INDEX t_Voucher.ix_t_Voucher_Number");
  ASSERT_EQ(older.Scalar(indexes).ToLong(), 1);  // ix_t_Item_Extern of the first schema
  Upgrade(older);
  EXPECT_EQ(older.Scalar(indexes).ToLong(), fresh.Scalar(indexes).ToLong());
  EXPECT_EQ(fresh.Scalar(indexes).ToLong(), 8);
  Upgrade(older);
  EXPECT_EQ(older.Scalar(indexes).ToLong(), 8);
}

}  // namespace
