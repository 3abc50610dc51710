// glimport from a shell, as a new user runs it: init, set-connect, has-connect, sql, the refusal
// of a caller who is not an administrator, errors and help.
//
// The tests run the glimport program built beside this test program (<build>/glimport). A
// non-administrator is made by changing t_User so that the account running the tests is no
// longer in the administrators group; the security service maps callers by account, so no
// other identity can be claimed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/gl_database.h"
#include "../support/test_helpers.h"
#include "run_glimport.h"

namespace {

using Result = testsupport::GlimportResult;
using testsupport::RunGlimport;
constexpr auto Quote = testsupport::ShellQuote;
constexpr auto Glimport = testsupport::GlimportPath;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class GlimportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(Glimport())) << "build the glimport target first";
    server_ = Quote(dir_.Path());
    gl_ = "--server " + server_ + " --database gl";
  }

  testsupport::TempDir dir_;
  std::string server_;
  std::string gl_;
};

TEST_F(GlimportTest, NewLedgerPointedAtASourceByItsAdministrator) {
  Result init = RunGlimport("init " + gl_);
  ASSERT_EQ(init.status, 0) << init.out;
  EXPECT_TRUE(Contains(init.out, "created GL database gl")) << init.out;
  Result again = RunGlimport("init " + gl_);
  EXPECT_EQ(again.status, 1) << "a second init must not overwrite the ledger";
  EXPECT_TRUE(Contains(again.out, "already exists")) << again.out;
  EXPECT_TRUE(Contains(again.out, "source: ")) << again.out;

  testsupport::CreateEmptyDatabase(dir_.Path(), "psi");

  Result none = RunGlimport("has-connect " + gl_);
  EXPECT_EQ(none.status, 0) << none.out;
  EXPECT_TRUE(Contains(none.out, "connected: no")) << none.out;

  Result set = RunGlimport("set-connect " + gl_ + " --source-server " + server_ +
                   " --source-database ' psi '");
  ASSERT_EQ(set.status, 0) << set.out;

  Result has = RunGlimport("has-connect " + gl_);
  EXPECT_EQ(has.status, 0) << has.out;
  EXPECT_TRUE(Contains(has.out, "connected: yes")) << has.out;
  EXPECT_TRUE(Contains(has.out, "server: " + dir_.Path() + "\n")) << has.out;
  EXPECT_TRUE(Contains(has.out, "database: psi\n")) << has.out;

  // The same through a whole property string.
  Result dsn = RunGlimport("has-connect --dsn " +
                   Quote("ConnectString={Provider=SQLOLEDB.1;Data Source=" + dir_.Path() +
                         ";Initial Catalog=gl};UserID=16;LANGUAGE=ENG"));
  EXPECT_TRUE(Contains(dsn.out, "database: psi")) << dsn.out;

  Result stored = RunGlimport("sql " + gl_ + " --format csv -e " +
                      Quote("Select FValue From t_SystemProfile Where FKey = "
                            "'ImportConnectString'"));
  EXPECT_EQ(stored.status, 0) << stored.out;
  EXPECT_FALSE(Contains(stored.out, "Password")) << stored.out;

  Result cleared = RunGlimport("set-connect " + gl_ + " --source-server '' --source-database ''");
  EXPECT_EQ(cleared.status, 0) << cleared.out;
  EXPECT_TRUE(Contains(RunGlimport("has-connect " + gl_).out, "connected: no"));
}

TEST_F(GlimportTest, CallerWhoIsNoAdministratorIsRefused) {
  ASSERT_EQ(RunGlimport("init " + gl_).status, 0);
  testsupport::CreateEmptyDatabase(dir_.Path(), "psi");
  ASSERT_EQ(RunGlimport("sql " + gl_ + " -e 'Delete From t_Group Where FUserID = 16'").status, 0);

  Result refused = RunGlimport("set-connect " + gl_ + " --source-server " + server_ +
                       " --source-database psi");
  EXPECT_NE(refused.status, 0);
  EXPECT_TRUE(Contains(refused.out, "0x80044010")) << refused.out;
  EXPECT_TRUE(Contains(refused.out, "OPVGLImport.ImportData.SetConnect")) << refused.out;
  EXPECT_TRUE(Contains(refused.out, "It must be Administrator to use this function."))
      << refused.out;
  EXPECT_TRUE(Contains(RunGlimport("has-connect " + gl_).out, "connected: no"));
}

