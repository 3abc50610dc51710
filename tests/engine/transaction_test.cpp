// Sessions sharing one Database: one transaction, shared uncommitted writes, private # tables;
// and two processes writing one catalog.
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine_test_util.h"
#include "../support/test_helpers.h"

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
  EXPECT_EQ(testsupport::IntegrityCheck(CatalogPath(target_)), "ok");
}

// Runs `batch` in a host transaction of a child process that dies before the commit, after the
// values it read have left it.
void InsertInADyingProcess(const Target& target, const std::string& batch) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto database = Database::Open(target);
    auto session = Session::Open(database);
    database->Begin();
    std::vector<Param> none;
    session->Execute(batch, none);
    // The values have left the process; it dies before the commit.
    char ready = 1;
    if (write(pipeEnds[1], &ready, 1) != 1) _exit(1);
    kill(getpid(), SIGKILL);
  }
  close(pipeEnds[1]);
  char ready = 0;
  EXPECT_EQ(read(pipeEnds[0], &ready, 1), 1);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
}

// A value read inside a transaction may already be known elsewhere when the process dies: the
// next process must not hand it out again, for a row-id identity and one kept by the engine.
TEST_F(TransactionTest, IdentityValuesOfAKilledProcessAreNotHandedOutAgain) {
  Exec("CREATE TABLE t_Voucher (FVoucherID int IDENTITY(1,1) NOT NULL PRIMARY KEY, FNumber int NOT NULL)");
  Exec("CREATE TABLE t_Entry (FEntryID int IDENTITY(100,10) NOT NULL, FNumber int NOT NULL)");
  Exec("INSERT INTO t_Voucher (FNumber) VALUES (1) INSERT INTO t_Entry (FNumber) VALUES (1)");
  session_.reset();
  InsertInADyingProcess(target_, "INSERT INTO t_Voucher (FNumber) VALUES (2) INSERT INTO t_Entry (FNumber) VALUES (2)");
  session_ = NewSession();
  Exec("INSERT INTO t_Voucher (FNumber) VALUES (3) INSERT INTO t_Entry (FNumber) VALUES (3)");
  EXPECT_EQ(Rows("SELECT FVoucherID, FNumber FROM t_Voucher ORDER BY FVoucherID"), "1|1\n3|3");
  EXPECT_EQ(Rows("SELECT FEntryID, FNumber FROM t_Entry ORDER BY FEntryID"), "100|1\n120|3");
}

// Each statement of a transaction records the counter it moved, not only the first: after a
// rollback, and after a dropped table is made again, no value handed out is handed out again.
TEST_F(TransactionTest, RolledBackIdentityValuesOfEveryStatementAreNotHandedOutAgain) {
  session_.reset();
  auto database = Database::Open(target_);
  auto session = Session::Open(database);
  for (int round = 0; round < 2; ++round) {
    Exec(*session, "CREATE TABLE t_Voucher (FVoucherID int IDENTITY(1,1) NOT NULL PRIMARY KEY, FNumber int NOT NULL)");
    database->Begin();
    for (int i = 1; i <= 3; ++i) Exec(*session, "INSERT INTO t_Voucher (FNumber) VALUES (" + std::to_string(i) + ")");
    database->Rollback();
    Exec(*session, "INSERT INTO t_Voucher (FNumber) VALUES (4)");
    EXPECT_EQ(Rows(*session, "SELECT FVoucherID, FNumber FROM t_Voucher"), "4|4") << "round " << round;
    Exec(*session, "DROP TABLE t_Voucher");
  }
}

// A connection checks the values handed out elsewhere once per transaction: a later transaction
// of the same connection sees those of a process that died in between.
TEST_F(TransactionTest, EachTransactionSeesIdentityValuesOfAProcessKilledBeforeIt) {
  Exec("CREATE TABLE t_Voucher (FVoucherID int IDENTITY(1,1) NOT NULL PRIMARY KEY, FNumber int NOT NULL)");
  Exec("CREATE TABLE t_Entry (FEntryID int IDENTITY(100,10) NOT NULL, FNumber int NOT NULL)");
  session_.reset();
  auto database = Database::Open(target_);
  auto session = Session::Open(database);
  for (int i = 1; i <= 3; i += 2) {
    if (i == 3) {
      InsertInADyingProcess(target_, "INSERT INTO t_Voucher (FNumber) VALUES (2) INSERT INTO t_Entry (FNumber) VALUES (2)");
    }
    database->Begin();
    const std::string values = " (FNumber) VALUES (" + std::to_string(i) + ")";
    Exec(*session, "INSERT INTO t_Voucher" + values + " INSERT INTO t_Entry" + values);
    Exec(*session, "INSERT INTO t_Voucher" + values + " INSERT INTO t_Entry" + values);
    database->Commit();
  }
  EXPECT_EQ(Rows(*session, "SELECT FVoucherID, FNumber FROM t_Voucher ORDER BY FVoucherID"), "1|1\n2|1\n4|3\n5|3");
  EXPECT_EQ(Rows(*session, "SELECT FEntryID, FNumber FROM t_Entry ORDER BY FEntryID"), "100|1\n110|1\n130|3\n140|3");
}

// Inside the host's transaction a batch adds levels; it cannot commit the host's level, and a
// ROLLBACK ends the host's transaction: later statements and the host's Commit raise 8525.
TEST_F(TransactionTest, BatchTransactionsNestInsideTheHostTransaction) {
  auto database = Database::Open(target_);
  auto session = Session::Open(database);
  database->Begin();
  EXPECT_EQ(Rows(*session, "SELECT @@TRANCOUNT"), "1");
  EXPECT_EQ(Rows(*session, "BEGIN TRAN INSERT INTO t_Log VALUES (1, 'inner') COMMIT SELECT @@TRANCOUNT"), "1");
  EXPECT_EQ(Rows("SELECT count(*) FROM t_Log"), "0");  // still the host's to commit
  EXPECT_EQ(ErrorOf(*session, "COMMIT"), 3902);
  Exec(*session, "ROLLBACK");
  EXPECT_EQ(ErrorOf(*session, "INSERT INTO t_Log VALUES (2, 'after')"), 8525);
  try {
    database->Commit();
    ADD_FAILURE() << "the host committed a transaction a batch had rolled back";
  } catch (const Error& e) {
    EXPECT_EQ(e.NativeError(), 8525);
  }
  EXPECT_FALSE(database->InTransaction());
  EXPECT_EQ(Rows("SELECT count(*) FROM t_Log"), "0");
  Exec(*session, "INSERT INTO t_Log VALUES (3, 'usable again')");
  EXPECT_EQ(Rows("SELECT count(*) FROM t_Log"), "1");
}

// A batch that leaves its transaction open keeps it: the rows stay invisible to others until
// a later batch commits.
TEST_F(TransactionTest, ABatchTransactionSpansBatches) {
  auto other = NewSession();
  Exec("BEGIN TRAN INSERT INTO t_Log VALUES (1, 'open')");
  EXPECT_EQ(Rows(*other, "SELECT count(*) FROM t_Log"), "0");
  Exec("COMMIT TRANSACTION");
  EXPECT_EQ(Rows(*other, "SELECT count(*) FROM t_Log"), "1");
}

}  // namespace
}  // namespace engine::testing
