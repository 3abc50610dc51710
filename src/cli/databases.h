// The databases of an engine server, administered the way a SQL Server tool does it: through a
// server-level ADO connection (a connection string without Initial Catalog) that runs
// CREATE DATABASE, DROP DATABASE and DB_ID. glimport never touches the catalog files itself.
//
// Errors are the provider's (number, source and message of the engine): 1801 when a database to
// create exists, 3701 when one to drop does not, 3702 while this process holds it open, 4060 for
// a name that cannot be a database's.
#pragma once

#include <string>

namespace glimport {

// "Provider=SQLOLEDB.1;Data Source=<sServer>": the server itself, no database. Server names,
// and the names of databases to create, are checked with CheckEntryName (options.h).
std::string ServerConnectString(const std::string& sServer);

bool DatabaseExists(const std::string& sServer, const std::string& sDatabase);
void CreateDatabase(const std::string& sServer, const std::string& sDatabase);
void DropDatabase(const std::string& sServer, const std::string& sDatabase);

}  // namespace glimport
