#include "posting/period_accumulation.h"

#include <initializer_list>
#include <string_view>

#include "posting/post_context.h"

namespace opvgl::posting {
namespace {

constexpr const char* kCrLf = "\r\n";

std::string Join(std::string_view sSeparator, std::initializer_list<std::string_view> pieces) {
  std::string sText;
  bool bFirst = true;
  for (std::string_view sPiece : pieces) {
    if (!bFirst) sText += sSeparator;
    sText += sPiece;
    bFirst = false;
  }
  return sText;
}

// The pieces in which the three Add steps differ; statements b to f share their frame.
struct AddStepText {
  const char* sRealTable;
  const char* sScratch;
  const char* sSeparator;  // between the pieces of statements b to e
  const char* sSums;       // sums of the total and parent rows
  const char* sParentFilter;
  const char* sAllCurrencySums;
  const char* sInsertColumns;
  const char* sYearPiece;    // " SELECT FYear = "
  const char* sPeriodPiece;  // ",FPeriod = "
  const char* sZeroValues;
  const char* sUpdateSet;  // from " SET" to the end of the assignments
  const char* sUpdateJoin;
  const char* sUpdateYear;    // " WHERE b.FYear = "
  const char* sUpdatePeriod;  // " AND b.FPeriod = "
};

const AddStepText kBalanceStep = {
    "t_Balance",
    "#Balance",
    "",
    "     FDebit = SUM(FDebit),FCredit = SUM(FCredit),"
    "     FDebitFor = SUM(FDebitFor),FCreditFor = SUM(FCreditFor)",
    " WHERE ap.FDetail = 0 AND lst.FDetailID = 0",
    "     FDebit = SUM(FDebit),FCredit = SUM(FCredit),"
    "     FDebitFor = SUM(FDebit),FCreditFor = SUM(FCredit)",
    "     FYear,FPeriod,FAccountID,fdetailid,FCurrencyID,"
    "     FBeginBalanceFor,FDebitFor,FCreditFor,FYtdDebitFor,FYtdCreditFor,FEndBalanceFor,"
    "     FBeginBalance , FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBalance,FFrameWorkId,FIsAdjustPeriod ",
    " SELECT FYear = ",
    ",FPeriod = ",
    "     FBeginBalanceFor = 0,FDebitFor = 0,FCreditFor = 0,FYtdDebitFor = 0,FYtdCreditFor = 0,FEndBalanceFor = 0,"
    "     FBeginBalance = 0,FDebit = 0,FCredit = 0,FYtdDebit = 0, FYtdCredit = 0,FEndBalance = 0,0 as FFrameWorkId ,0 as FIsAdjustPeriod",
    " SET"
    "     FDebitFor = b.FDebitFor + e.FDebitFor,\r\n"
    "     FCreditFor = b.FCreditFor + e.FCreditFor,\r\n"
    "     FDebit = b.FDebit + e.FDebit,\r\n"
    "     FCredit = b.FCredit + e.FCredit,"
    "     FYtdDebitFor = b.FYtdDebitFor + e.FDebitFor,\r\n"
    "     FYtdCreditFor = b.FYtdCreditFor + e.FCreditFor,\r\n"
    "     FYtdDebit = b.FYtdDebit + e.FDebit,\r\n"
    "     FYtdCredit = b.FYtdCredit + e.FCredit,"
    "     FEndBalanceFor = b.FEndBalanceFor + e.FDebitFor-e.FCreditFor,\r\n"
    "     FEndBalance = b.FEndBalance + e.FDebit - e.FCredit\r\n",
    " INNER JOIN #Balance e ON b.FAccountID = e.FAccountID AND b.fdetailid = e.fdetailid AND b.FCurrencyID = e.FCurrencyID",
    " WHERE b.FYear = ",
    " AND b.FPeriod = ",
};

const AddStepText kQuantityStep = {
    "t_QuantityBalance",
    "#Balance",
    kCrLf,
    "     FDebitQty = SUM(FDebitQty),FCreditQty = SUM(FCreditQty)",
    " WHERE ap.FQuantities =1 AND ap.FDetail = 0 AND lst.FDetailID = 0",
    "     FDebitQty = SUM(FDebitQty),FCreditQty = SUM(FCreditQty)",
    "     FYear,FPeriod,FAccountID,fdetailid,FCurrencyID,\r\n"
    "     FBeginQty , FDebitQty, FCreditQty, FYtdDebitQty, FYtdCreditQty, FEndQty,FFrameWorkID , FIsAdjustPeriod ",
    " SELECT FYear = ",
    ",FPeriod = ",
    "     FBeginQty = 0,FDebitQty = 0,FCreditQty = 0,FYtdDebitQty = 0,FYtdCreditQty = 0,FEndQty = 0,0 as FFrameWorkID,0 as FIsAdjustPeriod ",
    " SET\r\n"
    "     FDebitQty = b.FDebitQty + e.FDebitQty,\r\n"
    "     FCreditQty = b.FCreditQty + e.FCreditQty,\r\n"
    "     FYtdDebitQty = b.FYtdDebitQty + e.FDebitQty,\r\n"
    "     FYtdCreditQty = b.FYtdCreditQty + e.FCreditQty,\r\n"
    "     FEndQty = b.FEndQty + e.FDebitQty - e.FCreditQty\r\n",
    " INNER JOIN #Balance e ON b.FAccountID = e.FAccountID AND b.fdetailid = e.fdetailid AND b.FCurrencyID = e.FCurrencyID",
    " WHERE b.FYear = ",
    " AND b.FPeriod = ",
};

const AddStepText kProfitAndLossStep = {
    "t_ProfitAndLoss",
    "#ProfitAndLoss",
    kCrLf,
    "     FAmount = SUM(FAmount),\r\n"
    "     FAmountFor = SUM(FAmountFor)",
    " WHERE ap.FDetail = 0 And lst.FDetailID = 0",
    "     FAmount = SUM(FAmount),\r\n"
    "     FAmountFor = SUM(FAmount)",
    "     fyear,fperiod,FAccountID,fdetailid,FCurrencyID,\r\n"
    "     FAmountFor , FYtdAmountFor, FAmount, FYtdAmount,FFrameWorkID, FIsAdjustPeriod ",
    " SELECT fyear = ",
    ",fperiod = ",
    "     FAmountFor = 0,FYtdAmountFor =0,FAmount = 0,FYtdAmount = 0,0 as FFrameWorkID,0 as FIsAdjustPeriod ",
    " SET\r\n"
    "     FAmountFor = b.FAmountFor + e.FAmountFor,\r\n"
    "     FAmount = b.FAmount + e.FAmount,\r\n"
    "     FYtdAmountFor = b.FYtdAmountFor + e.FAmountFor,\r\n"
    "     FYtdAmount = b.FYtdAmount + e.FAmount\r\n",
    " INNER JOIN #ProfitAndLoss e ON b.FAccountID=e.FAccountID AND b.fdetailid=e.fdetailid AND b.FCurrencyID=e.FCurrencyID",
    " WHERE b.fyear=",
    " AND b.fperiod=",
};

// The four debit and credit pieces of the balance and profit-and-loss movements.
constexpr const char* kDebitPiece =
    "         FDebit = CASE WHEN ve.FDC = 1 THEN FAmount ELSE 0 END,";
constexpr const char* kCreditPiece =
    "         FCredit = CASE WHEN ve.FDC = 0 THEN FAmount ELSE 0 END,";
constexpr const char* kDebitForPiece =
    "         FDebitFor = CASE WHEN ve.FDC = 1 THEN FAmountFor ELSE 0 END,";

// Statement a: the period's movements per (account, combination, currency) into the scratch table.
std::string BalanceMovements(const std::string& sEntryTable) {
  return Join(
      "", {"SELECT e.FAccountID,e.FDetailID,e.FCurrencyID,", kBalanceStep.sSums, " INTO #Balance",
           " FROM", " (", "     SELECT ve.FAccountID,ve.FDetailID,ve.FCurrencyID,", kDebitPiece,
           kCreditPiece, kDebitForPiece,
           "         FCreditFor = CASE WHEN ve.FDC = 0 THEN FAmountFor ELSE 0 END", "     FROM ",
           sEntryTable, " ve", " ) e", " GROUP BY e.FAccountID,e.FDetailID,e.FCurrencyID"});
}

std::string QuantityMovements(const std::string& sEntryTable) {
  return Join(
      kCrLf,
      {"SELECT e.FAccountID,e.FDetailID,e.FCurrencyID,", kQuantityStep.sSums, " INTO #Balance",
       " FROM", " (", "     SELECT ve.FAccountID,ve.FDetailID,ve.FCurrencyID,",
       "         FDebitQty =  CASE WHEN ve.FDC = 1 THEN ve.FQuantity * u.FCoefficient ELSE 0 END,",
       "         FCreditQty = CASE WHEN ve.FDC = 0 THEN ve.FQuantity * u.FCoefficient ELSE 0 END",
       "     FROM " + sEntryTable + " ve",
       "     INNER JOIN t_Account a ON ve.FAccountID = a.FAccountID",
       "     INNER JOIN t_MeasureUnit u ON ve.FMeasureUnitID = u.FMeasureUnitID",
       "     WHERE a.FQuantities = 1 AND u.FMeasureUnitID>0 AND ve.FQuantity<>0", " ) e",
       " GROUP BY e.FAccountID,e.FDetailID,e.FCurrencyID"});
}

std::string ProfitAndLossMovements(const std::string& sEntryTable) {
  return Join(
      kCrLf,
      {"SELECT e.FAccountID,e.FDetailID,e.FCurrencyID,", "     FAmount = SUM(FDebit-FCredit),",
       "     FAmountFor = SUM(FDebitFor-FCreditFor)", " INTO #ProfitAndLoss ",
       " FROM t_Voucher v INNER JOIN ", " (",
       "     SELECT ve.FVoucherID,ve.FAccountID,ve.FDetailID,ve.FCurrencyID,", kDebitPiece,
       kCreditPiece, kDebitForPiece,
       "         FCreditFor = CASE WHEN ve.FDC = 0 THEN FAmountFor ELSE 0 END,TransferPL ",
       "     FROM " + sEntryTable + " ve Where McLdgNoCal=0 ", " ) e ON v.FVoucherID=e.FVoucherID ",
       " INNER JOIN t_Account a ON e.FAccountID=a.FAccountID",
       " WHERE e.TransferPL = 0 AND a.FGroupID >= 400 AND a.FGroupID <= 600",
       " GROUP BY e.FAccountID,e.FDetailID,e.FCurrencyID"});
}

// Statements a to f as one batch (a CR LF first, two after each statement), then the drop of
// the scratch table.
void RunAddStep(const ado::ConnectionPtr& cn, const AddStepText& kind, int32_t lYear,
                int32_t lPeriod, const std::string& sMovements, const std::string& sTarget) {
  const std::string y = std::to_string(lYear);
  const std::string p = std::to_string(lPeriod);
  const std::string sScratch = kind.sScratch;
  const std::string_view sep = kind.sSeparator;
  const std::string sTotals = Join(
      sep, {" INSERT INTO " + sScratch, " SELECT FAccountID,FDetailID = 0,FCurrencyID,", kind.sSums,
            " FROM " + sScratch, " WHERE FDetailID <> 0", " GROUP BY FAccountID,FCurrencyID"});
  const std::string sParents =
      Join(sep, {" INSERT INTO " + sScratch, " SELECT ap.FAccountID,FDetailID = 0,lst.FCurrencyID,",
                 kind.sSums, " FROM " + sScratch + " lst",
                 " INNER JOIN t_Account a ON lst.FAccountID = a.FAccountID",
                 " INNER JOIN t_Account ap ON a.FNumber LIKE ap.FNumber+'.%'", kind.sParentFilter,
                 " GROUP BY ap.FAccountID,lst.FCurrencyID"});
  const std::string sAllCurrencies = Join(
      sep, {" INSERT INTO " + sScratch, " SELECT DISTINCT FAccountID,FDetailID,FCurrencyID = 0,",
            kind.sAllCurrencySums, " FROM " + sScratch, " GROUP BY FAccountID,FDetailID"});
  const std::string sMissingRows = Join(
      sep,
      {" INSERT INTO " + sTarget + " (", kind.sInsertColumns, " )",
       kind.sYearPiece + y + kind.sPeriodPiece + p + ",FAccountID,FDetailID,FCurrencyID,",
       kind.sZeroValues, " FROM " + sScratch + " lst", " WHERE NOT EXISTS", " (",
       "     SELECT 1 FROM " + sTarget + " b",
       "     WHERE b.FYear = " + y + " AND b.FPeriod = " + p +
           "     AND b.FAccountID = lst.FAccountID AND b.FDetailID = lst.FDetailID AND b.FCurrencyID = lst.FCurrencyID",
       " )"});
  const std::string sAddMovements = " UPDATE " + sTarget + kind.sUpdateSet + " FROM " + sTarget +
                                    " b" + kCrLf + kind.sUpdateJoin + kCrLf + kind.sUpdateYear + y +
                                    kind.sUpdatePeriod + p;

  std::string sBatch = kCrLf;
  for (const std::string* pStatement :
       {&sMovements, &sTotals, &sParents, &sAllCurrencies, &sMissingRows, &sAddMovements}) {
    sBatch += *pStatement;
    sBatch += "\r\n\r\n";
  }
  cn->Execute(sBatch);
  cn->Execute(" DROP TABLE " + sScratch);
}

// The carry statements of one kind (pieces and CR LF as the ledger has always sent them).
std::string CarryBalance(const std::string& sTarget, const std::string& sSource, bool bSameYear,
                         const std::string& y, const std::string& p, const std::string& ny,
                         const std::string& np) {
  return Join(
      kCrLf,
      {"", "insert into " + sTarget + (bSameYear ? "  (" : " ("),
       "FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, ",
       "FBeginBalanceFor, FDebitFor, FCreditFor, ", "FYtdDebitFor, FYtdCreditFor, FEndBalanceFor, ",
       "FBeginBalance, FDebit, FCredit, ",
       bSameYear ? "FYtdDebit, FYtdCredit, FEndBalance,FFrameWorkID , FIsAdjustPeriod)"
                 : "FYtdDebit, FYtdCredit, FEndBalance,FFrameWorkID, FIsAdjustPeriod)",
       "select " + ny + ", " + np + ", FAccountID, FDetailID, FCurrencyID, ",
       bSameYear
           ? "SUM(FEndBalanceFor), 0, 0, SUM(FYtdDebitFor), SUM(FYtdCreditFor), SUM(FEndBalanceFor), "
           : "SUM(FEndBalanceFor), 0, 0, 0, 0, SUM(FEndBalanceFor), ",
       bSameYear
           ? "SUM(FEndBalance), 0, 0, SUM(FYtdDebit), SUM(FYtdCredit), SUM(FEndBalance),0 FFrameWorkID,0 as FIsAdjustPeriod "
           : "SUM(FEndBalance), 0, 0, 0, 0, SUM(FEndBalance),0 as FFrameWorkID ,0 as FIsAdjustPeriod",
       "from " + sSource + " where FYear = " + y + " And FPeriod = " + p,
       bSameYear ? "Group By FAccountID, FDetailID, FCurrencyID "
                 : "Group By FAccountID,FDetailID, FCurrencyID"});
}

std::string CarryQuantity(const std::string& sTarget, const std::string& sSource, bool bSameYear,
                          const std::string& y, const std::string& p, const std::string& ny,
                          const std::string& np) {
  return Join(
      kCrLf,
      {"", "insert into " + sTarget + " (",
       bSameYear ? "FYear, FPeriod, FAccountID,FDetailID, FCurrencyID,"
                 : "FYear, FPeriod, FAccountID, FDetailID,FCurrencyID, ",
       "FBeginQty, FDebitQty, FCreditQty, ",
       "FYtdDebitQty, FYtdCreditQty, FEndQty,FFrameWorkID, FIsAdjustPeriod)",
       "select " + ny + ", " + np +
           (bSameYear ? ", FAccountID,FDetailID, FCurrencyID," : ", FAccountID, FDetailID,FCurrencyID, "),
       bSameYear ? "SUM(FEndQty), 0, 0, SUM(FYtdDebitQty), SUM(FYtdCreditQty), SUM(FEndQty) ,0 as FFrameWorkID,0 as FIsAdjustPeriod"
                 : "SUM(FEndQty), 0, 0, 0, 0, SUM(FEndQty),0 as FFrameWorkID ,0 as FIsAdjustPeriod",
       "from " + sSource + " where FYear = " + y + " And FPeriod = " + p,
       "Group By FAccountID,FDetailID, FCurrencyID"});
}

std::string CarryProfitAndLoss(const std::string& sTarget, const std::string& sSource,
                               const std::string& y, const std::string& p, const std::string& ny,
                               const std::string& np) {
  return Join(
      kCrLf,
      {"", "insert into " + sTarget + "(", "FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, ",
       "FAmountFor, FYtdAmountFor, FAmount, FYtdAmount,FFrameWorkID, FIsAdjustPeriod )",
       "select " + ny + ", " + np + ", FAccountID, FDetailID, FCurrencyID, ",
       "0, SUM(FYtdAmountFor), 0, SUM(FYtdAmount), 0 as FFrameWorkID ,0 as FIsAdjustPeriod",
       "from " + sSource + " where FYear = " + y + " And FPeriod = " + p,
       "Group By FAccountID,FDetailID, FCurrencyID"});
}

// A step writes a table only when the name is not blank and not the real table's.
bool IsWritableTarget(const std::string& sTable, const std::string& sRealTable) {
  return !IsBlankTable(sTable) && !IsRealTable(sTable, sRealTable);
}

}  // namespace

void AddPeriodBalance(const ado::ConnectionPtr& cn, int32_t lYear, int32_t lPeriod,
                      const std::string& sEntryTable, const std::string& sTarget) {
  if (!IsWritableTarget(sTarget, kBalanceStep.sRealTable)) return;
  RunAddStep(cn, kBalanceStep, lYear, lPeriod, BalanceMovements(sEntryTable), sTarget);
}

void AddPeriodQtyBalance(const ado::ConnectionPtr& cn, int32_t lYear, int32_t lPeriod,
                         const std::string& sEntryTable, const std::string& sTarget) {
  if (!IsWritableTarget(sTarget, kQuantityStep.sRealTable)) return;
  RunAddStep(cn, kQuantityStep, lYear, lPeriod, QuantityMovements(sEntryTable), sTarget);
}

void AddPeriodProfitAndLoss(const ado::ConnectionPtr& cn, int32_t lYear, int32_t lPeriod,
                            const std::string& sEntryTable, const std::string& sTarget) {
  if (!IsWritableTarget(sTarget, kProfitAndLossStep.sRealTable)) return;
  RunAddStep(cn, kProfitAndLossStep, lYear, lPeriod, ProfitAndLossMovements(sEntryTable), sTarget);
}

void CarryToNextPeriod(const ado::ConnectionPtr& cn, const KeyedDictionary& tables) {
  const std::string sBalance = DictText(tables, kBalance);
  const std::string sQuantity = DictText(tables, kQtyBalance);
  const std::string sProfitAndLoss = DictText(tables, kProfitAndLoss);
  const int32_t lYear = DictLong(tables, kLngYear, 0);
  const int32_t lNextYear = DictLong(tables, kLngNextYear, 0);
  const std::string y = std::to_string(lYear);
  const std::string p = std::to_string(DictLong(tables, kLngPeriod, 0));
  const std::string ny = std::to_string(lNextYear);
  const std::string np = std::to_string(DictLong(tables, kLngNextPeriod, 0));
  const bool bSameYear = lYear == lNextYear;

  std::string sBatch;
  if (IsWritableTarget(sBalance, kRealBalance)) {
    sBatch +=
        CarryBalance(sBalance, DictText(tables, kBalanceFrom, sBalance), bSameYear, y, p, ny, np);
  }
  if (IsWritableTarget(sQuantity, kRealQtyBalance)) {
    sBatch += CarryQuantity(sQuantity, DictText(tables, kQtyBalanceFrom, sQuantity), bSameYear, y,
                            p, ny, np);
  }
  if (bSameYear && IsWritableTarget(sProfitAndLoss, kRealProfitAndLoss)) {
    sBatch += CarryProfitAndLoss(
        sProfitAndLoss, DictText(tables, kProfitAndLossFrom, sProfitAndLoss), y, p, ny, np);
  }
  if (!sBatch.empty()) cn->Execute(sBatch);
}

}  // namespace opvgl::posting
