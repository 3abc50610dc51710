// Row access fragments (see row_access.h).
#include "posting/row_access.h"

#include <vector>

#include "interfaces/data_access.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"
#include "services/utility/item_list.h"

namespace opvgl::posting {
namespace {

using automation::ObjectPtr;
using automation::Variant;

// Accounts are asked for by this item class id.
constexpr int32_t kAccountItemClass = 1052;

std::shared_ptr<opvbase::DataAccess> NewDataAccess() {
  return automation::CreateObject<opvbase::DataAccess>(opvbase::kDataAccessProgId);
}

Variant Call(const ObjectPtr& pObject, const char* sMember, std::vector<Variant> args) {
  return pObject->InvokeByName(sMember, args);
}

// A list holding one new descriptor {sKey: vValue}.
Variant DescriptorList(const char* sKey, const Variant& vValue) {
  auto pDescriptor = std::make_shared<KeyedDictionary>();
  pDescriptor->SetValue(sKey, vValue);
  auto pList = std::make_shared<ItemList>();
  pList->Add(Variant(ObjectPtr(pDescriptor)));
  return Variant(ObjectPtr(pList));
}

// The second descriptor: the table of the statement, its alias and its id column.
void AddDataTable(ItemList& list, const std::string& sTable, const std::string& sAlias,
                  const std::string& sColumn) {
  auto pDescriptor = std::make_shared<KeyedDictionary>();
  pDescriptor->SetValue("DataTable", Variant(sTable));
  pDescriptor->SetValue("DataTableAs", Variant(sAlias));
  pDescriptor->SetValue("DataCol", Variant(sColumn));
  list.Add(Variant(ObjectPtr(pDescriptor)));
}

// The info's "AccessInfo" object, or nullptr when it holds none.
ObjectPtr AccessInfoOf(const Variant& vInfo) {
  if (!vInfo.IsObject() || !vInfo.ToObject()) return nullptr;
  Variant vAccess = Call(vInfo.ToObject(), "Value", {Variant("AccessInfo")});
  return vAccess.IsObject() ? vAccess.ToObject() : nullptr;
}

bool Lookup(const ObjectPtr& pAccess, const std::string& sTable) {
  return pAccess && Call(pAccess, "Lookup", {Variant(sTable)}).ToBool();
}

// Asks the component for the fragments of vList; sets sFrom and returns the Where text.
std::string AccessData(opvbase::DataAccess& access, int32_t lMode, Variant& vList, Variant& vInfo,
                       std::string& sFrom) {
  Variant vAnswer = lMode == 1 ? access.GetAccessDataSQL(vList, vInfo)
                               : access.GetAccessDataSQL2(vList, vInfo);
  ObjectPtr pAnswer = vAnswer.ToObject();
  sFrom = Call(pAnswer, "Value", {Variant("From")}).ToString();
  return Call(pAnswer, "Value", {Variant("Where")}).ToString();
}

std::string AccountAccess(const std::string& sDsn, int32_t lUserID, int32_t lMode,
                          std::string& sFrom, const std::string& sAlias, int32_t lRaw,
                          const char* sKey, const Variant& vDescribed) {
  const std::string sNotDeleted = " " + sAlias + ".FDelete=0 ";
  auto pAccess = NewDataAccess();
  sFrom.clear();
  if (!pAccess->IsUsed(sDsn, lUserID, 4, Variant::Missing())) {
    return lRaw == -1 ? "" : sNotDeleted;
  }
  Variant vList = DescriptorList(sKey, vDescribed);
  Variant vInfo = pAccess->GetRowAccessInfo2(sDsn, lUserID, vList);
  auto pData = std::make_shared<ItemList>();
  if (Lookup(AccessInfoOf(vInfo), "t_Account")) AddDataTable(*pData, "t_Account", sAlias, "FAccountID");
  Variant vData{ObjectPtr(pData)};
  std::string sWhere = AccessData(*pAccess, lMode, vData, vInfo, sFrom);
  if (lRaw == -1) return sWhere;
  return sWhere.empty() ? sNotDeleted : sWhere + " AND " + sNotDeleted;
}

}  // namespace

std::string GetAccountAccessByClass(const std::string& sDsn, int32_t lUserID, int32_t lMode,
                                    std::string& sFrom, const std::string& sAlias, int32_t lRaw) {
  return AccountAccess(sDsn, lUserID, lMode, sFrom, sAlias, lRaw, "ItemClassID",
                       Variant(kAccountItemClass));
}

std::string GetAccountAccessByTable(const std::string& sDsn, int32_t lUserID, int32_t lMode,
                                    std::string& sFrom, const std::string& sAlias, int32_t lRaw) {
  return AccountAccess(sDsn, lUserID, lMode, sFrom, sAlias, lRaw, "Table", Variant("t_Account"));
}

std::string GetObjectAccessSQL(const std::string& sDsn, int32_t lUserID, int32_t lMode,
                               const std::string& sTable, const std::string& sColumn,
                               std::string& sFrom, int32_t lClassID, const std::string& sAlias,
                               const KeyedDictionaryPtr& pClasses) {
  auto pAccess = NewDataAccess();
  sFrom.clear();
  if (!pAccess->IsUsed(sDsn, lUserID, 4, Variant::Missing()) ||
      !pAccess->IsUsed(sDsn, lUserID, 1, Variant(int32_t{0}))) {
    return "";
  }
  const std::string sAs = sAlias.empty() ? sTable : sAlias;
  Variant vList = lClassID > 0 ? DescriptorList("ItemClassID", Variant(lClassID))
                  : !pClasses  ? DescriptorList("Table", Variant(sTable))
                               : DescriptorList("MultiClass", Variant(ObjectPtr(pClasses)));
  Variant vInfo = pAccess->GetRowAccessInfo2(sDsn, lUserID, vList);
  if (automation::ToLowerAscii(sTable) == "t_item" && vInfo.IsObject() && vInfo.ToObject()) {
    Call(vInfo.ToObject(), "SetValue", {Variant("Group"), Variant(sAs + ".FDetail=0")});
  }
  ObjectPtr pInfoAccess = AccessInfoOf(vInfo);
  if (!pInfoAccess) return "";
  auto pData = std::make_shared<ItemList>();
  if (pClasses) {
    AddDataTable(*pData, pClasses->Value("AccessTable").ToString(), sAs, sColumn);
  } else if (Lookup(pInfoAccess, sTable)) {
    AddDataTable(*pData, sTable, sAs, sColumn);
  }
  Variant vData{ObjectPtr(pData)};
  return AccessData(*pAccess, lMode, vData, vInfo, sFrom);
}

}  // namespace opvgl::posting
