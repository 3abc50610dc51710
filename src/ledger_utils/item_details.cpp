// Item detail lookups (see item_details.h).
#include "ledger_utils/item_details.h"

#include "common/sql_names.h"
#include "ledger_utils/call_context.h"
#include "platform/automation/error.h"
#include "platform/automation/text.h"
#include "platform/automation/variant_change.h"
#include "posting/post_context.h"
#include "services/messages.h"
#include "services/system_profile.h"

namespace opvgl {
namespace {

using automation::Variant;

// The rows of an open recordset as row dictionaries.
ItemListPtr RowDictionaries(const ado::RecordsetPtr& pRows) {
  // A closed recordset, such as the answer of a statement without rows, gives an empty list. An
  // open one is read to its end, leaving the cursor at EOF.
  auto pList = std::make_shared<ItemList>();
  if (pRows->State() != ado::adStateOpen) return pList;
  for (; !pRows->Eof(); pRows->MoveNext()) {
    auto pRow = std::make_shared<KeyedDictionary>();
    // Each row dictionary holds every field of the row, keyed by the name the recordset reports.
    for (int32_t i = 0; i < pRows->FieldCount(); ++i) pRow->SetValue(pRows->FieldAt(i).Name(), pRows->Value(i));
    pList->Add(Variant(automation::ObjectPtr(pRow)));
  }
  return pList;
}

// Null and Empty read as "", so missing numbers and names add nothing to the texts.
std::string TextOf(const Variant& vValue) {
  return vValue.IsNull() || vValue.IsEmpty() ? std::string() : vValue.ToString();
}

}  // namespace

std::string ClassNameColumn(const std::string& sBaseName, const std::string& sLanguageID) {
  // "chs" in any letter case returns the base name untrimmed, before any check. Examples:
  // ("FName", "ENG") gives "FName_ENG"; ("FName", "Chs") gives "FName".
  if (automation::EqualsNoCase(sLanguageID, "chs")) return sBaseName;
  if (!IsPlainIdentifier(sLanguageID)) {
    automation::Raise(kErrInvalidData, "OPVGL.Globals.ClassNameColumn",
                      "Invalid language id: " + sLanguageID);
  }
  return automation::Trim(sBaseName) + "_" + sLanguageID;
}

ItemListPtr GetDetailItems(const CDataSource& oDataSource, const ado::ConnectionPtr& pConnection,
                           int32_t lDetailID) {
  // No connection is opened for a detail id of 0 or less.
  if (lDetailID <= 0) return std::make_shared<ItemList>();
  ado::ConnectionPtr pUse = pConnection ? pConnection : oDataSource.Connection();
  const std::string sDetailID = std::to_string(lDetailID);
  std::string sQuery;
  // The Oracle statement uses NVL and the (+) outer join and always reads the base FName column.
  // The other branch uses ISNULL and the class name column of the call's language, which
  // ClassNameColumn may refuse by raising.
  if (oDataSource.IsOracle()) {
    sQuery = "Select i.FItemID,NVL(i.FNumber,'') as FItemNumber,"
             "NVL(i.FName,'') as FItemName,ic.FItemClassID,ic.FNumber as FItemClassNumber,"
             "ic.FName as FItemClassName From "
             "t_ItemDetailV vd,t_Item i,t_ItemClass ic "
             "Where  vd.FDetailID = " + sDetailID +
             " And vd.FItemClassID = ic.FItemClassID And vd.FItemID =(+) i.FItemID "
             " Order By FItemClassNumber";
  } else {
    const std::string sLanguage = ledger::LanguageOf(oDataSource);
    sQuery = "Select i.FItemID,ISNULL(i.FNumber,'') as FItemNumber,"
             "ISNULL(i.FName,'') as FItemName,ic.FItemClassID,ic.FNumber as FItemClassNumber,"
             "ic." + ClassNameColumn("FName", sLanguage) + " as FItemClassName From "
             "t_ItemDetailV vd Left Outer join t_Item i ON vd.FItemID = i.FItemID,t_ItemClass ic "
             "Where  vd.FDetailID = " + sDetailID +
             " And vd.FItemClassID = ic.FItemClassID  "
             " Order By ic.FNumber ";
  }
  ado::RecordsetPtr pRows = pUse->Execute(sQuery);
  // The rows are copied before Close, so the list stays usable after the recordset is closed.
  ItemListPtr pList = RowDictionaries(pRows);
  if (pRows->State() == ado::adStateOpen) pRows->Close();

  const Variant vView = GetSystemProfile(oDataSource, "LdgViewItemNumber", "GL", Variant("0"));
  // The profile value is read as text and passed to Val, so "0" and the default leave the item
  // numbers out.
  const bool bViewNumber = automation::Val(TextOf(vView)) != 0;
  std::string sText;
  // Item is 1-based, as the loop bounds require.
  for (int32_t i = 1; i <= pList->Count(); ++i) {
    auto pRow = std::dynamic_pointer_cast<KeyedDictionary>(pList->Item(i).ToObject());
    if (bViewNumber) sText += "[" + TextOf(pRow->Value("FItemNumber")) + "]";
    sText += TextOf(pRow->Value("FItemName")) + "/";
  }
  // Example: names A and B without numbers give "A/B/", stored as "A/B". A single empty name gives
  // "/", whose length is 1, so nothing is stored. An empty list gives "", so Item(1) is never
  // reached.
  if (automation::CharLength(sText) > 1) {
    // The last byte is always the "/" appended in the loop.
    sText.pop_back();  // the final "/"
    auto pFirst = std::dynamic_pointer_cast<KeyedDictionary>(pList->Item(1).ToObject());
    pFirst->SetValue("GetDetailIDItemStr", Variant(sText));
  }
  return pList;
}

std::string GetDetailItemNames(const ado::ConnectionPtr& pConnection, int32_t lDetailID,
                               const std::string& sSuffix) {
  // Example: "" and "_ENG" are accepted; "ENG" raises because it lacks the leading "_".
  if (!sSuffix.empty() && !(sSuffix[0] == '_' && IsPlainIdentifier(sSuffix))) {
    automation::Raise(kErrInvalidData, "OPVGL.Globals.GetDetailItemNames",
                      "Invalid class name suffix: " + sSuffix);
  }
  // The names are joined with "+", the SQL Server string operator; this routine has no Oracle
  // form.
  ado::RecordsetPtr pRows = pConnection->Execute(
      "Select i.FName+'['+c.FName" + sSuffix +
      "+']'  as FName  from t_Itemclass as c inner join t_ItemDetailV as v "
      " on c.FItemClassID =v.FItemClassID Inner join t_Item as i on v.FItemID =i.FItemID Where FDetailID =" +
      std::to_string(lDetailID) + " Order by c.FItemClassID");
  std::string sNames;
  if (pRows->State() == ado::adStateOpen) {
    for (; !pRows->Eof(); pRows->MoveNext()) sNames += TextOf(pRows->Value("FName")) + "/";
    pRows->Close();
  }
  if (!sNames.empty()) sNames.pop_back();
  return sNames;
}

ado::RecordsetPtr GetLinkedItemClasses(const CDataSource& oDataSource, const std::string& sItemClassList) {
  // Each trimmed piece must be digits with an optional leading "-". Example: "1, 2,-3" passes;
  // "1,,2", "" and "1;2" raise. The check runs before the list is written into the statement as
  // given.
  size_t start = 0;
  while (true) {
    size_t comma = sItemClassList.find(',', start);
    std::string sPiece = automation::Trim(sItemClassList.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    size_t digits = !sPiece.empty() && sPiece[0] == '-' ? 1 : 0;
    if (digits == sPiece.size() || sPiece.find_first_not_of("0123456789", digits) != std::string::npos) {
      automation::Raise(kErrInvalidData, "OPVGL.Globals.GetLinkedItemClasses",
                        "Invalid item class list: " + sItemClassList);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  ado::ConnectionPtr pConnection = oDataSource.Connection();
  return pConnection->Execute(
      "select distinct fitemclassid from t_itemdetailv a inner join "
      " (select fdetailid from t_itemdetailv where fitemclassid in (" + sItemClassList +
      ")) b on a.fdetailid=b.fdetailid order by fitemclassid ");
}

ado::RecordsetPtr OpenAccountItemClasses(const CDataSource& oDataSource, const std::string& sFilter) {
  std::string sQuery =
      "select distinct FItemClassID from t_itemdetailv v left join T_Account a on v.fdetailid=a.fdetailid "
      " Where FItemClassID<>0 ";
  // A blank filter adds no " And ".
  if (!automation::Trim(sFilter).empty()) sQuery += " And " + sFilter;
  ado::ConnectionPtr pConnection = oDataSource.Connection();
  return pConnection->Execute(sQuery);
}

KeyedDictionaryPtr GetItemClassAccessTable(const CDataSource& oDataSource, const std::string& sFilter) {
  ado::RecordsetPtr pRows = OpenAccountItemClasses(oDataSource, sFilter);
  // A closed or empty answer returns before any temporary table name is drawn.
  if (pRows->State() != ado::adStateOpen || pRows->Eof()) return nullptr;
  auto pResult = std::make_shared<KeyedDictionary>();
  pResult->SetValue("AccessTable", Variant(posting::GetTempTableName("")));
  // The cursor goes to the end and back to the first row, so the loop below starts from the first
  // row.
  pRows->MoveLast();
  pRows->MoveFirst();
  auto pClasses = std::make_shared<ItemList>();
  for (; !pRows->Eof(); pRows->MoveNext()) pClasses->Add(Variant(pRows->Value("FITEMCLASSID").ToLong()));
  pResult->SetObject("ItemClass", pClasses);
  return pResult;
}

}  // namespace opvgl
