// glimport sql as a query tool: SQL Server's error lines (number, level, state, line of the
// batch), GO batches that stop at the first failure, the byte-order mark, paths that cannot be
// read, and --timeout on a runaway batch.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../support/gl_database.h"
#include "run_glimport.h"

namespace {

using testsupport::Contains;
using testsupport::ShellQuote;
using Output = testsupport::GlimportOutput;

class SqlCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(testsupport::GlimportPath())) << "build glimport first";
    testsupport::CreateEmptyDatabase(dir_.Path(), "t");
    db_ = "sql --server " + ShellQuote(dir_.Path()) + " --database t";
    Output made = Sql("-e " + ShellQuote(
                                  "Create Table k (id int Not Null Primary Key, name varchar(5) Not Null)\n"
                                  "Insert k Values (1, 'one')"));
    ASSERT_EQ(made.status, 0) << made.err;
  }

  Output Sql(const std::string& args) { return testsupport::RunGlimportApart(db_ + " " + args, dir_.Path()); }

  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = dir_.Path() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  testsupport::TempDir dir_;
  std::string db_;
};

// Each failing script prints SQL Server's error line on stderr and exits 1. Lines count from
// the start of the failing batch, as SQL Server counts them.
TEST_F(SqlCommandTest, ErrorsPrintTheirNumberLevelStateAndLine) {
  struct Case {
    const char* script;
    const char* msg;          // the first line on stderr
    const char* description;  // part of the second
  };
  const Case cases[] = {
      {"Select 1/0", "Msg 8134, Level 16, State 1, Line 1", "Divide by zero"},
      {"Select 1\nSelect * From nothere", "Msg 208, Level 16, State 1, Line 2", "'nothere'"},
      {"Select 1\n\nSelect 1 +* 2", "Msg 102, Level 15, State 1, Line 3", "near '*'"},
      {"Select nocolumn From k", "Msg 207, Level 16, State 1, Line 1", "'nocolumn'"},
      {"Insert k Values (2, Null)", "Msg 515, Level 16, State 2, Line 1", "NULL"},
      {"\n\nInsert k Values (1, 'again')", "Msg 2627, Level 14, State 1, Line 3", "duplicate key"},
      {"Insert k Values (3, 'toolong')", "Msg 8152, Level 16, State 14, Line 1", "truncated"},
      {"Select Cast(2147483647 As int) + 1", "Msg 8115, Level 16, State 2, Line 1", "overflow"},
      {"Select DateAdd(mth, 1, '2007-01-31')", "Msg 155, Level 15, State 1, Line 1", "dateadd option"},
      {"Select DateDiff(ms, '2000-01-01', '2001-01-01')", "Msg 535, Level 16, State 0, Line 1", "datediff"},
      {"Select DateAdd(year, 8000, '2007-01-31')", "Msg 517, Level 16, State 1, Line 1", "'datetime'"},
      {"Select Power(10, 10)", "Msg 232, Level 16, State 3, Line 1", "type int"},
      {"Select Sqrt(-1)", "Msg 3623, Level 16, State 1, Line 1", "floating point"},
      {"Commit", "Msg 3902, Level 16, State 1, Line 1", "COMMIT TRANSACTION"},
      // Inside IF and WHILE, the line is that of the failing statement.
      {"If 1 = 1\nBegin\n  Select 1\n  Select 1/0\nEnd", "Msg 8134, Level 16, State 1, Line 4", "zero"},
      {"Declare @i int\nSet @i = 0\nWhile @i < 3\nBegin\n  Set @i = @i + 1\n  If @i = 2\n"
       "    Insert k Values (1, 'x')\nEnd",
       "Msg 2627, Level 14, State 1, Line 7", "duplicate key"},
      // GO batches: the line counts from the batch's first line.
      {"Select 1\nGO\nSelect 2\n\nSelect * From nothere\nGO\nSelect 3", "Msg 208, Level 16, State 1, Line 3",
       "'nothere'"},
      {"Select 1\ngo\n\n-- a comment\nSelect 1 From k Where", "Msg 102, Level 15, State 1, Line 3", "syntax"},
  };
  for (const Case& c : cases) {
    Output r = Sql(ShellQuote(WriteFile("case.sql", c.script)));
    EXPECT_EQ(r.status, 1) << c.script << "\n" << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.msg) << c.script << "\n" << r.err;
    EXPECT_TRUE(Contains(r.err, c.description)) << c.script << "\n" << r.err;
  }
}

TEST_F(SqlCommandTest, DivisionByZeroFromTheCommandLine) {
  Output r = Sql("-e " + ShellQuote("Select 1/0"));
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(Contains(r.err, "Msg 8134, Level 16, State 1, Line 1\nDivide by zero error encountered."))
      << r.err;
  EXPECT_EQ(r.out, "");
}

// The first failing batch ends the run: batches before it ran, those after it do not.
TEST_F(SqlCommandTest, StopsAtTheFirstFailingBatch) {
  Output r = Sql(ShellQuote(WriteFile("three.sql",
                                      "Insert k Values (10, 'ten')\nGO\nInsert k Values (10, 'dup')\nGO\n"
                                      "Insert k Values (11, 'never')\n")));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, "Msg 2627")) << r.err;
  Output ids = Sql("--format csv -e " + ShellQuote("Select id From k Order By id"));
  EXPECT_EQ(ids.out, "id\n1\n10\n") << ids.err;
}

TEST_F(SqlCommandTest, SkipsAByteOrderMark) {
  Output r = Sql("--format csv " + ShellQuote(WriteFile("bom.sql", "\xEF\xBB\xBFSelect 7 As n\n")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "n\n7\n");
}

TEST_F(SqlCommandTest, ADirectoryOrAMissingFileIsAnError) {
  for (const std::string& path : {dir_.Path(), dir_.Path() + "/missing.sql"}) {
    Output r = Sql(ShellQuote(path));
    EXPECT_EQ(r.status, 1) << path;
    EXPECT_TRUE(Contains(r.err, "cannot read " + path)) << r.err;
  }
}

// A runaway batch ends with the provider's timeout error; what its transaction wrote is rolled
// back. One loop is the engine's own WHILE, the other a single long SQLite statement.
TEST_F(SqlCommandTest, TimeoutEndsARunawayBatchAndRollsItBack) {
  ASSERT_EQ(Sql("-e " + ShellQuote("Insert k Select id + 1, name From k\nInsert k Select id + 2, name From k\n"
                                   "Insert k Select id + 4, name From k\nInsert k Select id + 8, name From k"))
                .status,
            0);
  const char* runaways[] = {
      "Begin Tran\nInsert k Values (100, 'x')\nDeclare @i int\nSet @i = 0\nWhile 1 = 1 Set @i = @i + 1",
      "Begin Tran\nInsert k Values (100, 'x')\nSelect Count(*) From k a, k b, k c, k d, k e, k f, k g",
  };
  for (const char* runaway : runaways) {
    Output r = Sql("--timeout 1 -e " + ShellQuote(runaway));
    EXPECT_EQ(r.status, 1) << runaway;
    EXPECT_TRUE(Contains(r.err, "Query timeout expired (0x80040E31, SQL state HYT00)")) << r.err;
    Output left = Sql("--format csv -e " + ShellQuote("Select Count(*) As n From k Where id = 100"));
    EXPECT_EQ(left.out, "n\n0\n") << runaway;
  }
  Output bad = Sql("--timeout soon -e " + ShellQuote("Select 1"));
  EXPECT_EQ(bad.status, 2);
}

}  // namespace
