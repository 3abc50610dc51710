// Process set-up and error output (see setup.h).
#include "cli/setup.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "family/data_access/data_access.h"
#include "family/exporter/data_export.h"
#include "family/logserver/log_server.h"
#include "family/period_date/period_date.h"
#include "family/resloader/resource_loader.h"
#include "family/security/security_info.h"
#include "family/sysprofile/system_profile.h"
#include "family/voucher/voucher_service.h"
#include "import/import_data.h"
#include "writers/run_failure.h"

namespace glimport {

void SetUpProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
    family::SetResourceDirectory(DataDirectory() + "/resources");
    family::RegisterResourceLoader();
    family::RegisterSecurityInfo();
    family::RegisterDataExport();
    family::RegisterVoucherService();
    family::RegisterDataAccess();
    family::RegisterPeriodDate();
    family::RegisterLogServer();
    family::RegisterSystemProfileComponent();
    opvgl::RegisterImportData();
  });
}

std::string DataDirectory() {
  static const std::string sDirectory = [] {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      const std::filesystem::path installed =
          program.parent_path().parent_path() / GLIMPORT_INSTALL_DATADIR;
      if (std::filesystem::is_directory(installed / "schema", ec)) return installed.string();
    }
    return std::string(GLIMPORT_SOURCE_DIR);
  }();
  return sDirectory;
}

void PrintError(const automation::Error& e) {
  std::fprintf(stderr, "glimport: error 0x%08X (%d)\n  source: %s\n  description: %s\n",
               static_cast<unsigned>(e.Number()), e.Number(), e.Source().c_str(),
               e.Description().c_str());
  if (const opvgl::RunFailure* failure = opvgl::RunFailureOf(e)) {
    for (const std::string& sLine : opvgl::DescribeRunFailure(*failure)) {
      std::fprintf(stderr, "  %s\n", sLine.c_str());
    }
  }
}

}  // namespace glimport
