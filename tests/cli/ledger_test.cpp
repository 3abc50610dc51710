// glimport ledger from a shell: a trial balance of unposted vouchers, a restricted user's view,
// and the posting of adjusting vouchers all or nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/gl_database.h"
#include "run_glimport.h"

namespace {

using Result = testsupport::GlimportResult;
using testsupport::RunGlimport;

// A ledger with 1001 (summary) over 1001.01 and 1001.02, and 6001; current period 2004/3 with
// adjusting periods 13 and 14; two unposted ordinary vouchers of 2004/2 and an unposted
// adjusting voucher of 2003/13.
class LedgerCommandTest : public ::testing::Test {
 protected:
  // Each SQL string holds several statements run together by one Exec. The vouchers debit 1001.01
  // by 100 and 1001.02 by 30.5, and credit 6001 with 130.5, using FDC 1 for debit. Voucher 90
  // lives in t_VoucherAdjust, but its entries sit in t_VoucherEntry.
  LedgerCommandTest() {
    db_.Exec(
        "UPDATE t_SystemProfile SET FValue='2004' WHERE FCategory='GL' AND FKey='CurrentYear' "
        "UPDATE t_SystemProfile SET FValue='3' WHERE FCategory='GL' AND FKey='CurrentPeriod' "
        "UPDATE t_SystemProfile SET FValue='2003' WHERE FCategory='GL' AND FKey='StartYear' "
        "INSERT INTO t_GlAdjustPeriod (FNumber) VALUES (13) INSERT INTO t_GlAdjustPeriod (FNumber) VALUES (14) "
        "INSERT INTO t_GlAdjustPeriodEntry (FYear, FPeriod, FClosePeriod) VALUES (2003, 13, 0) "
        "INSERT INTO t_GlAdjustPeriodEntry (FYear, FPeriod, FClosePeriod) VALUES (2003, 14, 0) "
        "INSERT INTO t_Account (FAccountID, FNumber, FName, FDetail, FLevel, FParentID, FRootID) VALUES (1, '1001', 'Cash', 0, 1, 0, 1) "
        "INSERT INTO t_Account (FAccountID, FNumber, FName, FDetail, FLevel, FParentID, FRootID) VALUES (2, '1001.01', 'Till', 1, 2, 1, 1) "
        "INSERT INTO t_Account (FAccountID, FNumber, FName, FDetail, FLevel, FParentID, FRootID) VALUES (3, '1001.02', 'Safe', 1, 2, 1, 1) "
        "INSERT INTO t_Account (FAccountID, FNumber, FName, FDetail, FLevel, FParentID, FRootID) VALUES (4, '6001', 'Sales', 1, 1, 0, 4) "
        "INSERT INTO t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber) VALUES ('2004-02-10', 2004, 2, 1, 1) "
        "INSERT INTO t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber) VALUES ('2004-02-11', 2004, 2, 1, 2) "
        "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FDC, FAmount, FAmountFor) VALUES (1, 1, 2, 1, 100, 100) "
        "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FDC, FAmount, FAmountFor) VALUES (1, 2, 4, 0, 100, 100) "
        "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FDC, FAmount, FAmountFor) VALUES (2, 1, 3, 1, 30.5, 30.5) "
        "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FDC, FAmount, FAmountFor) VALUES (2, 2, 4, 0, 30.5, 30.5) "
        "INSERT INTO t_VoucherAdjust (FVoucherID, FDate, FYear, FPeriod, FGroupID, FNumber) VALUES (90, '2003-12-31', 2003, 13, 1, 1) "
        "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FDC, FAmount, FAmountFor) VALUES (90, 1, 2, 1, 7, 7) "
        "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FDC, FAmount, FAmountFor) VALUES (90, 2, 4, 0, 7, 7)");
    // Unlike json_test, gl_ has no leading space. Callers put a space before it themselves.
    gl_ = "--server '" + db_.Server() + "' --database gl";
  }

  // Lets the tests seed and read the ledger directly, around the glimport commands they run.
  testsupport::GlDatabase db_;
  std::string gl_;
};

TEST_F(LedgerCommandTest, TrialBalanceOfUnpostedVouchersIsBalanced) {
  // Closing is opening + debit − credit, so 6001 closes at −130.5. Summary 1001 sums its children,
  // 100 + 30.5 = 130.5. The total row adds detail accounts only, so 1001 is not counted twice, and
  // debit 130.5 equals credit 130.5.
  Result r = RunGlimport("ledger balances " + gl_ + " --from 2004/2 --to 2004/2 --include-unposted --format csv");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "account,name,currency,opening,debit,credit,closing\n"
            "1001,Cash,RMB,0,130.5,0,130.5\n"
            "1001.01,Till,RMB,0,100,0,100\n"
            "1001.02,Safe,RMB,0,30.5,0,30.5\n"
            "6001,Sales,RMB,0,0,130.5,-130.5\n"
            ",total of detail accounts,,0,130.5,130.5,0\n");
  // Without the unposted vouchers the real tables are empty.
  r = RunGlimport("ledger balances " + gl_ + " --from 2004/2 --to 2004/2 --format csv");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "account,name,currency,opening,debit,credit,closing\n,total of detail accounts,,0,0,0,0\n");
}

