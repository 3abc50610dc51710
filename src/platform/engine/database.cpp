/*
 * Opens and configures SQLite connections for catalog files and for the in-memory server database,
 * runs the host's and the batches' nested transactions on them, and keeps identity counters from
 * handing out a value twice. Database::Open sends master to OpenServer and other catalogs, after
 * name and existence checks, to OpenFile, which reuses a pooled connection or opens one and runs
 * Configure. The destructor gives file connections back to the pool and closes the server's.
 * Transaction state lives in tranCount_, hostTransaction_ and hostEnded_, and every rollback goes
 * through EndTransaction. Identity handling runs ApplyIdentityFloor before an insert,
 * NoteIdentityInsert as it runs, and RecordIdentities afterwards, which reads counters through
 * ReadCounter.
 */
#include "platform/engine/database_impl.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include <sqlite3.h>

#include "platform/engine/connection_pool.h"
#include "platform/engine/errors.h"
#include "platform/engine/functions.h"
#include "platform/engine/information_schema.h"
#include "platform/engine/generator.h"
#include "platform/engine/like_range.h"
#include "platform/engine/procedures.h"
#include "platform/engine/tokenizer.h"

namespace engine {

namespace {

// Each connection waits up to this long (30 s) for another connection's write lock before the
// statement fails as busy.
constexpr int kBusyTimeoutMs = 30000;

// Built, not thrown: Commit and CheckUsable throw it after a batch has rolled back the host's
// transaction.
Error HostTransactionEnded() {
  return MakeError(8525, "Distributed transaction completed. Either enlist this session in a new transaction "
                         "or the NULL transaction.");
}

// Catalog views: sysobjects lists tables ('U'), views ('V') and registered procedures ('P'),
// never the engine's own tables (IsPrivateTableName); syscolumns lists the columns of tables
// and views; sysindexes the indexes made by CREATE INDEX, by table id and name.
constexpr const char* kCatalogViews = R"SQL(
CREATE TEMP TABLE IF NOT EXISTS "__procedures" (name TEXT COLLATE NOCASE PRIMARY KEY);
CREATE TABLE IF NOT EXISTS main."__procedures_sql" (name TEXT COLLATE NOCASE PRIMARY KEY, definition TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS main."__views_sql" (name TEXT COLLATE NOCASE PRIMARY KEY, definition TEXT NOT NULL);
CREATE TEMP TABLE IF NOT EXISTS "__identity" (tbl TEXT COLLATE NOCASE PRIMARY KEY, col TEXT, type TEXT,
  seed INTEGER, incr INTEGER, cur INTEGER);
CREATE TEMP VIEW IF NOT EXISTS sysobjects AS
  SELECT rowid AS id, name COLLATE NOCASE AS name,
         CASE type WHEN 'table' THEN 'U' ELSE 'V' END COLLATE NOCASE AS xtype,
         CASE type WHEN 'table' THEN 'U' ELSE 'V' END COLLATE NOCASE AS type,
         1 AS uid, 0 AS parent_obj, NULL AS crdate
  FROM main.sqlite_schema
  WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\_%' ESCAPE '\'
    AND name NOT IN ('__identity', '__rowversion', '__procedures_sql', '__views_sql') COLLATE NOCASE
  UNION ALL
  SELECT 2000000000 + rowid, name, 'P', 'P', 1, 0, NULL FROM temp."__procedures"
  UNION ALL
  SELECT 3000000000 + rowid, name, 'P', 'P', 1, 0, NULL FROM main."__procedures_sql";
CREATE TEMP VIEW IF NOT EXISTS syscolumns AS
  SELECT o.id AS id, c.name COLLATE NOCASE AS name, c.cid + 1 AS colid, c.type AS typename,
         CASE WHEN c."notnull" THEN 0 ELSE 1 END AS isnullable
  FROM sysobjects o JOIN pragma_table_info(o.name, 'main') c WHERE o.xtype IN ('U', 'V');
CREATE TEMP VIEW IF NOT EXISTS sysindexes AS
  SELECT o.id AS id, il.seq + 2 AS indid, substr(il.name, instr(il.name, '~') + 1) COLLATE NOCASE AS name
  FROM sysobjects o JOIN pragma_index_list(o.name, 'main') il
  WHERE o.xtype = 'U' AND il.origin = 'c';
)SQL";

}  // namespace

// Every statement is guarded by IF NOT EXISTS or WHERE NOT EXISTS, so running this again on an
// initialised file changes nothing and __rowversion keeps its single row.
void InitializeCatalogFile(sqlite3* db) {
  const char* sql = R"SQL(
PRAGMA journal_mode=WAL;
CREATE TABLE IF NOT EXISTS "__identity" (tbl TEXT COLLATE NOCASE PRIMARY KEY, col TEXT, type TEXT,
  seed INTEGER, incr INTEGER, cur INTEGER);
CREATE TABLE IF NOT EXISTS "__rowversion" (v INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS "__procedures_sql" (name TEXT COLLATE NOCASE PRIMARY KEY, definition TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS "__views_sql" (name TEXT COLLATE NOCASE PRIMARY KEY, definition TEXT NOT NULL);
INSERT INTO "__rowversion" (v) SELECT 2000 WHERE NOT EXISTS (SELECT 1 FROM "__rowversion");
)SQL";
  char* message = nullptr;
  // SQLite allocates the message; it is copied before sqlite3_free, and a null message gets a
  // fixed text.
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "cannot initialise database";
    sqlite3_free(message);
    throw MakeError(5170, text);
  }
}

// db_ is declared before catalog_, so make_unique<Catalog>(db_) receives the handle that was
// already set. A fresh connection passes null catalog and plans and gets new ones; a pooled one
// brings back those it kept.
DatabaseImpl::DatabaseImpl(Target target, std::string path, PooledConnection connection)
    : target_(std::move(target)), path_(std::move(path)), db_(connection.db),
      catalog_(connection.catalog ? std::move(connection.catalog) : std::make_unique<Catalog>(db_)),
      plans_(connection.plans ? std::move(connection.plans) : std::make_unique<PlanCache>()),
      ledger_(IdentityLedger::ForCatalog(path_)), listedProcedures_(connection.listedProcedures) {
  // Only file databases get an OpenCatalogFile; the server's empty path gets none.
  if (!path_.empty()) openFile_ = std::make_unique<OpenCatalogFile>(path_);
}

// Statements are finalized before the connection is closed or pooled, so no statement of this
// Database stays attached to the handle. The server's plans and catalog go before sqlite3_close_v2
// because the plan cache holds prepared statements on db_.
DatabaseImpl::~DatabaseImpl() {
  for (sqlite3_stmt* query : counterQueries_) sqlite3_finalize(query);
  for (sqlite3_stmt* query : sequenceRowQueries_) sqlite3_finalize(query);
  if (path_.empty()) {
    plans_.reset();
    catalog_.reset();
    sqlite3_close_v2(db_);
  } else {
    // listedProcedures_ travels with the connection, so the next Database on the file re-lists
    // procedures only if the registered count has changed.
    ReturnPooledConnection(path_, {db_, std::move(catalog_), std::move(plans_), listedProcedures_});
  }
}

// The counter is process-wide and atomic, so concurrent sessions get distinct ids; the first is 1.
int DatabaseImpl::NewSessionId() {
  static std::atomic<int> last{0};
  return ++last;
}

std::shared_ptr<DatabaseImpl> DatabaseImpl::OpenFile(const Target& target, const std::string& path) {
  if (PooledConnection pooled = TakePooledConnection(path); pooled.db) {
    std::shared_ptr<DatabaseImpl> database(new DatabaseImpl(target, path, std::move(pooled)));
    database->ListProcedures();
    return database;
  }
  sqlite3* db = nullptr;
  // There is no SQLITE_OPEN_CREATE flag, so a file that vanished after the existence check fails
  // here with 4060 and is not created empty. NOMUTEX fits Database being used by one thread at a
  // time.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when it fails; it must still be closed.
    sqlite3_close_v2(db);
    throw MakeError(4060, "Cannot open database \"" + target.catalog +
                              "\" requested by the login. The login failed.");
  }
  std::shared_ptr<DatabaseImpl> database(new DatabaseImpl(target, path, {db, nullptr, nullptr, 0}));
  // The catalog's server directory is the directory that holds its file.
  database->Configure(std::filesystem::path(path).parent_path().string());
  return database;
}

