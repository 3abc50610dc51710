// One period's movements added into virtual balance, quantity and profit-and-loss tables at every
// row level, the carry of closing values into the next period, and an oracle: periods accumulated
// and carried one by one equal one plain GROUP BY over all the entries.
#include "posting/period_accumulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "ledger_fixture.h"
#include "platform/automation/variant.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl::posting {
namespace {

using posting_test::Entry;
using posting_test::Ledger;

// Fixture shared by every test here: a ledger with summary account 1001 (id 1) over detail account
// 1001.01 (id 2), and an empty entry table #Entry that each test fills before calling a step.
class PeriodAccumulationTest : public ::testing::Test {
 protected:
  // The expected rows below refer to account ids 1 and 2. CarryTest and the oracle build on this
  // setup, so changing it changes their expected numbers too.
  void SetUp() override {
    ledger.AddAccount(1, "1001", false);
    ledger.AddAccount(2, "1001.01", true);
    ledger.MakeEntryTable("#Entry");
  }
  Ledger ledger;
};

// 100 (80 in currency 2) debited to combination 7 of 1001.01, whose parent 1001 is a summary
// account: six rows, the all-currency rows carrying base-currency sums in their ...For columns.
// The row (1001.01, 0, 2) already held an opening balance and keeps it.
TEST_F(PeriodAccumulationTest, BalanceAddsTheMovementAtEveryRowLevel) {
  // Combination 7, currency 2, a debit (iDC 1, which the oracle also reads as debit), 80 in
  // currency and 100 in base, in 2003/5, the period the step is called with.
  ledger.AddEntry("#Entry", {.lAccountID = 2,
                             .lDetailID = 7,
                             .lCurrencyID = 2,
                             .iDC = 1,
                             .sAmountFor = "80",
                             .sAmount = "100",
                             .lYear = 2003,
                             .lPeriod = 5});
  // Copies t_balance's columns into an empty #V, since the WHERE never holds, so the step writes a
  // virtual table with the real layout.
  ledger.Exec("select * into #V from t_balance where 1=0");
  // An existing row for key (2, 0, 2) in 2003/5. The step must add into it rather than insert a
  // second row, so its openings 50 and 40 survive while the other values grow: FEndBalance 50 +
  // 100 = 150, FEndBalanceFor 40 + 80 = 120, FYtdDebit 10 + 100 = 110.
  ledger.InsertRow("#V", {{"FYear", "2003"},
                          {"FPeriod", "5"},
                          {"FAccountID", "2"},
                          {"FCurrencyID", "2"},
                          {"FBeginBalanceFor", "40"},
                          {"FEndBalanceFor", "40"},
                          {"FBeginBalance", "50"},
                          {"FYtdDebit", "10"},
                          {"FEndBalance", "50"}});
  // A period 4 row for the same key, which a step for period 5 must leave alone.
  ledger.InsertRow("#V", {{"FYear", "2003"},
                          {"FPeriod", "4"},
                          {"FAccountID", "2"},
                          {"FCurrencyID", "2"},
                          {"FEndBalance", "999"}});

  AddPeriodBalance(ledger.cn, 2003, 5, "#Entry", "#V");

  // Expected rows per key: the combination row (2, 7), the account total (2, 0) and the parent
  // total (1, 0). Each appears once in currency 2, with the 80 in the ...For columns, and once in
  // currency 0, with the base 100 there. Only (2, 0, 2) shows the opening balance it already held;
  // the other five rows start from zero.
  EXPECT_EQ(
      ledger.Text("SELECT FAccountID, FDetailID, FCurrencyID, FDebitFor, FCreditFor, FYtdDebitFor, "
                  "FEndBalanceFor, FDebit, FCredit, FYtdDebit, FEndBalance, FBeginBalance FROM #V "
                  "WHERE FPeriod = 5 ORDER BY FAccountID, FDetailID, FCurrencyID"),
      "1|0|0|100|0|100|100|100|0|100|100|0\n"
      "1|0|2|80|0|80|80|100|0|100|100|0\n"
      "2|0|0|100|0|100|100|100|0|100|100|0\n"
      "2|0|2|80|0|80|120|100|0|110|150|50\n"
      "2|7|0|100|0|100|100|100|0|100|100|0\n"
      "2|7|2|80|0|80|80|100|0|100|100|0");
  EXPECT_EQ(ledger.Text("SELECT FEndBalance FROM #V WHERE FPeriod = 4"), "999");
  // Rows written by the step keep FFrameWorkID and FIsAdjustPeriod at zero.
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM #V WHERE FFrameWorkID <> 0 OR FIsAdjustPeriod <> 0"),
            "0");
  // The scratch table is gone: the next step can make its own.
  EXPECT_EQ(ledger.Text("SELECT OBJECT_ID('tempdb..#Balance')"), "NULL");
}

