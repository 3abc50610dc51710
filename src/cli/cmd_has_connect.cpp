// glimport has-connect: where the ledger's import source points.
#include <cstdio>

#include "cli/commands.h"
#include "cli/component.h"
#include "cli/options.h"
#include "platform/complus/host.h"

namespace glimport {
namespace {

const std::string kHelp = std::string(
    "usage: glimport has-connect (--dsn PROPS | --server DIR --database NAME [--user ID]\n"
    "                             [--language LANG])\n\n"
    "Tells whether an import source is configured for the GL database, and which server and\n"
    "database it names. Prints \"connected: yes\" with server and database, or \"connected: no\".\n"
    "Exit status 0 either way.\n");

int Run(const ParsedOptions& options) {
  if (!options.Positional().empty()) throw UsageError("unexpected " + options.Positional()[0]);
  std::string sDsn = BuildDsn(options);
  auto pImport = CreateImportData();
  automation::Variant vServer("");
  automation::Variant vDatabase("");
  bool bConnected = complus::Host::Call(pImport, [&] {
    return pImport->HasConnect(sDsn, &vServer, &vDatabase);
  });
  if (!bConnected) {
    std::printf("connected: no\n");
    return 0;
  }
  std::printf("connected: yes\nserver: %s\ndatabase: %s\n", vServer.ToString().c_str(),
              vDatabase.ToString().c_str());
  return 0;
}

const CommandRegistrar kRegistrar{{"has-connect", "show where the import source points",
                                   kHelp, Run, 20, DsnOptionSpecs()}};

}  // namespace
}  // namespace glimport