std::shared_ptr<DatabaseImpl> DatabaseImpl::OpenServer(const Target& target) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    throw MakeError(4060, "Cannot open database \"master\" requested by the login. The login failed.");
  }
  // The object exists before the setup steps, so if either throws, its destructor closes the
  // in-memory handle (empty path, not pooled).
  std::shared_ptr<DatabaseImpl> database(new DatabaseImpl(target, "", {db, nullptr, nullptr, 0}));
  // A new in-memory database is empty on every open, so it gets the same metadata tables a catalog
  // file has.
  InitializeCatalogFile(db);
  database->Configure(ResolveServerDirectory(target.server));
  return database;
}

void DatabaseImpl::Configure(const std::string& directory) {
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // With extended codes off, TranslateSqliteError only sees primary result codes.
  sqlite3_extended_result_codes(db_, 0);
  // "x" is always a name, never a string: an unknown column must fail, not become a text.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // # tables live in memory: no temporary file per connection.
  Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;"
       " PRAGMA recursive_triggers=OFF; PRAGMA temp_store=MEMORY;");
  RegisterSqlFunctions(db_);
  RegisterLikeRangeFunctions(db_);
  RegisterServerFunctions(db_, directory);
  Exec(kCatalogViews);
  Exec(InformationSchemaViewsSql());
  // This must follow Exec(kCatalogViews), which creates temp.__procedures.
  ListProcedures();
}

