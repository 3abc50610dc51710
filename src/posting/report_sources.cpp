// Rights-filtered balance and entry sources (see report_sources.h).
#include "posting/report_sources.h"

#include <vector>

#include "interfaces/data_access.h"
#include "platform/automation/registry.h"
#include "posting/post_context.h"
#include "posting/row_access.h"
#include "posting/virtual_post.h"

namespace opvgl::posting {
namespace {

using automation::Variant;

constexpr const char* kCrLf = "\r\n";

enum class Kind { Balance, Qty, PL };

struct KindText {
  const char* sReal;       // the real table
  const char* sFlag;       // the parameter dictionary's flag of the virtual post
  const char* sKey;        // the dictionary key of the virtual table
  const char* sIndex;      // the index statement's head
  std::vector<const char*> columns;  // value columns recomputed from visible rows
};

const KindText& TextOf(Kind kind) {
  static const KindText balance{
      "t_Balance", kBPostBalance, kBalance, "CREATE INDEX #IDX_Balance ON ",
      {"FBeginbalanceFor", "FDebitFor", "FCreditFor", "FYtdDebitFor", "FYtdCreditFor", "FEndbalanceFor",
       "FBeginbalance", "FDebit", "FCredit", "FYtdDebit", "FYtdCredit", "FEndbalance"}};
  static const KindText qty{"t_QuantityBalance", kBPostQtyBalance, kQtyBalance,
                            "CREATE INDEX #IDX_QuantityBalance ON ",
                            {"FBeginQty", "FDebitQty", "FYtdDebitQty", "FCreditQty", "FYtdCreditQty", "FEndQty"}};
  static const KindText pl{"t_ProfitandLoss", kBPostProfitAndLoss, kProfitAndLoss,
                           "CREATE INDEX #IDX_ProfitAndLossBalance ON ",
                           {"FAmountFor", "FYtdAmountFor", "FAmount", "FYtdAmount"}};
  return kind == Kind::Balance ? balance : kind == Kind::Qty ? qty : pl;
}

// The derived table that sums the real table and the virtual table sVirtual per key.
std::string UnionSource(Kind kind, const std::string& sVirtual) {
  const std::string sGroup = std::string(" GROUP BY FYear,FPeriod,FAccountID,FDetailID,FCurrencyID) ") + kCrLf;
  if (kind == Kind::Balance) {
    return std::string(" (SELECT FYear,FPeriod,FAccountID,FDetailID,FCurrencyID,") + kCrLf +
           " SUM(FBeginBalanceFor) FBeginBalanceFor,SUM(FDebitFor) FDebitFor,SUM(FCreditFor) FCreditFor," + kCrLf +
           " SUM(FYtdDebitFor) FYtdDebitFor,SUM(FYtdCreditFor) FYtdCreditFor," + kCrLf +
           " SUM(FEndBalanceFor) FEndBalanceFor,SUM(FBeginBalance) FBeginBalance,SUM(FDebit) FDebit," + kCrLf +
           " SUM(FCredit) FCredit,SUM(FYtdDebit) FYtdDebit,SUM(FYtdCredit) FYtdCredit,SUM(FEndBalance) FEndBalance" +
           kCrLf + " From" + kCrLf + " (SELECT * FROM T_BALANCE " + kCrLf + " UNION ALL SELECT * FROM " + sVirtual +
           ") UnionBalance " + kCrLf + sGroup;
  }
  if (kind == Kind::Qty) {
    const std::string sSelect =
        std::string(" SELECT FYear,FPeriod,FAccountID,FDetailID,FCurrencyID,FBeginQty,FDebitQty,FCreditQty,FYtdDebitQty,") +
        kCrLf;
    return std::string(" (SELECT FYear,FPeriod,FAccountID,FDetailID,FCurrencyID,") + kCrLf +
           " SUM(FBeginQty) FBeginQty,SUM(FDebitQty) FDebitQty,SUM(FCreditQty) FCreditQty," + kCrLf +
           " SUM(FYtdDebitQty) FYtdDebitQty,SUM(FYtdCreditQty) FYtdCreditQty,SUM(FEndQty) FEndQty " + kCrLf +
           " From" + kCrLf + " (" + kCrLf + sSelect +
           " FYtdCreditQty,FEndQty,FFrameWorkID,FIsAdjustPeriod FROM t_QuantityBalance " + kCrLf + " UNION ALL " +
           kCrLf + sSelect + " FYtdCreditQty,FEndQty,0 FFrameWorkID,0 FIsAdjustPeriod  FROM " + sVirtual +
           ") UnionQtyBalance " + kCrLf + sGroup;
  }
  const std::string sSelect =
      std::string(" SELECT FYear,FPeriod,FAccountID,FDetailID,FCurrencyID,FAmountFor,FYtdAmountFor,FAmount,") + kCrLf;
  return std::string(" (SELECT FYear,FPeriod,FAccountID,FDetailID,FCurrencyID,") + kCrLf +
         " SUM(FAmountFor) FAmountFor,SUM(FAmount) FAmount," + kCrLf +
         " SUM(FYtdAmountFor) FYtdAmountFor,SUM(FYtdAmount) FYtdAmount " + kCrLf + " From" + kCrLf + " (" + kCrLf +
         sSelect + " FYtdAmount,FFrameWorkID,FIsAdjustPeriod  " + kCrLf + " FROM t_ProfitAndLoss  " + kCrLf +
         " UNION ALL " + kCrLf + sSelect + " FYtdAmount, 0 FFrameWorkID,0 FIsAdjustPeriod  " + kCrLf + " FROM " +
         sVirtual + ") UnionPLTable " + kCrLf + sGroup;
}

bool IsUsed(const std::string& sDsn, int32_t lUserID, int32_t lType, const Variant& vSub) {
  return automation::CreateObject<opvbase::DataAccess>(opvbase::kDataAccessProgId)
      ->IsUsed(sDsn, lUserID, lType, vSub);
}

// The rights conditions of one source: " WHERE …" and the item test, from the fragments of
// accounts (alias a), currencies (alias c) and items (alias i).
struct Rights {
  std::string sFrom;       // the account and currency From texts, to follow the base joins
  std::string sWhere;      // " WHERE …" (never empty, so that " AND …" may follow)
  std::string sItemTest;   // "" when items are not restricted
};

Rights RightsOf(const std::string& sDsn, int32_t lUserID, bool bItemRights, int32_t lAccountForm,
                const KeyedDictionaryPtr& pClasses, const std::string& sCondition) {
  const bool i = IsUsed(sDsn, lUserID, 1, Variant(int32_t{0}));
  Rights r;
  std::string sFA, sFC, sFI, sWI;
  const std::string sWA = lAccountForm == -1 ? GetAccountAccessByTable(sDsn, lUserID, 1, sFA, "a", -1)
                                             : GetAccountAccessByClass(sDsn, lUserID, 1, sFA, "a", -1);
  const std::string sWC = GetObjectAccessSQL(sDsn, lUserID, 1, "t_Currency", "FCurrencyID", sFC, 0, "c", nullptr);
  if (i || bItemRights) sWI = GetObjectAccessSQL(sDsn, lUserID, 1, "t_Item", "FItemID", sFI, 0, "i", pClasses);
  r.sFrom = sFA + sFC;
  std::string& W = r.sWhere;
  if (!sWA.empty()) W = " WHERE " + sWA;
  if (!sWC.empty()) W = (W.empty() ? " WHERE (" : W + " AND (") + sWC + " OR b.FCurrencyID=0) ";
  if (!sCondition.empty()) W = (W.empty() ? " WHERE  ( " : W + " AND ( ") + sCondition + " ) ";
  // The copy appends " AND …" to the condition: without any restriction it needs a WHERE of
  // its own.
  if (W.empty()) W = " WHERE 1=1 ";
  if (!sWI.empty()) {
    r.sItemTest = std::string(" (select count(FItemID) FROM t_ItemDetailv where FDetailID=b.FDetailID) ") + " = " +
                  "( select count(v.FItemID) FROM t_ItemDetailv v INNER JOIN t_Item i ON v.FItemClassID=i.FItemClassID and v.FItemID=i.FItemID " +
                  sFI + " WHERE v.FDetailID=b.FDetailID " + " AND " + sWI + " ) ";
  }
  return r;
}

// The copy of the visible rows of base select sBase into sTableName.
std::string CopyStatement(const std::string& sTableName, const std::string& sBase, const Rights& r) {
  return "SELECT tt.* INTO " + sTableName + " FROM ( " + sBase + r.sWhere + " AND b.FDetailID=0" + " UNION ALL " +
         sBase + r.sWhere +
         (r.sItemTest.empty() ? std::string(" AND b.FDetailID>0 ") : " AND b.FDetailID>0 AND " + r.sItemTest) +
         ") tt option(maxdop 1) ";
}

std::string SetList(const KindText& k) {
  std::string text;
  for (size_t c = 0; c < k.columns.size(); ++c) {
    text += std::string(k.columns[c]) + "=t2." + k.columns[c] + (c + 1 < k.columns.size() ? "," : " ");
  }
  return text;
}

// sum(b.X) as X for every value column; bBase sums the base-currency column into the
// entry-currency one as well (all-currency rows).
std::string SumList(Kind kind, bool bBase) {
  const KindText& k = TextOf(kind);
  std::string text;
  for (size_t c = 0; c < k.columns.size(); ++c) {
    std::string sFrom = k.columns[c];
    if (bBase && kind != Kind::Qty && sFrom.size() > 3 && sFrom.compare(sFrom.size() - 3, 3, "For") == 0) {
      sFrom = sFrom.substr(0, sFrom.size() - 3);
    }
    text += "sum(b." + sFrom + ") as " + k.columns[c] + (c + 1 < k.columns.size() ? "," : " ");
  }
  return text;
}

int32_t Level(const ado::ConnectionPtr& cn, const std::string& sSql) {
  ado::RecordsetPtr rs = cn->Execute(sSql);
  if (rs->Eof() || rs->Value("FLevel").IsNull()) return 0;
  return rs->Value("FLevel").ToLong();
}

std::string SourceOf(Kind kind, const ado::ConnectionPtr& cn, const std::string& sDsn,
                     const KeyedDictionaryPtr& pParams) {
  const KindText& k = TextOf(kind);
  if (!pParams) return k.sReal;
  pParams->SetValue(k.sFlag, Variant(true));
  KeyedDictionaryPtr pVirtual;
  if (DictBool(*pParams, kBVirtualPostAgain, kDefaultBVirtualPostAgain)) {
    pVirtual = VirtualPost(sDsn, cn, *pParams);
    pParams->SetValue(k.sKey, pVirtual->Value(k.sKey));
  } else {
    pVirtual = pParams;
  }
  const std::string sSource = pVirtual ? UnionSource(kind, pVirtual->Value(k.sKey).ToString()) : k.sReal;
  pParams->SetValue(k.sFlag, Variant(false));
  return sSource;
}

// Steps 8 to 14 of one kind on the copied table N.
void Recompute(Kind kind, const ado::ConnectionPtr& cn, const std::string& N, int32_t lMax, int32_t lMin) {
  const std::string SL = SetList(TextOf(kind));
  const std::string UL = SumList(kind, false);
  const std::string UB = SumList(kind, true);
  const std::string sJoin = " a INNER JOIN " + N + " b " + "ON a.FAccountID=b.FAccountID and a.FYear=b.FYear and a.Fperiod=b.FPeriod ";
  // The rows of N that t2 matches (sOn) take t2's sums: t2 selects sSelect from N joined and
  // grouped by sJoinWhere.
  auto updateFromSums = [&](const std::string& sSelect, const std::string& sJoinWhere, const std::string& sOn) {
    cn->Execute("Update " + N + " SET " + SL + " FROM " + N + " t1 INNER JOIN ( " + "Select " + sSelect + " FROM " + N +
                sJoinWhere + " ) t2 " + sOn);
  };
  // Currency totals of detail accounts from their visible detail rows.
  updateFromSums("a.FNumber,a.FDetail,a.Fyear,a.FPeriod,a.FAccountID,a.FCurrencyID," + UL,
                 sJoin + " WHERE a.FDetail=1 and a.FDetailID=0 and a.FCurrencyID>0 and b.FDetailID>0 and a.FCurrencyID=b.FCurrencyID GROUP BY a.FNumber,a.FDetail,a.Fyear,a.FPeriod,a.FAccountID,a.FCurrencyID ",
                 "ON t1.FAccountid=t2.FAccountid and t1.FDetail=1 and t1.FYear=t2.FYear and t1.FPeriod=t2.FPeriod and t1.FDetailid=0 and t1.FCurrencyID=t2.FCurrencyID  ");
  // Currency totals of item-kept accounts without a visible detail row.
  cn->Execute("DELETE " + N + " FROM " + N + " t1 INNER JOIN t_Account a ON t1.FAccountID=a.FAccountID " +
              " left join (select * from " + N + "  WHERE FDetail=1 AND FDetailID>0 AND FCurrencyID>0 ) t2 " +
              " on (t2.FAccountID=t1.FAccountID AND t2.FCurrencyID=t1.FCurrencyID and t2.FYear=t1.FYear and t2.FPeriod=t1.FPeriod ) " +
              " WHERE t1.FDetail=1 AND t1.FDetailID=0 AND t1.FCurrencyID>0  AND a.FDetailID>0  and t2.Fnumber is null ");

  auto step10 = [&] {
    cn->Execute("DELETE " + N + " FROM " + N + " t1 " + " left join (SELECT * FROM " + N +
                " WHERE FDetail=1 AND FCurrencyID>0 ) t2 on (t2.FAccountID=t1.FAccountID " +
                " And t1.FDetail=t2.FDetail AND t1.FDetailID=t2.FDetailID and t2.FYear=t1.FYear and t2.FPeriod=t1.FPeriod ) WHERE t1.FCurrencyID=0 and t2.Fnumber is null " +
                (kind == Kind::Balance ? "and t1.FDetail=1" : ""));
    for (int32_t Q = kind == Kind::Balance ? lMax : lMax - 1; Q >= lMin; --Q) {
      cn->Execute("DELETE t1 " + std::string(" FROM ") + N + " t1 " +
                  " left join (select distinct a.faccountid,a.fnumber,a.fname,a.fdetail,a.FParentID,a.FLevel from t_account a inner join " +
                  N + " b on a.faccountid=b.faccountid where a.FLevel=" + std::to_string(Q + 1) + ") t2 " +
                  " ON t2.FParentID=t1.FAccountID WHERE t1.FDetail=0 and t2.FNumber Is Null and t1.FLevel=" +
                  std::to_string(Q));
    }
  };
  auto step11 = [&] {
    ado::RecordsetPtr rs = cn->Execute(
        "select * from t_currency c left join Access_t_Currency ac on c.FCurrencyID=ac.FItemID where (Substring(ac.FDataAccessView,4,1) & 2=0) ");
    if (rs->Eof()) return;
    updateFromSums("a.FNumber,a.FDetail,a.Fyear,a.FPeriod,a.FAccountID,b.FDetailID," + UB,
                   sJoin + " WHERE a.FDetail=1 and a.FDetailID=b.FDetailID and a.FCurrencyID=0 and b.FCurrencyID>0 GROUP BY a.FNumber,a.FDetail,a.Fyear,a.FPeriod,a.FAccountID,b.FDetailID ",
                   "ON t1.FAccountid=t2.FAccountid and t1.FDetail=1 and t1.FYear=t2.FYear and t1.FPeriod=t2.FPeriod and t1.FDetailid=t2.FDetailid and t1.FCurrencyID=0 ");
  };
  auto step12 = [&] {
    updateFromSums("a.FNumber,a.FDetail,a.Fyear,a.FPeriod,a.FAccountID," + UB,
                   sJoin + " WHERE a.FDetail=1 and a.FDetailID=0 and a.FCurrencyID=0 and b.FDetailID=0 and b.FCurrencyID>0 GROUP BY a.FNumber,a.FDetail,a.Fyear,a.FPeriod,a.FAccountID ",
                   "ON t1.FAccountid=t2.FAccountid and t1.FDetail=1 and t1.FYear=t2.FYear and t1.FPeriod=t2.FPeriod and t1.FDetailid=0 and t1.FCurrencyID=0 ");
  };
  auto step13 = [&] {
    std::string sZero;
    for (const char* c : TextOf(kind).columns) sZero += std::string(sZero.empty() ? "" : ",") + c + "=0";
    cn->Execute("Update " + N + " SET " + sZero + " FROM " + N + " WHERE FDetail=0");
  };
  auto step14 = [&] {
    for (int32_t L = lMax; L >= lMin - 1; --L) {
      updateFromSums("a.FNumber,a.FDetail,a.Fyear,a.FPeriod,a.FAccountID,a.FCurrencyID," + UL,
                     " a INNER JOIN " + N + " b " +
                         "ON b.FParentID =a.FAccountID  AND b.Fcurrencyid=a.FCurrencyid  and b.FDetailid=0 and b.FYear=a.FYear and b.Fperiod=a.FPeriod and b.FLevel=" +
                         std::to_string(L) + " " +
                         " WHERE a.FDetail=0 GROUP BY a.FNumber,a.FDetail,a.Fyear,a.FPeriod,a.FAccountID,a.FCurrencyID ",
                     "ON t1.FAccountid=t2.FAccountid and t1.FDetail=0 and t1.FYear=t2.FYear and t1.FPeriod=t2.FPeriod and t1.FDetailid=0 and t1.FCurrencyID=t2.FCurrencyID " +
                         std::string(" and t1.FLevel=") + std::to_string(L - 1));
    }
  };
  if (kind == Kind::Balance) {
    step10(); step11(); step12(); step13(); step14();
  } else if (kind == Kind::Qty) {
    step12(); step10(); step11(); step14();
  } else {
    step10(); step11(); step12(); step14();
  }
}

std::string BuildSource(Kind kind, const ado::ConnectionPtr& cn, const std::string& sDsn, int32_t lUserID,
                        const std::string& N, const std::string& X, bool I, int32_t V,
                        const KeyedDictionaryPtr& M, const KeyedDictionaryPtr& D) {
  const std::string S = SourceOf(kind, cn, sDsn, D);
  if (!IsUsed(sDsn, lUserID, 4, Variant::Missing())) return S;
  const Rights r = RightsOf(sDsn, lUserID, I, V, M, X);
  const std::string B = "Select a.FNumber,a.FDetail,a.FRootID ,a.FLevel,a.FParentID,b.* " + std::string(" FROM ") + S +
                        " b INNER JOIN t_Account a on a.FAccountID=b.FAccountID " +
                        " INNER JOIN t_Currency c ON b.FCurrencyID=c.FCurrencyID " + r.sFrom;
  cn->Execute(CopyStatement(N, B, r));
  cn->Execute(TextOf(kind).sIndex + N + "(FNumber,FDetail)");
  const int32_t lMax = Level(cn, "select max(FLevel) as FLevel from " + N);
  const int32_t lMin = Level(cn, "select min(FLevel) as FLevel from " + N);
  Recompute(kind, cn, N, lMax, lMin);
  cn->Execute("Alter Table " + N + " Drop Column FRootID,Column FLevel,Column FParentID");
  return N;
}

}  // namespace

std::string GetBalanceSource(const ado::ConnectionPtr& cn, const std::string& sDsn, int32_t lUserID,
                             const std::string& sTableName, const std::string& sCondition,
                             bool bItemRights, int32_t lAccountForm, const KeyedDictionaryPtr& pClasses,
                             const KeyedDictionaryPtr& pParams) {
  return BuildSource(Kind::Balance, cn, sDsn, lUserID, sTableName, sCondition, bItemRights, lAccountForm,
                     pClasses, pParams);
}

std::string GetQtyBalanceSource(const ado::ConnectionPtr& cn, const std::string& sDsn, int32_t lUserID,
                                const std::string& sTableName, const std::string& sCondition,
                                bool bItemRights, int32_t lAccountForm,
                                const KeyedDictionaryPtr& pClasses, const KeyedDictionaryPtr& pParams) {
  return BuildSource(Kind::Qty, cn, sDsn, lUserID, sTableName, sCondition, bItemRights, lAccountForm,
                     pClasses, pParams);
}

std::string GetProfitAndLossSource(const ado::ConnectionPtr& cn, const std::string& sDsn,
                                   int32_t lUserID, const std::string& sTableName,
                                   const std::string& sCondition, bool bItemRights,
                                   int32_t lAccountForm, const KeyedDictionaryPtr& pClasses,
                                   const KeyedDictionaryPtr& pParams) {
  return BuildSource(Kind::PL, cn, sDsn, lUserID, sTableName, sCondition, bItemRights, lAccountForm,
                     pClasses, pParams);
}

std::string GetVoucherEntrySource(const ado::ConnectionPtr& cn, const std::string& sDsn,
                                  int32_t lUserID, const std::string& sTableName,
                                  const std::string& sCondition, bool bItemRights,
                                  const ado::CommandPtr& pCommand, int32_t lAccountForm,
                                  const KeyedDictionaryPtr& pClasses, bool bDistinct,
                                  bool bIncludeAdjust, const KeyedDictionaryPtr& pParams) {
  std::string VS = " t_Voucher ";
  if (bIncludeAdjust) {
    std::string C;
    if (pParams && pParams->Contains(kLngStartYear) && pParams->Contains(kLngStartPeriod) &&
        pParams->Contains(kLngEndYear) && pParams->Contains(kLngEndPeriod)) {
      C = "FYear *100 + FPeriod >=" + std::to_string(pParams->Value(kLngStartYear).ToLong()) + "* 100 +" +
          std::to_string(pParams->Value(kLngStartPeriod).ToLong()) + " and FYear *100 + FPeriod <=" +
          std::to_string(pParams->Value(kLngEndYear).ToLong()) + "* 100 + " +
          std::to_string(pParams->Value(kLngEndPeriod).ToLong());
    }
    VS = GetVoucherUnionSQL(C);
  }
  if (!IsUsed(sDsn, lUserID, 4, Variant::Missing())) return "t_VoucherEntry";
  std::string X = sCondition;
  for (size_t at = X.find("b."); at != std::string::npos; at = X.find("b.", at + 3)) X.replace(at, 2, "vv.");
  const Rights r = RightsOf(sDsn, lUserID, bItemRights, lAccountForm, pClasses, X);
  std::string B = bDistinct ? "Select distinct ve.* " + std::string(" FROM t_VoucherEntry b INNER JOIN ") + VS +
                                  " vv ON vv.FVoucherID=b.FVoucherID " +
                                  "left JOIN t_VoucherEntry ve on ve.FVoucherID=b.FVoucherID "
                            : "Select b.*  " + std::string(" FROM t_VoucherEntry b INNER JOIN ") + VS +
                                  " vv ON vv.FVoucherID=b.FVoucherID ";
  B += "INNER JOIN t_Account a on a.FAccountID=b.FAccountID " + std::string(" INNER JOIN t_Currency c ON b.FCurrencyID=c.FCurrencyID ") + r.sFrom;
  const std::string sql = CopyStatement(sTableName, B, r);
  if (pCommand) {
    pCommand->CommandText = sql;
    pCommand->Execute();
  } else {
    cn->Execute(sql);
  }
  return sTableName;
}

std::string GetVoucherUnionSQL(const std::string& sCondition) {
  const std::string sColumns = std::string("FBrNo,FvoucherID,FDate,FYear,FPeriod, ") + kCrLf +
                               "FGroupID,FNumber,FReference,FExplanation,FAttachments, " + kCrLf +
                               "FEntryCount,FDebitTotal,FCreditTotal,FInternalInd,FChecked, " + kCrLf +
                               "FPosted,FPreparerID,FCheckerID,FPosterID,FCashierID, " + kCrLf +
                               "FHandler,FOwnerGroupID,FObjectName,FParameter,FSerialNum, " + kCrLf +
                               "FTranType,FTransDate,FFrameWorkID,FApproveID,FFootNote, " + kCrLf + "UUID , FMODIFYTIME " +
                               kCrLf;
  const std::string sWhere = sCondition.empty() ? "" : " Where " + sCondition;
  return std::string("(Select ") + kCrLf + sColumns + "From t_Voucher " + sWhere + kCrLf + "Union All " + kCrLf +
         "Select " + sColumns + "From t_VoucherAdjust" + sWhere + ") ";
}

}  // namespace opvgl::posting
