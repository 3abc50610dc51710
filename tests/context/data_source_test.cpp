// CDataSource: the DBMS tests and the connections it hands out.
#include <gtest/gtest.h>

#include "../support/gl_database.h"
#include "context/data_source.h"
#include "interfaces/ado.h"
#include "platform/automation/error.h"

namespace opvgl {
namespace {

std::shared_ptr<CDataSource> DataSourceOf(const std::string& sDsn) {
  auto pParse = std::make_shared<CParse>();
  pParse->ParseString(sDsn);
  auto pDataSource = std::make_shared<CDataSource>();
  pDataSource->SetParseObject(pParse);
  return pDataSource;
}

TEST(DataSourceTest, IsOracleOnlyForExactlyOracle) {
  struct Case {
    const char* dsn;
    bool expected;
  };
  for (const Case& c : {Case{"DBMS Name=Oracle", true}, Case{"dbms name=Oracle", true},
                        Case{"DBMS Name=ORACLE", false}, Case{"DBMS Name=oracle", false},
                        Case{"DBMS Name=Microsoft SQL Server", false}, Case{"", false}}) {
    EXPECT_EQ(DataSourceOf(c.dsn)->IsOracle(), c.expected) << c.dsn;
  }
}

TEST(DataSourceTest, EachReadOfConnectionOpensANewConfiguredConnection) {
  testsupport::GlDatabase db;
  auto pDataSource = DataSourceOf(db.Dsn());
  ado::ConnectionPtr first = pDataSource->Connection();
  ado::ConnectionPtr second = pDataSource->Connection();
  ASSERT_NE(first, second);
  for (const auto& connection : {first, second}) {
    EXPECT_EQ(connection->State(), ado::adStateOpen);
    EXPECT_EQ(connection->CursorLocation, ado::adUseClient);
    EXPECT_EQ(connection->CommandTimeout, 0);
  }
  first->Close();
  EXPECT_EQ(second->State(), ado::adStateOpen);
  ado::RecordsetPtr rows = second->Execute("Select Count(*) From t_ItemClass");
  EXPECT_EQ(rows->Value(0).ToLong(), 6);
}

TEST(DataSourceTest, DirtyReadConnectionsOpenToo) {
  testsupport::GlDatabase db;
  auto pDataSource = DataSourceOf(db.Dsn());
  pDataSource->SetDirtyRead(true);
  EXPECT_EQ(pDataSource->Connection()->State(), ado::adStateOpen);
}

// Each connection takes the isolation level of the data source's dirty-read setting: read
// uncommitted (1) after SetDirtyRead(true), read committed (2) otherwise, as the session shows it.
TEST(DataSourceTest, ConnectionsRunAtTheIsolationLevelOfTheDirtyReadSetting) {
  testsupport::GlDatabase db;
  auto pDataSource = DataSourceOf(db.Dsn());
  const char* query = "Select transaction_isolation_level From sys.dm_exec_sessions Where session_id = @@SPID";
  for (bool dirty : {true, false, true}) {
    pDataSource->SetDirtyRead(dirty);
    ado::ConnectionPtr connection = pDataSource->Connection();
    ado::RecordsetPtr rows = connection->Execute(query);
    EXPECT_EQ(rows->Value(0).ToLong(), dirty ? 1 : 2) << "dirty read " << dirty;
  }
}

TEST(DataSourceTest, MissingDatabaseOrConnectStringRaisesTheAdoError) {
  testsupport::GlDatabase db;
  for (const std::string& dsn :
       {std::string("ConnectString={Provider=SQLOLEDB.1;Data Source=") + db.Server() +
            ";Initial Catalog=nosuchdb}",
        std::string("UserID=1")}) {
    EXPECT_THROW(DataSourceOf(dsn)->Connection(), automation::Error) << dsn;
  }
}

}  // namespace
}  // namespace opvgl
