// The export component stand-in on a real source database: what GetData delivers for a
// watermark, how documents are formed, and what ReturnID records.
#include <gtest/gtest.h>

#include <algorithm>

#include "family/exporter/data_export.h"
#include "common/sql_text.h"
#include "import_fixture.h"

namespace {

using automation::Error;
using automation::Variant;
using testsupport::ImportFixture;

class ExportComponentTest : public ::testing::Test {
 protected:
  ado::RecordsetPtr GetData(int32_t lDataType, const std::string& sWatermark) {
    std::string sConnect = db.SourceConnectString();
    int32_t lYear = 2026, lPeriod = 1;
    return exporter.GetData(sConnect, lDataType, sWatermark, lYear, lPeriod);
  }
  static std::string Stamp(const ado::RecordsetPtr& rs) {
    return opvgl::GetTimeString(rs->Value("FOperDate").ToBytes());
  }

  ImportFixture db;
  family::DataExportStandIn exporter;
};

TEST_F(ExportComponentTest, BaseDataAboveTheWatermarkOnly) {
  db.ExecSource("INSERT INTO ps_Department (FItemID, FFullNumber, FName) VALUES (1, '61', 'A')");
  ado::RecordsetPtr rsAll = GetData(56, "0x0");
  ASSERT_EQ(rsAll->RecordCount(), 1);
  const std::string sFirst = Stamp(rsAll);
  db.ExecSource("INSERT INTO ps_Department (FItemID, FFullNumber, FName) VALUES (2, '62', 'B')");

  EXPECT_EQ(GetData(56, "")->RecordCount(), 2);
  ado::RecordsetPtr rsNew = GetData(56, sFirst);
  ASSERT_EQ(rsNew->RecordCount(), 1);
  EXPECT_EQ(rsNew->Value("FItemID").ToLong(), 2);
  EXPECT_GT(Stamp(rsNew), sFirst);
  EXPECT_EQ(GetData(999, "0x0"), nullptr);
}

TEST_F(ExportComponentTest, MalformedWatermarkIsRefused) {
  for (const char* sWatermark : {"12", "0x", "0xZZ", "0x00000000000000001"}) {
    try {
      GetData(56, sWatermark);
      ADD_FAILURE() << sWatermark;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), automation::kInvalidProcedureCall) << sWatermark;
    }
  }
}

TEST_F(ExportComponentTest, DocumentComesWholeWithItsNewestStampWhenOneLineChanged) {
  db.ExecSource("INSERT INTO ps_Voucher (FInterID, FNumber, FDate, FPeriod, FGroup) VALUES "
                "(1, 11, '2026-01-02', 1, 1), (2, 12, '2026-01-03', 1, 1)");
  db.ExecSource("INSERT INTO ps_VoucherEntry (FInterID, FEntryID, FExplanation, FAccountID, FDC, "
                "FAmount, FAmountFor) VALUES (2, 1, 'cash in', 1, 1, 5, 5), "
                "(1, 2, 'second', 2, 0, 10, 10), (1, 1, 'first', 1, 1, 10, 10), "
                "(2, 2, 'sales', 2, 0, 5, 5)");
  ado::RecordsetPtr rs = GetData(101, "0x0");
  ASSERT_EQ(rs->RecordCount(), 4);
  std::string sWatermark;
  std::vector<std::pair<int32_t, int32_t>> order;
  for (; !rs->Eof(); rs->MoveNext()) {
    sWatermark = std::max(sWatermark, Stamp(rs));
    order.push_back({rs->Value("FInterID").ToLong(), rs->Value("FEntryID").ToLong()});
    EXPECT_EQ(rs->Value("FEntryCount").ToLong(), 2);
  }
  EXPECT_EQ(order, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
  rs->MovePrevious();  // the recordset moves back from its end
  EXPECT_EQ(rs->Value("FExplanationExt").ToString(), "sales");

  db.ExecSource("UPDATE ps_VoucherEntry SET FExplanation = 'second, corrected' "
                "WHERE FInterID = 1 AND FEntryID = 2");
  ado::RecordsetPtr rsChanged = GetData(101, sWatermark);
  ASSERT_EQ(rsChanged->RecordCount(), 2);
  EXPECT_EQ(rsChanged->Value("FInterID").ToLong(), 1);
  EXPECT_EQ(rsChanged->Value("FNumber").ToLong(), 11);
  const std::string sStamp = Stamp(rsChanged);
  rsChanged->MoveNext();
  EXPECT_EQ(Stamp(rsChanged), sStamp);  // every row of a document carries its newest stamp
  EXPECT_EQ(rsChanged->Value("FExplanationExt").ToString(), "second, corrected");
}

TEST_F(ExportComponentTest, ReturnIDRecordsTheGLVoucherOfAnExistingVoucherOnly) {
  db.ExecSource("INSERT INTO ps_Voucher (FInterID, FNumber, FDate, FPeriod, FGroup) VALUES "
                "(7, 3, '2026-01-02', 1, 1)");
  std::string sConnect = db.SourceConnectString();
  EXPECT_TRUE(exporter.ReturnID(sConnect, Variant(int32_t{7}), Variant(int32_t{3}),
                                Variant(int32_t{41}), Variant(int32_t{5})));
  EXPECT_FALSE(exporter.ReturnID(sConnect, Variant(int32_t{8}), Variant(int32_t{4}),
                                 Variant(int32_t{42}), Variant(int32_t{6})));
  testsupport::Rows rows =
      db.QuerySource("SELECT FInterID, FGLInterID, FGLNumber FROM ps_VoucherGLLink "
                     "ORDER BY FInterID");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1].ToLong(), 41);
  EXPECT_EQ(rows[0][2].ToLong(), 5);
}

}  // namespace
