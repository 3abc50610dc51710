/*
 * Checks the connection-string parser and the two helpers built on it. Key lookup ignores case and
 * surrounding blanks. Braces and doubled quote characters keep semicolons and quotes inside a
 * value. The last of repeated keys wins, and entries without an equals sign are skipped.
 * ParseEngineTarget must accept the Server and Database synonyms, and IsEngineProvider decides
 * which provider names, with or without a version suffix, open the engine.
 */
#include <gtest/gtest.h>

#include "platform/ado/connection_string.h"

namespace {

using ado::ConnectionString;

TEST(ConnectionStringTest, ReadsKeysWithoutRegardToCaseAndQuotedValues) {
  struct Case {
    const char* text;
    const char* key;
    const char* expected;  // nullptr: absent
  };
  // Each row is one parse, and Get is given the key in a different case or spacing from the text.
  // A bare word such as z in the last row is not a key, so looking it up finds nothing even though
  // the text contains it.
  const Case cases[] = {
      {"Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=gl", "data source", "srv"},
      {"provider = SQLOLEDB ; INITIAL CATALOG = gl ; ", "Initial Catalog", "gl"},
      {"Password={a;b=c};User ID=sa", "password", "a;b=c"},
      {"Password=\"x\"\"y\";User ID=sa", "Password", "x\"y"},
      {"Password='it''s'", "password", "it's"},
      {"Data Source=a;Data Source=b", "Data Source", "b"},
      {";;Data Source=a;;", "Data Source", "a"},
      {"Data Source=", "Data Source", ""},
      {"Data Source=a", "Initial Catalog", nullptr},
      {"junk;Data Source=a", "Data Source", "a"},
      {"x;y;Data Source=a;z;;Initial Catalog=b;w", "Initial Catalog", "b"},
      {"x;y;Data Source=a;z;;Initial Catalog=b;w", "z", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> value = ConnectionString::Parse(c.text).Get(c.key);
    if (c.expected == nullptr) {
      EXPECT_FALSE(value.has_value()) << c.text;
    } else {
      ASSERT_TRUE(value.has_value()) << c.text;
      EXPECT_EQ(*value, c.expected) << c.text;
    }
  }
}

TEST(ConnectionStringTest, EngineTargetAcceptsSynonyms) {
  ado::EngineTarget t = ado::ParseEngineTarget("Server=/data/srv;Database=gl2;Provider=SQLNCLI11");
  EXPECT_EQ(t.sServer, "/data/srv");
  EXPECT_EQ(t.sCatalog, "gl2");
  EXPECT_EQ(t.sProvider, "SQLNCLI11");
}

TEST(ConnectionStringTest, SqlServerProvidersOpenTheEngine) {
  // The empty name counts as an engine provider, so a string with no Provider key opens the
  // engine. A known name followed by an unexpected suffix, such as SQLOLEDB.2x, does not.
  for (const char* p : {"", "SQLOLEDB", "sqloledb.1", "SQLOLEDB.1", "SQLNCLI", "SQLNCLI10",
                        "SQLNCLI11", "MSOLEDBSQL", "MSOLEDBSQL19"}) {
    EXPECT_TRUE(ado::IsEngineProvider(p)) << p;
  }
  for (const char* p : {"MSDAORA", "OraOLEDB.Oracle", "Microsoft.Jet.OLEDB.4.0", "SQLOLEDB.2x"}) {
    EXPECT_FALSE(ado::IsEngineProvider(p)) << p;
  }
}

}  // namespace
