// The virtual post on a real GL database: the range cases, seeding, voided vouchers, refusals,
// failures, and the oracle against a real posting of the same adjusting vouchers.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "family/period_date/period_date.h"
#include "ledger_fixture.h"
#include "platform/automation/error.h"
#include "posting/adjust_post.h"
#include "posting/post_context.h"
#include "posting/virtual_post.h"

namespace opvgl::posting {
namespace {

using automation::Variant;
using posting_test::Plain;

// Current period 2004/3, 12 ordinary periods and adjusting periods 13 and 14 (opened in 2002
// and 2003); 1001 (summary) with 1001.01, and 6001 in group 500.
class VirtualPostTest : public ::testing::Test, protected posting_test::Ledger {
 protected:
  VirtualPostTest() {
    family::RegisterPeriodDate();
    MakeLedgerWithOpenedAdjustingYears();
  }

  // An unposted voucher of sTable with one entry per (account, dc, amount).
  void AddVoucher(const std::string& sTable, int32_t lID, int32_t lYear, int32_t lPeriod,
                  const std::vector<std::tuple<int, int, std::string>>& entries) {
    Exec("INSERT INTO " + sTable + " (" + (sTable == "t_Voucher" ? "" : "FVoucherID, ") +
         "FDate, FYear, FPeriod, FGroupID, FNumber) VALUES (" + (sTable == "t_Voucher" ? "" : std::to_string(lID) + ", ") +
         "'2003-01-31', " + std::to_string(lYear) + ", " + std::to_string(lPeriod) + ", 1, " + std::to_string(lID) + ")");
    int entry = 0;
    for (const auto& [account, dc, amount] : entries) {
      Exec("INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FDC, FAmount, FAmountFor) VALUES (" +
           std::to_string(lID) + ", " + std::to_string(++entry) + ", " + std::to_string(account) + ", " +
           std::to_string(dc) + ", " + amount + ", " + amount + ")");
    }
  }

  static KeyedDictionaryPtr Range(int32_t sy, int32_t sp, int32_t ey, int32_t ep) {
    auto params = std::make_shared<KeyedDictionary>();
    params->SetValue("lngStartYear", Variant(sy));
    params->SetValue("lngStartPeriod", Variant(sp));
    params->SetValue("lngEndYear", Variant(ey));
    params->SetValue("lngEndPeriod", Variant(ep));
    params->SetValue("bPostBalance", Variant(true));
    params->SetValue("bPostQtyBalance", Variant(true));
    params->SetValue("bPostProfitAndLoss", Variant(true));
    return params;
  }