TEST_F(GlimportTest, SqlPrintsRowsInEachFormat) {
  ASSERT_EQ(RunGlimport("init " + gl_).status, 0);
  const std::string query = Quote(
      "Select FItemClassID, FSQLTableName From t_ItemClass Where FItemClassID In (1, 48) "
      "Order By FItemClassID");
  Result table = RunGlimport("sql " + gl_ + " -e " + query);
  EXPECT_EQ(table.status, 0) << table.out;
  EXPECT_TRUE(Contains(table.out, "FItemClassID | FSQLTableName")) << table.out;
  EXPECT_TRUE(Contains(table.out, "48           | t_ICItem")) << table.out;
  EXPECT_TRUE(Contains(table.out, "(2 rows)")) << table.out;

  Result csv = RunGlimport("sql " + gl_ + " --format csv -e " + query);
  EXPECT_EQ(csv.out, "FItemClassID,FSQLTableName\n1,t_Organization\n48,t_ICItem\n");

  Result json = RunGlimport("sql " + gl_ + " --format=json -e " + query);
  EXPECT_EQ(json.out,
            "[\n  {\"FItemClassID\": 1, \"FSQLTableName\": \"t_Organization\"},\n"
            "  {\"FItemClassID\": 48, \"FSQLTableName\": \"t_ICItem\"}\n]\n");

  const std::string file = dir_.Path() + "/count.sql";
  std::FILE* out = std::fopen(file.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs("Select Count(*) As N From t_User\n", out);
  std::fclose(out);
  EXPECT_EQ(RunGlimport("sql " + gl_ + " --format csv " + Quote(file)).out, "N\n2\n");
  EXPECT_EQ(RunGlimport("sql " + gl_ + " --format csv - < " + Quote(file)).out, "N\n2\n");
}

TEST_F(GlimportTest, ErrorsPrintNumberSourceAndDescription) {
  Result missing = RunGlimport("sql --server " + server_ + " --database nosuchdb -e 'Select 1'");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_TRUE(Contains(missing.out, "error 0x")) << missing.out;
  EXPECT_TRUE(Contains(missing.out, "source: ")) << missing.out;
  EXPECT_TRUE(Contains(missing.out, "description: ")) << missing.out;

  ASSERT_EQ(RunGlimport("init " + gl_).status, 0);
  Result badSql = RunGlimport("sql " + gl_ + " -e 'Select * From t_NoSuchTable'");
  EXPECT_EQ(badSql.status, 1) << badSql.out;
  EXPECT_TRUE(Contains(badSql.out, "t_NoSuchTable")) << badSql.out;

  Result probe = RunGlimport("set-connect " + gl_ + " --source-server " + server_ +
                     " --source-database nosuchdb");
  EXPECT_EQ(probe.status, 1) << probe.out;
  EXPECT_FALSE(Contains(probe.out, "plumtreewaltz")) << "the source password is never shown";
  EXPECT_TRUE(Contains(RunGlimport("has-connect " + gl_).out, "connected: no"));

  Result duplicate = RunGlimport("has-connect --dsn 'UserID=1;userid=2'");
  EXPECT_EQ(duplicate.status, 1) << duplicate.out;
  EXPECT_TRUE(Contains(duplicate.out, "(457)")) << duplicate.out;
}

TEST_F(GlimportTest, FailedInitLeavesNothingBehind) {
  const std::filesystem::path broken = std::filesystem::path(dir_.Path()) / "broken.sql";
  {
    std::ofstream out(broken);
    out << "CREATE TABLE t_First (FID int)\nGO\nCREATE TABLE t_Broken (FID int,,)\n";
  }
  Result failed = RunGlimport("init " + gl_ + " --schema " + Quote(broken.string()));
  EXPECT_EQ(failed.status, 1) << failed.out;
  EXPECT_TRUE(Contains(failed.out, "Incorrect syntax")) << failed.out;
  EXPECT_FALSE(Contains(failed.out, "not removed")) << failed.out;
  for (const char* file : {"gl.sqlite", "gl.sqlite-wal", "gl.sqlite-shm"}) {
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.Path()) / file)) << file;
  }
  Result init = RunGlimport("init " + gl_);
  EXPECT_EQ(init.status, 0) << init.out;

  // A name that cannot be a database's is refused by the engine; nothing is made outside the
  // server directory.
  Result escape = RunGlimport("init --server " + server_ + " --database ../escape");
  EXPECT_EQ(escape.status, 1) << escape.out;
  EXPECT_TRUE(Contains(escape.out, "source: ")) << escape.out;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.Path()).parent_path() / "escape.sqlite"));
}

