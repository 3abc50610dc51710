// Opening of the adjusting periods of past years in real and virtual balance tables.
#include "posting/adjust_periods.h"

#include <gtest/gtest.h>

#include <memory>

#include "ledger_fixture.h"
#include "posting/post_context.h"

namespace opvgl::posting {
namespace {

using automation::Variant;
using posting_test::Ledger;

// Builds the dictionary that PrepareAdjustPeriods takes as its third argument, with one target
// name each under kBalance, kQtyBalance and kProfitAndLoss. The names are stored exactly as given,
// so tests can pass mixed-case, padded or blank names.
KeyedDictionaryPtr Tables(const char* sBalance, const char* sQuantity, const char* sProfitAndLoss) {
  auto tables = std::make_shared<KeyedDictionary>();
  tables->SetValue(kBalance, Variant(sBalance));
  tables->SetValue(kQtyBalance, Variant(sQuantity));
  tables->SetValue(kProfitAndLoss, Variant(sProfitAndLoss));
  return tables;
}

// Builds the range dictionary: start and end year and period, plus the virtual flag under
// kBVirturalPost. For example, Range(2002, 1, 2004, 1, false) spans 2002/1 to 2004/1 on the real
// tables.
KeyedDictionaryPtr Range(int32_t lStartYear, int32_t lStartPeriod, int32_t lEndYear,
                         int32_t lEndPeriod, bool bVirtual) {
  auto params = std::make_shared<KeyedDictionary>();
  params->SetValue(kLngStartYear, Variant(lStartYear));
  params->SetValue(kLngStartPeriod, Variant(lStartPeriod));
  params->SetValue(kLngEndYear, Variant(lEndYear));
  params->SetValue(kLngEndPeriod, Variant(lEndPeriod));
  params->SetValue(kBVirturalPost, Variant(bVirtual));
  return params;
}

// Current year 2004, twelve periods and the adjusting periods 13 and 14. Closing values of
// period 12 of 2002 and 2003 in the three real tables.
class AdjustPeriodsTest : public ::testing::Test {
 protected:
  // The adjusting-period rows all start with FClosePeriod 0, which the tests read as not yet
  // opened. 2001/13 lies before any data year and 2004/13 is in the current year, so both serve as
  // periods that must stay closed.
  void SetUp() override {
    ledger.Exec(
        "UPDATE t_SystemProfile SET FValue = '2004' WHERE FCategory = 'GL' AND FKey = 'CurrentYear'");
    ledger.Exec("INSERT INTO t_GlAdjustPeriod (FNumber) VALUES (13), (14)");
    ledger.Exec(
        "INSERT INTO t_GlAdjustPeriodEntry (FYear, FPeriod, FClosePeriod) VALUES "
        "(2001, 13, 0), (2002, 14, 0), (2002, 13, 0), (2003, 13, 0), (2003, 14, 0), (2004, 13, 0)");
    // Writes one period-12 row per real table for each of 2002 and 2003, on account 2 in currency
    // 1. The closing values differ (100 against 500), so an expectation shows which year a row was
    // opened from; e + "0" turns 100 into the foreign 1000.
    for (const char* sYear : {"2002", "2003"}) {
      const std::string y = sYear;
      const std::string e = y == "2002" ? "100" : "500";
      // FBeginBalance 1 and FDebit 9 differ from what an opened row expects (begin 100, debit 0),
      // so a plain copy of period 12 would fail the tests. Every column not named here is 0
      // through InsertRow.
      ledger.InsertRow("t_Balance", {{"FYear", y},
                                     {"FPeriod", "12"},
                                     {"FAccountID", "2"},
                                     {"FCurrencyID", "1"},
                                     {"FBeginBalance", "1"},
                                     {"FDebit", "9"},
                                     {"FYtdDebit", "300"},
                                     {"FYtdCredit", "200"},
                                     {"FEndBalance", e},
                                     {"FEndBalanceFor", e + "0"},
                                     {"FYtdDebitFor", "3000"}});
      ledger.InsertRow("t_QuantityBalance", {{"FYear", y},
                                             {"FPeriod", "12"},
                                             {"FAccountID", "2"},
                                             {"FCurrencyID", "1"},
                                             {"FDebitQty", "2"},
                                             {"FYtdDebitQty", "8"},
                                             {"FEndQty", "7"}});
      ledger.InsertRow("t_ProfitAndLoss", {{"FYear", y},
                                           {"FPeriod", "12"},
                                           {"FAccountID", "2"},
                                           {"FCurrencyID", "1"},
                                           {"FAmount", "5"},
                                           {"FYtdAmount", "50"},
                                           {"FYtdAmountFor", "45"}});
    }
    // Runs after the profile and adjusting-period rows are written, on the same connection.
    LoadPeriodSettings(ledger.cn);
  }

