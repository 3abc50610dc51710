// The host's transaction: enlistment of resource managers and the end of the transaction.
//
// LocalTransaction keeps its resource managers in enlistment order and ends once: End(true)
// commits them in that order, End(false) rolls them all back. If a commit fails, the managers
// not yet committed roll back and the failure is raised (managers already committed stay
// committed: there is no two-phase commit). A failing rollback does not stop the others; the
// first failure is raised after all were asked. Not thread-safe: a transaction belongs to the
// thread that runs it.
//
// TransactionScope makes a new LocalTransaction the current one of the thread
// (CurrentTransaction()) until Commit() or Rollback() ends it, which restores the previous
// current transaction; a scope that was not ended rolls back when it goes.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/complus.h"

namespace complus {

class LocalTransaction : public Transaction {
 public:
  void Enlist(const std::string& key, std::shared_ptr<ResourceManager> manager) override;
  std::shared_ptr<ResourceManager> Find(const std::string& key) const override;
  bool IsDoomed() const override { return doomed_; }

  void Doom() { doomed_ = true; }
  bool HasEnded() const { return ended_; }
  // Commits (bCommit) or rolls back every enlisted manager; later calls do nothing.
  void End(bool bCommit);

 private:
  std::vector<std::pair<std::string, std::shared_ptr<ResourceManager>>> managers_;
  bool doomed_ = false;
  bool ended_ = false;
};

// Sets the thread's current transaction; returns the previous one. For the host and scopes.
Transaction* SetCurrentTransaction(Transaction* transaction);

class TransactionScope {
 public:
  TransactionScope();
  ~TransactionScope();
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

  const std::shared_ptr<LocalTransaction>& Get() const { return transaction_; }
  void Commit();
  void Rollback();

 private:
  void Finish(bool bCommit);

  std::shared_ptr<LocalTransaction> transaction_;
  Transaction* saved_;
};

}  // namespace complus
