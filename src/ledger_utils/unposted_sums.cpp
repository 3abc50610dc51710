// Unposted voucher sums table (see unposted_sums.h).
#include "ledger_utils/unposted_sums.h"

#include "platform/automation/text.h"
#include "posting/report_sources.h"

namespace opvgl {

std::string UnpostedSumSelect(const std::string& sTargetTable, const std::string& sEntryTable) {
  return std::string("SELECT mt.FYear, mt.FPeriod, ") + "a.FAccountID FAccountID," + "a.FNumber FAccountNumber," +
         "a.FName FAccountName," + "a.FGroupID FAccountGroup," + "a.FLevel FAccountLevel," +
         "a.FDetail FAccountDetail, a.FDC," + "mt.FCurrencyID, mt.FCurrencyNumber, mt.FCurrencyName," +
         "mt.FBeginBalanceFor, mt.FDebitFor, mt.FCreditFor, mt.FYtdDebitFor, mt.FYtdCreditFor," +
         "mt.FDebitFor - mt.FCreditFor FEndBalanceFor," + "mt.FBeginBalance, mt.FDebit, mt.FCredit,mt.FYtdDebit, mt.FYtdCredit," +
         "mt.FDebit - mt.FCredit FEndBalance " + (sTargetTable.empty() ? "" : " INTO " + sTargetTable) +
         " FROM (SELECT v.FYear," + "v.FPeriod," + "a.FAccountID FAccountID," + "a.FNumber FAccountNumber," +
         "c.FCurrencyID," + "c.FNumber FCurrencyNumber," + "c.FName FCurrencyName," + "0 FBeginBalanceFor," +
         "SUM(e.FAmountFor * e.FDC) FDebitFor," + "SUM(e.FAmountFor * (1 - e.FDC)) FCreditFor," +
         "SUM(e.FAmountFor * e.FDC) FYtdDebitFor," + "SUM(e.FAmountFor * (1 - e.FDC)) FYtdCreditFor," +
         "0 FEndBalanceFor," + "0 FBeginBalance," + "SUM(e.FAmount * e.FDC) FDebit," +
         "SUM(e.FAmount * (1 - e.FDC)) FCredit," + "SUM(e.FAmount * e.FDC) FYtdDebit," +
         "SUM(e.FAmount * (1 - e.FDC)) FYtdCredit," + "0 FEndBalance " + "FROM " + posting::GetVoucherUnionSQL("") +
         " v, " + sEntryTable + " e, t_Account a, t_Currency c " +
         "WHERE v.FVoucherID = e.FVoucherID AND e.FAccountID = a.FAccountID AND " +
         "e.FCurrencyID = c.FCurrencyID AND v.FPosted = 0 " +
         "GROUP BY v.FYear, v.FPeriod, a.FAccountID, a.FNumber, c.FCurrencyID," + "c.FNumber, c.FName) mt," +
         "t_Account a " + "WHERE (mt.FAccountNumber LIKE a.FNumber + '.%' or mt.FAccountNumber = a.FNumber)";
}

std::string BuildUnpostedSumTable(const ado::ConnectionPtr& pConnection, const std::string& sTargetTable,
                                  const std::string& sEntryTable) {
  if (automation::ToLowerAscii(sEntryTable) == "t_voucherentry") return "v_SumUpostVoucher";
  pConnection->Execute(UnpostedSumSelect(sTargetTable, sEntryTable));
  return sTargetTable;
}

}  // namespace opvgl
