// glimport sql: runs T-SQL on a database of the engine and prints its rows.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/result_format.h"
#include "interfaces/ado.h"

namespace glimport {
namespace {

const char* const kHelp =
    "usage: glimport sql --server DIR --database NAME [-e TEXT | FILE | -]\n"
    "                    [--format table|csv|json]\n\n"
    "Runs a T-SQL batch on the database NAME of the engine server DIR and prints the rows of\n"
    "every result set. The batch is the text of -e, the contents of FILE, or standard input\n"
    "(no argument or \"-\"). Statements without rows report how many rows they changed on\n"
    "standard error.\n";

OptionTable Options() {
  OptionTable specs = DatabaseOptionSpecs("the database");
  specs.push_back({"execute", true, "e", "TEXT", "the batch to run"});
  specs.push_back(FormatOptionSpec());
  return specs;
}

std::string ReadAll(std::istream& in) {
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string BatchText(const ParsedOptions& options) {
  const std::vector<std::string>& positional = options.Positional();
  if (options.Has("execute")) {
    if (!positional.empty()) throw UsageError("give -e TEXT or FILE, not both");
    return *options.Get("execute");
  }
  if (positional.size() > 1) throw UsageError("give one FILE");
  if (positional.empty() || positional[0] == "-") return ReadAll(std::cin);
  std::ifstream in(positional[0], std::ios::binary);
  if (!in) throw UsageError("cannot read " + positional[0]);
  return ReadAll(in);
}

int Run(const ParsedOptions& options) {
  OutputFormat format = ParseOutputFormat(options.GetOr("format", "table"));
  std::string sConnect = EngineConnectString(options.Require("server"),
                                             options.Require("database"));
  std::string sBatch = BatchText(options);

  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->CommandTimeout = 0;
  pConnection->Open(sConnect);
  int32_t lAffected = -1;
  ado::RecordsetPtr pRows = pConnection->Execute(sBatch, &lAffected);
  // The first result set of the batch, then the next ones; a closed recordset means that the
  // batch returned no rows.
  bool printed = false;
  while (pRows && pRows->State() == ado::adStateOpen) {
    if (printed && format == OutputFormat::Table) std::printf("\n");
    PrintRecordset(stdout, *pRows, format);
    printed = true;
    pRows = pRows->NextRecordset();
  }
  if (!printed && lAffected >= 0) {
    std::fprintf(stderr, "(%d row%s affected)\n", lAffected, lAffected == 1 ? "" : "s");
  }
  pConnection->Close();
  return 0;
}

const CommandRegistrar kRegistrar{{"sql", "run T-SQL on a database of the engine", kHelp, Run,
                                   90, Options()}};

}  // namespace
}  // namespace glimport
