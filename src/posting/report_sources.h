// Rights-filtered balance and entry sources for ledger reports. Each builder returns a table
// expression for a report's FROM clause:
//   - the real table, when there is no parameter dictionary and no row rights are in force;
//   - a derived table that sums the real table with the virtual table of a virtual post
//     (unposted vouchers counted), when a parameter dictionary is given;
//   - the name sTableName of a connection-local table into which the builder has copied only
//     the rows the user may see (accounts, currencies and, with item rights, item combinations
//     whose every item is visible), with the account totals, all-currency rows and summary
//     accounts recomputed from the visible rows, when row rights are in force for the user. Its
//     columns are the account's FNumber and FDetail followed by the source's columns.
//
// Library routines: they run on the caller's open connection and never begin, commit or roll
// back a transaction. Rights come from the data access component (see row_access.h). A builder
// that runs a virtual post leaves the virtual table's name in pParams under "#Balance",
// "#QtyBalance" or "#ProfitAndLoss", so that a later call with bVirtualPostAgain False reuses it;
// dropping the virtual tables (DropVirtualTables) and the table sTableName is the caller's.
// No errors are caught: database and component errors, and the virtual post's, reach the caller.
//
// Arguments shared by the builders: sDsn the property string, lUserID the user whose rights
// apply, sTableName the name of the rights-filtered table (a "#" name the caller chooses),
// sCondition an extra condition on the source rows (alias b; may be empty), bItemRights asks for
// item rights even when the component says they are not in force, lAccountForm -1 asks account
// rights by table and any other value by account item class, pClasses the caller's dictionary of
// item classes (may be null), pParams the parameter dictionary of the virtual post (may be null;
// bPostBalance, bPostQtyBalance or bPostProfitAndLoss is set during the call and False after).
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/ado.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl::posting {

std::string GetBalanceSource(const ado::ConnectionPtr& cn, const std::string& sDsn, int32_t lUserID,
                             const std::string& sTableName, const std::string& sCondition,
                             bool bItemRights, int32_t lAccountForm, const KeyedDictionaryPtr& pClasses,
                             const KeyedDictionaryPtr& pParams);

// As GetBalanceSource over t_QuantityBalance; summary rows with no visible child keep their
// unfiltered quantities.
std::string GetQtyBalanceSource(const ado::ConnectionPtr& cn, const std::string& sDsn, int32_t lUserID,
                                const std::string& sTableName, const std::string& sCondition,
                                bool bItemRights, int32_t lAccountForm,
                                const KeyedDictionaryPtr& pClasses, const KeyedDictionaryPtr& pParams);

// As GetBalanceSource over t_ProfitAndLoss; summary rows with no visible child keep their
// unfiltered amounts.
std::string GetProfitAndLossSource(const ado::ConnectionPtr& cn, const std::string& sDsn,
                                   int32_t lUserID, const std::string& sTableName,
                                   const std::string& sCondition, bool bItemRights,
                                   int32_t lAccountForm, const KeyedDictionaryPtr& pClasses,
                                   const KeyedDictionaryPtr& pParams);

// The voucher entries a user may see: "t_VoucherEntry" when rights are not in force, else
// sTableName, a copy of the visible entries (bDistinct: every entry of a voucher that has a
// visible entry) of vouchers of t_Voucher, or with bIncludeAdjust of t_Voucher and
// t_VoucherAdjust within pParams' period range. sCondition is written against the voucher as
// alias b. The copy runs through pCommand when it is given, else on cn.
std::string GetVoucherEntrySource(const ado::ConnectionPtr& cn, const std::string& sDsn,
                                  int32_t lUserID, const std::string& sTableName,
                                  const std::string& sCondition, bool bItemRights,
                                  const ado::CommandPtr& pCommand, int32_t lAccountForm,
                                  const KeyedDictionaryPtr& pClasses, bool bDistinct,
                                  bool bIncludeAdjust, const KeyedDictionaryPtr& pParams);

// A derived table "( … ) " of the journal columns of t_Voucher and t_VoucherAdjust, each
// filtered by sCondition when it is not empty.
std::string GetVoucherUnionSQL(const std::string& sCondition);

}  // namespace opvgl::posting
