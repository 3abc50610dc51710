#include "platform/complus/transaction.h"

#include <exception>

namespace complus {
namespace {

thread_local Transaction* tCurrentTransaction = nullptr;

}  // namespace

Transaction* CurrentTransaction() { return tCurrentTransaction; }

Transaction* SetCurrentTransaction(Transaction* transaction) {
  Transaction* previous = tCurrentTransaction;
  tCurrentTransaction = transaction;
  return previous;
}

SuppressTransaction::SuppressTransaction() : saved_(SetCurrentTransaction(nullptr)) {}

SuppressTransaction::~SuppressTransaction() { SetCurrentTransaction(saved_); }

void LocalTransaction::Enlist(const std::string& key, std::shared_ptr<ResourceManager> manager) {
  if (ended_ || !manager || Find(key)) return;
  managers_.emplace_back(key, std::move(manager));
}

std::shared_ptr<ResourceManager> LocalTransaction::Find(const std::string& key) const {
  for (const auto& [enlistedKey, manager] : managers_) {
    if (enlistedKey == key) return manager;
  }
  return nullptr;
}

void LocalTransaction::End(bool bCommit) {
  if (ended_) return;
  ended_ = true;
  std::exception_ptr failure;
  bool committing = bCommit;
  for (auto& [key, manager] : managers_) {
    try {
      if (committing) {
        manager->Commit();
      } else {
        manager->Rollback();
      }
    } catch (...) {
      if (!failure) failure = std::current_exception();
      if (committing) {
        // The rest must not commit what the failed one could not; the failed one is asked to
        // roll back what it still holds.
        committing = false;
        try {
          manager->Rollback();
        } catch (...) {
        }
      }
    }
  }
  managers_.clear();
  if (failure) std::rethrow_exception(failure);
}

TransactionScope::TransactionScope()
    : transaction_(std::make_shared<LocalTransaction>()),
      saved_(SetCurrentTransaction(transaction_.get())) {}

TransactionScope::~TransactionScope() {
  try {
    Finish(false);
  } catch (...) {
    // A rollback failure while the scope is abandoned has nobody to report to.
  }
}

void TransactionScope::Commit() { Finish(true); }

void TransactionScope::Rollback() { Finish(false); }

void TransactionScope::Finish(bool bCommit) {
  if (transaction_->HasEnded()) return;
  // Connections opened from here on are outside the ended transaction.
  SetCurrentTransaction(saved_);
  transaction_->End(bCommit);
}

}  // namespace complus
