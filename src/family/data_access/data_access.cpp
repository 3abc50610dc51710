// The data access service stand-in (see data_access.h).
#include "family/data_access/data_access.h"

#include <cctype>
#include <random>
#include <sstream>

#include "family/security/security_info.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"

namespace family {
namespace {

using automation::ObjectPtr;
using automation::Variant;

constexpr int32_t kErrInvalidData = static_cast<int32_t>(0x80044047);
constexpr const char* kSource = "OPVBase.DataAccess";
constexpr const char* kDictionaryProgId = "OPVCommon.KeyedDictionary";
// The tables whose rows the service can restrict, each with its rights table "Access_" + name.
constexpr const char* kTables[] = {"t_Account", "t_Currency", "t_Item"};

Variant Call(const ObjectPtr& pObject, const char* sMember, std::vector<Variant> args = {}) {
  return pObject->InvokeByName(sMember, args);
}

bool Contains(const ObjectPtr& pDictionary, const char* sKey) {
  return Call(pDictionary, "Contains", {Variant(sKey)}).ToBool();
}

Variant Value(const ObjectPtr& pDictionary, const char* sKey) {
  return Call(pDictionary, "Value", {Variant(sKey)});
}

ObjectPtr NewDictionary() { return automation::CreateObject(kDictionaryProgId); }

// The descriptors of an item list (its items, each a dictionary).
std::vector<ObjectPtr> Descriptors(const Variant& vList, const char* sRoutine) {
  std::vector<ObjectPtr> descriptors;
  ObjectPtr pList = vList.IsObject() ? vList.ToObject() : nullptr;
  if (!pList) return descriptors;
  const int32_t lCount = Call(pList, "Count").ToLong();
  for (int32_t i = 1; i <= lCount; ++i) {
    Variant vItem = Call(pList, "Item", {Variant(i)});
    if (!vItem.IsObject() || !vItem.ToObject()) {
      automation::Raise(kErrInvalidData, std::string(kSource) + "." + sRoutine,
                        "A descriptor of the list is not a dictionary.");
    }
    descriptors.push_back(vItem.ToObject());
  }
  return descriptors;
}

// The rights-table name of a known table (compared without regard to case), or "".
std::string AccessTableOf(const std::string& sTable) {
  for (const char* known : kTables) {
    if (automation::EqualsNoCase(automation::Trim(sTable), known)) return std::string("Access_") + known;
  }
  return "";
}

std::string IdList(const std::vector<int32_t>& ids) {
  std::string text;
  for (int32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// The user and the groups the user belongs to.
std::vector<int32_t> UserAndGroups(const ado::ConnectionPtr& pConnection, int32_t lUserID) {
  std::vector<int32_t> ids{lUserID};
  ado::RecordsetPtr pRows = pConnection->Execute(
      "Select FGroupID From t_Group Where FUserID = " + std::to_string(lUserID));
  for (; !pRows->Eof(); pRows->MoveNext()) ids.push_back(pRows->Value(0).ToLong());
  return ids;
}

// The lower-case names of the tables restricted for the ids (none for administrators).
std::set<std::string> RestrictedTables(const ado::ConnectionPtr& pConnection, int32_t lUserID,
                                       const std::vector<int32_t>& ids) {
  std::set<std::string> restricted;
  if (IsAdministratorOn(pConnection, lUserID)) return restricted;
  for (const char* table : kTables) {
    ado::RecordsetPtr pRows = pConnection->Execute(
        "Select Top 1 FItemID From " + AccessTableOf(table) + " Where FUserID In (" +
        IdList(ids) + ")");
    if (!pRows->Eof()) restricted.insert(automation::ToLowerAscii(table));
  }
  return restricted;
}

// True when the ids have rows restricting items of item class lClassID.
bool ItemClassRestricted(const ado::ConnectionPtr& pConnection, const std::vector<int32_t>& ids,
                         int32_t lClassID) {
  ado::RecordsetPtr pRows = pConnection->Execute(
      "Select Top 1 a.FItemID From Access_t_Item a Inner Join t_Item i On i.FItemID = a.FItemID"
      " Where a.FUserID In (" + IdList(ids) + ") And i.FItemClassID = " + std::to_string(lClassID));
  return !pRows->Eof();
}

// A name that goes into a statement as it stands: letters, digits and "_" only.
std::string Identifier(const Variant& vName, const char* sWhat, const char* sRoutine) {
  std::string sName = automation::Trim(vName.IsEmpty() ? std::string() : vName.ToString());
  bool plain = !sName.empty() && !std::isdigit(static_cast<unsigned char>(sName[0]));
  for (char c : sName) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') plain = false;
  }
  if (!plain) {
    automation::Raise(kErrInvalidData, std::string(kSource) + "." + sRoutine,
                      std::string("The ") + sWhat + " \"" + sName + "\" is not a plain name.");
  }
  return sName;
}

std::string NewAccessUUID() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::ostringstream text;
  text << std::hex << std::uppercase;
  for (int i = 0; i < 2; ++i) {
    uint64_t part = generator();
    for (int shift = 60; shift >= 0; shift -= 4) text << ((part >> shift) & 0xF);
  }
  return text.str();
}

// The From and Where texts of GetAccessDataSQL (bJoin False) or GetAccessDataSQL2 (True).
Variant AccessDataSQL(Variant& vList, Variant& vInfo, bool bJoin) {
  const char* sRoutine = bJoin ? "GetAccessDataSQL2" : "GetAccessDataSQL";
  ObjectPtr pInfo = vInfo.IsObject() ? vInfo.ToObject() : nullptr;
  Variant vAccess = pInfo ? Value(pInfo, "AccessInfo") : Variant();
  auto access = std::dynamic_pointer_cast<AccessInfoStandIn>(
      vAccess.IsObject() ? vAccess.ToObject() : nullptr);
  if (!access) {
    automation::Raise(kErrInvalidData, std::string(kSource) + "." + sRoutine,
                      "The access information was not made by GetRowAccessInfo2.");
  }
  const std::string sGroup = automation::Trim(Value(pInfo, "Group").ToString());
  std::string sFrom;
  std::string sWhere;
  for (const ObjectPtr& pDescriptor : Descriptors(vList, sRoutine)) {
    const std::string sTable = Value(pDescriptor, "DataTable").ToString();
    if (AccessTableOf(sTable).empty() || !access->Lookup(sTable)) continue;
    // A bill's table entry names its alias and column as "BillTableAs" and "BillCol".
    const bool bBill = Value(pDescriptor, "DataTableAs").IsEmpty() && Value(pDescriptor, "DataCol").IsEmpty();
    const std::string sAlias =
        Identifier(Value(pDescriptor, bBill ? "BillTableAs" : "DataTableAs"), "alias", sRoutine);
    const std::string sColumn = Identifier(Value(pDescriptor, bBill ? "BillCol" : "DataCol"), "column", sRoutine);
    const std::string sVisible = "SELECT DISTINCT FItemID FROM " + AccessTableOf(sTable) +
                                 " WHERE FUserID IN (" + IdList(access->UserIds()) +
                                 ") AND SUBSTRING(FDataAccessView,4,1) & 2 = 2";
    std::string sCondition;
    if (bJoin) {
      const std::string sJoined = sAlias + "_Access";
      sFrom += " LEFT JOIN (" + sVisible + ") " + sJoined + " ON " + sJoined + ".FItemID=" +
               sAlias + "." + sColumn + " ";
      sCondition = sJoined + ".FItemID IS NOT NULL";
    } else {
      sCondition = sAlias + "." + sColumn + " IN (" + sVisible + ")";
    }
    if (!sGroup.empty() && automation::EqualsNoCase(automation::Trim(sTable), "t_Item")) {
      sCondition = "((" + sGroup + ") OR " + sCondition + ")";
    }
    sWhere += (sWhere.empty() ? "" : " AND ") + sCondition;
  }
  ObjectPtr pAnswer = NewDictionary();
  Call(pAnswer, "SetValue", {Variant("From"), Variant(sFrom)});
  Call(pAnswer, "SetValue", {Variant("Where"), Variant(sWhere)});
  return Variant(pAnswer);
}

}  // namespace

bool AccessInfoStandIn::Lookup(const std::string& sTable) {
  return restricted_.count(automation::ToLowerAscii(automation::Trim(sTable))) > 0;
}

Variant AccessInfoStandIn::InvokeByName(const std::string& name, std::vector<Variant>& args) {
  if (automation::EqualsNoCase(name, "Lookup") && args.size() == 1) {
    return Variant(Lookup(args[0].ToString()));
  }
  return automation::Object::InvokeByName(name, args);
}

bool DataAccessStandIn::IsUsed(const std::string& sDsn, int32_t lUserID, int32_t lType,
                               const Variant& vSub) {
  if (lType != 4 && lType != 1) return false;
  ado::ConnectionPtr pConnection = OpenLedger(ConnectStringOfDsn(sDsn));
  const std::vector<int32_t> ids = UserAndGroups(pConnection, lUserID);
  const std::set<std::string> restricted = RestrictedTables(pConnection, lUserID, ids);
  if (lType == 4) return !restricted.empty();
  const int32_t lClassID = vSub.IsMissing() || vSub.IsEmpty() ? 0 : vSub.ToLong();
  if (lClassID > 0) return restricted.count("t_item") > 0 && ItemClassRestricted(pConnection, ids, lClassID);
  return restricted.count("t_currency") > 0 || restricted.count("t_item") > 0;
}

Variant DataAccessStandIn::GetRowAccessInfo2(const std::string& sDsn, int32_t lUserID,
                                             Variant& vList) {
  std::vector<ObjectPtr> descriptors = Descriptors(vList, "GetRowAccessInfo2");
  if (descriptors.empty() || !(Contains(descriptors[0], "ItemClassID") ||
                               Contains(descriptors[0], "Table") ||
                               Contains(descriptors[0], "MultiClass"))) {
    automation::Raise(kErrInvalidData, std::string(kSource) + ".GetRowAccessInfo2",
                      "The list holds no descriptor with ItemClassID, Table or MultiClass.");
  }
  ado::ConnectionPtr pConnection = OpenLedger(ConnectStringOfDsn(sDsn));
  std::vector<int32_t> ids = UserAndGroups(pConnection, lUserID);
  std::set<std::string> restricted = RestrictedTables(pConnection, lUserID, ids);
  ObjectPtr pAnswer = NewDictionary();
  Call(pAnswer, "SetValue",
       {Variant("AccessInfo"),
        Variant(ObjectPtr(std::make_shared<AccessInfoStandIn>(std::move(ids), std::move(restricted))))});
  Call(pAnswer, "SetValue", {Variant("AccessUUID"), Variant(NewAccessUUID())});
  Call(pAnswer, "SetValue", {Variant("Group"), Variant("")});
  return Variant(pAnswer);
}

Variant DataAccessStandIn::GetAccessDataSQL(Variant& vList, Variant& vInfo) {
  return AccessDataSQL(vList, vInfo, false);
}

Variant DataAccessStandIn::GetAccessDataSQL2(Variant& vList, Variant& vInfo) {
  return AccessDataSQL(vList, vInfo, true);
}

Variant DataAccessStandIn::InvokeByName(const std::string& name, std::vector<Variant>& args) {
  auto is = [&](const char* member) { return automation::EqualsNoCase(name, member); };
  if (is("IsUsed") && (args.size() == 3 || args.size() == 4)) {
    return Variant(IsUsed(args[0].ToString(), args[1].ToLong(), args[2].ToLong(),
                          args.size() == 4 ? args[3] : Variant::Missing()));
  }
  if (is("GetRowAccessInfo2") && (args.size() == 3 || args.size() == 4)) {
    return GetRowAccessInfo2(args[0].ToString(), args[1].ToLong(), args[2]);
  }
  if (is("GetAccessDataSQL") && args.size() == 2) return GetAccessDataSQL(args[0], args[1]);
  if (is("GetAccessDataSQL2") && args.size() == 2) return GetAccessDataSQL2(args[0], args[1]);
  return automation::Object::InvokeByName(name, args);
}

void RegisterDataAccess() {
  automation::RegisterClass(opvbase::kDataAccessProgId,
                            [] { return std::make_shared<DataAccessStandIn>(); });
}

}  // namespace family