  std::string Balance(const KeyedDictionaryPtr& tables, const std::string& sColumns, const std::string& sWhere) {
    return Text("SELECT FYear, FPeriod, " + sColumns + " FROM " + tables->Value("#Balance").ToString() +
                " WHERE " + sWhere + " ORDER BY FYear, FPeriod");
  }
};

TEST_F(VirtualPostTest, RangeWithoutUnpostedVouchersGivesEmptyTables) {
  KeyedDictionaryPtr range = Range(2003, 1, 2003, 4);
  KeyedDictionary& params = *range;
  EXPECT_FALSE(HasUnpostedVouchers(cn, params));
  KeyedDictionaryPtr tables = VirtualPost(db.Dsn(), cn, params);
  for (const char* key : {"#Balance", "#QtyBalance", "#ProfitAndLoss"}) {
    EXPECT_EQ(Text("SELECT COUNT(*) FROM " + tables->Value(key).ToString()), "0") << key;
  }
  EXPECT_EQ(params.Value("lMaxAdjustPeriod"), Variant(int32_t{14}));
  DropVirtualTables(cn, *tables);
}

TEST_F(VirtualPostTest, RangeAcrossAYearWithFourteenPeriodsVisitsEveryPeriod) {
  AddVoucher("t_Voucher", 1, 2002, 11, {{2, 1, "10"}, {3, 0, "10"}});
  AddVoucher("t_VoucherAdjust", 50, 2002, 13, {{2, 1, "5"}, {3, 0, "5"}});
  AddVoucher("t_Voucher", 2, 2003, 2, {{2, 0, "1"}, {3, 1, "1"}});
  KeyedDictionaryPtr range = Range(2002, 11, 2003, 2);
  KeyedDictionary& params = *range;
  EXPECT_TRUE(HasUnpostedVouchers(cn, params));
  KeyedDictionaryPtr tables = VirtualPost(db.Dsn(), cn, params);
  EXPECT_EQ(Plain(Balance(tables, "SUM(FBeginBalance), SUM(FDebit), SUM(FCredit), SUM(FYtdDebit), SUM(FEndBalance)",
                          "FAccountID=2 AND FDetailID=0 AND FCurrencyID=1 GROUP BY FYear, FPeriod")),
            "2002|11|0|10|0|10|10\n2002|12|10|0|0|10|10\n2002|13|10|5|0|15|15\n2002|14|15|0|0|15|15\n"
            "2003|1|15|0|0|0|15\n2003|2|15|0|1|0|14");
  // The parent has the same figures; the profit-and-loss account its net movements of ordinary
  // vouchers only (an adjusting voucher is not in t_Voucher).
  EXPECT_EQ(Plain(Balance(tables, "SUM(FEndBalance)", "FAccountID=1 AND FDetailID=0 AND FCurrencyID=0 GROUP BY FYear, FPeriod")),
            "2002|11|10\n2002|12|10\n2002|13|15\n2002|14|15\n2003|1|15\n2003|2|14");
  EXPECT_EQ(Plain(Text("SELECT FYear, FPeriod, SUM(FAmount), SUM(FYtdAmount) FROM " +
                       tables->Value("#ProfitAndLoss").ToString() +
                       " WHERE FAccountID=3 AND FCurrencyID=1 GROUP BY FYear, FPeriod ORDER BY FYear, FPeriod")),
            "2002|11|-10|-10\n2002|12|0|-10\n2002|13|0|-10\n2002|14|0|-10\n2003|2|1|1");
  DropVirtualTables(cn, *tables);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM t_Balance"), "0");
}

TEST_F(VirtualPostTest, VoidedVouchersOnlyWhenAsked) {
  AddVoucher("t_VoucherBlankout", 60, 2003, 5, {{2, 1, "8"}, {3, 0, "8"}});
  KeyedDictionaryPtr range = Range(2003, 5, 2003, 5);
  KeyedDictionary& params = *range;
  EXPECT_FALSE(HasUnpostedVouchers(cn, params));
  KeyedDictionaryPtr tables = VirtualPost(db.Dsn(), cn, params);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM " + tables->Value("#Balance").ToString()), "0");
  DropVirtualTables(cn, *tables);
  params.SetValue("bIncVchBlankout", Variant(true));
  EXPECT_TRUE(HasUnpostedVouchers(cn, params));
  tables = VirtualPost(db.Dsn(), cn, params);
  EXPECT_EQ(Plain(Balance(tables, "FDebit", "FAccountID=2 AND FDetailID=0 AND FCurrencyID=1")), "2003|5|8");
  DropVirtualTables(cn, *tables);
}

TEST_F(VirtualPostTest, SeedingCarriesTheCurrentClosingValuesOnlyIntoLaterRanges) {
  Exec("INSERT INTO t_Balance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FBeginBalance, FDebit, FEndBalance, "
       "FBeginBalanceFor, FDebitFor, FEndBalanceFor, FYtdDebit, FYtdDebitFor) VALUES (2004, 3, 2, 0, 1, 400, 100, 500, 400, 100, 500, 100, 100)");
  struct Case {
    const char* name;
    int32_t sy, sp, ey, ep;
    const char* expected;
  } cases[] = {
      {"range_after_current", 2004, 5, 2004, 6, "2004|5|500|500\n2004|6|500|500"},
      {"range_through_current", 2004, 2, 2004, 5, "2004|4|500|500\n2004|5|500|500"},
      {"range_ending_at_current", 2004, 1, 2004, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyedDictionaryPtr range = Range(c.sy, c.sp, c.ey, c.ep);
  KeyedDictionary& params = *range;
    params.SetValue("bAddCurrBalance", Variant(true));
    KeyedDictionaryPtr tables = VirtualPost(db.Dsn(), cn, params);
    EXPECT_EQ(Plain(Balance(tables, "SUM(FBeginBalance), SUM(FEndBalance)",
                            "FAccountID=2 AND FDetailID=0 AND FCurrencyID=1 GROUP BY FYear, FPeriod")),
              c.expected);
    DropVirtualTables(cn, *tables);
  }
}

TEST_F(VirtualPostTest, DateModeTakesRealDatesOnly) {
  Exec("INSERT INTO t_PeriodDate (FYear, FPeriod, FStartDate, FEndDate) VALUES (2003, 5, '2003-05-01', '2003-05-31')");
  AddVoucher("t_Voucher", 1, 2003, 5, {{2, 1, "3"}, {3, 0, "3"}});
  Exec("UPDATE t_Voucher SET FDate = '2003-05-10'");
  KeyedDictionary params;
  params.SetValue("lngType", Variant(int32_t{1}));
  params.SetValue("strStartDate", Variant("2003-05-01"));
  params.SetValue("strEndDate", Variant("2003-05-31"));
  params.SetValue("bPostBalance", Variant(true));
  EXPECT_TRUE(HasUnpostedVouchers(cn, params));
  KeyedDictionaryPtr tables = VirtualPost(db.Dsn(), cn, params);
  EXPECT_EQ(params.Value("lngStartYear"), Variant(int32_t{2003}));
  EXPECT_EQ(params.Value("lngEndPeriod"), Variant(int32_t{5}));
  EXPECT_EQ(Plain(Balance(tables, "FDebit", "FAccountID=2 AND FDetailID=0 AND FCurrencyID=1")), "2003|5|3");
  DropVirtualTables(cn, *tables);

  for (const char* bad : {"2003-02-30", "2003-5-1", "2003-05-01' OR 1=1 --", ""}) {
    SCOPED_TRACE(bad);
    params.SetValue("strEndDate", Variant(bad));
    try {
      VirtualPost(db.Dsn(), cn, params);
      ADD_FAILURE() << "accepted";
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), static_cast<int32_t>(0x80044047));
    }
    EXPECT_THROW(HasUnpostedVouchers(cn, params), automation::Error);
  }
}

TEST_F(VirtualPostTest, DateModeWithoutDatesUsesToday) {
  int y, m, d, h, mi, s;
  automation::Date::Now().Parts(y, m, d, h, mi, s);
  Exec("IF NOT EXISTS (SELECT 1 FROM t_PeriodDate WHERE FYear = " + std::to_string(y) + " AND FPeriod = " +
       std::to_string(m) + ") INSERT INTO t_PeriodDate (FYear, FPeriod, FStartDate, FEndDate) VALUES (" +
       std::to_string(y) + ", " + std::to_string(m) + ", '" + automation::Date::FromParts(y, m, 1).ToString() +
       "', '" + automation::Date::FromParts(y, m, d).ToString() + "')");
  KeyedDictionary params;
  params.SetValue("lngType", Variant(int32_t{1}));
  KeyedDictionaryPtr tables = VirtualPost(db.Dsn(), cn, params);
  for (const char* key : {"lngStartYear", "lngEndYear"}) EXPECT_EQ(params.Value(key), Variant(int32_t{y}));
  for (const char* key : {"lngStartPeriod", "lngEndPeriod"}) EXPECT_EQ(params.Value(key), Variant(int32_t{m}));
  DropVirtualTables(cn, *tables);
}

TEST_F(VirtualPostTest, FailureIsRaisedUnchangedAndTheContextReleased) {
  AddVoucher("t_Voucher", 1, 2003, 5, {{2, 1, "3"}, {3, 0, "3"}});
  Exec("DROP TABLE t_MeasureUnit");
  KeyedDictionaryPtr range = Range(2003, 5, 2003, 6);
  KeyedDictionary& params = *range;
  std::string description;
  try {
    VirtualPost(db.Dsn(), cn, params);
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    description = e.Description();
  }
  try {
    cn->Execute("SELECT 1 FROM t_MeasureUnit");
  } catch (const automation::Error& e) {
    EXPECT_EQ(description, e.Description());
  }
  EXPECT_FALSE(posting::PostState().Parse);
  EXPECT_FALSE(posting::PostState().DataSource);
  // A missing period key fails the same way.
  KeyedDictionary missing;
  missing.SetValue("bPostBalance", Variant(true));
  EXPECT_THROW(VirtualPost(db.Dsn(), cn, missing), automation::Error);
}

TEST_F(VirtualPostTest, DropVirtualTablesLeavesRealTablesAlone) {
  Exec("INSERT INTO t_Balance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID) VALUES (2003, 1, 2, 0, 1)");
  KeyedDictionary tables;
  tables.SetValue("#Balance", Variant(" t_Balance "));
  tables.SetValue("#QtyBalance", Variant("T_QUANTITYBALANCE"));
  tables.SetValue("#ProfitAndLoss", Variant(""));
  DropVirtualTables(cn, tables);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM t_Balance"), "1");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM t_QuantityBalance"), "0");
}

