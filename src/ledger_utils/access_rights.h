// The user's rights as the ledger's queries need them: per-item usage rights
// (t_ItemUsedRight), per-item-class rights (t_UserItemClassRight), and row sources and
// conditions restricted by the row access rights of the data access service
// (OPVBase.DataAccess, interfaces/data_access.h) and the row access fragments
// (posting/row_access.h).
//
// Routines run on new connections of the data source and never begin, commit or roll back a
// transaction. Ids go into statements in decimal; the From and Where texts of the data access
// service are trusted as the service's own SQL. Unless stated otherwise, database and service
// errors reach the caller unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "context/data_source.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl {

// False for an administrator (the security service's IsAdministrator of the property
// string), whatever t_ItemUsedRight holds. Otherwise whether the first t_ItemUsedRight row of
// the type and item for the user (UserID of the property string) or one of the user's groups
// holds every bit of lMask in FRightValue; False without a row.
bool HasItemUsedRight(const CDataSource& oDataSource, int32_t lTypeID, int32_t lMask, int32_t lItemID);

// FUserItemClassRight of the user and item class in t_UserItemClassRight, 0 without a row.
// Without an item class raises 5 with source "OPVGLImport.Globals.CheckParentItemRight" and
// the translated "缺少Item Class 参数。".
int32_t CheckParentItemRight(const CDataSource& oDataSource, int32_t lUserID,
                             std::optional<int32_t> lItemClassID);

// A parenthesised row source of t_Account ("(Select * " or "(Select FAccountID " ...
// " FROM t_Account " ... " ) ") for the current user. Without row access rights in force it
// keeps the accounts not deleted (" where FDelete=0 ") unless bIncludeDeleted. With them, and
// t_Account under control for the account kind (item class 1052 for kind 1, else 105), it adds
// " " + From + "Where " + the service's condition (+ " AND t_account.FDelete=0 " unless
// bIncludeDeleted); when the service answers an empty From and an empty condition nothing is
// added, not even the FDelete condition. An empty From with a condition still adds the
// condition, so that a service that restricts without a join is obeyed.
std::string AccountAccessSource(const CDataSource& oDataSource, bool bAllColumns,
                                int32_t lAccountKind, bool bIncludeDeleted);

// A parenthesised row source of t_item under the alias z ("(Select z.* " or
// "(Select z.FItemID " ... " ) "). When the row access fragment for t_Item (mode 1, alias z,
// pClasses or none) restricts the user's items, it adds " " + join + "Where " + condition +
// " AND z.FItemClassID=" + lItemClassID; otherwise it keeps every row of every class.
std::string ItemAccessSource(const CDataSource& oDataSource, int32_t lItemClassID,
                             bool bAllColumns, const KeyedDictionaryPtr& pClasses);

// A condition that holds when every item of the item detail of sAlias.FDetailID is an item the
// user may see (the row access fragment for t_Item under the alias i). sAlias must be a plain
// identifier (letters, digits, "_"); anything else raises 0x80044047 (source
// "OPVGL.Globals.DetailAccessCondition").
std::string DetailAccessCondition(const std::string& sDsn, int32_t lUserID, const std::string& sAlias);

// The From and Where texts of the data access service for one table of a subsystem's bill, or
// nullptr when no rights apply. pOptions (may be null) can hold "AuthedUser" (the user to ask
// for instead of the current one; its presence skips the IsUsed test) and "AccessType".
// Every error is raised again with its number and description and the source
// "OPVGLItem.ItemInfo:GetSubSysInfo".
KeyedDictionaryPtr GetSubSysInfo(const CDataSource& oDataSource, const std::string& sDsn,
                                 int32_t lObjectType, int32_t lItemClassID,
                                 const std::string& sTableName, const std::string& sBillAlias,
                                 const std::string& sBillColumn, const KeyedDictionaryPtr& pOptions);

// Whether an item class id is user-defined: outside 1 to 18 and below 2000 or at least 3000.
bool IsUserClass(int32_t lItemClassID);

}  // namespace opvgl
