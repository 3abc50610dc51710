#include "platform/engine/server.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "platform/engine/connection_pool.h"
#include "platform/engine/errors.h"
#include "platform/engine/identity_ledger.h"
#include "platform/engine/tokenizer.h"

namespace engine {

namespace {

constexpr std::string_view kCatalogSuffix = ".sqlite";

using FileKey = std::pair<unsigned long long, unsigned long long>;  // device, inode

bool FileKeyOf(const std::string& sPath, FileKey& key) {
  struct stat info;
  if (stat(sPath.c_str(), &info) != 0) return false;
  key = {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
  return true;
}

// Open Databases per catalog file in this process.
class OpenFiles {
 public:
  void Add(const FileKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_[key];
  }
  void Remove(const FileKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(key);
    if (it != counts_.end() && --it->second == 0) counts_.erase(it);
  }
  bool Has(const FileKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_.count(key) != 0;
  }

 private:
  std::mutex mutex_;
  std::map<FileKey, int> counts_;
};

OpenFiles& GetOpenFiles() {
  static OpenFiles* files = new OpenFiles;  // never destroyed: Databases may close at exit
  return *files;
}

void AppendJsonString(std::string& out, const std::string& sText) {
  out += '"';
  for (char c : sText) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

void DatabasesFunction(sqlite3_context* context, int, sqlite3_value**) {
  const auto* directory = static_cast<const std::string*>(sqlite3_user_data(context));
  std::string json = "[";
  for (const std::string& name : ListCatalogs(*directory)) {
    if (json.size() > 1) json += ',';
    AppendJsonString(json, name);
  }
  json += ']';
  sqlite3_result_text(context, json.c_str(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
}

}  // namespace

bool IsSystemCatalogName(std::string_view sName) {
  return EqualsNoCase(sName, "master") || EqualsNoCase(sName, "tempdb");
}

bool IsValidCatalogName(std::string_view sName) {
  return !sName.empty() && sName != "." && sName != ".." && sName.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::vector<std::string> ListCatalogs(const std::string& sDirectory) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(sDirectory, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string file = it->path().filename().string();
    if (file.size() <= kCatalogSuffix.size() ||
        file.compare(file.size() - kCatalogSuffix.size(), kCatalogSuffix.size(), kCatalogSuffix) != 0) {
      continue;
    }
    std::string name = file.substr(0, file.size() - kCatalogSuffix.size());
    std::error_code typeError;
    if (!IsValidCatalogName(name) || IsSystemCatalogName(name) || !it->is_regular_file(typeError)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void RegisterServerFunctions(sqlite3* db, const std::string& sDirectory) {
  sqlite3_create_function_v2(db, "__databases", 0, SQLITE_UTF8, new std::string(sDirectory), DatabasesFunction,
                             nullptr, nullptr, [](void* p) { delete static_cast<std::string*>(p); });
}

std::string DatabasesRowSource(bool bCompatibility) {
  std::string rows =
      "SELECT 'master' AS name, 1 AS database_id UNION ALL SELECT 'tempdb', 2 "
      "UNION ALL SELECT value, key + 5 FROM json_each(__databases())";
  if (bCompatibility) return "(SELECT name, database_id AS dbid FROM (" + rows + "))";
  return "(" + rows + ")";
}

OpenCatalogFile::OpenCatalogFile(const std::string& sPath) {
  FileKey key;
  if (!FileKeyOf(sPath, key)) return;
  device_ = key.first;
  inode_ = key.second;
  held_ = true;
  GetOpenFiles().Add(key);
}

OpenCatalogFile::~OpenCatalogFile() {
  if (held_) GetOpenFiles().Remove({device_, inode_});
}

void DropCatalog(const Target& target, bool bIfExists) {
  const std::string& name = target.catalog;
  if (IsSystemCatalogName(name)) {
    throw MakeError(3708, "Cannot drop the database '" + name + "' because it is a system database.");
  }
  std::string path;
  FileKey key;
  std::error_code ec;
  if (IsValidCatalogName(name)) path = CatalogPath(target);
  if (path.empty() || !std::filesystem::is_regular_file(path, ec) || !FileKeyOf(path, key)) {
    if (bIfExists) return;
    throw MakeError(3701, "Cannot drop the database '" + name +
                              "', because it does not exist or you do not have permission.");
  }
  if (GetOpenFiles().Has(key)) {
    throw MakeError(3702, "Cannot drop database \"" + name + "\" because it is currently in use.");
  }
  DiscardPooledConnections(path);
  if (!std::filesystem::remove(path, ec) || ec) {
    throw MakeError(5120, "Unable to delete the physical file \"" + path + "\": " + ec.message() + ".");
  }
  IdentityLedger::ForgetCatalog(path);
  for (const char* suffix : {"-wal", "-shm", "-journal", "-ids", "-ids-wal", "-ids-shm"}) {
    std::error_code ignored;
    std::filesystem::remove(path + suffix, ignored);
  }
}

}  // namespace engine
