// Idle SQLite connections by database file, reused by Database::Open the way an OLE DB
// provider pools its sessions: the system opens a new connection for nearly every statement.
//
// A connection comes back clean (no open transaction, no # tables) and keeps its functions,
// settings and catalog views. A file replaced on disk since (other inode) is not served from
// the pool, and a forked child never uses its parent's idle connections. Thread-safe. Idle
// connections are closed when the process ends.
#pragma once

#include <string>

struct sqlite3;

namespace engine {

// An idle connection to this file, or nullptr.
sqlite3* TakePooledConnection(const std::string& path);
// Gives a connection back; it is cleaned, or closed when that fails or the pool is full.
void ReturnPooledConnection(const std::string& path, sqlite3* db);
// Closes the idle connections to the file at this path, whatever path they were opened by (the
// file is known by device and inode). Used before a catalog file is removed.
void DiscardPooledConnections(const std::string& path);

}  // namespace engine
