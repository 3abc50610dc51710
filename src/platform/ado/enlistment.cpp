#include "platform/ado/enlistment.h"

namespace ado {

void SharedDatabase::Commit() {
  if (database_->InTransaction()) database_->Commit();
}

void SharedDatabase::Rollback() {
  if (database_->InTransaction()) database_->Rollback();
}

std::string EnlistmentKey(const engine::Target& target) {
  return "ado:" + engine::CatalogPath(target);
}

std::unique_ptr<engine::Session> OpenSession(const engine::Target& target) {
  complus::Transaction* transaction = complus::CurrentTransaction();
  // A server-level connection has nothing to share: creating or dropping a catalog is not part
  // of a transaction.
  if (transaction == nullptr || engine::IsServerLevel(target)) return engine::Session::Open(target);

  std::string key = EnlistmentKey(target);
  auto shared = std::dynamic_pointer_cast<SharedDatabase>(transaction->Find(key));
  if (!shared) {
    std::shared_ptr<engine::Database> database = engine::Database::Open(target);
    database->Begin();
    shared = std::make_shared<SharedDatabase>(database);
    transaction->Enlist(key, shared);
  }
  return engine::Session::Open(shared->Database());
}

}  // namespace ado