// The real tables and blank names are never written: the step returns before any statement
// (the entry table does not even exist).
TEST_F(PeriodAccumulationTest, AddStepsSkipRealTablesAndBlankNames) {
  // Pairs a step with a target name so all three add steps share one loop. The function pointer
  // type is the signature the three steps have in common.
  struct Case {
    void (*step)(const ado::ConnectionPtr&, int32_t, int32_t, const std::string&,
                 const std::string&);
    const char* target;
  };
  // Real table names in mixed case or with leading or trailing spaces, and empty or all-blank
  // names, must all be recognized and skipped.
  for (const Case& c :
       {Case{AddPeriodBalance, "t_Balance"}, Case{AddPeriodBalance, " T_BALANCE "},
        Case{AddPeriodBalance, ""}, Case{AddPeriodBalance, "   "},
        Case{AddPeriodQtyBalance, "t_quantityBalance"}, Case{AddPeriodQtyBalance, " "},
        Case{AddPeriodProfitAndLoss, "T_ProfitAndLoss  "}, Case{AddPeriodProfitAndLoss, ""}}) {
    // #NoSuchEntries does not exist, so any statement sent would fail. No throw therefore shows
    // the step returned before reaching the database. The streamed name identifies the failing
    // case.
    EXPECT_NO_THROW(c.step(ledger.cn, 2003, 5, "#NoSuchEntries", c.target))
        << "'" << c.target << "'";
  }
  // A virtual table is written: the missing entry table now makes the batch fail.
  ledger.Exec("select * into #V from t_balance where 1=0");
  // Control case: with a virtual target a batch does run. This shows the loop above did not pass
  // only because errors go unreported.
  EXPECT_THROW(AddPeriodBalance(ledger.cn, 2003, 5, "#NoSuchEntries", "#V"), automation::Error);
}

// Quantities in the unit group's base unit (quantity x coefficient), only on accounts kept in
// quantities, only for units of t_MeasureUnit and non-zero quantities; parents only when they
// are kept in quantities too.
TEST_F(PeriodAccumulationTest, QuantityUsesTheUnitCoefficient) {
  // 1002 (summary) and 1002.01 (detail) are in group 100 and kept in quantities (last argument).
  // 1003 is a detail account not kept in quantities.
  ledger.AddAccount(3, "1002", false, 100, true);
  ledger.AddAccount(4, "1002.01", true, 100, true);
  ledger.AddAccount(5, "1003", true, 100, false);
  // The coefficient converts a unit to the base unit, so 3 dozen become 3 x 12 = 36.
  ledger.Exec(
      "INSERT INTO t_MeasureUnit (FMeasureUnitID, FNumber, FName, FCoefficient) VALUES "
      "(1, 'pc', 'piece', 1), (2, 'dz', 'dozen', 12)");
  // Debit of 3 dozen: 36 base units.
  ledger.AddEntry(
      "#Entry", {.lAccountID = 4, .lDetailID = 0, .iDC = 1, .lMeasureUnitID = 2, .sQuantity = "3"});
  // Credit of 5.5 pieces: 5.5 base units, so the closing quantity is 36 - 5.5 = 30.5.
  ledger.AddEntry(
      "#Entry",
      {.lAccountID = 4, .lDetailID = 0, .iDC = 0, .lMeasureUnitID = 1, .sQuantity = "5.5"});
  // Unit 9 is not in t_MeasureUnit, so this 100 must be dropped.
  ledger.AddEntry(
      "#Entry",
      {.lAccountID = 4, .lDetailID = 0, .iDC = 1, .lMeasureUnitID = 9, .sQuantity = "100"});
  // Unit 0 is not in t_MeasureUnit either, so this 100 is dropped as well.
  ledger.AddEntry(
      "#Entry",
      {.lAccountID = 4, .lDetailID = 0, .iDC = 1, .lMeasureUnitID = 0, .sQuantity = "100"});
  // The unit is valid, but account 1003 is not kept in quantities, so the entry is dropped.
  ledger.AddEntry(
      "#Entry",
      {.lAccountID = 5, .lDetailID = 0, .iDC = 1, .lMeasureUnitID = 2, .sQuantity = "100"});
  // 1001.01 is not kept in quantities, and neither is its parent.
  ledger.AddEntry(
      "#Entry", {.lAccountID = 2, .lDetailID = 0, .iDC = 1, .lMeasureUnitID = 2, .sQuantity = "1"});
  // Virtual quantity table with t_QuantityBalance's columns and no rows.
  ledger.Exec("select * into #Q from t_QuantityBalance where 1=0");

  AddPeriodQtyBalance(ledger.cn, 2003, 2, "#Entry", "#Q");

  // Only account 4 and its parent 3 appear, each in currency 1 (the entries' currency here) and in
  // currency 0. Detail 0 gives no combination row. The opening is 0 because #Q was empty, and
  // year-to-date equals the period's movement.
  EXPECT_EQ(ledger.Text(
                "SELECT FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FBeginQty, FDebitQty, "
                "FCreditQty, FYtdDebitQty, FYtdCreditQty, FEndQty FROM #Q "
                "ORDER BY FAccountID, FDetailID, FCurrencyID"),
            "2003|2|3|0|0|0|36|5.5|36|5.5|30.5\n"
            "2003|2|3|0|1|0|36|5.5|36|5.5|30.5\n"
            "2003|2|4|0|0|0|36|5.5|36|5.5|30.5\n"
            "2003|2|4|0|1|0|36|5.5|36|5.5|30.5");
}

