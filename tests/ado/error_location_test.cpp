// The provider's part of a server error: severity, state and the line of the batch, also when
// two texts of one shape share a translation but not their line breaks; and the timeout.
#include <gtest/gtest.h>

#include "ado_fixture.h"

namespace {

class ErrorLocationTest : public adotest::AdoTest {};

// Runs sSql and returns the error it left in the connection's Errors.
ado::ErrorItem FailingError(const ado::ConnectionPtr& cn, const std::string& sSql) {
  EXPECT_THROW(cn->Execute(sSql), automation::Error) << sSql;
  return cn->Errors().empty() ? ado::ErrorItem{} : cn->Errors().back();
}

TEST_F(ErrorLocationTest, LinesFollowTheTextThatRan) {
  ado::ConnectionPtr cn = Open();
  Run(cn, "Create Table k (id int Not Null Primary Key)\nInsert k Values (1)");
  // One shape (the literals are lifted), different line breaks: each error has its own line.
  const ado::ErrorItem first = FailingError(cn, "Insert k Values (2) Insert k Values (1)");
  EXPECT_EQ(first.NativeError, 2627);
  EXPECT_EQ(first.LineNumber, 1);
  const ado::ErrorItem second = FailingError(cn, "Insert k Values (3)\n\n\nInsert k Values (1)");
  EXPECT_EQ(second.NativeError, 2627);
  EXPECT_EQ(second.Class, 14);
  EXPECT_EQ(second.State, 1);
  EXPECT_EQ(second.LineNumber, 4);
  const ado::ErrorItem syntax = FailingError(cn, "Select 1\n\nSelect From");
  EXPECT_EQ(syntax.NativeError, 102);
  EXPECT_EQ(syntax.Class, 15);
  EXPECT_EQ(syntax.LineNumber, 3);
}

TEST_F(ErrorLocationTest, CommandTimeoutEndsTheBatchWithTheProviderError) {
  ado::ConnectionPtr cn = Open();
  cn->CommandTimeout = 1;
  try {
    cn->Execute("Declare @i int\nSet @i = 0\nWhile 1 = 1 Set @i = @i + 1");
    FAIL() << "the loop ended";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kQueryTimeout);
    EXPECT_EQ(e.Description(), "Query timeout expired");
  }
  ASSERT_EQ(cn->Errors().size(), 1u);
  EXPECT_EQ(cn->Errors()[0].SQLState, "HYT00");
  EXPECT_EQ(cn->Errors()[0].NativeError, 0);
  // The connection stays usable, and without a timeout the same session has no deadline.
  cn->CommandTimeout = 0;
  EXPECT_EQ(Scalar(cn, "Select 5").ToLong(), 5);
}

// As in ADO, a command's CommandTimeout is its own (default 30 seconds), not its connection's:
// a connection without a limit does not lift it, and the command's transaction is rolled back.
TEST_F(ErrorLocationTest, ACommandKeepsItsOwnTimeout) {
  ado::ConnectionPtr cn = Open();
  Run(cn, "Create Table t (id int)");
  cn->CommandTimeout = 0;
  ado::CommandPtr command = ado::Command::Create();
  EXPECT_EQ(command->CommandTimeout, 30);
  command->SetActiveConnection(cn);
  command->CommandTimeout = 1;
  // Ends by itself after many seconds when nothing stops it.
  command->CommandText =
      "Begin Tran Insert t Values (1) Declare @i int Set @i = 0 "
      "While @i < 5000000 Set @i = @i + 1";
  try {
    command->Execute();
    FAIL() << "the command ran to its end";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kQueryTimeout);
  }
  EXPECT_EQ(Scalar(cn, "Select @@TranCount").ToLong(), 0);
  EXPECT_EQ(Scalar(cn, "Select Count(*) From t").ToLong(), 0);
}

}  // namespace
