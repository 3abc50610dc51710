// glimport sql: runs T-SQL on a database of the engine and prints its rows, the way a query
// tool does: batches separated by GO lines, errors as SQL Server reports them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/result_format.h"
#include "interfaces/ado.h"
#include "platform/automation/error.h"

namespace glimport {
namespace {

const char* const kHelp =
    "usage: glimport sql --server DIR --database NAME [-e TEXT | FILE | -]\n"
    "                    [--format table|csv|json] [--timeout SECONDS]\n\n"
    "Runs T-SQL on the database NAME of the engine server DIR and prints the rows of every\n"
    "result set. The text is that of -e, the contents of FILE, or standard input (no argument\n"
    "or \"-\"); a UTF-8 byte-order mark at its start is skipped. Lines holding only GO separate\n"
    "batches, which run one after the other. Statements without rows report how many rows\n"
    "they changed on standard error.\n\n"
    "An error is printed on standard error as SQL Server reports it,\n"
    "  Msg <number>, Level <severity>, State <state>, Line <line in its batch>\n"
    "  <description>\n"
    "and ends the run: later batches do not run, and the exit status is 1 (0 when every\n"
    "batch ran). A database that does not open, a directory or an unreadable FILE is an\n"
    "error too. A batch that runs longer than --timeout seconds is stopped with \"Query\n"
    "timeout expired\" (0x80040E31, SQL state HYT00) and its open transaction rolled back.\n";

OptionTable Options() {
  OptionTable specs = DatabaseOptionSpecs("the database");
  specs.push_back({"execute", true, "e", "TEXT", "the batch to run"});
  specs.push_back({"timeout", true, "t", "SECONDS",
                   "stop a batch that runs longer than this (default 0: no limit)"});
  specs.push_back(FormatOptionSpec());
  return specs;
}

std::string ReadAll(std::istream& in) {
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The contents of a file; an error naming the file when it is missing, a directory or
// unreadable.
std::string ReadScript(const std::string& sPath) {
  std::error_code error;
  if (std::filesystem::is_directory(sPath, error)) {
    throw std::runtime_error("cannot read " + sPath + ": it is a directory");
  }
  std::ifstream in(sPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + sPath + ": " + std::strerror(errno));
  std::string text = ReadAll(in);
  if (in.bad()) throw std::runtime_error("cannot read " + sPath);
  return text;
}

std::string ScriptText(const ParsedOptions& options) {
  const std::vector<std::string>& positional = options.Positional();
  std::string text;
  if (options.Has("execute")) {
    if (!positional.empty()) throw UsageError("give -e TEXT or FILE, not both");
    text = *options.Get("execute");
  } else if (positional.size() > 1) {
    throw UsageError("give one FILE");
  } else if (positional.empty() || positional[0] == "-") {
    text = ReadAll(std::cin);
  } else {
    text = ReadScript(positional[0]);
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

int32_t TimeoutSeconds(const ParsedOptions& options) {
  const std::string sText = options.GetOr("timeout", "0");
  size_t used = 0;
  long lSeconds = -1;
  try {
    lSeconds = std::stol(sText, &used);
  } catch (const std::exception&) {
  }
  if (used != sText.size() || lSeconds < 0 || lSeconds > 86400) {
    throw UsageError("--timeout takes a number of seconds from 0 to 86400");
  }
  return static_cast<int32_t>(lSeconds);
}

// Prints a failed batch's error as a query tool does; errors that are not the server's (no
// native number, e.g. a timeout) are printed with their number and SQL state.
void PrintSqlError(const ado::Connection& connection, const automation::Error& error) {
  const std::vector<ado::ErrorItem>& items = connection.Errors();
  if (items.empty()) {
    std::fprintf(stderr, "glimport sql: %s (0x%08X, %s)\n", error.Description().c_str(),
                 static_cast<unsigned>(error.Number()), error.Source().c_str());
    return;
  }
  for (const ado::ErrorItem& item : items) {
    if (item.NativeError != 0) {
      std::fprintf(stderr, "Msg %d, Level %d, State %d, Line %d\n%s\n", item.NativeError,
                   item.Class, item.State, item.LineNumber, item.Description.c_str());
    } else {
      std::fprintf(stderr, "glimport sql: %s (0x%08X, SQL state %s)\n", item.Description.c_str(),
                   static_cast<unsigned>(item.Number), item.SQLState.c_str());
    }
  }
}

// Runs one batch and prints what it returns.
void RunBatch(ado::Connection& connection, const std::string& sBatch, OutputFormat format,
              bool& printed) {
  int32_t lAffected = -1;
  ado::RecordsetPtr pRows = connection.Execute(sBatch, &lAffected);
  // The first result set of the batch, then the next ones; a closed recordset means that the
  // batch returned no rows.
  bool batchPrinted = false;
  while (pRows && pRows->State() == ado::adStateOpen) {
    if (printed && format == OutputFormat::Table) std::printf("\n");
    PrintRecordset(stdout, *pRows, format);
    printed = batchPrinted = true;
    pRows = pRows->NextRecordset();
  }
  if (!batchPrinted && lAffected >= 0) {
    std::fprintf(stderr, "(%d row%s affected)\n", lAffected, lAffected == 1 ? "" : "s");
  }
}

int Run(const ParsedOptions& options) {
  OutputFormat format = ParseOutputFormat(options.GetOr("format", "table"));
  const int32_t lTimeout = TimeoutSeconds(options);
  std::string sConnect = EngineConnectString(options.Require("server"),
                                             options.Require("database"));
  const std::string sScript = ScriptText(options);

  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->CommandTimeout = lTimeout;
  pConnection->Open(sConnect);  // a database that does not open fails as every command does
  bool printed = false;
  for (const ado::ScriptBatch& batch : ado::SplitScript(sScript)) {
    try {
      RunBatch(*pConnection, batch.text, format, printed);
    } catch (const automation::Error& e) {
      std::fflush(stdout);
      PrintSqlError(*pConnection, e);
      return 1;
    }
  }
  pConnection->Close();
  return 0;
}

const CommandRegistrar kRegistrar{{"sql", "run T-SQL on a database of the engine", kHelp, Run,
                                   90, Options()}};

}  // namespace
}  // namespace glimport
