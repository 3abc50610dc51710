// GetData of the export stand-in on real source databases: the database selects the rows above
// the watermark, so a large table yields exactly the rows changed after it, and a document
// comes whole when its header or any of its lines changed.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "exporter_support.h"

namespace {

using exportertest::Columns;
using exportertest::ShortWatermark;
using exportertest::Watermark;
using Ints = std::vector<std::vector<int32_t>>;

// SourceFixture supplies db, GetData, Newest and the digits table n. A new instance per test keeps
// each source database separate.
class ExporterGetDataTest : public ::testing::Test, protected exportertest::SourceFixture {};

TEST_F(ExporterGetDataTest, LargeTableYieldsOnlyTheRowsChangedAfterTheWatermark) {
  // The four copies of n give ids a*1000+b*100+c*10+d+1, which is 1 to 10000, in one statement.
  db.ExecSource("INSERT INTO ps_Department (FItemID, FFullNumber, FName) "
                "SELECT a.i * 1000 + b.i * 100 + c.i * 10 + d.i + 1, '61', 'Dept' "
                "FROM n a, n b, n c, n d");
  // The watermark is taken after the bulk load, so only the later update and insert are above it.
  const std::string sWatermark = Newest({"ps_Department"});
  db.ExecSource("UPDATE ps_Department SET FName = 'renamed' WHERE FItemID IN (5003, 7)");
  db.ExecSource("INSERT INTO ps_Department (FItemID, FFullNumber, FName) "
                "VALUES (10001, '62', 'new')");

  ado::RecordsetPtr rs = GetData(56, sWatermark);
  ASSERT_EQ(rs->RecordCount(), 3);
  // Rows come in key order, so the first is 7, one of the renamed rows.
  EXPECT_EQ(rs->Value("FName").ToString(), "renamed");
  // Comparing stamps as text works here because Watermark always gives "0x" and 16 upper-case
  // digits.
  for (; !rs->Eof(); rs->MoveNext()) EXPECT_GT(Watermark(rs->Value("FOperDate")), sWatermark);
  rs->MoveFirst();
  EXPECT_EQ(Columns(rs, {"FItemID"}), (Ints{{7}, {5003}, {10001}}));  // in key order

  // "0x0" is below every stamp, so it returns all 10001 rows.
  EXPECT_EQ(GetData(56, "0x0")->RecordCount(), 10001);
  ado::RecordsetPtr rsNone = GetData(56, Newest({"ps_Department"}));
  EXPECT_EQ(rsNone->RecordCount(), 0);
  EXPECT_TRUE(rsNone->Eof());
}

TEST_F(ExporterGetDataTest, WatermarkIsComparedAsARowVersion) {
  for (int32_t lItemID : {1, 2, 3}) {
    db.ExecSource("INSERT INTO ps_Department (FItemID, FFullNumber, FName) VALUES (" +
                  std::to_string(lItemID) + ", '61', 'Dept')");
  }
  const testsupport::Rows stamps =
      db.QuerySource("SELECT FOperDate FROM ps_Department ORDER BY FItemID");
  // Two neighbouring texts are built from row 2's stamp. ShortWatermark(lSecond - 1) lies just
  // below it, and sLower is the same value in lower-case digits. Rows are kept only when strictly
  // above the value, whatever its length or digit case.
  const uint64_t lSecond = family::ParseWatermark(Watermark(stamps[1][0]));
  std::string sLower = Watermark(stamps[1][0]);
  for (char& c : sLower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  const struct {
    std::string sWatermark;
    Ints expected;
  } kCases[] = {
      {"", {{1}, {2}, {3}}},
      {"0x0", {{1}, {2}, {3}}},
      {Watermark(stamps[0][0]), {{2}, {3}}},  // a row at the watermark was imported already
      {sLower, {{3}}},
      {ShortWatermark(lSecond - 1), {{2}, {3}}},
      {Watermark(stamps[2][0]), {}},
      {"0x0000000100000000", {}},  // a higher byte outweighs every lower one
      {"0xFFFFFFFFFFFFFFFF", {}},
  };
  for (const auto& c : kCases) {
    // On a failure, the watermark text is printed with the failing case.
    EXPECT_EQ(Columns(GetData(56, c.sWatermark), {"FItemID"}), c.expected) << c.sWatermark;
  }
}

TEST_F(ExporterGetDataTest, OnlyTheChangedVouchersOfALargeTableComeWholeWithTheirNewestStamp) {
  // The three copies of n give vouchers 1 to 1000. d.i < 2 then gives each voucher entries 1 and
  // 2, with FDC 0 and 1.
  db.ExecSource("INSERT INTO ps_Voucher (FInterID, FNumber, FDate, FPeriod, FGroup) "
                "SELECT a.i * 100 + b.i * 10 + c.i + 1, 1, '2026-01-02', 1, 1 FROM n a, n b, n c");
  db.ExecSource("INSERT INTO ps_VoucherEntry (FInterID, FEntryID, FExplanation, FAccountID, FDC, "
                "FAmount, FAmountFor) SELECT v.FInterID, d.i + 1, 'line', 1, d.i, 5, 5 "
                "FROM ps_Voucher v, n d WHERE d.i < 2");
  const std::string sWatermark = Newest({"ps_Voucher", "ps_VoucherEntry"});
  db.ExecSource("UPDATE ps_VoucherEntry SET FExplanation = 'changed line' "
                "WHERE FInterID = 10 AND FEntryID = 2");
  db.ExecSource("UPDATE ps_Voucher SET FExplanation = 'changed header' WHERE FInterID = 20");
  db.ExecSource("INSERT INTO ps_VoucherEntry (FInterID, FEntryID, FAccountID, FDC, FAmount, "
                "FAmountFor) VALUES (30, 3, 1, 0, 0, 0)");
  // Voucher 3000 gets no lines, so it is expected to be absent although its header is new.
  db.ExecSource("INSERT INTO ps_Voucher (FInterID, FNumber, FDate, FPeriod, FGroup) VALUES "
                "(2000, 2, '2026-01-03', 1, 1), (3000, 3, '2026-01-03', 1, 1)");
  db.ExecSource("INSERT INTO ps_VoucherEntry (FInterID, FEntryID, FAccountID, FDC, FAmount, "
                "FAmountFor) VALUES (2000, 1, 1, 1, 0, 0)");  // 3000 has no lines: no voucher

  ado::RecordsetPtr rs = GetData(101, sWatermark);
  // Vouchers 10, 20 and 30 come with all their lines, whichever row changed. FEntryCount is each
  // voucher's line count, so 30 now shows 3.
  EXPECT_EQ(Columns(rs, {"FInterID", "FEntryID", "FEntryCount"}),
            (Ints{{10, 1, 2}, {10, 2, 2}, {20, 1, 2}, {20, 2, 2}, {30, 1, 3}, {30, 2, 3},
                  {30, 3, 3}, {2000, 1, 1}}));
  rs->MoveFirst();
  std::string sPrevious = sWatermark;
  // Each voucher's rows are read as a group. Every row of the group must share one stamp, and that
  // stamp must exceed the previous voucher's, since the edits were made in id order.
  while (!rs->Eof()) {  // one stamp per voucher, the newest of its rows, growing with the edits
    const int32_t lInterID = rs->Value("FInterID").ToLong();
    const std::string sStamp = Watermark(rs->Value("FOperDate"));
    EXPECT_GT(sStamp, sPrevious) << lInterID;
    for (; !rs->Eof() && rs->Value("FInterID").ToLong() == lInterID; rs->MoveNext()) {
      EXPECT_EQ(Watermark(rs->Value("FOperDate")), sStamp) << lInterID;
      if (lInterID == 10 && rs->Value("FEntryID").ToLong() == 2) {
        EXPECT_EQ(rs->Value("FExplanationExt").ToString(), "changed line");
      }
      if (lInterID == 20) {
        EXPECT_EQ(rs->Value("FExplanation").ToString(), "changed header");
      }
    }
    sPrevious = sStamp;
  }
}

TEST_F(ExporterGetDataTest, InvoicesAndOrdersComeWholeWhenOneLineChanged) {
  const struct {
    int32_t lDataType;
    std::string sHeader;
    std::string sColumns;  // of the header besides FInterID, FBillNo and FDate
    std::string sValues;
  } kDocuments[] = {
      {111, "ps_PurInvoice", "FSupplyID", "1"},
      {112, "ps_SaleInvoice", "FCustID, FEmpID, FDeptID", "1, 1, 1"},
      {121, "ps_PurOrder", "FSupplyID, FEmpID, FDeptID", "1, 1, 1"},
      {122, "ps_SaleOrder", "FCustID, FEmpID, FDeptID", "1, 1, 1"},
  };
  for (const auto& d : kDocuments) {
    const std::string sLines = d.sHeader + "Entry";
    db.ExecSource("INSERT INTO " + d.sHeader + " (FInterID, FBillNo, FDate, " + d.sColumns +
                  ") VALUES (1, 'B1', '2026-01-02', " + d.sValues + "), (2, 'B2', '2026-01-02', " +
                  d.sValues + ")");
    db.ExecSource("INSERT INTO " + sLines + " (FInterID, FEntryID, FItemID, FQty, FPrice, "
                  "FAmount) SELECT h.FInterID, e.i + 1, 7, 1, 2, 2 FROM " + d.sHeader +
                  " h, n e WHERE e.i < 2");
    const std::string sWatermark = Newest({d.sHeader, sLines});
    db.ExecSource("UPDATE " + sLines + " SET FQty = 9 WHERE FInterID = 2 AND FEntryID = 1");

    ado::RecordsetPtr rs = GetData(d.lDataType, sWatermark);
    ASSERT_EQ(rs->RecordCount(), 2) << d.sHeader;
    // Only document B2 returns, and its first row is the edited line with FQty 9.
    EXPECT_EQ(rs->Value("FBillNo").ToString(), "B2") << d.sHeader;
    EXPECT_EQ(rs->Value("FQty").ToLong(), 9) << d.sHeader;
    EXPECT_EQ(Columns(rs, {"FInterID", "FEntryID"}), (Ints{{2, 1}, {2, 2}})) << d.sHeader;
    // A watermark taken after the edit returns nothing for the same type.
    EXPECT_EQ(GetData(d.lDataType, Newest({d.sHeader, sLines}))->RecordCount(), 0);
  }
}

}  // namespace