TEST_F(GlimportTest, InitUpgradeBringsAnOlderLedgerUpToDate) {
  ASSERT_EQ(RunGlimport("init " + gl_).status, 0);
  const std::string sState = Quote(
      "Select (Select Count(*) From sysobjects Where xtype = 'P') As P, "
      "(Select Count(*) From t_SupportedProc) As S, Case When Object_Id('t_ICMaxNum') Is Null "
      "Then 0 Else 1 End As T, (Select Count(*) From t_User) As U");
  const std::string sNew = RunGlimport("sql " + gl_ + " --format csv -e " + sState).out;
  EXPECT_EQ(sNew, "P,S,T,U\n3,3,1,2\n");
  ASSERT_EQ(RunGlimport("sql " + gl_ + " -e " +
                        Quote("DROP PROCEDURE GetICMaxNum DROP TABLE t_ICMaxNum "
                              "DELETE FROM t_SupportedProc"))
                .status,
            0);
  for (int run = 0; run < 2; ++run) {
    Result upgrade = RunGlimport("init --upgrade " + gl_);
    EXPECT_EQ(upgrade.status, 0) << upgrade.out;
    EXPECT_TRUE(Contains(upgrade.out, "upgraded GL database gl")) << upgrade.out;
    EXPECT_EQ(RunGlimport("sql " + gl_ + " --format csv -e " + sState).out, sNew) << run;
  }

  Result missing = RunGlimport("init --upgrade --server " + server_ + " --database nosuchdb");
  EXPECT_EQ(missing.status, 2) << missing.out;
  EXPECT_TRUE(Contains(missing.out, "no database nosuchdb")) << missing.out;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.Path()) / "nosuchdb.sqlite"));
}

// Outside names never add or replace an entry of a property or connection string: the
// command refuses them before anything is made or stored.
TEST_F(GlimportTest, NamesThatWouldChangeAConnectionStringAreRefused) {
  ASSERT_EQ(RunGlimport("init " + gl_).status, 0);
  testsupport::CreateEmptyDatabase(dir_.Path(), "psi");
  const std::string sBefore = RunGlimport("sql " + gl_ + " --format csv -e " +
                                          Quote("Select Count(*) From t_User")).out;

  // init on a name that ends its entry would have run the schema against the existing "gl".
  Result init = RunGlimport("init --server " + server_ + " --database " +
                            Quote("x;Initial Catalog=gl"));
  EXPECT_EQ(init.status, 2) << init.out;
  EXPECT_TRUE(Contains(init.out, "database \"x;Initial Catalog=gl\" cannot be used")) << init.out;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.Path()) /
                                       "x;Initial Catalog=gl.sqlite"));

  for (const std::string& args :
       {"sql --server " + server_ + " --database " + Quote("psi;Initial Catalog=gl") + " -e 1",
        "status --server " + server_ + " --database gl --language " + Quote("CHS;UserID=1"),
        "has-connect --server " + server_ + " --database gl --user " + Quote("1;DBMS Name=Oracle"),
        "init --server " + Quote(dir_.Path() + ";x") + " --database other"}) {
    Result r = RunGlimport(args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, "cannot be used")) << args << "\n" << r.out;
  }

  // The source names are the component's to refuse: nothing is stored, no password leaks.
  Result set = RunGlimport("set-connect " + gl_ + " --source-server " + server_ +
                           " --source-database " + Quote("psi;Password=Leaked;Initial Catalog=gl"));
  EXPECT_EQ(set.status, 1) << set.out;
  EXPECT_TRUE(Contains(set.out, "Invalid database name")) << set.out;
  EXPECT_TRUE(Contains(RunGlimport("has-connect " + gl_).out, "connected: no"));
  EXPECT_EQ(RunGlimport("sql " + gl_ + " --format csv -e " +
                        Quote("Select Count(*) From t_User")).out,
            sBefore);
}

// With no "ImportConnectString" row, SetConnect succeeds but stores nothing: the command says
// so instead of reporting a source that is not there.
TEST_F(GlimportTest, SetConnectSaysWhenNothingWasStored) {
  ASSERT_EQ(RunGlimport("init " + gl_).status, 0);
  testsupport::CreateEmptyDatabase(dir_.Path(), "psi");
  ASSERT_EQ(RunGlimport("sql " + gl_ + " -e " +
                        Quote("Delete From t_SystemProfile Where FKey = 'ImportConnectString'"))
                .status,
            0);
  Result set = RunGlimport("set-connect " + gl_ + " --source-server " + server_ +
                           " --source-database psi");
  EXPECT_EQ(set.status, 1) << set.out;
  EXPECT_FALSE(Contains(set.out, "import source set")) << set.out;
  EXPECT_TRUE(Contains(set.out, "nothing was stored")) << set.out;
}

