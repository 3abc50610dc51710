// HasConnect: whether an import source is configured, and which server and database it names.
#include "import/import_data.h"
#include "platform/automation/text.h"

namespace opvgl {
namespace {

// The text behind sMarker up to the next ";" (or to the end when bToEnd or there is none),
// trimmed; "" when the marker is missing. Stored strings are written by SetConnect and always
// hold both markers.
std::string ValueBehind(const std::string& sText, const std::string& sMarker, bool bToEnd) {
  size_t pos = automation::FindNoCase(sText, sMarker);
  if (pos == std::string::npos) return "";
  size_t start = pos + sMarker.size();
  size_t end = bToEnd ? std::string::npos : sText.find(';', start);
  return automation::Trim(sText.substr(start, end == std::string::npos ? std::string::npos : end - start));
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
