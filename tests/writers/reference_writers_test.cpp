// Currency, account, voucher group, settlement method and measure unit writers, run end to end:
// source rows in the PSI database, Import through the host, GL rows checked.
#include <gtest/gtest.h>

#include "import_fixture.h"

namespace {

using automation::Variant;
using testsupport::ImportFixture;
using testsupport::Rows;

class ReferenceWritersTest : public ::testing::Test {
 protected:
  Rows Recycle() const {
    return db.QueryGL("SELECT FTableName, FDeletedID FROM t_Recycle ORDER BY FTableName, FDeletedID");
  }
  ImportFixture db;
};

TEST_F(ReferenceWritersTest, CurrencyIsInsertedOnceAndNeverChanged) {
  db.ExecSource("INSERT INTO ps_Currency (FCurrencyID, FNumber, FName, FOperator, FExchangeRate) "
                "VALUES (2, 'USD', 'US Dollar', '*', 7.123456789)");
  ASSERT_TRUE(db.Import(1));
  Rows rows = db.QueryGL("SELECT FNumber, FName, FOperator, FExchangeRate FROM t_Currency "
                         "WHERE FCurrencyID = 2");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].ToString(), "USD");
  EXPECT_EQ(rows[0][1].ToString(), "US Dollar");
  EXPECT_EQ(rows[0][2].ToString(), "*");
  // The rate travels in double precision and is kept exact to the column's ten decimals.
  EXPECT_EQ(db.ScalarGL("SELECT CAST(FExchangeRate AS varchar(40)) FROM t_Currency "
                        "WHERE FCurrencyID = 2").ToString(),
            "7.123456789");

  db.ExecSource("UPDATE ps_Currency SET FName = 'Dollar', FExchangeRate = 8 WHERE FCurrencyID = 2");
  ASSERT_TRUE(db.Import(1));
  EXPECT_EQ(db.ScalarGL("SELECT FName FROM t_Currency WHERE FCurrencyID = 2").ToString(),
            "US Dollar");
}

TEST_F(ReferenceWritersTest, DeletedRowsOnlyAddRecycleRowsOncePerImport) {
  db.ExecSource("INSERT INTO ps_Currency (FCurrencyID, FNumber, FName, FDeleted) "
                "VALUES (3, 'EUR', 'Euro', 1)");
  db.ExecSource("INSERT INTO ps_Account (FAccountID, FNumber, FName, FDeleted) "
                "VALUES (40, '9001', 'Old', 1)");
  db.ExecSource("INSERT INTO ps_SettleType (FItemID, FID, FName, FDeleted) VALUES (8, 13, 'Bill', 2)");
  db.ExecSource("INSERT INTO ps_MeasureUnit (FItemID, FNumber, FName, FDeleted) "
                "VALUES (6, 'BOX', 'Box', 1)");
  for (int32_t lDataType : {1, 2, 4, 52}) ASSERT_TRUE(db.Import(lDataType));
  for (int32_t lDataType : {1}) ASSERT_TRUE(db.Import(lDataType));  // offered again

  Rows rows = Recycle();
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"t_Account", 40}, {"t_Currency", 3}, {"t_Currency", 3}, {"t_Item8", 13}, {"t_MeasureUnit", 6}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rows[i][0].ToString(), expected[i].first);
    EXPECT_EQ(rows[i][1].ToLong(), expected[i].second);
  }
  EXPECT_EQ(db.CountGL("t_Currency"), 2);  // the seeded currencies 0 and 1 only
  EXPECT_EQ(db.CountGL("t_Account"), 0);
  EXPECT_EQ(db.CountGL("t_Item"), 0);
  EXPECT_EQ(db.CountGL("t_MeasureUnit"), 0);
  EXPECT_EQ(db.CountGL("t_UnitGroup"), 0);
}

TEST_F(ReferenceWritersTest, AccountsGetTheirRootAfterTheLoop) {
  db.ExecSource(
      "INSERT INTO ps_Account (FAccountID, FNumber, FName, FLevel, FParent, FGroup, FDetail, FDC, "
      "FHelperCode, FCurrencyID) VALUES "
      "(12, '1002.01.01', N'Bank of the North''s account', 3, 11, 1, 1, 1, 'BN', 1),"
      "(10, '1002', N'Bank', 1, 0, 1, 0, 1, NULL, 1),"
      "(11, '1002.01', N'Bank North', 2, 10, 1, 0, 1, NULL, 1),"
      "(20, '2202', N'Payables', 1, 0, 2, 1, -1, NULL, 1)");
  ASSERT_TRUE(db.Import(2));
  Rows rows = db.QueryGL("SELECT FAccountID, FRootID, FParentID, FLevel, FName FROM t_Account "
                         "ORDER BY FAccountID");
  ASSERT_EQ(rows.size(), 4u);
  const int32_t expected[][4] = {{10, 10, 0, 1}, {11, 10, 10, 2}, {12, 10, 11, 3}, {20, 20, 0, 1}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i][0].ToLong(), expected[i][0]);
    EXPECT_EQ(rows[i][1].ToLong(), expected[i][1]) << "root of " << expected[i][0];
    EXPECT_EQ(rows[i][2].ToLong(), expected[i][2]);
    EXPECT_EQ(rows[i][3].ToLong(), expected[i][3]);
  }
  EXPECT_EQ(rows[2][4].ToString(), "Bank of the North's account");
}

