// The property string grammar and the typed readers of CParse.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "context/parse.h"
#include "platform/automation/error.h"

namespace opvgl {
namespace {

struct GrammarCase {
  const char* name;
  std::string input;
  std::map<std::string, std::string> expected;  // key -> value; every other key reads ""
};
// Shows the input in test listings (instead of a dump of the case's bytes).
void PrintTo(const GrammarCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class GrammarTest : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(GrammarTest, ParsesEntries) {
  const GrammarCase& c = GetParam();
  CParse parse;
  EXPECT_TRUE(parse.ParseString(c.input));
  EXPECT_EQ(parse.PropsString(), c.input);
  for (const auto& [key, value] : c.expected) {
    EXPECT_EQ(parse.GetProperty(key), value) << "key " << key;
  }
}

INSTANTIATE_TEST_SUITE_P(
    PropertyStrings, GrammarTest,
    ::testing::Values(
        GrammarCase{"worked_example",
                    "UserID=16; LANGUAGE = CHS ;ConnectString={Provider=SQLOLEDB.1;Data "
                    "Source=srv; Initial Catalog=gl}",
                    {{"UserID", "16"},
                     {"LANGUAGE", "CHS"},
                     {"ConnectString", "Provider=SQLOLEDB.1;Data Source=srv; Initial Catalog=gl"},
                     {"Data Source", ""}}},
        GrammarCase{"empty_entry_joins_next_key", "A=1;;B=2",
                    {{"A", "1"}, {";B", "2"}, {"B", ""}}},
        GrammarCase{"entry_without_equals_swallows_next_key", "A=1;junk;B=2",
                    {{"A", "1"}, {"junk;B", "2"}, {"junk", ""}, {"B", ""}}},
        GrammarCase{"last_key_without_value", "A=1;B", {{"A", "1"}, {"B", ""}}},
        GrammarCase{"trailing_separator_and_blanks", "A=1;  ", {{"A", "1"}}},
        GrammarCase{"braced_value_keeps_inner_separators", "K={ a=b; c }", {{"K", "a=b; c"}}},
        GrammarCase{"missing_closing_brace_runs_to_end", "K={a=1;B=2", {{"K", "a=1;B=2"}, {"B", ""}}},
        GrammarCase{"text_after_closing_brace_dropped", "K={v} junk ;L=2", {{"K", "v"}, {"L", "2"}}},
        GrammarCase{"empty_string", "", {{"", ""}, {"UserID", ""}}},
        GrammarCase{"keys_ignore_case_values_keep_it", "Language=chs", {{"LANGUAGE", "chs"}}}),
    [](const ::testing::TestParamInfo<GrammarCase>& tpi) { return std::string(tpi.param.name); });

TEST(CParseTest, DuplicateKeyRaises457AndKeepsWhatCameBefore) {
  CParse parse;
  const std::string input = "A=0; userid=1;UserID=2;B=3";
  try {
    parse.ParseString(input);
    FAIL() << "expected error 457";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), automation::kDuplicateKey);
  }
  EXPECT_EQ(parse.PropsString(), input);
  EXPECT_EQ(parse.GetProperty("A"), "0");
  EXPECT_EQ(parse.GetProperty("USERID"), "1");
  EXPECT_EQ(parse.GetProperty("B"), "");
}

TEST(CParseTest, ReparsingReplacesTheTable) {
  CParse parse;
  parse.ParseString("A=1");
  parse.ParseString("B=2");
  EXPECT_EQ(parse.GetProperty("A"), "");
  EXPECT_EQ(parse.GetProperty("B"), "2");
}

TEST(CParseTest, TypedReaders) {
  CParse parse;
  parse.ParseString(
      "ConnectString={x=1;y=2};DBMS Name=Oracle;DBMS Version=9;UserID= 16 ;UserName=ann;"
      "SubID=s1;LANGUAGE=ENG;AcctType=gy");
  EXPECT_EQ(parse.ConStr(), "x=1;y=2");
  EXPECT_EQ(parse.ConDBMSName(), "Oracle");
  EXPECT_EQ(parse.ConDBMSVersion(), "9");
  EXPECT_EQ(parse.UserID(), 16);
  EXPECT_EQ(parse.UserName(), "ann");
  EXPECT_EQ(parse.SUBID(), "s1");
  EXPECT_EQ(parse.LanguageID(), "ENG");
  EXPECT_TRUE(parse.IsIndustry());
}

TEST(CParseTest, UserIDOfMissingEmptyOrNonNumericValueIsTypeMismatch) {
  for (const char* input : {"", "UserID=", "UserID=abc", "UserName=x"}) {
    CParse parse;
    parse.ParseString(input);
    try {
      parse.UserID();
      FAIL() << "expected error 13 for " << input;
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), automation::kTypeMismatch) << input;
    }
  }
}

