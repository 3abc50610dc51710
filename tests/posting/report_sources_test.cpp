// Rights-filtered balance sources on a real GL database: the source a user without rights gets,
// and the oracle that a restricted user's filtered table equals a plain query over the rows
// that user may see, at every account level, currency by currency.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "family/data_access/data_access.h"
#include "ledger_fixture.h"
#include "posting/period_accumulation.h"
#include "posting/report_sources.h"
#include "posting/virtual_post.h"

namespace opvgl::posting {
namespace {

using automation::Variant;
using posting_test::Entry;

// 1001 > 1001.01 > {1001.01.01, 1001.01.02}, 1001 > 1001.02, and 2001; currencies 1 and 2.
// Clerk 20 may see 1001, 1001.01, 1001.01.01 and 1001.02, and currency 1 only.
class ReportSourcesTest : public ::testing::Test, protected posting_test::Ledger {
 protected:
  ReportSourcesTest() {
    family::RegisterDataAccess();
    const struct {
      int id;
      const char* number;
      bool detail;
      int level, parent;
    } accounts[] = {{1, "1001", false, 1, 0},     {2, "1001.01", false, 2, 1}, {3, "1001.01.01", true, 3, 2},
                    {4, "1001.01.02", true, 3, 2}, {5, "1001.02", true, 2, 1},  {6, "2001", true, 1, 0}};
    for (const auto& a : accounts) {
      AddAccount(a.id, a.number, a.detail);
      Exec("UPDATE t_Account SET FLevel=" + std::to_string(a.level) + ", FParentID=" + std::to_string(a.parent) +
           ", FRootID=" + std::to_string(a.number[0] == '1' ? 1 : 6) + " WHERE FAccountID=" + std::to_string(a.id));
    }
    Exec("INSERT INTO t_Currency (FCurrencyID, FNumber, FName) VALUES (2, 'USD', 'Dollar') "
         "INSERT INTO t_Currency (FCurrencyID, FNumber, FName) VALUES (0, 'ALL', 'All currencies') "
         "INSERT INTO t_User (FUserID, FName, FType) VALUES (20, 'clerk', 0)");
    // Real balances of two periods at every row level, from generated entries.
    MakeEntryTable("#E");
    MakeVirtualTables("#B", "#Q", "#P");
    std::mt19937 random(3);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int p = 1; p <= 2; ++p) {
      Exec("DELETE FROM #E");
      for (int i = 0; i < 12; ++i) {
        const std::string amount = std::to_string(pick(1, 900)) + ".5";
        const std::string amountFor = std::to_string(pick(1, 900));
        Entry e{.lAccountID = std::vector<int>{3, 4, 5, 6}[pick(0, 3)], .lCurrencyID = pick(1, 2), .iDC = pick(0, 1),
                .sAmountFor = amountFor.c_str(), .sAmount = amount.c_str(), .lYear = 2003, .lPeriod = p};
        AddEntry("#E", e);
      }
      AddPeriodBalance(cn, 2003, p, "#E", "#B");
      if (p == 1) {
        KeyedDictionary carry;
        carry.SetValue("#Balance", Variant("#B"));
        carry.SetValue("lngYear", Variant(int32_t{2003}));
        carry.SetValue("lngPeriod", Variant(int32_t{1}));
        carry.SetValue("lngNextYear", Variant(int32_t{2003}));
        carry.SetValue("lngNextPeriod", Variant(int32_t{2}));
        CarryToNextPeriod(cn, carry);
      }
    }
    Exec("INSERT INTO t_Balance SELECT FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, SUM(FBeginBalanceFor), "
         "SUM(FDebitFor), SUM(FCreditFor), SUM(FYtdDebitFor), SUM(FYtdCreditFor), SUM(FEndBalanceFor), SUM(FBeginBalance), "
         "SUM(FDebit), SUM(FCredit), SUM(FYtdDebit), SUM(FYtdCredit), SUM(FEndBalance), 0, 0 FROM #B "
         "GROUP BY FYear, FPeriod, FAccountID, FDetailID, FCurrencyID");
  }

