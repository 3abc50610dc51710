// Voucher journal query builder (see journal_query.h).
#include "ledger_utils/journal_query.h"

#include <optional>

#include "interfaces/complus.h"
#include "ledger_utils/item_details.h"
#include "ledger_utils/preset_lookups.h"
#include "platform/automation/error.h"
#include "platform/automation/text.h"
#include "services/messages.h"
#include "services/security.h"
#include "services/system_profile.h"

namespace opvgl {
namespace {

using automation::Variant;

constexpr const char* kCrLf = "\r\n";
// The procedure name given to CheckObjectAccess for every rights check of the journal.
constexpr const char* kProcName = "OPVGL.VoucherInfo.GetJournal";

// The columns of the voucher union, in the order of t_VoucherBlankout's "*" after them.
constexpr const char* kColumnBlock =
    "FBrNo,FvoucherID,FDate,FYear,FPeriod, \r\n"
    "FGroupID,FNumber,FReference,FExplanation,FAttachments, \r\n"
    "FEntryCount,FDebitTotal,FCreditTotal,FInternalInd,FChecked, \r\n"
    "FPosted,FPreparerID,FCheckerID,FPosterID,FCashierID, \r\n"
    "FHandler,FOwnerGroupID,FObjectName,FParameter,FSerialNum, \r\n"
    "FTranType,FTransDate,FFrameWorkID,FApproveID,FFootNote, \r\n";

// Every occurrence of sFrom in sText replaced by sTo, case-sensitively.
std::string ReplaceAll(std::string sText, const std::string& sFrom, const std::string& sTo) {
  // The search resumes after the inserted text, so a replacement that contains sFrom is not
  // replaced again. Example: replacing "a" with "aa" in "a.a" gives "aa.aa".
  for (size_t at = sText.find(sFrom); at != std::string::npos; at = sText.find(sFrom, at + sTo.size())) {
    sText.replace(at, sFrom.size(), sTo);
  }
  return sText;
}

bool Contains(const std::string& sText, const std::string& sPart) { return sText.find(sPart) != std::string::npos; }
bool IsBlank(const std::string& sText) { return automation::Trim(sText).empty(); }

std::string TextOption(const KeyedDictionaryPtr& pOptions, const char* sKey) {
  return pOptions ? pOptions->ValueOrDefault(sKey, Variant(std::string())).ToString() : std::string();
}

// The caller's filter holds the marker texts "bv.FVoucherID = 0" and "bv.FVoucherID = 1", matched
// exactly and case-sensitively. With the hook table they become NOT EXISTS and EXISTS tests on it;
// without it both become " 1=1 ", so the budget choice filters nothing.
std::string BudgetMarkers(const CDataSource& oDataSource, std::string sFilter) {
  if (UserTableExists(oDataSource, "t_MgBudVchHook")) {
    sFilter = ReplaceAll(sFilter, "bv.FVoucherID = 0",
                         " not exists(select 1 from t_MgBudVchHook where FVoucherID = v.FVoucherID) ");
    return ReplaceAll(sFilter, "bv.FVoucherID = 1",
                      " exists(select 1 from t_MgBudVchHook where FVoucherID = v.FVoucherID) ");
  }
  return ReplaceAll(ReplaceAll(sFilter, "bv.FVoucherID = 0", " 1=1 "), "bv.FVoucherID = 1", " 1=1 ");
}

// The markers become tests on whether any entry of the voucher has FCashFlowItem = 1. Vouchers are
// thus chosen as a whole, not by single entries.
std::string CashFlowMarkers(std::string sFilter) {
  sFilter = ReplaceAll(sFilter, "e.FCashFlowItem = 0",
                       " not exists(select 1 from t_VoucherEntry where FCashFlowItem = 1 and FVoucherID = v.FVoucherID) ");
  return ReplaceAll(sFilter, "e.FCashFlowItem = 1",
                    "  exists(select 1 from t_VoucherEntry where FCashFlowItem = 1 and FVoucherID = v.FVoucherID) ");
}

std::string CashAccountMarkers(std::string sFilter) {
  // "a.FIsCashFlow = 1" widens to cash flow, cash or bank accounts; "= 0" requires none of the
  // three.
  if (!Contains(sFilter, "a.FIsCashFlow")) return sFilter;
  sFilter = ReplaceAll(sFilter, "a.FIsCashFlow = 1", " (a.FIsCashFlow = 1 Or a.FIsCash = 1 Or a.FIsBank = 1) ");
  return ReplaceAll(sFilter, "a.FIsCashFlow = 0", " (a.FIsCashFlow = 0 And a.FIsCash = 0 And a.FIsBank = 0) ");
}

// Whether the security service lets the user through with the mask: nullopt when it failed
// with an error other than a refusal.
std::optional<bool> Allowed(const CDataSource& oDataSource, int32_t lMask) {
  // kErrNoRight counts as a refusal. Any other automation error gives nullopt; exceptions of other
  // types pass through.
  try {
    CheckObjectAccess(complus::GetObjectContext(), oDataSource, 4, 0, lMask, kProcName);
    return true;
  } catch (const automation::Error& e) {
    if (e.Number() == kErrNoRight) return false;
    return std::nullopt;
  }
}

// The voucher filter joined with the restriction to what the user may see.
std::string RestrictToUser(const CDataSource& oDataSource, const std::string& sFilter) {
  const std::optional<bool> bAll = Allowed(oDataSource, 8);
  // When the check with mask 8 passes, or fails with an error other than a refusal, the filter is
  // left as it is.
  if (!bAll.has_value() || *bAll) return sFilter;
  const std::optional<bool> bGroups = Allowed(oDataSource, 16);
  const std::string sUser = std::to_string(GetUserID(oDataSource));
  // Refused mask 16 limits the user to their own vouchers. When it passes or fails otherwise,
  // vouchers prepared by anyone who shares one of the user's non-zero groups are allowed.
  if (bGroups.has_value() && !*bGroups) return JoinConditions(sFilter, "v.FPreparerID=" + sUser);
  return JoinConditions(sFilter,
                        "v.FPreparerID IN (Select DISTINCT FUserID From t_Group Where FGroupID IN(Select FGroupID "
                        "From t_Group Where FGroupID <> 0 And FUserID=" + sUser + " ) ) ");
}

std::string CurrencyCondition(int32_t lMode) {
  // The foreign currency flags count only together with kJournalSecondAccount. kJournalNoForeign
  // wins when both are set.
  if (!(lMode & kJournalSecondAccount)) return "";
  if (lMode & kJournalNoForeign) {
    return " e.Fvoucherid not in ( select distinct FVoucherid from t_voucherentry where FCurrencyID>1)";
  }
  if (lMode & kJournalForeignOnly) return " e.FCurrencyID>1 ";
  return "";
}

std::string FullSelectList(const std::string& sLanguageID, bool bTypeForm) {
  // ClassNameColumn can raise for an invalid language id while this list is built. bTypeForm
  // changes only the trailing line break.
  return std::string("SELECT v.FVoucherID, v.FDate, v.FTransDate,v.Fexplanation FexplanationHead, ") + kCrLf +
         "v.FYear, v.FPeriod, v.FGroupID, v.FNumber, IsNull(v.FReference,'') as FReference," + kCrLf +
         "FAttachments=case when v.FAttachments=0 then '' else v.FAttachments end, " + kCrLf +
         "v.FEntryCount, v.FDebitTotal, v.FCreditTotal, v.FInternalInd, v.FPosted, v.FChecked, " + kCrLf +
         "v.FPreparerID,FPreparer=IsNull(u1.FName,'')  ," + kCrLf + "v.FCheckerID,FChecker=IsNull(u2.FName,'')   " +
         kCrLf + " ,v.FPosterID,FPoster =IsNull(u3.FName,'') " + kCrLf +
         " ,v.FCashierID,FCashier=IsNull(u4.FName,'') " + kCrLf +
         " ,IsNull(v.FHandler,'') as FHandler,v.FOwnerGroupID, v.FObjectName,v.FBlankOutFlag,v.FVoucherAdjust, " +
         kCrLf + "v.FParameter,v.FTranType,v.FSerialNum,IsNull(tp." + ClassNameColumn("FTplTypeName", sLanguageID) +
         kCrLf + ",'') FTplTypeName,IsNull(tp." + ClassNameColumn("FModuleName", sLanguageID) + ",'') FModuleName," +
         kCrLf + "e.FAccountID, a.FNumber FAccountNumber, e.FCurrencyID, e.FDetailID,e.FExchangeRate,e.FDC, e.FAmountFor, e.FAmount, " +
         kCrLf + "e.FQuantity, e.FMeasureUnitID,e.FUnitPrice, e.FInternalInd AS FEntryInternalInd, " + kCrLf +
         "e.FAccountID2, e.FExplanation,FSettleTypeName=IsNull(it.FName,'')" + kCrLf +
         ",e.FSettleNo,IsNull(e.FTransNo,'') as FTransNo ,e.FCashFlowItem,e.FReSourceID,e.FTaskID,e.FEntryID,v.FApproveID," +
         kCrLf + "FApprover=IsNull(u8.FName,''),v.FFootNote" + (bTypeForm ? kCrLf : "");
}

std::string RowSource(bool bAdjustUnion, bool bAdjustVoucher, bool bTypeForm, int32_t lPeriodCount) {
  const std::string sPeriods = std::to_string(lPeriodCount);
  if (bAdjustUnion) {
    // In the union form, t_Voucher rows carry FVoucherAdjust 0 and t_VoucherAdjust rows carry 1. A
    // blanked-out row counts as an adjustment when its period lies past the period count. Example:
    // with 12 periods, FPeriod 13 gives 1.
    const std::string sTail = std::string("UUID , FMODIFYTIME,0 as FBlankOutFlag,0 as FVoucherAdjust ") + kCrLf;
    const std::string sUnion = std::string("(Select ") + kCrLf + kColumnBlock + sTail + "From t_Voucher " + kCrLf +
                               "Union All " + kCrLf + "Select " + kCrLf + kColumnBlock +
                               "UUID , FMODIFYTIME,0 as FBlankOutFlag,1 as FVoucherAdjust " + kCrLf +
                               "From t_VoucherAdjust) ";
    // The blanked-out vouchers are selected by the union's column names: their table's own
    // column order is not the union's, and a "*" would pair the values by position.
    return std::string(" FROM ") + "(select * from " + sUnion + " t_VoucherAdjust " + kCrLf + "union all " + kCrLf +
           "select " + kColumnBlock + "UUID , FMODIFYTIME" +
           (bTypeForm ? ",1 as FBlankOutFlag,FVoucherAdjust= Case When FPeriod >"
                      : ",1 as FBlankOutFlag, FVoucherAdjust= Case When FPeriod >") +
           sPeriods + " Then 1 Else 0 End  from t_VoucherBlankout  " + kCrLf + ") v  " + kCrLf;
  }
  // Adjustments only: every t_VoucherAdjust row, plus the blanked-out rows from the smallest
  // adjustment period number or, if smaller, the period count + 1.
  if (bAdjustVoucher) {
    return std::string(" FROM ") + "(select *,0 as FBlankOutFlag,1 as FVoucherAdjust from t_VoucherAdjust " + kCrLf +
           "union all " + kCrLf + "select *,1 as FBlankOutFlag,1 as FVoucherAdjust  from t_VoucherBlankout  " + kCrLf +
           "Where  FPeriod>=(select min(fnumber) from (select fnumber from t_gladjustperiod " + kCrLf +
           "Union all select fvalue + 1 as fnumber from t_systemprofile where fcategory='gl' and fkey='periodcount') a  )" +
           kCrLf + ") v  " + kCrLf;
  }
  // The normal form takes t_Voucher and the blanked-out vouchers up to the period count. The two
  // branches differ only in spacing.
  return std::string(" FROM ") + "(select *,0 as FBlankOutFlag,0 as FVoucherAdjust from t_Voucher " + kCrLf +
         "union all" + kCrLf +
         (bTypeForm ? "select *,1 as FBlankOutFlag,0 as FVoucherAdjust  from t_VoucherBlankout  where FPeriod<=" +
                          sPeriods + "   ) v  "
                    : "select *,1 as FBlankOutFlag,0 as FVoucherAdjust  from t_VoucherBlankout where FPeriod<=" +
                          sPeriods + "  ) v  ") +
         kCrLf;
}

std::string BaseJoins() {
  // The left joins keep vouchers without entries, with null entry columns. The FUserID>0 terms
  // leave a user id of 0 unmatched, so its name reads "".
  return std::string(" Left Join t_VoucherEntry e  ON v.FVoucherID=e.FVoucherID") + kCrLf +
         " Left Join t_Account a ON e.FAccountID=a.FAccountID" + kCrLf +
         " Left outer join t_Settle it on it.FitemID>0 And e.FSettleTypeID=it.FitemID" + kCrLf +
         " Left outer join t_Account a1 ON e.FAccountID2=a1.FAccountID" + kCrLf +
         " Left outer join t_User u1 on u1.FUserID>0 And v.FPreparerID = u1.FUserID" + kCrLf +
         " Left outer join t_User u2 on u2.FUserID>0 And v.FCheckerID = u2.FUserID" + kCrLf +
         " Left outer join t_User u3 on u3.FUserID>0 And v.FPosterID = u3.FUserID" + kCrLf +
         " Left outer join t_User u4 on u4.FUserID>0 And v.FCashierID = u4.FUserID" + kCrLf +
         " Left outer join t_User u8 on u8.FUserID>0 And v.FApproveID = u8.FUserID" + kCrLf +
         " Left Outer Join t_VoucherTplType tp on v.FTranType=tp.FTplTypeID" + kCrLf;
}

std::string FrameworkJoin() {
  // An inner join, so rows whose account or detail has no framework item are dropped. A detail
  // matches only for an account with Fcontact=1.
  return std::string(kCrLf) +
         " inner join (select FAccountID as FItemID,FItemType,FFrameWorkID,0 as  FDetailID from t_Account as ac " +
         kCrLf + " inner join t_Gr_FrameWorkItem as f on ac.FAccountID =f.FItemID And f.FItemType=0 union all select " +
         " distinct FDetailID as FItemID,FItemType,FFrameWorkID,FDetailID  from t_ItemDetailV as dv inner join " +
         " t_Gr_FrameWorkItem as f on dv.FItemID =f.FItemID and f.FItemType=1)  as ty on (a.FAccountID =ty.FItemID " +
         " and FItemType=0) or (e.FDetailID =ty.FItemID and FItemType=1 and  a.Fcontact=1) Left outer join "
         "t_Gr_FrameWork as fw On ty.FFrameworkID =fw.FFrameworkID ";
}

void CompleteOrderList(std::string& sOrder, bool bAdjustVoucher, int32_t lMode) {
  if (!sOrder.empty()) {
    if (bAdjustVoucher) {
      // Example: "v.FNumber" with bAdjustVoucher becomes
      // "v.FNumber,FYear,FPeriod,v.FVoucherID,e.FEntryID". The test for v.FYear and v.FPeriod
      // ignores letter case.
      if (automation::FindNoCase(sOrder, "v.FYear") == std::string::npos) sOrder += ",FYear";
      if (automation::FindNoCase(sOrder, "v.FPeriod") == std::string::npos) sOrder += ",FPeriod";
    }
    sOrder += ",v.FVoucherID,e.FEntryID";
  } else {
    sOrder = bAdjustVoucher ? "v.FDate,FYear,FPeriod,v.FVoucherID,e.FEntryID" : "v.FDate,v.FVoucherID,e.FEntryID";
  }
  if (lMode & kJournalPlaceholders) {
    // The alias prefixes are removed for statements over a target table. Example:
    // "v.FDate,v.FVoucherID,e.FEntryID" becomes "FDate,FVoucherID,FEntryID".
    for (const char* sPrefix : {"v.", "e.", "a.", "a1.", "it.", "u1.", "u2.", "u3.", "u4.", "u8.", "tp."}) {
      sOrder = ReplaceAll(sOrder, sPrefix, "");
    }
  }
}

}  // namespace

std::string JoinConditions(const std::string& sFirst, const std::string& sSecond) {
  // A blank first part returns the second as it is, even if that is blank too.
  if (IsBlank(sFirst)) return sSecond;
  if (!IsBlank(sSecond)) return sFirst + " AND " + sSecond;
  return sFirst;
}

std::string BuildJournalSQL(const CDataSource& oDataSource, const KeyedDictionaryPtr& pOptions, int32_t lMode,
                            const std::string& sTargetTable, const std::string& sLanguageID,
                            std::string* pOrderList) {
  const auto BoolOption = [&](const char* sKey) {
    return pOptions && pOptions->ValueOrDefault(sKey, Variant(false)).ToBool();
  };
  const bool bAdjustVoucher = BoolOption("bAdjustVoucher");
  const bool bAdjustUnion = BoolOption("bAdjustUnion");
  // The list form is lngType 1, the default; any larger value selects the type form.
  const bool bTypeForm = pOptions && pOptions->ValueOrDefault("lngType", Variant(int32_t{1})).ToLong() > 1;
  const std::string sDeleted = (lMode & kJournalSecondAccount) ? " a.FDelete=0 and a1.FDelete=0 " : " a.FDelete=0  ";
  const bool bViewDisable = TextOption(pOptions, "ViewDisable") == "1";
  const std::string sItemCondition = TextOption(pOptions, "SQLFilterDetail2");

  std::string sFilter;
  std::string sEntryFilter;
  // In the list form the voucher filter and the entry filter are built apart. The entry filter is
  // kept because it decides below whether whole vouchers are selected.
  if (!bTypeForm) {
    sFilter = BudgetMarkers(oDataSource, TextOption(pOptions, "SQLFilter"));
    sEntryFilter = CashFlowMarkers(TextOption(pOptions, "SQLFilterDetail"));
    const std::string sDetail1 = TextOption(pOptions, "SQLFilterDetail1");
    sFilter = RestrictToUser(oDataSource, sFilter);
    sEntryFilter = CashAccountMarkers(sEntryFilter);
    if (!IsBlank(sDetail1)) sEntryFilter = JoinConditions(sEntryFilter, sDetail1);
    if (bViewDisable) sEntryFilter = JoinConditions(sEntryFilter, sDeleted);
    if (!IsBlank(sItemCondition)) {
      // The item condition becomes an EXISTS over the entry's detail, with the aliases iv and i
      // open to the caller's text.
      sEntryFilter = JoinConditions(sEntryFilter, std::string(" EXISTS ") + " (" +
                                                      "     SELECT FDetailID FROM t_ItemDetailV iv" +
                                                      "     INNER JOIN t_Item i ON iv.FItemID=i.FItemID" +
                                                      "     WHERE iv.FDetailID=e.FDetailID" + "     And (" +
                                                      sItemCondition + ")" + " )");
    }
    const std::string sCurrency = CurrencyCondition(lMode);
    if (!sCurrency.empty()) sEntryFilter = JoinConditions(sEntryFilter, sCurrency);
    if (pOptions && pOptions->Contains("FDate")) {
      // The "FDate" option is joined as raw condition text.
      sEntryFilter = JoinConditions(sEntryFilter, pOptions->Value("FDate").ToString());
    }
    sFilter = JoinConditions(sFilter, sEntryFilter);
  } else {
    // In the type form every marker works on the one filter. The item condition is met instead
    // through the item join built below.
    sFilter = CashFlowMarkers(BudgetMarkers(oDataSource, TextOption(pOptions, "SQLFilter")));
    sFilter = CashAccountMarkers(RestrictToUser(oDataSource, sFilter));
    if (bViewDisable) sFilter = JoinConditions(sFilter, sDeleted);
    const std::string sCurrency = CurrencyCondition(lMode);
    if (!sCurrency.empty()) sFilter = JoinConditions(sFilter, sCurrency);
  }

  std::string sSelect;
  // Counting takes precedence over the distinct-id form.
  if (lMode & kJournalCount) {
    sSelect = bTypeForm ? "SELECT COUNT(*) " : std::string("SELECT [VCHEntrysCount] = COUNT(*) ") + kCrLf;
  } else if (!(lMode & kJournalDistinctIDs)) {
    sSelect = FullSelectList(sLanguageID, bTypeForm);
    if (lMode & kJournalPlaceholders) {
      sSelect += ",PrimaryIndex=CONVERT(int,0),FAccountName=CONVERT(VARCHAR(1024),SPACE(0))";
    }
  } else {
    sSelect = std::string("SELECT DISTINCT v.FVoucherID ") + (bTypeForm ? "" : kCrLf);
  }
  // With a target table, SELECT ... INTO creates that table from the result.
  if (!sTargetTable.empty()) sSelect += " INTO " + sTargetTable;

  const int32_t lPeriodCount = GetSystemProfile(oDataSource, "PeriodCount", "GL", Variant(int32_t{12})).ToLong();
  const std::string sSource = RowSource(bAdjustUnion, bAdjustVoucher, bTypeForm, lPeriodCount);
  // The framework join is added only when the filter names "fw.Fnumber" in exactly this letter
  // case.
  const std::string sFramework = Contains(sFilter, "fw.Fnumber") ? FrameworkJoin() : "";
  const std::string sItemJoin = bTypeForm && !IsBlank(sItemCondition)
                                    ? std::string(" Left Join t_ItemDetailV iv ON iv.FDetailID=e.FDetailID ") + kCrLf +
                                          "     INNER JOIN t_Item i ON iv.FItemID=i.FItemID " + kCrLf
                                    : "";
  // Example: "e.FTransNo Is Null" sets bTransNo; "Not e.FTransNo Is Null" does not. The extra join
  // then keeps vouchers that have no entry with a transfer number, and applies only in the
  // whole-voucher form.
  const bool bTransNo = Contains(sFilter, "e.FTransNo Is Null") && !Contains(sFilter, "Not e.FTransNo Is Null");
  const std::string sTransNoJoin = bTransNo ? std::string(" Left outer join (Select distinct FVoucherID From ") +
                                                  "t_VoucherEntry Where isnull(FTransNo,'')<>'') t1 " +
                                                  " On v.FVoucherID=t1.FVoucherID "
                                            : "";
  const std::string sJoins = BaseJoins() + sFramework + sItemJoin;

  std::string sSQL = sSelect + sSource + sJoins;
  if (!sFilter.empty()) {
    // Whole vouchers are chosen when the mode has kJournalSecondAccount without distinct ids, and
    // the query is in the type form, has an entry filter or uses the framework. The filter then
    // picks voucher ids, and the outer query returns every entry of those vouchers.
    const bool bWholeVoucher = (lMode & kJournalSecondAccount) && !(lMode & kJournalDistinctIDs) &&
                               (bTypeForm || !sEntryFilter.empty() || Contains(sFilter, "fw.Fnumber"));
    if (bWholeVoucher) {
      // In the type form the outer query leaves out the item join, so its rows are not repeated
      // for each item; the inner query keeps all joins.
      sSQL = sSelect + sSource + BaseJoins() + sFramework + (bTypeForm ? "" : sItemJoin) + " WHERE v.FVoucherID IN" +
             " (SELECT  v.FVoucherID " + sSource + sJoins + sTransNoJoin + " WHERE " + sFilter +
             (bTransNo ? " And t1.FVoucherID is Null " : "") + " group by v.FVoucherID)";
    } else {
      sSQL += std::string(bTypeForm ? kCrLf : "") + " WHERE " + sFilter;
    }
  }
  // The statement gets no ORDER BY: the completed list goes back to the caller only through
  // pOrderList.
  if (pOrderList) CompleteOrderList(*pOrderList, bAdjustVoucher, lMode);
  return sSQL;
}

}  // namespace opvgl
