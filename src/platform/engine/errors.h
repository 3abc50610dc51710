// Engine errors with SQL Server's native numbers, SQL states and message texts.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/engine.h"

namespace engine {

// 102: "Incorrect syntax near '<near>'."
Error SyntaxError(std::string_view nearText);
// 208: "Invalid object name '<name>'."
Error InvalidObject(std::string_view name);
// 207: "Invalid column name '<name>'."
Error InvalidColumn(std::string_view name);
// 191: "Some part of your SQL statement is nested too deeply. ..."
Error NestedTooDeeply();
// Any other error with its native number; the SQL state is chosen from the number.
Error MakeError(int nativeError, const std::string& message);

// Turns a message raised inside the SQLite layer into an engine error. Messages raised by the
// engine's own SQL functions carry their native number as "#<number>#<message>"; SQLite's own
// constraint and lookup messages are mapped to SQL Server's numbers and texts, with the names
// of # tables as the user wrote them. `statement` is the kind of statement that failed
// ("INSERT", "UPDATE"), which the message of a Null in a NOT NULL column (515) names.
Error TranslateSqliteError(int sqliteCode, std::string_view message, std::string_view statement = "INSERT");

// The line (from 1) of the batch text on which the byte at offset stands.
int LineAt(std::string_view text, size_t offset);

// Error(0, kTimeoutSqlState, "Query timeout expired"): the command ran longer than allowed.
Error QueryTimeout();

// Encodes an error for raising from an SQL function, see TranslateSqliteError.
std::string EncodeFunctionError(int nativeError, std::string_view message);

// The name a user wrote for a physical table name (temporary names lose their session suffix).
std::string UserTableName(std::string_view physicalName);

}  // namespace engine
