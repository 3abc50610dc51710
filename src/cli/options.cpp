// Option parsing and the property string of the command line (see options.h).
#include "cli/options.h"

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

ParsedOptions ParseOptions(const std::vector<std::string>& args,
                           const std::vector<OptionSpec>& specs) {
  ParsedOptions parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.positional_.push_back(arg);
      continue;
    }
    std::string name;
    std::optional<std::string> inlineValue;
    const OptionSpec* spec = nullptr;
    if (arg.rfind("--", 0) == 0) {
      name = arg.substr(2);
      size_t eq = name.find('=');
      if (eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.erase(eq);
      }
      for (const OptionSpec& s : specs) {
        if (s.name == name) spec = &s;
      }
    } else {
      std::string shortName = arg.substr(1);
      for (const OptionSpec& s : specs) {
        if (!s.shortName.empty() && s.shortName == shortName) spec = &s;
      }
    }
    if (spec == nullptr) throw UsageError("unknown option " + arg);
    if (parsed.values_.count(spec->name) != 0) throw UsageError("option " + arg + " given twice");
    if (!spec->takesValue) {
      if (inlineValue) throw UsageError("option --" + spec->name + " takes no value");
      parsed.values_[spec->name] = "";
      continue;
    }
    if (inlineValue) {
      parsed.values_[spec->name] = *inlineValue;
    } else {
      if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
      parsed.values_[spec->name] = args[++i];
    }
  }
  return parsed;
}

std::vector<OptionSpec> DsnOptionSpecs() {
  return {{"dsn", true, ""}, {"server", true, ""}, {"database", true, ""}, {"user", true, ""},
          {"language", true, ""}};
}

const char* const kDsnOptionsHelp =
    "  --dsn PROPS        the whole property string of the call, e.g.\n"
    "                     \"ConnectString={Provider=SQLOLEDB.1;Data Source=DIR;Initial "
    "Catalog=NAME};UserID=1;LANGUAGE=CHS\"\n"
    "  --server DIR       instead of --dsn: the engine's server directory (or a name under\n"
    "                     GLIMPORT_DATA_ROOT, default ./data)\n"
    "  --database NAME    the GL database in that server\n"
    "  --user ID          UserID of the property string (default: your own user in t_User)\n"
    "  --language LANG    language of messages (default CHS; e.g. ENG)\n";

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