// Net movements of accounts in groups 400 to 600 only, without profit transfer vouchers,
// McLdgNoCal entries and entries of vouchers missing from t_Voucher.
TEST_F(PeriodAccumulationTest, ProfitAndLossLeavesOutTransfersMarkedEntriesAndOtherGroups) {
  // Groups 400 and 600 are the inclusive ends of the range. Groups 399 and 601 lie just outside,
  // so the 1000s booked on those accounts must not appear.
  ledger.AddAccount(10, "4001", true, 400);
  ledger.AddAccount(11, "6001", true, 600);
  ledger.AddAccount(12, "3999", true, 399);
  ledger.AddAccount(13, "6011", true, 601);
  // 5001 is a summary parent in group 500 over the detail account 5001.01.
  ledger.AddAccount(14, "5001", false, 500);
  ledger.AddAccount(15, "5001.01", true, 500);
  // Vouchers 1 and 2 exist in t_Voucher; the entry naming voucher 99 has none. IDENTITY_INSERT
  // lets the test choose the ids.
  ledger.Exec(
      "SET IDENTITY_INSERT t_Voucher ON "
      "INSERT INTO t_Voucher (FVoucherID, FDate, FYear, FPeriod, FGroupID, FNumber) VALUES "
      "(1, '2003-03-01', 2003, 3, 1, 1), (2, '2003-03-01', 2003, 3, 1, 2) "
      "SET IDENTITY_INSERT t_Voucher OFF");
  // Two credits on 4001 (iDC 0), 30 in all.
  const char* sAmounts[] = {"10", "20"};
  for (const char* sAmount : sAmounts) {
    ledger.AddEntry("#Entry",
                    {.lAccountID = 10, .iDC = 0, .sAmountFor = sAmount, .sAmount = sAmount});
  }
  // A debit of 5 base (4 in currency) nets account 10 to 5 - 30 = -25 base and 4 - 30 = -26 in
  // currency, as the currency 1 row shows. The currency 0 row holds -25 in both columns.
  ledger.AddEntry("#Entry", {.lAccountID = 10, .iDC = 1, .sAmountFor = "4", .sAmount = "5"});
  ledger.AddEntry("#Entry", {.lAccountID = 11, .iDC = 1, .sAmountFor = "7", .sAmount = "7"});
  // Currency 2 on the detail account: 3 in currency, 6 base. The parent 14 gets the same two rows.
  ledger.AddEntry(
      "#Entry", {.lAccountID = 15, .lCurrencyID = 2, .iDC = 1, .sAmountFor = "3", .sAmount = "6"});
  ledger.AddEntry("#Entry", {.lAccountID = 12, .iDC = 1, .sAmountFor = "1000", .sAmount = "1000"});
  ledger.AddEntry("#Entry", {.lAccountID = 13, .iDC = 1, .sAmountFor = "1000", .sAmount = "1000"});
  // Excluded by the McLdgNoCal mark, even though its account and voucher qualify.
  ledger.AddEntry(
      "#Entry",
      {.lAccountID = 10, .iDC = 1, .sAmountFor = "1000", .sAmount = "1000", .iMcLdgNoCal = 1});
  // Excluded as a profit transfer entry, although its voucher exists.
  ledger.AddEntry("#Entry", {.lVoucherID = 2,
                             .lAccountID = 10,
                             .iDC = 1,
                             .sAmountFor = "1000",
                             .sAmount = "1000",
                             .iTransferPL = 1});
  // Excluded because voucher 99 is not in t_Voucher.
  ledger.AddEntry(
      "#Entry",
      {.lVoucherID = 99, .lAccountID = 10, .iDC = 1, .sAmountFor = "1000", .sAmount = "1000"});
  ledger.Exec("select * into #P from t_ProfitAndLoss where 1=0");

  AddPeriodProfitAndLoss(ledger.cn, 2003, 3, "#Entry", "#P");

  // None of the 1000s appear. Year-to-date equals the period amount because #P started empty.
  EXPECT_EQ(
      ledger.Text("SELECT FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FAmountFor, FAmount, "
                  "FYtdAmountFor, FYtdAmount FROM #P ORDER BY FAccountID, FDetailID, FCurrencyID"),
      "2003|3|10|0|0|-25|-25|-25|-25\n"
      "2003|3|10|0|1|-26|-25|-26|-25\n"
      "2003|3|11|0|0|7|7|7|7\n"
      "2003|3|11|0|1|7|7|7|7\n"
      "2003|3|14|0|0|6|6|6|6\n"
      "2003|3|14|0|2|3|6|3|6\n"
      "2003|3|15|0|0|6|6|6|6\n"
      "2003|3|15|0|2|3|6|3|6");
}

// Builds the parameter dictionary CarryToNextPeriod reads: the three target table names under
// #Balance, #QtyBalance and #ProfitAndLoss, plus the source and next year and period. Tests then
// overwrite entries or add the ...From keys to vary the call.
KeyedDictionaryPtr CarryTables(int32_t lYear, int32_t lPeriod, int32_t lNextYear,
                               int32_t lNextPeriod) {
  KeyedDictionaryPtr pTables = std::make_shared<KeyedDictionary>();
  KeyedDictionary& tables = *pTables;
  tables.SetValue("#Balance", automation::Variant("#V"));
  tables.SetValue("#QtyBalance", automation::Variant("#Q"));
  tables.SetValue("#ProfitAndLoss", automation::Variant("#P"));
  tables.SetValue("lngYear", automation::Variant(lYear));
  tables.SetValue("lngPeriod", automation::Variant(lPeriod));
  tables.SetValue("lngNextYear", automation::Variant(lNextYear));
  tables.SetValue("lngNextPeriod", automation::Variant(lNextPeriod));
  return pTables;
}

