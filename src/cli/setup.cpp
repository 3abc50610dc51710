// Process set-up and error output (see setup.h).
#include "cli/setup.h"

#include <cstdio>
#include <mutex>

#include "family/exporter/data_export.h"
#include "family/logserver/log_server.h"
#include "family/resloader/resource_loader.h"
#include "family/security/security_info.h"
#include "family/sysprofile/system_profile.h"
#include "family/voucher/voucher_service.h"
#include "import/import_data.h"

namespace glimport {

void SetUpProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
    family::SetResourceDirectory(GLIMPORT_SOURCE_DIR "/resources");
    family::RegisterResourceLoader();
    family::RegisterSecurityInfo();
    family::RegisterDataExport();
    family::RegisterVoucherService();
    family::RegisterLogServer();
    family::RegisterSystemProfileComponent();
    opvgl::RegisterImportData();
  });
}

void PrintError(const automation::Error& e) {
  std::fprintf(stderr, "glimport: error 0x%08X (%d)\n  source: %s\n  description: %s\n",
               static_cast<unsigned>(e.Number()), e.Number(), e.Source().c_str(),
               e.Description().c_str());
}

}  // namespace glimport
