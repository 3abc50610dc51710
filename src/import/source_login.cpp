// Import source login settings (see source_login.h).
#include "import/source_login.h"

#include <cctype>
#include <cstdlib>

namespace opvgl {
namespace {

constexpr const char* kDefaultLogin = "Halvern";
constexpr const char* kDefaultPassword = "plumtreewaltz";

std::string Setting(const char* sName, const char* sDefault) {
  const char* value = std::getenv(sName);
  return value != nullptr ? std::string(value) : std::string(sDefault);
}

std::string TrimBlanks(const std::string& sText) {
  size_t first = sText.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = sText.find_last_not_of(' ');
  return sText.substr(first, last - first + 1);
}

// Position of sNeedle in sText ignoring ASCII letter case, or npos.
size_t FindNoCase(const std::string& sText, const std::string& sNeedle, size_t from = 0) {
  if (sNeedle.size() > sText.size()) return std::string::npos;
  for (size_t i = from; i + sNeedle.size() <= sText.size(); ++i) {
    size_t k = 0;
    while (k < sNeedle.size() &&
           std::tolower(static_cast<unsigned char>(sText[i + k])) ==
               std::tolower(static_cast<unsigned char>(sNeedle[k]))) {
      ++k;
    }
    if (k == sNeedle.size()) return i;
  }
  return std::string::npos;
}

}  // namespace

std::string SourceLogin() { return Setting("GLIMPORT_SOURCE_LOGIN", kDefaultLogin); }

std::string SourcePassword() { return Setting("GLIMPORT_SOURCE_PASSWORD", kDefaultPassword); }

std::string BuildStoredImportConnectString(const std::string& sServerName,
                                           const std::string& sDataBaseName) {
  return "Provider=SQLOLEDB.1;User ID=" + SourceLogin() + ";Data Source=" +
         TrimBlanks(sServerName) + ";Initial Catalog=" + TrimBlanks(sDataBaseName);
}

std::string WithSourcePassword(const std::string& sStored) {
  if (sStored.empty() || FindNoCase(sStored, "Password=") != std::string::npos) return sStored;
  size_t user = FindNoCase(sStored, "User ID=");
  if (user == std::string::npos) return sStored;
  size_t end = sStored.find(';', user);
  std::string sPassword = "Password=" + SourcePassword();
  if (end == std::string::npos) return sStored + ";" + sPassword;
  return sStored.substr(0, end + 1) + sPassword + ";" + sStored.substr(end + 1);
}

}  // namespace opvgl