// Fixture for the carry step. #V, #Q and #P hold the same rows in 2003/12 and 2003/14, so one
// setup serves both a carry within the year (12 to 13) and one across the year end (14 to 2004/1).
class CarryTest : public PeriodAccumulationTest {
 protected:
  void SetUp() override {
    PeriodAccumulationTest::SetUp();
    // Uses the fixture's own helper rather than SELECT INTO, so all three virtual tables exist.
    ledger.MakeVirtualTables("#V", "#Q", "#P");
    // Two rows of one key (as seeding leaves them) and another key, in 2003/12 and 2003/14.
    for (const char* sPeriod : {"12", "14"}) {
      const std::pair<const char*, std::string> year = {"FYear", "2003"};
      const std::pair<const char*, std::string> period = {"FPeriod", sPeriod};
      const std::pair<const char*, std::string> account = {"FAccountID", "2"};
      const std::pair<const char*, std::string> currency = {"FCurrencyID", "1"};
      // First row of key (2, 7, 1): closing 10, year-to-date debit 40 and credit 50.
      ledger.InsertRow("#V", {year,
                              period,
                              account,
                              {"FDetailID", "7"},
                              currency,
                              {"FBeginBalance", "1"},
                              {"FDebit", "2"},
                              {"FCredit", "3"},
                              {"FYtdDebit", "40"},
                              {"FYtdCredit", "50"},
                              {"FEndBalance", "10"},
                              {"FEndBalanceFor", "10"},
                              {"FYtdDebitFor", "40"}});
      // Second row of the same key. The carry must merge the two, so the carried opening is 10 + 5
      // = 15 and the year-to-date debit 40 + 5 = 45.
      ledger.InsertRow("#V", {year,
                              period,
                              account,
                              {"FDetailID", "7"},
                              currency,
                              {"FDebit", "5"},
                              {"FYtdDebit", "5"},
                              {"FEndBalance", "5"},
                              {"FEndBalanceFor", "5"},
                              {"FYtdDebitFor", "5"}});
      // Without FDetailID this row is the account total (2, 0, 1), which is carried separately.
      ledger.InsertRow("#V", {year,
                              period,
                              account,
                              currency,
                              {"FDebit", "1"},
                              {"FYtdDebit", "1"},
                              {"FEndBalance", "1"},
                              {"FEndBalanceFor", "1"},
                              {"FYtdDebitFor", "1"}});
      // The closing quantity 3 must become the next opening; year-to-date 6 and 4 go along within
      // the year.
      ledger.InsertRow("#Q", {year,
                              period,
                              account,
                              {"FDetailID", "7"},
                              currency,
                              {"FBeginQty", "1"},
                              {"FDebitQty", "2"},
                              {"FYtdDebitQty", "6"},
                              {"FYtdCreditQty", "4"},
                              {"FEndQty", "3"}});
      // FAmount 8 is period movement and must not be carried; FYtdAmount 80 is carried.
      ledger.InsertRow("#P", {year,
                              period,
                              account,
                              {"FDetailID", "7"},
                              currency,
                              {"FAmount", "8"},
                              {"FAmountFor", "8"},
                              {"FYtdAmount", "80"},
                              {"FYtdAmountFor", "80"}});
    }
  }
  // Selects the given columns of one year and period in key order, so each expected string below
  // reads one row per key.
  std::string Carried(const char* sTable, const char* sColumns, int32_t lYear, int32_t lPeriod) {
    return ledger.Text(std::string("SELECT ") + sColumns + " FROM " + sTable + " WHERE FYear = " +
                       std::to_string(lYear) + " AND FPeriod = " + std::to_string(lPeriod) +
                       " ORDER BY FAccountID, FDetailID, FCurrencyID");
  }
};

// Column lists shared by the carry tests. Their order fixes the order of values in each expected
// row.
constexpr const char* kCarriedBalance =
    "FAccountID, FDetailID, FBeginBalance, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBalance, FEndBalanceFor, "
    "FBeginBalanceFor, FYtdDebitFor, FFrameWorkID, FIsAdjustPeriod";
constexpr const char* kCarriedQuantity =
    "FAccountID, FBeginQty, FDebitQty, FYtdDebitQty, FYtdCreditQty, FEndQty";
constexpr const char* kCarriedProfitAndLoss =
    "FAccountID, FAmount, FAmountFor, FYtdAmount, FYtdAmountFor";

TEST_F(CarryTest, WithinAYearClosingBecomesOpeningAndYearToDateGoesAlong) {
  // Carries 2003/12 into 2003/13. No ...From keys are set, so the targets' own 2003/12 rows are
  // read.
  CarryToNextPeriod(ledger.cn, *CarryTables(2003, 12, 2003, 13));
  // Closing becomes opening (15, and 1 for the total row) and debit and credit start at 0.
  // Year-to-date is summed over the merged rows, and the foreign-currency closing also becomes
  // FBeginBalanceFor.
  EXPECT_EQ(Carried("#V", kCarriedBalance, 2003, 13),
            "2|0|1|0|0|1|0|1|1|1|1|0|0\n"
            "2|7|15|0|0|45|50|15|15|15|45|0|0");
  EXPECT_EQ(Carried("#Q", kCarriedQuantity, 2003, 13), "2|3|0|6|4|3");
  // The period amount restarts at 0 while the year-to-date 80 carries.
  EXPECT_EQ(Carried("#P", kCarriedProfitAndLoss, 2003, 13), "2|0|0|80|80");
  // The source period is left as it was.
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM #V WHERE FPeriod = 12"), "3");
}

TEST_F(CarryTest, IntoANewYearYearToDateStartsAgainAndProfitAndLossStays) {
  CarryToNextPeriod(ledger.cn, *CarryTables(2003, 14, 2004, 1));
  // Openings still come from closings (15 and 1), but every year-to-date column restarts at 0 in
  // 2004.
  EXPECT_EQ(Carried("#V", kCarriedBalance, 2004, 1),
            "2|0|1|0|0|0|0|1|1|1|0|0|0\n"
            "2|7|15|0|0|0|0|15|15|15|0|0|0");
  EXPECT_EQ(Carried("#Q", kCarriedQuantity, 2004, 1), "2|3|0|0|0|3");
  // Profit and loss is not carried into a new year at all, so there are no 2004 rows.
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM #P WHERE FYear = 2004"), "0");
}

