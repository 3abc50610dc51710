// SQL Server behaviour that the system relies on: errors, identity, row versions, text
// comparison, `+`, scalar subqueries, exact decimals.
#include "engine_test_util.h"

namespace engine::testing {
namespace {

class BehaviourTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Exec("CREATE TABLE t_Item (FItemID int IDENTITY(1,1) PRIMARY KEY, FItemClassID int NOT NULL, "
         "FNumber varchar(10) NOT NULL, FName nvarchar(20) NULL, FUseSign int DEFAULT(0))");
    Exec("CREATE UNIQUE INDEX IX_Item ON t_Item (FItemClassID, FNumber)");
  }
};

TEST_F(BehaviourTest, NativeErrorNumbers) {
  struct Case {
    const char* sql;
    int native;
  };
  const Case cases[] = {
      {"INSERT INTO t_Item (FItemClassID, FNumber) VALUES (1, '12345678901')", 8152},
      {"INSERT INTO t_Item (FItemClassID, FNumber, FName) VALUES (1, 'a', N'\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d"
       "\xe7\xa7\xb0\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0"
       "\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0x')", 8152},
      {"INSERT INTO t_Item (FItemClassID, FNumber) VALUES (NULL, 'a')", 515},
      {"INSERT INTO t_Item (FItemClassID, FNumber) VALUES (1, 'a') INSERT INTO t_Item (FItemClassID, FNumber) VALUES (1, 'A')", 2601},
      {"SELECT * FROM t_Missing", 208},
      {"SELECT FMissing FROM t_Item", 207},
      {"UPDATE t_Item SET FMissing = 1", 207},
      {"SELEC * FROM t_Item", 102},
      {"SELECT * FROM t_Item WHERE", 102},
      {"INSERT INTO t_Item (FItemID, FItemClassID, FNumber) VALUES (5, 1, 'x')", 544},
      {"SELECT (SELECT FItemClassID FROM t_Item)", 512},
      {"SELECT 'abc' + 1", 245},
      {"EXEC NoSuchProcedure", 2812},
  };
  Exec("INSERT INTO t_Item (FItemClassID, FNumber) VALUES (2, 'b') INSERT INTO t_Item (FItemClassID, FNumber) VALUES (3, 'c')");
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.sql), c.native) << c.sql;
  }
  // Nine Chinese characters fit a 20-character column: lengths count characters, not bytes.
  EXPECT_EQ(ErrorOf("INSERT INTO t_Item (FItemClassID, FNumber, FName) VALUES (9, 'z', N'\xe4\xb8\xad\xe6\x96\x87"
                    "\xe5\x90\x8d\xe7\xa7\xb0\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0\xe4\xb8\xad')"),
            0);
}

TEST_F(BehaviourTest, ErrorCarriesStateAndMessage) {
  try {
    Exec("select * from t_Nothing");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.NativeError(), 208);
    EXPECT_EQ(e.SqlState(), "42S02");
    EXPECT_STREQ(e.what(), "Invalid object name 't_Nothing'.");
  }
  try {
    Exec("select 1 from t_Item where FItemID = 5 And");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.NativeError(), 102);
    EXPECT_STREQ(e.what(), "Incorrect syntax near 'And'.");
  }
}

TEST_F(BehaviourTest, CannotOpenMissingCatalog) {
  Target missing{target_.server, "nothere"};
  try {
    Session::Open(missing);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.NativeError(), 4060);
  }
  EXPECT_THROW(CreateCatalog(target_), Error);  // 1801: exists already
  Target escape{target_.server, "../gl"};
  EXPECT_THROW(Session::Open(escape), Error);
}

TEST_F(BehaviourTest, IdentityAndIdentityInsert) {
  Exec("INSERT INTO t_Item (FItemClassID, FNumber) VALUES (1, 'a')");
  Exec("Set Identity_Insert t_Item ON INSERT INTO t_Item (FItemID, FItemClassID, FNumber) VALUES (10, 1, 'b') "
       "Set Identity_Insert t_Item OFF");
  Exec("INSERT INTO t_Item (FItemClassID, FNumber) VALUES (1, 'c')");
  EXPECT_EQ(Rows("SELECT FItemID, FNumber FROM t_Item ORDER BY FItemID"), "1|a\n10|b\n11|c");
  // Positional insert skips the identity column.
  Exec("INSERT INTO t_Item VALUES (4, 'd', 'dee', 1)");
  EXPECT_EQ(Rows("SELECT FItemID FROM t_Item WHERE FNumber = 'd'"), "12");
  // After OFF an explicit value fails again.
  EXPECT_EQ(ErrorOf("INSERT INTO t_Item (FItemID, FItemClassID, FNumber) VALUES (20, 1, 'e')"), 544);
  // TRUNCATE starts the identity again from its seed.
  Exec("TRUNCATE TABLE t_Item");
  Exec("INSERT INTO t_Item (FItemClassID, FNumber) VALUES (1, 'a')");
  EXPECT_EQ(Rows("SELECT FItemID FROM t_Item"), "1");
}

