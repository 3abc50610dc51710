/*
 * Turns failures into engine Error values that carry a SQL Server native number, SQL state, level,
 * state and message text. TranslateSqliteError is the main path. It first unpacks
 * "#<number>#<text>" messages written by EncodeFunctionError, then tests SQLite message prefixes
 * in a fixed order, then scans kMessageMappings, and finally falls back on FromResultCode by
 * result code. Every path except QueryTimeout ends in MakeError, which takes the SQL state from
 * StateOf and the level and state from LevelAndStateOf, so a number added to one table should be
 * checked against the other. UserTableName and NameIn strip physical decorations so messages show
 * the names the user wrote.
 */
#include "platform/engine/errors.h"

#include <algorithm>
#include <cstdlib>

#include <sqlite3.h>

namespace engine {

namespace {

// Gives the SQL state for a native number, and "HY000" for numbers not listed; for example 2627
// gives "23000" and 208 gives "42S02".
std::string StateOf(int nativeError) {
  switch (nativeError) {
    case 102: case 156: case 4060: case 1801: case 2714: case 3701: return "42000";
    case 208: return "42S02";
    case 207: return "42S22";
    case 515: case 544: case 2601: case 2627: case 8101: return "23000";
    case 8152: return "22001";
    case 512: return "21000";
    case 245: case 8114: case 241: return "22018";
    case 8115: case 220: return "22003";
    case 8134: return "22012";
    case 2812: return "42000";
    default: return "HY000";
  }
}

// The severity (level) and state SQL Server reports with an error number; level 16, state 1
// for the numbers not listed.
struct LevelAndState {
  int level;
  int state;
};

// Looks up one number per call; for example 2627 gives level 14, state 1, and 208, which is not
// listed, falls to level 16, state 1.
LevelAndState LevelAndStateOf(int nativeError) {
  switch (nativeError) {
    case 102: case 155: case 156: case 170: case 191: case 1023: return {15, 1};
    case 137: return {15, 2};
    case 515: case 8115: return {16, 2};
    case 535: case 547: return {16, 0};
    case 232: return {16, 3};
    case 1801: return {16, 3};
    case 2601: case 2627: return {14, 1};
    case 2714: return {16, 6};
    case 2812: return {16, 62};
    case 3701: return {11, 5};
    case 4060: return {11, 1};
    case 8152: return {16, 14};
    default: return {16, 1};
  }
}

// "t.c" -> ("t", "c")
void SplitTableColumn(std::string_view text, std::string& table, std::string& column) {
  // Only the first dot splits, so "t.c.d" gives table "t" and column "c.d"; with no dot the table
  // is emptied and the whole text becomes the column.
  size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    table.clear();
    column = std::string(text);
  } else {
    table = std::string(text.substr(0, dot));
    column = std::string(text.substr(dot + 1));
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps at the end of the text, so a prefix longer than the text compares unequal
  // instead of throwing.
  return text.substr(0, prefix.size()) == prefix;
}


// The name at the start of `rest` ("x", "main.x~i1", "x" in quotes), as the user wrote it.
std::string NameIn(std::string_view rest) {
  // The name ends at the first blank, colon or opening parenthesis; when none is present, npos
  // keeps the whole of rest.
  size_t end = rest.find_first_of(" :(");
  std::string_view name = rest.substr(0, end);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  // Only the part after the last dot stays, so a schema such as "main." is dropped.
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(dot + 1);
  size_t tilde = name.find('~');  // index names carry their table: "t~i1"
  // For names not starting with '#', the text after the first tilde is kept, so "t~i1" becomes
  // "i1". A '#' name keeps its tilde so UserTableName can cut the session suffix at the last
  // tilde.
  if (tilde != std::string_view::npos && !name.empty() && name.front() != '#') name = name.substr(tilde + 1);
  return UserTableName(name);
}

// SQLite's messages and SQL Server's number and text for each. A pattern with atStart must
// begin the message; others may stand anywhere in it ("1st ORDER BY term ..."). `text` gets
// the message after the pattern.
struct MessageMapping {
  std::string_view pattern;
  bool atStart;
  int number;
  std::string (*text)(std::string_view rest);
};

// TranslateSqliteError scans these in order and the first match wins, so a narrower pattern must
// come before any broader one that would also match. For example, "near \"FROM\": syntax error"
// matches the first entry at offset 0, rest is `FROM": syntax error`, and the text becomes
// "Incorrect syntax near 'FROM'.".
constexpr MessageMapping kMessageMappings[] = {
    {"near \"", true, 102,
     [](std::string_view rest) { return "Incorrect syntax near '" + std::string(rest.substr(0, rest.find('"'))) + "'."; }},
    {"unrecognized token: ", true, 102,
     [](std::string_view rest) {
       // rest is the whole remainder of the message, so quotes are removed only when both its
       // first and last characters are quotes.
       if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
       return "Incorrect syntax near '" + std::string(rest) + "'.";
     }},
    {"incomplete input", true, 102, [](std::string_view) { return std::string("Incorrect syntax near the end of the batch."); }},
    {"no such function: ", true, 195,
     [](std::string_view rest) { return "'" + std::string(rest) + "' is not a recognized built-in function name."; }},
    {"wrong number of arguments to function ", true, 174,
     [](std::string_view rest) {
       // Keeps the function name up to its opening parenthesis, so rest "abs()" gives "The abs
       // function requires ...".
       return "The " + std::string(rest.substr(0, rest.find('('))) + " function requires a different number of arguments.";
     }},
    {"ambiguous column name: ", true, 209,
     [](std::string_view rest) {
       // Only the column after the last dot is named, so rest "t.c" reports 'c'.
       size_t dot = rest.rfind('.');
       return "Ambiguous column name '" + std::string(dot == std::string_view::npos ? rest : rest.substr(dot + 1)) + "'.";
     }},
    {"misuse of aggregate", true, 147,
     [](std::string_view) {
       return std::string("An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a "
                          "HAVING clause or a select list, and the column being aggregated is an outer reference.");
     }},
    {"aggregate functions are not allowed in the GROUP BY clause", true, 144,
     [](std::string_view) {
       return std::string("Cannot use an aggregate or a subquery in an expression used for the group by list of a "
                          "GROUP BY clause.");
     }},
    {"do not have the same number of result columns", false, 205,
     [](std::string_view) {
       return std::string("All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal number "
                          "of expressions in their target lists.");
     }},
    {"sub-select returns ", true, 116,
     [](std::string_view) {
       return std::string("Only one expression can be specified in the select list when the subquery is not "
                          "introduced with EXISTS.");
     }},
    {"ORDER BY term out of range", false, 108,
     [](std::string_view) {
       return std::string("The ORDER BY position number is out of range of the number of items in the select list.");
     }},
    {"ORDER BY term does not match any column in the result set", false, 104,
     [](std::string_view) {
       return std::string("ORDER BY items must appear in the select list if the statement contains a UNION, "
                          "INTERSECT or EXCEPT operator.");
     }},
    {"no such index: ", true, 3703,
     [](std::string_view rest) {
       // NameIn removes quotes, the schema and the table prefix of an index name, so the user's
       // index name appears.
       return "Cannot drop the index '" + NameIn(rest) + "', because it does not exist or you do not have permission.";
     }},
    {"no such view: ", true, 3701,
     [](std::string_view rest) {
       return "Cannot drop the view '" + NameIn(rest) + "', because it does not exist or you do not have permission.";
     }},
    {"cannot modify ", true, 4405,
     [](std::string_view rest) {
       return "View or function '" + NameIn(rest) +
              "' is not updatable because the modification affects multiple base tables.";
     }},
    {" values were supplied", false, 213,
     [](std::string_view) { return std::string("Column name or number of supplied values does not match table definition."); }},
    {" values for ", false, 213,
     [](std::string_view) { return std::string("Column name or number of supplied values does not match table definition."); }},
    {"FOREIGN KEY constraint failed", true, 547,
     [](std::string_view) { return std::string("The statement conflicted with a FOREIGN KEY constraint."); }},
    {"CHECK constraint failed: ", true, 547,
     [](std::string_view rest) { return "The statement conflicted with the CHECK constraint \"" + std::string(rest) + "\"."; }},
    {"too many SQL variables", true, 8003,
     [](std::string_view) {
       return std::string("The incoming request has too many parameters. The server supports a maximum of 2100 "
                          "parameters. Reduce the number of parameters and resend the request.");
     }},
    {"too many columns", true, 1702,
     [](std::string_view) { return std::string("A table or result may hold at most 1024 columns."); }},
    {"no tables specified", true, 263, [](std::string_view) { return std::string("Must specify table to select from."); }},
    {"ON clause references tables to its right", true, 4104,
     [](std::string_view) { return std::string("The multi-part identifier could not be bound."); }},
    {"no such collation sequence: ", true, 448,
     [](std::string_view rest) { return "Invalid collation '" + std::string(rest) + "'."; }},
    {"too many levels of trigger recursion", true, 217,
     [](std::string_view) {
       return std::string("Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32).");
     }},
    {"datatype mismatch", true, 245,
     [](std::string_view) { return std::string("Conversion failed because the data types do not match."); }},
};

// Errors without a message of their own: by SQLite's result code. A statement SQLite cannot
// compile is an internal fault of the translation (8624), reported with SQLite's words so it
// can be mended.
Error FromResultCode(int sqliteCode, std::string_view message) {
  // Extended result codes keep the primary code in the low byte, so masking with 0xFF lets any
  // SQLITE_CONSTRAINT or SQLITE_IOERR variant reach its case.
  switch (sqliteCode & 0xFF) {
    case SQLITE_CONSTRAINT:
      // Only constraint failures whose message matched none of the earlier checks arrive here, so
      // SQLite's own text is kept in the message.
      return MakeError(547, "The statement conflicted with a constraint: " + std::string(message) + ".");
    case SQLITE_FULL:
      return MakeError(1105, "Could not allocate space in the database because the disk is full.");
    case SQLITE_NOMEM:
      return MakeError(701, "There is insufficient system memory to run this query.");
    case SQLITE_READONLY:
      return MakeError(3906, "Failed to update database because the database is read-only.");
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      return MakeError(823, "The operating system returned an error during a read or write of the database file: " +
                                std::string(message) + ".");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return MakeError(824, "A logical consistency-based I/O error was detected in the database file: " +
                                std::string(message) + ".");
    case SQLITE_TOOBIG:
      return MakeError(7119, "Attempting to grow LOB beyond maximum allowed size of 2147483647 bytes.");
    case SQLITE_MISMATCH:
      return MakeError(245, "Conversion failed because the data types do not match.");
    case SQLITE_INTERRUPT:
      return MakeError(3617, "The query was cancelled.");
    default:
      return MakeError(8624, "Internal Query Processor Error: The query processor could not produce a query plan (" +
                                 std::string(message) + ").");
  }
}

}  // namespace

// Only names starting with '#' are changed: everything from the last tilde on is dropped, so
// "#t~5" gives "#t". A '#' name without a tilde, and every other name, comes back unchanged.
std::string UserTableName(std::string_view physicalName) {
  if (!physicalName.empty() && physicalName[0] == '#') {
    size_t tilde = physicalName.rfind('~');
    if (tilde != std::string_view::npos) return std::string(physicalName.substr(0, tilde));
  }
  return std::string(physicalName);
}

Error MakeError(int nativeError, const std::string& message) {
  const LevelAndState levelAndState = LevelAndStateOf(nativeError);
  // Level and state come from the same number as the SQL state, so the three always agree with the
  // tables above.
  return Error(nativeError, StateOf(nativeError), message, levelAndState.level, levelAndState.state);
}

Error SyntaxError(std::string_view nearText) {
  return MakeError(102, "Incorrect syntax near '" + std::string(nearText) + "'.");
}

Error InvalidObject(std::string_view name) {
  // The name goes through UserTableName so a temporary table is reported under the name the user
  // wrote.
  return MakeError(208, "Invalid object name '" + UserTableName(name) + "'.");
}

Error InvalidColumn(std::string_view name) {
  return MakeError(207, "Invalid column name '" + std::string(name) + "'.");
}

int LineAt(std::string_view text, size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  return 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
}

// Skips MakeError and builds the error directly with native number 0, kTimeoutSqlState, level 16
// and state 0.
Error QueryTimeout() { return Error(0, kTimeoutSqlState, "Query timeout expired", 16, 0); }

std::string EncodeFunctionError(int nativeError, std::string_view message) {
  // Example: 8115 and "overflow" give "#8115#overflow", which TranslateSqliteError splits back at
  // the first two '#' marks.
  return "#" + std::to_string(nativeError) + "#" + std::string(message);
}

Error NestedTooDeeply() {
  return MakeError(191, "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up "
                        "into smaller queries.");
}

Error TranslateSqliteError(int sqliteCode, std::string_view message, std::string_view statement) {
  // Messages from the engine's own functions are decoded first so no pattern below can override
  // their number. A message starting with '#' but with no second '#' falls through to the other
  // checks.
  if (StartsWith(message, "#")) {
    size_t second = message.find('#', 1);
    if (second != std::string_view::npos) {
      // The number is the text between the first two '#' marks; atoi gives 0 when that text has no
      // leading digits.
      int number = std::atoi(std::string(message.substr(1, second - 1)).c_str());
      return MakeError(number, std::string(message.substr(second + 1)));
    }
  }
  std::string table, column;
  if (StartsWith(message, "no such table: ")) {
    // The 15 characters of the prefix are skipped, and a schema before the first dot, as in
    // "main.t", is dropped before InvalidObject.
    std::string_view name = message.substr(15);
    size_t dot = name.find('.');
    if (dot != std::string_view::npos) name = name.substr(dot + 1);
    return InvalidObject(name);
  }
  if (StartsWith(message, "no such column: ")) {
    SplitTableColumn(message.substr(16), table, column);
    return InvalidColumn(column);
  }
  if (StartsWith(message, "NOT NULL constraint failed: ")) {
    SplitTableColumn(message.substr(28), table, column);
    // The table passes through UserTableName both in the text and in SetColumn. Example: "NOT NULL
    // constraint failed: t.c" with statement "UPDATE" ends in "... table 't'; column does not
    // allow nulls. UPDATE fails.".
    return MakeError(515, "Cannot insert the value NULL into column '" + column + "', table '" +
                              UserTableName(table) + "'; column does not allow nulls. " + std::string(statement) +
                              " fails.")
        .SetColumn(UserTableName(table), column);
  }
  if (StartsWith(message, "UNIQUE constraint failed: ")) {
    // Only the table part is used. Every unique failure is reported as a primary key violation
    // named "PK_" plus the user table name.
    SplitTableColumn(message.substr(26), table, column);
    std::string user = UserTableName(table);
    return MakeError(2627, "Violation of PRIMARY KEY constraint 'PK_" + user +
                               "'. Cannot insert duplicate key in object 'dbo." + user + "'.");
  }
  // Must precede the kMessageMappings scan, whose CHECK entry would otherwise report a length
  // check as 547.
  if (StartsWith(message, "CHECK constraint failed: ") &&
      message.find("__len") != std::string_view::npos) {
    // The length check of a column is named "__len:<column>" (older databases: "__len").
    std::string_view name = message.substr(message.find("__len") + 5);
    Error error = MakeError(8152, "String or binary data would be truncated.");
    // When no ':' follows "__len", no column is set on the error.
    if (!name.empty() && name.front() == ':') error.SetColumn("", std::string(name.substr(1)));
    return error;
  }
  if ((StartsWith(message, "table ") || StartsWith(message, "view ")) &&
      message.find("already exists") != std::string_view::npos) {
    // The name is the word after the first blank, so "table t already exists" gives "t";
    // surrounding quotes are then stripped.
    std::string_view name = message.substr(message.find(' ') + 1);
    name = name.substr(0, name.find(' '));
    if (!name.empty() && name.front() == '"') name = name.substr(1, name.size() - 2);
    return MakeError(2714, "There is already an object named '" + UserTableName(name) +
                               "' in the database.");
  }
  if (StartsWith(message, "duplicate column name: ")) {
    return MakeError(2705, "Column names in each table must be unique. Column name '" +
                               std::string(message.substr(23)) + "' is specified more than once.");
  }
  // Compared with the full code, after the message tests above, so a message match earlier wins
  // over a lock time-out.
  if (sqliteCode == SQLITE_BUSY || sqliteCode == SQLITE_LOCKED) {
    return MakeError(1222, "Lock request time out period exceeded.");
  }
  // Each of these SQLite limits on query size is reported as nesting too deep (191).
  if (StartsWith(message, "Expression tree is too large") || StartsWith(message, "parser stack overflow") ||
      StartsWith(message, "too many terms in compound SELECT")) {
    return NestedTooDeeply();
  }
  if (StartsWith(message, "integer overflow")) {
    return MakeError(8115, "Arithmetic overflow error converting expression to data type int.");
  }
  if (StartsWith(message, "index ") && message.find(" already exists") != std::string_view::npos) {
    // NameIn gets the text after "index ", so 'index "t~i1" already exists' loses its quotes and
    // table prefix and reports 'i1'.
    return MakeError(1913, "The operation failed because an index or statistics with name '" + NameIn(message.substr(6)) +
                               "' already exists.");
  }
  for (const MessageMapping& m : kMessageMappings) {
    // find returns the first occurrence, so an atStart pattern is accepted only when that first
    // occurrence is at offset 0. The mapping's text function gets what follows the pattern.
    size_t at = message.find(m.pattern);
    if (at == std::string_view::npos || (m.atStart && at != 0)) continue;
    return MakeError(m.number, m.text(message.substr(at + m.pattern.size())));
  }
  // Any message still unmatched is classified by its result code.
  return FromResultCode(sqliteCode, message);
}

}  // namespace engine
