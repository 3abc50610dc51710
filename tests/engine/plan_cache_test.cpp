// The Database's cache of translations: bounded, shared by the sessions of one Database, made
// anew when the schema changes, and texts that differ only in lifted literals keep exactly the
// results, errors and column types they have on their own.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine_test_util.h"
#include "platform/engine/database_impl.h"
#include "platform/engine/plan_cache.h"

namespace engine {
namespace {

using testing::EngineTest;
using testing::Render;

TEST(LruMapTest, ForgetsTheLeastRecentlyUsedBeyondItsCapacity) {
  LruMap<int> map(3);
  map.Put("a", 1);
  map.Put("b", 2);
  map.Put("c", 3);
  ASSERT_NE(map.Find("a"), nullptr);  // a is now the most recently used
  map.Put("d", 4);                    // b goes
  EXPECT_EQ(map.Size(), 3u);
  EXPECT_EQ(map.Find("b"), nullptr);
  ASSERT_NE(map.Find("a"), nullptr);
  EXPECT_EQ(*map.Find("a"), 1);
  EXPECT_EQ(*map.Find("c"), 3);
  EXPECT_EQ(*map.Find("d"), 4);
  map.Put("c", 30);  // replacing keeps the size
  EXPECT_EQ(map.Size(), 3u);
  EXPECT_EQ(*map.Find("c"), 30);
}

TEST(PlanCacheTest, KeepsAtMostItsCapacityAndParsesWhatItForgot) {
  PlanCache cache(4);
  auto text = [](int table) { return "SELECT FID FROM t" + std::to_string(table) + " WHERE FID = 1"; };
  for (int i = 0; i < 10; ++i) cache.Lookup(text(i), 1);
  EXPECT_EQ(cache.Parses(), 10u);
  EXPECT_LE(cache.ShapeEntries(), 4u);
  EXPECT_LE(cache.TextEntries(), 4u);
  cache.Lookup(text(9), 1);  // recent: kept
  EXPECT_EQ(cache.Parses(), 10u);
  cache.Lookup(text(0), 1);  // forgotten
  EXPECT_EQ(cache.Parses(), 11u);
}

TEST(PlanCacheTest, LiteralsOfValuesAndComparisonsAreLiftedOthersKeyTheCache) {
  PlanCache cache;
  struct Case {
    const char* first;
    const char* second;
    bool shared;
  };
  const Case cases[] = {
      {"INSERT INTO t (a, b) VALUES (12, 'x')", "INSERT INTO t (a, b) VALUES (34, 'longer text')", true},
      {"UPDATE t SET b = 'x' WHERE a = 1", "UPDATE t SET b = 'yy' WHERE a = 2", true},
      {"SELECT a FROM t WHERE b = 'x' AND 5 < a", "SELECT a FROM t WHERE b = 'zz' AND 7 < a", true},
      {"DELETE FROM t WHERE c >= 1.25", "DELETE FROM t WHERE c >= 3.75", true},
      {"SELECT b FROM t WHERE a IN (1, 2.5, 'x')", "SELECT b FROM t WHERE a IN (3, 4.5, 'yz')", true},
      {"SELECT b FROM t WHERE a NOT BETWEEN 10 AND N'b'", "SELECT b FROM t WHERE a NOT BETWEEN 20 AND N'cc'", true},
      {"EXEC p 1, @q = 'x'", "EXEC p 2, @q = 'yy'", true},
      {"INSERT INTO t (a) EXEC p 1", "INSERT INTO t (a) EXEC p 2", true},
      // The class of a literal is part of the shape: digit counts, int against bigint, N''.
      {"INSERT INTO t (a) VALUES (12)", "INSERT INTO t (a) VALUES (123)", false},
      {"INSERT INTO t (a) VALUES (2147483647)", "INSERT INTO t (a) VALUES (2147483648)", false},
      {"INSERT INTO t (a) VALUES (1.25)", "INSERT INTO t (a) VALUES (1.255)", false},
      {"INSERT INTO t (c) VALUES (34.5)", "INSERT INTO t (c) VALUES (3.45)", false},
      {"INSERT INTO t (b) VALUES ('x')", "INSERT INTO t (b) VALUES (N'x')", false},
      {"SELECT b FROM t WHERE a IN (1, 2)", "SELECT b FROM t WHERE a IN (1, 2.5)", false},
      {"SELECT b FROM t WHERE a BETWEEN 'a' AND 'b'", "SELECT b FROM t WHERE a BETWEEN 'a' AND N'b'", false},
      // Literals elsewhere stay in the translation.
      {"SELECT 'x' FROM t WHERE a = 1", "SELECT 'y' FROM t WHERE a = 1", false},
      {"SELECT a FROM t WHERE b LIKE 'x%'", "SELECT a FROM t WHERE b LIKE 'y%'", false},
      {"SELECT TOP 1 a FROM t", "SELECT TOP 2 a FROM t", false},
      {"SELECT CAST(b AS varchar(2)) FROM t", "SELECT CAST(b AS varchar(3)) FROM t", false},
      {"SELECT a FROM t WHERE a + 1 = 2", "SELECT a FROM t WHERE a + 1 = 3", false},
      {"SELECT a FROM t WHERE a + 1 IN (2, 3)", "SELECT a FROM t WHERE a + 1 IN (2, 4)", false},
      {"EXEC p 1.5", "EXEC p 2.5", false},
      {"EXEC p @q = 1 OUTPUT", "EXEC p @q = 2 OUTPUT", false},
      {"INSERT INTO t (a) VALUES (1 + 2)", "INSERT INTO t (a) VALUES (1 + 3)", false},
      {"CREATE VIEW v AS SELECT a FROM t WHERE a = 1", "CREATE VIEW v AS SELECT a FROM t WHERE a = 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    cache.Lookup(c.first, 1);
    uint64_t parses = cache.Parses();
    PlanCache::Plan plan = cache.Lookup(c.second, 1);
    EXPECT_EQ(cache.Parses() == parses, c.shared);
    // A text always finds itself again.
    cache.Lookup(c.second, 1);
    EXPECT_EQ(cache.Parses(), c.shared ? parses : parses + 1);
  }
}

TEST(PlanCacheTest, LiftedValuesAreThoseOfTheText) {
  PlanCache cache;
  cache.Lookup("UPDATE t SET b = 'x', c = 1.5 WHERE a = -7 AND d = 2147483648", 1);
  PlanCache::Plan plan = cache.Lookup("UPDATE t SET b = 'it''s', c = 2.5 WHERE a = -9 AND d = 3147483648", 1);
  ASSERT_EQ(plan.literals.size(), 4u);
  EXPECT_EQ(*plan.literals[0].Get<std::string>(), "it's");
  EXPECT_EQ(*plan.literals[1].Get<double>(), 2.5);
  EXPECT_EQ(*plan.literals[2].Get<int32_t>(), -9);
  EXPECT_EQ(*plan.literals[3].Get<int64_t>(), 3147483648LL);
}

class PlanCacheSessionTest : public EngineTest {
 protected:
  PlanCache& Plans(Session& session) { return static_cast<DatabaseImpl&>(session.GetDatabase()).Plans(); }
};

TEST_F(PlanCacheSessionTest, SessionsOfOneDatabaseShareOneTranslation) {
  std::shared_ptr<Database> database = Database::Open(target_);
  auto first = Session::Open(database);
  auto second = Session::Open(database);
  Exec(*first, "CREATE TABLE t_Item (FItemID int NOT NULL, FNumber varchar(20))");
  Exec(*first, "INSERT INTO t_Item (FItemID, FNumber) VALUES (1, '1.01')");
  uint64_t parses = Plans(*first).Parses();
  Exec(*second, "INSERT INTO t_Item (FItemID, FNumber) VALUES (2, '1.02.003')");
  Exec(*first, "INSERT INTO t_Item (FItemID, FNumber) VALUES (3, 'x')");
  EXPECT_EQ(Plans(*second).Parses(), parses);
  EXPECT_EQ(Rows(*second, "SELECT FItemID, FNumber FROM t_Item WHERE FItemID >= 2 ORDER BY FItemID"), "2|1.02.003\n3|x");
  // Another Database (connection) has a cache of its own.
  EXPECT_EQ(Rows("SELECT FNumber FROM t_Item WHERE FItemID = 1"), "1.01");
  EXPECT_EQ(Plans(*session_).Parses(), 1u);
}

TEST_F(PlanCacheSessionTest, SchemaChangesGiveTheNewSchemasResults) {
  std::shared_ptr<Database> database = Database::Open(target_);
  auto first = Session::Open(database);
  auto second = Session::Open(database);
  Exec(*first, "CREATE TABLE t (FID int NOT NULL, FName varchar(10))");
  Exec(*first, "INSERT INTO t (FID, FName) VALUES (1, 'a')");
  EXPECT_EQ(Rows(*first, "SELECT * FROM t WHERE FID = 1"), "1|a");
  Exec(*second, "ALTER TABLE t ADD FMore int");
  Exec(*second, "UPDATE t SET FMore = 7 WHERE FID = 1");
  EXPECT_EQ(Rows(*first, "SELECT * FROM t WHERE FID = 1"), "1|a|7");
  // Dropped and made again by another connection, with other columns and types.
  Exec("DROP TABLE t");
  Exec("CREATE TABLE t (FID int NOT NULL, FAmount decimal(10,2))");
  Exec("INSERT INTO t (FID, FAmount) VALUES (2, 3.456)");
  EXPECT_EQ(Rows(*first, "SELECT * FROM t WHERE FID = 2"), "2|3.46");
  EXPECT_EQ(ErrorOf(*first, "SELECT FName FROM t WHERE FID = 2"), 207);
  Exec(*first, "INSERT INTO t (FID, FAmount) VALUES (3, 1.005)");
  EXPECT_EQ(Rows(*second, "SELECT FAmount FROM t WHERE FID = 3"), "1.01");
}

// Connections opened one after another on a file, as the system opens one per statement, share
// translations and prepared statements; a schema change made through one of them, or through a
// connection open beside them, gives the next one the new schema.
TEST_F(PlanCacheSessionTest, ConnectionsOpenedOneAfterAnotherShareTranslations) {
  Exec("CREATE TABLE t (FID int NOT NULL, FName varchar(10))");
  Exec("INSERT INTO t (FID, FName) VALUES (1, 'a')");
  uint64_t parses = 0;
  // Runs `sql` on a connection of its own; `parses` becomes what its cache has parsed.
  auto rowsAlone = [&](const std::string& sql) {
    auto session = NewSession();
    std::string rows = Rows(*session, sql);
    parses = Plans(*session).Parses();
    return rows;
  };
  EXPECT_EQ(rowsAlone("SELECT * FROM t WHERE FID = 1"), "1|a");
  const uint64_t parsed = parses;
  EXPECT_EQ(rowsAlone("SELECT * FROM t WHERE FID = 2"), "");
  EXPECT_EQ(parses, parsed);
  {
    auto session = NewSession();
    Exec(*session, "ALTER TABLE t ADD FMore int");
    Exec(*session, "UPDATE t SET FMore = 7 WHERE FID = 1");
  }
  EXPECT_EQ(rowsAlone("SELECT * FROM t WHERE FID = 1"), "1|a|7");
  EXPECT_EQ(parses, parsed + 2);
  Exec("DROP TABLE t");
  Exec("CREATE TABLE t (FID int NOT NULL, FAmount decimal(10,2))");
  Exec("INSERT INTO t (FID, FAmount) VALUES (1, 3.456)");
  EXPECT_EQ(rowsAlone("SELECT * FROM t WHERE FID = 1"), "1|3.46");
  auto session = NewSession();
  EXPECT_EQ(ErrorOf(*session, "SELECT FName FROM t WHERE FID = 1"), 207);
}

TEST_F(PlanCacheSessionTest, TempTablesOfEachSessionKeepTheirOwnTranslation) {
  std::shared_ptr<Database> database = Database::Open(target_);
  auto first = Session::Open(database);
  auto second = Session::Open(database);
  Exec(*first, "CREATE TABLE #w (k int, v varchar(5))");
  Exec(*second, "CREATE TABLE #w (k int, v int, extra varchar(5))");
  Exec(*first, "INSERT INTO #w (k, v) VALUES (1, 'one')");
  Exec(*second, "INSERT INTO #w (k, v) VALUES (1, 10)");
  EXPECT_EQ(Rows(*first, "SELECT * FROM #w WHERE k = 1"), "1|one");
  EXPECT_EQ(Rows(*second, "SELECT * FROM #w WHERE k = 1"), "1|10|NULL");
  first.reset();
  EXPECT_EQ(Rows(*second, "SELECT * FROM #w WHERE k = 1"), "1|10|NULL");
}

// What a batch gives: its error number, or its result sets' columns (name, ADO type, size) and
// rows, and the rows it changed.
std::string Outcome(Session& session, const std::string& sql) {
  std::vector<Param> none;
  std::ostringstream out;
  try {
    Result result = session.Execute(sql, none);
    for (const ResultSet& rs : result.resultSets) {
      for (const Column& c : rs.columns) out << "[" << c.name << " " << c.adoType << "/" << c.definedSize << "]";
      for (const auto& row : rs.rows) {
        out << " ";
        for (const Variant& v : row) out << Render(v) << "|";
      }
    }
    if (result.rowsAffected >= 0) out << "changed " << result.rowsAffected;
  } catch (const Error& e) {
    out << "error " << e.NativeError();
  }
  return out.str();
}

// Texts of one shape run one after the other: each gives what it gives on its own (the type
// and size of a literal decide conversions, rounding, overflow and column types).
TEST_F(PlanCacheSessionTest, TextsOfOneShapeKeepTheirOwnTypesAndErrors) {
  Exec("CREATE TABLE t (FID int NOT NULL, FInt int, FBig bigint, FDec decimal(10,2), FDate datetime, "
       "FName varchar(10), FNum varchar(20))");
  Exec("INSERT INTO t (FID, FInt, FBig, FDec, FDate, FName, FNum) "
       "VALUES (1, 2147483646, 9223372036854775806, 12.34, '2026-02-10', 'Abc', '12')");
  struct Case {
    const char* sql;
    const char* outcome;
  };
  const Case cases[] = {
      {"INSERT INTO t (FID, FDec) VALUES (2, 12.345)", "changed 1"},
      {"INSERT INTO t (FID, FDec) VALUES (3, 12.355)", "changed 1"},
      {"INSERT INTO t (FID, FDec) VALUES (5, 12345678.5)", "changed 1"},
      {"INSERT INTO t (FID, FDec) VALUES (4, 123456789.5)", "error 8115"},
      {"INSERT INTO t (FID, FDec) VALUES (6, 99999999.995)", "error 8115"},
      {"INSERT INTO t (FID, FDec) VALUES (8, 12345678)", "changed 1"},
      {"INSERT INTO t (FID, FDec) VALUES (7, 123456789)", "error 8115"},
      {"SELECT FID, FDec FROM t WHERE FID >= 2 ORDER BY FID", "[FID 3/0][FDec 131/0] 2|12.35| 3|12.36| 5|12345678.5| 8|12345678|"},
      {"INSERT INTO t (FID, FDate) VALUES (9, '20260211')", "changed 1"},
      {"INSERT INTO t (FID, FDate) VALUES (10, 'not a date')", "error 241"},
      {"UPDATE t SET FDate = '2026-3-4' WHERE FID = 9", "changed 1"},
      {"UPDATE t SET FDate = 'bad' WHERE FID = 9", "error 241"},
      {"INSERT INTO t (FID, FName) VALUES (11, 'abc')", "changed 1"},
      {"INSERT INTO t (FID, FName) VALUES (12, 'far too long for ten')", "error 8152"},
      {"SELECT FID FROM t WHERE FDate >= '2026-02-01' AND FDate <= '2026-02-28'", "[FID 3/0] 1|"},
      {"SELECT FID FROM t WHERE FDate >= '20260301' AND FDate <= '2026-3-31'", "[FID 3/0] 9|"},
      {"SELECT FID FROM t WHERE FDate >= 'garbage' AND FDate <= '2026-02-28'", "error 241"},
      {"SELECT FID FROM t WHERE FName = 'ABC'", "[FID 3/0] 1| 11|"},
      {"SELECT FID FROM t WHERE FNum = 12", "[FID 3/0] 1|"},
      {"SELECT FID FROM t WHERE FInt = '2147483646'", "[FID 3/0] 1|"},
      {"SELECT FID FROM t WHERE FInt = 'abc'", "error 245"},
      {"SELECT FID FROM t WHERE FBig = 9223372036854775806", "[FID 3/0] 1|"},
      {"SELECT FID FROM t WHERE FBig = -9223372036854775808", "[FID 3/0]"},
      {"SELECT FID FROM t WHERE FDec > 12.3 AND FID < 4", "[FID 3/0] 1| 2| 3|"},
      {"SELECT FID FROM t WHERE FDec > 99.9 AND FID < 9", "[FID 3/0] 5| 8|"},
      // Literals of the select list give the column its type and size.
      {"SELECT 'abc' AS a, 1 AS b, 2147483648 AS c, N'xy' AS d FROM t WHERE FID = 1",
       "[a 200/3][b 3/0][c 20/0][d 200/2] abc|1|2147483648|xy|"},
      {"SELECT 'abcdef' AS a, 2 AS b, 2147483649 AS c, N'xyz' AS d FROM t WHERE FID = 1",
       "[a 200/6][b 3/0][c 20/0][d 200/3] abcdef|2|2147483649|xyz|"},
      // int arithmetic overflows; with a bigint literal it is bigint arithmetic.
      {"SELECT FInt + 1 AS s FROM t WHERE FID = 1", "[s 3/0] 2147483647|"},
      {"SELECT FInt + 2 AS s FROM t WHERE FID = 1", "error 8115"},
      {"SELECT FInt + 2147483648 AS s FROM t WHERE FID = 1", "[s 20/0] 4294967294|"},
      {"IF (SELECT FID FROM t WHERE FName = 'Abc' AND FID = 1) IS NULL SELECT 'none' AS r ELSE SELECT 'found' AS r",
       "[r 200/5] found|"},
      {"IF (SELECT FID FROM t WHERE FName = 'Abd' AND FID = 1) IS NULL SELECT 'none' AS r ELSE SELECT 'found' AS r",
       "[r 200/4] none|"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(*session_, c.sql), c.outcome) << c.sql;
  }
}

}  // namespace
}  // namespace engine
