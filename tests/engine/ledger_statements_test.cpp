// Larger statements of the ledger modules, run as written: carry-forward of balances into a
// # table, roll-ups through UPDATE ... FROM with grouped derived tables, the voucher journal
// row source and item detail lookups.
#include "engine_test_util.h"

namespace engine::testing {
namespace {

const char* const kCrLf = "\r\n";

class LedgerStatementsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Exec("CREATE TABLE t_Balance (FYear int NOT NULL, FPeriod int NOT NULL, FAccountID int NOT NULL, FDetailID int NOT NULL, "
         "FCurrencyID int NOT NULL, FBeginBalanceFor decimal(23,10) DEFAULT(0), FDebitFor decimal(23,10) DEFAULT(0), "
         "FCreditFor decimal(23,10) DEFAULT(0), FYtdDebitFor decimal(23,10) DEFAULT(0), FYtdCreditFor decimal(23,10) DEFAULT(0), "
         "FEndBalanceFor decimal(23,10) DEFAULT(0), FBeginBalance decimal(23,10) DEFAULT(0), FDebit decimal(23,10) DEFAULT(0), "
         "FCredit decimal(23,10) DEFAULT(0), FYtdDebit decimal(23,10) DEFAULT(0), FYtdCredit decimal(23,10) DEFAULT(0), "
         "FEndBalance decimal(23,10) DEFAULT(0), FFrameWorkID int DEFAULT(0), FIsAdjustPeriod int DEFAULT(0))");
    Exec("INSERT INTO t_Balance (FYear,FPeriod,FAccountID,FDetailID,FCurrencyID,FEndBalanceFor,FEndBalance,FYtdDebit) "
         "VALUES (2024,11,1,0,1,100.25,100.25,7.5)");
    Exec("INSERT INTO t_Balance (FYear,FPeriod,FAccountID,FDetailID,FCurrencyID,FEndBalanceFor,FEndBalance,FYtdDebit) "
         "VALUES (2024,11,2,0,1,-40.1,-40.1,0.1)");
    Exec("select * into #Balance from t_balance where 1=0");
    Exec("INSERT INTO #Balance (FYear,FPeriod,FAccountID,FDetailID,FCurrencyID,FDebit,FEndBalance) VALUES (2024,12,2,0,1,5,5)");
  }
};