  // key -> values of a query whose first four columns are account, currency, year and period.
  std::map<std::string, std::string> Figures(const std::string& sql) {
    std::map<std::string, std::string> out;
    ado::RecordsetPtr rs = cn->Execute(sql);
    for (; !rs->Eof(); rs->MoveNext()) {
      std::string key, value;
      for (int32_t i = 0; i < 4; ++i) key += rs->Value(i).ToString() + "/";
      bool zero = true;
      for (int32_t i = 4; i < rs->FieldCount(); ++i) {
        const automation::Currency amount = rs->Value(i).ToCurrency();
        zero = zero && amount == automation::Currency();
        value += amount.ToString() + "|";
      }
      // Summary rows whose visible children did not move keep zeros: they show nothing.
      if (!zero) out[key] = value;
    }
    return out;
  }
};

TEST_F(ReportSourcesTest, WithoutRightsTheSourceIsTheRealTableOrItsSumWithTheVirtualOne) {
  EXPECT_EQ(GetBalanceSource(cn, db.Dsn(), 20, "#N", "", false, -1, nullptr, nullptr), "t_Balance");
  EXPECT_EQ(GetQtyBalanceSource(cn, db.Dsn(), 20, "#N", "", false, 0, nullptr, nullptr), "t_QuantityBalance");
  auto params = std::make_shared<KeyedDictionary>();
  params->SetValue("lngStartYear", Variant(int32_t{2003}));
  params->SetValue("lngStartPeriod", Variant(int32_t{1}));
  params->SetValue("lngEndYear", Variant(int32_t{2003}));
  params->SetValue("lngEndPeriod", Variant(int32_t{2}));
  const std::string source = GetBalanceSource(cn, db.Dsn(), 20, "#N", "", false, -1, nullptr, params);
  const std::string virtualTable = params->Value("#Balance").ToString();
  EXPECT_EQ(virtualTable.rfind("#Balance", 0), 0u);
  EXPECT_NE(source.find("UNION ALL SELECT * FROM " + virtualTable), std::string::npos) << source;
  EXPECT_EQ(params->Value("bPostBalance"), Variant(false));
  EXPECT_EQ(Text("SELECT COUNT(*) FROM " + source + " b"), Text("SELECT COUNT(*) FROM t_Balance"));
  // A second call that reuses the virtual table runs no new virtual post.
  params->SetValue("bVirtualPostAgain", Variant(false));
  EXPECT_NE(GetBalanceSource(cn, db.Dsn(), 20, "#N", "", false, -1, nullptr, params).find(virtualTable),
            std::string::npos);
  DropVirtualTables(cn, *params);
}

TEST_F(ReportSourcesTest, RestrictedUserSeesWhatAPlainQueryOverTheVisibleRowsComputes) {
  Exec("INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (20, 1) "
       "INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (20, 2) "
       "INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (20, 3) "
       "INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (20, 5) "
       "INSERT INTO Access_t_Currency (FUserID, FItemID, FDataAccessView) VALUES (20, 1, '0002') "
       "INSERT INTO Access_t_Currency (FUserID, FItemID, FDataAccessView) VALUES (20, 2, '0000')");
  const std::string N = GetBalanceSource(cn, db.Dsn(), 20, "#Visible", "", false, -1, nullptr, nullptr);
  ASSERT_EQ(N, "#Visible");
  const std::string values =
      "SUM(b.FBeginBalance), SUM(b.FDebit), SUM(b.FCredit), SUM(b.FYtdDebit), SUM(b.FYtdCredit), SUM(b.FEndBalance)";
  const std::string visible = " a.FAccountID IN (1, 2, 3, 5) AND d.FAccountID IN (1, 2, 3, 5) ";
  const std::string tree =
      " FROM t_Account a INNER JOIN t_Account d ON (d.FNumber = a.FNumber OR d.FNumber LIKE a.FNumber + '.%') "
      "AND d.FDetail = 1 INNER JOIN t_Balance b ON b.FAccountID = d.FAccountID AND b.FDetailID = 0 ";
  // Currency 1 at every level, and the all-currency rows as the sum of the visible currencies.
  auto expected = Figures("SELECT a.FAccountID, b.FCurrencyID, b.FYear, b.FPeriod, " + values + tree +
                          "AND b.FCurrencyID = 1 WHERE" + visible + "GROUP BY a.FAccountID, b.FCurrencyID, b.FYear, b.FPeriod");
  for (const auto& [key, value] : Figures("SELECT a.FAccountID, 0, b.FYear, b.FPeriod, " + values + tree +
                                          "AND b.FCurrencyID = 1 WHERE" + visible +
                                          "GROUP BY a.FAccountID, b.FYear, b.FPeriod")) {
    expected[key] = value;
  }
  const auto actual = Figures("SELECT b.FAccountID, b.FCurrencyID, b.FYear, b.FPeriod, " + values + " FROM " + N +
                              " b WHERE b.FDetailID = 0 GROUP BY b.FAccountID, b.FCurrencyID, b.FYear, b.FPeriod");
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM " + N + " WHERE FAccountID IN (4, 6) OR FCurrencyID = 2"), "0");
}

TEST_F(ReportSourcesTest, EntrySourceKeepsTheVisibleEntries) {
  Exec("INSERT INTO t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber) VALUES ('2003-01-05', 2003, 1, 1, 1) "
       "INSERT INTO t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber) VALUES ('2003-01-06', 2003, 1, 1, 2) "
       "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FCurrencyID, FDC, FAmount) VALUES (1, 1, 3, 1, 1, 5) "
       "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FCurrencyID, FDC, FAmount) VALUES (1, 2, 6, 1, 0, 5) "
       "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FCurrencyID, FDC, FAmount) VALUES (2, 1, 3, 2, 1, 8) "
       "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FCurrencyID, FDC, FAmount) VALUES (2, 2, 4, 1, 0, 8)");
  // Rights not in force: the real table, whatever else is asked.
  EXPECT_EQ(GetVoucherEntrySource(cn, db.Dsn(), 20, "#Entries", "", false, nullptr, -1, nullptr, true, true, nullptr),
            "t_VoucherEntry");
  Exec("INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (20, 3) "
       "INSERT INTO Access_t_Currency (FUserID, FItemID, FDataAccessView) VALUES (20, 1, '0002') "
       "INSERT INTO Access_t_Currency (FUserID, FItemID, FDataAccessView) VALUES (20, 2, '0000')");
  const std::string visible =
      GetVoucherEntrySource(cn, db.Dsn(), 20, "#Entries", "", false, nullptr, -1, nullptr, false, false, nullptr);
  EXPECT_EQ(Text("SELECT FVoucherID, FEntryID FROM " + visible + " ORDER BY 1, 2"), "1|1");
  // Distinct: every entry of a voucher that has a visible entry; the condition is on the voucher.
  const std::string whole = GetVoucherEntrySource(cn, db.Dsn(), 20, "#Whole", "b.FNumber = 1", false, nullptr, -1,
                                                  nullptr, true, false, nullptr);
  EXPECT_EQ(Text("SELECT FVoucherID, FEntryID FROM " + whole + " ORDER BY 1, 2"), "1|1\n1|2");
}

TEST(VoucherUnionSQL, ReadsBothVoucherTablesUnderTheCondition) {
  const std::string sql = GetVoucherUnionSQL("FYear = 2003");
  EXPECT_NE(sql.find("From t_Voucher  Where FYear = 2003"), std::string::npos) << sql;
  EXPECT_NE(sql.find("From t_VoucherAdjust Where FYear = 2003) "), std::string::npos) << sql;
  EXPECT_EQ(GetVoucherUnionSQL("").find("Where"), std::string::npos);
}

}  // namespace
}  // namespace opvgl::posting