// Sources other than the targets (the real tables when seeding); targets naming a real table or
// nothing are left out, and the real tables are never written.
TEST_F(CarryTest, ReadsFromSourcesAndNeverWritesRealTables) {
  // Real-table rows of 2003/3, the source when seeding the virtual tables.
  ledger.Exec(
      "INSERT INTO t_Balance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FEndBalance, FYtdDebit) "
      "VALUES (2003, 3, 2, 0, 1, 70, 90)");
  ledger.Exec(
      "INSERT INTO t_QuantityBalance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FEndQty) "
      "VALUES (2003, 3, 2, 0, 1, 4)");
  ledger.Exec(
      "INSERT INTO t_ProfitAndLoss (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FYtdAmount) "
      "VALUES (2003, 3, 2, 0, 1, 12)");
  // The ...From keys override where each carry reads, while the targets stay #V, #Q and #P. The
  // mixed-case t_quantityBalance is accepted as a source.
  KeyedDictionaryPtr seed = CarryTables(2003, 3, 2003, 4);
  seed->SetValue("#BalanceFrom", automation::Variant("t_Balance"));
  seed->SetValue("#QtyBalanceFrom", automation::Variant("t_quantityBalance"));
  seed->SetValue("#ProfitAndLossFrom", automation::Variant("t_ProfitAndLoss"));
  CarryToNextPeriod(ledger.cn, *seed);
  // Seeded from t_Balance: the closing 70 becomes both opening and closing, and the year-to-date
  // debit 90 carries within 2003.
  EXPECT_EQ(Carried("#V", "FAccountID, FBeginBalance, FYtdDebit, FEndBalance", 2003, 4),
            "2|70|90|70");
  EXPECT_EQ(Carried("#Q", "FAccountID, FBeginQty, FEndQty", 2003, 4), "2|4|4");
  // The period amount is 0 and the year-to-date 12 is carried.
  EXPECT_EQ(Carried("#P", "FAccountID, FAmount, FYtdAmount", 2003, 4), "2|0|12");

  // Row counts of the real tables before the two carries that name them as targets.
  const std::string sRealBefore = ledger.Text("SELECT COUNT(*) FROM t_Balance") + "/" +
                                  ledger.Text("SELECT COUNT(*) FROM t_QuantityBalance") + "/" +
                                  ledger.Text("SELECT COUNT(*) FROM t_ProfitAndLoss");
  // Targets naming the real tables, with spaces or in another case, must all be skipped.
  KeyedDictionaryPtr real = CarryTables(2003, 3, 2003, 5);
  real->SetValue("#Balance", automation::Variant(" T_BALANCE"));
  real->SetValue("#QtyBalance", automation::Variant("t_quantityBalance "));
  real->SetValue("#ProfitAndLoss", automation::Variant("t_profitandloss"));
  CarryToNextPeriod(ledger.cn, *real);
  // Empty and blank targets must be skipped too, without error.
  KeyedDictionaryPtr blank = CarryTables(2003, 3, 2003, 5);
  blank->SetValue("#Balance", automation::Variant(""));
  blank->SetValue("#QtyBalance", automation::Variant("  "));
  blank->SetValue("#ProfitAndLoss", automation::Variant(""));
  CarryToNextPeriod(ledger.cn, *blank);
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM t_Balance") + "/" +
                ledger.Text("SELECT COUNT(*) FROM t_QuantityBalance") + "/" +
                ledger.Text("SELECT COUNT(*) FROM t_ProfitAndLoss"),
            sRealBefore);
  // A second check that no 2003/5 row reached t_Balance, beyond the unchanged counts.
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM t_Balance WHERE FPeriod = 5"), "0");

  // One real and one virtual target: only the virtual one is written.
  KeyedDictionaryPtr mixed = CarryTables(2003, 12, 2003, 13);
  mixed->SetValue("#Balance", automation::Variant("t_Balance"));
  // Each table is decided on its own: the real #Balance target is skipped while #Q and #P are
  // still carried.
  CarryToNextPeriod(ledger.cn, *mixed);
  // #V holds 2003/12 rows from setup, so a zero count here shows the balance carry was skipped
  // rather than empty.
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM #V WHERE FPeriod = 13"), "0");
  EXPECT_EQ(Carried("#Q", "FAccountID, FEndQty", 2003, 13), "2|3");
}

// ---------------------------------------------------------------------------------------------
// Oracle: generated entries over several periods across a year end, accumulated and carried
// period by period as the virtual post does, against one GROUP BY over all entries per key and
// period (a key's closing balance is the sum of everything up to the period, its year-to-date
// values the sum of the year up to the period).
// ---------------------------------------------------------------------------------------------

struct Period {
  int32_t lYear;
  int32_t lPeriod;
};
// Seven periods from 2003/11 to 2004/3, with periods 13 and 14 after 12. Carries therefore run
// both within 2003 and across the year end into 2004.
const Period kPeriods[] = {{2003, 11}, {2003, 12}, {2003, 13}, {2003, 14},
                           {2004, 1},  {2004, 2},  {2004, 3}};