  // Returns the period's row as values joined by "|": begin, debit, credit, YTD debit, YTD credit,
  // end, foreign begin, foreign end, foreign YTD debit. The expectations below read in this order,
  // and several matching rows would be joined by newlines.
  std::string Balance(const std::string& sTable, int32_t lYear, int32_t lPeriod) {
    return ledger.Text(
        "SELECT FBeginBalance, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBalance, FBeginBalanceFor, "
        "FEndBalanceFor, FYtdDebitFor FROM " +
        sTable + " WHERE FYear = " + std::to_string(lYear) +
        " AND FPeriod = " + std::to_string(lPeriod));
  }
  // Returns begin, debit, YTD debit and end quantity, joined by "|".
  std::string Quantity(const std::string& sTable, int32_t lYear, int32_t lPeriod) {
    return ledger.Text("SELECT FBeginQty, FDebitQty, FYtdDebitQty, FEndQty FROM " + sTable +
                       " WHERE FYear = " + std::to_string(lYear) +
                       " AND FPeriod = " + std::to_string(lPeriod));
  }
  // Returns amount, YTD amount and foreign YTD amount, joined by "|".
  std::string ProfitAndLoss(const std::string& sTable, int32_t lYear, int32_t lPeriod) {
    return ledger.Text("SELECT FAmount, FYtdAmount, FYtdAmountFor FROM " + sTable +
                       " WHERE FYear = " + std::to_string(lYear) +
                       " AND FPeriod = " + std::to_string(lPeriod));
  }
  // Returns every adjusting-period row as year|period|FClosePeriod in year and period order, so
  // one comparison checks all the flags.
  std::string Opened() {
    return ledger.Text(
        "SELECT FYear, FPeriod, FClosePeriod FROM t_GlAdjustPeriodEntry ORDER BY FYear, FPeriod");
  }

