// glimport set-connect: configures (or clears) the ledger's import source.
#include <cstdio>

#include "cli/commands.h"
#include "cli/component.h"
#include "cli/options.h"
#include "platform/automation/variant.h"
#include "platform/complus/host.h"

namespace glimport {
namespace {

const std::string kHelp = std::string(
    "usage: glimport set-connect (--dsn PROPS | --server DIR --database NAME [--user ID]\n"
    "                             [--language LANG])\n"
    "                            --source-server S --source-database D\n\n"
    "Points the GL database at the database D of the purchase-sale-inventory system on server S\n"
    "after proving that it opens, and marks the imported item classes. Empty values for both\n"
    "(--source-server \"\" --source-database \"\") clear the import source. Administrators only.\n"
    "The source login and password come from GLIMPORT_SOURCE_LOGIN and\n"
    "GLIMPORT_SOURCE_PASSWORD; the password is never stored in the GL database.\n");

const OptionTable kOptions = WithDsnOptions(
    {{"source-server", true, "", "S", "server of the source database (an engine server directory)"},
     {"source-database", true, "", "D", "the source database"}});

int Run(const ParsedOptions& options) {
  if (!options.Positional().empty()) throw UsageError("unexpected " + options.Positional()[0]);
  std::string sServer = options.Require("source-server");
  std::string sDatabase = options.Require("source-database");
  std::string sDsn = BuildDsn(options);
  auto pImport = CreateImportData();
  complus::Host::Call(pImport, [&] { return pImport->SetConnect(sDsn, sServer, sDatabase); });
  if (sServer.empty() && sDatabase.empty()) {
    std::printf("import source cleared\n");
    return 0;
  }
  // SetConnect succeeds without storing anything when the ledger has no profile row for the
  // source; report what the ledger holds now rather than what was asked for.
  automation::Variant vServer, vDatabase;
  const bool bStored = complus::Host::Call(
      pImport, [&] { return pImport->HasConnect(sDsn, &vServer, &vDatabase); });
  if (!bStored) {
    std::fprintf(stderr,
                 "glimport set-connect: nothing was stored: the GL database has no "
                 "\"ImportConnectString\" profile row (category GL)\n");
    return 1;
  }
  std::printf("import source set: server %s, database %s\n", vServer.ToString().c_str(),
              vDatabase.ToString().c_str());
  return 0;
}

const CommandRegistrar kRegistrar{{"set-connect", "configure or clear the import source",
                                   kHelp, Run, 30, kOptions}};

}  // namespace
}  // namespace glimport
