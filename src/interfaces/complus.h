// The COM+ host as components see it: the object context with its transaction votes, the
// transaction that resource managers (the ADO layer) enlist in, and the shared property manager.
//
// Transaction outcome: a call on a root object (complus::Host, platform/complus/host.h) runs in
// a new transaction. At its end the transaction commits when the root's last vote is complete
// (SetComplete) and no object created with CreateInstance in it voted abort; otherwise every
// enlisted resource manager rolls back. A raised error rolls back unless a complete vote stands.
// Objects created by plain CreateObject are outside: work done inside a SuppressTransaction
// scope commits on its own.
#pragma once

#include <memory>
#include <string>

#include "platform/automation/variant.h"

namespace complus {

// Implemented by whatever holds transactional state (the ADO layer's shared database
// connections). Called once, at the end of the transaction, on the thread that ran it.
class ResourceManager {
 public:
  virtual ~ResourceManager() = default;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
};

class Transaction {
 public:
  virtual ~Transaction() = default;
  // Registers a resource manager under a key (e.g. a database path); the first one enlisted
  // under a key stays.
  virtual void Enlist(const std::string& key, std::shared_ptr<ResourceManager> manager) = 0;
  // The resource manager enlisted under the key, or nullptr.
  virtual std::shared_ptr<ResourceManager> Find(const std::string& key) const = 0;
  // True once an object of the transaction voted abort.
  virtual bool IsDoomed() const = 0;
};

// The transaction active on this thread, or nullptr outside one (or inside SuppressTransaction).
Transaction* CurrentTransaction();

// While alive, the current thread runs outside any transaction.
class SuppressTransaction {
 public:
  SuppressTransaction();
  ~SuppressTransaction();
  SuppressTransaction(const SuppressTransaction&) = delete;
  SuppressTransaction& operator=(const SuppressTransaction&) = delete;

 private:
  Transaction* saved_;
};

}  // namespace complus
