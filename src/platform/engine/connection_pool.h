// Idle SQLite connections by database file, reused by Database::Open the way an OLE DB
// provider pools its sessions: the system opens a new connection for nearly every statement.
//
// A connection comes back clean (no open transaction, no # tables) and keeps its functions,
// settings, catalog views, schema and plans. A file replaced on disk since (other inode) is not served from
// the pool, and a forked child never uses its parent's idle connections. Thread-safe. Idle
// connections are closed when the process ends.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/engine/catalog.h"
#include "platform/engine/plan_cache.h"

struct sqlite3;

namespace engine {

// A connection with what it keeps from one use to the next: the schema it has read and its
// translations with their prepared statements, so that connections opened one after another on
// a file share them. Both follow schema changes made by any connection or process (Catalog::
// Refresh); a connection is used by one Database at a time.
struct PooledConnection {
  sqlite3* db = nullptr;
  std::unique_ptr<Catalog> catalog;
  std::unique_ptr<PlanCache> plans;
  size_t listedProcedures = 0;  // registered procedures it lists in sysobjects
};

// An idle connection to this file; db is nullptr when there is none.
PooledConnection TakePooledConnection(const std::string& path);
// Gives a connection back; it is cleaned, or closed when that fails or the pool is full.
void ReturnPooledConnection(const std::string& path, PooledConnection connection);
// Closes the idle connections to the file at this path, whatever path they were opened by (the
// file is known by device and inode). Used before a catalog file is removed.
void DiscardPooledConnections(const std::string& path);

}  // namespace engine
