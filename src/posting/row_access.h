// Row access fragments: the From and Where texts with which report statements keep only the
// accounts, currencies and items a user may see. The rights themselves are the data access
// component's ("OPVBase.DataAccess", see interfaces/data_access.h); a new instance is created
// by ProgID in each routine.
//
// Common to the three routines:
//   - sFrom is an output: it is always set, to the From text of this call's fragment or to ""
//     (never left holding the text of an earlier fragment, so one variable can collect the
//     fragments of several calls in turn).
//   - lMode 1 asks the component's GetAccessDataSQL, any other mode GetAccessDataSQL2.
//   - The returned Where text carries no "WHERE"; it is "" when nothing is restricted.
//   - No errors are caught: errors of the component (429 when it is not registered) reach the
//     caller unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "services/utility/keyed_dictionary.h"

namespace opvgl::posting {

// Account rights asked by the account item class (descriptor {"ItemClassID": 1052}).
// When rights are not in force for the user (IsUsed(dsn, user, 4) False): "" for lRaw -1, else
// " <alias>.FDelete=0 ". Otherwise the component's Where for t_Account under sAlias, followed
// by " AND <alias>.FDelete=0 " (only accounts not marked deleted) unless lRaw is -1; when that
// Where is empty and lRaw is not -1 the answer is " <alias>.FDelete=0 ".
std::string GetAccountAccessByClass(const std::string& sDsn, int32_t lUserID, int32_t lMode,
                                    std::string& sFrom, const std::string& sAlias, int32_t lRaw);

// The same as GetAccountAccessByClass, asked by table (descriptor {"Table": "t_Account"}).
std::string GetAccountAccessByTable(const std::string& sDsn, int32_t lUserID, int32_t lMode,
                                    std::string& sFrom, const std::string& sAlias, int32_t lRaw);

// Rights on the rows of sTable (id column sColumn) under sAlias (sTable when empty). "" when
// rights (IsUsed 4) or object rights (IsUsed 1, 0) are not in force. The rights are asked by
// item class lClassID when it is above 0, else by table when pClasses is null, else by the
// caller's dictionary of item classes, whose "AccessTable" names the table the fragment
// filters. For t_Item the component is told that "<alias>.FDetail=0" marks group items.
// "" (and sFrom "") when the component answers without an "AccessInfo" object.
std::string GetObjectAccessSQL(const std::string& sDsn, int32_t lUserID, int32_t lMode,
                               const std::string& sTable, const std::string& sColumn,
                               std::string& sFrom, int32_t lClassID, const std::string& sAlias,
                               const KeyedDictionaryPtr& pClasses);

}  // namespace opvgl::posting
