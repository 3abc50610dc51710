// Transactions: connections enlisted in one host transaction share it; outside one every
// statement commits alone; two processes writing one catalog wait for each other.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ado_fixture.h"
#include "platform/complus/transaction.h"
#include "../support/test_helpers.h"

namespace {

using automation::Variant;

class TransactionTest : public adotest::AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    ado::ConnectionPtr cn = Open();
    Run(cn, "CREATE TABLE t_Log (FID int NOT NULL PRIMARY KEY, FText varchar(20) NULL)");
  }
};

TEST_F(TransactionTest, EnlistedConnectionsSeeEachOthersWritesAndCommitTogether) {
  {
    complus::TransactionScope scope;
    ado::ConnectionPtr a = Open();
    ado::ConnectionPtr b = Open();
    Run(a, "INSERT INTO t_Log VALUES (1, 'a')");
    // b sees a's uncommitted row and writes without waiting for a.
    EXPECT_EQ(Count(b, "t_Log"), 1);
    Run(b, "INSERT INTO t_Log VALUES (2, 'b')");
    EXPECT_EQ(Count(a, "t_Log"), 2);
    a->Close();
    // A connection opened later in the same transaction joins it.
    ado::ConnectionPtr c = Open();
    EXPECT_EQ(Count(c, "t_Log"), 2);
    scope.Commit();
  }
  ado::ConnectionPtr after = Open();
  EXPECT_EQ(Count(after, "t_Log"), 2);
}

TEST_F(TransactionTest, AFailedStatementLeavesTheTransactionUsable) {
  // Callers that ignore an error (a table that may not exist) go on in the same transaction.
  {
    complus::TransactionScope scope;
    ado::ConnectionPtr a = Open();
    Run(a, "INSERT INTO t_Log VALUES (1, 'a')");
    EXPECT_THROW(Run(a, "INSERT INTO t_Log VALUES (2, 'b') INSERT INTO t_Log VALUES (1, 'dup')"),
                 automation::Error);
    EXPECT_THROW(Run(a, "Drop table #NotThere"), automation::Error);
    ado::ConnectionPtr b = Open();
    Run(b, "INSERT INTO t_Log VALUES (3, 'c')");
    EXPECT_EQ(Count(b, "t_Log"), 3);
    scope.Commit();
  }
  EXPECT_EQ(Count(Open(), "t_Log"), 3);
}

TEST_F(TransactionTest, EnlistedConnectionsRollBackTogether) {
  {
    complus::TransactionScope scope;
    ado::ConnectionPtr a = Open();
    ado::ConnectionPtr b = Open();
    Run(a, "INSERT INTO t_Log VALUES (1, 'a')");
    Run(b, "UPDATE t_Log SET FText = 'changed' WHERE FID = 1");
    Run(b, "INSERT INTO t_Log VALUES (2, 'b')");
    b->Close();
    scope.Rollback();
  }
  ado::ConnectionPtr after = Open();
  EXPECT_EQ(Count(after, "t_Log"), 0);
}

TEST_F(TransactionTest, WorkOutsideTheTransactionCommitsOnItsOwn) {
  // The way the export component writes to the source database while an import runs: a
  // connection made outside the transaction (here to another catalog) commits on its own.
  engine::CreateCatalog(engine::Target{server_.string(), "source"});
  Run(Open("source"), "CREATE TABLE t_Src (FID int NOT NULL)");
  {
    complus::TransactionScope scope;
    ado::ConnectionPtr inside = Open();
    Run(inside, "INSERT INTO t_Log VALUES (1, 'inside')");
    {
      complus::SuppressTransaction outside;
      ado::ConnectionPtr own = Open("source");
      Run(own, "INSERT INTO t_Src VALUES (2)");
    }
    // A connection to the other catalog inside the transaction enlists separately.
    ado::ConnectionPtr enlisted = Open("source");
    Run(enlisted, "INSERT INTO t_Src VALUES (3)");
    scope.Rollback();
  }
  EXPECT_EQ(Count(Open(), "t_Log"), 0);
  ado::ConnectionPtr source = Open("source");
  EXPECT_EQ(Count(source, "t_Src"), 1);
  EXPECT_EQ(Scalar(source, "SELECT FID FROM t_Src").ToLong(), 2);
}

