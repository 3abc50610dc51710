// The resource loader stand-in and the shipped English messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "../support/gl_database.h"
#include "family/resloader/resource_loader.h"

namespace family {
namespace {

const std::string kResources = testsupport::SourcePath("resources");

std::string Load(ResourceLoader& loader, std::string text) { return loader.LoadString(text); }

// The string literals of a C++ source, skipping comments and character literals.
std::vector<std::string> StringLiterals(const std::string& source) {
  std::vector<std::string> literals;
  size_t i = 0;
  auto skipQuoted = [&](char quote, std::string* out) {
    for (++i; i < source.size() && source[i] != quote; ++i) {
      if (source[i] == '\\') ++i;
      else if (out) *out += source[i];
    }
    ++i;
  };
  while (i < source.size()) {
    if (source.compare(i, 2, "//") == 0) {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
    } else if (source.compare(i, 2, "/*") == 0) {
      i = source.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (source[i] == '\'') {
      skipQuoted('\'', nullptr);
    } else if (source[i] == '"') {
      std::string literal;
      skipQuoted('"', &literal);
      literals.push_back(literal);
    } else {
      ++i;
    }
  }
  return literals;
}

TEST(ResourceLoaderTest, TranslatesKnownTextsAndReturnsOthersUnchanged) {
  SetResourceDirectory(kResources);
  ResourceLoader loader;
  loader.SetResFileBaseName("tzo");
  loader.SetLanguageID("ENG");
  EXPECT_EQ(loader.ResourcePath(), kResources + "/tzo.ENG");
  EXPECT_EQ(Load(loader, "男"), "Male");
  EXPECT_EQ(Load(loader, "年期数据有误."), "The fiscal year or period is invalid.");
  EXPECT_EQ(Load(loader, "no such message"), "no such message");
}

TEST(ResourceLoaderTest, LanguageWithoutAFileShowsTheTextItself) {
  SetResourceDirectory(kResources);
  ResourceLoader loader;
  loader.SetResFileBaseName("tzo");
  loader.SetLanguageID("XXX");
  EXPECT_EQ(Load(loader, "男"), "男");
}

TEST(ResourceLoaderTest, ReadsTheLineFormat) {
  testsupport::TempDir dir;
  {
    std::ofstream out(dir.Path() + "/m.DEU", std::ios::binary);
    out << "# comment\r\n\r\n甲\tA one\r\n乙\tB\tb\n甲\tsecond\nno tab line\n";
  }
  SetResourceDirectory(dir.Path());
  ResourceLoader loader;
  loader.SetResFileBaseName("m");
  loader.SetLanguageID("DEU");
  EXPECT_EQ(Load(loader, "甲"), "A one");      // first translation wins, CR dropped
  EXPECT_EQ(Load(loader, "乙"), "B\tb");       // only the first TAB separates
  EXPECT_EQ(Load(loader, "no tab line"), "no tab line");
  loader.Unload();
  EXPECT_EQ(Load(loader, "甲"), "A one");      // loads again after Unload
  SetResourceDirectory(kResources);
}

// Every Chinese text written in the system's sources (not the platform's or the stand-ins')
// has an English translation.
TEST(ResourceLoaderTest, EnglishFileHoldsEveryChineseMessageOfTheSources) {
  SetResourceDirectory(kResources);
  ResourceLoader loader;
  loader.SetResFileBaseName("tzo");
  loader.SetLanguageID("ENG");
  std::set<std::string> messages;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(testsupport::SourcePath("src"))) {
    if (!entry.is_regular_file()) continue;
    std::string path = entry.path().generic_string();
    if (path.find("/src/family/") != std::string::npos ||
        path.find("/src/platform/") != std::string::npos) {
      continue;
    }
    std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    for (const std::string& value : StringLiterals(source)) {
      bool wide = false;
      for (unsigned char c : value) wide = wide || c >= 0xE0;  // 3-byte UTF-8 (CJK)
      if (wide) messages.insert(value);
    }
  }
  ASSERT_FALSE(messages.empty());
  for (const std::string& message : messages) {
    // Lookup texts carry no outer blanks and no apostrophes.
    std::string lookup = message;
    for (char& c : lookup) c = c == '\'' ? ' ' : c;
    lookup.erase(0, lookup.find_first_not_of(' '));
    lookup.erase(lookup.find_last_not_of(' ') + 1);
    EXPECT_NE(Load(loader, lookup), lookup) << "no English text for " << message;
  }
}

}  // namespace
}  // namespace family
