#include "slt_script.h"

#include <gtest/gtest.h>

namespace {

TEST(SltScript, ParsesRecordsConditionsAndResults) {
  auto records = slt::ParseScript(
      "# a comment\n"
      "hash-threshold 4\n"
      "\n"
      "statement ok\n"
      "CREATE TABLE t1(a INTEGER,\n b INTEGER)\n"
      "\n"
      "skipif mssql\n"
      "onlyif sqlite # comment\n"
      "statement error\n"
      "SELECT nothing\n"
      "\n"
      "query IT rowsort label-1\n"
      "SELECT a, b\n"
      "  FROM t1\n"
      "----\n"
      "1\n"
      "(empty)\n"
      "\n"
      "onlyif mssql\n"
      "halt\n");
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].kind, slt::Record::Kind::HashThreshold);
  EXPECT_EQ(records[0].iThreshold, 4);
  EXPECT_EQ(records[1].sSql, "CREATE TABLE t1(a INTEGER,\n b INTEGER)");
  EXPECT_FALSE(records[1].bExpectError);
  EXPECT_TRUE(records[2].bExpectError);
  EXPECT_FALSE(records[2].AppliesTo("mssql"));
  EXPECT_TRUE(records[2].AppliesTo("sqlite"));
  EXPECT_FALSE(records[2].AppliesTo("postgresql"));
  EXPECT_EQ(records[3].kind, slt::Record::Kind::Query);
  EXPECT_EQ(records[3].iLine, 13);
  EXPECT_EQ(records[3].sTypes, "IT");
  EXPECT_EQ(records[3].sSort, "rowsort");
  EXPECT_EQ(records[3].sLabel, "label-1");
  EXPECT_EQ(records[3].sSql, "SELECT a, b\n  FROM t1");
  EXPECT_EQ(records[3].expected, (std::vector<std::string>{"1", "(empty)"}));
  EXPECT_EQ(records[4].kind, slt::Record::Kind::Halt);
  EXPECT_TRUE(records[4].AppliesTo("mssql"));
  EXPECT_FALSE(records[4].AppliesTo("postgresql"));
  EXPECT_THROW(slt::ParseScript("query I wrongsort\nSELECT 1\n"), std::runtime_error);
}

TEST(SltScript, FormatsValuesByColumnType) {
  slt::Cell null{.bNull = true};
  slt::Cell integer{.bNumber = true, .iValue = -7, .bInteger = true, .sText = "-7"};
  slt::Cell real{.bNumber = true, .dValue = 2.5626, .sText = "2.5626"};
  slt::Cell text{.sText = "12ab\tc"};
  slt::Cell empty{};
  struct Case { char type; slt::Cell cell; const char* expected; };
  const Case cases[] = {
      {'I', null, "NULL"},     {'T', null, "NULL"},       {'R', null, "NULL"},
      {'I', integer, "-7"},    {'R', integer, "-7.000"},  {'T', integer, "-7"},
      {'I', real, "2"},        {'R', real, "2.563"},      {'T', real, "2.5626"},
      {'I', text, "12"},       {'T', text, "12ab@c"},     {'T', empty, "(empty)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slt::FormatCell(c.type, c.cell), c.expected) << c.type << " " << c.cell.sText;
  }
}

TEST(SltScript, SortsAndHashesLikeTheSuite) {
  std::vector<std::vector<std::string>> rows = {{"3", "b"}, {"1", "z"}, {"3", "a"}};
  EXPECT_EQ(slt::SortedValues(rows, "nosort"),
            (std::vector<std::string>{"3", "b", "1", "z", "3", "a"}));
  EXPECT_EQ(slt::SortedValues(rows, "rowsort"),
            (std::vector<std::string>{"1", "z", "3", "a", "3", "b"}));
  EXPECT_EQ(slt::SortedValues(rows, "valuesort"),
            (std::vector<std::string>{"1", "3", "3", "a", "b", "z"}));
  // md5 of "1\n2\n3\n"
  EXPECT_EQ(slt::HashedValues({"1", "2", "3"}), "3 values hashing to c0710d6b4f15dfa88f600b0e6b624077");
  EXPECT_EQ(slt::StatedResult({"1", "2", "3"}, 3), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(slt::StatedResult({"1", "2", "3"}, 2).size(), 1u);
  EXPECT_EQ(slt::StatedResult({"1", "2", "3"}, 0).size(), 3u);
}

}  // namespace
