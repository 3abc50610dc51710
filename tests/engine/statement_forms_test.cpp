// The statement forms of the ledger: set-based fix-ups, joins in UPDATE and DELETE, SELECT INTO,
// temporary tables, catalog queries and schema changes.
#include "engine_test_util.h"

namespace engine::testing {
namespace {

// Each test runs its statements on the fixture's default session through Exec, Rows and ErrorOf.
// Rows renders a result as rows joined by newlines and columns joined by '|', with NULL shown as
// the word NULL.
class StatementFormsTest : public EngineTest {};

// The subquery refers to t2, the alias that FROM gives the target table, so each target row is
// matched against every account t1. Account 3 '1001.01.02' is LIKE '1001.%' with t1 at level 1, so
// its root is 1. Account 6 '10011' is not LIKE '1001.%' because the dot is required, so as a
// level-1 account it takes itself through the second branch.
TEST_F(StatementFormsTest, AccountRootFixUpBindsTargetToAliasInFrom) {
  Exec("CREATE TABLE t_Account (FAccountID int PRIMARY KEY, FNumber varchar(40), FLevel int, FRootID int, FParentID int)");
  // Six INSERT statements follow each other in one text with nothing separating them.
  Exec("INSERT INTO t_Account VALUES (1, '1001', 1, 0, 0) INSERT INTO t_Account VALUES (2, '1001.01', 2, 0, 0) "
       "INSERT INTO t_Account VALUES (3, '1001.01.02', 3, 0, 0) INSERT INTO t_Account VALUES (4, '2001', 1, 0, 0) "
       "INSERT INTO t_Account VALUES (5, '2001.09', 2, 0, 0) INSERT INTO t_Account VALUES (6, '10011', 1, 0, 0)");
  std::string sql = std::string("UPDATE t_Account SET FRootID = ") + "(SELECT FAccountID From t_Account t1 " +
                    "Where (t2.FNumber LIKE t1.FNumber +'.%'" + " AND t1.FLevel = 1 AND t2.FLevel > 1) OR(t2.FLevel = 1 AND t2.FNumber = t1.FNumber))" +
                    " FROM t_Account t2" + " Where t2.FRootID = 0 And t2.FAccountID > 0";
  Result result = Exec(sql);
  // All six rows qualify because every FRootID starts at 0 and every id is positive.
  EXPECT_EQ(result.rowsAffected, 6);
  EXPECT_EQ(Rows("SELECT FAccountID, FRootID FROM t_Account ORDER BY FAccountID"), "1|1\n2|1\n3|1\n4|4\n5|4\n6|6");
  // The parent is the account one level up whose number is a dot-prefix of this one. Account 3
  // matches both '1001.%' and '1001.01.%', but only account 2 has level 3 - 1 = 2.
  std::string parent = std::string("UPDATE t_Account SET FParentID = ") + "(SELECT FAccountID From t_Account t1 " +
                       "Where t2.FNumber LIKE t1.FNumber +'.%'" + " AND t2.FLevel -1 =t1.FLevel)" + " FROM t_Account t2" +
                       " Where t2.FParentID = 0 And t2.FLevel > 1";
  Exec(parent);
  // The WHERE leaves level-1 accounts out, so they keep FParentID 0 and only the three deeper rows
  // are checked.
  EXPECT_EQ(Rows("SELECT FAccountID, FParentID FROM t_Account WHERE FLevel > 1 ORDER BY FAccountID"), "2|1\n3|2\n5|4");
}

TEST_F(StatementFormsTest, UpdateAndDeleteWithJoins) {
  // DEFAULT(2) fills FUsedFlag for rows inserted with only ItemID, and the later assertions rely
  // on that value.
  Exec("Create table #ObjectItemID(ItemID INT NOT NULL,FUsedFlag INT DEFAULT(2),FDescription VARCHAR(400) NULL)");
  Exec("INSERT INTO #ObjectItemID (ItemID) VALUES(1)INSERT INTO #ObjectItemID (ItemID) VALUES(2)INSERT INTO #ObjectItemID (ItemID) VALUES(3)");
  Exec("CREATE TABLE t_Item (FItemID int, FUseSign int, FName varchar(20))");
  Exec("CREATE TABLE t_Use (FItemID int, FWhere varchar(20))");
  Exec("INSERT INTO t_Item VALUES (1, 0, 'a') INSERT INTO t_Item VALUES (2, 0, 'b') INSERT INTO t_Item VALUES (3, 0, 'c')");
  Exec("INSERT INTO t_Use VALUES (2, 'voucher')");
  // The target a is an alias from FROM, and the ON clause filters on both tables. Only item 2
  // appears in t_Use, so only that item becomes 1 and 'used'.
  Exec("UPDATE a SET a.FUsedFlag = 1,a.FDescription='used' FROM #ObjectItemID a inner join t_Use b on a.FUsedFlag <> 1 and a.ItemID=b.FItemID");
  EXPECT_EQ(Rows("select ItemID, FUsedFlag, FDescription from #ObjectItemID order by ItemID"), "1|2|NULL\n2|1|used\n3|2|NULL");
  EXPECT_EQ(Rows("select count(1) from #ObjectItemID where FUsedFlag=1"), "1");
  // The target is named by its table while FROM aliases it t1, and the update still binds to t1.
  // It copies each temp row's flag, so items 1 and 3 get 2 and item 2 gets 1.
  Exec("Update t_Item set FUseSign=t2.FUsedFlag from t_Item t1,#ObjectItemID t2 where t1.FItemID=t2.ItemID");
  EXPECT_EQ(Rows("select FItemID, FUseSign from t_Item order by 1"), "1|2\n2|1\n3|2");
  // The IF body uses CRLF line breaks and joins a grouped derived table on ItemID = FItemID + 1.
  // That maps t_Use's item 2 to temp item 3, which takes flag 1 and the grouped FWhere 'voucher'.
  Exec("IF OBJECTPROPERTY (OBJECT_ID('t_Use'),'ISTABLE') = 1\r\nBEGIN\r\n    UPDATE TT1 SET TT1.FUsedFlag=1 ,TT1.FDescription=TT2.FWhere\r\n"
       "    FROM #ObjectItemID TT1\r\n    Inner Join\r\n    (\r\n    SELECT  FItemID, MIN(FWhere) AS FWhere FROM t_Use GROUP BY FItemID\r\n"
       "    ) TT2 ON TT1.ItemID = TT2.FItemID + 1\r\nEND");
  EXPECT_EQ(Rows("select ItemID, FUsedFlag, FDescription from #ObjectItemID order by ItemID"), "1|2|NULL\n2|1|used\n3|1|voucher");
  // DELETE with a target named by table or by alias, with outer joins.
  Exec("DELETE t_Item FROM t_Item t1 INNER JOIN t_Use u ON u.FItemID = t1.FItemID left join (select 9 as x) t2 on t2.x = t1.FItemID WHERE t2.x IS NULL");
  EXPECT_EQ(Rows("select FItemID from t_Item order by 1"), "1\n3");
  // The left join leaves u.FItemID NULL for items absent from t_Use, which with item 2 gone means
  // items 1 and 3. The id filter narrows the delete to 3.
  Exec("DELETE t1 FROM t_Item t1 left join t_Use u ON u.FItemID = t1.FItemID WHERE u.FItemID IS NULL AND t1.FItemID = 3");
  EXPECT_EQ(Rows("select FItemID from t_Item"), "1");
  Exec("Drop table #ObjectItemID");
  // After the drop the temp name no longer resolves, so the query reports native error 208 instead
  // of returning rows.
  EXPECT_EQ(ErrorOf("select * from #ObjectItemID"), 208);
}

TEST_F(StatementFormsTest, SelectIntoTemporaryAndPermanentTables) {
  Exec("CREATE TABLE t_Balance (FYear int, FPeriod int, FAccountID int, FNumber varchar(40), FDetail int, "
       "FDebit decimal(23,10), FCredit decimal(23,10), FOperDate timestamp)");
  Exec("INSERT INTO t_Balance (FYear,FPeriod,FAccountID,FNumber,FDetail,FDebit,FCredit) VALUES (2024,1,1,'1001',0,10.5,0)");
  Exec("INSERT INTO t_Balance (FYear,FPeriod,FAccountID,FNumber,FDetail,FDebit,FCredit) VALUES (2024,1,1,'1001',0,0,3.25)");
  Exec("INSERT INTO t_Balance (FYear,FPeriod,FAccountID,FNumber,FDetail,FDebit,FCredit) VALUES (2024,2,2,'2001',0,7,0)");
  // WHERE 1=0 copies only the column shape of t_Balance into the new temp table and reports zero
  // rows affected.
  Result shape = Exec("select * into #x from t_balance where 1=0");
  EXPECT_EQ(shape.rowsAffected, 0);
  EXPECT_EQ(Rows("select count(*) from #x"), "0");
  // The insert lists the copied columns by name and succeeds, so SELECT INTO kept the source's
  // column names.
  Exec("insert into #x (FYear,FPeriod,FAccountID,FNumber,FDetail,FDebit,FCredit) values (1,1,1,'abc',0,1,1)");
  // The string has 41 characters while FNumber was copied as varchar(40), so the insert fails with
  // 8152 instead of truncating.
  EXPECT_EQ(ErrorOf("insert into #x (FNumber) values ('12345678901234567890123456789012345678901')"), 8152);
  // Output columns are named with the name = expression form. Grouping the 2024 rows per account
  // gives account 1 a debit of 10.5 + 0 = 10.5 and a credit of 3.25. Account 2 gets debit 7 and,
  // having no positive credit, credit 0.
  Exec("SELECT e.FAccountID, e.FNumber, FDebit = SUM(e.FDebit), FCredit = SUM(CASE WHEN e.FCredit > 0 THEN e.FCredit ELSE 0 END),"
       " FBeginBalance=cast(0 as decimal(23,10)), FNote = CONVERT(VARCHAR(1024),SPACE(0)), FFlag = CONVERT(int,0)"
       " INTO #Balance FROM (SELECT * FROM t_Balance WHERE FYear = 2024) e GROUP BY e.FAccountID, e.FNumber");
  // FBeginBalance renders 0 from the decimal cast, and FNote is empty from SPACE(0), so nothing
  // shows between its separators.
  EXPECT_EQ(Rows("SELECT FAccountID, FNumber, FDebit, FCredit, FBeginBalance, FNote, FFlag FROM #Balance ORDER BY 1"),
            "1|1001|10.5|3.25|0||0\n2|2001|7|0|0||0");
  // Column metadata follows the expressions: FNumber keeps the source's defined size 40, and FNote
  // takes 1024 from its CONVERT.
  Result typed = Exec("SELECT FNumber, FBeginBalance, FNote FROM #Balance");
  EXPECT_EQ(typed.resultSets[0].columns[0].adoType, 200);
  EXPECT_EQ(typed.resultSets[0].columns[0].definedSize, 40);
  EXPECT_EQ(typed.resultSets[0].columns[1].adoType, 131);
  EXPECT_EQ(typed.resultSets[0].columns[2].definedSize, 1024);
  // An index whose name starts with # can be created on a temporary table.
  Exec("CREATE INDEX #IDX_Balance ON #Balance(FNumber,FAccountID)");
  // The target is named by table while FROM aliases it b. Only the period-2 row of account 2
  // joins, and it takes #Balance's debit of 7.
  Exec("UPDATE t_Balance SET FDebit = e.FDebit FROM t_Balance b INNER JOIN #Balance e ON b.FAccountID = e.FAccountID WHERE b.FPeriod = 2");
  EXPECT_EQ(Rows("SELECT FDebit FROM t_Balance WHERE FPeriod = 2"), "7");
  // The UNION ALL has 2 rows from #Balance and 3 from t_Balance, giving 5 in the new permanent
  // table. The trailing option clause is accepted.
  Exec("SELECT tt.* INTO t_Copy FROM ( SELECT FAccountID, FNumber FROM #Balance UNION ALL SELECT FAccountID, FNumber FROM t_Balance ) tt option(maxdop 1)");
  EXPECT_EQ(Rows("SELECT count(*) FROM t_Copy"), "5");
  // No stored number ends in 'x', so NOT EXISTS holds for all three t_Balance rows and the count
  // goes from 5 to 8. The subquery reads the same table being inserted into.
  Exec("INSERT INTO t_Copy SELECT FAccountID, FNumber FROM t_Balance b WHERE NOT EXISTS (SELECT 1 FROM t_Copy c WHERE c.FNumber = b.FNumber + 'x')");
  EXPECT_EQ(Rows("SELECT count(*) FROM t_Copy"), "8");
  // Leading and doubled spaces around the keywords must not stop TRUNCATE TABLE from parsing.
  Exec(" TRUNCATE TABLE  t_Copy");
  EXPECT_EQ(Rows("SELECT count(*) FROM t_Copy"), "0");
  Exec("DROP TABLE #Balance");
}

TEST_F(StatementFormsTest, TemporaryTablesArePrivateAndDroppedWithTheSession) {
  Exec("CREATE TABLE #t (a int)");
  Exec("INSERT INTO #t VALUES (1)");
  auto other = NewSession();
  // The second session cannot resolve the first session's #t, so the query throws.
  EXPECT_THROW(Exec(*other, "select * from #t"), Error);
  Exec(*other, "CREATE TABLE #t (a int)");  // the same name is another table there
  Exec(*other, "INSERT INTO #t VALUES (2) INSERT INTO #t VALUES (3)");
  // Each session counts only its own #t: one row here and two in the other session.
  EXPECT_EQ(Rows("select count(*) from #t"), "1");
  EXPECT_EQ(Rows(*other, "select count(*) from #t"), "2");
  // Temporary tables are not listed in sysobjects, yet OBJECT_ID with the tempdb.. prefix still
  // finds the session's own #t.
  EXPECT_EQ(Rows("select count(*) from sysobjects where name like '#%'"), "0");
  EXPECT_EQ(Rows("select CASE WHEN OBJECT_ID('tempdb..#t') IS NULL THEN 0 ELSE 1 END"), "1");
  // Releasing the other session drops its #t. A third session sees neither that #t nor the first
  // session's, so OBJECT_ID is NULL there.
  other.reset();
  auto third = NewSession();
  EXPECT_EQ(Rows(*third, "select CASE WHEN OBJECT_ID('tempdb..#t') IS NULL THEN 0 ELSE 1 END"), "0");
}

TEST_F(StatementFormsTest, CatalogViewsAndObjectFunctions) {
  Exec("CREATE TABLE icClassTableInfo (FID int)");
  Exec("CREATE VIEW v_Sum AS SELECT FID FROM icClassTableInfo");
  struct Case {
    const char* sql;
    const char* rows;
  };
  // Name lookups ignore case, so 'v_sum' finds v_Sum. 'icclasstype' names no table and yields no
  // rows, which renders as an empty string. OBJECTPROPERTY ISTABLE gives 1 for the table, 0 for
  // the view and NULL when OBJECT_ID finds nothing.
  const Case cases[] = {
      {"select count(*) from sysobjects where Name = 'icClassTableInfo' and Xtype = 'U'", "1"},
      {"select 1 from sysobjects where name = 'icclasstype' and type = 'U'", ""},
      {"select xtype from sysobjects where name = 'v_sum'", "V"},
      {"select OBJECTPROPERTY (OBJECT_ID('icClassTableInfo'),'ISTABLE')", "1"},
      {"select OBJECTPROPERTY (OBJECT_ID('v_Sum'),'ISTABLE')", "0"},
      {"select OBJECTPROPERTY (OBJECT_ID('nothing'),'ISTABLE')", "NULL"},
      {"select c.name from syscolumns c inner join sysobjects o on o.id = c.id where o.name = 'icClassTableInfo'", "FID"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.sql), c.rows) << c.sql;
}

TEST_F(StatementFormsTest, AlterTableAddAndDropSeveralColumns) {
  Exec("CREATE TABLE N (FNumber varchar(20), FRootID int, FLevel int, FParentID int)");
  // An index name starting with # is accepted on a permanent table too.
  Exec("CREATE INDEX #IDX_N ON N(FNumber)");
  // One DROP clause lists three columns, each after a repeated COLUMN keyword.
  Exec("Alter Table N Drop Column FRootID,Column FLevel,Column FParentID");
  Exec("ALTER TABLE N ADD FNew int NULL, FOther varchar(5) DEFAULT('x')");
  Exec("INSERT INTO N (FNumber) VALUES ('1')");
  // SELECT * lists the kept column first and the added ones after it: FNew is NULL and FOther
  // takes its default 'x'.
  EXPECT_EQ(Rows("SELECT * FROM N"), "1|NULL|x");
  // The dropped column no longer resolves, so the query fails with 207.
  EXPECT_EQ(ErrorOf("SELECT FLevel FROM N"), 207);
  Exec("DROP TABLE N");
  // Dropping a table that is already gone fails with 3701.
  EXPECT_EQ(ErrorOf("DROP TABLE N"), 3701);
}

TEST_F(StatementFormsTest, QueriesWithTopUnionOrderAndFunctions) {
  Exec("CREATE TABLE t_ItemClass (FItemClassID int, FName varchar(20), FSQLTableName varchar(20), FImport int)");
  Exec("INSERT INTO t_ItemClass VALUES (1, 'Customer', 't_Organization', 0) INSERT INTO t_ItemClass VALUES (2, 'Dept', NULL, 0) "
       "INSERT INTO t_ItemClass VALUES (8, 'Supplier', 't_Supplier', 0) INSERT INTO t_ItemClass VALUES (9, 'Other', NULL, 0)");
  // The IN list names ids that do not exist. Only 1, 2 and 8 are present, so three rows get
  // FImport 1 and the sum checked below is 3.
  Exec("Update t_ItemClass Set FImport = 1 Where FItemClassID IN(1,2,3,8,47,48)");
  struct Case {
    const char* sql;
    const char* rows;
  };
  // TOP 1 with ORDER BY DESC picks id 9 'Other'. Substring of '0012' at position 3 is '1', and 1 &
  // 2 = 0 keeps id 1, while '0032' gives 3 & 2 = 2. LEN ignores trailing spaces, so 'ab  ' is 2.
  // RTRIM('a  ') + '|' renders as a| beside the separator. 7 % 3 = 1 and 6 | 1 = 7. NOT LIKE 'D%'
  // drops Dept from BETWEEN 2 AND 8. MAX over no rows is NULL, so isnull gives 0.
  const Case cases[] = {
      {"select sum(FImport) from t_ItemClass", "3"},
      {"SELECT top 1 'FSearch' as FColumn,'t_ItemPropDesc' as FTable,'word_'+ t2.FName as FDescription FROM t_ItemClass t2 ORDER BY FItemClassID DESC", "FSearch|t_ItemPropDesc|word_Other"},
      {"select FItemClassID from t_ItemClass where FItemClassID < 2 Union select 8 order by 1", "1\n8"},
      {"SELECT [VCHEntrysCount] = COUNT(*) FROM t_ItemClass", "4"},
      {"SELECT Isnull(FSQLTableName,'') FROM t_ItemClass WHERE FItemClassID = 2", ""},
      {"SELECT id FROM (SELECT 1 AS id, '0012' AS v UNION ALL SELECT 2, '0032') ac WHERE Substring(ac.v,3,1) & 2=0", "1"},
      {"SELECT LEN('ab  '), LTRIM('  a'), RTRIM('a  ') + '|', UPPER('a'), LOWER('B'), 7 % 3, 6 | 1, COALESCE(NULL, 2)", "2|a|a||A|b|1|7|2"},
      {"SELECT FItemClassID FROM t_ItemClass WHERE FItemClassID BETWEEN 2 AND 8 AND FName NOT LIKE 'D%'", "8"},
      {"SELECT isnull(max(FItemClassID),0) as fmaxnumber FROM t_ItemClass WHERE FItemClassID > 100", "0"},
      {"select distinct a.FImport from t_ItemClass a inner join (select FItemClassID from t_ItemClass where FItemClassID in (1,2)) b on a.FItemClassID=b.FItemClassID order by FImport", "1"},
      {"SELECT FItemClassID, FAttachments=case when FItemClassID=1 then '' else FName end FROM t_ItemClass WHERE FItemClassID < 3 ORDER BY 1", "1|\n2|Dept"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.sql), c.rows) << c.sql;
}

TEST_F(StatementFormsTest, ManyInsertsInOneTextAndPositionalParametersWithAliases) {
  // FInvoiceID is an IDENTITY column, so the explicit id 5 needs IDENTITY_INSERT switched on
  // around the insert.
  Exec("CREATE TABLE ICPurBill (FInvoiceID int IDENTITY PRIMARY KEY, FNumber varchar(20), FDate datetime, FGroupID int, "
       "FRPDate datetime, FExchangeRate float)");
  Exec("CREATE TABLE t_Voucher (FVoucherID int, FGroupID int)");
  Exec("INSERT INTO t_Voucher VALUES (77, 4)");
  // These two values bind to the two ? markers in text order: the first to FDate and the second to
  // FRPDate.
  std::vector<Variant> dates{automation::Date::FromParts(2024, 3, 31), automation::Date::FromParts(2024, 4, 30)};
  // One text holds SET, then INSERT ... SELECT with name = value aliases and a scalar subquery,
  // then SET again. The doubled quote in 'PO''1' stores PO'1, and the subquery supplies FGroupID 4
  // from voucher 77.
  Exec("Set Identity_Insert ICPurBill ON Insert Into ICPurBill(FInvoiceID,FNumber,FDate,FGroupID,FRPDate,FExchangeRate) "
       " Select FInvoiceID = 5,FNumber = 'PO''1',FDate = ?, FGroupID = (Select FGroupID From t_Voucher Where FVoucherID = 77),"
       "FRPDate = ?,FExchangeRate = 1.5 Set Identity_Insert ICPurBill OFF ",
       dates);
  Result result = Exec("SELECT FInvoiceID, FNumber, FDate, FGroupID, FRPDate FROM ICPurBill");
  ASSERT_EQ(result.resultSets.size(), 1u);
  const auto& row = result.resultSets[0].rows.at(0);
  EXPECT_EQ(Render(row[0]), "5");
  EXPECT_EQ(Render(row[1]), "PO'1");
  // The stored date comes back equal to the bound date value, not as text.
  EXPECT_EQ(row[2], Variant(automation::Date::FromParts(2024, 3, 31)));
  EXPECT_EQ(result.resultSets[0].columns[2].adoType, 135);
  EXPECT_EQ(Render(row[3]), "4");
  // Dates compare as dates whichever way the literal or parameter writes them.
  struct Case {
    const char* where;
    std::vector<Variant> params;
    const char* count;
  };
  // Each literal form, such as '2024-3-31', '20240331' or one with a midnight time, compares equal
  // to the stored 2024-03-31. A string parameter is compared as a date too. The bound date itself
  // is not less than the stored one, so that count is 0. FRPDate 2024-04-30 is after FDate.
  const Case cases[] = {
      {"FDate >= '2024-03-01' AND FDate <= '2024-03-31'", {}, "1"},
      {"FDate = '2024-3-31'", {}, "1"},
      {"'20240331' = FDate", {}, "1"},
      {"FDate BETWEEN '2024-3-1' AND '2024-3-31 00:00:00'", {}, "1"},
      {"FDate IN ('2024-1-1', '2024-03-31 00:00')", {}, "1"},
      {"FDate = ?", {Variant("2024-3-31")}, "1"},
      {"FDate < ?", {Variant(automation::Date::FromParts(2024, 3, 31))}, "0"},
      {"FRPDate > FDate", {}, "1"},
  };
  for (const Case& c : cases) {
    // The where clause is streamed on failure so the message names the failing case.
    EXPECT_EQ(Rows(std::string("SELECT count(*) FROM ICPurBill WHERE ") + c.where, c.params), c.count) << c.where;
  }
}

}  // namespace
}  // namespace engine::testing
