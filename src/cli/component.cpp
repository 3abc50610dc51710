// Creation of the import component for a command (see component.h).
#include "cli/component.h"

#include "context/parse.h"
#include "platform/automation/registry.h"

namespace glimport {

std::shared_ptr<opvgl::ImportData> CreateImportData() {
  return automation::CreateObject<opvgl::ImportData>(opvgl::kImportDataProgId);
}

std::string LedgerConnectString(const std::string& sDsn) {
  opvgl::CParse parse;
  parse.ParseString(sDsn);
  return parse.GetProperty("ConnectString");
}

}  // namespace glimport
