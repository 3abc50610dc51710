// What the engine knows of the tables and views of one SQLite connection: columns with their
// declared Transact-SQL types, identity and rowversion columns.
//
// Physical names: a permanent table keeps its name; a `#` table of session 3 named #x lives in
// the temp schema as "#x~3". Information is read from SQLite on first use and kept until
// Invalidate(), which every schema change made through the engine calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/sql_type.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct ColumnInfo {
  std::string name;
  SqlType type;
  bool notNull = false;
  bool identity = false;
  bool rowversion = false;
  std::string baseColumn;  // views: the table column it shows, "" for a computed one
};

struct TableInfo {
  std::string physical;  // name in SQLite
  bool temp = false;
  bool view = false;
  std::vector<ColumnInfo> columns;
  int identityColumn = -1;
  bool identityIsRowid = false;  // the identity column is SQLite's row id
  int rowversionColumn = -1;
  // Views whose rows are rows of one table, so INSERT, UPDATE and DELETE reach that table
  // (baseTable; "" for other views): the view's SELECT (SQLite SQL) with that table's rowid
  // as its first column "__rowid" (updatableSelect), and why it is not updatable otherwise
  // (notUpdatable: the SQL Server error number, 4403 or 4405).
  std::string baseTable;
  std::string updatableSelect;
  int notUpdatable = 0;
  std::vector<std::string> indexLeads;  // first column of each index of the table

  // Index of a column by name without regard to case, or -1.
  int Find(std::string_view name) const;
  // Whether an index of the table begins with the column, so that a range on it can seek.
  bool LeadsAnIndex(std::string_view column) const;
};

// Metadata tables kept by the engine in every database (and in the temp schema).
inline constexpr const char* kIdentityTable = "__identity";    // tbl, col, type, seed, incr, cur
inline constexpr const char* kRowVersionTable = "__rowversion";  // v: last row version given
inline constexpr const char* kProceduresTable = "__procedures_sql";  // name, definition (CREATE PROCEDURE)
inline constexpr const char* kProcedureNamesTable = "__procedures";  // temp: registered C++ procedures
inline constexpr const char* kViewsTable = "__views_sql";  // name, definition (CREATE VIEW as written)

// The engine's own tables and SQLite's: not objects of the Transact-SQL catalog, so no
// statement can read or change them (208) and sysobjects does not list them.
bool IsPrivateTableName(std::string_view name);

class Catalog {
 public:
  // Listens for the ends of the connection's transactions (see Refresh).
  explicit Catalog(sqlite3* db);
  ~Catalog();
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  // Forgets what it knows when another connection changed the database's schema since. Inside
  // a transaction that was checked once, no other connection can change it (its snapshot is
  // fixed, and a writer excludes writers), so the check is made once per transaction.
  void Refresh();

  // The table or view with this physical name, or nullptr when there is none or it is private.
  std::shared_ptr<const TableInfo> Find(std::string_view physical, bool temp);
  void Invalidate();
  // Grows with every Invalidate(); translations remember the version they were made for.
  uint64_t Version() const { return version_; }
  // Grows whenever a write transaction of the connection ends (commit or rollback): what was
  // learned under its write lock holds while this stays the same and a transaction is open.
  uint64_t TransactionEnds() const { return transactionEnds_; }

 private:
  std::shared_ptr<const TableInfo> Load(const std::string& physical, bool temp);
  // The connection's commit and rollback hooks.
  static int TransactionEnded(void* catalog);
  static void RollbackEnded(void* catalog);
  // Fills a view's baseTable, updatableSelect or notUpdatable and its columns' baseColumn.
  void DescribeView(TableInfo& info, const std::string& createSql);

  sqlite3* db_;
  sqlite3_stmt* schemaVersion_ = nullptr;
  int64_t lastSchemaVersion_ = -1;
  bool checkedInTransaction_ = false;  // Refresh ran inside the open transaction
  uint64_t transactionEnds_ = 0;
  uint64_t version_ = 1;
  std::unordered_map<std::string, std::shared_ptr<const TableInfo>> tables_;
};

}  // namespace engine