TEST_F(BehaviourTest, IdentityOutsideTheKeyUsesSeedAndIncrement) {
  Exec("CREATE TABLE t_Log (FKey varchar(10) PRIMARY KEY, FSeq int IDENTITY(100, 5) NOT NULL)");
  Exec("INSERT INTO t_Log (FKey) VALUES ('a') INSERT INTO t_Log (FKey) VALUES ('b')");
  Exec("INSERT INTO t_Log (FKey) SELECT 'c' UNION ALL SELECT 'd'");
  EXPECT_EQ(Rows("SELECT FKey, FSeq FROM t_Log ORDER BY FSeq"), "a|100\nb|105\nc|110\nd|115");
}

TEST_F(BehaviourTest, IdentityInsertInsideIfElseBatch) {
  Exec("CREATE TABLE t_RP_ICItem (FItemID int IDENTITY PRIMARY KEY, FNumber varchar(20), FName varchar(40), FLevel int, "
       "FClass int, FTopID int)");
  const std::string batch = "Set Identity_Insert t_RP_ICItem ON IF (Select FItemID From t_RP_ICItem "
                            " Where FItemID = 7 ) IS NULL  Insert Into t_RP_ICItem(FItemID,FNumber,FName,FLevel,FClass,FTopID) "
                            " Values(7,'01.01','Bolt',2,1,0) ElSE Update t_RP_ICItem Set FNumber ='01.01',FName = 'Bolt2',"
                            "FLevel = 2,FClass = 1,FTopID = 0  Where FItemID = 7 Set Identity_Insert t_RP_ICItem OFF";
  Exec(batch);
  EXPECT_EQ(Rows("select FItemID, FName from t_RP_ICItem"), "7|Bolt");
  std::string again = batch;
  again.replace(again.find("'Bolt2'"), 7, "'Nut'");
  Exec(again);
  EXPECT_EQ(Rows("select FItemID, FName from t_RP_ICItem"), "7|Nut");
}

TEST_F(BehaviourTest, RowVersionGrowsOnEveryInsertAndUpdate) {
  Exec("CREATE TABLE t_Src (FID int PRIMARY KEY, FName varchar(10), FOperDate timestamp)");
  Exec("INSERT INTO t_Src (FID, FName) VALUES (1, 'a')");
  Exec("INSERT INTO t_Src (FID, FName) VALUES (2, 'b')");
  Result first = Exec("SELECT FOperDate FROM t_Src ORDER BY FID");
  const auto& rows = first.resultSets[0].rows;
  ASSERT_EQ(rows.size(), 2u);
  auto v1 = rows[0][0].ToBytes(), v2 = rows[1][0].ToBytes();
  ASSERT_EQ(v1.size(), 8u);
  EXPECT_LT(v1, v2);  // big-endian bytes compare like the counter
  EXPECT_EQ(first.resultSets[0].columns[0].adoType, 128);
  EXPECT_EQ(first.resultSets[0].columns[0].definedSize, 8);
  // Row versions compare with binary literals and convert to bigint big-endian.
  EXPECT_EQ(Rows("SELECT count(*) FROM t_Src WHERE FOperDate > 0x0"), "2");
  EXPECT_EQ(Rows("SELECT CASE WHEN CAST(FOperDate AS bigint) > 2000 THEN 1 ELSE 0 END, CAST(CAST(258 AS binary(8)) AS bigint) "
                 "FROM t_Src WHERE FID = 1"),
            "1|258");
  EXPECT_EQ(Rows("SELECT CAST(1 AS binary(2))"), "0x0001");
  Exec("UPDATE t_Src SET FName = 'c' WHERE FID = 1");
  auto v3 = Exec("SELECT FOperDate FROM t_Src WHERE FID = 1").resultSets[0].rows[0][0].ToBytes();
  EXPECT_GT(v3, v2);
}

TEST_F(BehaviourTest, TextComparisonIgnoresCase) {
  Exec("INSERT INTO t_Item (FItemClassID, FNumber, FName) VALUES (1, 'AbC', 'Name')");
  struct Case {
    const char* sql;
    const char* rows;
  };
  const Case cases[] = {
      {"SELECT count(*) FROM t_Item WHERE FNumber = 'abc'", "1"},
      {"SELECT count(*) FROM t_Item WHERE 'ABC' = FNumber", "1"},
      {"SELECT count(*) FROM t_Item WHERE FNumber IN ('x', 'ABC')", "1"},
      {"SELECT count(*) FROM t_Item WHERE FNumber LIKE 'a%'", "1"},
      {"SELECT count(*) FROM t_Item WHERE FNumber LIKE '[a-c]b_'", "1"},
      {"SELECT count(*) FROM t_Item WHERE FNumber LIKE '[^a]%'", "0"},
      {"SELECT count(*) FROM t_Item WHERE FNumber NOT LIKE '%[xyz]'", "1"},
      {"SELECT count(*) FROM t_Item WHERE FNumber + 'x' = 'ABCX'", "1"},
      {"SELECT CASE WHEN 'a' = 'A' THEN 1 ELSE 0 END", "1"},
      {"SELECT CASE FNumber WHEN 'abc' THEN 'yes' ELSE 'no' END FROM t_Item", "yes"},
      {"select count(id) from sysobjects where Name = 'T_ITEM' and Xtype = 'u'", "1"},
      {"SELECT count(*) FROM (SELECT DISTINCT SUBSTRING(v, 1, 2) AS s FROM (SELECT 'Ab1' AS v UNION ALL SELECT 'aB2') t) u", "1"},
      {"SELECT count(*) FROM (SELECT 'x' AS v UNION SELECT 'X') t", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.sql), c.rows) << c.sql;
}