// Only the count of registered names is compared. A re-registration under an existing name keeps
// the list right without a change. Example: 3 listed and 4 registered inserts all 4; INSERT OR
// IGNORE skips the 3 present because name is a NOCASE primary key.
void DatabaseImpl::ListProcedures() {
  std::vector<std::string> names = RegisteredProcedureNames();
  if (names.size() == listedProcedures_) return;
  for (const std::string& name : names) {
    std::string sql = "INSERT OR IGNORE INTO temp.\"__procedures\" (name) VALUES (";
    AppendStringLiteral(sql, name);
    Exec(sql + ")");
  }
  listedProcedures_ = names.size();
}

// sqlite3_exec runs the statements of the string in order and stops at the first failure;
// statements already run stay done.
void DatabaseImpl::Exec(const std::string& sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw TranslateSqliteError(rc, text);
  }
}

// The host's level counts as level 1 of @@TRANCOUNT. BEGIN IMMEDIATE takes the write lock at once,
// waiting up to the busy timeout, so later writes in the transaction are not refused as busy.
void DatabaseImpl::Begin() {
  if (InTransaction()) throw MakeError(3902, "A transaction is already active on this database.");
  Exec("BEGIN IMMEDIATE");
  hostTransaction_ = true;
  tranCount_ = 1;
}

