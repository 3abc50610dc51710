// The corpus format: records, parameters, expected results and malformed input.
#include <gtest/gtest.h>

#include "corpus_format.h"

namespace {

using corpus::ParseCorpus;
using corpus::Record;

// One text holds each kind of record; the skip line and the comment lines make no records, so
// eight remain.
TEST(CorpusFormatTest, ReadsEveryKindOfRecord) {
  const std::string text =
      "# form: a statement\n"
      "statement ok\n"
      "CREATE TABLE t (a int)\n"
      "INSERT INTO t VALUES (1)\n"
      "\n"
      "skip not yet\n"
      "statement error 208 Invalid object name\n"
      "SELECT * FROM x\n"
      "\n"
      "query IT rowsort\n"
      "param adInteger 1\n"
      "param adVarChar(20) 'it''s'\n"
      "param adNumeric(18,4) inout 2.5\n"
      "SELECT a, ? FROM t WHERE a = ?\n"
      "----\n"
      "1|  x  \n"
      "'a | b' | NULL\n"
      "\n"
      "statement ok proc\n"
      "param @Out adInteger out\n"
      "param adInteger return\n"
      "p\n"
      "----\n"
      "@1 5\n"
      "@return 0\n"
      "affected 2\n"
      "\n"
      "statement error param\n"
      "SELECT 1\n"
      "\n"
      "connection other gl2\n"
      "disconnect other\n"
      "halt\n";
  std::vector<Record> r = ParseCorpus(text);
  ASSERT_EQ(r.size(), 8u);

  EXPECT_EQ(r[0].kind, Record::Kind::Statement);
  EXPECT_EQ(r[0].sSql, "CREATE TABLE t (a int)\nINSERT INTO t VALUES (1)");
  EXPECT_EQ(r[0].sComment, "form: a statement\n");

  EXPECT_TRUE(r[1].bExpectError);
  EXPECT_EQ(r[1].iNativeError, 208);
  EXPECT_EQ(r[1].sErrorText, "Invalid object name");
  EXPECT_EQ(r[1].sSkipReason.value_or(""), "not yet");
  // iLine is the line of the record's head (7), not the line of the skip before it.
  EXPECT_EQ(r[1].iLine, 7);

  EXPECT_EQ(r[2].kind, Record::Kind::Query);
  EXPECT_EQ(r[2].sTypes, "IT");
  EXPECT_TRUE(r[2].bRowSort);
  EXPECT_FALSE(r[2].sSkipReason.has_value());
  ASSERT_EQ(r[2].params.size(), 3u);
  EXPECT_EQ(r[2].params[1].sType, "adVarChar");
  EXPECT_EQ(r[2].params[1].iSize, 20);
  // The value is kept as written, with its quotes and the doubled quote; the runner removes them
  // when it binds the parameter.
  EXPECT_EQ(r[2].params[1].sValue, "'it''s'");
  EXPECT_EQ(r[2].params[2].iPrecision, 18);
  EXPECT_EQ(r[2].params[2].iScale, 4);
  EXPECT_EQ(r[2].params[2].sDirection, "inout");
  EXPECT_EQ(r[2].sSql, "SELECT a, ? FROM t WHERE a = ?");
  // "1|  x  " is normalised to "1 | x", and the "|" inside the quoted cell does not split it.
  EXPECT_EQ(r[2].expectedRows, (std::vector<std::string>{"1 | x", "'a | b' | NULL"}));

  EXPECT_TRUE(r[3].bProc);
  EXPECT_EQ(r[3].params[0].sName, "@Out");
  EXPECT_EQ(r[3].params[0].sDirection, "out");
  EXPECT_FALSE(r[3].params[0].bHasValue);
  EXPECT_EQ(r[3].params[1].sDirection, "return");
  // "@1 5" and "@return 0" make two outputs; "affected 2" is kept separately.
  EXPECT_EQ(r[3].outputs.size(), 2u);
  EXPECT_EQ(r[3].affected.value_or(-1), 2);

  EXPECT_TRUE(r[4].bParamError);
  EXPECT_EQ(r[5].kind, Record::Kind::Connection);
  EXPECT_EQ(r[5].sCatalog, "gl2");
  EXPECT_EQ(r[6].kind, Record::Kind::Disconnect);
  EXPECT_EQ(r[7].kind, Record::Kind::Halt);
}

TEST(CorpusFormatTest, MalformedRecordsNameTheirLine) {
  const char* bad[] = {
      "statement\nSELECT 1\n",
      "query I\nSELECT 1\n",
      "frobnicate\n",
      "\n\nstatement ok\n\n",
  };
  const char* line[] = {"line 1", "line 1", "line 1", "line 3"};
  for (size_t i = 0; i < std::size(bad); ++i) {
    try {
      ParseCorpus(bad[i]);
      ADD_FAILURE() << "accepted: " << bad[i];
    } catch (const std::runtime_error& e) {
      // rfind with position 0 returns 0 only when the message starts with the expected "line N".
      EXPECT_EQ(std::string(e.what()).rfind(line[i], 0), 0u) << e.what();
    }
  }
}

}  // namespace
