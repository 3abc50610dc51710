// glimport has-connect: where the ledger's import source points, and with --check whether it
// opens.
#include <cstdio>

#include "cli/commands.h"
#include "cli/component.h"
#include "cli/json_output.h"
#include "cli/options.h"
#include "import/source_login.h"
#include "interfaces/ado.h"
#include "platform/complus/host.h"
#include "services/system_profile.h"

namespace glimport {
namespace {

const std::string kHelp = std::string(
    "usage: glimport has-connect (--dsn PROPS | --server DIR --database NAME [--user ID]\n"
    "                             [--language LANG]) [--check] [--format text|json]\n\n"
    "Tells whether an import source is configured for the GL database, and which server and\n"
    "database it names. Prints \"connected: yes\" with server and database, or \"connected: no\".\n"
    "With --check, also opens the source (with the login of GLIMPORT_SOURCE_LOGIN and\n"
    "GLIMPORT_SOURCE_PASSWORD, as an import does) and prints \"reachable: yes\", or\n"
    "\"reachable: no\" with the reason.\n"
    "Exit status 0, also when no source is configured; with --check, 1 when a configured\n"
    "source does not open. --format json prints the same as one JSON object (keys in\n"
    "README.md).\n");

const OptionTable kOptions = WithDsnOptions(
    {{"check", false, "", "", "also open the import source and say whether it is reachable"},
     ReportFormatOptionSpec()});

// Opens the stored import source as the import does; the reason when it does not open, or
// std::nullopt.
std::optional<automation::Error> OpenSource(const std::string& sDsn) {
  try {
    ado::ConnectionPtr pLedger = ado::Connection::Create();
    pLedger->CursorLocation = ado::adUseClient;
    pLedger->Open(LedgerConnectString(sDsn));
    const std::string sStored =
        opvgl::GetSystemProfile(pLedger, "ImportConnectString", "GL", automation::Variant(""))
            .ToString();
    pLedger->Close();
    ado::ConnectionPtr pSource = ado::Connection::Create();
    pSource->CursorLocation = ado::adUseClient;
    pSource->Open(opvgl::WithSourceLogin(sStored));
    pSource->Execute("Select 1");
    pSource->Close();
    return std::nullopt;
  } catch (const automation::Error& e) {
    return e;
  }
}

int Run(const ParsedOptions& options) {
  if (!options.Positional().empty()) throw UsageError("unexpected " + options.Positional()[0]);
  const ReportFormat format = ParseReportFormat(options.GetOr("format", "text"));
  std::string sDsn = BuildDsn(options);
  auto pImport = CreateImportData();
  automation::Variant vServer("");
  automation::Variant vDatabase("");
  bool bConnected = complus::Host::Call(pImport, [&] {
    return pImport->HasConnect(sDsn, &vServer, &vDatabase);
  });
  std::optional<automation::Error> failure;
  const bool bCheck = bConnected && options.Has("check");
  if (bCheck) failure = OpenSource(sDsn);

  if (format == ReportFormat::Json) {
    JsonValue document{{"connected", bConnected}, {"server", nullptr}, {"database", nullptr}};
    if (bConnected) {
      document["server"] = vServer.ToString();
      document["database"] = vDatabase.ToString();
    }
    if (options.Has("check")) {
      document["reachable"] = bCheck ? JsonValue(!failure) : JsonValue(nullptr);
      document["error"] = failure ? ErrorJson(*failure) : JsonValue(nullptr);
    }
    PrintJson(document);
  } else if (!bConnected) {
    std::printf("connected: no\n");
  } else {
    std::printf("connected: yes\nserver: %s\ndatabase: %s\n", vServer.ToString().c_str(),
                vDatabase.ToString().c_str());
    if (bCheck && !failure) std::printf("reachable: yes\n");
    if (failure) std::printf("reachable: no (%s)\n", failure->Description().c_str());
  }
  return failure ? 1 : 0;
}

const CommandRegistrar kRegistrar{{"has-connect", "show where the import source points",
                                   kHelp, Run, 20, kOptions}};

}  // namespace
}  // namespace glimport
