#include "posting/entry_details.h"

#include <map>
#include <utility>

#include "platform/automation/error.h"
#include "platform/automation/text.h"
#include "posting/post_context.h"
#include "services/messages.h"

namespace opvgl::posting {
namespace {

constexpr const char* kCrLf = "\r\n";

bool HasRows(const ado::RecordsetPtr& rows) {
  return rows->State() == ado::adStateOpen && rows->RecordCount() >= 1;
}

// The items of one (account, entry combination) pair, in item class order, and the number of
// classes the account keeps.
struct PairItems {
  int32_t lAccountID = 0;
  int32_t lVchDetailID = 0;
  int32_t lAccountClassCount = 0;
  std::vector<ItemPair> items;
};

// The rows of the item query grouped by (account, entry combination), in the order in which
// the pairs first appear.
std::vector<PairItems> GroupByPair(const ado::RecordsetPtr& rows) {
  std::vector<PairItems> pairs;
  std::map<std::pair<int32_t, int32_t>, size_t> index;
  for (; !rows->Eof(); rows->MoveNext()) {
    const int32_t lAccountID = rows->Value("FAccountID").ToLong();
    const int32_t lVchDetailID = rows->Value("FVchDetailID").ToLong();
    auto [it, bNew] = index.emplace(std::make_pair(lAccountID, lVchDetailID), pairs.size());
    if (bNew) pairs.push_back({lAccountID, lVchDetailID, rows->Value("FDetailCount").ToLong(), {}});
    pairs[it->second].items.push_back(
        {rows->Value("FItemClassID").ToLong(), rows->Value("FItemID").ToLong()});
  }
  return pairs;
}

}  // namespace

void MapEntryDetails(const ado::ConnectionPtr& cn, const std::string& sEntryTable) {
  if (automation::EqualsNoCase(automation::Trim(sEntryTable), "t_VoucherEntry")) return;

  cn->Execute(std::string("SELECT DISTINCT FAccountID,FVchDetailID=FDetailID,FDetailID=-1") +
              " INTO #Detail FROM  " + sEntryTable);
  cn->Execute(std::string("UPDATE #Detail SET FDetailID=0") + " FROM #Detail e " + kCrLf +
              " INNER JOIN t_Account a ON e.FAccountID=a.FAccountID" +
              " INNER JOIN t_ItemDetail al ON a.FDetailID=al.FDetailID" +
              " WHERE e.FDetailID=-1 AND al.FDetailCount=0");
  cn->Execute(std::string("UPDATE #Detail SET FDetailID=FVchDetailID") + " FROM #Detail e " +
              kCrLf + " INNER JOIN t_Account a ON e.FAccountID=a.FAccountID" +
              " INNER JOIN t_ItemDetail el ON e.FVchDetailID=el.FDetailID" +
              " INNER JOIN t_ItemDetail al ON a.FDetailID=al.FDetailID" +
              " WHERE e.FDetailID=-1 AND el.FDetailCount=al.FDetailCount");

  ado::RecordsetPtr rows = cn->Execute(
      std::string("SELECT e.FAccountID,e.FVchDetailID,id.FDetailCount,ev.FItemClassID,ev.FItemID") +
      " FROM #Detail e" + " INNER JOIN t_Account a ON a.FAccountID=e.FAccountID" +
      " INNER JOIN t_ItemDetail id ON id.FDetailID=a.FDetailID" +
      " INNER JOIN t_ItemDetailV av ON av.FDetailID=a.FDetailID" +
      " INNER JOIN t_ItemDetailV ev ON ev.FDetailID=e.FVchDetailID AND av.FItemClassID=ev.FItemClassID" +
      " WHERE e.FDetailID=-1" + " ORDER BY e.FVchDetailID,ev.FItemClassID,ev.FItemID");
  // Rows that follow one another in this order belong to one pair only when no two accounts
  // share an entry combination and the entry holds every class of its account; grouping by the
  // pair itself keeps the items of different accounts apart and completes every pair. A pair
  // whose entry lacks some of the account's classes gets the combination of those it has.
  const std::vector<PairItems> pairs = GroupByPair(rows);
  rows->Close();

  ado::ConnectionPtr pConnection = cn;
  for (const PairItems& pair : pairs) {
    const int32_t lDetailID =
        GetItemDetail(PostState().DataSource.get(), pair.items,
                      static_cast<int32_t>(pair.items.size()), true, pConnection);
    cn->Execute("UPDATE #Detail SET FDetailID=" + std::to_string(lDetailID) +
                " WHERE FAccountID=" + std::to_string(pair.lAccountID) +
                " AND FVchDetailID=" + std::to_string(pair.lVchDetailID));
  }
  // Pairs that share no class with their account hold none of its items: the empty combination.
  // An entry whose account is unknown keeps its own combination; no entry is left at -1.
  cn->Execute(std::string("UPDATE #Detail SET FDetailID=0 FROM #Detail e") + kCrLf +
              " INNER JOIN t_Account a ON e.FAccountID=a.FAccountID WHERE e.FDetailID=-1" + kCrLf +
              " UPDATE #Detail SET FDetailID=FVchDetailID WHERE FDetailID=-1");

  cn->Execute("UPDATE " + sEntryTable + " SET FDetailID=d.FDetailID" + kCrLf + " FROM " +
              sEntryTable + " e" + kCrLf +
              " INNER JOIN #Detail d ON e.FAccountID=d.FAccountID AND e.FDetailID=d.FVchDetailID");
  cn->Execute("DROP TABLE #Detail");
}

int32_t GetItemDetail(const CDataSource* pDataSource, const std::vector<ItemPair>& items,
                      int32_t lCount, bool bCreate, ado::ConnectionPtr& cn) {
  if (lCount == 0) return 0;
  if (lCount < 0 || static_cast<size_t>(lCount) > items.size()) automation::RaiseRuntime(9);
  if (!cn) {
    if (pDataSource == nullptr) automation::RaiseRuntime(91);
    cn = pDataSource->Connection();
  }

  std::string sFilter;
  std::string sColumns;
  std::string sValues;
  int32_t n = 0;
  for (int32_t i = 0; i < lCount; ++i) {
    const ItemPair& item = items[static_cast<size_t>(i)];
    if (item.lItemID == 0) continue;
    const std::string sClass = std::to_string(item.lItemClassID);
    const std::string sItem = std::to_string(item.lItemID);
    sFilter += " And F" + sClass + "=" + sItem;
    sColumns += ",F" + sClass;
    sValues += "," + sItem;
    ++n;
  }
  const std::string sFind = std::string("Select FDetailID From t_ItemDetail ") +
                            "Where FDetailCount = " + std::to_string(n) + sFilter;

  int32_t lDetailID = 0;
  ado::RecordsetPtr found = cn->Execute(sFind);
  if (!HasRows(found)) {
    if (!bCreate) return 0;
    cn->Execute("Insert Into t_ItemDetail(FDetailCount" + sColumns + ") values(" +
                std::to_string(n) + sValues + ")");
    ado::RecordsetPtr created = cn->Execute(
        "Select FDetailID From t_ItemDetail Where FDetailCount = " + std::to_string(n) + sFilter);
    if (HasRows(created)) lDetailID = created->Value(0).ToLong();
    if (lDetailID == 0) {
      const std::string sLanguage = pDataSource != nullptr && pDataSource->ParseObject()
                                        ? pDataSource->ParseObject()->LanguageID()
                                        : "CHS";
      automation::Raise(5, "GLobals.GetItemDetail",
                        TranslateText("多核算项目FDetailID建立错误", sLanguage));
    }
  } else {
    lDetailID = found->Value(0).ToLong();
    if (HasRows(cn->Execute("select 1 from t_ItemDetailV where FDetailID=" +
                            std::to_string(lDetailID)))) {
      return lDetailID;
    }
  }

  // The items of the combination are the elements it was looked up by; an element beyond
  // lCount is not part of it.
  for (int32_t i = 0; i < lCount; ++i) {
    const ItemPair& item = items[static_cast<size_t>(i)];
    if (item.lItemID == 0) continue;
    cn->Execute(std::string("Insert Into t_ItemDetailV") + "(FDetailID,FItemClassID,FItemID)" +
                "Values(" + std::to_string(lDetailID) + "," + std::to_string(item.lItemClassID) +
                "," + std::to_string(item.lItemID) + ")");
  }
  return lDetailID;
}

}  // namespace opvgl::posting
