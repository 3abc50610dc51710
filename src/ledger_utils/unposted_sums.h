// A balance-shaped row source of the movements of vouchers that are not posted yet.
#pragma once

#include <string>

#include "interfaces/ado.h"

namespace opvgl {

// Debit and credit sums of unposted vouchers (ordinary and adjusting) per year, period, account
// and currency, in the transaction currency (FDebitFor, FCreditFor, FYtd…For, FEndBalanceFor =
// debit - credit) and in the base currency (FDebit, FCredit, FYtd…, FEndBalance), with begin
// balances 0; each sum row is repeated for the entry's account and for every account whose
// number is a prefix of it followed by "." (FAccountID, FAccountNumber, FAccountName,
// FAccountGroup, FAccountLevel, FAccountDetail, FDC of that account; FCurrencyID,
// FCurrencyNumber, FCurrencyName).
// When sEntryTable is the ledger's own t_VoucherEntry (any letter case) returns
// "v_SumUpostVoucher", the view of the GL database that gives these rows, and touches nothing.
// Otherwise creates the table sTargetTable (SELECT ... INTO) from the entries of sEntryTable
// (columns FVoucherID, FAccountID, FCurrencyID, FDC, FAmountFor, FAmount) on the caller's open
// connection and returns its name. Both names are the caller's table names and go into the
// statement as given. Database errors (a target that exists, a missing column) pass unchanged.
std::string BuildUnpostedSumTable(const ado::ConnectionPtr& pConnection, const std::string& sTargetTable,
                                  const std::string& sEntryTable);

// The SELECT of the rows above over sEntryTable, with " INTO " and sTargetTable when that is
// not empty (the text of the table and of the view v_SumUpostVoucher alike).
std::string UnpostedSumSelect(const std::string& sTargetTable, const std::string& sEntryTable);

}  // namespace opvgl
