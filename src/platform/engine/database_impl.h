// The Database behind the public interface: one SQLite connection with the engine's functions,
// catalog views and metadata tables. Internal to the engine.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/catalog.h"
#include "platform/engine/engine.h"
#include "platform/engine/server.h"

struct sqlite3;

namespace engine {

class DatabaseImpl final : public Database {
 public:
  static std::shared_ptr<DatabaseImpl> OpenFile(const Target& target, const std::string& path);
  // The server-level Database of a target without a catalog (or master): an in-memory SQLite
  // database that knows the server directory (CREATE/DROP DATABASE, DB_ID, sys.databases).
  // Nothing made in it is kept.
  static std::shared_ptr<DatabaseImpl> OpenServer(const Target& target);
  ~DatabaseImpl() override;

  void Begin() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return inTransaction_; }
  const Target& GetTarget() const override { return target_; }

  sqlite3* Handle() const { return db_; }
  Catalog& GetCatalog() { return *catalog_; }
  // Session numbers are unique in the process, so # table names never meet those left in a
  // pooled connection.
  static int NewSessionId();
  // Runs engine-made SQL without results; raises engine::Error.
  void Exec(const std::string& sql);
  // Lists the registered C++ procedures in sysobjects.
  void ListProcedures();

 private:
  DatabaseImpl(Target target, std::string path, sqlite3* db);
  // Functions, settings and catalog views of a new connection; `directory` is its server's.
  void Configure(const std::string& directory);

  Target target_;
  std::string path_;  // empty for the server-level Database, which is not pooled
  std::unique_ptr<OpenCatalogFile> openFile_;
  sqlite3* db_;
  std::unique_ptr<Catalog> catalog_;
  bool inTransaction_ = false;
  size_t listedProcedures_ = 0;
};

// Creates the engine's metadata tables in a new database file.
void InitializeCatalogFile(sqlite3* db);

}  // namespace engine
