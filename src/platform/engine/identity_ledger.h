// The identity values a catalog has handed out, kept outside its transactions.
//
// A table's identity counter lives in the catalog and rolls back with it; yet a value read in a
// transaction may already have left the process (reported to another database, shown to a user)
// when that transaction rolls back or the process dies. A value handed out is therefore never
// handed out again: before a batch run inside a transaction returns, the counters it moved are
// written to the ledger, which commits on its own; before an insert, a counter below the
// ledger's value is raised to it. Values of rolled-back inserts leave gaps, as they do in SQL
// Server.
//
// The ledger of a catalog file lives next to it (`<file>-ids`, a SQLite file of its own, so its
// writes never join the catalog's transaction) and is shared by every connection of the process;
// writes of other processes are seen through the file's data version. A ledger without a path
// (in-memory databases, # tables) lives only as long as the process. Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The file that holds the ledger of the catalog file at `path`.
std::string IdentityLedgerPath(const std::string& path);

class IdentityLedger {
 public:
  struct Counter {
    std::string table;  // physical name, lower case
    int64_t value = 0;  // last value handed out
    int64_t increment = 1;
  };

  // The ledger of the catalog file at `path`, one per process; an empty path gives a ledger of
  // its own that is kept in memory.
  static std::shared_ptr<IdentityLedger> ForCatalog(const std::string& path);
  // Forgets the ledger of a dropped catalog, so a new catalog of the same name starts afresh.
  static void ForgetCatalog(const std::string& path);

  explicit IdentityLedger(std::string path) : path_(std::move(path)) {}
  ~IdentityLedger();
  IdentityLedger(const IdentityLedger&) = delete;
  IdentityLedger& operator=(const IdentityLedger&) = delete;

  // The last value handed out for `table`, when the ledger knows one.
  std::optional<int64_t> Floor(const std::string& table);
  // Keeps the counters that moved beyond what the ledger holds; durable when it returns.
  // Raises engine::Error when the ledger file cannot be written.
  void Record(const std::vector<Counter>& counters);
  // A table created again or truncated starts from its seed.
  void Reset(const std::string& table);

 private:
  // Opens the file (creating it when `create`); false when it does not exist.
  bool Open(bool create);
  // Reloads the values when another connection wrote the file since.
  void Refresh();
  // The statement `slot` of the open file, prepared on first use and kept.
  sqlite3_stmt* Statement(sqlite3_stmt*& slot, const char* sql);
  // Steps a kept statement to its end and resets it.
  void Step(sqlite3_stmt* stmt);
  [[noreturn]] void Fail();

  std::mutex mutex_;
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* versionQuery_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  int64_t dataVersion_ = -1;
  std::unordered_map<std::string, int64_t> values_;
};

}  // namespace engine
