// Entry detail mapping: the item combination (FDetailID of t_ItemDetail / t_ItemDetailV) of each
// unposted entry rewritten to the combination of the item classes its account keeps, and the
// lookup or creation of a combination from its items.
//
// An item combination is a t_ItemDetail row (FDetailCount classes set, one column "F<class>" per
// item class holding the item id) with its items as t_ItemDetailV rows (FDetailID,
// FItemClassID, FItemID). The ledger's row FDetailID 0 (FDetailCount 0) is the empty
// combination: accounts that keep no item class name it.
//
// Both routines run on the caller's connection and inside the caller's transaction; they never
// begin, commit or roll back. Database errors pass through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "context/data_source.h"
#include "interfaces/ado.h"

namespace opvgl::posting {

// One element of an item pair array.
struct ItemPair {
  int32_t lItemClassID = 0;
  int32_t lItemID = 0;
};

// Rewrites FDetailID of every row of the entry table sEntryTable (columns FAccountID, FDetailID)
// to the combination of the entry's items in the classes that its account keeps:
//   - an account that keeps no item class (its combination has FDetailCount 0) gets 0;
//   - an entry combination with as many classes as the account's keeps its id;
//   - otherwise the entry's items of the account's classes form the combination, created in
//     t_ItemDetail and t_ItemDetailV when missing. Each (account, entry combination) pair is
//     mapped on its own, so accounts that share an entry combination never mix their items.
//     When the entry lacks some of the account's classes, the combination of the classes it
//     does have is used (0 when it has none of them): no entry is left without a combination.
// Entries whose account is not in t_Account keep their FDetailID.
// Does nothing when sEntryTable names t_VoucherEntry (trimmed, any letter case). Makes and
// drops the connection-local table "#Detail". Errors of GetItemDetail pass through (its message
// in the language of the posting context's data source when there is one, PostState()).
void MapEntryDetails(const ado::ConnectionPtr& cn, const std::string& sEntryTable);

// The FDetailID of the combination of the first lCount elements of items (elements with item
// id 0 are left out; n = the elements used):
//   - lCount 0 returns 0 without touching the database;
//   - an existing combination (FDetailCount = n and the given class columns) returns its id,
//     after writing its t_ItemDetailV rows (one per element used) when it has none;
//   - a missing one returns 0 when bCreate is false; otherwise it is inserted into t_ItemDetail
//     with its t_ItemDetailV rows and its new id is returned.
// When cn is null it is set, for the caller too, to pDataSource->Connection() (pDataSource must
// then be given). An inserted combination that cannot be read back with an id other than 0
// raises 5, "GLobals.GetItemDetail" and the translated "多核算项目FDetailID建立错误" (language of
// pDataSource; untranslated without one). lCount above items.size() raises 9.
int32_t GetItemDetail(const CDataSource* pDataSource, const std::vector<ItemPair>& items,
                      int32_t lCount, bool bCreate, ado::ConnectionPtr& cn);

}  // namespace opvgl::posting
