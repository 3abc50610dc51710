// Creation of the import component for a command (see component.h).
#include "cli/component.h"

#include "family/security/security_info.h"
#include "platform/automation/registry.h"

namespace glimport {

std::shared_ptr<opvgl::ImportData> CreateImportData(const std::string& sDsn) {
  family::SetSecurityLedger(family::ConnectStringOfDsn(sDsn));
  return automation::CreateObject<opvgl::ImportData>(opvgl::kImportDataProgId);
}

}  // namespace glimport