// Oracle: for unposted adjusting vouchers of past years, the real-plus-virtual figures of every
// key and period of the range equal the real figures after PostAdjustVouchers. Left out, by the
// rules of the two computations: profit and loss (the virtual post counts only vouchers of
// t_Voucher there, the posting counts adjusting vouchers).
TEST_F(VirtualPostTest, VirtualPostEqualsARealPostingOfTheSameAdjustingVouchers) {
  Exec("INSERT INTO t_MeasureUnit (FMeasureUnitID, FNumber, FName, FCoefficient) VALUES (7, 'box', 'box', 12)");
  Exec("UPDATE t_Account SET FQuantities = 1");
  Exec("INSERT INTO t_Currency (FCurrencyID, FNumber, FName) VALUES (2, 'USD', 'Dollar')");
  std::mt19937 random(5);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::set<std::string> keys;
  for (int i = 0; i < 30; ++i) {
    keys.insert(std::to_string(pick(2002, 2004)) + ", " + std::to_string(pick(1, 14)) + ", " +
                std::to_string(pick(2, 3)) + ", 0, " + std::to_string(pick(1, 2)));
  }
  for (const std::string& key : keys) {
    Exec("INSERT INTO t_Balance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FBeginBalance, FEndBalance, "
         "FYtdDebit) VALUES (" + key + ", 5, 7, 2)");
  }
  Exec("DELETE FROM t_Balance WHERE FYear = 2004 AND FPeriod > 3");
  for (int32_t id = 1; id <= 5; ++id) {
    const int y = pick(2002, 2003), p = pick(13, 14);
    Exec("INSERT INTO t_VoucherAdjust (FVoucherID, FDate, FYear, FPeriod, FGroupID, FNumber) VALUES (" +
         std::to_string(id) + ", '2003-01-31', " + std::to_string(y) + ", " + std::to_string(p) + ", 1, " +
         std::to_string(id) + ")");
    for (int e = 1; e <= 3; ++e) {
      const std::string amount = std::to_string(pick(1, 500)) + ".25";
      Exec("INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FCurrencyID, FDC, FAmount, FAmountFor, "
           "FMeasureUnitID, FQuantity) VALUES (" + std::to_string(id) + ", " + std::to_string(e) + ", " +
           std::to_string(pick(2, 3)) + ", " + std::to_string(pick(1, 2)) + ", " + std::to_string(pick(0, 1)) +
           ", " + amount + ", " + amount + ", 7, " + std::to_string(pick(1, 9)) + ")");
    }
  }
  auto figures = [&](const std::string& sBalance, const std::string& sQty) {
    std::map<std::string, std::string> out;
    auto collect = [&](const std::string& sSql) {
      ado::RecordsetPtr rs = cn->Execute(sSql);
      for (; !rs->Eof(); rs->MoveNext()) {
        std::string key, value;
        for (int32_t i = 0; i < 6; ++i) key += rs->Value(i).ToString() + "/";
        bool zero = true;
        for (int32_t i = 6; i < rs->FieldCount(); ++i) {
          std::string v = Plain(rs->Value(i).ToString());
          if (v != "0" && v != "-0") zero = false;
          value += v + "|";
        }
        if (!zero) out[key] = value;
      }
    };
    const std::string range = " WHERE FYear * 100 + FPeriod BETWEEN 200213 AND 200403 ";
    collect("SELECT 'B', FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, SUM(FBeginBalance), SUM(FDebit), "
            "SUM(FCredit), SUM(FYtdDebit), SUM(FYtdCredit), SUM(FEndBalance), SUM(FBeginBalanceFor), SUM(FDebitFor), "
            "SUM(FCreditFor), SUM(FEndBalanceFor) FROM (SELECT * FROM t_Balance" +
            (sBalance.empty() ? "" : " UNION ALL SELECT * FROM " + sBalance) + ") u" + range +
            "GROUP BY FYear, FPeriod, FAccountID, FDetailID, FCurrencyID");
    collect("SELECT 'Q', FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, SUM(FBeginQty), SUM(FDebitQty), "
            "SUM(FCreditQty), SUM(FYtdDebitQty), SUM(FYtdCreditQty), SUM(FEndQty) FROM (SELECT * FROM t_QuantityBalance" +
            (sQty.empty() ? "" : " UNION ALL SELECT * FROM " + sQty) + ") u" + range +
            "GROUP BY FYear, FPeriod, FAccountID, FDetailID, FCurrencyID");
    return out;
  };
  KeyedDictionaryPtr range = Range(2002, 13, 2004, 3);
  KeyedDictionary& params = *range;
  KeyedDictionaryPtr tables = VirtualPost(db.Dsn(), cn, params);
  const auto virtualFigures = figures(tables->Value("#Balance").ToString(), tables->Value("#QtyBalance").ToString());
  DropVirtualTables(cn, *tables);

  MakeEntryTable("#Entry");
  Exec("INSERT INTO #Entry (FVoucherID, FAccountID, FDetailID, FCurrencyID, FEntryID, FDC, FAmountFor, FAmount, "
       "FMeasureUnitID, FQuantity, McLdgNoCal, TransferPL, FYear, FPeriod) SELECT e.FVoucherID, e.FAccountID, 0, "
       "e.FCurrencyID, e.FEntryID, e.FDC, e.FAmountFor, e.FAmount, e.FMeasureUnitID, e.FQuantity, 0, 0, v.FYear, "
       "v.FPeriod FROM t_VoucherAdjust v INNER JOIN t_VoucherEntry e ON e.FVoucherID = v.FVoucherID");
  Exec("SELECT FVoucherID INTO #Voucher FROM t_VoucherAdjust");
  KeyedDictionary post;
  post.SetValue("lngPost", Variant(int32_t{1}));
  post.SetValue("lngUserID", Variant(int32_t{16}));
  PostAdjustVouchers(cn, post);
  const auto realFigures = figures("", "");
  EXPECT_FALSE(realFigures.empty());
  EXPECT_EQ(virtualFigures, realFigures);
}

}  // namespace
}  // namespace opvgl::posting
