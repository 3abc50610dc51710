// The server-level session (no catalog, or master): CREATE DATABASE, DROP DATABASE, DB_ID and
// sys.databases on the catalog files of a server directory.
#include "engine_test_util.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

class ServerSessionTest : public EngineTest {
 protected:
  std::unique_ptr<Session> OpenServer(const std::string& sCatalog = "master") {
    return Session::Open(Target{dir_.string(), sCatalog});
  }
  bool FileExists(const std::string& sName) { return fs::exists(dir_ / sName); }
};

TEST_F(ServerSessionTest, MakesListsAndDropsCatalogsWithoutAFileOfItsOwn) {
  for (const char* sServerCatalog : {"master", "MASTER"}) {
    SCOPED_TRACE(sServerCatalog);
    auto server = OpenServer(sServerCatalog);
    EXPECT_EQ(Rows(*server, "SELECT DB_ID('psi')"), "NULL");
    Exec(*server, "IF DB_ID('psi') IS NULL CREATE DATABASE psi");
    EXPECT_TRUE(FileExists("psi.sqlite"));
    EXPECT_EQ(Rows(*server, "SELECT DB_ID('gl'), DB_ID('psi'), DB_ID('PSI'), DB_ID('master'), DB_ID(?)", {"psi"}),
              "5|6|NULL|1|6");
    EXPECT_EQ(Rows(*server, "SELECT name, database_id FROM sys.databases ORDER BY database_id"),
              "master|1\ntempdb|2\ngl|5\npsi|6");
    EXPECT_EQ(Rows(*server, "SELECT d.dbid FROM master..sysdatabases d WHERE d.name = 'psi'"), "6");
    EXPECT_EQ(Rows(*server, "select count(*) from master.sys.databases where database_id > 4"), "2");

    {
      auto psi = Session::Open(Target{dir_.string(), "psi"});
      Exec(*psi, "CREATE TABLE t_Old (FID int)");
      Exec(*psi, "INSERT INTO t_Old VALUES (1)");
      EXPECT_EQ(Rows(*psi, "SELECT DB_ID('psi')"), "6") << "a catalog's session knows its server";
    }
    Exec(*server, "DROP DATABASE psi");
    for (const char* sFile : {"psi.sqlite", "psi.sqlite-wal", "psi.sqlite-shm"}) EXPECT_FALSE(FileExists(sFile)) << sFile;
    EXPECT_EQ(Rows(*server, "SELECT DB_ID('psi')"), "NULL");

    // A new catalog of the same name starts empty, and no connection kept from the old one
    // touches it.
    Exec(*server, "CREATE DATABASE psi");
    auto fresh = Session::Open(Target{dir_.string(), "psi"});
    EXPECT_EQ(Rows(*fresh, "SELECT COUNT(*) FROM sysobjects WHERE name = 't_Old'"), "0");
    Exec(*fresh, "CREATE TABLE t_New (FID int)");
    fresh.reset();
    Exec(*server, "DROP DATABASE psi");
    EXPECT_FALSE(FileExists("master.sqlite"));
    EXPECT_FALSE(FileExists(std::string(sServerCatalog) + ".sqlite"));
  }
  int error = 0;
  try {
    OpenServer("");
  } catch (const Error& e) {
    error = e.NativeError();
  }
  EXPECT_EQ(error, 4060) << "an empty name is no catalog, not the server";
}

TEST_F(ServerSessionTest, RefusesWhatSqlServerRefuses) {
  auto server = OpenServer();
  struct Case {
    const char* sql;
    int error;
  };
  for (const Case& c : std::vector<Case>{
           {"DROP DATABASE gl", 3702},  // the fixture's session holds it open
           {"DROP DATABASE nothing", 3701},
           {"DROP DATABASE [../gl]", 3701},
           {"DROP DATABASE IF EXISTS nothing", 0},
           {"DROP DATABASE master", 3708},
           {"DROP DATABASE TempDB", 3708},
           {"CREATE DATABASE master", 1801},
           {"CREATE DATABASE gl", 1801},
           {"CREATE DATABASE [../escape]", 4060},
       }) {
    SCOPED_TRACE(c.sql);
    int error = 0;
    try {
      Exec(*server, c.sql);
    } catch (const Error& e) {
      error = e.NativeError();
    }
    EXPECT_EQ(error, c.error);
  }
  EXPECT_TRUE(FileExists("gl.sqlite"));
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape.sqlite"));

  // A file made or removed cannot be rolled back: not inside a transaction.
  session_->GetDatabase().Begin();
  EXPECT_EQ(ErrorOf("CREATE DATABASE other"), 226);
  EXPECT_EQ(ErrorOf("DROP DATABASE IF EXISTS other"), 574);
  session_->GetDatabase().Rollback();
  EXPECT_FALSE(FileExists("other.sqlite"));

  session_.reset();
  Exec(*server, "DROP DATABASE gl");
  EXPECT_FALSE(FileExists("gl.sqlite"));
}

TEST_F(ServerSessionTest, OpensOnADirectoryThatDoesNotExistYet) {
  Target target{(dir_ / "new" / "server").string(), "master"};
  auto server = Session::Open(target);
  EXPECT_FALSE(fs::exists(target.server));
  EXPECT_EQ(Rows(*server, "SELECT name FROM sys.databases ORDER BY name"), "master\ntempdb");
  Exec(*server, "CREATE DATABASE gl");
  EXPECT_TRUE(fs::is_regular_file(fs::path(target.server) / "gl.sqlite"));
  EXPECT_EQ(Rows(*server, "SELECT DB_ID('gl')"), "5");
}

}  // namespace
}  // namespace engine::testing
