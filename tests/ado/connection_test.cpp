// Connections: opening by connection string, provider properties, the Errors collection.
#include <gtest/gtest.h>

#include "ado_fixture.h"

namespace {

using automation::Variant;

// Uses the fixture's Open, Run, Scalar, Count and ConnectString helpers and its server_ directory;
// Open() with no argument connects to the catalog gl, as the Current Catalog check below shows.
class ConnectionTest : public adotest::AdoTest {};

TEST_F(ConnectionTest, OpensTheCatalogNamedByTheConnectionString) {
  ado::ConnectionPtr cn = Open();
  EXPECT_EQ(cn->State(), ado::adStateOpen);
  // Setting either isolation level must run without error; the test checks no effect beyond that.
  Run(cn, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
  Run(cn, "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
  EXPECT_EQ(Scalar(cn, "SELECT 1 + 1").ToLong(), 2);
  cn->Close();
  EXPECT_EQ(cn->State(), ado::adStateClosed);
  // A closed connection opens again with the string it kept.
  cn->Open();
  EXPECT_EQ(cn->State(), ado::adStateOpen);
}

TEST_F(ConnectionTest, BatchesWithCrLfLineEndsAndTabsRun) {
  ado::ConnectionPtr cn = Open();
  // CR LF pairs, a blank line and a tab between tokens must all count as whitespace, and the three
  // statements run in order, so the count is 2.
  Run(cn, "CREATE TABLE t_A (FID int NOT NULL)\r\nINSERT INTO t_A VALUES (1)\r\n\r\n"
          "INSERT INTO t_A\tVALUES (2)\r\n");
  EXPECT_EQ(Scalar(cn, "SELECT\r\n COUNT(*)\r\n FROM t_A\r\n WHERE FID\t>= 1\r\n").ToLong(), 2);
}

TEST_F(ConnectionTest, MissingCatalogFailsAsCannotOpenWithTheProviderError) {
  // The failure is checked twice: once as the thrown automation::Error and once as the single
  // entry left in Errors, whose NativeError keeps the server's number while Number carries the ADO
  // code.
  ado::ConnectionPtr cn = ado::Connection::Create();
  try {
    cn->Open(ConnectString("nosuchdb"));
    FAIL() << "opened a missing catalog";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kCannotOpen);
    EXPECT_EQ(e.Source(), ado::kProviderSource);
    EXPECT_NE(e.Description().find("nosuchdb"), std::string::npos) << e.Description();
    // The password of the connection string never appears in an error.
    EXPECT_EQ(e.Description().find("secret"), std::string::npos);
  }
  ASSERT_EQ(cn->Errors().size(), 1u);
  EXPECT_EQ(cn->Errors()[0].NativeError, 4060);
  EXPECT_EQ(cn->Errors()[0].Number, ado::kCannotOpen);
  EXPECT_EQ(cn->State(), ado::adStateClosed);
}

TEST_F(ConnectionTest, OtherProvidersAreNotFound) {
  ado::ConnectionPtr cn = ado::Connection::Create();
  try {
    // The Data Source is the real server directory, so the failure comes from the provider name
    // alone; its Source is ADO itself rather than the provider, unlike the missing-catalog case.
    cn->Open("Provider=MSDAORA;Data Source=" + server_.string() + ";Initial Catalog=gl");
    FAIL() << "opened with a foreign provider";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kNoProvider);
    EXPECT_EQ(e.Source(), ado::kAdoSource);
  }
}

TEST_F(ConnectionTest, OpenTwiceAndCloseTwiceRaise) {
  ado::ConnectionPtr cn = Open();
  try {
    cn->Open(ConnectString());
    FAIL();
  } catch (const automation::Error& e) {
    // Opening an already open connection raises this literal number, which differs from the
    // kObjectClosed raised by a second Close.
    EXPECT_EQ(e.Number(), 3705);
  }
  cn->Close();
  try {
    cn->Close();
    FAIL();
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kObjectClosed);
  }
  try {
    // Execute on a closed connection raises kConnectionInvalid, not the kObjectClosed that Close
    // raises.
    cn->Execute("SELECT 1");
    FAIL();
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kConnectionInvalid);
  }
}