// The levels of every entry: its own key (detail rows only), the account total, every summary
// parent, and each of these again in currency 0 with base amounts. {filter} restricts the
// entries (profit-and-loss and quantity rules), {parents} the parent accounts.
std::string Levels(const std::string& sEntries, const std::string& sParents) {
  // Selects, per entry, the year and period and a sortable FOrder (year x 100 + period: 2003/14
  // gives 200314, below 200401 for 2004/1). It also splits debit and credit by FDC (1 debit, 0
  // credit) for base amount, currency amount and quantity. Each caller appends the key columns.
  const std::string sBase =
      "SELECT e.FYear, e.FPeriod, e.FYear * 100 + e.FPeriod AS FOrder, e.FCurrencyID, "
      "CASE WHEN e.FDC = 1 THEN e.FAmount ELSE 0 END AS FDr, "
      "CASE WHEN e.FDC = 0 THEN e.FAmount ELSE 0 END AS FCr, "
      "CASE WHEN e.FDC = 1 THEN e.FAmountFor ELSE 0 END AS FDrFor, "
      "CASE WHEN e.FDC = 0 THEN e.FAmountFor ELSE 0 END AS FCrFor, "
      "CASE WHEN e.FDC = 1 THEN e.FQty ELSE 0 END AS FDrQty, "
      "CASE WHEN e.FDC = 0 THEN e.FQty ELSE 0 END AS FCrQty, ";
  // Three levels joined by UNION ALL. They are the entry's own combination when FDetailID is
  // non-zero, the account total with detail 0, and each parent whose number is the entry's account
  // number followed by '.' (1001 for 1001.01), restricted by sParents. UNION ALL keeps equal rows,
  // so each entry counts once per level.
  const std::string sKeys =
      "SELECT FYear, FPeriod, FOrder, FAccountID, FDetailID, FCurrencyID, FDr, FCr, FDrFor, FCrFor, FDrQty, FCrQty "
      "FROM (" +
      sBase + "e.FAccountID, e.FDetailID FROM " + sEntries +
      " e WHERE e.FDetailID <> 0 UNION ALL " + sBase + "e.FAccountID, 0 FROM " + sEntries +
      " e UNION ALL " + sBase + "ap.FAccountID, 0 FROM " + sEntries +
      " e INNER JOIN t_Account a ON a.FAccountID = e.FAccountID INNER JOIN t_Account ap ON a.FNumber LIKE "
      "ap.FNumber + '.%' WHERE " +
      sParents + ") k";
  // The same rows again under currency 0, with the base amounts put into the currency-amount
  // columns, as the steps fill the all-currency rows.
  return "SELECT * FROM (" + sKeys +
         ") c UNION ALL SELECT FYear, FPeriod, FOrder, FAccountID, FDetailID, 0, FDr, FCr, FDr, FCr, FDrQty, FCrQty "
         "FROM (" +
         sKeys + ") z";
}

// Per period of #Periods and key: sums over the levels of the entries up to that period.
std::string Oracle(const std::string& sLevels, const std::string& sColumns,
                   const std::string& sScope) {
  // Gives one row per listed period and key. sScope decides which level rows join a period (so far
  // all those up to it), and sColumns sums them conditionally on FOrder and FYear. A key appears
  // in every period from its first entry on, matching the rows the carries produce.
  return "SELECT pr.FYear, pr.FPeriod, l.FAccountID, l.FDetailID, l.FCurrencyID, " + sColumns +
         " FROM #Periods pr INNER JOIN (" + sLevels + ") l ON " + sScope +
         " GROUP BY pr.FYear, pr.FPeriod, l.FAccountID, l.FDetailID, l.FCurrencyID "
         "ORDER BY pr.FYear, pr.FPeriod, l.FAccountID, l.FDetailID, l.FCurrencyID";
}

