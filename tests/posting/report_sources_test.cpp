// Rights-filtered balance sources on a real GL database: the source a user without rights gets,
// and the oracle that a restricted user's filtered table equals a plain query over the rows
// that user may see, at every account level, currency by currency.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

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
         "INSERT INTO t_User (FUserID, FName, FType) VALUES (20, 'clerk', 0)");
    // Real balances of two periods at every row level, from generated entries.
    std::mt19937 random(3);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<std::string> texts;  // the amounts the entries point to
    texts.reserve(48);
    std::vector<Entry> entries;
    for (int p = 1; p <= 2; ++p) {
      for (int i = 0; i < 12; ++i) {
        texts.push_back(std::to_string(pick(1, 900)) + ".5");
        texts.push_back(std::to_string(pick(1, 900)));
        entries.push_back(Entry{.lAccountID = std::vector<int>{3, 4, 5, 6}[pick(0, 3)], .lCurrencyID = pick(1, 2),
                                .iDC = pick(0, 1), .sAmountFor = texts[texts.size() - 1].c_str(),
                                .sAmount = texts[texts.size() - 2].c_str(), .lYear = 2003, .lPeriod = p});
      }
    }
    PostToRealTables(entries);
  }

  // Adds the entries (periods 1 and 2 of 2003) to the three real tables at every row level, as
  // the period steps compute them, period 1 carried into period 2. Replaces what they held.
  void PostToRealTables(const std::vector<Entry>& entries) {
    MakeEntryTable("#E");
    MakeVirtualTables("#B", "#Q", "#P");
    for (int p = 1; p <= 2; ++p) {
      Exec("DELETE FROM #E");
      for (const Entry& e : entries) {
        if (e.lPeriod == p) AddEntry("#E", e);
      }
      AddPeriodBalance(cn, 2003, p, "#E", "#B");
      AddPeriodQtyBalance(cn, 2003, p, "#E", "#Q");
      AddPeriodProfitAndLoss(cn, 2003, p, "#E", "#P");
      if (p == 1) {
        KeyedDictionary carry;
        carry.SetValue("#Balance", Variant("#B"));
        carry.SetValue("#QtyBalance", Variant("#Q"));
        carry.SetValue("#ProfitAndLoss", Variant("#P"));
        carry.SetValue("lngYear", Variant(int32_t{2003}));
        carry.SetValue("lngPeriod", Variant(int32_t{1}));
        carry.SetValue("lngNextYear", Variant(int32_t{2003}));
        carry.SetValue("lngNextPeriod", Variant(int32_t{2}));
        CarryToNextPeriod(cn, carry);
      }
    }
    const std::pair<const char*, std::vector<const char*>> kinds[] = {
        {"t_Balance #B",
         {"FBeginBalanceFor", "FDebitFor", "FCreditFor", "FYtdDebitFor", "FYtdCreditFor", "FEndBalanceFor",
          "FBeginBalance", "FDebit", "FCredit", "FYtdDebit", "FYtdCredit", "FEndBalance"}},
        {"t_QuantityBalance #Q", {"FBeginQty", "FDebitQty", "FCreditQty", "FYtdDebitQty", "FYtdCreditQty", "FEndQty"}},
        {"t_ProfitAndLoss #P", {"FAmountFor", "FYtdAmountFor", "FAmount", "FYtdAmount"}}};
    for (const auto& [tables, columns] : kinds) {
      const std::string real = std::string(tables).substr(0, std::string(tables).find(' '));
      const std::string virt = std::string(tables).substr(real.size() + 1);
      std::string names, sums;
      for (const char* c : columns) {
        names += std::string(",") + c;
        sums += std::string(",SUM(") + c + ")";
      }
      const std::string key = "FYear,FPeriod,FAccountID,FDetailID,FCurrencyID";
      Exec("DELETE FROM " + real + " INSERT INTO " + real + " (" + key + names + ") SELECT " + key + sums + " FROM " +
           virt + " GROUP BY " + key);
    }
    Exec("DROP TABLE #E DROP TABLE #B DROP TABLE #Q DROP TABLE #P");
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

  // Clerk 20 may see accounts 1001, 1001.01, 1001.01.01 and 1001.02, and currency 1 only.
  void RestrictClerk() const {
    Exec("INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (20, 1) "
         "INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (20, 2) "
         "INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (20, 3) "
         "INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (20, 5) "
         "INSERT INTO Access_t_Currency (FUserID, FItemID, FDataAccessView) VALUES (20, 1, '0002') "
         "INSERT INTO Access_t_Currency (FUserID, FItemID, FDataAccessView) VALUES (20, 2, '0000')");
  }

  // What the clerk must see of the account totals of sReal, by a plain query over the visible
  // rows: currency 1 of every visible account as the sum of its visible detail accounts, and
  // all-currency rows (the same sums) for the visible accounts that sAllCurrencyAccounts selects.
  std::map<std::string, std::string> ClerkFigures(const std::string& sReal, const std::string& sValues,
                                                  const std::string& sAllCurrencyAccounts) {
    const std::string visible = " a.FAccountID IN (1, 2, 3, 5) AND d.FAccountID IN (1, 2, 3, 5) ";
    const std::string tree =
        " FROM t_Account a INNER JOIN t_Account d ON (d.FNumber = a.FNumber OR d.FNumber LIKE a.FNumber + '.%') "
        "AND d.FDetail = 1 INNER JOIN " + sReal + " b ON b.FAccountID = d.FAccountID AND b.FDetailID = 0 "
        "AND b.FCurrencyID = 1 WHERE" + visible;
    auto expected = Figures("SELECT a.FAccountID, b.FCurrencyID, b.FYear, b.FPeriod, " + sValues + tree +
                            "GROUP BY a.FAccountID, b.FCurrencyID, b.FYear, b.FPeriod");
    for (const auto& [key, value] : Figures("SELECT a.FAccountID, 0, b.FYear, b.FPeriod, " + sValues + tree + "AND " +
                                            sAllCurrencyAccounts + " GROUP BY a.FAccountID, b.FYear, b.FPeriod")) {
      expected[key] = value;
    }
    return expected;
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
  RestrictClerk();
  const std::string N = GetBalanceSource(cn, db.Dsn(), 20, "#Visible", "", false, -1, nullptr, nullptr);
  ASSERT_EQ(N, "#Visible");
  const std::string values =
      "SUM(b.FBeginBalance), SUM(b.FDebit), SUM(b.FCredit), SUM(b.FYtdDebit), SUM(b.FYtdCredit), SUM(b.FEndBalance)";
  // Currency 1 at every level, and the all-currency rows as the sum of the visible currencies.
  const auto expected = ClerkFigures("t_Balance", values, "1=1");
  const auto actual = Figures("SELECT b.FAccountID, b.FCurrencyID, b.FYear, b.FPeriod, " + values + " FROM " + N +
                              " b WHERE b.FDetailID = 0 GROUP BY b.FAccountID, b.FCurrencyID, b.FYear, b.FPeriod");
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM " + N + " WHERE FAccountID IN (4, 6) OR FCurrencyID = 2"), "0");
}

// The quantity and profit-and-loss sources against the same plain query. Every account moves in
// both currencies in both periods, so each summary row has visible children to be summed from
// (one without keeps its unfiltered value in these two builders). Their summary accounts keep no
// all-currency rows.
TEST_F(ReportSourcesTest, RestrictedQuantityAndProfitAndLossSourcesSumTheVisibleRows) {
  Exec("UPDATE t_Account SET FGroupID = 500, FQuantities = 1 "
       "INSERT INTO t_MeasureUnit (FMeasureUnitID, FNumber, FName, FCoefficient) VALUES (7, 'box', 'box', 12) "
       "INSERT INTO t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber) VALUES ('2003-01-05', 2003, 1, 1, 1)");
  std::vector<std::string> texts;
  texts.reserve(48);
  std::vector<Entry> entries;
  for (int p = 1; p <= 2; ++p) {
    for (int account : {3, 4, 5, 6}) {
      for (int currency : {1, 2}) {
        const int n = account * 10 + currency * 3 + p;
        texts.push_back(std::to_string(n) + ".25");
        texts.push_back(std::to_string(account + currency + p));
        entries.push_back(Entry{.lAccountID = account, .lCurrencyID = currency, .iDC = n % 2,
                                .sAmountFor = texts[texts.size() - 2].c_str(), .sAmount = texts[texts.size() - 2].c_str(),
                                .lMeasureUnitID = 7, .sQuantity = texts.back().c_str(), .lYear = 2003, .lPeriod = p});
      }
    }
  }
  PostToRealTables(entries);
  RestrictClerk();
  const struct {
    const char* name;
    const char* real;
    std::string (*build)(const ado::ConnectionPtr&, const std::string&, int32_t, const std::string&,
                         const std::string&, bool, int32_t, const KeyedDictionaryPtr&, const KeyedDictionaryPtr&);
    const char* values;
  } kinds[] = {
      {"quantity", "t_QuantityBalance", GetQtyBalanceSource,
       "SUM(b.FBeginQty), SUM(b.FDebitQty), SUM(b.FCreditQty), SUM(b.FYtdDebitQty), SUM(b.FYtdCreditQty), "
       "SUM(b.FEndQty)"},
      {"profit and loss", "t_ProfitAndLoss", GetProfitAndLossSource, "SUM(b.FAmount), SUM(b.FYtdAmount)"},
  };
  for (const auto& kind : kinds) {
    const std::string N = "#Visible" + std::string(kind.real);
    ASSERT_EQ(kind.build(cn, db.Dsn(), 20, N, "", false, -1, nullptr, nullptr), N) << kind.name;
    const auto expected = ClerkFigures(kind.real, kind.values, "a.FDetail = 1");
    const auto actual = Figures("SELECT b.FAccountID, b.FCurrencyID, b.FYear, b.FPeriod, " + std::string(kind.values) +
                                " FROM " + N + " b WHERE b.FDetailID = 0 GROUP BY b.FAccountID, b.FCurrencyID, b.FYear, b.FPeriod");
    // Currency 1 of 4 accounts, and all currencies of the 2 detail accounts, in 2 periods.
    EXPECT_EQ(expected.size(), 12u) << kind.name;
    EXPECT_EQ(actual, expected) << kind.name;
  }
}

// Item rights inside a source: a detail row stays only when every item of its combination is
// visible, and the account's totals are the sums of the rows that stay.
TEST_F(ReportSourcesTest, ItemRightsKeepOnlyTheCombinationsOfVisibleItems) {
  // 1001.02 keeps departments: combination 11 is department 1, combination 12 department 2.
  Exec("INSERT INTO t_Item (FItemClassID, FNumber, FName) VALUES (2, 'D1', 'Sales') "
       "INSERT INTO t_Item (FItemClassID, FNumber, FName) VALUES (2, 'D2', 'Works') "
       "SET IDENTITY_INSERT t_ItemDetail ON "
       "INSERT INTO t_ItemDetail (FDetailID, FDetailCount, F2) VALUES (10, 1, -1) "
       "INSERT INTO t_ItemDetail (FDetailID, FDetailCount, F2) VALUES (11, 1, 1) "
       "INSERT INTO t_ItemDetail (FDetailID, FDetailCount, F2) VALUES (12, 1, 2) "
       "SET IDENTITY_INSERT t_ItemDetail OFF "
       "INSERT INTO t_ItemDetailV (FDetailID, FItemClassID, FItemID) VALUES (11, 2, 1) "
       "INSERT INTO t_ItemDetailV (FDetailID, FItemClassID, FItemID) VALUES (12, 2, 2) "
       "UPDATE t_Account SET FDetailID = 10 WHERE FAccountID = 5");
  PostToRealTables({Entry{.lAccountID = 5, .lDetailID = 11, .sAmountFor = "100", .sAmount = "100", .lPeriod = 1},
                    Entry{.lAccountID = 5, .lDetailID = 12, .sAmountFor = "40", .sAmount = "40", .lPeriod = 1},
                    Entry{.lAccountID = 6, .iDC = 0, .sAmountFor = "140", .sAmount = "140", .lPeriod = 1}});
  // Clerk 20 may see department 1 and not department 2; auditor 21 sees accounts 1001 and
  // 1001.02 with every item; user 22 has no rows at all.
  Exec("INSERT INTO t_User (FUserID, FName, FType) VALUES (21, 'auditor', 0) "
       "INSERT INTO t_User (FUserID, FName, FType) VALUES (22, 'viewer', 0) "
       "INSERT INTO Access_t_Item (FUserID, FItemID) VALUES (20, 1) "
       "INSERT INTO Access_t_Item (FUserID, FItemID, FDataAccessView) VALUES (20, 2, '0000') "
       "INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (21, 1) "
       "INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (21, 5)");
  auto rows = [&](const std::string& source) {
    return posting_test::Plain(Text("SELECT FAccountID, FDetailID, FCurrencyID, FEndBalance FROM " + source +
                                    " WHERE FPeriod = 1 ORDER BY 1, 2, 3"));
  };
  const struct {
    const char* name;
    int32_t user;
    bool itemFlag;
    const char* table;
    const char* expected;
  } cases[] = {
      // Items restricted for the user: the flag need not ask for them.
      {"item rights in force", 20, false, "#Clerk",
       "1|0|0|100\n1|0|1|100\n5|0|0|100\n5|0|1|100\n5|11|0|100\n5|11|1|100\n6|0|0|-140\n6|0|1|-140"},
      {"item rights asked for, none kept", 21, true, "#Auditor",
       "1|0|0|140\n1|0|1|140\n5|0|0|140\n5|0|1|140\n5|11|0|100\n5|11|1|100\n5|12|0|40\n5|12|1|40"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetBalanceSource(cn, db.Dsn(), c.user, c.table, "", c.itemFlag, -1, nullptr, nullptr), c.table);
    EXPECT_EQ(rows(c.table), c.expected) << c.name;
  }
  // Without any rights rows the source is the real table, every combination in it.
  EXPECT_EQ(GetBalanceSource(cn, db.Dsn(), 22, "#Viewer", "", true, -1, nullptr, nullptr), "t_Balance");
  EXPECT_EQ(rows("t_Balance"),
            "1|0|0|140\n1|0|1|140\n5|0|0|140\n5|0|1|140\n5|11|0|100\n5|11|1|100\n5|12|0|40\n5|12|1|40\n"
            "6|0|0|-140\n6|0|1|-140");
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
