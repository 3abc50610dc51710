// HasConnect: whether an import source is configured, and which server and database it names.
#include <cctype>

#include "import/import_data.h"

namespace opvgl {
namespace {

// Position of sNeedle in sText at or after `from`, ignoring ASCII letter case, or npos.
size_t FindNoCase(const std::string& sText, const std::string& sNeedle, size_t from) {
  for (size_t i = from; i + sNeedle.size() <= sText.size(); ++i) {
    size_t k = 0;
    while (k < sNeedle.size() && std::tolower(static_cast<unsigned char>(sText[i + k])) ==
                                     std::tolower(static_cast<unsigned char>(sNeedle[k]))) {
      ++k;
    }
    if (k == sNeedle.size()) return i;
  }
  return std::string::npos;
}

std::string TrimBlanks(const std::string& sText) {
  size_t first = sText.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = sText.find_last_not_of(' ');
  return sText.substr(first, last - first + 1);
}

// The text behind sMarker up to the next ";" (or to the end when bToEnd or there is none),
// trimmed; "" when the marker is missing. Stored strings are written by SetConnect and always
// hold both markers.
std::string ValueBehind(const std::string& sText, const std::string& sMarker, bool bToEnd) {
  size_t pos = FindNoCase(sText, sMarker, 0);
  if (pos == std::string::npos) return "";
  size_t start = pos + sMarker.size();
  size_t end = bToEnd ? std::string::npos : sText.find(';', start);
  return TrimBlanks(sText.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

}  // namespace

// No error handler: every error reaches the caller as raised. The complete vote comes first.
bool ImportData::HasConnect(const std::string& sDsn, automation::Variant* sServerName,
                            automation::Variant* sDataBaseName) {
  GetObjectContext().SetComplete();
  InitContext(sDsn);
  if (DataSource->IsOracle()) return false;

  std::string sConnect = GetImportConnectString();
  if (sConnect.empty()) return false;

  if (sServerName != nullptr && !sServerName->IsMissing()) {
    *sServerName = automation::Variant(ValueBehind(sConnect, "Data Source=", false));
  }
  if (sDataBaseName != nullptr && !sDataBaseName->IsMissing()) {
    *sDataBaseName = automation::Variant(ValueBehind(sConnect, "Initial Catalog=", true));
  }
  return true;
}

}  // namespace opvgl