TEST_F(ConnectionTest, ProviderPropertiesAreThoseOfTheSqlServerProvider) {
  ado::ConnectionPtr cn = Open();
  ado::Properties& p = cn->GetProperties();
  // Item matches property names without regard to case, as the lower-case lookup of the same name
  // shows.
  EXPECT_EQ(p.Item("DBMS Name"), Variant("Microsoft SQL Server"));
  EXPECT_EQ(p.Item("dbms name"), Variant("Microsoft SQL Server"));
  EXPECT_FALSE(p.Item("DBMS Version").ToString().empty());
  EXPECT_EQ(p.Item("Like Escape Clause"), Variant("Y"));
  EXPECT_NE(p.Item("Multiple Results").ToLong(), 0);
  EXPECT_TRUE(p.Item("Integrity Enhancement Facility").ToBool());
  // Each function mask only has to be nonzero; the test does not fix which bits are set.
  for (const char* mask : {"Numeric Functions", "String Functions", "System Functions",
                           "Time/Date Functions"}) {
    EXPECT_NE(p.Item(mask).ToLong(), 0) << mask;
  }
  EXPECT_EQ(p.Item("Current Catalog"), Variant("gl"));
  try {
    // An unknown name raises kItemNotFound rather than returning an empty value.
    p.Item("No Such Property");
    FAIL();
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kItemNotFound);
  }
}

TEST_F(ConnectionTest, ErrorsCollectionHoldsTheProviderErrorOfTheLastCall) {
  ado::ConnectionPtr cn = Open();
  Run(cn, "CREATE TABLE t_Currency (FCurrencyID int NOT NULL PRIMARY KEY, FNumber varchar(3) NOT NULL)");
  Run(cn, "INSERT INTO t_Currency VALUES (1, 'RMB')");
  struct Case {
    const char* sql;
    int32_t native;
    const char* state;
  };
  // Each statement fails in its own way: missing table, missing column, syntax, NULL into a NOT
  // NULL column, duplicate key, a four-letter value for varchar(3), and a subquery giving two
  // rows. All raise kErrorsInCommand, so only NativeError and SQLState tell them apart.
  const Case cases[] = {
      {"SELECT * FROM t_Missing", 208, "42S02"},
      {"SELECT FMissing FROM t_Currency", 207, "42S22"},
      {"SELECT * FROM t_Currency WHERE FCurrencyID = = 1", 102, "42000"},
      {"INSERT INTO t_Currency VALUES (2, NULL)", 515, "23000"},
      {"INSERT INTO t_Currency VALUES (1, 'USD')", 2627, "23000"},
      {"INSERT INTO t_Currency VALUES (3, 'EURO')", 8152, "22001"},
      {"SELECT (SELECT FCurrencyID FROM t_Currency UNION ALL SELECT 2)", 512, "21000"},
  };
  for (const Case& c : cases) {
    try {
      Run(cn, c.sql);
      ADD_FAILURE() << c.sql << ": no error";
      // continue skips the checks in the catch block when no error was raised.
      continue;
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), ado::kErrorsInCommand) << c.sql;
      EXPECT_EQ(e.Source(), ado::kProviderSource) << c.sql;
      // Each failing call replaces the collection, so it holds exactly one item, and that item's
      // Description equals the thrown error's.
      ASSERT_EQ(cn->Errors().size(), 1u) << c.sql;
      const ado::ErrorItem& item = cn->Errors()[0];
      EXPECT_EQ(item.Number, ado::kErrorsInCommand) << c.sql;
      EXPECT_EQ(item.Source, ado::kProviderSource) << c.sql;
      EXPECT_EQ(item.Description, e.Description()) << c.sql;
      EXPECT_FALSE(item.Description.empty()) << c.sql;
      EXPECT_EQ(item.NativeError, c.native) << c.sql << ": " << item.Description;
      EXPECT_EQ(item.SQLState, c.state) << c.sql;
    }
  }
  // The next call clears the collection.
  Run(cn, "SELECT 1");
  EXPECT_TRUE(cn->Errors().empty());
  // The connection stays usable and the failed statements changed nothing.
  EXPECT_EQ(Count(cn, "t_Currency"), 1);
}

TEST_F(ConnectionTest, RecordsAffectedIsThatOfTheLastChangingStatement) {
  ado::ConnectionPtr cn = Open();
  Run(cn, "CREATE TABLE t_A (FID int NOT NULL)");
  // Starts at -2 so that a value Execute never wrote cannot pass as any expected count.
  int32_t affected = -2;
  cn->Execute("INSERT INTO t_A VALUES (1) INSERT INTO t_A VALUES (2) INSERT INTO t_A VALUES (3)",
              &affected);
  // Three one-row inserts in one batch report 1, the count of the last statement, not 3.
  EXPECT_EQ(affected, 1);
  cn->Execute("UPDATE t_A SET FID = FID + 1 WHERE FID > 1", &affected);
  // Rows 2 and 3 match FID > 1, so two rows change.
  EXPECT_EQ(affected, 2);
  cn->Execute("DELETE FROM t_A WHERE FID = 99", &affected);
  EXPECT_EQ(affected, 0);
}

}  // namespace
