// Item writers (suppliers, materials, customers, employees, departments) and their fix-ups.
#include <gtest/gtest.h>

#include "common/sql_text.h"
#include "import_fixture.h"
#include "platform/complus/host.h"

namespace {

using automation::Variant;
using testsupport::ImportFixture;
using testsupport::Rows;

class ItemWritersTest : public ::testing::Test {
 protected:
  void AddItem(const char* sTable, int32_t lID, const std::string& sNumber,
               const std::string& sName, int32_t lLevel, bool bDetail) const {
    const std::string sQuotedName = opvgl::QuoteSQL(sName);
    db.ExecSource(std::string("INSERT INTO ") + sTable +
                  " (FItemID, FFullNumber, FName, FLevel, FDetail) VALUES (" +
                  std::to_string(lID) + ", '" + sNumber + "', '" + sQuotedName + "', " +
                  std::to_string(lLevel) + ", " + (bDetail ? "1" : "0") + ")");
  }
  int32_t GLItemID(int32_t lClass, int32_t lExternID) const {
    return db.ScalarGL("SELECT FItemID FROM t_Item WHERE FItemClassID = " +
                       std::to_string(lClass) + " AND FExternID = " + std::to_string(lExternID))
        .ToLong();
  }
  ImportFixture db;
};

TEST_F(ItemWritersTest, SupplierWithApostropheGetsItsRowsAndParent) {
  AddItem("ps_Supplier", 11, "01", "Mills", 0, false);
  AddItem("ps_Supplier", 12, "01.002", "North Mill's Stores", 1, true);
  ASSERT_TRUE(db.Import(51));

  const int32_t lParent = GLItemID(47, 11);
  const int32_t lItem = GLItemID(47, 12);
  Rows rows = db.QueryGL("SELECT FName, FNumber, FParentID, FDetail, FLevel FROM t_Item "
                         "WHERE FItemID = " + std::to_string(lItem));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].ToString(), "North Mill's Stores");
  EXPECT_EQ(rows[0][1].ToString(), "01.002");
  EXPECT_EQ(rows[0][2].ToLong(), lParent);
  EXPECT_TRUE(rows[0][3].ToBool());
  EXPECT_EQ(rows[0][4].ToLong(), 2);
  EXPECT_EQ(db.ScalarGL("SELECT FLevel FROM t_Item WHERE FItemID = " + std::to_string(lParent))
                .ToLong(),
            1);  // source level 0

  EXPECT_EQ(db.CountGL("t_Supplier"), 2);
  Rows company = db.QueryGL("SELECT FNumber, FName, FRP FROM t_RP_CompanyInfo WHERE FItemID = " +
                            std::to_string(lItem));
  ASSERT_EQ(company.size(), 1u);
  EXPECT_EQ(company[0][0].ToString(), "01.002");
  EXPECT_EQ(company[0][1].ToString(), "North Mill's Stores");
  EXPECT_EQ(company[0][2].ToLong(), 0);
}

TEST_F(ItemWritersTest, ItemOfferedAgainFollowsNameAndNumberOnly) {
  AddItem("ps_Customer", 4, "02", "Wholesale", 0, false);
  AddItem("ps_Customer", 5, "02.001", "Bay Traders", 1, true);
  ASSERT_TRUE(db.Import(54));
  db.ExecSource("UPDATE ps_Customer SET FName = 'Bay Traders Ltd', FFullNumber = '02.009', "
                "FLevel = 3, FDetail = 0 WHERE FItemID = 5");
  ASSERT_TRUE(db.Import(54));

  Rows rows = db.QueryGL("SELECT FName, FNumber, FLevel, FDetail FROM t_Item WHERE FExternID = 5");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].ToString(), "Bay Traders Ltd");
  EXPECT_EQ(rows[0][1].ToString(), "02.009");
  EXPECT_EQ(rows[0][2].ToLong(), 2);
  EXPECT_TRUE(rows[0][3].ToBool());
  Rows company = db.QueryGL("SELECT FName, FNumber, FRP FROM t_RP_CompanyInfo WHERE FItemID = " +
                            std::to_string(GLItemID(1, 5)));
  ASSERT_EQ(company.size(), 1u);
  EXPECT_EQ(company[0][0].ToString(), "Bay Traders Ltd");
  EXPECT_EQ(company[0][1].ToString(), "02.009");
  EXPECT_EQ(company[0][2].ToLong(), 1);
}

