// glimport demo-source: makes a source (PSI) database with generated data.
#include <cstdio>
#include <stdexcept>

#include "cli/commands.h"
#include "cli/demo_data.h"
#include "cli/options.h"

namespace glimport {
namespace {

const char* const kHelp =
    "usage: glimport demo-source --server DIR --database NAME [--scale N | --empty]\n\n"
    "Makes the source database NAME of the purchase-sale-inventory system in the engine server\n"
    "DIR (schema/source.sql) and fills it with generated, reproducible data: currencies,\n"
    "accounts and items in level hierarchies (with names such as North Mill's Stores), measure\n"
    "units, vouchers, purchase and sales invoices and orders. Fails when the database exists.\n";

const OptionTable kOptions = {
    {"server", true, "", "DIR", "the engine's server directory (created when missing)"},
    {"database", true, "", "NAME", "the new source database"},
    {"scale", true, "", "N", "1 to 10000 (default 1): multiplies the number of items and documents"},
    {"empty", false, "", "", "make the tables only, without data (to feed them from another system)"}};

int Run(const ParsedOptions& options) {
  if (!options.Positional().empty()) throw UsageError("unexpected " + options.Positional()[0]);
  const std::string sServer = options.Require("server");
  const std::string sDatabase = options.Require("database");
  if (options.Has("empty") && options.Has("scale")) throw UsageError("--empty takes no --scale");
  const std::string sScale = options.GetOr("scale", "1");
  int32_t lScale = 0;
  try {
    size_t used = 0;
    lScale = std::stoi(sScale, &used);
    if (used != sScale.size()) lScale = 0;
  } catch (const std::exception&) {
    lScale = 0;
  }
  if (lScale < 1 || lScale > kMaxDemoScale) {
    throw UsageError("--scale must be a number from 1 to " + std::to_string(kMaxDemoScale));
  }

  if (options.Has("empty")) {
    CreateSourceSchema(sServer, sDatabase);
    std::printf("created empty source database %s in %s\n", sDatabase.c_str(), sServer.c_str());
    return 0;
  }
  DemoSourceSummary summary = CreateDemoSource(sServer, sDatabase, lScale);
  std::printf("created source database %s in %s (scale %d)\n", sDatabase.c_str(), sServer.c_str(),
              lScale);
  for (const auto& [sTable, lRows] : summary.rows) {
    std::printf("  %-22s %6d rows\n", sTable.c_str(), lRows);
  }
  return 0;
}

const CommandRegistrar kRegistrar{
    {"demo-source", "make a source database with generated data", kHelp, Run, 25, kOptions}};

}  // namespace
}  // namespace glimport
