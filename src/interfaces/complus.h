// The COM+ host as components see it: the object context with its transaction votes, the
// transaction that resource managers (the ADO layer) enlist in, and the shared property manager.
//
// Transaction outcome: a call on a root object (complus::Host, platform/complus/host.h) runs in
// a new transaction. At its end the transaction commits when the root's last vote is complete
// (SetComplete) and no object created with CreateInstance in it voted abort; otherwise every
// enlisted resource manager rolls back. A raised error rolls back unless a complete vote stands.
// Objects created by plain CreateObject are outside: work done inside a SuppressTransaction
// scope commits on its own.
//
// Reaching the context: a component derives from ServicedComponent and calls its protected
// GetObjectContext(), which returns the object's own context. Module routines without an
// object call the free GetObjectContext(), which returns the context of the root object whose
// host call runs on this thread. Outside any host call both still work: votes are recorded but
// decide nothing, and CreateInstance creates objects outside any transaction.
//
// Re-entry: a call that enters the same root object again while a host call runs (directly or
// through the host) shares the object's context and transaction; its votes replace earlier
// ones, and only the outermost host call decides the outcome.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/automation/error.h"
#include "platform/automation/object.h"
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
  // True once an object created with CreateInstance in the transaction voted abort. (The
  // root's own votes do not doom the transaction: only its last vote counts, at the end.)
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

class LocalTransaction;  // the host's transaction (platform/complus/transaction.h)
class Host;

// The vote an object cast last in the current call.
enum class Vote { None, Complete, Abort };

// The object context: the votes of one object and the transaction it belongs to.
class ObjectContext {
 public:
  ObjectContext() = default;
  ObjectContext(const ObjectContext&) = delete;
  ObjectContext& operator=(const ObjectContext&) = delete;

  // The object's work is done and may commit.
  void SetComplete();
  // The object's work must not commit. For an object created with CreateInstance this dooms the
  // transaction at once; the root's abort vote counts only if it is still its last vote.
  void SetAbort();
  Vote LastVote() const { return vote_; }
  bool IsInTransaction() const;

  // The property string of the call the object serves, as the component publishes it when the
  // call starts ("" until then). Like a server's security call context it tells the services
  // created for the call who calls and on which ledger: the family's services whose members
  // take no property string work on the ledger it names. Objects made with CreateInstance get
  // a copy.
  void SetCallProperties(const std::string& sProperties) { callProperties_ = sProperties; }
  const std::string& CallProperties() const { return callProperties_; }

  // Creates an object by ProgID (429 when unknown) that joins this context's transaction: a
  // ServicedComponent gets a context of its own in the same transaction, whose abort vote
  // dooms it. Other objects are created as they are.
  automation::ObjectPtr CreateInstance(const std::string& progId);
  // The same, typed; raises 13 when the object does not offer T.
  template <class T>
  std::shared_ptr<T> CreateInstance(const std::string& progId) {
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(CreateInstance(progId));
    if (!typed) automation::RaiseRuntime(automation::kTypeMismatch);
    return typed;
  }

 private:
  friend class Host;
  std::shared_ptr<LocalTransaction> transaction_;
  bool root_ = true;
  Vote vote_ = Vote::None;
  std::string callProperties_;
  int callDepth_ = 0;  // host calls running on this object (as a root)
};

// Base of the system's transactional components (ImportData): gives each object its context.
class ServicedComponent : public automation::Object {
 protected:
  // The object's own context.
  ObjectContext& GetObjectContext() { return context_; }

 private:
  friend class Host;
  friend class ObjectContext;
  ObjectContext context_;
};

// The context of the root object whose host call runs on this thread; outside a host call a
// per-thread context without a transaction.
ObjectContext& GetObjectContext();

// ---- Shared property manager ----------------------------------------------------------------
//
// Process-wide named groups of properties; properties are named or positional (two separate
// sets). Names of groups and properties are compared exactly (letter case counts). Every read
// and write of a property is atomic; a caller that must read, change and write a value without
// another thread coming between holds the group's lock (SharedPropertyGroup::Lock) meanwhile.
// Group() / Property() / PropertyByPosition() of something that does not exist raise
// DISP_E_BADINDEX (&H8002000B) with source "SharedPropertyGroupManager".

// Isolation modes.
inline constexpr int32_t LockSetGet = 0;  // each property read or write is atomic on its own
inline constexpr int32_t LockMethod = 1;  // accepted; treated as LockSetGet (use Lock())
// Release modes.
inline constexpr int32_t Standard = 0;  // the group goes when the last reference to it goes
inline constexpr int32_t Process = 1;   // the group lives as long as the process

inline constexpr const char* kSharedPropertyGroupManagerProgId =
    "MTxSpm.SharedPropertyGroupManager.1";
inline constexpr int32_t kBadIndex = static_cast<int32_t>(0x8002000Bu);  // DISP_E_BADINDEX

class SharedProperty {
 public:
  explicit SharedProperty(std::shared_ptr<std::recursive_mutex> pGroupMutex)
      : mutex_(std::move(pGroupMutex)) {}
  automation::Variant Value() const;
  void SetValue(const automation::Variant& vValue);

 private:
  std::shared_ptr<std::recursive_mutex> mutex_;  // the group's lock
  automation::Variant value_;
};

using SharedPropertyPtr = std::shared_ptr<SharedProperty>;

class SharedPropertyGroup {
 public:
  SharedPropertyGroup(int32_t iIsolation, int32_t iRelease)
      : isolation_(iIsolation), release_(iRelease) {}
  // The property of the name, created (Empty) when it does not exist; bExists tells which.
  SharedPropertyPtr CreateProperty(const std::string& sName, bool& bExists);
  SharedPropertyPtr CreatePropertyByPosition(int32_t iIndex, bool& bExists);
  // An existing property; raises kBadIndex when there is none.
  SharedPropertyPtr Property(const std::string& sName) const;
  SharedPropertyPtr PropertyByPosition(int32_t iIndex) const;
  // Holds the group's lock: no property of the group is read or written by another thread
  // while the returned lock is held. Re-entrant on the holding thread.
  std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(*mutex_); }
  int32_t Isolation() const { return isolation_; }
  int32_t Release() const { return release_; }

 private:
  const std::shared_ptr<std::recursive_mutex> mutex_ = std::make_shared<std::recursive_mutex>();
  const int32_t isolation_;
  const int32_t release_;
  std::map<std::string, SharedPropertyPtr> named_;
  std::map<int32_t, SharedPropertyPtr> positional_;
};

using SharedPropertyGroupPtr = std::shared_ptr<SharedPropertyGroup>;

// The manager ("MTxSpm.SharedPropertyGroupManager.1"). Every instance sees the same groups.
class SharedPropertyGroupManager : public automation::Object {
 public:
  // The group of the name, created with the given modes when it does not exist (bExists False);
  // for an existing group (bExists True) the modes are set to the group's own.
  SharedPropertyGroupPtr CreatePropertyGroup(const std::string& sName, int32_t& iIsolation,
                                             int32_t& iRelease, bool& bExists);
  // An existing group; raises kBadIndex when there is none.
  SharedPropertyGroupPtr Group(const std::string& sName);
  ~SharedPropertyGroupManager() override;
};

}  // namespace complus
