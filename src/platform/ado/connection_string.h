// Parsing of ADO connection strings ("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=gl").
//
// Entries are key=value separated by ";". Keys are matched without regard to case and blanks
// around keys and values are dropped. A value may be enclosed in double quotes, single quotes or
// braces ("{a;b}") to carry ";" or "="; a doubled closing quote inside a quoted value stands for
// one. When a key repeats, the last value wins. Empty entries are ignored.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ado {

class ConnectionString {
 public:
  // The entries of sText. Never fails: text that is no entry (no "=") is skipped.
  static ConnectionString Parse(const std::string& sText);

  // The value of a key, or nullopt when the key is absent.
  std::optional<std::string> Get(const std::string& sKey) const;
  // The value of the first key present among the synonyms, or "" when none is.
  std::string GetAny(std::initializer_list<const char*> lKeys) const;

 private:
  // The value under a key (letter case ignored), or nullptr.
  const std::string* Find(std::string_view sKey) const;

  std::map<std::string, std::string, std::less<>> values_;  // key in lower case -> value
};

// The parts of a connection string the embedded engine provider needs.
struct EngineTarget {
  std::string sProvider;  // as written, may be empty
  std::string sServer;    // Data Source (or Server / Address)
  std::string sCatalog;   // Initial Catalog (or Database); "master" when neither key is given
};

// True when the provider name opens the embedded SQL Server engine: empty, SQLOLEDB,
// SQLOLEDB.1, SQLNCLI*, MSOLEDBSQL* (any letter case).
bool IsEngineProvider(const std::string& sProvider);

// The provider, server and catalog that a connection string names (see EngineTarget). Never
// fails; whether the provider is the engine's is IsEngineProvider's to say.
EngineTarget ParseEngineTarget(const std::string& sConnectionString);

}  // namespace ado