TEST_F(PeriodAccumulationTest, OraclePeriodByPeriodEqualsOneGroupByOverAllEntries) {
  // 1001 > 1001.01, 1001.02 (kept in quantities, as is 1001); 5001 > 5001.01 (group 500);
  // 6001 (group 600); 2201 (group 200).
  ledger.Exec("UPDATE t_Account SET FQuantities = 1");
  ledger.AddAccount(3, "1001.02", true, 100, true);
  ledger.AddAccount(4, "5001", false, 500);
  ledger.AddAccount(5, "5001.01", true, 500);
  ledger.AddAccount(6, "6001", true, 600);
  ledger.AddAccount(7, "2201", true, 200);
  ledger.Exec(
      "INSERT INTO t_MeasureUnit (FMeasureUnitID, FNumber, FName, FCoefficient) VALUES "
      "(1, 'pc', 'piece', 1), (2, 'bx', 'box', 2.5)");
  // #All holds every generated entry; each period's share is copied into #Entry in turn.
  ledger.MakeEntryTable("#All");
  // Lets the loop give the vouchers chosen ids 1, 2, ... matching the entries' lVoucherID.
  ledger.Exec("SET IDENTITY_INSERT t_Voucher ON");
  // A fixed seed gives the same entries on every run, so a failure reproduces.
  std::mt19937 random(20030401);
  // 1001.01 and 5001.01 keep an item class (combinations 11 and 12), the others none.
  const int32_t accounts[] = {2, 3, 5, 6, 7};
  // Counts vouchers across all periods so ids stay unique: 7 periods x 6 vouchers = 42 vouchers,
  // with 3 entries each.
  int32_t lVoucherID = 0;
  for (const Period& period : kPeriods) {
    for (int32_t v = 0; v < 6; ++v) {
      ++lVoucherID;
      // About one voucher in five is a profit transfer, marked both on the voucher (FInternalInd)
      // and on each of its entries.
      const bool bTransfer = random() % 5 == 0;
      ledger.Exec(
          "INSERT INTO t_Voucher (FVoucherID, FDate, FYear, FPeriod, FGroupID, FNumber, FInternalInd) VALUES (" +
          std::to_string(lVoucherID) + ", '2003-01-01', " + std::to_string(period.lYear) + ", " +
          std::to_string(period.lPeriod) + ", 1, " + std::to_string(lVoucherID) + ", " +
          (bTransfer ? "'TransferPL'" : "NULL") + ")");
      for (int32_t n = 0; n < 3; ++n) {
        // Base amount of up to five digits plus a decimal part, and a currency amount ending in
        // .25. The quantity runs from 0 to 39, and 0 must be left out of the quantity table.
        const std::string sAmount =
            std::to_string(random() % 100000) + "." + std::to_string(random() % 100);
        const std::string sAmountFor = std::to_string(random() % 1000) + ".25";
        const std::string sQuantity = std::to_string(random() % 40);
        // Accounts 2, 3 and 5 are detail accounts under 1001, 1001 and 5001; accounts 6 and 7 have
        // no parent.
        const int32_t lAccountID = accounts[random() % 5];
        // Only 1001.01 and 5001.01 get a combination (11 or 12). The other accounts book on detail
        // 0 and so have no combination rows.
        const int32_t lDetailID =
            lAccountID == 2 || lAccountID == 5 ? 11 + static_cast<int32_t>(random() % 2) : 0;
        // Measure unit 0, 1 or 2, where 0 is not in t_MeasureUnit. About one entry in six carries
        // McLdgNoCal.
        ledger.AddEntry("#All", {.lVoucherID = lVoucherID,
                                 .lAccountID = lAccountID,
                                 .lDetailID = lDetailID,
                                 .lCurrencyID = 1 + static_cast<int32_t>(random() % 2),
                                 .iDC = static_cast<int32_t>(random() % 2),
                                 .sAmountFor = sAmountFor.c_str(),
                                 .sAmount = sAmount.c_str(),
                                 .lMeasureUnitID = static_cast<int32_t>(random() % 3),
                                 .sQuantity = sQuantity.c_str(),
                                 .iMcLdgNoCal = random() % 6 == 0 ? 1 : 0,
                                 .iTransferPL = bTransfer ? 1 : 0,
                                 .lYear = period.lYear,
                                 .lPeriod = period.lPeriod});
      }
    }
  }
  ledger.Exec("SET IDENTITY_INSERT t_Voucher OFF");
  // An entry of a voucher that t_Voucher lacks (an adjusting voucher) moves balances only.
  ledger.AddEntry("#All", {.lVoucherID = 999,
                           .lAccountID = 5,
                           .lDetailID = 11,
                           .iDC = 1,
                           .sAmountFor = "1",
                           .sAmount = "1",
                           .lYear = 2003,
                           .lPeriod = 13});

  // Period by period, as the virtual post runs the steps.
  ledger.MakeVirtualTables("#V", "#Q", "#P");
  for (size_t i = 0; i < std::size(kPeriods); ++i) {
    const Period& period = kPeriods[i];
    const std::string sWhere = " WHERE FYear = " + std::to_string(period.lYear) +
                               " AND FPeriod = " + std::to_string(period.lPeriod);
    // Only this period's entries are in #Entry when the steps run.
    ledger.Exec("INSERT INTO #Entry SELECT * FROM #All" + sWhere);
    // Each add step adds into the rows carried from the previous period.
    AddPeriodBalance(ledger.cn, period.lYear, period.lPeriod, "#Entry", "#V");
    AddPeriodQtyBalance(ledger.cn, period.lYear, period.lPeriod, "#Entry", "#Q");
    AddPeriodProfitAndLoss(ledger.cn, period.lYear, period.lPeriod, "#Entry", "#P");
    // Carrying after the adds puts the period's movement into its closing values. Carrying before
    // the next period's adds means those adds find the carried opening rows. The last period has
    // no next one.
    if (i + 1 < std::size(kPeriods)) {
      CarryToNextPeriod(ledger.cn, *CarryTables(period.lYear, period.lPeriod, kPeriods[i + 1].lYear,
                                                kPeriods[i + 1].lPeriod));
    }
    // Empties #Entry so the next period's steps do not add these entries again.
    ledger.Exec("TRUNCATE TABLE #Entry");
  }

  // Periods for the oracle, with the same FOrder that Levels computes.
  ledger.Exec("CREATE TABLE #Periods (FYear int, FPeriod int, FOrder int)");
  for (const Period& period : kPeriods) {
    ledger.Exec("INSERT INTO #Periods VALUES (" + std::to_string(period.lYear) + ", " +
                std::to_string(period.lPeriod) + ", " +
                std::to_string(period.lYear * 100 + period.lPeriod) + ")");
  }
  // All entries for the balance oracle, with quantity forced to 0 so only amounts count.
  const std::string sBalanceEntries =
      "(SELECT FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FDC, FAmount, FAmountFor, 0 AS FQty FROM #All)";
  // Opening sums all entries before the period, across years; debit and credit cover this period
  // only. Year-to-date covers the same year up to the period, and closing covers everything up to
  // it. The columns follow the order of sBalanceVirtual.
  const std::string sBalanceOracle =
      Oracle(Levels(sBalanceEntries, "ap.FDetail = 0"),
             "SUM(CASE WHEN l.FOrder < pr.FOrder THEN l.FDr - l.FCr ELSE 0 END), "
             "SUM(CASE WHEN l.FOrder = pr.FOrder THEN l.FDr ELSE 0 END), "
             "SUM(CASE WHEN l.FOrder = pr.FOrder THEN l.FCr ELSE 0 END), "
             "SUM(CASE WHEN l.FYear = pr.FYear THEN l.FDr ELSE 0 END), "
             "SUM(CASE WHEN l.FYear = pr.FYear THEN l.FCr ELSE 0 END), SUM(l.FDr - l.FCr), "
             "SUM(CASE WHEN l.FYear = pr.FYear THEN l.FDrFor ELSE 0 END), SUM(l.FDrFor - l.FCrFor)",
             "l.FOrder <= pr.FOrder");
  // Sums per key because a virtual table may hold more than one row per key, as CarryTest seeds
  // them. The sum is what must equal the oracle.
  const std::string sBalanceVirtual =
      "SELECT FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, SUM(FBeginBalance), SUM(FDebit), SUM(FCredit), "
      "SUM(FYtdDebit), SUM(FYtdCredit), SUM(FEndBalance), SUM(FYtdDebitFor), SUM(FEndBalanceFor) FROM #V "
      "GROUP BY FYear, FPeriod, FAccountID, FDetailID, FCurrencyID "
      "ORDER BY FYear, FPeriod, FAccountID, FDetailID, FCurrencyID";
  const std::string sExpectedBalance = ledger.Text(sBalanceOracle);
  // Requires a large comparison, so an empty or near-empty result cannot pass.
  EXPECT_GT(std::count(sExpectedBalance.begin(), sExpectedBalance.end(), '\n'), 100);
  EXPECT_EQ(ledger.Text(sBalanceVirtual), sExpectedBalance);

  // Quantity entries in base units (quantity x coefficient), only for units in t_MeasureUnit,
  // accounts kept in quantities and non-zero quantities. Parents count only when they are kept in
  // quantities too.
  const std::string sQuantityEntries =
      "(SELECT e.FYear, e.FPeriod, e.FAccountID, e.FDetailID, e.FCurrencyID, e.FDC, 0 AS FAmount, 0 AS FAmountFor, "
      "e.FQuantity * u.FCoefficient AS FQty FROM #All e INNER JOIN t_MeasureUnit u ON u.FMeasureUnitID = "
      "e.FMeasureUnitID INNER JOIN t_Account a ON a.FAccountID = e.FAccountID WHERE a.FQuantities = 1 AND "
      "e.FQuantity <> 0)";
  EXPECT_EQ(
      ledger.Text(
          "SELECT FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, SUM(FBeginQty), "
          "SUM(FDebitQty), SUM(FCreditQty), SUM(FYtdDebitQty), SUM(FYtdCreditQty), SUM(FEndQty) FROM #Q "
          "GROUP BY FYear, FPeriod, FAccountID, FDetailID, FCurrencyID "
          "ORDER BY FYear, FPeriod, FAccountID, FDetailID, FCurrencyID"),
      ledger.Text(Oracle(Levels(sQuantityEntries, "ap.FDetail = 0 AND ap.FQuantities = 1"),
                         "SUM(CASE WHEN l.FOrder < pr.FOrder THEN l.FDrQty - l.FCrQty ELSE 0 END), "
                         "SUM(CASE WHEN l.FOrder = pr.FOrder THEN l.FDrQty ELSE 0 END), "
                         "SUM(CASE WHEN l.FOrder = pr.FOrder THEN l.FCrQty ELSE 0 END), "
                         "SUM(CASE WHEN l.FYear = pr.FYear THEN l.FDrQty ELSE 0 END), "
                         "SUM(CASE WHEN l.FYear = pr.FYear THEN l.FCrQty ELSE 0 END), "
                         "SUM(l.FDrQty - l.FCrQty)",
                         "l.FOrder <= pr.FOrder")));

  // Profit entries: only those whose voucher is in t_Voucher (so voucher 999 drops out), without
  // McLdgNoCal or TransferPL marks, on accounts of groups 400 to 600.
  const std::string sProfitEntries =
      "(SELECT e.FYear, e.FPeriod, e.FAccountID, e.FDetailID, e.FCurrencyID, e.FDC, e.FAmount, e.FAmountFor, 0 AS FQty "
      "FROM #All e INNER JOIN t_Voucher v ON v.FVoucherID = e.FVoucherID INNER JOIN t_Account a ON a.FAccountID = "
      "e.FAccountID WHERE e.McLdgNoCal = 0 AND e.TransferPL = 0 AND a.FGroupID BETWEEN 400 AND 600)";
  // Profit rows have no opening. Period amounts are this period's net and year-to-date sums only
  // the same year, so 2003 keys are absent in 2004 unless they move again.
  EXPECT_EQ(
      ledger.Text("SELECT FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, SUM(FAmount), "
                  "SUM(FAmountFor), SUM(FYtdAmount), SUM(FYtdAmountFor) FROM #P "
                  "GROUP BY FYear, FPeriod, FAccountID, FDetailID, FCurrencyID "
                  "ORDER BY FYear, FPeriod, FAccountID, FDetailID, FCurrencyID"),
      ledger.Text(Oracle(Levels(sProfitEntries, "ap.FDetail = 0"),
                         "SUM(CASE WHEN l.FOrder = pr.FOrder THEN l.FDr - l.FCr ELSE 0 END), "
                         "SUM(CASE WHEN l.FOrder = pr.FOrder THEN l.FDrFor - l.FCrFor ELSE 0 END), "
                         "SUM(l.FDr - l.FCr), SUM(l.FDrFor - l.FCrFor)",
                         "l.FOrder <= pr.FOrder AND l.FYear = pr.FYear")));
}

}  // namespace
}  // namespace opvgl::posting
