// The record loop across runs: incremental watermarks with the export stand-in on a real source
// database, and the run maximum of deleted rows.
#include <gtest/gtest.h>

#include "fake_exporter.h"
#include "import_fixture.h"

namespace {

using automation::Variant;
using testsupport::ImportFixture;
using testsupport::ScopedFakeExporter;
using testsupport::Version;

class RecordLoopTest : public ::testing::Test {
 protected:
  ImportFixture db;
};

TEST_F(RecordLoopTest, SecondImportAsksFromTheStoredWatermarkAndCarriesChanges) {
  ScopedFakeExporter exporter;  // passes through to the source database, recording the calls
  db.ExecSource("INSERT INTO ps_Department (FItemID, FFullNumber, FName, FLevel, FDetail) VALUES "
                "(1, '01', 'Finance', 0, 1), (2, '02', 'Sales', 0, 1)");
  ASSERT_TRUE(db.Import(56));
  const std::string sFirst = db.Profile("ITOfDepartMent");
  ASSERT_EQ(sFirst.size(), 18u);

  const std::string sBefore = db.Snapshot();
  ASSERT_TRUE(db.Import(56));
  EXPECT_EQ(exporter->calls.back().sWatermark, sFirst);
  EXPECT_EQ(db.Snapshot(), sBefore);

  db.ExecSource("UPDATE ps_Department SET FName = 'Sales & Marketing' WHERE FItemID = 2");
  ASSERT_TRUE(db.Import(56));
  EXPECT_EQ(db.ScalarGL("SELECT FName FROM t_Item WHERE FExternID = 2").ToString(),
            "Sales & Marketing");
  EXPECT_GT(db.Profile("ITOfDepartMent"), sFirst);
  EXPECT_EQ(db.CountGL("t_Item"), 2);
}

TEST_F(RecordLoopTest, DeletedRowStillAdvancesTheWatermark) {
  db.ExecSource("INSERT INTO ps_MeasureUnit (FItemID, FNumber, FName) VALUES (1, 'PCS', 'Piece')");
  ASSERT_TRUE(db.Import(52));
  const std::string sFirst = db.Profile("ITOfMeasureUnit");
  db.ExecSource("UPDATE ps_MeasureUnit SET FDeleted = 1 WHERE FItemID = 1");
  ASSERT_TRUE(db.Import(52));
  EXPECT_GT(db.Profile("ITOfMeasureUnit"), sFirst);
  EXPECT_EQ(db.CountGL("t_Recycle"), 1);
  EXPECT_EQ(db.CountGL("t_MeasureUnit"), 1);
}

TEST_F(RecordLoopTest, OuterRunKeepsItsYearAndPeriodAcrossAnOnDemandImport) {
  ScopedFakeExporter exporter;
  db.ExecGL("UPDATE t_RP_SystemProfile SET FValue = '2031' WHERE FKey = 'FAPCurYear'");
  db.ExecGL("UPDATE t_RP_SystemProfile SET FValue = '7' WHERE FKey = 'FAPCurPeriod'");
  db.ExecGL("INSERT INTO t_Item (FItemClassID, FExternID, FNumber, FName) "
            "VALUES (48, 8, '31.001', 'Steel bar')");
  // The supplier is only in the source: the invoice writer imports suppliers on demand, a
  // nested run with the ledger's own year and period (2026, 1).
  db.ExecSource("INSERT INTO ps_Supplier (FItemID, FFullNumber, FName, FLevel, FDetail) "
                "VALUES (7, '21', 'O''Neill Steel Works', 0, 1)");
  exporter->Serve(111,
                  {"FInterID", "FBillNo", "FDate", "FSupplyID", "FTranType", "FGLInterID",
                   "FNote", "FCurrencyID", "FItemID", "FQty", "FPrice", "FAmount", "FTaxRate",
                   "FTaxAmount", "FOperDate"},
                  {{Variant(int32_t{1}), Variant("PI-1"), Variant("2026-07-05"),
                    Variant(int32_t{7}), Variant(int32_t{0}), Variant::Null(), Variant::Null(),
                    Variant(int32_t{1}), Variant(int32_t{8}), Variant(int32_t{2}), Variant(10.0),
                    Variant(20.0), Variant(int32_t{13}), Variant(2.6), Version(0x40)}});

  ASSERT_TRUE(db.Import(111));
  EXPECT_EQ(exporter->DataTypesAsked(), (std::vector<int32_t>{111, 51}));
  testsupport::Rows rows = db.QueryGL("SELECT FYear, FPeriod, FVendor FROM ICPurBill");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].ToLong(), 2031);
  EXPECT_EQ(rows[0][1].ToLong(), 7);
  EXPECT_EQ(rows[0][2].ToLong(),
            db.ScalarGL("SELECT FItemID FROM t_Item WHERE FItemClassID = 47").ToLong());
  EXPECT_EQ(db.Profile("ITOfPurchase"), "0x0000000000000040");
}

}  // namespace
