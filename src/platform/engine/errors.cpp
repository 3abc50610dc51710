#include "platform/engine/errors.h"

#include <cstdlib>

#include <sqlite3.h>

namespace engine {

namespace {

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

// "t.c" -> ("t", "c")
void SplitTableColumn(std::string_view text, std::string& table, std::string& column) {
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
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string UserTableName(std::string_view physicalName) {
  if (!physicalName.empty() && physicalName[0] == '#') {
    size_t tilde = physicalName.rfind('~');
    if (tilde != std::string_view::npos) return std::string(physicalName.substr(0, tilde));
  }
  return std::string(physicalName);
}

Error MakeError(int nativeError, const std::string& message) {
  return Error(nativeError, StateOf(nativeError), message);
}

Error SyntaxError(std::string_view nearText) {
  return MakeError(102, "Incorrect syntax near '" + std::string(nearText) + "'.");
}

Error InvalidObject(std::string_view name) {
  return MakeError(208, "Invalid object name '" + UserTableName(name) + "'.");
}

Error InvalidColumn(std::string_view name) {
  return MakeError(207, "Invalid column name '" + std::string(name) + "'.");
}

std::string EncodeFunctionError(int nativeError, std::string_view message) {
  return "#" + std::to_string(nativeError) + "#" + std::string(message);
}

Error NestedTooDeeply() {
  return MakeError(191, "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up "
                        "into smaller queries.");
}

Error TranslateSqliteError(int sqliteCode, std::string_view message) {
  if (StartsWith(message, "#")) {
    size_t second = message.find('#', 1);
    if (second != std::string_view::npos) {
      int number = std::atoi(std::string(message.substr(1, second - 1)).c_str());
      return MakeError(number, std::string(message.substr(second + 1)));
    }
  }
  std::string table, column;
  if (StartsWith(message, "no such table: ")) {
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
    return MakeError(515, "Cannot insert the value NULL into column '" + column + "', table '" +
                              UserTableName(table) + "'; column does not allow nulls. INSERT fails.");
  }
  if (StartsWith(message, "UNIQUE constraint failed: ")) {
    SplitTableColumn(message.substr(26), table, column);
    std::string user = UserTableName(table);
    return MakeError(2627, "Violation of PRIMARY KEY constraint 'PK_" + user +
                               "'. Cannot insert duplicate key in object 'dbo." + user + "'.");
  }
  if (StartsWith(message, "CHECK constraint failed: ") &&
      message.find("__len") != std::string_view::npos) {
    return MakeError(8152, "String or binary data would be truncated.");
  }
  if (StartsWith(message, "table ") && message.find("already exists") != std::string_view::npos) {
    std::string_view name = message.substr(6);
    name = name.substr(0, name.find(' '));
    if (!name.empty() && name.front() == '"') name = name.substr(1, name.size() - 2);
    return MakeError(2714, "There is already an object named '" + UserTableName(name) +
                               "' in the database.");
  }
  if (StartsWith(message, "duplicate column name: ")) {
    return MakeError(2705, "Column names in each table must be unique. Column name '" +
                               std::string(message.substr(23)) + "' is specified more than once.");
  }
  if (sqliteCode == SQLITE_BUSY || sqliteCode == SQLITE_LOCKED) {
    return MakeError(1222, "Lock request time out period exceeded.");
  }
  if (StartsWith(message, "Expression tree is too large") || StartsWith(message, "parser stack overflow") ||
      StartsWith(message, "too many terms in compound SELECT")) {
    return NestedTooDeeply();
  }
  if (StartsWith(message, "integer overflow")) {
    return MakeError(8115, "Arithmetic overflow error converting expression to data type int.");
  }
  return MakeError(50000, std::string(message));
}

}  // namespace engine
