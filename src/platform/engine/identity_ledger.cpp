#include "platform/engine/identity_ledger.h"

#include <sys/stat.h>

#include <sqlite3.h>

#include "platform/engine/errors.h"

namespace engine {

namespace {

constexpr int kBusyTimeoutMs = 30000;

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unordered_map<std::string, std::shared_ptr<IdentityLedger>>& Registry() {
  static auto* ledgers = new std::unordered_map<std::string, std::shared_ptr<IdentityLedger>>();
  return *ledgers;
}

bool Beyond(int64_t value, int64_t than, int64_t increment) {
  return increment < 0 ? value < than : value > than;
}

}  // namespace

std::string IdentityLedgerPath(const std::string& path) { return path + "-ids"; }

std::shared_ptr<IdentityLedger> IdentityLedger::ForCatalog(const std::string& path) {
  if (path.empty()) return std::make_shared<IdentityLedger>(std::string());
  std::lock_guard<std::mutex> lock(RegistryMutex());
  std::shared_ptr<IdentityLedger>& ledger = Registry()[path];
  if (!ledger) ledger = std::make_shared<IdentityLedger>(IdentityLedgerPath(path));
  return ledger;
}

void IdentityLedger::ForgetCatalog(const std::string& path) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(path);
}

IdentityLedger::~IdentityLedger() {
  for (sqlite3_stmt* stmt : {versionQuery_, begin_, upsert_, commit_}) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

bool IdentityLedger::Open(bool create) {
  if (db_) return true;
  if (path_.empty()) return false;
  struct stat info;
  if (!create && stat(path_.c_str(), &info) != 0) return false;
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    if (!create) return false;
    throw MakeError(5120, "Unable to open the physical file \"" + path_ + "\".");
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  db_ = db;
  // WAL with NORMAL synchronisation: a commit is in the operating system's hands when it
  // returns, which is what outlives a killed process (the catalog's own setting).
  if (sqlite3_exec(db_,
                   "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                   " CREATE TABLE IF NOT EXISTS ids (tbl TEXT PRIMARY KEY, value INTEGER NOT NULL)",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail();
  }
  dataVersion_ = -1;
  return true;
}

sqlite3_stmt* IdentityLedger::Statement(sqlite3_stmt*& slot, const char* sql) {
  if (!slot && sqlite3_prepare_v2(db_, sql, -1, &slot, nullptr) != SQLITE_OK) {
    sqlite3_finalize(slot);
    slot = nullptr;
    Fail();
  }
  return slot;
}

void IdentityLedger::Step(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail();
}

void IdentityLedger::Fail() {
  throw MakeError(5120, "Cannot keep identity values in \"" + path_ + "\": " + sqlite3_errmsg(db_));
}

void IdentityLedger::Refresh() {
  if (!db_) return;
  if (!versionQuery_ && sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &versionQuery_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(versionQuery_);
    versionQuery_ = nullptr;
    return;
  }
  int64_t version = sqlite3_step(versionQuery_) == SQLITE_ROW ? sqlite3_column_int64(versionQuery_, 0) : -1;
  sqlite3_reset(versionQuery_);
  if (version == dataVersion_ && version != -1) return;
  std::unordered_map<std::string, int64_t> values;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT tbl, value FROM ids", -1, &stmt, nullptr) != SQLITE_OK) return;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    values[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] = sqlite3_column_int64(stmt, 1);
  }
  sqlite3_finalize(stmt);
  values_ = std::move(values);
  dataVersion_ = version;
}

std::optional<int64_t> IdentityLedger::Floor(const std::string& table) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Open(false)) Refresh();
  auto it = values_.find(table);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void IdentityLedger::Record(const std::vector<Counter>& counters) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto movedOf = [&] {
    std::vector<const Counter*> moved;
    for (const Counter& counter : counters) {
      auto it = values_.find(counter.table);
      if (it == values_.end() || Beyond(counter.value, it->second, counter.increment)) moved.push_back(&counter);
    }
    return moved;
  };
  if (!Open(!path_.empty())) {
    for (const Counter* counter : movedOf()) values_[counter->table] = counter->value;
    return;
  }
  // The values are read again under the file's write lock, so nothing written by another
  // process in between is missed.
  Step(Statement(begin_, "BEGIN IMMEDIATE"));
  std::vector<const Counter*> moved;
  try {
    Refresh();
    moved = movedOf();
    // Another process may have written since Refresh: the larger value (by the increment's
    // direction) stays.
    sqlite3_stmt* upsert = Statement(
        upsert_,
        "INSERT INTO ids (tbl, value) VALUES (?1, ?2) ON CONFLICT(tbl) DO UPDATE SET value = excluded.value"
        " WHERE (?3 > 0 AND excluded.value > value) OR (?3 < 0 AND excluded.value < value)");
    for (const Counter* counter : moved) {
      sqlite3_bind_text(upsert, 1, counter->table.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int64(upsert, 2, counter->value);
      sqlite3_bind_int64(upsert, 3, counter->increment);
      Step(upsert);
    }
    sqlite3_clear_bindings(upsert);
    Step(Statement(commit_, "COMMIT"));
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  for (const Counter* counter : moved) values_[counter->table] = counter->value;
}

void IdentityLedger::Reset(const std::string& table) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.erase(table);
  if (!Open(false)) return;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "DELETE FROM ids WHERE tbl = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(stmt);
  }
  sqlite3_finalize(stmt);
}

}  // namespace engine
