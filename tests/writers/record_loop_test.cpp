// The record loop across runs: incremental watermarks with the export stand-in on a real source
// database, and the run maximum of deleted rows.
#include <gtest/gtest.h>

#include "fake_exporter.h"
#include "import_fixture.h"

namespace {

using testsupport::ImportFixture;
using testsupport::ScopedFakeExporter;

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

}  // namespace
