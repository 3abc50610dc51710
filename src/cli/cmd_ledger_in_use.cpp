// glimport ledger in-use: which of the given objects are referenced, and where.
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/ledger.h"
#include "cli/options.h"
#include "cli/result_format.h"
#include "context/data_source.h"
#include "context/parse.h"
#include "ledger_utils/object_in_use.h"

namespace glimport {

namespace {

const char* const kHelp =
    "usage: glimport ledger in-use (--dsn PROPS | --server DIR --database NAME)\n"
    "                        --type account|currency|item|group|unit|settle ID...\n\n"
    "Which of the ids are referenced in the ledger, and where; exit status 1 when some are,\n"
    "0 when none is.\n";

int Run(const ParsedOptions& options) {
  static const std::map<std::string, int32_t> kTypes = {
      {"account", opvgl::kObjectAccount}, {"currency", opvgl::kObjectCurrency},
      {"item", opvgl::kObjectItem},       {"group", opvgl::kObjectVoucherGroup},
      {"unit", opvgl::kObjectMeasureUnit}, {"settle", opvgl::kObjectSettle}};
  if (!options.Has("type") || !kTypes.count(*options.Get("type"))) {
    throw UsageError("give --type account, currency, item, group, unit or settle");
  }
  std::vector<int32_t> ids;
  for (const std::string& sId : options.Positional()) {
    bool bDigits = !sId.empty() && sId.size() <= 9;
    for (char c : sId) bDigits = bDigits && std::isdigit(static_cast<unsigned char>(c));
    if (!bDigits) throw UsageError("ids are decimal numbers, not '" + sId + "'");
    ids.push_back(std::stoi(sId));
  }
  if (ids.empty()) throw UsageError("give the ids to check");
  const OutputFormat format = ParseOutputFormat(options.GetOr("format", "table"));

  auto parse = std::make_shared<opvgl::CParse>();
  parse->ParseString(BuildDsn(options));
  opvgl::CDataSource dataSource;
  dataSource.SetParseObject(parse);
  ado::RecordsetPtr used;
  opvgl::CheckObjectsInUse(dataSource, kTypes.at(*options.Get("type")), ids, used, 0);
  const bool bAnyUsed = used->RecordCount() > 0;
  if (bAnyUsed) PrintRecordset(stdout, *used, format);
  return bAnyUsed ? 1 : 0;
}

const CommandRegistrar kRegistrar{
    {"in-use", "where objects are referenced", kHelp, Run, 30,
     WithDsnOptions({{"type", true, "", "T", "account, currency, item, group, unit or settle",
                      {"account", "currency", "item", "group", "unit", "settle"}},
                     FormatOptionSpec()}),
     "ledger"}};

}  // namespace
}  // namespace glimport
