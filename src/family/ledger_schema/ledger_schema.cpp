// Runs a ledger's schema script followed by its stored procedures (see ledger_schema.h).
#include "family/ledger_schema/ledger_schema.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace family {

void RunLedgerSchema(const ado::ConnectionPtr& pConnection, const std::string& sScript,
                     const std::string& sSchemaDir) {
  const std::string sPath = sSchemaDir + "/" + kLedgerProceduresScript;
  std::ifstream in(sPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + sPath);
  std::ostringstream procedures;
  procedures << in.rdbuf();
  ado::ExecuteScript(pConnection, sScript);
  ado::ExecuteScript(pConnection, procedures.str());
}

}  // namespace family