TEST_F(TransactionTest, TempTablesArePrivateToTheirConnectionAndGoWithIt) {
  complus::TransactionScope scope;
  ado::ConnectionPtr a = Open();
  ado::ConnectionPtr b = Open();
  Run(a, "CREATE TABLE #Work (FID int NOT NULL)");
  Run(a, "INSERT INTO #Work VALUES (1)");
  try {
    Run(b, "SELECT * FROM #Work");
    FAIL() << "b sees a's temporary table";
  } catch (const automation::Error&) {
    EXPECT_EQ(b->Errors().at(0).NativeError, 208);
  }
  // b may hold a # table of the same name.
  Run(b, "CREATE TABLE #Work (FOther varchar(5) NULL)");
  Run(b, "INSERT INTO #Work VALUES ('b') INSERT INTO #Work VALUES ('bb')");
  EXPECT_EQ(Count(a, "#Work"), 1);
  EXPECT_EQ(Count(b, "#Work"), 2);

  a->Close();
  ado::ConnectionPtr c = Open();
  try {
    Run(c, "SELECT * FROM #Work");
    FAIL() << "a's temporary table outlived a";
  } catch (const automation::Error&) {
    EXPECT_EQ(c->Errors().at(0).NativeError, 208);
  }
  Run(c, "CREATE TABLE #Work (FID int NOT NULL)");
  scope.Commit();
}

TEST_F(TransactionTest, OutsideATransactionEachStatementCommitsAlone) {
  ado::ConnectionPtr a = Open();
  ado::ConnectionPtr b = Open();
  Run(a, "INSERT INTO t_Log VALUES (1, 'a')");
  EXPECT_EQ(Count(b, "t_Log"), 1);
  // The first statement of a batch stays when a later one fails.
  EXPECT_THROW(Run(a, "INSERT INTO t_Log VALUES (2, 'a') INSERT INTO t_Log VALUES (1, 'dup')"),
               automation::Error);
  EXPECT_EQ(a->Errors().at(0).NativeError, 2627);
  EXPECT_EQ(Count(b, "t_Log"), 2);
}

TEST_F(TransactionTest, TwoProcessesWritingOneCatalogWaitForEachOther) {
  // The child holds an open write transaction while the parent writes: the parent's statement
  // waits for the child's commit instead of failing, and both rows arrive.
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 1;
    try {
      complus::TransactionScope scope;
      ado::ConnectionPtr cn = Open();
      Run(cn, "INSERT INTO t_Log VALUES (100, 'child')");
      char ready = 'r';
      if (write(toParent[1], &ready, 1) != 1) _exit(2);
      usleep(300 * 1000);  // keep the write lock while the parent tries to write
      for (int i = 0; i < 50; ++i) {
        Run(cn, "INSERT INTO t_Log VALUES (" + std::to_string(101 + i) + ", 'child')");
      }
      scope.Commit();
      status = 0;
    } catch (...) {
      status = 3;
    }
    _exit(status);
  }
  char ready = 0;
  ASSERT_EQ(read(toParent[0], &ready, 1), 1);
  ado::ConnectionPtr cn = Open();
  for (int i = 0; i < 50; ++i) {
    Run(cn, "INSERT INTO t_Log VALUES (" + std::to_string(1 + i) + ", 'parent')");
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Count(cn, "t_Log"), 101);
  EXPECT_EQ(Scalar(cn, "SELECT COUNT(*) FROM t_Log WHERE FText = 'child'").ToLong(), 51);
  close(toParent[0]);
  close(toParent[1]);
  cn->Close();

  // The file itself is sound.
  EXPECT_EQ(testsupport::IntegrityCheck(
                engine::CatalogPath(engine::Target{server_.string(), "gl"})),
            "ok");
}

}  // namespace
