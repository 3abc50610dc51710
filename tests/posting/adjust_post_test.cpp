// Posting of adjusting vouchers into the real balance tables, on a real GL database: the worked
// example row by row, profit and loss, the flags, and the oracle that unposting returns every
// value that posting changed.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "ledger_fixture.h"
#include "posting/adjust_post.h"
#include "posting/post_context.h"

namespace opvgl::posting {
namespace {

using automation::Variant;
using posting_test::Entry;
using posting_test::Plain;

// Ledger of the worked example: current period 2004/3, 12 ordinary periods, adjusting periods
// 13 and 14 of 2002 and 2003 already opened; 1001 (summary) with 1001.01, and 6001 in group 500.
class AdjustPostTest : public ::testing::Test, protected posting_test::Ledger {
 protected:
  // Builds the ledger: current period 2004/3, the adjusting periods of 2002 and 2003 opened,
  // account 1 as summary over detail account 2, account 3 in group 500, a second currency, plus
  // #Entry and #Voucher.
  AdjustPostTest() {
    MakeLedgerWithOpenedAdjustingYears();
    Exec("INSERT INTO t_Currency (FCurrencyID, FNumber, FName) VALUES (2, 'USD', 'Dollar')");
    MakeEntryTable("#Entry");
    Exec("CREATE TABLE #Voucher (FVoucherID int NOT NULL)");
  }

  // Writes the voucher header (its number equals its id) and adds the id to #Voucher, both in one
  // batch.
  void AddVoucher(int32_t lID, int32_t lYear, int32_t lPeriod) {
    Exec("INSERT INTO t_VoucherAdjust (FVoucherID, FDate, FYear, FPeriod, FGroupID, FNumber) VALUES (" +
         std::to_string(lID) + ", '2003-01-31', " + std::to_string(lYear) + ", " + std::to_string(lPeriod) +
         ", 1, " + std::to_string(lID) + ") INSERT INTO #Voucher (FVoucherID) VALUES (" + std::to_string(lID) + ")");
  }

  // lPost 1 posts and 0 unposts, as the FPosted values below show; user 16 becomes FPosterID after
  // posting.
  void Post(int32_t lPost) {
    KeyedDictionary params;
    params.SetValue("lngPost", Variant(lPost));
    params.SetValue("lngUserID", Variant(int32_t{16}));
    PostAdjustVouchers(cn, params);
  }

