// Sessions sharing one Database: one transaction, shared uncommitted writes, private # tables;
// and two processes writing one catalog.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine_test_util.h"

namespace engine::testing {
namespace {

class TransactionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Exec("CREATE TABLE t_Log (FID int NOT NULL, FText varchar(20))");
  }
};

TEST_F(TransactionTest, SharedDatabaseCommitsTogether) {
  auto database = Database::Open(target_);
  auto first = Session::Open(database);
  auto second = Session::Open(database);
  database->Begin();
  EXPECT_TRUE(database->InTransaction());
  Exec(*first, "INSERT INTO t_Log VALUES (1, 'first')");
  // The other logical connection sees the uncommitted row and is not blocked by it.
  EXPECT_EQ(Rows(*second, "SELECT count(*) FROM t_Log"), "1");
  Exec(*second, "INSERT INTO t_Log VALUES (2, 'second')");
  // A session outside the transaction does not see either row yet.
  EXPECT_EQ(Rows("SELECT count(*) FROM t_Log"), "0");
  database->Commit();
  EXPECT_EQ(Rows("SELECT count(*) FROM t_Log"), "2");
}

TEST_F(TransactionTest, SharedDatabaseRollsBackTogether) {
  auto database = Database::Open(target_);
  auto first = Session::Open(database);
  auto second = Session::Open(database);
  database->Begin();
  Exec(*first, "INSERT INTO t_Log VALUES (1, 'first')");
  Exec(*second, "UPDATE t_Log SET FText = 'changed'");
  Exec(*second, "CREATE TABLE t_New (a int)");
  database->Rollback();
  EXPECT_EQ(Rows(*first, "SELECT count(*) FROM t_Log"), "0");
  EXPECT_EQ(ErrorOf("SELECT * FROM t_New"), 208);
  EXPECT_THROW(database->Commit(), Error);
}

TEST_F(TransactionTest, TemporaryTablesStayPrivateOnASharedDatabase) {
  auto database = Database::Open(target_);
  auto first = Session::Open(database);
  auto second = Session::Open(database);
  Exec(*first, "CREATE TABLE #Work (a int) INSERT INTO #Work VALUES (1)");
  EXPECT_THROW(Exec(*second, "SELECT * FROM #Work"), Error);
  Exec(*second, "select * into #Work from t_Log where 1=0");
  EXPECT_EQ(Rows(*second, "SELECT count(*) FROM #Work"), "0");
  EXPECT_EQ(Rows(*first, "SELECT count(*) FROM #Work"), "1");
  first.reset();  // its # tables go with it
  Exec(*second, "CREATE TABLE #Other (a int)");
  EXPECT_EQ(Rows(*second, "SELECT count(*) FROM #Work"), "0");
}

TEST_F(TransactionTest, StatementErrorsLeaveTheRestOfTheBatchAndTheTransaction) {
  auto database = Database::Open(target_);
  auto session = Session::Open(database);
  database->Begin();
  try {
    Exec(*session, "INSERT INTO t_Log VALUES (1, 'a') INSERT INTO t_Log VALUES (NULL, 'b') INSERT INTO t_Log VALUES (3, 'c')");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.NativeError(), 515);
  }
  EXPECT_EQ(Rows(*session, "SELECT FID FROM t_Log ORDER BY FID"), "1\n3");
  database->Commit();
  EXPECT_EQ(Rows("SELECT count(*) FROM t_Log"), "2");
}

TEST_F(TransactionTest, TwoProcessesWritingOneCatalogWaitForEachOther) {
  session_.reset();
  constexpr int kRows = 200;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      int status = 0;
      try {
        auto database = Database::Open(target_);
        auto session = Session::Open(database);
        for (int i = 0; i < kRows; ++i) {
          std::vector<Param> params(2);
          params[0].value = Variant(static_cast<int32_t>(c * 1000 + i));
          params[1].value = Variant("p" + std::to_string(c));
          if (i % 10 == 0) database->Begin();
          session->Execute("INSERT INTO t_Log VALUES (?, ?)", params);
          if (i % 10 == 9) database->Commit();
        }
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  session_ = NewSession();
  EXPECT_EQ(Rows("SELECT count(*), count(DISTINCT FID) FROM t_Log"), "400|400");
  // The file itself is sound.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(CatalogPath(target_).c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
}

}  // namespace
}  // namespace engine::testing