TEST_F(LedgerStatementsTest, CarryForwardInsertsMissingRowsAndResetsExistingOnes) {
  std::string insert = std::string("insert into #Balance  (") + "FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, " +
                       "FBeginBalanceFor, FDebitFor, FCreditFor, " + "FYtdDebitFor, FYtdCreditFor, FEndBalanceFor, " +
                       "FBeginBalance, FDebit, FCredit, " + "FYtdDebit, FYtdCredit, FEndBalance,FFrameWorkID,FIsAdjustPeriod)" +
                       "select 2024, 12, FAccountID, FDetailID, FCurrencyID, " +
                       "FEndBalanceFor, 0, 0, FYtdDebitFor, FYtdCreditFor, FEndBalanceFor, " +
                       "FEndBalance, 0, 0, FYtdDebit, FYtdCredit, FEndBalance,0 FFrameWorkID,0 FIsAdjustPeriod " +
                       "from t_balance A where FYear = 2024 And FPeriod = 11 And NOT EXISTS  (" +
                       "     SELECT 1 FROM #Balance b " +
                       "     WHERE b.FAccountID = A.FAccountID AND b.FDetailID = A.FDetailID AND b.FCurrencyID = A.FCurrencyID" +
                       "         AND b.FYear=2024 AND b.FPeriod=12 )";
  EXPECT_EQ(Exec(insert).rowsAffected, 1);
  std::string reset = std::string("Update #Balance Set ") + "FBeginBalance=B.FEndBalance,FBeginBalanceFor=B.FEndBalanceFor," +
                      "FDebit=0, FCredit=0,FDebitFor=0, FCreditFor=0," + "FYtdDebit=B.FYtdDebit,FYtdDebitFor=B.FYtdDebitFor," +
                      "FYtdCredit=B.FYtdCredit,FYtdCreditFor=B.FYtdCreditFor," +
                      "FEndBalanceFor=B.FEndBalanceFor, FEndBalance=B.FEndBalance " + "From #Balance A " + "Inner Join (" +
                      "select 2024 AS FYear, 12 AS FPeriod, FAccountID, FDetailID, FCurrencyID, " +
                      "FEndBalance , FEndBalanceFor, FYtdDebitFor, FYtdCreditFor, " + "FYtdDebit, FYtdCredit " +
                      "from t_balance A where FYear = 2024 And FPeriod = 11 ) B " +
                      " On A.FAccountID=B.FAccountID And A.FDetailID=B.FDetailID And A.FCurrencyID=B.FCurrencyID " +
                      " And A.FYear = B.FYear And A.FPeriod = B.FPeriod ";
  EXPECT_EQ(Exec(reset).rowsAffected, 2);
  EXPECT_EQ(Rows("SELECT FAccountID, FBeginBalance, FDebit, FYtdDebit, FEndBalance FROM #Balance ORDER BY FAccountID"),
            "1|100.25|0|7.5|100.25\n2|-40.1|0|0.1|-40.1");
  EXPECT_EQ(Rows("SELECT SUM(FEndBalance) FROM #Balance"), "60.15");
  std::string trim = std::string(kCrLf) + "delete from  #Balance" + kCrLf + " where FYear >2024 or FYear <2024" + kCrLf +
                     " or (FYear=2024 and FPeriod>12 )" + kCrLf + " or (FYear=2024 and FPeriod<12 )";
  Exec(trim);
  EXPECT_EQ(Rows("SELECT count(*) FROM #Balance"), "2");
}

TEST_F(LedgerStatementsTest, RollUpThroughGroupedDerivedTable) {
  Exec("CREATE TABLE N (FNumber varchar(40), FDetail int, FYear int, FPeriod int, FAccountID int, FCurrencyID int, "
       "FDetailID int, FLevel int, FParentID int, FDebit decimal(23,10))");
  Exec("INSERT INTO N VALUES ('1', 0, 2024, 1, 1, 1, 0, 1, 0, 0)");
  Exec("INSERT INTO N VALUES ('1.01', 1, 2024, 1, 2, 1, 0, 2, 1, 10.1)");
  Exec("INSERT INTO N VALUES ('1.02', 1, 2024, 1, 3, 1, 0, 2, 1, 0.2)");
  Exec("CREATE INDEX #IDX_Balance ON N(FNumber,FDetail)");
  std::string rollUp = std::string("Update N SET FDebit=t2.FDebit ") + " FROM N t1 INNER JOIN ( " +
                       "Select a.FNumber,a.FDetail,a.Fyear,a.FPeriod,a.FAccountID,a.FCurrencyID," + "sum(b.FDebit) as FDebit " +
                       " FROM N a INNER JOIN N b " +
                       "ON b.FParentID =a.FAccountID  AND b.Fcurrencyid=a.FCurrencyid  and b.FDetailid=0 and b.FYear=a.FYear and b.Fperiod=a.FPeriod and b.FLevel=2 " +
                       " WHERE a.FDetail=0 GROUP BY a.FNumber,a.FDetail,a.Fyear,a.FPeriod,a.FAccountID,a.FCurrencyID " + " ) t2 " +
                       "ON t1.FAccountid=t2.FAccountid and t1.FDetail=0 and t1.FYear=t2.FYear and t1.FPeriod=t2.FPeriod and t1.FDetailid=0 and t1.FCurrencyID=t2.FCurrencyID " +
                       " and t1.FLevel=1";
  EXPECT_EQ(Exec(rollUp).rowsAffected, 1);
  EXPECT_EQ(Rows("SELECT FDebit FROM N WHERE FAccountID = 1"), "10.3");
  Exec("Update N SET FDebit=0 FROM N WHERE FDetail=0");
  EXPECT_EQ(Rows("SELECT FDebit FROM N WHERE FAccountID = 1"), "0");
  Exec("DELETE t1  FROM N t1  left join (select distinct a.FAccountID, a.FParentID, a.FNumber from N a where a.FLevel=3) t2 "
       " ON t2.FParentID=t1.FAccountID WHERE t1.FDetail=1 and t2.FNumber Is Null and t1.FLevel=2");
  EXPECT_EQ(Rows("SELECT count(*) FROM N"), "1");
  Exec("Alter Table N Drop Column FLevel,Column FParentID");
  EXPECT_EQ(Rows("SELECT FAccountID, FNumber FROM N"), "1|1");
}

