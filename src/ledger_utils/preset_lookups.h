// The guard against changing what the group preset, and small lookups of the ledger: inter id
// numbers, accounts, user tables, a trimming splitter and whole years between two dates.
//
// Routines that take a data source run on a new connection of it (CDataSource::Connection)
// and never begin, commit or roll back a transaction. Ids go into statements as decimal
// numbers, texts read from the database or given by a caller as quoted texts (QuoteSQL).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "context/data_source.h"
#include "platform/automation/date.h"
#include "platform/automation/variant.h"

namespace opvgl {

// The operations that CheckPresetControl guards.
enum PresetOperation : int32_t {
  kUpdateMeasureUnit = 1,
  kDeleteMeasureUnit = 2,
  kUpdateSettleType = 3,
  kDeleteSettleType = 4,
};

// Returns when the measure unit (operations 1 and 2, t_MeasureUnit.FMeasureUnitID) or the
// settlement method (3 and 4, t_Settle.FItemID) lObjectID is not preset by the group (FControl
// other than 1). A preset one raises 0x80044010 with the operation's message translated into
// the language of the property string and the operation's source, e.g.
// "OPVGLUnit.MeasureUnitUpdate.Update". An id without a row raises the recordset's
// 3021 (no current record); an operation outside 1 to 4 raises 5 (invalid procedure call)
// without touching the database.
void CheckPresetControl(const CDataSource& oDataSource, int32_t lObjectID, int32_t iOperation);

// The "@FInterID" output of the GL database's procedure GetICMaxNum for the table name
// ("@TableName", adVarChar of 50), as a 32-bit integer; -1 on any error (a name longer than
// 50 characters, a missing procedure, an output that is not a number).
int32_t GetICMaxInterID(const CDataSource& oDataSource, const std::string& sTableName);

// t_Account.FDetail of the account as a truth value. An account that does not exist raises
// 3021 (no current record); other database errors pass unchanged.
bool IsDetailAccount(const CDataSource& oDataSource, int32_t lAccountID);

// " (a.FNumber = '<number>' OR a.FNumber Like '<number>.%') " for the account's FNumber (the
// account and every account below it, over the alias a), or "" when the account does not
// exist. The number is quoted. Database errors pass unchanged.
std::string AccountNumberCondition(const CDataSource& oDataSource, int32_t lAccountID);

// Whether sysobjects holds a user table (Xtype 'U') of the name; the name is quoted. Any error
// gives False.
bool UserTableExists(const CDataSource& oDataSource, const std::string& sTableName);

// The pieces of sText between occurrences of the delimiter (vDelimiter's text, compared
// exactly), each trimmed of blanks; empty pieces between two delimiters are kept, a trailing
// empty piece is not. "" gives no pieces; an empty delimiter gives the trimmed text as one
// piece. Raises what the text conversion of vDelimiter raises (94 for Null).
std::vector<std::string> SplitTrimmed(const std::string& sText, const automation::Variant& vDelimiter);

// Whole years from dStart to dEnd: counted up while a date of the start's month and day in a
// later year does not pass dEnd (1 June 2020 -> 1 June 2021 is 1, -> 31 May 2021 is 0);
// counted down, as a negative number, while dEnd lies before such a date in an earlier year
// (1 June 2020 -> 1 December 2019 is -1, -> 31 May 2019 is -2). A start of 29 February steps
// through 1 March in years without that day. The start's time of day is dropped after the
// first step; equal dates give 0.
int32_t WholeYearsBetween(automation::Date dStart, automation::Date dEnd);

}  // namespace opvgl
