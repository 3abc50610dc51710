// What the engine does for a server as a whole rather than for one catalog: the catalogs that a
// server directory holds (DB_ID, sys.databases), the catalog files this process holds open, and
// the removal of a catalog (DROP DATABASE). Internal to the engine.
//
// Database ids: master is 1, tempdb 2; the catalogs of the directory follow from 5 in the byte
// order of their names (3 and 4 stay free as in SQL Server, so "database_id > 4" still picks the
// user databases). An id is therefore only good until a catalog is created or dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

struct sqlite3;

namespace engine {

// True for the names of the server's own databases, master and tempdb (any letter case).
bool IsSystemCatalogName(std::string_view sName);

// True when a name can be a catalog file's name: not empty, no "/", "\" or NUL, not "." or "..".
bool IsValidCatalogName(std::string_view sName);

// The catalogs of a server directory, in byte order of their names: every regular file
// <name>.sqlite whose name is valid and not a system name. Empty when the directory is missing.
std::vector<std::string> ListCatalogs(const std::string& sDirectory);

// Registers the SQL function __databases() on a connection: the JSON array of ListCatalogs of
// sDirectory, read from the directory at every call.
void RegisterServerFunctions(sqlite3* db, const std::string& sDirectory);

// The SQLite row source (a parenthesised SELECT, without alias) of sys.databases (columns name,
// database_id) or, when bCompatibility, of sysdatabases (name, dbid).
std::string DatabasesRowSource(bool bCompatibility);

// Marks a catalog file as open in this process for as long as the object lives, so that
// DROP DATABASE can refuse it. Files are known by device and inode, whatever path named them.
class OpenCatalogFile {
 public:
  explicit OpenCatalogFile(const std::string& sPath);
  ~OpenCatalogFile();
  OpenCatalogFile(const OpenCatalogFile&) = delete;
  OpenCatalogFile& operator=(const OpenCatalogFile&) = delete;

 private:
  bool held_ = false;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
};

// DROP DATABASE: removes the catalog's file with its WAL, shared-memory and journal files.
// Raises 3708 for master and tempdb, 3701 when the catalog does not exist (unless bIfExists),
// 3702 while a Database of this process holds it open. Idle pooled connections to it are closed
// first, so none of them later touches a new catalog of the same name.
void DropCatalog(const Target& target, bool bIfExists);

}  // namespace engine
