// The journal text runs on the engine over a small ledger and returns the expected vouchers.
#include "ledger_utils/journal_query.h"

#include <set>

#include "../support/fake_security.h"
#include "ledger_fixture.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "services/messages.h"

namespace opvgl::testing {
namespace {

using automation::Variant;

using testsupport::FakeSecurity;

struct Result {
  std::set<int32_t> vouchers;
  int32_t rows = 0;
};

class JournalQueryTest : public LedgerTest {
 protected:
  void SetUp() override {
    FakeSecurity::granted = std::set<int32_t>{8};
    FakeSecurity::expectedProc = "OPVGL.VoucherInfo.GetJournal";
    gl_.Exec("INSERT INTO t_User (FUserID, FName, FType) VALUES (20, 'Ann', 0), (21, 'Bob', 0), (22, 'Cid', 0), "
             "(5, 'Clerks', 1)");
    gl_.Exec("INSERT INTO t_Group (FGroupID, FUserID) VALUES (5, 20), (5, 21), (0, 22)");
    gl_.Exec("INSERT INTO t_Account (FAccountID, FNumber, FName, FIsCash, FIsBank, FDelete) VALUES "
             "(1, '1001', 'Cash', 1, 0, 0), (2, '6001', 'Sales', 0, 0, 0), (3, '1002', 'Bank', 0, 1, 1), "
             "(4, '2202', 'Payables', 0, 0, 0)");
    gl_.Exec("INSERT INTO t_Currency (FCurrencyID, FNumber, FName) VALUES (2, 'USD', 'Dollar')");
    gl_.Exec("SET IDENTITY_INSERT t_Voucher ON "
             "INSERT INTO t_Voucher (FVoucherID, FDate, FYear, FPeriod, FGroupID, FNumber, FPreparerID) VALUES "
             "(1, '2026-01-05', 2026, 1, 1, 1, 20), (2, '2026-02-05', 2026, 2, 1, 2, 21), "
             "(3, '2026-03-05', 2026, 3, 1, 3, 22) "
             "SET IDENTITY_INSERT t_Voucher OFF");
    gl_.Exec("INSERT INTO t_VoucherAdjust (FVoucherID, FDate, FYear, FPeriod, FGroupID, FNumber, FPreparerID) VALUES "
             "(4, '2026-12-31', 2026, 13, 1, 1, 20)");
    gl_.Exec("INSERT INTO t_VoucherBlankout (FVoucherID, FDate, FYear, FPeriod, FGroupID, FNumber, FPreparerID) VALUES "
             "(5, '2026-02-06', 2026, 2, 1, 4, 20), (6, '2026-12-31', 2026, 13, 1, 2, 22)");
    gl_.Exec("INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FCurrencyID, FDC, FAmount, FCashFlowItem, FTransNo) VALUES "
             "(1, 0, 1, 1, 1, 100, 1, NULL), (1, 1, 2, 1, 0, 100, 0, NULL), "
             "(2, 0, 4, 2, 1, 50, 0, 'T1'), (2, 1, 2, 1, 0, 50, 0, NULL), "
             "(3, 0, 3, 1, 1, 10, 0, NULL), (3, 1, 2, 1, 0, 10, 0, NULL), "
             "(4, 0, 1, 1, 1, 5, 0, NULL), (4, 1, 2, 1, 0, 5, 0, NULL), "
             "(5, 0, 1, 1, 1, 1, 0, NULL), (6, 0, 2, 1, 0, 2, 0, NULL)");
    UseDsn(DsnOf(20, "CHS"));
  }

  // Runs the built text ordered by the completed order list.
  Result Run(const KeyedDictionaryPtr& pOptions, int32_t lMode) {
    std::string sOrder;
    const std::string sSQL = BuildJournalSQL(dataSource_, pOptions, lMode, "", "CHS", &sOrder);
    const bool bCount = lMode & kJournalCount;
    const bool bOrdered = !bCount && !(lMode & kJournalDistinctIDs) && !(lMode & kJournalPlaceholders);
    ado::RecordsetPtr pRows = gl_.Open()->Execute(sSQL + (bOrdered ? " ORDER BY " + sOrder : ""));
    Result result;
    for (; !pRows->Eof(); pRows->MoveNext()) {
      ++result.rows;
      if (bCount) result.rows = pRows->Value(0).ToLong();
      if (!bCount) result.vouchers.insert(pRows->Value("FVoucherID").ToLong());
    }
    return result;
  }

  static KeyedDictionaryPtr Options(std::initializer_list<std::pair<const char*, Variant>> entries) {
    auto pOptions = std::make_shared<KeyedDictionary>();
    for (const auto& [sKey, vValue] : entries) pOptions->SetValue(sKey, vValue);
    return pOptions;
  }

