#include "platform/ado/connection_string.h"

#include <algorithm>
#include <string_view>

#include "platform/automation/text.h"

namespace ado {
namespace {

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

ConnectionString ConnectionString::Parse(const std::string& sText) {
  ConnectionString result;
  size_t i = 0;
  const size_t n = sText.size();
  // The next '=' at or after i: found again only once i has passed it, so that a run of
  // entries without '=' is read in one pass.
  size_t eq = sText.find('=');
  while (i < n) {
    // Key up to '='.
    if (eq != std::string::npos && eq < i) eq = sText.find('=', i);
    size_t semi = sText.find(';', i);
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      // An entry without '=': skip it.
      if (semi == std::string::npos) break;
      i = semi + 1;
      continue;
    }
    std::string key = automation::ToLowerAscii(Trim(std::string_view(sText).substr(i, eq - i)));
    i = eq + 1;
    while (i < n && (sText[i] == ' ' || sText[i] == '\t')) ++i;
    std::string value;
    if (i < n && (sText[i] == '"' || sText[i] == '\'' || sText[i] == '{')) {
      char close = sText[i] == '{' ? '}' : sText[i];
      ++i;
      while (i < n) {
        if (sText[i] == close) {
          if (i + 1 < n && sText[i + 1] == close) {
            value += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += sText[i++];
      }
      // Skip whatever follows up to the separator.
      size_t next = sText.find(';', i);
      i = next == std::string::npos ? n : next + 1;
    } else {
      size_t next = sText.find(';', i);
      size_t end = next == std::string::npos ? n : next;
      value = Trim(std::string_view(sText).substr(i, end - i));
      i = next == std::string::npos ? n : next + 1;
    }
    if (!key.empty()) result.values_.insert_or_assign(std::move(key), std::move(value));
  }
  return result;
}

std::optional<std::string> ConnectionString::Get(const std::string& sKey) const {
  const std::string* value = Find(sKey);
  if (value == nullptr) return std::nullopt;
  return *value;
}

std::string ConnectionString::GetAny(std::initializer_list<const char*> lKeys) const {
  for (const char* key : lKeys) {
    if (const std::string* value = Find(key)) return *value;
  }
  return "";
}

const std::string* ConnectionString::Find(std::string_view sKey) const {
  // Keys are stored in lower case; a key given in lower case is looked up as it stands.
  bool lower = std::none_of(sKey.begin(), sKey.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  auto it = lower ? values_.find(sKey) : values_.find(automation::ToLowerAscii(sKey));
  return it == values_.end() ? nullptr : &it->second;
}

bool IsEngineProvider(const std::string& sProvider) {
  std::string p = automation::ToLowerAscii(Trim(sProvider));
  return p.empty() || p == "sqloledb" || p == "sqloledb.1" || StartsWith(p, "sqlncli") ||
         StartsWith(p, "msoledbsql");
}

EngineTarget ParseEngineTarget(const std::string& sConnectionString) {
  ConnectionString parsed = ConnectionString::Parse(sConnectionString);
  EngineTarget target;
  target.sProvider = parsed.GetAny({"provider"});
  target.sServer = parsed.GetAny({"data source", "server", "address", "addr"});
  target.sCatalog = parsed.GetAny({"initial catalog", "database"});
  // Without a catalog the login's default database, master, is opened: the server itself.
  if (!parsed.Get("initial catalog") && !parsed.Get("database")) target.sCatalog = "master";
  return target;
}

}  // namespace ado