TEST_F(LedgerCommandTest, RestrictedUserSeesOnlyItsAccountsWithParentsRecomputed) {
  // Clerk 20 may see account 1 and account 3 but not 2 or 4.
  db_.Exec("INSERT INTO t_User (FUserID, FName, FType) VALUES (20, 'clerk', 0) "
           "INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (20, 1) "
           "INSERT INTO Access_t_Account (FUserID, FItemID) VALUES (20, 3)");
  Result r = RunGlimport("ledger balances " + gl_ + " --from 2004/2 --to 2004/2 --include-unposted --as clerk --format csv");
  ASSERT_EQ(r.status, 0) << r.out;
  // 1001 is recomputed from the visible child alone: 30.5, not 130.5. With 6001 hidden, the total
  // is 30.5 debit against 0 credit and does not balance.
  EXPECT_EQ(r.out,
            "account,name,currency,opening,debit,credit,closing\n"
            "1001,Cash,RMB,0,30.5,0,30.5\n"
            "1001.02,Safe,RMB,0,30.5,0,30.5\n"
            ",total of detail accounts,,0,30.5,0,30.5\n");
  // Only administrators may show another user's view, refused as for every view of another
  // user; anyone may name themselves.
  db_.Exec("DELETE FROM t_Group WHERE FUserID = 16");
  r = RunGlimport("ledger balances " + gl_ + " --from 2004/2 --to 2004/2 --as clerk");
  EXPECT_EQ(r.status, 1) << r.out;
  // The error is matched as a substring that includes its code in hex and decimal, its source and
  // its description.
  EXPECT_NE(r.out.find("glimport: error 0x80044010 (-2147205104)\n"
                       "  source: OPVBase.SecurityInfo.ViewAs\n"
                       "  description: Only administrators may see the ledger as another user "
                       "sees it.\n"),
            std::string::npos)
      << r.out;
  // Naming oneself restores user 16's own view, which includes 1001.01, hidden from clerk.
  r = RunGlimport("ledger balances " + gl_ + " --from 2004/2 --to 2004/2 --include-unposted --as 16 --format csv");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1001.01,Till,RMB,0,100,0,100\n"), std::string::npos) << r.out;
}

TEST_F(LedgerCommandTest, PostAdjustPostsAndUnpostsAllOrNothing) {
  // Posting voucher 90 marks it posted and leaves account 2 (1001.01) with an end balance of 7 in
  // the current period, 2004/3.
  Result r = RunGlimport("ledger post-adjust " + gl_ + " --voucher 90");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1 adjusting voucher(s), 2 entries posted"), std::string::npos) << r.out;
  EXPECT_EQ(db_.Scalar("SELECT FPosted FROM t_VoucherAdjust").ToBool(), true);
  EXPECT_EQ(db_.Scalar("SELECT FEndBalance FROM t_Balance WHERE FYear=2004 AND FPeriod=3 AND FAccountID=2 "
                       "AND FDetailID=0 AND FCurrencyID=1").ToCurrency(),
            automation::Currency::FromInt(7));
  // Posting the same voucher again exits 1 with "already posted" and does not add 7 a second time.
  r = RunGlimport("ledger post-adjust " + gl_ + " --voucher 90");
  EXPECT_EQ(r.status, 1) << "a posted voucher is not posted twice";
  EXPECT_NE(r.out.find("already posted"), std::string::npos) << r.out;
  // Unposting every adjusting voucher of 2003 leaves no balance row with a nonzero end balance or
  // debit.
  r = RunGlimport("ledger post-adjust " + gl_ + " --year 2003 --unpost");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM t_Balance WHERE FEndBalance <> 0 OR FDebit <> 0").ToLong(), 0);

  // A statement that fails after the balances were written leaves everything as it was.
  const std::string before = db_.Scalar("SELECT COUNT(*) FROM t_Balance").ToString();
  // With this table dropped, a statement in the posting fails after the balances are written. The
  // failed post must then leave FPosted false and the balances unchanged.
  db_.Exec("DROP TABLE t_MeasureUnit");
  r = RunGlimport("ledger post-adjust " + gl_ + " --voucher 90");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(db_.Scalar("SELECT FPosted FROM t_VoucherAdjust").ToBool(), false);
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM t_Balance").ToString(), before);
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM t_Balance WHERE FEndBalance <> 0 OR FDebit <> 0").ToLong(), 0);
}

}  // namespace

