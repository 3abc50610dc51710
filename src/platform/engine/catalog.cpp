#include "platform/engine/catalog.h"

#include <sqlite3.h>

#include "platform/engine/tokenizer.h"

namespace engine {

namespace {

// Owns one prepared statement; when preparing fails stmt_ stays null, Step then returns false and
// Bind does nothing, so callers see an empty result.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  bool Step() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    // A NULL column reads as the empty string.
    return text ? reinterpret_cast<const char*>(text) : "";
  }
  void Bind(int index, const std::string& text) {
    if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

int TableInfo::Find(std::string_view name) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (EqualsNoCase(columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

bool TableInfo::LeadsAnIndex(std::string_view column) const {
  for (const std::string& lead : indexLeads) {
    if (EqualsNoCase(lead, column)) return true;
  }
  return false;
}

bool IsPrivateTableName(std::string_view name) {
  static constexpr std::string_view kPrivate[] = {kIdentityTable, kRowVersionTable, kProceduresTable,
                                                  kProcedureNamesTable, kViewsTable};
  for (std::string_view own : kPrivate) {
    if (EqualsNoCase(name, own)) return true;
  }
  // SQLite's own tables (sqlite_schema, sqlite_sequence, ...).
  return name.size() >= 7 && EqualsNoCase(name.substr(0, 7), "sqlite_");
}

std::shared_ptr<const TableInfo> Catalog::Find(std::string_view physical, bool temp) {
  // Private names are refused only in the main schema; a temp lookup is never filtered here.
  if (!temp && IsPrivateTableName(physical)) return nullptr;
  // The lower-cased key with a schema prefix makes lookups case-insensitive and keeps a temp table
  // apart from a main one of the same name.
  std::string key = (temp ? "t:" : "m:") + ToLowerAscii(physical);
  auto it = tables_.find(key);
  if (it != tables_.end()) return it->second;
  auto info = Load(std::string(physical), temp);
  // Only found objects are cached, so a missing name queries SQLite again on every call.
  if (info) tables_.emplace(std::move(key), info);
  return info;
}

int Catalog::TransactionEnded(void* catalog) {
  auto* self = static_cast<Catalog*>(catalog);
  self->checkedInTransaction_ = false;
  ++self->transactionEnds_;
  // A nonzero return would turn the commit into a rollback.
  return 0;  // a commit goes ahead
}

void Catalog::RollbackEnded(void* catalog) { TransactionEnded(catalog); }

Catalog::Catalog(sqlite3* db) : db_(db) {
  sqlite3_commit_hook(db_, TransactionEnded, this);
  sqlite3_rollback_hook(db_, RollbackEnded, this);
}

Catalog::~Catalog() {
  sqlite3_commit_hook(db_, nullptr, nullptr);
  sqlite3_rollback_hook(db_, nullptr, nullptr);
  sqlite3_finalize(schemaVersion_);
}

void Catalog::Refresh() {
  // Inside a transaction already checked, the schema cannot have changed, so no query is made.
  if (checkedInTransaction_ && !sqlite3_get_autocommit(db_)) return;
  if (!schemaVersion_ && sqlite3_prepare_v2(db_, "PRAGMA main.schema_version", -1, &schemaVersion_, nullptr) != SQLITE_OK) {
    return;
  }
  if (sqlite3_step(schemaVersion_) == SQLITE_ROW) {
    int64_t current = sqlite3_column_int64(schemaVersion_, 0);
    if (current != lastSchemaVersion_) {
      // The first reading only records the version; there is nothing cached yet to forget.
      if (lastSchemaVersion_ != -1) Invalidate();
      lastSchemaVersion_ = current;
    }
  }
  // Resetting ends the statement so it does not keep a read open on the database.
  sqlite3_reset(schemaVersion_);
  // Under autocommit this stays false, so every call outside a transaction checks again.
  checkedInTransaction_ = !sqlite3_get_autocommit(db_);
}

void Catalog::Invalidate() {
  tables_.clear();
  ++version_;
}

void Catalog::DescribeView(TableInfo& info, const std::string& createSql) {
  // CREATE VIEW "name" AS <select>, as the generator writes it.
  size_t pos = createSql.find('"');
  // Walks to the quote closing the name, skipping doubled quotes: for "a""b" the quote after a is
  // followed by another, so the search resumes past it and stops at the one after b.
  while (pos != std::string::npos) {
    pos = createSql.find('"', pos + 1);
    if (pos == std::string::npos || pos + 1 >= createSql.size() || createSql[pos + 1] != '"') break;
    ++pos;  // a doubled quote inside the name
  }
  const std::string_view as = " AS SELECT ";
  if (pos == std::string::npos || createSql.compare(pos + 1, as.size(), as) != 0) {
    info.notUpdatable = 4405;
    return;
  }
  // From CREATE VIEW "v" AS SELECT a FROM t this keeps " SELECT a FROM t", leading blank included.
  std::string select = createSql.substr(pos + 4);
  // Which table each column shows.
  Statement shape(db_, ("SELECT * FROM " + std::string(info.temp ? "temp." : "main.") + "\"" + info.physical + "\"").c_str());
  std::string base;
  bool oneTable = shape.get() != nullptr;
  for (int i = 0; oneTable && i < sqlite3_column_count(shape.get()) && static_cast<size_t>(i) < info.columns.size(); ++i) {
    const char* table = sqlite3_column_table_name(shape.get(), i);
    const char* column = sqlite3_column_origin_name(shape.get(), i);
    // A computed column has no origin and keeps an empty baseColumn.
    if (!table || !column) continue;
    // Columns drawn from two different tables make the view not updatable.
    if (!base.empty() && !EqualsNoCase(base, table)) oneTable = false;
    base = table;
    info.columns[static_cast<size_t>(i)].baseColumn = column;
  }
  // Rows of a DISTINCT, GROUP BY, TOP or UNION are no rows of the table.
  std::string upper = ToUpperAscii(select);
  if (upper.find(" DISTINCT ") != std::string::npos || upper.find(" GROUP BY ") != std::string::npos ||
      upper.find(" LIMIT ") != std::string::npos || upper.find(" UNION ") != std::string::npos) {
    info.notUpdatable = 4403;
    return;
  }
  // Dropping the first seven characters (" SELECT") gives SELECT rowid AS "__rowid",  a FROM t; if
  // that does not prepare, rowid has no single meaning in the view.
  std::string withRowid = "SELECT rowid AS \"__rowid\", " + select.substr(7);
  Statement check(db_, withRowid.c_str());
  if (!oneTable || base.empty() || !check.get()) {
    info.notUpdatable = 4405;
    return;
  }
  info.baseTable = base;
  info.updatableSelect = std::move(withRowid);
}

std::shared_ptr<const TableInfo> Catalog::Load(const std::string& physical, bool temp) {
  const char* schema = temp ? "temp" : "main";
  std::string typeSql = std::string("SELECT type, name, sql FROM ") + schema +
                        ".sqlite_schema WHERE name = ?1 COLLATE NOCASE AND type IN ('table','view')";
  Statement typeStmt(db_, typeSql.c_str());
  typeStmt.Bind(1, physical);
  if (!typeStmt.Step()) return nullptr;
  auto info = std::make_shared<TableInfo>();
  info->view = typeStmt.Text(0) == "view";
  info->physical = typeStmt.Text(1);
  info->temp = temp;

  Statement columns(db_, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1, ?2)");
  std::vector<bool> rowidDeclared;
  columns.Bind(1, info->physical);
  columns.Bind(2, schema);
  while (columns.Step()) {
    ColumnInfo column;
    column.name = columns.Text(0);
    column.type = ParseDeclaredType(columns.Text(1));
    column.notNull = sqlite3_column_int(columns.get(), 2) != 0;
    // Records whether the column is declared exactly INTEGER and is first in the primary key, for
    // identityIsRowid below.
    rowidDeclared.push_back(EqualsNoCase(columns.Text(1), "INTEGER") && sqlite3_column_int(columns.get(), 3) == 1);
    if (column.type.base == BaseType::RowVersion) {
      column.rowversion = true;
      info->rowversionColumn = static_cast<int>(info->columns.size());
    }
    info->columns.push_back(std::move(column));
  }
  if (info->view) DescribeView(*info, typeStmt.Text(2));

  Statement indexes(db_, "SELECT ii.name FROM pragma_index_list(?1, ?2) il JOIN pragma_index_info(il.name, ?2) ii "
                        "WHERE ii.seqno = 0");
  indexes.Bind(1, info->physical);
  indexes.Bind(2, schema);
  while (indexes.Step()) info->indexLeads.push_back(indexes.Text(0));

  std::string identitySql = std::string("SELECT col, type FROM ") + schema + "." + kIdentityTable +
                            " WHERE tbl = ?1 COLLATE NOCASE";
  Statement identity(db_, identitySql.c_str());
  identity.Bind(1, info->physical);
  // Only the first identity row of the table is read.
  if (identity.Step()) {
    int index = info->Find(identity.Text(0));
    if (index >= 0) {
      info->identityColumn = index;
      info->columns[static_cast<size_t>(index)].identity = true;
      info->identityIsRowid = rowidDeclared[static_cast<size_t>(index)];
      // The type stored with the identity replaces the declared one read from table_info.
      info->columns[static_cast<size_t>(index)].type = ParseDeclaredType(identity.Text(1));
    }
  }
  return info;
}

}  // namespace engine
