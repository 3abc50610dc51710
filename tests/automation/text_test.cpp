// UTF-8 text helpers count characters, not bytes.
#include <gtest/gtest.h>

#include "platform/automation/text.h"

namespace automation {
namespace {

TEST(Text, CountsCharacters) {
  EXPECT_EQ(CharLength(""), 0u);
  EXPECT_EQ(CharLength("abc"), 3u);
  EXPECT_EQ(CharLength("凭证字"), 3u);
  EXPECT_EQ(CharSubstr("a凭证b", 1, 2), "凭证");
  EXPECT_EQ(CharSubstr("a凭证b", 3), "b");
  EXPECT_EQ(CharSubstr("abc", 5, 1), "");
}

TEST(Text, CaseInsensitiveAsciiOnly) {
  EXPECT_TRUE(EqualsNoCase("Data Source=", "data source="));
  EXPECT_FALSE(EqualsNoCase("abc", "abd"));
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
  EXPECT_EQ(FindNoCase("x;INITIAL CATALOG=gl", "Initial Catalog="), 2u);
  EXPECT_EQ(FindNoCase("abc", "z"), std::string::npos);
}

TEST(Text, TrimsBlanks) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
}

}  // namespace
}  // namespace automation
