// Plain SQL names (see sql_names.h).
#include "common/sql_names.h"

#include <cctype>

namespace opvgl {

bool IsPlainSqlName(const std::string& sName) {
  if (sName.empty() || sName.front() == '.' || sName.back() == '.') return false;
  size_t parts = 1;
  size_t partLength = 0;
  for (char c : sName) {
    if (c == '.') {
      if (++parts > 4) return false;
      partLength = 0;
      continue;
    }
    unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '_' || c == '#' || c == '@' || c == '$')) return false;
    if (++partLength > 128) return false;
  }
  return true;
}

bool IsPlainIdentifier(const std::string& sText) {
  if (sText.empty()) return false;
  for (char c : sText) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

}  // namespace opvgl