namespace {

// ledger in-use exits 1 when any given id is in use and prints one CSV line per use. Account 77 is
// unused, so the command exits 0 and prints nothing. --type voucher exits 2.
TEST_F(LedgerCommandTest, InUseNamesWhereAccountsAreUsedAndExitsZeroWhenNoneIs) {
  Result r = RunGlimport("ledger in-use " + gl_ + " --type account 1 2 4 --format csv");
  EXPECT_EQ(r.status, 1) << r.out;
  // Accounts 2 and 4 are named with the voucher-entry place. Account 1 is named with the
  // sub-account place, since 2 and 3 have it as parent.
  EXPECT_NE(r.out.find("2,1,凭证分录"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1,1,下级科目"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("4,1,凭证分录"), std::string::npos) << r.out;
  r = RunGlimport("ledger in-use " + gl_ + " --type account 77");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  r = RunGlimport("ledger in-use " + gl_ + " --type voucher 1");
  EXPECT_EQ(r.status, 2) << r.out;
}

TEST_F(LedgerCommandTest, JournalListsTheEntriesOfTheChosenVouchers) {
  // --account 1001 also picks the entries of its children 1001.01 and 1001.02. The vouchers have
  // no preparer, so that column is empty, and FPosted prints as False.
  Result r = RunGlimport("ledger journal " + gl_ + " --from 2004/2 --to 2004/2 --account 1001 --format csv");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "FDate,FYear,FPeriod,FNumber,FExplanation,FAccountNumber,FDebit,FCredit,FPreparer,FPosted\n"
            "2004-02-10,2004,2,1,,1001.01,100,0,,False\n"
            "2004-02-11,2004,2,2,,1001.02,30.5,0,,False\n");
  // --adjusting lists only adjusting vouchers: the 2003/13 credit to 6001 appears and no 2004/2
  // entry does.
  r = RunGlimport("ledger journal " + gl_ + " --adjusting --format csv");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("2003-12-31,2003,13,1,,6001,0,7,,False"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("2004-02"), std::string::npos) << r.out;
}

TEST_F(LedgerCommandTest, JournalAsAnotherUserShowsWhatThatUserMaySee) {
  // Clerk 20 prepared voucher 2 and holds no right to see other users' vouchers.
  db_.Exec("INSERT INTO t_User (FUserID, FName, FType) VALUES (20, 'clerk', 0) "
           "UPDATE t_Voucher SET FPreparerID = 20 WHERE FNumber = 2 "
           "UPDATE t_Voucher SET FPreparerID = 16 WHERE FNumber = 1");
  const std::string columns = "FDate,FYear,FPeriod,FNumber,FExplanation,FAccountNumber,FDebit,FCredit,FPreparer,FPosted\n";
  Result r = RunGlimport("ledger journal " + gl_ + " --from 2004/2 --to 2004/2 --account 1001 --as clerk --format csv");
  ASSERT_EQ(r.status, 0) << r.out;
  // Clerk sees only voucher 2, and the preparer column shows the name clerk rather than id 20.
  EXPECT_EQ(r.out, columns + "2004-02-11,2004,2,2,,1001.02,30.5,0,clerk,False\n");
  // The administrator's own view holds both; a property string naming another user changes
  // nothing without --as.
  r = RunGlimport("ledger journal " + gl_ + " --user 20 --from 2004/2 --to 2004/2 --account 1001 --format csv");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("2004-02-10,2004,2,1,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2004-02-11,2004,2,2,"), std::string::npos) << r.out;
  // Only administrators may show another user's view; anyone may name themselves.
  db_.Exec("DELETE FROM t_Group WHERE FUserID = 16");
  // After user 16 loses its t_Group rows, --as clerk is refused with 0x80044010.
  r = RunGlimport("ledger journal " + gl_ + " --as clerk");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("0x80044010"), std::string::npos) << r.out;
  // As 16 without those rows, only voucher 1, which 16 prepared, is listed. Voucher 2 is hidden.
  r = RunGlimport("ledger journal " + gl_ + " --as 16 --from 2004/2 --to 2004/2 --format csv");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("2004-02-10,2004,2,1,"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("2004-02-11"), std::string::npos) << r.out;
}

}  // namespace