TEST_F(LedgerStatementsTest, VoucherJournalRowSourceAndEntryUnion) {
  const char* block = "FVoucherID int, FDate datetime, FYear int, FPeriod int, FGroupID int, FNumber int, FReference varchar(20), "
                      "FExplanation varchar(80), FAttachments int, FPosted int, FInternalInd varchar(10)";
  Exec(std::string("CREATE TABLE t_Voucher (") + block + ")");
  Exec(std::string("CREATE TABLE t_VoucherAdjust (") + block + ")");
  Exec(std::string("CREATE TABLE t_VoucherBlankout (") + block + ")");
  Exec("CREATE TABLE t_VoucherEntry (FVoucherID int, FEntryID int, FAccountID int, FDetailID int, FCurrencyID int, FDC int, "
       "FAmountFor money, FAmount money, FMeasureUnitID int, FQuantity decimal(23,10), FInternalInd varchar(10))");
  Exec("CREATE TABLE t_SystemProfile (FCategory varchar(30), FKey varchar(30), FValue varchar(255))");
  Exec("CREATE TABLE t_GlAdjustPeriod (FNumber int)");
  Exec("INSERT INTO t_SystemProfile VALUES ('GL', 'PeriodCount', '12')");
  Exec("INSERT INTO t_Voucher VALUES (1, '2024-03-05', 2024, 3, 1, 1, NULL, 'sale', 0, 0, NULL)");
  Exec("INSERT INTO t_VoucherBlankout VALUES (2, '2024-03-06', 2024, 13, 1, 2, 'r', 'void', 2, 0, 'TransferPL')");
  Exec("INSERT INTO t_VoucherEntry VALUES (1, 1, 5, 0, 1, 1, 10, 10, 0, 0, 'McLdgNoCal')");
  std::string source = std::string("SELECT v.FVoucherID, IsNull(v.FReference,'') as FReference,") + kCrLf +
                       "FAttachments=case when v.FAttachments=0 then '' else v.FAttachments end, v.FBlankOutFlag, v.FVoucherAdjust" + kCrLf +
                       " FROM " + "(select *,0 as FBlankOutFlag,1 as FVoucherAdjust from t_VoucherAdjust " + kCrLf + "union all " + kCrLf +
                       "select *,1 as FBlankOutFlag,1 as FVoucherAdjust  from t_VoucherBlankout  " + kCrLf +
                       "Where  FPeriod>=(select min(fnumber) from (select fnumber from t_gladjustperiod " + kCrLf +
                       "Union all select fvalue + 1 as fnumber from t_systemprofile where fcategory='gl' and fkey='periodcount') a  )" + kCrLf +
                       ") v  " + kCrLf + " ORDER BY v.FVoucherID";
  EXPECT_EQ(Rows(source), "2|r|2|1|1");
  std::string entries = std::string("SELECT e.FVoucherID,e.FAccountID,e.FDetailID,e.FCurrencyID,") + kCrLf +
                        " e.FEntryID,e.FDC,e.FAmountFor,e.FAmount,e.FMeasureUnitID,e.FQuantity," + kCrLf +
                        " McLdgNoCal=CASE WHEN (ISNULL(e.FInternalInd,'#')='McLdgNoCal') THEN 1 ELSE 0 END ," + kCrLf +
                        " TransferPL = CASE WHEN (ISNULL(v.FInternalInd,'#')='TransferPL') THEN 1 ELSE 0 END," + kCrLf +
                        " FYear, FPeriod " + kCrLf + " FROM t_Voucher v" + kCrLf +
                        " INNER JOIN t_VoucherEntry e ON v.FVoucherID=e.FVoucherID" + kCrLf + " WHERE v.FYear = 2024";
  EXPECT_EQ(Rows(entries), "1|5|0|1|1|1|10|10|0|0|1|0|2024|3");
  EXPECT_EQ(Rows("SELECT [VCHEntrysCount] = COUNT(*) \r\n FROM t_Voucher v INNER JOIN t_VoucherEntry e ON v.FVoucherID=e.FVoucherID"), "1");
  Exec("SELECT DISTINCT v.FVoucherID ,PrimaryIndex=CONVERT(int,0),FAccountName=CONVERT(VARCHAR(1024),SPACE(0)) INTO #VchList FROM t_Voucher v");
  EXPECT_EQ(Rows("SELECT FVoucherID, PrimaryIndex, FAccountName FROM #VchList"), "1|0|");
}

