// Q9RESLOADER.Loader: the family's resource loader, which translates the system's messages.
//
// The messages are written in Simplified Chinese and double as lookup keys. A loader is set up
// with a resource file base name and a language, then answers LoadString(text) with the text
// in that language. Unload() releases what was loaded. Created by plain object creation.
#pragma once

#include <string>

#include "platform/automation/object.h"

namespace q9resloader {

inline constexpr const char* kLoaderProgId = "Q9RESLOADER.Loader";

class Loader : public automation::Object {
 public:
  // Write-only properties.
  virtual void SetResFileBaseName(const std::string& sName) = 0;
  virtual void SetLanguageID(const std::string& sLanguage) = 0;
  // The text in the loader's language (the argument is passed by reference, as the family's
  // callers do).
  virtual std::string LoadString(std::string& sText) = 0;
  virtual void Unload() = 0;
};

}  // namespace q9resloader
