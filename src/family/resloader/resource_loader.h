// Stand-in of the family's resource loader, ProgID "Q9RESLOADER.Loader".
//
// Resource files: <resource directory>/<ResFileBaseName>.<LanguageID>, UTF-8, one message per
// line: the lookup text (Simplified Chinese), a TAB, the translation. Empty lines and lines
// starting with "#" are ignored; a repeated lookup text keeps its first translation. The file
// is read at the first LoadString after the base name or language was set, and dropped by
// Unload.
//
// LoadString returns the translation, or the text itself when the file holds none or does not
// exist (a language without a file shows the Chinese texts). A file that exists but cannot be
// read raises 75 ("Path/File access error").
//
// The resource directory is the setting GLIMPORT_RESOURCE_DIR when set, else the directory
// given to SetResourceDirectory (glimport and the tests pass the source tree's resources/),
// else "resources" under the working directory.
#pragma once

#include <map>
#include <string>

#include "interfaces/resloader.h"

namespace family {

class ResourceLoader : public q9resloader::Loader {
 public:
  void SetResFileBaseName(const std::string& sName) override;
  void SetLanguageID(const std::string& sLanguage) override;
  std::string LoadString(std::string& sText) override;
  void Unload() override;

  // The file that the loader reads with its current base name and language.
  std::string ResourcePath() const;

 private:
  void LoadFile();

  std::string base_name_;
  std::string language_;
  bool loaded_ = false;
  std::map<std::string, std::string> messages_;
};

// Sets the process's default resource directory.
void SetResourceDirectory(const std::string& sDirectory);

// Registers the stand-in under "Q9RESLOADER.Loader". Idempotent.
void RegisterResourceLoader();

}  // namespace family