TEST_F(LedgerStatementsTest, ItemDetailLookups) {
  Exec("CREATE TABLE t_Item (FItemID int, FItemClassID int, FNumber varchar(40), FName varchar(80))");
  Exec("CREATE TABLE t_ItemClass (FItemClassID int, FNumber varchar(20), FName varchar(40), FName_en varchar(40))");
  Exec("CREATE TABLE t_ItemDetailV (FDetailID int, FItemClassID int, FItemID int)");
  Exec("CREATE TABLE t_ItemDetail (FDetailID int IDENTITY PRIMARY KEY, FDetailCount int, F1 int, F2 int)");
  Exec("INSERT INTO t_Item VALUES (10, 1, '01', 'Acme') INSERT INTO t_Item VALUES (20, 2, '02', 'Sales')");
  Exec("INSERT INTO t_ItemClass VALUES (1, '001', 'Customer', 'Customer') INSERT INTO t_ItemClass VALUES (2, '002', 'Dept', 'Department')");
  Exec("Insert Into t_ItemDetail(FDetailCount,F1,F2) values(2,10,20)");
  EXPECT_EQ(Rows("Select FDetailID From t_ItemDetail Where FDetailCount = 2 AND F1=10 AND F2=20"), "1");
  Exec("Insert Into t_ItemDetailV(FDetailID,FItemClassID,FItemID)Values(1,1,10)");
  Exec("Insert Into t_ItemDetailV(FDetailID,FItemClassID,FItemID)Values(1,2,20)");
  EXPECT_EQ(Rows("Select i.FName+'['+c.FName_en+']'  as FName  from t_Itemclass as c inner join t_ItemDetailV as v "
                 " on c.FItemClassID =v.FItemClassID Inner join t_Item as i on v.FItemID =i.FItemID Where FDetailID =1 Order by c.FItemClassID"),
            "Acme[Customer]\nSales[Department]");
  EXPECT_EQ(Rows("Select i.FItemID,ISNULL(i.FNumber,'') as FItemNumber,ISNULL(i.FName,'') as FItemName,ic.FItemClassID,ic.FNumber as FItemClassNumber,"
                 "ic.FName as FItemClassName From t_ItemDetailV vd Left Outer join t_Item i ON vd.FItemID = i.FItemID,t_ItemClass ic "
                 "Where  vd.FDetailID = 1 And vd.FItemClassID = ic.FItemClassID   Order By ic.FNumber "),
            "10|01|Acme|1|001|Customer\n20|02|Sales|2|002|Dept");
  EXPECT_EQ(Rows("select distinct fitemclassid from t_itemdetailv a inner join  (select fdetailid from t_itemdetailv where fitemclassid in (2)) b "
                 "on a.fdetailid=b.fdetailid order by fitemclassid "),
            "1\n2");
  EXPECT_EQ(Rows("select 1 from t_ItemDetailV where FDetailID=1 and FItemClassID=1"), "1");
}

}  // namespace
}  // namespace engine::testing
