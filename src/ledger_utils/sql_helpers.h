// Small helpers that the ledger modules use around their SQL: single settings and rows,
// clean-up of commands and temporary tables, and the splitting of dotted account numbers.
//
// Routines that take a data source read on a new connection of it; those that take a
// connection run on the caller's open connection and inside the caller's transaction. None
// begins, commits or rolls back a transaction. Database errors pass to the caller unchanged
// unless a routine says otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "context/data_source.h"
#include "interfaces/ado.h"
#include "services/utility/item_list.h"

namespace opvgl {

// Deletes the command's parameters, always the one at position 0, until none is left.
void ClearParameters(ado::Command& oCommand);

// Executes "DROP TABLE " + sTableName on the connection and ignores every error (a table that
// does not exist is the usual case). A name that is not a plain table name (letters, digits,
// "_", "#", "@", "$", parts joined by ".") is not sent at all.
void DropTable(const ado::ConnectionPtr& pConnection, const std::string& sTableName);

// True when the profile value "CheckAcctTable" (category "GL", default "0") reads as the
// number 0 (its leading numeric part; an empty or Null value reads as 0).
bool IsCheckAcctTableOff(const CDataSource& oDataSource);

// Raises 0x80044200 with no source and no description when the profile value "InitClosed"
// (category "GL") reads as the number 0; a missing row reads as "" and raises too.
void EnsureInitClosed(const CDataSource& oDataSource);

// Whether t_AcctGroup holds the group id.
bool AcctGroupExists(const CDataSource& oDataSource, int32_t lGroupID);

// The part of sText after its last "." (head = the part before it), or, without a ".", the
// whole text (head = "").
std::string SplitAtLastDot(const std::string& sText, std::string& sHead);

// The part of sText before its lCount-th "."; the whole text when it has fewer points or
// lCount <= 0.
std::string TextBeforeNthDot(const std::string& sText, int32_t lCount);

// Inserts vItem into the list at the 1-based lPosition, moving the items from there on one
// place up; lPosition = Count + 1 appends. The list must not be empty and lPosition must lie
// in 1..Count + 1: otherwise raises 9 (subscript out of range) and leaves the list unchanged.
void ListInsertAt(ItemList& oList, int32_t lPosition, const automation::Variant& vItem);

// True when neither the user of the data source (t_user, FUserID = UserID of the property
// string) nor the user's primary group has the bit 1 of FDataVokeType set; True as well when
// the user has no t_user row. Raises 13 when the property string has no numeric "UserID".
bool IsDataVokeClear(const CDataSource& oDataSource);

// Runs the stored procedure that t_ObjectRefs names (the FProcName of its first row) with the
// return value and the two numbers as adInteger parameters, and returns the return value as a
// truth value. Returns False without calling anything when t_ObjectRefs has no row or the name
// is blank. A name that is not a plain procedure name raises 0x80044047 (source
// "OPVGL.Globals.CallObjectRefsProc") instead of being sent.
bool CallObjectRefsProc(const CDataSource& oDataSource, int32_t lFirst, int32_t lSecond);

}  // namespace opvgl
