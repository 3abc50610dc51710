// A connection string without Initial Catalog opens the server itself (master): catalogs are
// made, found and dropped with T-SQL, also while a host transaction is open.
#include <gtest/gtest.h>

#include "ado_fixture.h"
#include "platform/complus/transaction.h"

namespace {

class ServerConnectionTest : public adotest::AdoTest {
 protected:
  // sExtra is appended right after Data Source, so it must begin with a semicolon; with none, the
  // string names no catalog and the server opens as master.
  ado::ConnectionPtr OpenServer(const std::string& sExtra = "") const {
    ado::ConnectionPtr cn = ado::Connection::Create();
    cn->CursorLocation = ado::adUseClient;
    cn->Open("Provider=SQLOLEDB.1;Data Source=" + server_.string() + sExtra);
    return cn;
  }
};

TEST_F(ServerConnectionTest, WithoutACatalogOpensMasterOnWhichCatalogsAreMadeAndDropped) {
  struct Case {
    const char* extra;
    const char* currentCatalog;
  };
  // Current Catalog echoes the name as written, so Master keeps its capital, while an absent
  // catalog reports master.
  for (const Case& c : {Case{"", "master"}, Case{";Initial Catalog=master", "master"},
                        Case{";Database=Master", "Master"}}) {
    SCOPED_TRACE(c.extra);
    ado::ConnectionPtr server = OpenServer(c.extra);
    EXPECT_EQ(server->GetProperties().Item("Current Catalog").ToString(), c.currentCatalog);
    // The IF guard keeps a later loop round from failing should psi still exist.
    Run(server, "IF DB_ID('psi') IS NULL CREATE DATABASE psi");
    EXPECT_EQ(Scalar(server, "SELECT COUNT(*) FROM sys.databases WHERE name IN ('gl', 'psi')").ToLong(), 2);
    {
      ado::ConnectionPtr psi = Open("psi");
      Run(psi, "CREATE TABLE t_X (FID int)");
      psi->Close();
    }
    Run(server, "DROP DATABASE psi");
    EXPECT_TRUE(Scalar(server, "SELECT DB_ID('psi')").IsNull());
    // Opening master must not create a catalog file for it in the server directory.
    EXPECT_FALSE(std::filesystem::exists(server_ / "master.sqlite"));
  }
}

TEST_F(ServerConnectionTest, OpensInsideAHostTransactionWithoutJoiningIt) {
  // The scope stays open to the end of the test. The gl connection opened inside it keeps that
  // catalog in use, so the server connection's DROP is refused.
  complus::TransactionScope scope;
  ado::ConnectionPtr gl = Open();
  ado::ConnectionPtr server = OpenServer();
  Run(server, "CREATE DATABASE psi");
  EXPECT_FALSE(Scalar(server, "SELECT DB_ID('psi')").IsNull());
  // The enlisted connection holds gl open.
  try {
    Run(server, "DROP DATABASE gl");
    ADD_FAILURE() << "dropped a catalog in use";
  } catch (const automation::Error&) {
    ASSERT_FALSE(server->Errors().empty());
    EXPECT_EQ(server->Errors()[0].NativeError, 3702);
  }
}

TEST_F(ServerConnectionTest, AnEmptyCatalogNameIsNoCatalog) {
  ado::ConnectionPtr cn = ado::Connection::Create();
  // An empty Initial Catalog is not read as no catalog; it fails like a missing catalog, with the
  // same NativeError.
  EXPECT_THROW(cn->Open(ConnectString("")), automation::Error);
  ASSERT_FALSE(cn->Errors().empty());
  EXPECT_EQ(cn->Errors()[0].NativeError, 4060);
}

}  // namespace