void DatabaseImpl::Commit() {
  if (!InTransaction()) {
    throw MakeError(3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
  }
  // The connection was already rolled back by RollbackTran. Clearing both flags here leaves the
  // Database usable after 8525 is raised.
  if (hostEnded_) {
    hostTransaction_ = hostEnded_ = false;
    throw HostTransactionEnded();
  }
  // This commits every level: a batch's unfinished BEGIN TRAN on top of the host's (count 2) is
  // committed along with it.
  Exec("COMMIT");
  hostTransaction_ = false;
  tranCount_ = 0;
}

void DatabaseImpl::Rollback() {
  if (!InTransaction()) {
    throw MakeError(3903, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.");
  }
  // After a batch rollback SQLite is already in autocommit, and EndTransaction then issues no
  // second ROLLBACK.
  hostTransaction_ = hostEnded_ = false;
  EndTransaction();
}

// Only the outermost level issues BEGIN and keeps its name; inner levels only count. Under a host
// transaction the count is already 1, so a batch BEGIN TRAN just moves it to 2.
void DatabaseImpl::BeginTran(const std::string& name) {
  CheckUsable();
  if (tranCount_ == 0) {
    Exec("BEGIN IMMEDIATE");
    outerTranName_ = name;
  }
  ++tranCount_;
}

void DatabaseImpl::CommitTran() {
  CheckUsable();
  // Example: host level alone (count 1), and a batch COMMIT raises 3902. With a host and count 2,
  // the batch's COMMIT only drops to 1.
  if (tranCount_ == 0 || (hostTransaction_ && tranCount_ == 1)) {
    throw MakeError(3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
  }
  // Exec runs before the decrement, so a failed COMMIT leaves the count at 1.
  if (tranCount_ == 1) Exec("COMMIT");
  --tranCount_;
}

void DatabaseImpl::RollbackTran(const std::string& name) {
  CheckUsable();
  if (tranCount_ == 0) {
    throw MakeError(3903, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.");
  }
  // Only the outermost name, or none, is accepted; inner names were never kept. The comparison is
  // case-sensitive.
  if (!name.empty() && name != outerTranName_) {
    throw MakeError(6401, "Cannot roll back " + name + ". No transaction or savepoint of that name was found.");
  }
  // Any rollback while the host owns a level ends the host's transaction, and CheckUsable raises
  // 8525 from then on.
  hostEnded_ = hostTransaction_;
  EndTransaction();
}

// Counters raised inside the rolled-back transaction return to older values, so the applied floors
// are forgotten and the next ApplyIdentityFloor raises them again.
void DatabaseImpl::EndTransaction() {
  tranCount_ = 0;
  outerTranName_.clear();
  appliedFloors_.clear();
  // SQLite can already be back in autocommit, and a ROLLBACK with no open transaction would fail.
  if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
  // A rolled-back CREATE or DROP leaves the cached schema stale.
  catalog_->Invalidate();
}

void DatabaseImpl::CheckUsable() const {
  if (hostEnded_) throw HostTransactionEnded();
}

// ---- identity values never handed out twice ----

void DatabaseImpl::ApplyIdentityFloor(const std::string& table, bool temp, bool rowid) {
  // Inside a transaction, which holds the catalog's write lock from its start, no other
  // connection can hand out values of this catalog: one check per table and transaction is
  // enough.
  if (sqlite3_get_autocommit(db_)) {
    // In autocommit each statement is its own transaction, and another connection may hand out
    // values between statements, so nothing is cached.
    floorsChecked_.clear();
  } else if (floorsCheckedEnds_ != catalog_->TransactionEnds()) {
    // A different TransactionEnds() count means the checks were made in an earlier transaction.
    floorsChecked_.clear();
    floorsCheckedEnds_ = catalog_->TransactionEnds();
  }
  const std::string schema = temp ? "temp." : "main.";
  if (floorsChecked_.count(schema + table)) return;
  IdentityLedger& ledger = temp ? tempLedger_ : *ledger_;
  std::optional<int64_t> floor = ledger.Floor(table);
  auto applied = appliedFloors_.find(schema + table);
  // Example: ledger floor 42 and applied floor 42, so no UPDATE runs. If the ledger says 50, the
  // counter is raised.
  if (floor && (applied == appliedFloors_.end() || applied->second != *floor)) RaiseIdentityCounter(schema, table, *floor, rowid);
  if (!sqlite3_get_autocommit(db_)) floorsChecked_.insert(schema + table);
}

void DatabaseImpl::RaiseIdentityCounter(const std::string& schema, const std::string& table, int64_t floor,
                                        bool rowid) {
  // The UPDATE only moves a counter in its increment's direction. With incr 1, cur 30 and floor
  // 42, cur becomes 42, while a cur of 50 stays. With incr -1, cur -10 and floor -20, cur becomes
  // -20. A counter with incr 0 never matches.
  std::string value = std::to_string(floor);
  std::string name;
  AppendStringLiteral(name, table);
  Exec("UPDATE " + schema + "\"__identity\" SET cur = " + value + " WHERE tbl = " + name + " AND ((incr > 0 AND cur < " +
       value + ") OR (incr < 0 AND cur > " + value + "))");
  // Row-id tables count in sqlite_sequence. Only an existing row is raised; none is inserted.
  if (rowid) {
    Exec("UPDATE " + schema + "sqlite_sequence SET seq = " + value + " WHERE name = " + name +
         " COLLATE NOCASE AND seq < " + value);
  }
  // This is recorded even when neither UPDATE matched a row.
  appliedFloors_[schema + table] = floor;
}

void DatabaseImpl::NoteIdentityInsert(const std::string& table, bool temp) {
  // Index 0 is main and 1 is temp; the set keeps each table once however often it is noted.
  insertedTables_[temp ? 1 : 0].insert(table);
}

std::optional<IdentityLedger::Counter> DatabaseImpl::ReadCounter(int schema, const std::string& table) {
  // A schema change can make both queries invalid, and a recreated table can change its
  // sqlite_sequence row id, so the statements and the row-id map are dropped.
  if (counterQueriesVersion_ != catalog_->Version()) {
    // Each array decays to a pointer to the member itself, so the nulling writes reach the
    // members.
    for (sqlite3_stmt** queries : {counterQueries_, sequenceRowQueries_}) {
      for (int i : {0, 1}) {
        sqlite3_finalize(queries[i]);
        queries[i] = nullptr;
      }
    }
    for (auto& rows : sequenceRows_) rows.clear();
    counterQueriesVersion_ = catalog_->Version();
  }
  const std::string prefix = schema == 0 ? "main." : "temp.";
  auto readRow = [&](sqlite3_stmt* stmt) {
    IdentityLedger::Counter counter;
    // The name is lower-cased to match the ledger's keys for physical table names.
    counter.table = ToLowerAscii(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    counter.value = sqlite3_column_int64(stmt, 1);
    counter.increment = sqlite3_column_int64(stmt, 2);
    return counter;
  };
  // sqlite_sequence has no index: once a table's row there is known, the read seeks it by row id.
  // The row keeps its id while the counter moves; a row that no longer names the table sends the
  // read to the scanning query below.
  auto known = sequenceRows_[schema].find(table);
  if (known != sequenceRows_[schema].end()) {
    sqlite3_stmt*& seek = sequenceRowQueries_[schema];
    auto prepareSeek = [&] {
      std::string text = "SELECT i.tbl, s.seq, i.incr FROM " + prefix + "\"__identity\" i, " + prefix +
                         "sqlite_sequence s WHERE i.tbl = ?1 AND s.rowid = ?2 AND s.name = i.tbl COLLATE NOCASE";
      return sqlite3_prepare_v2(db_, text.c_str(), -1, &seek, nullptr) == SQLITE_OK;
    };
    if (seek || prepareSeek()) {
      // SQLITE_STATIC is enough because table outlives the step; reset and clear_bindings run
      // before returning.
      sqlite3_bind_text(seek, 1, table.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int64(seek, 2, known->second);
      std::optional<IdentityLedger::Counter> counter;
      // A null seq, or no row because the row id now belongs to another table, leaves counter
      // empty, and the read falls through to the scan.
      if (sqlite3_step(seek) == SQLITE_ROW && sqlite3_column_type(seek, 1) != SQLITE_NULL) counter = readRow(seek);
      sqlite3_reset(seek);
      sqlite3_clear_bindings(seek);
      if (counter) return counter;
    } else {
      sqlite3_finalize(seek);
      seek = nullptr;
    }
    // The stale row id is erased so the scan can record the current one.
    sequenceRows_[schema].erase(known);
  }
  sqlite3_stmt*& stmt = counterQueries_[schema];
  if (!stmt) {
    // Tables whose identity is the row id keep their counter in sqlite_sequence, the others in
    // __identity; sqlite_sequence exists once such a table was made (a schema change, after
    // which the query is made again).
    std::string sequenceText = "SELECT i.tbl, coalesce((SELECT s.seq FROM " + prefix +
                               "sqlite_sequence s WHERE s.name = i.tbl COLLATE NOCASE), i.cur), i.incr, "
                               "(SELECT s.rowid FROM " + prefix +
                               "sqlite_sequence s WHERE s.name = i.tbl COLLATE NOCASE) FROM " + prefix +
                               "\"__identity\" i WHERE i.tbl = ?1";
    std::string plain = "SELECT tbl, cur, incr, NULL FROM " + prefix + "\"__identity\" WHERE tbl = ?1";
    if (sqlite3_prepare_v2(db_, sequenceText.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      stmt = nullptr;
      if (sqlite3_prepare_v2(db_, plain.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        stmt = nullptr;
        // Both forms failed to prepare; stmt stays null, and the next call tries to prepare again.
        throw TranslateSqliteError(SQLITE_ERROR, message);
      }
    }
  }
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_STATIC);
  std::optional<IdentityLedger::Counter> counter;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    counter = readRow(stmt);
    // The row id from column 3 lets the next read of this table seek instead of scan.
    if (sqlite3_column_type(stmt, 3) == SQLITE_INTEGER) sequenceRows_[schema][table] = sqlite3_column_int64(stmt, 3);
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return counter;
}

void DatabaseImpl::RecordIdentities() {
  if (insertedTables_[0].empty() && insertedTables_[1].empty()) return;
  // Outside a transaction the notes are dropped without reading any counter.
  if (sqlite3_get_autocommit(db_)) {
    for (std::set<std::string>& tables : insertedTables_) tables.clear();
    return;
  }
  int64_t changes = sqlite3_total_changes64(db_);
  // total_changes64 counts rows changed on this connection. If it has not moved since the last
  // record (e.g. still 10), no insert changed rows, and the notes are kept for the next call.
  if (changes == recordedChanges_) return;
  for (int schema : {0, 1}) {
    if (insertedTables_[schema].empty()) continue;
    std::vector<IdentityLedger::Counter> counters;
    // Tables with no __identity row yield no counter and are left out.
    for (const std::string& table : insertedTables_[schema]) {
      if (std::optional<IdentityLedger::Counter> counter = ReadCounter(schema, table)) counters.push_back(*counter);
    }
    (schema == 0 ? *ledger_ : tempLedger_).Record(counters);
    // The counters already stand at these values: a floor no higher needs no raising.
    const char* prefix = schema == 0 ? "main." : "temp.";
    for (const IdentityLedger::Counter& counter : counters) appliedFloors_[prefix + counter.table] = counter.value;
    insertedTables_[schema].clear();
  }
  recordedChanges_ = changes;
}

void DatabaseImpl::ResetIdentity(const std::string& table, bool temp) {
  (temp ? tempLedger_ : *ledger_).Reset(table);
  appliedFloors_.erase((temp ? "temp." : "main.") + table);
  floorsChecked_.erase((temp ? "temp." : "main.") + table);
}

// ---- where catalogs live ----

std::string ResolveServerDirectory(const std::string& server) {
  namespace fs = std::filesystem;
  // A slash, a backslash, "." or ".." makes the Data Source a path used as given.
  bool isPath = server.find('/') != std::string::npos || server == "." || server == ".." ||
                server.find('\\') != std::string::npos;
  if (isPath) return server;
  const char* root = std::getenv("GLIMPORT_DATA_ROOT");
  // An unset or empty variable falls back to "data", relative to the working directory. Example:
  // "local" gives data/local.
  fs::path base = root && *root ? fs::path(root) : fs::path("data");
  return (base / server).string();
}

namespace {

// A catalog name becomes a file name: it must not lead out of the server directory.
void CheckCatalogName(const std::string& catalog) {
  // This gives the same 4060 as a missing catalog.
  if (!IsValidCatalogName(catalog)) {
    throw MakeError(4060, "Cannot open database \"" + catalog + "\" requested by the login. The login failed.");
  }
}

}  // namespace

std::string CatalogPath(const Target& target) {
  CheckCatalogName(target.catalog);
  // Example: server "local" with the data root unset, catalog "Sales", gives
  // data/local/Sales.sqlite.
  return (std::filesystem::path(ResolveServerDirectory(target.server)) / (target.catalog + ".sqlite")).string();
}

bool CatalogExists(const Target& target) {
  std::error_code ec;
  // With the error_code overload a failed status check returns false instead of throwing. A
  // directory with the name also counts as absent. An invalid name still throws 4060 from
  // CatalogPath.
  return std::filesystem::is_regular_file(CatalogPath(target), ec);
}

void CreateCatalog(const Target& target) {
  std::string path = CatalogPath(target);
  // master and tempdb are the server's own: a file of that name could never be opened.
  if (IsSystemCatalogName(target.catalog) || CatalogExists(target)) {
    throw MakeError(1801, "Database '" + target.catalog + "' already exists. Choose a different database name.");
  }
  std::error_code ec;
  // Errors here are ignored; a directory that could not be made surfaces as 1802 from the open
  // below.
  std::filesystem::create_directories(ResolveServerDirectory(target.server), ec);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    throw MakeError(1802, "CREATE DATABASE failed. Could not create file '" + path + "'.");
  }
  // The timeout lets the journal-mode switch and table creation wait for another process's lock.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  try {
    InitializeCatalogFile(db);
  } catch (...) {
    sqlite3_close_v2(db);
    throw;
  }
  sqlite3_close_v2(db);
}

bool IsServerLevel(const Target& target) {
  // Any case of master counts, e.g. "MASTER".
  return EqualsNoCase(target.catalog, "master");
}

std::shared_ptr<Database> Database::Open(const Target& target) {
  // Master is checked first: it has no file, so CatalogPath and the existence check are never
  // reached for it.
  if (IsServerLevel(target)) return DatabaseImpl::OpenServer(target);
  // Computing the path checks the catalog name before anything touches the file system.
  std::string path = CatalogPath(target);
  if (!CatalogExists(target)) {
    throw MakeError(4060, "Cannot open database \"" + target.catalog +
                              "\" requested by the login. The login failed.");
  }
  return DatabaseImpl::OpenFile(target, path);
}

}  // namespace engine