TEST(CParseTest, IsIndustryOnlyForGY) {
  struct Case {
    const char* input;
    bool expected;
  };
  for (const Case& c : {Case{"AcctType=GY", true}, Case{"AcctType=gY", true},
                        Case{"AcctType=GYX", false}, Case{"", false}}) {
    CParse parse;
    parse.ParseString(c.input);
    EXPECT_EQ(parse.IsIndustry(), c.expected) << c.input;
  }
}

// A plain value reads back as itself as the only value of its entry: the oracle is the
// grammar itself, parsing "K=<value>;Next=1".
TEST(IsPlainEntryValueTest, PlainValuesReadBackAndOthersAreRefused) {
  struct Case {
    const char* value;
    bool plain;
  };
  for (const Case& c : {Case{"psi", true}, Case{"O'Brien db", true}, Case{"", true},
                        Case{" srv ", true}, Case{"a;Password=x", false}, Case{"a=b", false},
                        Case{"{a}", false}, Case{"a}b", false}, Case{"a{b", false},
                        Case{" \"a", false}, Case{"'a", false}}) {
    EXPECT_EQ(IsPlainEntryValue(c.value), c.plain) << c.value;
    if (c.plain) {
      CParse parse;
      parse.ParseString(std::string("K=") + c.value + ";Next=1");
      std::string sTrimmed = c.value;
      sTrimmed.erase(0, sTrimmed.find_first_not_of(' ') == std::string::npos
                            ? sTrimmed.size()
                            : sTrimmed.find_first_not_of(' '));
      sTrimmed.erase(sTrimmed.find_last_not_of(' ') + 1);
      EXPECT_EQ(parse.GetProperty("K"), sTrimmed) << c.value;
      EXPECT_EQ(parse.GetProperty("Next"), "1") << c.value;
    }
  }
}

// WithProperty gives one entry a new value; the oracle is the grammar: the new string parses
// to the same properties with that one changed, and parses without a duplicate key.
TEST(WithPropertyTest, SetsOneEntryAndKeepsTheOthers) {
  struct Case {
    const char* name;
    const char* props;
    const char* expected;
  };
  const Case cases[] = {
      {"replaced_in_place", "ConnectString={Provider=X;Data Source=d};UserID=16;LANGUAGE=CHS",
       "ConnectString={Provider=X;Data Source=d};UserID=20;LANGUAGE=CHS"},
      {"key_in_other_case", "userid = 16 ;A=1", "userid=20;A=1"},
      {"added_when_missing", "A=1;B={x;y}", "A=1;B={x;y};UserID=20"},
      {"later_duplicates_left_out", "UserID=1;A=2;USERID=3", "UserID=20;A=2"},
      {"empty_string", "", "UserID=20"},
      {"junk_after_brace_dropped", "A={1}junk;B=2", "A={1};B=2;UserID=20"},
  };
  for (const Case& c : cases) {
    const std::string out = WithProperty(c.props, "UserID", "20");
    EXPECT_EQ(out, c.expected) << c.name;
    CParse parse;
    parse.ParseString(out);
    EXPECT_EQ(parse.UserID(), 20) << c.name;
  }
}

}  // namespace
}  // namespace opvgl
