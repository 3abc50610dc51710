// Import source login settings (see source_login.h).
#include "import/source_login.h"

#include <cstdlib>

#include "platform/automation/text.h"

namespace opvgl {
namespace {

constexpr const char* kDefaultLogin = "Halvern";
constexpr const char* kDefaultPassword = "plumtreewaltz";

std::string Setting(const char* sName, const char* sDefault) {
  const char* value = std::getenv(sName);
  return value != nullptr ? std::string(value) : std::string(sDefault);
}

}  // namespace

std::string SourceLogin() { return Setting("GLIMPORT_SOURCE_LOGIN", kDefaultLogin); }

std::string SourcePassword() { return Setting("GLIMPORT_SOURCE_PASSWORD", kDefaultPassword); }

std::string BuildStoredImportConnectString(const std::string& sServerName,
                                           const std::string& sDataBaseName) {
  return "Provider=SQLOLEDB.1;User ID=" + SourceLogin() + ";Data Source=" +
         automation::Trim(sServerName) + ";Initial Catalog=" + automation::Trim(sDataBaseName);
}

std::string WithSourceLogin(const std::string& sStored) {
  if (sStored.empty() || automation::FindNoCase(sStored, "Password=") != std::string::npos) return sStored;
  const std::string sUserKey = "User ID=";
  size_t user = automation::FindNoCase(sStored, sUserKey);
  if (user == std::string::npos) return sStored;
  size_t end = sStored.find(';', user);
  std::string sLogin = sStored.substr(0, user + sUserKey.size()) + SourceLogin() +
                       ";Password=" + SourcePassword();
  if (end == std::string::npos) return sLogin;
  return sLogin + sStored.substr(end);
}

}  // namespace opvgl
