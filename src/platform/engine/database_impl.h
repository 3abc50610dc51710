// The Database behind the public interface: one SQLite connection with the engine's functions,
// catalog views and metadata tables. Internal to the engine.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/catalog.h"
#include "platform/engine/engine.h"

struct sqlite3;

namespace engine {

class DatabaseImpl final : public Database {
 public:
  static std::shared_ptr<DatabaseImpl> OpenFile(const Target& target, const std::string& path);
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

  Target target_;
  std::string path_;
  sqlite3* db_;
  std::unique_ptr<Catalog> catalog_;
  bool inTransaction_ = false;
  size_t listedProcedures_ = 0;
};

// Creates the engine's metadata tables in a new database file.
void InitializeCatalogFile(sqlite3* db);

}  // namespace engine
