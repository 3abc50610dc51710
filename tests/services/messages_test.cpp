// TranslateText, CountBlanks and the per-thread loader cache, with a fake resource loader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "context/parse.h"
#include "interfaces/resloader.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "context/message_loader.h"
#include "services/messages.h"

namespace opvgl {
namespace {

// What the fake loaders of a test saw.
struct LoaderLog {
  int created = 0;
  int unloaded = 0;
  std::vector<std::string> lookups;
  std::string baseName;
  std::string language;
};

class FakeLoader : public q9resloader::Loader {
 public:
  explicit FakeLoader(LoaderLog& log) : log_(log) { ++log_.created; }
  void SetResFileBaseName(const std::string& sName) override { log_.baseName = sName; }
  void SetLanguageID(const std::string& sLanguage) override { log_.language = sLanguage; }
  std::string LoadString(std::string& sText) override {
    log_.lookups.push_back(sText);
    return "<" + log_.language + ":" + sText + ">";
  }
  void Unload() override { ++log_.unloaded; }

 private:
  LoaderLog& log_;
};

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { ReleaseThreadMessageLoader(); }
  void TearDown() override { ReleaseThreadMessageLoader(); }

  LoaderLog log_;
  automation::ScopedRegistration fake_{q9resloader::kLoaderProgId, [this] {
                                         return std::make_shared<FakeLoader>(log_);
                                       }};
};

TEST_F(MessagesTest, BlankTextsBecomeEmptyInEveryLanguage) {
  for (const char* language : {"CHS", "ENG", ""}) {
    EXPECT_EQ(TranslateText("", language), "");
    EXPECT_EQ(TranslateText("   ", language), "");
  }
  EXPECT_EQ(log_.created, 0);
}

TEST_F(MessagesTest, ChineseComesBackUnchangedInAnyLetterCase) {
  for (const char* language : {"CHS", "chs", "cHs"}) {
    EXPECT_EQ(TranslateText("  'it's 年期'  ", language), "  'it's 年期'  ");
  }
  EXPECT_EQ(log_.created, 0);
}

TEST_F(MessagesTest, OtherLanguagesKeepBlanksAndApostrophesAroundTheLookup) {
  struct Case {
    const char* text;
    const char* lookup;
    const char* result;
  };
  for (const Case& c : {Case{"  'abc'  ", "abc", "  '<ENG:abc>'  "},
                        Case{"it's", "it s", "<ENG:it s>"},
                        Case{"年期数据有误.", "年期数据有误.", "<ENG:年期数据有误.>"},
                        Case{" 'x", "x", " '<ENG:x>"}}) {
    log_.lookups.clear();
    EXPECT_EQ(TranslateText(c.text, "ENG"), c.result) << c.text;
    ASSERT_EQ(log_.lookups.size(), 1u);
    EXPECT_EQ(log_.lookups[0], c.lookup);
  }
  EXPECT_EQ(log_.baseName, "tzo");
}

TEST_F(MessagesTest, LoaderIsCachedPerLanguage) {
  TranslateText("a", "ENG");
  TranslateText("b", "ENG");
  EXPECT_EQ(log_.created, 1);
  EXPECT_EQ(log_.unloaded, 0);
  TranslateText("c", "eng");  // the cached language is compared with letter case
  EXPECT_EQ(log_.created, 2);
  EXPECT_EQ(log_.unloaded, 1);
  EXPECT_EQ(log_.language, "eng");
}

TEST_F(MessagesTest, DestroyingAParseReleasesTheThreadLoader) {
  TranslateText("a", "ENG");
  { CParse parse; }
  EXPECT_EQ(log_.unloaded, 1);
  TranslateText("b", "ENG");
  EXPECT_EQ(log_.created, 2);
}

TEST_F(MessagesTest, EachThreadHasItsOwnLoader) {
  TranslateText("a", "ENG");
  std::thread other([] {
    TranslateText("b", "ENG");
    ReleaseThreadMessageLoader();
  });
  other.join();
  TranslateText("c", "ENG");
  EXPECT_EQ(log_.created, 2);
}

TEST(MessagesFailureTest, FailingLoaderGivesTheLookupTextAndKeepsTheErrorBeingHandled) {
  ReleaseThreadMessageLoader();
  struct Case {
    const char* name;
    automation::Factory factory;
  };
  for (const Case& c :
       {Case{"not registered", nullptr},
        Case{"factory raises",
             [] () -> automation::ObjectPtr { automation::Raise(75, "loader", "broken"); }}}) {
    std::unique_ptr<automation::ScopedRegistration> registration;
    automation::Unregister(q9resloader::kLoaderProgId);
    if (c.factory) {
      registration = std::make_unique<automation::ScopedRegistration>(q9resloader::kLoaderProgId,
                                                                      c.factory);
    }
    std::string translated;
    try {
      try {
        automation::Raise(kErrInvalidData, "OPVGLImport.ImportData.Import", "pending");
      } catch (const automation::Error&) {
        translated = TranslateText("  'it's'  ", "ENG");
        throw;
      }
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), kErrInvalidData) << c.name;
      EXPECT_EQ(e.Source(), "OPVGLImport.ImportData.Import") << c.name;
      EXPECT_EQ(e.Description(), "pending") << c.name;
    }
    EXPECT_EQ(translated, "it s") << c.name;
    EXPECT_EQ(TranslateText("x", "ENG"), "x") << c.name;  // nothing left pending
  }
}

TEST(CountBlanksTest, CutsTheRunOfBlanksAtOneEnd) {
  struct Case {
    const char* text;
    bool fromStart;
    int count;
    const char* rest;
  };
  for (const Case& c : {Case{"  ab ", true, 2, "ab "}, Case{"  ab ", false, 1, "  ab"},
                        Case{"ab", true, 0, "ab"}, Case{"   ", true, 3, ""},
                        Case{"   ", false, 3, ""}, Case{"", false, 0, ""}}) {
    std::string text = c.text;
    EXPECT_EQ(CountBlanks(text, c.fromStart), c.count) << '"' << c.text << '"';
    EXPECT_EQ(text, c.rest);
  }
}

}  // namespace
}  // namespace opvgl