  // "year/period: values" of one key, one line per period.
  std::string Rows(const std::string& sColumns, const std::string& sTable, const std::string& sKey) {
    // The key text is pasted into the WHERE clause as written.
    return Text("SELECT FYear, FPeriod, " + sColumns + " FROM " + sTable + " WHERE " + sKey +
                " ORDER BY FYear, FPeriod");
  }
};

// Builds the expected rows for begin, debit, YTD debit and end. 2002/13 holds 0|100|100|100 and
// 2002/14 holds 100|0|100|100; each of 2003/1–14 and 2004/1–3 carries begin and end 100. That
// makes 2 + 14 + 3 = 19 rows, and unposted all values are 0.
std::string ExampleRows(bool bPosted) {
  const char* v = bPosted ? "100" : "0";
  std::string text = std::string("2002|13|0|") + v + "|" + v + "|" + v + "\n2002|14|" + v + "|0|" + v + "|" + v;
  for (int y : {2003, 2004}) {
    for (int p = 1; p <= (y == 2003 ? 14 : 3); ++p) {
      text += "\n" + std::to_string(y) + "|" + std::to_string(p) + "|" + v + "|0|0|" + v;
    }
  }
  return text;
}

TEST_F(AdjustPostTest, DebitInAdjustingPeriodReachesLaterPeriodsAndYearsAndUnpostReverses) {
  AddVoucher(1, 2002, 13);
  AddEntry("#Entry", Entry{.lVoucherID = 1, .lAccountID = 2, .lCurrencyID = 1, .iDC = 1, .sAmountFor = "100",
                           .sAmount = "100", .lYear = 2002, .lPeriod = 13});
  Post(1);
  const std::string columns = "FBeginBalance, FDebit, FYtdDebit, FEndBalance";
  // Account 2 and its summary parent 1 are checked, each under currency 1 and currency 0, and all
  // four keys expect the same rows.
  for (const char* key : {"FAccountID=2 AND FDetailID=0 AND FCurrencyID=1",
                          "FAccountID=2 AND FDetailID=0 AND FCurrencyID=0",
                          "FAccountID=1 AND FDetailID=0 AND FCurrencyID=1",
                          "FAccountID=1 AND FDetailID=0 AND FCurrencyID=0"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Plain(Rows(columns, "t_Balance", key)), ExampleRows(true));
    // The foreign columns match because the amount equals the foreign amount.
    EXPECT_EQ(Plain(Rows("FBeginBalanceFor, FDebitFor, FYtdDebitFor, FEndBalanceFor", "t_Balance", key)),
              ExampleRows(true));
  }
  // 4 keys × 19 rows = 76.
  EXPECT_EQ(Text("SELECT COUNT(*) FROM t_Balance"), "76");
  EXPECT_EQ(Text("SELECT FPosted, FPosterID FROM t_VoucherAdjust"), "True|16");
  // Only 2002's adjusting rows get FIsAdjustPeriod 1; 2003's rows of 13 and 14 get 0.
  EXPECT_EQ(Text("SELECT FYear, FPeriod, MIN(FIsAdjustPeriod), MAX(FIsAdjustPeriod) FROM t_Balance "
                 "WHERE FPeriod > 12 GROUP BY FYear, FPeriod ORDER BY FYear, FPeriod"),
            "2002|13|1|1\n2002|14|1|1\n2003|13|0|0\n2003|14|0|0");
  // Account 2 is outside group 500 and produces no profit-and-loss rows.
  EXPECT_EQ(Text("SELECT COUNT(*) FROM t_ProfitAndLoss"), "0");

  // Unposting zeroes the values but keeps all 19 rows per key.
  Post(0);
  EXPECT_EQ(Plain(Rows(columns, "t_Balance", "FAccountID=2 AND FDetailID=0 AND FCurrencyID=1")),
            ExampleRows(false));
  EXPECT_EQ(Text("SELECT FPosted, FPosterID FROM t_VoucherAdjust"), "False|-1");
}

TEST_F(AdjustPostTest, ProfitAndLossStaysInItsYearAndSkipsTransfersAndMcLdgNoCal) {
  AddVoucher(1, 2002, 13);
  AddVoucher(2, 2002, 13);
  AddEntry("#Entry", Entry{.lVoucherID = 1, .lAccountID = 3, .iDC = 1, .sAmountFor = "100", .sAmount = "100",
                           .lYear = 2002, .lPeriod = 13});
  // One entry carries TransferPL and the other McLdgNoCal; neither reaches profit and loss.
  AddEntry("#Entry", Entry{.lVoucherID = 2, .lAccountID = 3, .iDC = 1, .sAmountFor = "7", .sAmount = "7",
                           .iTransferPL = 1, .lYear = 2002, .lPeriod = 13});
  AddEntry("#Entry", Entry{.lVoucherID = 2, .lAccountID = 3, .iDC = 0, .sAmountFor = "5", .sAmount = "5",
                           .iMcLdgNoCal = 1, .lYear = 2002, .lPeriod = 13});
  Post(1);
  // Only voucher 1's 100 is counted: amount 100 in 13, amount 0 with YTD 100 in 14, and nothing in
  // 2003.
  EXPECT_EQ(Plain(Rows("FAmount, FYtdAmount, FAmountFor, FYtdAmountFor", "t_ProfitAndLoss",
                       "FAccountID=3 AND FDetailID=0 AND FCurrencyID=1")),
            "2002|13|100|100|100|100\n2002|14|0|100|0|100");
  // Every entry reaches the balance: 100 + 7 - 5.
  EXPECT_EQ(Plain(Rows("FEndBalance", "t_Balance", "FAccountID=3 AND FDetailID=0 AND FCurrencyID=1 AND FYear=2002")),
            "2002|13|102\n2002|14|102");
}

// Without adjusting-period numbers only the entry's own period is written: credit 40, end −40, and
// no later rows.
TEST_F(AdjustPostTest, WithoutAdjustingPeriodNumbersNothingIsPropagated) {
  Exec("DELETE FROM t_GlAdjustPeriod");
  AddVoucher(1, 2002, 13);
  AddEntry("#Entry", Entry{.lVoucherID = 1, .lAccountID = 2, .iDC = 0, .sAmountFor = "40", .sAmount = "40",
                           .lYear = 2002, .lPeriod = 13});
  Post(1);
  EXPECT_EQ(Plain(Rows("FCredit, FYtdCredit, FEndBalance", "t_Balance", "FAccountID=2 AND FDetailID=0 AND FCurrencyID=1")),
            "2002|13|40|40|-40");
}

// Oracle: posting then unposting the same vouchers returns every value of the three real tables
// to what it was; rows the posting created hold zeros.
TEST_F(AdjustPostTest, PostThenUnpostRestoresEveryValue) {
  // Unit 7 with quantities enabled on every account makes the posting change t_QuantityBalance
  // too.
  Exec("INSERT INTO t_MeasureUnit (FMeasureUnitID, FNumber, FName, FCoefficient) VALUES (7, 'box', 'box', 12)");
  Exec("UPDATE t_Account SET FQuantities = 1");
  // The fixed seed keeps the data identical on every run.
  std::mt19937 random(12);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  // Stored balances, some on keys the posting touches.
  for (int i = 0; i < 40; ++i) {
    // IF NOT EXISTS skips keys already drawn, so each key holds one row.
    const int y = pick(2002, 2004), p = pick(1, 14), a = pick(1, 3), c = pick(0, 2);
    Exec("IF NOT EXISTS (SELECT 1 FROM t_Balance WHERE FYear=" + std::to_string(y) + " AND FPeriod=" +
         std::to_string(p) + " AND FAccountID=" + std::to_string(a) + " AND FDetailID=0 AND FCurrencyID=" +
         std::to_string(c) + ") INSERT INTO t_Balance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, "
         "FBeginBalance, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBalance, FBeginBalanceFor, FEndBalanceFor) "
         "VALUES (" + std::to_string(y) + "," + std::to_string(p) + "," + std::to_string(a) + ",0," +
         std::to_string(c) + "," + std::to_string(pick(-500, 500)) + ".25," + std::to_string(pick(0, 90)) + "," +
         std::to_string(pick(0, 90)) + ",3,4," + std::to_string(pick(-500, 500)) + ".5,1,2)");
  }
  Exec("INSERT INTO t_QuantityBalance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FBeginQty, FEndQty) "
       "VALUES (2003, 2, 2, 0, 1, 5, 6)");
  Exec("INSERT INTO t_ProfitAndLoss (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FAmount, FYtdAmount) "
       "VALUES (2002, 14, 3, 0, 1, 9, 10)");
  int32_t id = 0;
  // Six vouchers, each in 2002 or 2003 at period 13 or 14, with three random entries of quantity
  // 3.
  for (int v = 0; v < 6; ++v) {
    ++id;
    const int y = pick(2002, 2003), p = pick(13, 14);
    AddVoucher(id, y, p);
    for (int e = 0; e < 3; ++e) {
      const std::string amount = std::to_string(pick(1, 999)) + ".37";
      // The c_str() pointers stay valid because AddEntry runs while amount is in scope.
      AddEntry("#Entry", Entry{.lVoucherID = id, .lAccountID = pick(2, 3), .lCurrencyID = pick(1, 2),
                               .iDC = pick(0, 1), .sAmountFor = amount.c_str(), .sAmount = amount.c_str(),
                               .lMeasureUnitID = 7, .sQuantity = "3", .lYear = y, .lPeriod = p});
    }
  }
  // Maps the five key columns joined by "/" to the other values, so comparisons ignore row order.
  auto values = [&](const char* table, const char* columns) {
    std::map<std::string, std::string> rows;
    ado::RecordsetPtr rs = cn->Execute(std::string("SELECT FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, ") +
                                       columns + " FROM " + table);
    for (; !rs->Eof(); rs->MoveNext()) {
      std::string key, value;
      for (int32_t i = 0; i < 5; ++i) key += rs->Value(i).ToString() + "/";
      for (int32_t i = 5; i < rs->FieldCount(); ++i) value += Plain(rs->Value(i).ToString()) + "|";
      rows[key] = value;
    }
    return rows;
  };
  struct Table {
    const char* name;
    const char* columns;
  } tables[] = {
      {"t_Balance", "FBeginBalance, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBalance, FBeginBalanceFor, "
                    "FDebitFor, FCreditFor, FYtdDebitFor, FYtdCreditFor, FEndBalanceFor"},
      {"t_QuantityBalance", "FBeginQty, FDebitQty, FCreditQty, FYtdDebitQty, FYtdCreditQty, FEndQty"},
      {"t_ProfitAndLoss", "FAmount, FAmountFor, FYtdAmount, FYtdAmountFor"},
  };
  std::vector<std::map<std::string, std::string>> before;
  for (const Table& t : tables) before.push_back(values(t.name, t.columns));
  Post(1);
  // Confirms posting changed every table, so the restore check below is not trivially true.
  for (size_t t = 0; t < 3; ++t) EXPECT_NE(values(tables[t].name, tables[t].columns), before[t]) << tables[t].name;
  Post(0);
  for (size_t t = 0; t < 3; ++t) {
    SCOPED_TRACE(tables[t].name);
    // Rows that existed before must match exactly; rows created by posting may hold only the
    // characters 0, "|" and "-".
    for (const auto& [key, value] : values(tables[t].name, tables[t].columns)) {
      auto it = before[t].find(key);
      if (it != before[t].end()) {
        EXPECT_EQ(value, it->second) << key;
      } else {
        EXPECT_EQ(value.find_first_not_of("0|-"), std::string::npos) << key << " " << value;
      }
    }
  }
}

}  // namespace
}  // namespace opvgl::posting
