// Command-line options of the glimport commands.
//
// Every command declares its options once, in an OptionTable. The same table parses the
// command line (ParseOptions, with CLI11), writes the options section of `--help`, the manual
// page and the bash completion (see manual.h), so they cannot drift apart.
//
// ParseOptions accepts "--name value", "--name=value", the short forms listed by the table
// (e.g. "-e TEXT") and flags; anything not starting with "-" is positional ("-" alone too).
// Unknown options, a missing value or a repeated option raise UsageError.
//
// The property string of a call is either given whole with --dsn, or built from
//   --server DIR --database NAME [--user ID] [--language LANG]
// as "ConnectString={Provider=SQLOLEDB.1;Data Source=DIR;Initial Catalog=NAME};
// DBMS Name=Microsoft SQL Server;UserID=ID;UserName=LOGIN;LANGUAGE=LANG". Without --user the
// UserID is the caller's own (the operating-system account as the security service maps it to
// t_User; omitted when the account has no user row); LANG defaults to CHS. Each of DIR, NAME,
// ID and LANG must be a plain entry value (CheckEntryName).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimport {

struct OptionSpec {
  std::string name;        // long name without dashes, e.g. "server"
  bool takesValue = true;  // false for flags
  std::string shortName;   // e.g. "e" for -e, or empty
  std::string valueName;   // what the value is, e.g. "DIR" ("VALUE" when empty). "FILE" and
                           // "DIR" make the completion offer files or directories.
  std::string help;        // what the option does; "\n" starts a new line
  std::vector<std::string> choices;  // the values the option takes, when it is a fixed list
};

using OptionTable = std::vector<OptionSpec>;

class ParsedOptions {
 public:
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::optional<std::string> Get(const std::string& name) const;
  std::string GetOr(const std::string& name, const std::string& fallback) const;
  // The value of a required option; UsageError when absent.
  std::string Require(const std::string& name) const;
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  friend ParsedOptions ParseOptions(const std::vector<std::string>&, const OptionTable&);
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

ParsedOptions ParseOptions(const std::vector<std::string>& args, const OptionTable& specs);

// The options that make a property string (dsn, server, database, user, language).
OptionTable DsnOptionSpecs();
// DsnOptionSpecs followed by the command's own options.
OptionTable WithDsnOptions(const OptionTable& own);
// --server DIR and --database NAME of the commands that work on one engine database.
OptionTable DatabaseOptionSpecs(const std::string& sDatabaseHelp);
// --format F: table, csv or json (the values of ParseOutputFormat).
OptionSpec FormatOptionSpec();

// The options section of a help text: one entry per option, its help aligned beside it.
std::string OptionsHelp(const OptionTable& specs);

// The property string of the command line (see above). UsageError when neither --dsn nor both
// --server and --database are given, or when --dsn is mixed with the others.
std::string BuildDsn(const ParsedOptions& options);

// The ADO connection string of --server/--database (for commands that need no property string).
// UsageError when a name could change the string's entries (CheckEntryName).
std::string EngineConnectString(const std::string& sServer, const std::string& sDatabase);

// UsageError naming sWhat when sValue cannot stand as the value of one entry of a property or
// connection string (";", "=", "{", "}" or a leading quote, see opvgl::IsPlainEntryValue).
// Every name the command line puts into such a string goes through it.
void CheckEntryName(const std::string& sValue, const std::string& sWhat);

}  // namespace glimport