TEST_F(GlimportTest, UsageAndHelp) {
  struct Case {
    std::string args;
    int status;
    std::string expected;
  };
  for (const Case& c : {Case{"--help", 0, "set-connect"}, Case{"", 2, "usage: glimport"},
                        Case{"frobnicate", 2, "unknown command"},
                        Case{"init --help", 0, "usage: glimport init"},
                        Case{"has-connect --help", 0, "--dsn PROPS"},
                        Case{"set-connect --help", 0, "--source-database D"},
                        Case{"sql --help", 0, "--format"},
                        Case{"has-connect", 2, "give --dsn, or --server and --database"},
                        Case{"sql --server x --database y --format xml -e 1", 2, "unknown format"},
                        Case{"init --server x", 2, "missing --database"},
                        Case{"has-connect --bogus 1", 2, "unknown option --bogus"},
                        Case{"init --server x --database y --server z", 2,
                             "option --server given twice"},
                        Case{"sql --server x --database y -e", 2, "--execute"},
                        Case{"ledger bogus", 2, "unknown ledger command 'bogus'"},
                        Case{"ledger", 2, "give one of balances, post-adjust, in-use, journal"},
                        Case{"ledger journal --help", 0, "--unposted"},
                        Case{"ledger balances --help", 0, "--include-voided"}}) {
    Result r = RunGlimport(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, c.expected)) << c.args << "\n" << r.out;
  }
}

}  // namespace

// A source that is freshly made, with the ledger pointed at it.
class GlimportImportTest : public GlimportTest {
 protected:
  void SetUp() override {
    GlimportTest::SetUp();
    ASSERT_EQ(RunGlimport("init " + gl_).status, 0);
    const std::string sSource = "--server " + server_ + " --database psi";
    ASSERT_EQ(RunGlimport("demo-source " + sSource + (Filled() ? "" : " --empty")).status, 0);
    ASSERT_EQ(RunGlimport("set-connect " + gl_ + " --source-server " + server_ +
                          " --source-database psi").status, 0);
  }
  virtual bool Filled() const { return false; }
  std::string Dump(const std::string& sDatabase) const {
    return testsupport::DumpDatabase(dir_.Path() + "/" + sDatabase + ".sqlite");
  }
};

TEST_F(GlimportImportTest, AFailedImportSaysWhereAfterTheErrorItself) {
  ASSERT_EQ(RunGlimport("sql --server " + server_ + " --database psi -e " +
                        Quote("INSERT INTO ps_Supplier (FItemID, FFullNumber, FName, FLevel) "
                              "VALUES (8, '21.001', 'North Mill', 1)")).status, 0);
  Result failed = RunGlimport("import " + gl_ + " suppliers");
  EXPECT_EQ(failed.status, 1) << failed.out;
  const std::string sError =
      "glimport: error 0x80040E14 (-2147217900)\n"
      "  source: Microsoft OLE DB Provider for SQL Server\n"
      "  description: Cannot insert the value NULL into column 'FParentID', table 't_Item'; "
      "column does not allow nulls. UPDATE fails.\n"
      "  data type: 51 suppliers\n"
      "  failed in: the item parent fix-up, after the last of 1 source rows\n"
      "  column: t_Item.FParentID\n"
      "  rows at fault: suppliers FItemID = 8 (FFullNumber '21.001'): no item '21' one level up\n"
      "  hint: an item's parent is missing:";
  EXPECT_TRUE(Contains(failed.out, sError)) << failed.out;
}

class GlimportDryRunTest : public GlimportImportTest {
 protected:
  bool Filled() const override { return true; }
};

TEST_F(GlimportDryRunTest, ChangesNothingAndCountsWhatTheImportThenWrites) {
  const std::string sGL = Dump("gl");
  const std::string sSource = Dump("psi");
  Result dry = RunGlimport("import " + gl_ + " all --dry-run");
  ASSERT_EQ(dry.status, 0) << dry.out;
  EXPECT_EQ(Dump("gl"), sGL);
  EXPECT_EQ(Dump("psi"), sSource);

  const std::string sHeading = "dry run: rolled back";
  ASSERT_EQ(dry.out.rfind(sHeading, 0), 0u) << dry.out;
  const std::string sDrySummary = dry.out.substr(dry.out.find("\n\n") + 2);
  EXPECT_TRUE(Contains(dry.out, "t_VoucherEntry")) << dry.out;
  EXPECT_FALSE(Contains(dry.out, "(0 reports to the source held back)")) << dry.out;

  Result real = RunGlimport("import " + gl_ + " all");
  ASSERT_EQ(real.status, 0) << real.out;
  EXPECT_EQ(real.out, sDrySummary);
  // The real import writes both, so the dumps would have seen a write of the dry run.
  EXPECT_NE(Dump("gl"), sGL);
  EXPECT_NE(Dump("psi"), sSource);
}
