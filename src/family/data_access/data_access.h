// Stand-in of the family's row-level data access service, ProgID "OPVBase.DataAccess".
//
// Rights are kept in the GL database, one table per restricted table T, named "Access_" + T:
// Access_t_Account, Access_t_Currency and Access_t_Item, each with the columns FUserID (a user
// or a group of t_User), FItemID (the id of a row of T: an account, a currency, an item) and
// FDataAccessView (a text whose fourth character is a digit; its bit 2 marks the row visible,
// so "0002" shows the row and "0000" hides it; other bits are reserved).
//
// Who sees what:
//   - Administrators (members of group 1, not forbidden) see everything.
//   - For any other user, the rows that speak for the user are the user's own and those of the
//     groups the user belongs to (t_Group). A table for which no such row exists is not
//     restricted; otherwise the user sees exactly the ids that one of those rows marks visible.
//     A user without any rows therefore sees everything.
//
// The calls:
//   - IsUsed(dsn, user, 4): True when some table is restricted for the user.
//     IsUsed(dsn, user, 1, k): True when currencies or items are restricted (k = 0), or items of
//     item class k (k > 0). Any other type answers False.
//   - GetRowAccessInfo2(dsn, user, list): the first descriptor of the list must hold
//     "ItemClassID", "Table" or "MultiClass" (else 0x80044047). Returns a keyed dictionary with
//     "AccessInfo" (an AccessInfo whose Lookup(T) tells whether T is restricted for the user),
//     "AccessUUID" (32 hexadecimal digits naming this answer) and "Group" (empty).
//     A fourth argument (the caller's request dictionary) is accepted late-bound and ignored.
//   - GetAccessDataSQL(list, info): for each descriptor whose "DataTable" is restricted, a
//     condition that keeps the visible ids of column "DataCol" of alias "DataTableAs":
//       alias.col IN (SELECT FItemID FROM Access_T WHERE FUserID IN (ids) AND
//                     SUBSTRING(FDataAccessView,4,1) & 2 = 2)
//     joined with " AND "; "From" is empty. GetAccessDataSQL2 gives the same rows with a join:
//     "From" is a LEFT JOIN of the visible ids under the alias "<alias>_Access", and "Where"
//     tests that the join found a row. When the info's "Group" is not empty and the table is
//     t_Item, the rows that "Group" selects (group items) stay visible: "(Group OR condition)".
//     A descriptor without "DataTableAs" and "DataCol" (a bill's table entry) names its alias
//     and column as "BillTableAs" and "BillCol".
//   - Unknown tables are never restricted. Aliases and columns must be plain identifiers (letters,
//     digits, "_"); anything else raises 0x80044047 rather than entering a statement.
// The service opens its own connection from the property string's "ConnectString" (it joins
// the caller's host transaction when one is active). Database errors pass through unchanged.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "interfaces/data_access.h"

namespace family {

class AccessInfoStandIn : public opvbase::AccessInfo {
 public:
  AccessInfoStandIn(std::vector<int32_t> userIds, std::set<std::string> restricted)
      : userIds_(std::move(userIds)), restricted_(std::move(restricted)) {}

  bool Lookup(const std::string& sTable) override;
  // The user and the user's groups, whose rows speak for the user.
  const std::vector<int32_t>& UserIds() const { return userIds_; }

  automation::Variant InvokeByName(const std::string& name,
                                   std::vector<automation::Variant>& args) override;

 private:
  std::vector<int32_t> userIds_;
  std::set<std::string> restricted_;  // lower-case table names
};

class DataAccessStandIn : public opvbase::DataAccess {
 public:
  bool IsUsed(const std::string& sDsn, int32_t lUserID, int32_t lType,
              const automation::Variant& vSub) override;
  automation::Variant GetRowAccessInfo2(const std::string& sDsn, int32_t lUserID,
                                        automation::Variant& vList) override;
  automation::Variant GetAccessDataSQL(automation::Variant& vList,
                                       automation::Variant& vInfo) override;
  automation::Variant GetAccessDataSQL2(automation::Variant& vList,
                                        automation::Variant& vInfo) override;

  automation::Variant InvokeByName(const std::string& name,
                                   std::vector<automation::Variant>& args) override;
};

// Registers the stand-in under "OPVBase.DataAccess". Idempotent.
void RegisterDataAccess();

}  // namespace family
