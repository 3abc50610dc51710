// Moving values between automation Variants and SQLite: binding parameters and reading result
// columns by their declared Transact-SQL types.
#pragma once

#include "platform/automation/variant.h"
#include "platform/engine/sql_type.h"

struct sqlite3_stmt;

namespace engine {

// Binds a Variant: Null/Empty as NULL, Booleans as 0/1, dates in the stored text form,
// Currency exactly (as an integer when whole), texts and byte arrays as they are.
void BindVariant(sqlite3_stmt* stmt, int index, const automation::Variant& value);

// Reads column `column` of the current row as a Variant of the column's type (`type` Unknown:
// by the stored value: integers as Long or LongLong, reals as Double, texts, byte arrays).
automation::Variant ReadColumn(sqlite3_stmt* stmt, int column, const SqlType& type);

// The ADO type code of a stored value when the column's type is unknown.
int32_t AdoTypeOfValue(const automation::Variant& value);

}  // namespace engine
