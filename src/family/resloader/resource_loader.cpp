// The resource loader stand-in (see resource_loader.h).
#include "family/resloader/resource_loader.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace family {
namespace {

constexpr int32_t kPathFileAccessError = 75;

std::mutex& DirectoryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& DefaultDirectory() {
  static std::string directory;
  return directory;
}

std::string ResourceDirectory() {
  if (const char* setting = std::getenv("GLIMPORT_RESOURCE_DIR"); setting != nullptr && *setting) {
    return setting;
  }
  std::lock_guard<std::mutex> lock(DirectoryMutex());
  return DefaultDirectory().empty() ? std::string("resources") : DefaultDirectory();
}

}  // namespace

void SetResourceDirectory(const std::string& sDirectory) {
  std::lock_guard<std::mutex> lock(DirectoryMutex());
  DefaultDirectory() = sDirectory;
}

void ResourceLoader::SetResFileBaseName(const std::string& sName) {
  base_name_ = sName;
  Unload();
}

void ResourceLoader::SetLanguageID(const std::string& sLanguage) {
  language_ = sLanguage;
  Unload();
}

std::string ResourceLoader::ResourcePath() const {
  return ResourceDirectory() + "/" + base_name_ + "." + language_;
}

void ResourceLoader::LoadFile() {
  messages_.clear();
  loaded_ = true;
  std::string sPath = ResourcePath();
  std::ifstream in(sPath, std::ios::binary);
  if (!in.is_open()) return;  // no file: texts come back unchanged
  std::string sLine;
  while (std::getline(in, sLine)) {
    if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
    if (sLine.empty() || sLine.front() == '#') continue;
    size_t tab = sLine.find('\t');
    if (tab == std::string::npos) continue;
    messages_.emplace(sLine.substr(0, tab), sLine.substr(tab + 1));
  }
  if (in.bad()) {
    messages_.clear();
    loaded_ = false;
    automation::Raise(kPathFileAccessError, "Q9RESLOADER.Loader.LoadString",
                      "Path/File access error: " + sPath);
  }
}

std::string ResourceLoader::LoadString(std::string& sText) {
  if (!loaded_) LoadFile();
  auto it = messages_.find(sText);
  return it == messages_.end() ? sText : it->second;
}

void ResourceLoader::Unload() {
  messages_.clear();
  loaded_ = false;
}

void RegisterResourceLoader() {
  automation::RegisterClass(q9resloader::kLoaderProgId,
                            [] { return std::make_shared<ResourceLoader>(); });
}

}  // namespace family
