// glimport init: makes a new GL database.
//
// Creates the database on the engine server (CREATE DATABASE), runs schema/gl.sql and then
// schema/gl-procedures.sql on it (batches separated by lines holding only GO) and makes the
// account that runs the command the ledger's administrator: t_User 16 mapped to the account's
// login, member of the administrators group 1. A database whose set-up fails is dropped again,
// so a failed init leaves nothing behind.
//
// With --upgrade it brings an existing ledger up to date instead: schema/gl-upgrade.sql, then
// schema/gl-procedures.sql; both may run again, so a failed upgrade is mended by running it again.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "cli/caller.h"
#include "cli/commands.h"
#include "cli/databases.h"
#include "cli/options.h"
#include "cli/setup.h"
#include "family/ledger_schema/ledger_schema.h"
#include "family/security/security_info.h"
#include "interfaces/ado.h"

namespace glimport {
namespace {

const char* const kHelp =
    "usage: glimport init --server DIR --database NAME [--schema FILE] [--upgrade]\n\n"
    "Makes a new GL database NAME in the engine server DIR (a directory; a bare name is looked\n"
    "up under GLIMPORT_DATA_ROOT, default ./data) with the tables and seed rows of\n"
    "schema/gl.sql and the stored procedures of schema/gl-procedures.sql. The account that\n"
    "runs the command becomes the ledger's administrator (user 16, member of the\n"
    "Administrators group). Fails when the database exists.\n\n"
    "With --upgrade, brings the existing GL database NAME, made by an earlier glimport init, up\n"
    "to date: schema/gl-upgrade.sql adds the tables, columns, indexes and seed rows it lacks\n"
    "and schema/gl-procedures.sql makes its stored procedures again. Its own rows are kept,\n"
    "and the upgrade may run again.\n";

const OptionTable kOptions = {
    {"server", true, "", "DIR", "the engine's server directory (created when missing)"},
    {"database", true, "", "NAME", "the new database"},
    {"schema", true, "", "FILE",
     "the DDL to run before schema/gl-procedures.sql (default: schema/gl.sql, with --upgrade\n"
     "schema/gl-upgrade.sql)"},
    {"upgrade", false, "", "", "bring an existing GL database up to date"}};

// Drops the database of a failed init. The init's own error is the one reported; a failed
// clean-up is only mentioned.
void DropFailedDatabase(const std::string& sServer, const std::string& sDatabase) {
  try {
    DropDatabase(sServer, sDatabase);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glimport init: the incomplete database %s was not removed: %s\n",
                 sDatabase.c_str(), e.what());
  }
}

// An ADO connection to the database, as the set-up needs it (no command time limit).
ado::ConnectionPtr OpenDatabase(const std::string& sServer, const std::string& sDatabase) {
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->CommandTimeout = 0;
  pConnection->Open(EngineConnectString(sServer, sDatabase));
  return pConnection;
}

int Run(const ParsedOptions& options) {
  if (!options.Positional().empty()) throw UsageError("unexpected " + options.Positional()[0]);
  const std::string sServer = options.Require("server");
  const std::string sDatabase = options.Require("database");
  const bool bUpgrade = options.Has("upgrade");
  const std::string sSchemaDir = DataDirectory() + "/schema";
  std::string sSchemaPath =
      options.GetOr("schema", sSchemaDir + (bUpgrade ? "/gl-upgrade.sql" : "/gl.sql"));
  std::ifstream in(sSchemaPath, std::ios::binary);
  if (!in) throw UsageError("cannot read " + sSchemaPath);
  std::ostringstream script;
  script << in.rdbuf();

  if (bUpgrade) {
    if (!DatabaseExists(sServer, sDatabase)) {
      throw UsageError("no database " + sDatabase + " in " + sServer + " to upgrade");
    }
    ado::ConnectionPtr pConnection = OpenDatabase(sServer, sDatabase);
    family::RunLedgerSchema(pConnection, script.str(), sSchemaDir);
    pConnection->Close();
    std::printf("upgraded GL database %s in %s\n", sDatabase.c_str(), sServer.c_str());
    return 0;
  }
  CreateDatabase(sServer, sDatabase);
  try {
    ado::ConnectionPtr pConnection = OpenDatabase(sServer, sDatabase);
    family::RunLedgerSchema(pConnection, script.str(), sSchemaDir);
    family::AddLedgerAdministrator(pConnection, CallerLoginName());
    pConnection->Close();
  } catch (...) {
    DropFailedDatabase(sServer, sDatabase);
    throw;
  }
  std::printf("created GL database %s in %s (administrator: %s)\n", sDatabase.c_str(),
              sServer.c_str(), CallerLoginName().c_str());
  return 0;
}

const CommandRegistrar kRegistrar{{"init", "make a new GL database", kHelp, Run, 10, kOptions}};

}  // namespace
}  // namespace glimport
