// The scripts of schema/ that make a GL database. gl.sql makes the tables and seed rows of a new
// ledger, gl-upgrade.sql adds to a ledger made by an older gl.sql what it lacks, and
// gl-procedures.sql makes the stored procedures for both, so each procedure has one text.
#pragma once

#include <string>

#include "interfaces/ado.h"

namespace family {

// The file of sSchemaDir that holds the ledger's stored procedures.
inline constexpr const char* kLedgerProceduresScript = "gl-procedures.sql";

// Runs sScript (GO-separated batches: the text of gl.sql, of gl-upgrade.sql or of another DDL)
// on pConnection, then <sSchemaDir>/gl-procedures.sql, which drops and makes again each stored
// procedure and lists it in t_SupportedProc. std::runtime_error naming the file when
// gl-procedures.sql cannot be read, before anything runs; a failing batch throws the engine's
// error and the batches after it do not run.
void RunLedgerSchema(const ado::ConnectionPtr& pConnection, const std::string& sScript,
                     const std::string& sSchemaDir);

}  // namespace family
