// Access right routines (see access_rights.h).
#include "ledger_utils/access_rights.h"

#include <vector>

#include "common/sql_names.h"
#include "interfaces/complus.h"
#include "interfaces/data_access.h"
#include "interfaces/security_info.h"
#include "ledger_utils/call_context.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"
#include "posting/row_access.h"
#include "services/messages.h"
#include "services/security.h"
#include "services/utility/item_list.h"

namespace opvgl {
namespace {

using automation::ObjectPtr;
using automation::Variant;

// Invokes a member by name with the arguments in order and returns the answer unchanged. The
// service's answer dictionaries are reached only this way. GetSubSysInfo also uses it to give
// GetRowAccessInfo2 a fourth argument, which the typed call in AccountAccessSource does not pass.
Variant Call(const ObjectPtr& pObject, const char* sMember, std::vector<Variant> args) {
  return pObject->InvokeByName(sMember, args);
}

// An item list holding one dictionary.
Variant ListOf(const KeyedDictionaryPtr& pEntry) {
  // A fresh list is built on each call and handed over as an object variant, the form in which the
  // data access service takes its entry lists.
  auto pList = std::make_shared<ItemList>();
  pList->Add(Variant(ObjectPtr(pEntry)));
  return Variant(ObjectPtr(pList));
}

// The "AccessInfo" object of an answer of GetRowAccessInfo2, or nullptr.
ObjectPtr AccessInfoOf(const Variant& vInfo) {
  // A missing or non-object answer gives nullptr, and so does an "AccessInfo" value that is not an
  // object. Both callers then add no restriction: AccountAccessSource adds nothing and
  // GetSubSysInfo returns nullptr.
  if (!vInfo.IsObject() || !vInfo.ToObject()) return nullptr;
  Variant vAccess = Call(vInfo.ToObject(), "Value", {Variant("AccessInfo")});
  return vAccess.IsObject() ? vAccess.ToObject() : nullptr;
}

// The value under sKey as text. "" comes back when the answer is not an object or when the value
// is Null or Empty, so Restriction sees such a value as blank.
std::string TextEntry(const Variant& vAnswer, const char* sKey) {
  if (!vAnswer.IsObject() || !vAnswer.ToObject()) return "";
  Variant vValue = Call(vAnswer.ToObject(), "Value", {Variant(sKey)});
  return vValue.IsNull() || vValue.IsEmpty() ? std::string() : vValue.ToString();
}

// " " + From + "Where " + condition for a restricted row source; "" when the service answered
// neither a join nor a condition. sExtra is joined to a non-blank condition with " AND " and
// stands alone after an empty one.
std::string Restriction(const std::string& sFrom, const std::string& sWhere, const std::string& sExtra) {
  // Trim decides only whether a text is blank; the untrimmed texts go into the result. Example:
  // From "", Where "x=1" and extra "t_account.FDelete=0 " give " Where x=1 AND t_account.FDelete=0
  // ".
  const bool bFrom = !automation::Trim(sFrom).empty();
  const bool bWhere = !automation::Trim(sWhere).empty();
  // When both are blank, sExtra is dropped too, so callers lose their FDelete or item class
  // condition in this case.
  if (!bFrom && !bWhere) return "";
  std::string sCondition = bWhere ? sWhere + (sExtra.empty() ? "" : " AND " + sExtra) : sExtra;
  // A non-blank From with neither a condition nor an extra gives " " + From with no "Where".
  if (automation::Trim(sCondition).empty()) return " " + sFrom;
  return " " + sFrom + "Where " + sCondition;
}

// A new instance on each call, made with CreateObject, not through the object context.
std::shared_ptr<opvbase::DataAccess> NewDataAccess() {
  return automation::CreateObject<opvbase::DataAccess>(opvbase::kDataAccessProgId);
}

}  // namespace

// Examples: 0, 19, 1999 and 3000 are user classes; 1, 18, 2000 and 2999 are not. Negative ids
// count as user classes.
bool IsUserClass(int32_t lItemClassID) {
  return (lItemClassID < 1 || lItemClassID > 18) && (lItemClassID < 2000 || lItemClassID >= 3000);
}

bool HasItemUsedRight(const CDataSource& oDataSource, int32_t lTypeID, int32_t lMask, int32_t lItemID) {
  const std::string sUser = std::to_string(GetUserID(oDataSource));
  // Made through the object context, like the voucher service, not with CreateObject.
  auto pSecurity = complus::GetObjectContext().CreateInstance<opvbase::SecurityInfo>(
      opvbase::kSecurityInfoProgId);
  if (pSecurity->IsAdministrator(Variant(ledger::PropsStringOf(oDataSource)))) return false;
  ado::ConnectionPtr pConnection = oDataSource.Connection();
  // The user id is written in twice: once directly and once through the user's non-zero groups.
  // There is no ORDER BY, so which matching row comes first is up to the database, and only that
  // row is read.
  ado::RecordsetPtr pRows = pConnection->Execute(
      std::string("Select FTypeID,FUserID,FItemID,FRightValue ") + " From t_ItemUsedRight Where FTypeID=" +
      std::to_string(lTypeID) + " AND FItemID=" + std::to_string(lItemID) + " AND (FUserID IN " +
      " (Select FGroupID From t_Group Where FGroupID <> 0 And FUserID=" + sUser + " ) " +
      " OR FUserID=" + sUser + ")");
  if (!ledger::HasRow(pRows)) return false;
  // Example: mask 6 and FRightValue 7 give 6, so the result is true; FRightValue 4 gives 4, so it
  // is false. A mask of 0 is true whenever a row exists.
  return (pRows->Value("FRightValue").ToLong() & lMask) == lMask;
}

int32_t CheckParentItemRight(const CDataSource& oDataSource, int32_t lUserID,
                             std::optional<int32_t> lItemClassID) {
  if (!lItemClassID) {
    const std::string sLanguage = ledger::LanguageOf(oDataSource);
    automation::Raise(automation::kInvalidProcedureCall, "OPVGLImport.Globals.CheckParentItemRight",
                      TranslateText("缺少Item Class 参数。", sLanguage));
  }
  ado::ConnectionPtr pConnection = oDataSource.Connection();
  ado::RecordsetPtr pRows = pConnection->Execute(
      std::string("Select FUserItemClassRight From t_UserItemClassRight ") + " Where FUserID =" +
      std::to_string(lUserID) + " and FItemClassID=" + std::to_string(*lItemClassID));
  // A closed answer also gives 0.
  return ledger::HasRow(pRows) ? pRows->Value("FUserItemClassRight").ToLong() : 0;
}

std::string AccountAccessSource(const CDataSource& oDataSource, bool bAllColumns,
                                int32_t lAccountKind, bool bIncludeDeleted) {
  // The open parenthesis is closed only by the " ) " appended at the end. Example: no row access,
  // not all columns, deleted rows excluded gives "(Select FAccountID  FROM t_Account  where
  // FDelete=0  ) ".
  std::string sSource = std::string(bAllColumns ? "(Select * " : "(Select FAccountID ") + " FROM t_Account ";
  const std::string sDsn = ledger::PropsStringOf(oDataSource);
  const int32_t lUserID = GetUserID(oDataSource);
  auto pAccess = NewDataAccess();
  // Only when the service reports row access in use is it asked for details. Otherwise only the
  // FDelete rule applies.
  if (pAccess->IsUsed(sDsn, lUserID, 4, Variant::Missing())) {
    auto pSpec = std::make_shared<KeyedDictionary>();
    pSpec->SetValue("ItemClassID", Variant(int32_t{lAccountKind == 1 ? 1052 : 105}));
    Variant vSpecs = ListOf(pSpec);
    Variant vInfo = pAccess->GetRowAccessInfo2(sDsn, lUserID, vSpecs);
    ObjectPtr pInfo = AccessInfoOf(vInfo);
    // When t_Account is not listed in the access info, nothing at all is added. Deleted accounts
    // then stay in the source even when bIncludeDeleted is false.
    if (pInfo && Call(pInfo, "Lookup", {Variant("t_Account")}).ToBool()) {
      auto pEntry = std::make_shared<KeyedDictionary>();
      pEntry->SetValue("DataTable", Variant("t_Account"));
      // The lower-case alias matches the "t_account." prefix of the FDelete condition passed to
      // Restriction.
      pEntry->SetValue("DataTableAs", Variant("t_account"));
      pEntry->SetValue("DataCol", Variant("FAccountID"));
      Variant vEntries = ListOf(pEntry);
      Variant vAnswer = pAccess->GetAccessDataSQL(vEntries, vInfo);
      sSource += Restriction(TextEntry(vAnswer, "From"), TextEntry(vAnswer, "Where"),
                             bIncludeDeleted ? "" : "t_account.FDelete=0 ");
    }
  } else if (!bIncludeDeleted) {
    sSource += " where FDelete=0 ";
  }
  return sSource + " ) ";
}

std::string ItemAccessSource(const CDataSource& oDataSource, int32_t lItemClassID,
                             bool bAllColumns, const KeyedDictionaryPtr& pClasses) {
  // The alias z must match the "z" passed to GetObjectAccessSQL and the class condition below.
  std::string sSource = std::string(bAllColumns ? "(Select z.* " : "(Select z.FItemID ") + " FROM t_item z ";
  std::string sJoin;
  // sJoin is filled in by the call, which returns the condition itself.
  const std::string sWhere = posting::GetObjectAccessSQL(ledger::PropsStringOf(oDataSource), GetUserID(oDataSource), 1,
                                                         "t_Item", "FItemID", sJoin, 0, "z", pClasses);
  // The class condition is never blank, yet Restriction drops it when the fragment is empty.
  // Example: an empty join and condition with class 3 give "(Select z.FItemID  FROM t_item z  ) ",
  // which covers every class.
  sSource += Restriction(sJoin, sWhere, "z.FItemClassID=" + std::to_string(lItemClassID));
  return sSource + " ) ";
}

std::string DetailAccessCondition(const std::string& sDsn, int32_t lUserID, const std::string& sAlias) {
  // Checked before sAlias is written twice into the SQL text.
  if (!IsPlainIdentifier(sAlias)) {
    automation::Raise(kErrInvalidData, "OPVGL.Globals.DetailAccessCondition", "Invalid table alias: " + sAlias);
  }
  std::string sJoin;
  const std::string sWhere =
      posting::GetObjectAccessSQL(sDsn, lUserID, 1, "t_Item", "FItemID", sJoin, 0, "i", nullptr);
  // Compares the number of items in the detail with the number that survive the join to t_Item and
  // the access fragment. Example: a detail of 3 items of which the user may see 2 gives 3 = 2, so
  // the row is false.
  std::string sCondition = " (select count(FItemID) FROM t_ItemDetailv where FDetailID=" + sAlias +
                           ".FDetailID) " + " = " +
                           "( select count(v.FItemID) FROM t_ItemDetailv v INNER JOIN t_Item i ON "
                           "v.FItemClassID=i.FItemClassID and v.FItemID=i.FItemID ";
  // The join text is appended as the call returned it, directly after the ON condition.
  if (!sJoin.empty()) sCondition += sJoin;
  sCondition += " WHERE v.FDetailID=" + sAlias + ".FDetailID ";
  if (!sWhere.empty()) sCondition += " AND " + sWhere;
  return sCondition + " ) ";
}

KeyedDictionaryPtr GetSubSysInfo(const CDataSource& oDataSource, const std::string& sDsn,
                                 int32_t lObjectType, int32_t lItemClassID,
                                 const std::string& sTableName, const std::string& sBillAlias,
                                 const std::string& sBillColumn, const KeyedDictionaryPtr& pOptions) {
  try {
    // Null options act as an empty dictionary, so every default applies.
    KeyedDictionaryPtr pUse = pOptions ? pOptions : std::make_shared<KeyedDictionary>();
    const int32_t lAuthedUser = pUse->ValueOrDefault("AuthedUser", Variant(int32_t{0})).ToLong();
    const int32_t lUserID = lAuthedUser != 0 ? lAuthedUser : GetUserID(oDataSource);
    const Variant vAccessType = pUse->ValueOrDefault("AccessType", Variant(int32_t{0}));
    auto pAccess = NewDataAccess();
    // The test looks at whether the key is present, not at its value. An "AuthedUser" of 0 still
    // skips IsUsed while asking for the current user.
    if (!pUse->Contains("AuthedUser") && !pAccess->IsUsed(sDsn, lUserID, lObjectType, Variant(lItemClassID))) {
      return nullptr;
    }
    std::string sTable;
    if (!sTableName.empty()) {
      // For object type 1, a user class always maps to t_ItemDefine, whatever sTableName says.
      // Examples: class 3001 gives t_ItemDefine; class 3 with no table name gives "t_Item3". Other
      // object types without a name leave sTable empty.
      sTable = lObjectType == 1 && IsUserClass(lItemClassID) ? "t_ItemDefine" : sTableName;
    } else if (lObjectType == 1) {
      sTable = IsUserClass(lItemClassID) ? "t_ItemDefine" : "t_Item" + std::to_string(lItemClassID);
    }
    auto pSpec = std::make_shared<KeyedDictionary>();
    // With an empty table or type 3 and class 1052, the spec names the class instead of a table.
    // sTable can still be empty then, and the Lookup below is made with "".
    if (sTable.empty() || (lObjectType == 3 && lItemClassID == 1052)) {
      pSpec->SetValue("ItemClassID", Variant(lItemClassID));
    } else {
      pSpec->SetValue("Table", Variant(sTable));
    }
    auto pRequest = std::make_shared<KeyedDictionary>();
    pRequest->SetValue("AccessType", vAccessType);
    // Called by name so that the request dictionary carrying AccessType can go as the fourth
    // argument.
    Variant vInfo = Call(pAccess, "GetRowAccessInfo2",
                         {Variant(sDsn), Variant(lUserID), ListOf(pSpec), Variant(ObjectPtr(pRequest))});
    // Only a positive AuthedUser prunes the answer. A negative one is used as the user id but
    // leaves every entry in place.
    if (lAuthedUser > 0 && vInfo.IsObject() && vInfo.ToObject()) {
      Variant vUUID = Call(vInfo.ToObject(), "Value", {Variant("AccessUUID")});
      // A service that keys its answer by user keeps only the authorised user's entry.
      if (vUUID.IsObject() && vUUID.ToObject()) {
        const Variant vKey(std::to_string(lUserID));
        // The user's value is read before RemoveAll clears the dictionary, then stored back under
        // the same key.
        Variant vNumber = Call(vUUID.ToObject(), "Value", {vKey});
        Call(vUUID.ToObject(), "RemoveAll", {});
        Call(vUUID.ToObject(), "SetValue", {vKey, vNumber});
      }
    }
    ObjectPtr pInfo = AccessInfoOf(vInfo);
    // No access info, or no entry for the table, means no rights apply.
    if (!pInfo || !Call(pInfo, "Lookup", {Variant(sTable)}).ToBool()) return nullptr;
    auto pEntry = std::make_shared<KeyedDictionary>();
    pEntry->SetValue("DataTable", Variant(sTable));
    pEntry->SetValue("BillTableAs", Variant(sBillAlias));
    pEntry->SetValue("BillCol", Variant(sBillColumn));
    pEntry->SetValue("AccessType", vAccessType);
    Variant vEntries = ListOf(pEntry);
    Variant vAnswer = pAccess->GetAccessDataSQL(vEntries, vInfo);
    // An answer that is not a KeyedDictionary object also gives nullptr through the cast.
    return std::dynamic_pointer_cast<KeyedDictionary>(vAnswer.IsObject() ? vAnswer.ToObject() : nullptr);
  } catch (const automation::Error& error) {
    // Only automation::Error is given the new source; any other exception passes through
    // unchanged.
    automation::Raise(error.Number(), "OPVGLItem.ItemInfo:GetSubSysInfo", error.Description());
  }
}

}  // namespace opvgl
