#include "posting/adjust_periods.h"

#include <string>
#include <utility>

#include "posting/post_context.h"

namespace opvgl::posting {
namespace {

constexpr const char* kCrLf = "\r\n";

// The NOT EXISTS clause of an opening insert: the target has no row of the key for (Y, P).
std::string TargetLacksRow(const std::string& sTarget, const std::string& sYear,
                           const std::string& sPeriod) {
  return std::string(" And NOT EXISTS ") + kCrLf + " (" + kCrLf + "     SELECT 1 FROM " + sTarget +
         " b " + kCrLf +
         "     WHERE b.FAccountID = A.FAccountID AND b.FDetailID = A.FDetailID AND b.FCurrencyID = A.FCurrencyID" +
         kCrLf + "         AND b.FYear=" + sYear + " AND b.FPeriod=" + sPeriod + " )";
}

// The end of a reset: the derived table B of the previous period joined on the key and period.
const char* const kResetJoin =
    " ) B \r\n"
    " On A.FAccountID=B.FAccountID And A.FDetailID=B.FDetailID And A.FCurrencyID=B.FCurrencyID \r\n"
    " And A.FYear = B.FYear And A.FPeriod = B.FPeriod ";

// The batch that opens adjusting period (Y, P) from P - 1 in the three targets.
std::string OpeningBatch(const std::string& T1, const std::string& T2, const std::string& T3,
                         int32_t lYear, int32_t lPeriod, bool bMarkOpened) {
  const std::string Y = std::to_string(lYear);
  const std::string P = std::to_string(lPeriod);
  const std::string P1 = std::to_string(lPeriod - 1);
  const std::string sPrevious = " where FYear = " + Y + " And FPeriod = " + P1;
  std::string s;
  // Balance opening rows, then the reset of rows the target already has.
  s +=
      "insert into " + T1 + "  (" + kCrLf + "FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, " +
      kCrLf + "FBeginBalanceFor, FDebitFor, FCreditFor, " + kCrLf +
      "FYtdDebitFor, FYtdCreditFor, FEndBalanceFor, " + kCrLf + "FBeginBalance, FDebit, FCredit, " +
      kCrLf + "FYtdDebit, FYtdCredit, FEndBalance,FFrameWorkID,FIsAdjustPeriod)" + kCrLf +
      "select " + Y + ", " + P + ", FAccountID, FDetailID, FCurrencyID, " + kCrLf +
      "FEndBalanceFor, 0, 0, FYtdDebitFor, FYtdCreditFor, FEndBalanceFor, " + kCrLf +
      "FEndBalance, 0, 0, FYtdDebit, FYtdCredit, FEndBalance,0 FFrameWorkID,0 FIsAdjustPeriod " +
      kCrLf + "from t_balance A" + sPrevious + TargetLacksRow(T1, Y, P) + kCrLf;
  s += "Update " + T1 + " Set " + kCrLf +
       "FBeginBalance=B.FEndBalance,FBeginBalanceFor=B.FEndBalanceFor," + kCrLf +
       "FDebit=0, FCredit=0,FDebitFor=0, FCreditFor=0," + kCrLf +
       "FYtdDebit=B.FYtdDebit,FYtdDebitFor=B.FYtdDebitFor," + kCrLf +
       "FYtdCredit=B.FYtdCredit,FYtdCreditFor=B.FYtdCreditFor," + kCrLf +
       "FEndBalanceFor=B.FEndBalanceFor, FEndBalance=B.FEndBalance " + kCrLf + "From " + T1 +
       " A " + kCrLf + "Inner Join (" + kCrLf + "select " + Y + " AS FYear, " + P +
       " AS FPeriod, FAccountID, FDetailID, FCurrencyID, " + kCrLf +
       "FEndBalance , FEndBalanceFor, FYtdDebitFor, FYtdCreditFor, " + kCrLf +
       "FYtdDebit, FYtdCredit " + kCrLf + "from t_balance A" + sPrevious + kResetJoin + kCrLf;
  // Quantities.
  s += "insert into " + T2 + " (" + kCrLf + "FYear, FPeriod, FAccountID,FDetailID, FCurrencyID," +
       kCrLf + "FBeginQty, FDebitQty, FCreditQty, " + kCrLf +
       "FYtdDebitQty, FYtdCreditQty, FEndQty,FFrameWorkID,FIsAdjustPeriod)" + kCrLf + "select " +
       Y + ", " + P + ", FAccountID,FDetailID, FCurrencyID," + kCrLf +
       "FEndQty, 0, 0, FYtdDebitQty, FYtdCreditQty, FEndQty ,0 as FFrameWorkID,0 FIsAdjustPeriod" +
       kCrLf + "from t_QuantityBalance A" + sPrevious + TargetLacksRow(T2, Y, P) + kCrLf;
  s += "Update " + T2 + " Set " + kCrLf + "FBeginQty=B.FEndQty, FDebitQty=0, FCreditQty=0, " +
       kCrLf + "FYtdDebitQty=B.FYtdDebitQty, FYtdCreditQty=B.FYtdCreditQty, FEndQty=B.FEndQty " +
       kCrLf + "From " + T2 + " A " + kCrLf + "Inner Join (" + kCrLf + "select " + Y +
       " AS FYear, " + P + " AS FPeriod, FAccountID,FDetailID, FCurrencyID," + kCrLf +
       "FEndQty, FYtdDebitQty, FYtdCreditQty " + kCrLf + "from t_QuantityBalance A" + sPrevious +
       kResetJoin + kCrLf;
  // Profit and loss: period amounts 0, year-to-date amounts carried.
  s += "insert into " + T3 + " (" + kCrLf + "FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, " +
       kCrLf + "FAmountFor, FYtdAmountFor, FAmount, FYtdAmount,FFrameWorkID,FIsAdjustPeriod )" +
       kCrLf + "select " + Y + ", " + P + ", FAccountID, FDetailID, FCurrencyID, " + kCrLf +
       "0, FYtdAmountFor, 0, FYtdAmount, 0 as FFrameWorkID,0 FIsAdjustPeriod " + kCrLf +
       "from t_ProfitAndLoss A" + sPrevious + TargetLacksRow(T3, Y, P) + kCrLf;
  s += "Update " + T3 + " Set " + kCrLf +
       "FAmountFor=0, FYtdAmountFor=B.FYtdAmountFor, FAmount=0, FYtdAmount=B.FYtdAmount " + kCrLf +
       "From " + T3 + " A " + kCrLf + "Inner Join (" + kCrLf + "select " + Y + " AS FYear, " + P +
       " AS FPeriod, FAccountID, FDetailID, FCurrencyID, " + kCrLf + " FYtdAmountFor, FYtdAmount " +
       kCrLf + "from t_ProfitAndLoss A" + sPrevious + kResetJoin + kCrLf;
  if (bMarkOpened) {
    s += std::string(" Update t_GlAdjustPeriodEntry set FClosePeriod =1 ") + kCrLf +
         " where FYear=" + Y + " And FPeriod = " + P;
  }
  return s;
}

}  // namespace

void PrepareAdjustPeriods(const ado::ConnectionPtr& cn, const KeyedDictionary& params,
                          const KeyedDictionary& tables) {
  const bool bVirtual = DictBool(params, kBVirturalPost, false);
  const int32_t lStartYear = DictLong(params, kLngStartYear, 0);
  const std::string T1 = DictText(tables, kBalance);
  const std::string T2 = DictText(tables, kQtyBalance);
  const std::string T3 = DictText(tables, kProfitAndLoss);
  // Opening rows written into a real table open its period for good, whatever the flag says:
  // such a call marks the periods opened and trims only the virtual targets.
  const bool bAnyReal = IsRealTable(T1, kRealBalance) || IsRealTable(T2, kRealQtyBalance) ||
                        IsRealTable(T3, kRealProfitAndLoss);
  const bool bMarkOpened = !bVirtual || bAnyReal;

  ado::RecordsetPtr periods = cn->Execute(
      std::string("select FYear,FPeriod,FClosePeriod from t_GlAdjustPeriodEntry ") + kCrLf +
      " where (FYear < " + std::to_string(PostState().CurrentYear) +
      " and FYear>=" + std::to_string(lStartYear) + kCrLf + " )  order by FYear,FPeriod ");
  for (; !periods->Eof(); periods->MoveNext()) {
    if (periods->Value("FClosePeriod").ToBool()) continue;
    cn->Execute(OpeningBatch(T1, T2, T3, periods->Value("FYear").ToLong(),
                             periods->Value("FPeriod").ToLong(), bMarkOpened));
  }
  periods->Close();

  if (!bVirtual) return;
  const std::string sEndYear = std::to_string(DictLong(params, kLngEndYear, 0));
  const std::string sEndPeriod = std::to_string(DictLong(params, kLngEndPeriod, 0));
  const std::string sStartYear = std::to_string(lStartYear);
  const std::string sStartPeriod = std::to_string(DictLong(params, kLngStartPeriod, 0));
  std::string sTrim;
  const std::pair<const std::string*, const char*> targets[] = {
      {&T1, kRealBalance}, {&T2, kRealQtyBalance}, {&T3, kRealProfitAndLoss}};
  for (const auto& [pTable, sReal] : targets) {
    if (IsBlankTable(*pTable) || IsRealTable(*pTable, sReal)) continue;
    sTrim += std::string(kCrLf) + "delete from  " + *pTable + kCrLf + " where FYear >" + sEndYear +
             " or FYear <" + sStartYear + kCrLf + " or (FYear=" + sEndYear + " and FPeriod>" +
             sEndPeriod + " )" + kCrLf + " or (FYear=" + sStartYear + " and FPeriod<" +
             sStartPeriod + " )";
  }
  if (!sTrim.empty()) cn->Execute(sTrim);
}

void RefreshAdjustPeriods(const ado::ConnectionPtr& cn, const KeyedDictionary& params) {
  try {
    LoadPeriodSettings(cn);
    KeyedDictionary tables;
    tables.SetValue(kBalance, automation::Variant(kRealBalance));
    tables.SetValue(kQtyBalance, automation::Variant(kRealQtyBalance));
    tables.SetValue(kProfitAndLoss, automation::Variant(kRealProfitAndLoss));
    PrepareAdjustPeriods(cn, params, tables);
  } catch (...) {
    // The refresh is a convenience of its callers: a failure leaves the periods unopened and the
    // next posting opens them.
  }
}

}  // namespace opvgl::posting
