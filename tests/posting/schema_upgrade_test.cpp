// A ledger made before the balance tables existed gets them from the block of schema/gl.sql that
// the README names, and then has the same tables and columns as a new ledger.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../support/gl_database.h"

namespace {

const char* const kBlockStart = "-- Balances and adjusting periods";
const char* const kBlockEnd = "-- End of balances and adjusting periods";

std::string GlSchema() {
  std::ifstream in(std::string(GLIMPORT_SOURCE_DIR) + "/schema/gl.sql", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines from the block's title line to its end line (what the README's sed prints).
std::string::size_type LineStart(const std::string& text, const char* sLine) {
  const std::string::size_type at = text.find(std::string("\n") + sLine);
  return at == std::string::npos ? at : at + 1;
}

std::string Columns(const ado::ConnectionPtr& cn) {
  ado::RecordsetPtr rows = cn->Execute(
      "SELECT o.name, c.name FROM sysobjects o INNER JOIN syscolumns c ON c.id = o.id WHERE o.xtype = 'U' "
      "ORDER BY o.name, c.colid");
  std::string text;
  for (; !rows->Eof(); rows->MoveNext())
    text += rows->Value(0).ToString() + "." + rows->Value(1).ToString() + "\n";
  return text;
}

TEST(SchemaUpgradeTest, TheBlockUpgradesAnOlderLedgerToTheNewTables) {
  const std::string sSchema = GlSchema();
  const std::string::size_type start = LineStart(sSchema, kBlockStart);
  const std::string::size_type endLine = LineStart(sSchema, kBlockEnd);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(endLine, std::string::npos);
  const std::string::size_type end = sSchema.find('\n', endLine) + 1;
  const std::string sBlock = sSchema.substr(start, end - start);
  const std::string sOlder = sSchema.substr(0, start) + sSchema.substr(end);

  testsupport::TempDir dir;
  testsupport::CreateEmptyDatabase(dir.Path(), "fresh");
  testsupport::CreateEmptyDatabase(dir.Path(), "older");
  ado::ConnectionPtr fresh =
      testsupport::OpenConnection(testsupport::EngineConnectString(dir.Path(), "fresh"));
  ado::ConnectionPtr older =
      testsupport::OpenConnection(testsupport::EngineConnectString(dir.Path(), "older"));
  fresh->Execute(sSchema);
  older->Execute(sOlder);
  older->Execute("INSERT INTO t_Account (FAccountID, FNumber, FName) VALUES (1, '1001', 'cash')");
  ASSERT_NE(Columns(older), Columns(fresh));

  older->Execute(sBlock);

  EXPECT_EQ(Columns(older), Columns(fresh));
  ado::RecordsetPtr account = older->Execute("SELECT FDelete FROM t_Account");
  EXPECT_EQ(account->Value(0).ToLong(), 0);
  ado::RecordsetPtr empty =
      older->Execute("SELECT FDetailCount FROM t_ItemDetail WHERE FDetailID = 0");
  ASSERT_FALSE(empty->Eof());
  EXPECT_EQ(empty->Value(0).ToLong(), 0);
}

}  // namespace