TEST_F(BehaviourTest, PlusConcatenatesTextsAndAddsNumbers) {
  Exec("CREATE TABLE t_P (FText varchar(20), FNum int, FMoney money)");
  Exec("INSERT INTO t_P VALUES ('12', 3, 1.5)");
  struct Case {
    const char* sql;
    const char* rows;
  };
  const Case cases[] = {
      {"SELECT FText + FText FROM t_P", "1212"},
      {"SELECT FText + 'x' FROM t_P", "12x"},
      {"SELECT FText + FNum FROM t_P", "15"},
      {"SELECT FNum + FMoney FROM t_P", "4.5"},
      {"SELECT FText + NULL FROM t_P", "NULL"},
      {"SELECT 'word_' + FText FROM t_P", "word_12"},
      {"SELECT 1 + 2", "3"},
      {"SELECT 'a' + 'b'", "ab"},
      {"SELECT ?+?", "ab"},
  };
  for (const Case& c : cases) {
    std::vector<Variant> params;
    if (std::string(c.sql) == "SELECT ?+?") params = {"a", "b"};
    EXPECT_EQ(Rows(c.sql, params), c.rows) << c.sql;
  }
}

TEST_F(BehaviourTest, ScalarSubqueryGivesNullOneValueOrError512) {
  Exec("INSERT INTO t_Item (FItemClassID, FNumber) VALUES (1, 'a') INSERT INTO t_Item (FItemClassID, FNumber) VALUES (1, 'b')");
  EXPECT_EQ(Rows("SELECT (SELECT FNumber FROM t_Item WHERE FItemID = 2)"), "b");
  EXPECT_EQ(Rows("SELECT (SELECT FNumber FROM t_Item WHERE FItemID = 9)"), "NULL");
  EXPECT_EQ(Rows("SELECT (SELECT max(FNumber) FROM t_Item)"), "b");
  EXPECT_EQ(ErrorOf("SELECT (SELECT FNumber FROM t_Item WHERE FItemClassID = 1)"), 512);
  EXPECT_EQ(ErrorOf("UPDATE t_Item SET FName = (SELECT FNumber FROM t_Item)"), 512);
}

TEST_F(BehaviourTest, DecimalSumsAreExactToTheScale) {
  // Values are exact up to 15 significant digits; sums are kept exactly (26 integer and 12
  // fraction digits) and returned as the nearest double.
  Exec("CREATE TABLE t_Balance (FAmount decimal(23,10), FMoney money)");
  for (int i = 0; i < 10; ++i) Exec("INSERT INTO t_Balance VALUES (0.1, ?)", {0.1});
  Exec("INSERT INTO t_Balance VALUES (?, 0.12345)", {1234567890123.45});
  EXPECT_EQ(Rows("SELECT SUM(FAmount) FROM t_Balance"), "1234567890124.45");
  EXPECT_EQ(Rows("SELECT SUM(FAmount) - 1234567890123.45 FROM t_Balance"), "1");
  EXPECT_EQ(Rows("SELECT count(*) FROM t_Balance WHERE FMoney = 0.1235"), "1");  // rounded to scale 4 on write
  EXPECT_EQ(Rows("SELECT cast(0 as decimal(23,10)), cast(2.675 as decimal(10,2)), CONVERT(int, 7.9)"), "0|2.68|7");
  // The stated limit: 15 significant digits stay exact through writes, sums and arithmetic.
  Exec("DELETE FROM t_Balance");
  Exec("INSERT INTO t_Balance VALUES (999999999999.99, 99999999999.9999)");
  Exec("INSERT INTO t_Balance VALUES (0.01, 0.0001)");
  Exec("INSERT INTO t_Balance VALUES (-1000000000000, -100000000000)");
  EXPECT_EQ(Rows("SELECT CASE WHEN SUM(FAmount) = 0 THEN 1 ELSE 0 END, CASE WHEN SUM(FMoney) = 0 THEN 1 ELSE 0 END FROM t_Balance"), "1|1");
  EXPECT_EQ(Rows("SELECT CASE WHEN a.FAmount + b.FAmount = 1000000000000 THEN 1 ELSE 0 END FROM t_Balance a, t_Balance b "
                 "WHERE a.FAmount > 1 AND b.FAmount = 0.01"), "1");
  EXPECT_EQ(ErrorOf("INSERT INTO t_Balance VALUES (1, 1000000000000000)"), 8115);  // money holds 15 integer digits
}

}  // namespace
}  // namespace engine::testing
