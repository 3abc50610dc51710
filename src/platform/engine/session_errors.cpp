#include "platform/engine/session_impl.h"

#include <sqlite3.h>

#include "platform/automation/error.h"
#include "platform/engine/parser.h"
#include "platform/engine/procedures.h"
#include "platform/engine/tokenizer.h"
#include "platform/engine/values.h"

namespace engine {

// As TranslateSqliteError; a duplicate in a unique index made by CREATE INDEX is 2601, a
// duplicate primary key or UNIQUE constraint 2627.
Error SessionImpl::SqliteError(int rc, const std::string& message, std::string_view statement) {
  static const std::string kUnique = "UNIQUE constraint failed: ";
  if (message.compare(0, kUnique.size(), kUnique) != 0) return TranslateSqliteError(rc, message, statement);
  // "UNIQUE constraint failed: t.a, t.b" gives table "t" and columns "a" and "b", split on ", ".
  // An item without a dot adds no column.
  std::string list = message.substr(kUnique.size());
  std::vector<std::string> columns;
  std::string table;
  size_t start = 0;
  while (start < list.size()) {
    size_t comma = list.find(", ", start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t dot = item.find('.');
    if (dot != std::string::npos) {
      table = item.substr(0, dot);
      columns.push_back(ToLowerAscii(item.substr(dot + 1)));
    }
    if (comma == std::string::npos) break;
    start = comma + 2;
  }
  std::string user = UserTableName(table);
  sqlite3_stmt* indexes = nullptr;
  sqlite3_prepare_v2(db_, "SELECT il.name, il.origin, group_concat(lower(ii.name), ',') FROM pragma_index_list(?1) il "
                          "JOIN pragma_index_info(il.name) ii WHERE il.\"unique\" GROUP BY il.name, il.origin",
                     -1, &indexes, nullptr);
  std::string wanted;
  // Columns are joined as "a,b" in the message's order, and must equal an index's group_concat
  // text exactly.
  for (size_t i = 0; i < columns.size(); ++i) wanted += (i ? "," : "") + columns[i];
  std::string origin, indexName;
  if (indexes) {
    sqlite3_bind_text(indexes, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(indexes) == SQLITE_ROW) {
      const char* cols = reinterpret_cast<const char*>(sqlite3_column_text(indexes, 2));
      if (cols && wanted == cols) {
        indexName = reinterpret_cast<const char*>(sqlite3_column_text(indexes, 0));
        origin = reinterpret_cast<const char*>(sqlite3_column_text(indexes, 1));
        break;
      }
    }
    sqlite3_finalize(indexes);
  }
  if (origin == "c") {
    // Only the part after the last '~' is reported, so "t~ix_a" becomes "ix_a".
    size_t tilde = indexName.rfind('~');
    if (tilde != std::string::npos) indexName = indexName.substr(tilde + 1);
    return MakeError(2601, "Cannot insert duplicate key row in object 'dbo." + user + "' with unique index '" +
                               indexName + "'.");
  }
  if (origin == "u") {
    return MakeError(2627, "Violation of UNIQUE KEY constraint 'UQ_" + user +
                               "'. Cannot insert duplicate key in object 'dbo." + user + "'.");
  }
  // No matching index, or an origin other than "c" or "u", falls back to the general translation
  // with its default statement.
  return TranslateSqliteError(rc, message);
}

}  // namespace engine
