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
  sqlite3* db;
  dev_t device;
  ino_t inode;
  pid_t owner;  // a connection is never used, nor closed, by a forked child
};

bool FileIdentity(const std::string& path, dev_t& device, ino_t& inode) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  device = info.st_dev;
  inode = info.st_ino;
  return true;
}

class Pool {
 public:
  ~Pool() {
    pid_t self = getpid();
    for (auto& entry : idle_) {
      for (Idle& connection : entry.second) {
        if (connection.owner == self) sqlite3_close_v2(connection.db);
      }
    }
  }

  sqlite3* Take(const std::string& path) {
    dev_t device;
    ino_t inode;
    if (!FileIdentity(path, device, inode)) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = idle_.find(path);
    if (it == idle_.end()) return nullptr;
    pid_t self = getpid();
    while (!it->second.empty()) {
      Idle connection = it->second.back();
      it->second.pop_back();
      if (connection.owner != self) continue;  // inherited through fork: left alone
      if (connection.device == device && connection.inode == inode) return connection.db;
      sqlite3_close_v2(connection.db);
    }
    return nullptr;
  }

  void Give(const std::string& path, sqlite3* db) {
    Idle connection{db, 0, 0, getpid()};
    if (!Clean(db) || !FileIdentity(path, connection.device, connection.inode)) {
      sqlite3_close_v2(db);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Idle>& list = idle_[path];
    if (list.size() >= kMaxIdlePerFile) {
      sqlite3_close_v2(db);
      return;
    }
    list.push_back(connection);
  }

  void Discard(const std::string& path) {
    dev_t device;
    ino_t inode;
    if (!FileIdentity(path, device, inode)) return;
    std::vector<sqlite3*> closing;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pid_t self = getpid();
      for (auto& entry : idle_) {
        std::vector<Idle>& list = entry.second;
        for (auto it = list.begin(); it != list.end();) {
          if (it->device == device && it->inode == inode) {
            if (it->owner == self) closing.push_back(it->db);
            it = list.erase(it);
          } else {
            ++it;
          }
        }
      }
    }
    for (sqlite3* db : closing) sqlite3_close_v2(db);
  }

 private:
  // Ends an open transaction, finalizes forgotten statements and drops # tables.
  static bool Clean(sqlite3* db) {
    while (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr)) sqlite3_finalize(stmt);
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
        if (c == '"') sql.push_back('"');
        sql.push_back(c);
      }
      sql += "\"";
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    }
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

sqlite3* TakePooledConnection(const std::string& path) { return GetPool().Take(path); }

void ReturnPooledConnection(const std::string& path, sqlite3* db) { GetPool().Give(path, db); }

void DiscardPooledConnections(const std::string& path) { GetPool().Discard(path); }

}  // namespace engine