TEST_F(ItemWritersTest, SameSourceIdInTwoClassesGivesTwoItems) {
  AddItem("ps_Supplier", 30, "07", "Harbour Co", 0, true);
  AddItem("ps_Customer", 30, "07", "Harbour Co", 0, true);
  AddItem("ps_Department", 30, "07", "Shipping", 0, true);
  ASSERT_TRUE(db.Import(51));
  ASSERT_TRUE(db.Import(54));
  ASSERT_TRUE(db.Import(56));
  db.ExecSource("UPDATE ps_Department SET FName = 'Logistics' WHERE FItemID = 30");
  ASSERT_TRUE(db.Import(56));

  EXPECT_EQ(db.CountGL("t_Item"), 3);
  EXPECT_EQ(db.ScalarGL("SELECT FName FROM t_Item WHERE FItemClassID = 47").ToString(),
            "Harbour Co");
  EXPECT_EQ(db.ScalarGL("SELECT FName FROM t_Item WHERE FItemClassID = 2").ToString(),
            "Logistics");
  Rows company = db.QueryGL("SELECT FItemID, FRP FROM t_RP_CompanyInfo ORDER BY FRP");
  ASSERT_EQ(company.size(), 2u);
  EXPECT_EQ(company[0][0].ToLong(), GLItemID(47, 30));
  EXPECT_EQ(company[1][0].ToLong(), GLItemID(1, 30));
  EXPECT_EQ(db.CountGL("t_Department"), 1);
}

TEST_F(ItemWritersTest, MaterialsGetRPItemRowsWithTopAndParent) {
  AddItem("ps_Material", 1, "01", "Metals", 0, false);
  AddItem("ps_Material", 2, "01.01", "Steel", 1, false);
  AddItem("ps_Material", 3, "01.01.001", "Steel bar 12mm", 2, true);
  ASSERT_TRUE(db.Import(53));

  const int32_t l1 = GLItemID(48, 1), l2 = GLItemID(48, 2), l3 = GLItemID(48, 3);
  Rows rows = db.QueryGL("SELECT FItemID, FLevel, FClass, FTopID, FParentID FROM t_RP_ICItem "
                         "ORDER BY FLevel");
  ASSERT_EQ(rows.size(), 3u);
  const int32_t expected[][5] = {{l1, 1, 1, l1, 0}, {l2, 2, 1, l1, l1}, {l3, 3, 0, l1, l2}};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 5; ++j) EXPECT_EQ(rows[i][j].ToLong(), expected[i][j]) << i << "," << j;
  }
  EXPECT_EQ(db.ScalarGL("SELECT FParentID FROM t_Item WHERE FItemID = " + std::to_string(l3))
                .ToLong(),
            l2);
  EXPECT_EQ(db.CountGL("t_ICItem"), 3);

  // Offered again: the RP item follows level and class flag, and its top is recomputed.
  db.ExecSource("UPDATE ps_Material SET FName = 'Steel bars', FDetail = 1 WHERE FItemID = 2");
  ASSERT_TRUE(db.Import(53));
  Rows again = db.QueryGL("SELECT FName, FClass, FTopID FROM t_RP_ICItem WHERE FItemID = " +
                          std::to_string(l2));
  EXPECT_EQ(again[0][0].ToString(), "Steel bars");
  EXPECT_EQ(again[0][1].ToLong(), 0);
  EXPECT_EQ(again[0][2].ToLong(), l1);
}

TEST_F(ItemWritersTest, EmployeeGenderFollowsTheSourceInTheCallsLanguage) {
  db.ExecSource("INSERT INTO ps_Employee (FItemID, FFullNumber, FName, FLevel, FDetail, FSex) "
                "VALUES (1, '01', 'Li Wei', 0, 1, 1), (2, '02', 'Mary O''Hara', 0, 1, 0)");
  ASSERT_TRUE(db.Import(55));
  EXPECT_EQ(db.ScalarGL("SELECT FGender FROM t_Emp WHERE FItemID = " +
                        std::to_string(GLItemID(3, 1))).ToString(),
            "男");
  EXPECT_EQ(db.ScalarGL("SELECT FGender FROM t_Emp WHERE FItemID = " +
                        std::to_string(GLItemID(3, 2))).ToString(),
            "女");

  // An English call, after the source changed: the existing class row takes the new word.
  db.ExecSource("UPDATE ps_Employee SET FSex = 1 WHERE FItemID = 2");
  auto pImport = db.NewImportData();
  const std::string sDsn = db.Dsn("ENG");
  ASSERT_TRUE(complus::Host::Call(pImport, [&] { return pImport->Import(sDsn, 55); }));
  EXPECT_EQ(db.ScalarGL("SELECT FGender FROM t_Emp WHERE FItemID = " +
                        std::to_string(GLItemID(3, 2))).ToString(),
            "Male");
}

TEST_F(ItemWritersTest, ClassWithoutTableStillGetsItsCompanyRow) {
  db.ExecGL("UPDATE t_ItemClass SET FSQLTableName = NULL WHERE FItemClassID = 47");
  AddItem("ps_Supplier", 3, "04", "Quarry", 0, true);
  ASSERT_TRUE(db.Import(51));
  EXPECT_EQ(db.CountGL("t_Supplier"), 0);
  EXPECT_EQ(db.CountGL("t_RP_CompanyInfo"), 1);
}

}  // namespace
