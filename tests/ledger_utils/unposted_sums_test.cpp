// Sums of unposted vouchers per account level: the built table and the view agree.
#include "ledger_utils/unposted_sums.h"

#include "ledger_fixture.h"

namespace opvgl::testing {
namespace {

// The fixture adds two account levels, an account 10011 whose number begins with 1001 but is not
// below it, a USD currency, and entries for each voucher.
class UnpostedSumsTest : public LedgerTest {
 protected:
  void SetUp() override {
    gl_.Exec("INSERT INTO t_Account (FAccountID, FNumber, FName, FLevel, FDetail) VALUES "
             "(1, '1001', 'Cash', 1, 0), (2, '1001.01', 'Petty cash', 2, 1), (3, '1002', 'Bank', 1, 1), "
             "(4, '10011', 'Not below 1001', 1, 1)");
    gl_.Exec("INSERT INTO t_Currency (FCurrencyID, FNumber, FName) VALUES (2, 'USD', 'Dollar')");
    // 1: unposted, 2: posted, 3: unposted adjusting voucher of period 13.
    gl_.Exec("SET IDENTITY_INSERT t_Voucher ON "
             "INSERT INTO t_Voucher (FVoucherID, FDate, FYear, FPeriod, FGroupID, FNumber, FPosted) VALUES "
             "(1, '2005-03-05', 2005, 3, 1, 1, 0), (2, '2005-03-06', 2005, 3, 1, 2, 1) "
             "SET IDENTITY_INSERT t_Voucher OFF");
    gl_.Exec("INSERT INTO t_VoucherAdjust (FVoucherID, FDate, FYear, FPeriod, FGroupID, FNumber, FPosted) VALUES "
             "(3, '2005-12-31', 2005, 13, 1, 1, 0)");
    // Voucher 1 debits 100 to 1001.01, credits USD 15.5 (base 100) to 1002 and debits 7 to 10011.
    // Voucher 2 is posted, so its 500 must not appear. Adjusting voucher 3 credits 30 to 1001.01.
    gl_.Exec("INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FCurrencyID, FDC, FAmountFor, FAmount) VALUES "
             "(1, 0, 2, 1, 1, 100, 100), (1, 1, 3, 2, 0, 15.5, 100), (1, 2, 4, 1, 1, 7, 7), "
             "(2, 0, 2, 1, 1, 500, 500), (3, 0, 2, 1, 0, 30, 30)");
  }

  // One line per row: year, period, account number, currency, the for and base figures.
  static std::vector<std::string> Rows(const ado::ConnectionPtr& pConnection, const std::string& sSource) {
    // A fixed column list in a fixed order lets the built table and the view be compared line by
    // line.
    ado::RecordsetPtr pRows = pConnection->Execute(
        "SELECT FYear, FPeriod, FAccountNumber, FCurrencyNumber, FBeginBalanceFor, FDebitFor, FCreditFor, "
        "FYtdDebitFor, FYtdCreditFor, FEndBalanceFor, FBeginBalance, FDebit, FCredit, FYtdDebit, FYtdCredit, "
        "FEndBalance, FAccountLevel FROM " + sSource + " ORDER BY FYear, FPeriod, FAccountNumber, FCurrencyNumber");
    std::vector<std::string> lines;
    for (; !pRows->Eof(); pRows->MoveNext()) {
      std::string sLine;
      for (int32_t i = 0; i < pRows->FieldCount(); ++i) sLine += (i ? " " : "") + pRows->Value(i).ToString();
      lines.push_back(sLine);
    }
    return lines;
  }
};

// Each sum appears at its own account and again at each ancestor by dotted number. The 100 debit
// of 1001.01 shows at level 2 and on 1001 at level 1, while 10011 keeps only its own 7. The end
// balance is debit minus credit, giving -15.5 for the USD credit. Period 13 comes only from
// voucher 3.
TEST_F(UnpostedSumsTest, BuiltTableRepeatsEachSumForTheAccountAndItsAncestors) {
  ado::ConnectionPtr pConnection = gl_.Open();
  // A temp copy of the entries is passed so the builder gets a source other than the ledger's own
  // entry table, which would only name the view.
  pConnection->Execute("SELECT * INTO #Entries FROM t_VoucherEntry");
  EXPECT_EQ(BuildUnpostedSumTable(pConnection, "#Sums", "#Entries"), "#Sums");
  const std::vector<std::string> expected = {
      "2005 3 1001 RMB 0 100 0 100 0 100 0 100 0 100 0 100 1",
      "2005 3 1001.01 RMB 0 100 0 100 0 100 0 100 0 100 0 100 2",
      "2005 3 10011 RMB 0 7 0 7 0 7 0 7 0 7 0 7 1",
      "2005 3 1002 USD 0 0 15.5 0 15.5 -15.5 0 0 100 0 100 -100 1",
      "2005 13 1001 RMB 0 0 30 0 30 -30 0 0 30 0 30 -30 1",
      "2005 13 1001.01 RMB 0 0 30 0 30 -30 0 0 30 0 30 -30 2",
  };
  EXPECT_EQ(Rows(pConnection, "#Sums"), expected);
  // Reading the same lines from the view shows that the built table and the view agree.
  EXPECT_EQ(Rows(pConnection, "v_SumUpostVoucher"), expected);
}

// Every letter case of t_VoucherEntry returns the view name and creates no #Sums table, which the
// failing SELECT proves.
TEST_F(UnpostedSumsTest, LedgersOwnEntryTableNamesTheViewAndBuildsNothing) {
  ado::ConnectionPtr pConnection = gl_.Open();
  for (const char* sName : {"t_VoucherEntry", "T_VOUCHERENTRY", "t_voucherentry"}) {
    EXPECT_EQ(BuildUnpostedSumTable(pConnection, "#Sums", sName), "v_SumUpostVoucher");
  }
  EXPECT_THROW(pConnection->Execute("SELECT * FROM #Sums"), automation::Error);
}

}  // namespace
}  // namespace opvgl::testing