TEST_F(ReferenceWritersTest, RootFixUpRunsEvenWhenEveryRowIsDeleted) {
  db.ExecGL("INSERT INTO t_Account (FAccountID, FNumber, FName, FLevel, FParentID, FRootID, "
            "FGroupID, FDetail, FDC, FCurrencyID) VALUES (5, '5001', 'Costs', 1, 0, 0, 1, 1, 1, 1)");
  db.ExecSource("INSERT INTO ps_Account (FAccountID, FNumber, FName, FDeleted) "
                "VALUES (41, '9002', 'Gone', 1)");
  ASSERT_TRUE(db.Import(2));
  EXPECT_EQ(db.ScalarGL("SELECT FRootID FROM t_Account WHERE FAccountID = 5").ToLong(), 5);
}

TEST_F(ReferenceWritersTest, VoucherGroupIsWrittenWithItsRanges) {
  db.ExecSource("INSERT INTO ps_VoucherGroup (FGroupID, FName, FDRange, FCRange, FDCRange, "
                "FNDRange, FNCRange, FNDCRange, FGroupType) "
                "VALUES (3, N'Bank', '1002', '', NULL, '', '', '', 2)");
  ASSERT_TRUE(db.Import(3));
  Rows rows = db.QueryGL("SELECT FName, FDRange, FDCRange, FGroupType FROM t_VoucherGroup "
                         "WHERE FGroupID = 3");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].ToString(), "Bank");
  EXPECT_EQ(rows[0][1].ToString(), "1002");
  EXPECT_TRUE(rows[0][2].IsNull());
  EXPECT_EQ(rows[0][3].ToLong(), 2);
}

TEST_F(ReferenceWritersTest, SettlementMethodBecomesAClassEightItemNumberedByFID) {
  db.ExecSource("INSERT INTO ps_SettleType (FItemID, FID, FName) VALUES (7, 12, 'Cheque')");
  ASSERT_TRUE(db.Import(4));
  db.ExecSource("UPDATE ps_SettleType SET FName = 'Bank cheque' WHERE FItemID = 7");
  ASSERT_TRUE(db.Import(4));
  Rows rows = db.QueryGL("SELECT FItemClassID, FExternID, FName, FNumber, FParentID, FLevel, "
                         "FDetail FROM t_Item");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].ToLong(), 8);
  EXPECT_EQ(rows[0][1].ToLong(), 7);
  EXPECT_EQ(rows[0][2].ToString(), "Cheque");
  EXPECT_EQ(rows[0][3].ToString(), "12");
  EXPECT_EQ(rows[0][4].ToLong(), 0);
  EXPECT_EQ(rows[0][5].ToLong(), 1);
  EXPECT_TRUE(rows[0][6].ToBool());
}

TEST_F(ReferenceWritersTest, MeasureUnitGetsAGroupOfItsOwnAndFollowsTheSource) {
  db.ExecGL("INSERT INTO t_UnitGroup (FUnitGroupID, FName, FDefaultUnitID) VALUES (1, 'Misc', 9)");
  db.ExecGL("INSERT INTO t_MeasureUnit (FMeasureUnitID, FNumber, FName, FUnitGroupID) "
            "VALUES (9, 'KG', 'Kilo', 1)");
  db.ExecSource("INSERT INTO ps_MeasureUnit (FItemID, FNumber, FName) VALUES (5, 'PCS', 'Piece')");
  db.ExecSource("INSERT INTO ps_MeasureUnit (FItemID, FNumber, FName) VALUES (9, 'KG', 'Kilogram')");
  ASSERT_TRUE(db.Import(52));

  db.ExecGL("UPDATE t_UnitGroup SET FDefaultUnitID = 77 WHERE FUnitGroupID = 5");
  db.ExecSource("UPDATE ps_MeasureUnit SET FNumber = 'PC', FName = 'Single piece' WHERE FItemID = 5");
  ASSERT_TRUE(db.Import(52));

  Rows groups = db.QueryGL("SELECT FUnitGroupID, FName, FDefaultUnitID FROM t_UnitGroup "
                           "ORDER BY FUnitGroupID");
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[1][0].ToLong(), 5);
  EXPECT_EQ(groups[1][1].ToString(), "Single piece");
  EXPECT_EQ(groups[1][2].ToLong(), 77);  // the default unit is set only on insert
  EXPECT_EQ(groups[2][0].ToLong(), 9);
  EXPECT_EQ(groups[2][2].ToLong(), 9);

  Rows units = db.QueryGL("SELECT FMeasureUnitID, FNumber, FName, FUnitGroupID FROM t_MeasureUnit "
                          "ORDER BY FMeasureUnitID");
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0][1].ToString(), "PC");
  EXPECT_EQ(units[0][2].ToString(), "Single piece");
  EXPECT_EQ(units[0][3].ToLong(), 5);
  EXPECT_EQ(units[1][2].ToString(), "Kilogram");
  EXPECT_EQ(units[1][3].ToLong(), 9);  // moved into the group with its own id
}

}  // namespace