  // Holds the database and connection that both the helpers and the routines under test use.
  Ledger ledger;
};

// 2002/13, 2002/14, 2003/13, 2003/14 open in that order (14 from 13 opened just before); the
// current year's and those before the first year stay closed.
TEST_F(AdjustPeriodsTest, OpensPastAdjustingPeriodsInOrderInTheRealTables) {
  // The quantity target is written "t_quantityBalance" but read back as t_QuantityBalance, so the
  // routine matches names regardless of case.
  PrepareAdjustPeriods(ledger.cn, *Range(2002, 1, 2004, 1, false),
                       *Tables("t_Balance", "t_quantityBalance", "t_ProfitAndLoss"));

  // Both adjusting periods hold the same values, since 14 opens from 13, which opened from 12.
  // Begin equals 12's end (100 or 500), movements are 0, YTD 300/200 is carried and the foreign
  // begin and end are 1000. Quantity begins at the end quantity 7 with YTD 8; profit and loss has
  // amount 0 and keeps YTD 50/45.
  for (int32_t lPeriod : {13, 14}) {
    EXPECT_EQ(Balance("t_Balance", 2002, lPeriod), "100|0|0|300|200|100|1000|1000|3000") << lPeriod;
    EXPECT_EQ(Balance("t_Balance", 2003, lPeriod), "500|0|0|300|200|500|5000|5000|3000") << lPeriod;
    EXPECT_EQ(Quantity("t_QuantityBalance", 2002, lPeriod), "7|0|8|7") << lPeriod;
    EXPECT_EQ(ProfitAndLoss("t_ProfitAndLoss", 2003, lPeriod), "0|50|45") << lPeriod;
  }
  // Only the four adjusting periods of 2002 and 2003 turn to 1. 2001/13 and the current year's
  // 2004/13 keep 0.
  EXPECT_EQ(Opened(), "2001|13|0\n2002|13|1\n2002|14|1\n2003|13|1\n2003|14|1\n2004|13|0");
  // No row is created for 2001 or 2004.
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM t_Balance WHERE FYear IN (2001, 2004)"), "0");
}

// An opened period keeps its movements (and 14 opens from them); an open one that holds rows
// with movements gets them dropped and its closing values reset from the period before.
TEST_F(AdjustPeriodsTest, OpenedPeriodsStayAndOpenOnesAreReset) {
  // 2002/13 counts as already opened, while 2003/13 stays at 0 but receives rows with movements
  // below.
  ledger.Exec(
      "UPDATE t_GlAdjustPeriodEntry SET FClosePeriod = 1 WHERE FYear = 2002 AND FPeriod = 13");
  // Its end follows from its movement: begin 100 plus debit 40 gives end 140, and YTD debit 300 +
  // 40 = 340.
  ledger.InsertRow("t_Balance", {{"FYear", "2002"},
                                 {"FPeriod", "13"},
                                 {"FAccountID", "2"},
                                 {"FCurrencyID", "1"},
                                 {"FBeginBalance", "100"},
                                 {"FDebit", "40"},
                                 {"FYtdDebit", "340"},
                                 {"FEndBalance", "140"}});
  // This row is in a period not yet opened, so the test expects its debit 40 to be dropped.
  ledger.InsertRow("t_Balance", {{"FYear", "2003"},
                                 {"FPeriod", "13"},
                                 {"FAccountID", "2"},
                                 {"FCurrencyID", "1"},
                                 {"FBeginBalance", "500"},
                                 {"FDebit", "40"},
                                 {"FYtdDebit", "340"},
                                 {"FEndBalance", "540"}});
  ledger.InsertRow("t_QuantityBalance", {{"FYear", "2003"},
                                         {"FPeriod", "13"},
                                         {"FAccountID", "2"},
                                         {"FCurrencyID", "1"},
                                         {"FDebitQty", "3"},
                                         {"FEndQty", "10"}});
  ledger.InsertRow("t_ProfitAndLoss", {{"FYear", "2003"},
                                       {"FPeriod", "13"},
                                       {"FAccountID", "2"},
                                       {"FCurrencyID", "1"},
                                       {"FAmount", "9"},
                                       {"FYtdAmount", "59"}});

  PrepareAdjustPeriods(ledger.cn, *Range(2002, 1, 2004, 1, false),
                       *Tables("t_Balance", "t_quantityBalance", "t_ProfitAndLoss"));

  // The already-opened row is untouched; its unset columns stay 0.
  EXPECT_EQ(Balance("t_Balance", 2002, 13), "100|40|0|340|0|140|0|0|0");
  // 2002/14 opens from the kept 13: begin 140 is 13's end, debit is 0 and YTD 340 is carried.
  EXPECT_EQ(Balance("t_Balance", 2002, 14), "140|0|0|340|0|140|0|0|0");
  // 2003/13 is rebuilt from period 12 as in the first test, so the debit 40 is gone.
  EXPECT_EQ(Balance("t_Balance", 2003, 13), "500|0|0|300|200|500|5000|5000|3000");
  EXPECT_EQ(Quantity("t_QuantityBalance", 2003, 13), "7|0|8|7");
  EXPECT_EQ(ProfitAndLoss("t_ProfitAndLoss", 2003, 13), "0|50|45");
  // Exactly one row remains, so the reset replaces the old row rather than adding one beside it.
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM t_Balance WHERE FYear = 2003 AND FPeriod = 13"), "1");
}

// Virtual targets: the periods are opened in them from the real tables but stay open in
// t_GlAdjustPeriodEntry (so 2002/14 finds no real 2002/13 to open from), and the targets are
// trimmed to the range; the real tables are only read.
TEST_F(AdjustPeriodsTest, VirtualTargetsAreOpenedAndTrimmedToTheRange) {
  // Makes temporary tables with the real tables' columns and no rows.
  ledger.MakeVirtualTables("#V", "#Q", "#P");
  for (const char* sTable : {"#V", "#Q", "#P"}) {
    // Adds account-9 rows at four periods. With the range 2002/12–2003/13, 2002/12 and 2003/12 lie
    // inside it, while 2002/3 and 2004/1 lie outside.
    for (const auto& [sYear, sPeriod] :
         {std::pair{"2002", "12"}, {"2002", "3"}, {"2004", "1"}, {"2003", "12"}}) {
      ledger.InsertRow(
          sTable,
          {{"FYear", sYear}, {"FPeriod", sPeriod}, {"FAccountID", "9"}, {"FCurrencyID", "1"}});
    }
  }
  // Concatenates the three counts into one string so they can be compared after the call.
  const std::string sRealBefore = ledger.Text("SELECT COUNT(*) FROM t_Balance") +
                                  ledger.Text("SELECT COUNT(*) FROM t_QuantityBalance") +
                                  ledger.Text("SELECT COUNT(*) FROM t_ProfitAndLoss");

  PrepareAdjustPeriods(ledger.cn, *Range(2002, 12, 2003, 13, true), *Tables("#V", "#Q", "#P"));

  // Every flag is still 0 after a virtual call.
  EXPECT_EQ(Opened(), "2001|13|0\n2002|13|0\n2002|14|0\n2003|13|0\n2003|14|0\n2004|13|0");
  // The virtual 2002/13 row equals the real period-12 values, so it was opened from the real
  // table.
  EXPECT_EQ(Balance("#V", 2002, 13), "100|0|0|300|200|100|1000|1000|3000");
  EXPECT_EQ(Quantity("#Q", 2003, 13), "7|0|8|7");
  EXPECT_EQ(ProfitAndLoss("#P", 2002, 13), "0|50|45");
  // Each target keeps its two in-range account-9 rows and gains 13 rows on account 2. 2002/14 has
  // no opened real 13 to come from, and 2003/14 lies past the range end 2003/13.
  for (const char* sTable : {"#V", "#Q", "#P"}) {
    EXPECT_EQ(ledger.Text(std::string("SELECT FYear, FPeriod, FAccountID FROM ") + sTable +
                          " ORDER BY FYear, FPeriod, FAccountID"),
              "2002|12|9\n2002|13|2\n2003|12|9\n2003|13|2")
        << sTable;
  }
  // The real tables gained no rows.
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM t_Balance") +
                ledger.Text("SELECT COUNT(*) FROM t_QuantityBalance") +
                ledger.Text("SELECT COUNT(*) FROM t_ProfitAndLoss"),
            sRealBefore);
}

// Asked to trim with real targets, the call opens the periods for good and deletes nothing
// from a real table; a virtual target of the same call is still trimmed.
TEST_F(AdjustPeriodsTest, TrimNeverDeletesRowsOfARealTable) {
  // Makes an empty copy of t_balance with one account-9 row at 2001/1, which lies outside every
  // range used below.
  ledger.Exec("select * into #V from t_balance where 1=0");
  ledger.InsertRow(
      "#V", {{"FYear", "2001"}, {"FPeriod", "1"}, {"FAccountID", "9"}, {"FCurrencyID", "1"}});
  struct Case {
    const char* sBalance;
    const char* sRemainingVirtualRows;
  };
  // Runs twice, with the real t_Balance and then #V as the balance target. In both runs the
  // quantity and profit-and-loss targets are real tables.
  for (const Case& c : {Case{"t_Balance", "1"}, Case{"#V", "1"}}) {
    // Clears the flags and the opened rows so the second run starts from the same state as the
    // first.
    ledger.Exec("UPDATE t_GlAdjustPeriodEntry SET FClosePeriod = 0");
    ledger.Exec("DELETE FROM t_Balance WHERE FPeriod > 12");
    // The padded, upper-case " T_QUANTITYBALANCE" still reaches t_QuantityBalance, as the quantity
    // rows checked below show.
    PrepareAdjustPeriods(ledger.cn, *Range(2003, 13, 2003, 13, true),
                         *Tables(c.sBalance, " T_QUANTITYBALANCE", "t_ProfitAndLoss"));
    // 2002/12 and 2003/12 lie outside the range and stay; 2003/13 and 2003/14 were opened.
    EXPECT_EQ(ledger.Text("SELECT FYear, FPeriod FROM t_QuantityBalance ORDER BY FYear, FPeriod"),
              "2002|12\n2003|12\n2003|13\n2003|14")
        << c.sBalance;
    // Period-12 rows lie outside the range 2003/13 yet survive in the real tables.
    EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM t_ProfitAndLoss WHERE FPeriod = 12"), "2")
        << c.sBalance;
    EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM t_Balance WHERE FPeriod = 12"), "2") << c.sBalance;
    // With real targets the call sets 2003/13 and 2003/14 to 1.
    EXPECT_EQ(Opened(), "2001|13|0\n2002|13|0\n2002|14|0\n2003|13|1\n2003|14|1\n2004|13|0")
        << c.sBalance;
    // In the first run #V is not a target and keeps its 2001/1 row. In the second run that row is
    // trimmed and 2003/13 is opened into it, so the count is 1 both times.
    EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM #V"), c.sRemainingVirtualRows) << c.sBalance;
  }
  // The virtual balance kept only its opened period in the range: 2001/1 is gone.
  EXPECT_EQ(ledger.Text("SELECT FYear, FPeriod FROM #V ORDER BY FYear, FPeriod"), "2003|13");
}

// A target that names no table is left out of the trim (here no period is left to open).
TEST_F(AdjustPeriodsTest, TrimLeavesOutTargetsThatNameNoTable) {
  ledger.Exec("select * into #V from t_balance where 1=0");
  ledger.InsertRow(
      "#V", {{"FYear", "2001"}, {"FPeriod", "1"}, {"FAccountID", "9"}, {"FCurrencyID", "1"}});
  // No adjusting period lies in 2004/1–2004/12. The empty and blank names are skipped and #V alone
  // is trimmed, losing its 2001/1 row.
  PrepareAdjustPeriods(ledger.cn, *Range(2004, 1, 2004, 12, true), *Tables("#V", "", "  "));
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM #V"), "0");
}

// RefreshAdjustPeriods takes only the range and works on the real tables.
TEST_F(AdjustPeriodsTest, RefreshOpensTheRealTablesAndSwallowsErrors) {
  // The range 2003/1–2003/1 opens only 2003's periods 13 and 14.
  RefreshAdjustPeriods(ledger.cn, *Range(2003, 1, 2003, 1, false));
  EXPECT_EQ(Opened(), "2001|13|0\n2002|13|0\n2002|14|0\n2003|13|1\n2003|14|1\n2004|13|0");
  // 2003/14 carries period 12's values through 13.
  EXPECT_EQ(Balance("t_Balance", 2003, 14), "500|0|0|300|200|500|5000|5000|3000");

  // Clears the flags and drops the quantity table so the next refresh meets an error.
  ledger.Exec("UPDATE t_GlAdjustPeriodEntry SET FClosePeriod = 0");
  ledger.Exec("DROP TABLE t_QuantityBalance");
  // The error does not escape the call.
  EXPECT_NO_THROW(RefreshAdjustPeriods(ledger.cn, *Range(2002, 1, 2003, 1, false)));
  // The failed refresh leaves no period flagged as opened.
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM t_GlAdjustPeriodEntry WHERE FClosePeriod = 1"), "0");
}

}  // namespace
}  // namespace opvgl::posting
