/*
 * Keeps up to four idle SQLite connections per database path for reuse, each tagged with the
 * file's device and inode and the process that pooled it. Give cleans a connection (resets
 * statements, rolls back, drops # tables) before pooling it; Take hands back the newest idle one
 * whose file identity still matches the path. Connections pooled by another process (a forked
 * parent) are never closed or used, only abandoned. Discard drops every idle connection of a file
 * under any path. One mutex guards the map; closing and file checks happen outside it where the
 * code allows.
 */
#include "platform/engine/connection_pool.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

constexpr size_t kMaxIdlePerFile = 4;

struct Idle {
  PooledConnection connection;
  dev_t device;
  ino_t inode;
  pid_t owner;  // a connection is never used, nor closed, by a forked child
};

// Finalizes the plans' statements and the catalog's, then closes the connection.
void Close(PooledConnection& connection) {
  // Plans and catalog hold prepared statements, so they go before the connection is closed.
  connection.plans.reset();
  connection.catalog.reset();
  sqlite3_close_v2(connection.db);
  connection.db = nullptr;
}

// Lets go of a connection inherited through fork without touching it: it is the parent's. It
// is kept where nothing ever finalizes or closes it.
void Abandon(PooledConnection& connection) {
  // Allocated once and never deleted, so not even static destruction finalizes these connections.
  static auto* inherited = new std::vector<PooledConnection>();
  inherited->push_back(std::move(connection));
  // Leaves the moved-from connection empty, so the caller's later handling sees no handle.
  connection = PooledConnection{};
}

bool FileIdentity(const std::string& path, dev_t& device, ino_t& inode) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  device = info.st_dev;
  inode = info.st_ino;
  return true;
}

class Pool {
 public:
  // Runs at static destruction: closes this process's idle connections and abandons inherited
  // ones.
  ~Pool() {
    pid_t self = getpid();
    for (auto& entry : idle_) {
      for (Idle& idle : entry.second) {
        if (idle.owner == self) {
          Close(idle.connection);
        } else {
          Abandon(idle.connection);
        }
      }
    }
  }

  PooledConnection Take(const std::string& path) {
    dev_t device;
    ino_t inode;
    // A path that cannot be stat'ed (no file) gets no pooled connection.
    if (!FileIdentity(path, device, inode)) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = idle_.find(path);
    if (it == idle_.end()) return {};
    pid_t self = getpid();
    while (!it->second.empty()) {
      // Takes from the back, the most recently returned connection.
      Idle idle = std::move(it->second.back());
      it->second.pop_back();
      if (idle.owner != self) {  // inherited through fork: left alone
        Abandon(idle.connection);
        continue;
      }
      if (idle.device == device && idle.inode == inode) return std::move(idle.connection);
      // The file at this path was replaced since the connection was pooled, so the connection is
      // closed rather than reused.
      Close(idle.connection);
    }
    return {};
  }

  void Give(const std::string& path, PooledConnection connection) {
    Idle idle{std::move(connection), 0, 0, getpid()};
    // Cleaning and the stat run before taking the lock; a connection that cannot be cleaned is
    // closed.
    if (!Clean(idle.connection) || !FileIdentity(path, idle.device, idle.inode)) {
      Close(idle.connection);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Idle>& list = idle_[path];
    // Beyond four idle connections per path the extra one is closed.
    if (list.size() >= kMaxIdlePerFile) {
      Close(idle.connection);
      return;
    }
    list.push_back(std::move(idle));
  }

  void Discard(const std::string& path) {
    dev_t device;
    ino_t inode;
    if (!FileIdentity(path, device, inode)) return;
    std::vector<PooledConnection> closing;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pid_t self = getpid();
      for (auto& entry : idle_) {
        std::vector<Idle>& list = entry.second;
        for (auto it = list.begin(); it != list.end();) {
          // Matching by device and inode drops connections of the same file reached by another
          // path name.
          if (it->device == device && it->inode == inode) {
            if (it->owner == self) {
              closing.push_back(std::move(it->connection));
            } else {
              Abandon(it->connection);
            }
            it = list.erase(it);
          } else {
            ++it;
          }
        }
      }
    }
    // Closing happens after the lock is released.
    for (PooledConnection& connection : closing) Close(connection);
  }

 private:
  // Ends an open transaction, resets statements left running and drops # tables.
  static bool Clean(PooledConnection& connection) {
    sqlite3* db = connection.db;
    for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt; stmt = sqlite3_next_stmt(db, stmt)) {
      // Every statement is reset first so none is left mid-step when the transaction is rolled
      // back.
      sqlite3_reset(stmt);
    }
    if (!sqlite3_get_autocommit(db) && sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return false;
    }
    std::vector<std::string> tables;
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM temp.sqlite_schema WHERE type = 'table' AND name LIKE '#%'", -1,
                           &list, nullptr) != SQLITE_OK) {
      sqlite3_finalize(list);
      return false;
    }
    while (sqlite3_step(list) == SQLITE_ROW) {
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    }
    sqlite3_finalize(list);
    for (const std::string& table : tables) {
      std::string sql = "DROP TABLE temp.\"";
      for (char c : table) {
        // Doubles quotes in the name, so #x~3 becomes DROP TABLE temp."#x~3".
        if (c == '"') sql.push_back('"');
        sql.push_back(c);
      }
      sql += "\"";
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    }
    // Cached TableInfo for the dropped # tables would otherwise outlive them.
    if (!tables.empty() && connection.catalog) connection.catalog->Invalidate();
    // Temp identity rows belonged to the dropped # tables.
    return sqlite3_exec(db, "DELETE FROM temp.\"__identity\"", nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  std::mutex mutex_;
  std::unordered_map<std::string, std::vector<Idle>> idle_;
};

Pool& GetPool() {
  static Pool pool;
  return pool;
}

}  // namespace

PooledConnection TakePooledConnection(const std::string& path) { return GetPool().Take(path); }

void ReturnPooledConnection(const std::string& path, PooledConnection connection) {
  GetPool().Give(path, std::move(connection));
}

void DiscardPooledConnections(const std::string& path) { GetPool().Discard(path); }

}  // namespace engine
