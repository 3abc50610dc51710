// Option parsing and the property string of the command line (see options.h).
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>

#include "cli/caller.h"
#include "cli/commands.h"
#include "context/parse.h"

namespace glimport {

std::optional<std::string> ParsedOptions::Get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string ParsedOptions::GetOr(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

std::string ParsedOptions::Require(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) throw UsageError("missing --" + name);
  return it->second;
}

namespace {

// The first option of the table that args name more than once (by long or short name).
const OptionSpec* RepeatedOption(const std::vector<std::string>& args, const OptionTable& specs) {
  for (const OptionSpec& spec : specs) {
    int seen = 0;
    for (const std::string& arg : args) {
      const bool bLong = arg == "--" + spec.name || arg.rfind("--" + spec.name + "=", 0) == 0;
      const bool bShort = !spec.shortName.empty() && arg.rfind("-" + spec.shortName, 0) == 0 &&
                          arg.rfind("--", 0) != 0;
      if (bLong || bShort) ++seen;
    }
    if (seen > 1) return &spec;
  }
  return nullptr;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args, const OptionTable& specs) {
  CLI::App app;
  app.set_help_flag();  // main answers --help from the command table
  app.allow_extras();   // unknown options are reported below, in our words
  // CLI11 writes into these; each lives on the heap, so its address stays put.
  std::vector<std::unique_ptr<std::string>> storage;
  std::vector<std::pair<const OptionSpec*, CLI::Option*>> added;
  for (const OptionSpec& spec : specs) {
    const std::string names =
        (spec.shortName.empty() ? "" : "-" + spec.shortName + ",") + "--" + spec.name;
    CLI::Option* option = nullptr;
    if (spec.takesValue) {
      storage.push_back(std::make_unique<std::string>());
      option = app.add_option(names, *storage.back());
    } else {
      option = app.add_flag(names);
    }
    option->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    added.emplace_back(&spec, option);
  }
  ParsedOptions parsed;
  app.add_option("positional", parsed.positional_);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 parses from the back
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    if (const OptionSpec* repeated = RepeatedOption(args, specs)) {
      throw UsageError("option --" + repeated->name + " given twice");
    }
    throw UsageError(e.what());
  }
  for (const std::string& extra : app.remaining()) {
    if (extra != "--") throw UsageError("unknown option " + extra);
  }
  size_t next = 0;
  for (const auto& [spec, option] : added) {
    if (option->count() == 0) {
      if (spec->takesValue) ++next;
      continue;
    }
    parsed.values_[spec->name] = spec->takesValue ? *storage[next++] : "";
  }
  return parsed;
}

OptionTable DsnOptionSpecs() {
  return {{"dsn", true, "", "PROPS",
           "the whole property string of the call, e.g.\n\"ConnectString={Provider=SQLOLEDB.1;"
           "Data Source=DIR;Initial Catalog=NAME};UserID=1;LANGUAGE=CHS\""},
          {"server", true, "", "DIR",
           "instead of --dsn: the engine's server directory (or a name under\n"
           "GLIMPORT_DATA_ROOT, default ./data)"},
          {"database", true, "", "NAME", "the GL database in that server"},
          {"user", true, "", "ID", "UserID of the property string (default: your own user in t_User)"},
          {"language", true, "", "LANG", "language of messages (default CHS; e.g. ENG)"}};
}

OptionTable WithDsnOptions(const OptionTable& own) {
  OptionTable specs = own;
  const OptionTable dsn = DsnOptionSpecs();
  specs.insert(specs.end(), dsn.begin(), dsn.end());
  return specs;
}

OptionTable DatabaseOptionSpecs(const std::string& sDatabaseHelp) {
  return {{"server", true, "", "DIR",
           "the engine's server directory (or a name under GLIMPORT_DATA_ROOT)"},
          {"database", true, "", "NAME", sDatabaseHelp}};
}

OptionSpec FormatOptionSpec() {
  return {"format", true, "", "F", "table (default), csv or json", {"table", "csv", "json"}};
}

std::string OptionsHelp(const OptionTable& specs) {
  constexpr size_t kMaxColumn = 24;
  std::vector<std::string> heads;
  size_t column = 0;
  for (const OptionSpec& spec : specs) {
    std::string head = "  " + (spec.shortName.empty() ? "" : "-" + spec.shortName + ", ") + "--" +
                       spec.name;
    if (spec.takesValue) head += " " + (spec.valueName.empty() ? "VALUE" : spec.valueName);
    column = std::max(column, std::min(head.size() + 2, kMaxColumn));
    heads.push_back(head);
  }
  std::string text;
  for (size_t i = 0; i < specs.size(); ++i) {
    text += heads[i];
    if (heads[i].size() + 1 > column) {
      text += "\n" + std::string(column, ' ');
    } else {
      text += std::string(column - heads[i].size(), ' ');
    }
    for (char c : specs[i].help) {
      text += c;
      if (c == '\n') text += std::string(column, ' ');
    }
    text += "\n";
  }
  return text;
}

void CheckEntryName(const std::string& sValue, const std::string& sWhat) {
  if (!opvgl::IsPlainEntryValue(sValue)) {
    throw UsageError(sWhat + " \"" + sValue +
                     "\" cannot be used: it must not contain ';', '=', '{' or '}' nor begin "
                     "with a quote");
  }
}

std::string EngineConnectString(const std::string& sServer, const std::string& sDatabase) {
  CheckEntryName(sServer, "server");
  CheckEntryName(sDatabase, "database");
  return "Provider=SQLOLEDB.1;Data Source=" + sServer + ";Initial Catalog=" + sDatabase;
}

std::string BuildDsn(const ParsedOptions& options) {
  if (options.Has("dsn")) {
    if (options.Has("server") || options.Has("database") || options.Has("user") ||
        options.Has("language")) {
      throw UsageError("--dsn cannot be combined with --server, --database, --user or --language");
    }
    return *options.Get("dsn");
  }
  if (!options.Has("server") || !options.Has("database")) {
    throw UsageError("give --dsn, or --server and --database");
  }
  std::string sConnect = EngineConnectString(*options.Get("server"), *options.Get("database"));
  std::string sDsn = "ConnectString={" + sConnect + "};DBMS Name=Microsoft SQL Server";
  std::optional<std::string> user = options.Get("user");
  if (!user) {
    std::optional<int32_t> callerId = CallerUserID(sConnect);
    if (callerId) user = std::to_string(*callerId);
  }
  if (user) {
    CheckEntryName(*user, "user");
    sDsn += ";UserID=" + *user;
  }
  sDsn += ";UserName=" + CallerLoginName();
  const std::string sLanguage = options.GetOr("language", "CHS");
  CheckEntryName(sLanguage, "language");
  sDsn += ";LANGUAGE=" + sLanguage;
  return sDsn;
}

}  // namespace glimport
