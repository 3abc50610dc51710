// ReturnID of the export stand-in and what GetData makes of it: the GL voucher of a source
// voucher is kept in ps_VoucherGLLink, so reporting it leaves the voucher's row version alone
// and the next import offers nothing; GetData delivers the link, and falls back on the
// voucher's own FGLInterID/FGLNumber for a source system that fills these itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exporter_support.h"
#include "family/voucher/voucher_service.h"
#include "platform/automation/error.h"
#include "writers/record_loop.h"

namespace {

using automation::Variant;
using exportertest::Columns;
using Ints = std::vector<std::vector<int32_t>>;

class ExporterVoucherLinkTest : public ::testing::Test, protected exportertest::SourceFixture {
 protected:
  // A balanced source voucher of two entries on the accounts 1001 and 2001.
  void AddVoucher(int32_t lInterID, int32_t lDebit = 10, int32_t lCredit = 10) const {
    const std::string sID = std::to_string(lInterID);
    db.ExecSource("INSERT INTO ps_Voucher (FInterID, FNumber, FDate, FPeriod, FGroup) VALUES (" +
                  sID + ", " + std::to_string(lInterID + 100) + ", '2026-01-02', 1, 1)");
    db.ExecSource("INSERT INTO ps_VoucherEntry (FInterID, FEntryID, FAccountID, FDC, FAmount, "
                  "FAmountFor) VALUES (" + sID + ", 1, 1001, 1, " + std::to_string(lDebit) +
                  ", " + std::to_string(lDebit) + "), (" + sID + ", 2, 2001, 0, " +
                  std::to_string(lCredit) + ", " + std::to_string(lCredit) + ")");
  }
  // The ledger that the source vouchers need: their group and accounts.
  void PrepareLedger() const {
    family::RegisterVoucherService();
    db.ExecGL("Insert Into t_VoucherGroup (FGroupID, FName) Values (1, 'G')");
    db.ExecGL("Insert Into t_Account (FAccountID, FNumber, FName, FDetail) "
              "Values (1001, '1001', 'Cash', 1)");
    db.ExecGL("Insert Into t_Account (FAccountID, FNumber, FName, FDetail) "
              "Values (2001, '2001', 'Payables', 1)");
  }
  Ints Links() const {
    Ints links;
    for (const testsupport::Row& row : db.QuerySource(
             "SELECT FInterID, FGLInterID, FGLNumber FROM ps_VoucherGLLink ORDER BY FInterID")) {
      links.push_back({row[0].ToLong(), row[1].ToLong(), row[2].ToLong()});
    }
    return links;
  }
};

// Counts the source rows that the import's runs read.
class RowsRead : public opvgl::RunObserver {
 public:
  RowsRead() : previous_(opvgl::SetRunObserver(this)) {}
  ~RowsRead() override { opvgl::SetRunObserver(previous_); }
  void OnRunStart(int32_t /*iDataType*/, int32_t lRowCount) override { count += lRowCount; }
  int32_t count = 0;

 private:
  opvgl::RunObserver* previous_;
};

TEST_F(ExporterVoucherLinkTest, ReportedVouchersAreNotOfferedAgain) {
  for (int32_t lInterID : {1, 2, 3}) AddVoucher(lInterID);
  const std::string sWatermark = Newest({"ps_Voucher", "ps_VoucherEntry"});
  ASSERT_EQ(GetData(101, "0x0")->RecordCount(), 6);
  for (int32_t lInterID : {1, 2, 3}) EXPECT_TRUE(ReturnID(lInterID, 40 + lInterID, lInterID));

  EXPECT_EQ(GetData(101, sWatermark)->RecordCount(), 0);
  EXPECT_EQ(Newest({"ps_Voucher", "ps_VoucherEntry"}), sWatermark);
  EXPECT_EQ(Links(), (Ints{{1, 41, 1}, {2, 42, 2}, {3, 43, 3}}));
}

TEST_F(ExporterVoucherLinkTest, LinkWinsOverTheVoucherOwnGLColumns) {
  for (int32_t lInterID : {1, 2, 3}) AddVoucher(lInterID);
  // 1: filled by the source system only; 2: filled by the source and linked by the import;
  // 3: neither.
  db.ExecSource("UPDATE ps_Voucher SET FGLInterID = 50 + FInterID, FGLNumber = 60 + FInterID "
                "WHERE FInterID IN (1, 2)");
  EXPECT_TRUE(ReturnID(2, 70, 71));
  EXPECT_TRUE(ReturnID(2, 72, 73));  // created in the GL anew: the link is replaced
  EXPECT_FALSE(ReturnID(4, 80, 81));  // no such source voucher: nothing recorded
  EXPECT_EQ(Links(), (Ints{{2, 72, 73}}));

  ado::RecordsetPtr rs = GetData(101, "0x0");
  ASSERT_EQ(rs->RecordCount(), 6);
  EXPECT_EQ(Columns(rs, {"FInterID", "FGLInterID", "FGLNumber"}),
            (Ints{{1, 51, 61}, {1, 51, 61}, {2, 72, 73}, {2, 72, 73}, {3, -1, -1}, {3, -1, -1}}));
}

TEST_F(ExporterVoucherLinkTest, SecondImportReadsNoVoucherRows) {
  PrepareLedger();
  for (int32_t lInterID : {1, 2}) AddVoucher(lInterID);
  RowsRead read;
  ASSERT_TRUE(db.Import(101));
  EXPECT_EQ(read.count, 4);
  ASSERT_EQ(db.CountGL("t_Voucher"), 2);
  const Ints links = Links();
  ASSERT_EQ(links.size(), 2u);
  for (const std::vector<int32_t>& link : links) {
    EXPECT_EQ(db.ScalarGL("Select Count(*) From t_Voucher Where FVoucherID = " +
                          std::to_string(link[1])).ToLong(), 1);
  }

  read.count = 0;
  ASSERT_TRUE(db.Import(101));
  EXPECT_EQ(read.count, 0);
  EXPECT_EQ(db.CountGL("t_Voucher"), 2);

  // An edited voucher is offered again and skipped, as the ledger holds it.
  db.ExecSource("UPDATE ps_Voucher SET FExplanation = 'edited' WHERE FInterID = 1");
  ASSERT_TRUE(db.Import(101));
  EXPECT_EQ(read.count, 2);
  EXPECT_EQ(db.CountGL("t_Voucher"), 2);
  EXPECT_EQ(Links(), links);
}

TEST_F(ExporterVoucherLinkTest, LinkIsRecordedOutsideTheImportTransaction) {
  PrepareLedger();
  AddVoucher(1);
  AddVoucher(2, 10, 9);  // unbalanced: the voucher service refuses it after voucher 1 was made
  EXPECT_THROW(db.Import(101), automation::Error);
  EXPECT_EQ(db.CountGL("t_Voucher"), 0);
  const Ints links = Links();  // committed on its own, naming the rolled-back voucher
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0][0], 1);

  // Corrected, both arrive; voucher 1 is made again since its linked voucher is not in the GL.
  db.ExecSource("UPDATE ps_VoucherEntry SET FAmount = 10, FAmountFor = 10 WHERE FInterID = 2");
  ASSERT_TRUE(db.Import(101));
  EXPECT_EQ(db.CountGL("t_Voucher"), 2);
  EXPECT_EQ(Links().size(), 2u);
}

}  // namespace
