// Enlistment of connections in the host transaction.
//
// OpenSession gives the engine session of a logical connection. Outside a host transaction the
// session has a physical database of its own and every statement commits alone. Inside one
// (complus::CurrentTransaction() not null) all sessions to the same catalog share one engine
// Database, on which a transaction was begun when the first of them enlisted; the transaction's
// resource manager (SharedDatabase) commits or rolls it back once, at the end of the host
// transaction. Sharing one physical connection is what lets the logical connections see each
// other's uncommitted writes without ever blocking each other.
// Server-level connections (to master) never enlist.
#pragma once

#include <memory>

#include "interfaces/complus.h"
#include "platform/engine/engine.h"

namespace ado {

class SharedDatabase : public complus::ResourceManager {
 public:
  explicit SharedDatabase(std::shared_ptr<engine::Database> pDatabase)
      : database_(std::move(pDatabase)) {}
  void Commit() override;
  void Rollback() override;
  const std::shared_ptr<engine::Database>& Database() const { return database_; }

 private:
  std::shared_ptr<engine::Database> database_;
};

// The key under which the shared database of a catalog is enlisted.
std::string EnlistmentKey(const engine::Target& target);

std::unique_ptr<engine::Session> OpenSession(const engine::Target& target);

}  // namespace ado
