// OPVBase.DataAccess: the family's row-level data access rights, which decide which accounts,
// currencies and items a user may see in reports.
//
// The ledger library creates a new instance by ProgID in each routine and relies on:
//   - IsUsed(dsn, user, 4): True when row rights are in force for the user at all;
//     IsUsed(dsn, user, 1, 0): True when rights on objects other than accounts (currencies and
//     items of any class) are in force. Both answer False for a user without rights rows.
//   - GetRowAccessInfo2(dsn, user, list): list is an item list holding one descriptor (a keyed
//     dictionary with "ItemClassID", "Table" or "MultiClass"); returns a keyed dictionary whose
//     "AccessInfo" entry is an AccessInfo object (or not an object when the component has no
//     rights information), with an "AccessUUID" text and a "Group" text that the caller may set.
//   - GetAccessDataSQL(list, info) and GetAccessDataSQL2(list, info): list holds descriptors
//     {"DataTable", "DataTableAs", "DataCol"} naming a table of the caller's statement, its alias
//     and its id column; return a keyed dictionary with a "From" text (joins to append after the
//     statement's FROM items) and a "Where" text (a condition without "WHERE"; empty when the
//     rows are not restricted). Both are fresh texts for the descriptors of this call.
// Failures (database errors, malformed descriptors) are automation::Error.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace opvbase {

inline constexpr const char* kDataAccessProgId = "OPVBase.DataAccess";

// The object under "AccessInfo" of GetRowAccessInfo2's answer.
class AccessInfo : public automation::Object {
 public:
  // True when the user's rows of sTable (a table name, compared without regard to case) are
  // restricted.
  virtual bool Lookup(const std::string& sTable) = 0;
};

class DataAccess : public automation::Object {
 public:
  // vSub is Missing in the three-argument form.
  virtual bool IsUsed(const std::string& sDsn, int32_t lUserID, int32_t lType,
                      const automation::Variant& vSub) = 0;
  virtual automation::Variant GetRowAccessInfo2(const std::string& sDsn, int32_t lUserID,
                                                automation::Variant& vList) = 0;
  virtual automation::Variant GetAccessDataSQL(automation::Variant& vList,
                                               automation::Variant& vInfo) = 0;
  virtual automation::Variant GetAccessDataSQL2(automation::Variant& vList,
                                                automation::Variant& vInfo) = 0;
};

}  // namespace opvbase