  testsupport::ScopedFakeSecurity security_;
};

TEST_F(JournalQueryTest, OptionAndModeCombinationsReturnTheirVouchers) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, Variant>> options;
    int32_t mode;
    std::set<int32_t> vouchers;
    int32_t rows;
  };
  const Case cases[] = {
      {"ordinary_and_blanked_out_of_normal_periods", {}, 0, {1, 2, 3, 5}, 7},
      {"adjusting_source", {{"bAdjustVoucher", Variant(true)}}, 0, {4, 6}, 3},
      {"union_source", {{"bAdjustUnion", Variant(true)}}, 0, {1, 2, 3, 4, 5, 6}, 10},
      {"union_wins_over_adjusting", {{"bAdjustUnion", Variant(true)}, {"bAdjustVoucher", Variant(true)}}, 0,
       {1, 2, 3, 4, 5, 6}, 10},
      {"budget_marker_without_hook_table", {{"SQLFilter", Variant("bv.FVoucherID = 1")}}, 0, {1, 2, 3, 5}, 7},
      {"cash_flow_entries", {{"SQLFilterDetail", Variant("e.FCashFlowItem = 1")}}, 0, {1}, 2},
      {"no_cash_flow_entries", {{"SQLFilterDetail", Variant("e.FCashFlowItem = 0")}}, 0, {2, 3, 5}, 5},
      {"cash_accounts_entries_only", {{"SQLFilterDetail", Variant("a.FIsCashFlow = 1")}}, 0, {1, 3, 5}, 3},
      {"cash_accounts_whole_vouchers", {{"SQLFilterDetail", Variant("a.FIsCashFlow = 1")}}, 1, {1, 3, 5}, 5},
      {"non_cash_accounts", {{"SQLFilterDetail", Variant("a.FIsCashFlow = 0")}}, 0, {1, 2, 3}, 4},
      {"whole_voucher_of_a_matching_entry", {{"SQLFilterDetail", Variant("e.FAmount = 100 and e.FDC = 1")}}, 1, {1}, 2},
      {"matching_entry_only", {{"SQLFilterDetail", Variant("e.FAmount = 100 and e.FDC = 1")}}, 0, {1}, 1},
      {"without_foreign_currency_vouchers", {{"SQLFilterDetail1", Variant("e.FDC = 1")}}, 1 | 4, {1, 3, 5}, 5},
      {"foreign_currency_entries", {}, 1 | 8, {2}, 2},
      {"deleted_accounts_left_out", {{"ViewDisable", Variant("1")}}, 0, {1, 2, 3, 5}, 6},
      {"voucher_filter_and_date", {{"SQLFilter", Variant("v.FPeriod >= 2")}, {"FDate", Variant("v.FPeriod <= 2")}}, 0,
       {2, 5}, 3},
      {"entries_without_transaction_number", {{"SQLFilter", Variant("e.FTransNo Is Null")}}, 0, {1, 2, 3, 5}, 6},
      // The whole-voucher form leaves out every voucher that has a transaction number.
      {"vouchers_without_transaction_number",
       {{"SQLFilter", Variant("e.FTransNo Is Null")}, {"SQLFilterDetail1", Variant("e.FAmount > 0")}}, 1, {1, 3, 5}, 5},
      {"not_null_transaction_number",
       {{"SQLFilter", Variant("Not e.FTransNo Is Null")}, {"SQLFilterDetail1", Variant("e.FAmount > 0")}}, 1, {2}, 2},
      {"count", {}, 128, {}, 7},
      {"count_before_distinct", {}, 128 | 64, {}, 7},
      {"distinct_ids", {}, 64, {1, 2, 3, 5}, 4},
      {"type_form", {{"lngType", Variant(int32_t{2})}, {"SQLFilter", Variant("e.FCurrencyID = 2")}}, 0, {2}, 1},
      {"type_form_whole_voucher", {{"lngType", Variant(int32_t{2})}, {"SQLFilter", Variant("e.FCurrencyID = 2")}},
       1, {2}, 2},
      {"type_form_count", {{"lngType", Variant(int32_t{2})}}, 128, {}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pOptions = std::make_shared<KeyedDictionary>();
    for (const auto& [sKey, vValue] : c.options) pOptions->SetValue(sKey, vValue);
    const Result result = Run(pOptions, c.mode);
    EXPECT_EQ(result.vouchers, c.vouchers);
    EXPECT_EQ(result.rows, c.rows);
  }
}

TEST_F(JournalQueryTest, BudgetHookMarkersReadTheHookTableWhenItExists) {
  gl_.Exec("CREATE TABLE t_MgBudVchHook (FVoucherID int NOT NULL)");
  gl_.Exec("INSERT INTO t_MgBudVchHook VALUES (2)");
  EXPECT_EQ(Run(Options({{"SQLFilter", Variant("bv.FVoucherID = 1")}}), 0).vouchers, (std::set<int32_t>{2}));
  EXPECT_EQ(Run(Options({{"SQLFilter", Variant("bv.FVoucherID = 0")}}), 0).vouchers, (std::set<int32_t>{1, 3, 5}));
}

TEST_F(JournalQueryTest, UsersSeeWhatTheSecurityServiceGrants) {
  struct Case {
    std::set<int32_t> granted;
    std::set<int32_t> vouchers;
  };
  const Case cases[] = {
      {{8}, {1, 2, 3, 5}},
      {{16}, {1, 2, 5}},  // prepared by members of group 5; group 0 does not count
      {{}, {1, 5}},       // only the user's own
  };
  for (const Case& c : cases) {
    FakeSecurity::granted = c.granted;
    EXPECT_EQ(Run(nullptr, 0).vouchers, c.vouchers);
    EXPECT_EQ(Run(Options({{"SQLFilter", Variant("v.FPeriod = 1")}}), 0).vouchers,
              c.vouchers.count(1) ? std::set<int32_t>{1} : std::set<int32_t>{});
  }
  // A member of group 0 only sees nothing with mask 16, not even the vouchers of its own.
  UseDsn(DsnOf(22, "CHS"));
  FakeSecurity::granted = std::set<int32_t>{16};
  EXPECT_TRUE(Run(nullptr, 0).vouchers.empty());
}

TEST_F(JournalQueryTest, UnionSourceMarksBlankedOutAndAdjustingVouchers) {
  std::string sOrder;
  const std::string sSQL = BuildJournalSQL(dataSource_, Options({{"bAdjustUnion", Variant(true)}}), 0, "", "CHS", &sOrder);
  ado::RecordsetPtr pRows = gl_.Open()->Execute(
      "SELECT DISTINCT FVoucherID, FBlankOutFlag, FVoucherAdjust, FPreparer, FNumber FROM (" + sSQL + ") j ORDER BY FVoucherID");
  std::string sText;
  for (; !pRows->Eof(); pRows->MoveNext()) {
    for (int32_t i = 0; i < pRows->FieldCount(); ++i) sText += pRows->Value(i).ToString() + " ";
    sText += "/";
  }
  EXPECT_EQ(sText, "1 0 0 Ann 1 /2 0 0 Bob 2 /3 0 0 Cid 3 /4 0 1 Ann 1 /5 1 0 Ann 4 /6 1 1 Cid 2 /");
}

TEST_F(JournalQueryTest, PlaceholderColumnsAndTheOrderList) {
  std::string sOrder = "v.FNumber";
  const std::string sSQL =
      BuildJournalSQL(dataSource_, Options({{"bAdjustVoucher", Variant(true)}}), 32, "#Journal", "CHS", &sOrder);
  EXPECT_EQ(sOrder, "FNumber,FYear,FPeriod,FVoucherID,FEntryID");
  ado::ConnectionPtr pConnection = gl_.Open();
  pConnection->Execute(sSQL);
  ado::RecordsetPtr pRows = pConnection->Execute("SELECT * FROM #Journal ORDER BY " + sOrder);
  EXPECT_EQ(pRows->RecordCount(), 3);
  EXPECT_EQ(pRows->Value("PrimaryIndex").ToLong(), 0);
  EXPECT_EQ(pRows->Value("FAccountName").ToString(), "");
  EXPECT_EQ(pRows->Value("FVoucherID").ToLong(), 4);

  sOrder = "v.FYear DESC";
  BuildJournalSQL(dataSource_, Options({{"bAdjustVoucher", Variant(true)}}), 0, "", "CHS", &sOrder);
  EXPECT_EQ(sOrder, "v.FYear DESC,FPeriod,v.FVoucherID,e.FEntryID");
  sOrder.clear();
  BuildJournalSQL(dataSource_, nullptr, 0, "", "CHS", &sOrder);
  EXPECT_EQ(sOrder, "v.FDate,v.FVoucherID,e.FEntryID");
}

TEST(JoinConditionsTest, JoinsWithAndOnlyWhenBothHoldText) {
  EXPECT_EQ(JoinConditions("", "  b = 1 "), "  b = 1 ");
  EXPECT_EQ(JoinConditions("   ", "b"), "b");
  EXPECT_EQ(JoinConditions("a = 1", "  "), "a = 1");
  EXPECT_EQ(JoinConditions("a = 1", "b = 2"), "a = 1 AND b = 2");
}

}  // namespace
}  // namespace opvgl::testing
