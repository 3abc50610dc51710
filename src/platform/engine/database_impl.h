// The Database behind the public interface: one SQLite connection with the engine's functions,
// catalog views and metadata tables. Internal to the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/engine/catalog.h"
#include "platform/engine/connection_pool.h"
#include "platform/engine/engine.h"
#include "platform/engine/identity_ledger.h"
#include "platform/engine/plan_cache.h"
#include "platform/engine/server.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class DatabaseImpl final : public Database {
 public:
  static std::shared_ptr<DatabaseImpl> OpenFile(const Target& target, const std::string& path);
  // The server-level Database of a target without a catalog (or master): an in-memory SQLite
  // database that knows the server directory (CREATE/DROP DATABASE, DB_ID, sys.databases).
  // Nothing made in it is kept.
  static std::shared_ptr<DatabaseImpl> OpenServer(const Target& target);
  ~DatabaseImpl() override;

  // The host's transaction: the outer level of @@TRANCOUNT, ended only by the host.
  void Begin() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return hostTransaction_ || tranCount_ > 0; }

  // BEGIN/COMMIT/ROLLBACK TRANSACTION of a batch, by SQL Server's rules for nesting: only the
  // outermost COMMIT commits, ROLLBACK ends every level. A batch cannot commit the host's
  // level (3902); when it rolls that back, the host's transaction is over and every later
  // statement and the host's Commit raise 8525 until the host rolls back.
  void BeginTran(const std::string& name);
  void CommitTran();
  void RollbackTran(const std::string& name);
  int TranCount() const { return tranCount_; }
  // Raises 8525 when a batch rolled back the host's transaction.
  void CheckUsable() const;

  // Raises the identity counter of `table` (physical, lower case) to the last value the ledger
  // knows was handed out, before an insert.
  void ApplyIdentityFloor(const std::string& table, bool temp, bool rowid);
  // An insert into `table` (physical, lower case), which has an identity column, is about to
  // run: its counter may move.
  void NoteIdentityInsert(const std::string& table, bool temp);
  // Inside a transaction: writes the counters moved since the last call to the ledger. Only
  // inserts into identity tables move counters, so only the counters of the tables noted since
  // the last call are read.
  void RecordIdentities();
  // The table starts again from its seed (created anew, truncated).
  void ResetIdentity(const std::string& table, bool temp);
  const Target& GetTarget() const override { return target_; }

  sqlite3* Handle() const { return db_; }
  Catalog& GetCatalog() { return *catalog_; }
  // Translations and prepared statements, shared by the sessions on this Database and kept
  // with its connection in the pool for the next Database on the file.
  PlanCache& Plans() { return *plans_; }
  // Session numbers are unique in the process, so # table names never meet those left in a
  // pooled connection.
  static int NewSessionId();
  // Runs engine-made SQL without results; raises engine::Error.
  void Exec(const std::string& sql);
  // Lists the registered C++ procedures in sysobjects.
  void ListProcedures();

 private:
  // Takes the connection with the schema and plans it kept (new ones when it kept none).
  DatabaseImpl(Target target, std::string path, PooledConnection connection);
  // Functions, settings and catalog views of a new connection; `directory` is its server's.
  void Configure(const std::string& directory);
  // After a rollback: counters may be back below the ledger's values.
  void EndTransaction();
  // Raises the counter of `table` in `schema` ("main." or "temp.") to `floor`.
  void RaiseIdentityCounter(const std::string& schema, const std::string& table, int64_t floor, bool rowid);
  // The identity counter of `table` in `schema` (0 main, 1 temp) as the catalog holds it now.
  std::optional<IdentityLedger::Counter> ReadCounter(int schema, const std::string& table);

  Target target_;
  std::string path_;  // empty for the server-level Database, which is not pooled
  std::unique_ptr<OpenCatalogFile> openFile_;
  sqlite3* db_;
  std::unique_ptr<Catalog> catalog_;
  std::unique_ptr<PlanCache> plans_;
  bool hostTransaction_ = false;
  bool hostEnded_ = false;  // a batch rolled back the host's transaction
  int tranCount_ = 0;
  std::string outerTranName_;
  std::shared_ptr<IdentityLedger> ledger_;
  IdentityLedger tempLedger_{std::string()};  // # tables live as long as the connection
  std::unordered_map<std::string, int64_t> appliedFloors_;  // "main.t" -> floor applied
  std::set<std::string> floorsChecked_;  // "main.t": floor checked in the open transaction
  uint64_t floorsCheckedEnds_ = 0;       // catalog's TransactionEnds() when they were
  std::set<std::string> insertedTables_[2];  // noted since the last RecordIdentities, by schema
  // The queries of ReadCounter by schema, kept while the catalog version they were made for lasts.
  sqlite3_stmt* counterQueries_[2] = {nullptr, nullptr};
  // By schema: reads the counter of a table whose sqlite_sequence row id is known, verifying the
  // row's name, so that a read seeks the row instead of scanning sqlite_sequence.
  sqlite3_stmt* sequenceRowQueries_[2] = {nullptr, nullptr};
  std::unordered_map<std::string, int64_t> sequenceRows_[2];  // table -> its sqlite_sequence row id
  uint64_t counterQueriesVersion_ = 0;
  int64_t recordedChanges_ = -1;
  size_t listedProcedures_ = 0;
};

// Creates the engine's metadata tables in a new database file.
void InitializeCatalogFile(sqlite3* db);

}  // namespace engine
