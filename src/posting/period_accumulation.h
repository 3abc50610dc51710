// Period accumulation and carry: one period's movements added into balance, quantity-balance
// and profit-and-loss tables at every row level, and one period's closing values carried into
// the next period as opening rows.
//
// Row levels written by the three Add routines (the layout of t_Balance, t_QuantityBalance and
// t_ProfitAndLoss, which virtual tables copy):
//   - (account, FDetailID > 0, currency): one row per item combination of the entries;
//   - (account, 0, currency): the account's total over its combinations;
//   - (parent, 0, currency): every summary account (FDetail = 0) whose FNumber followed by "."
//     starts the entry account's FNumber;
//   - (…, FCurrencyID 0): all currencies together, the …For columns holding base-currency sums.
// A row missing for the period is first inserted with zeros (FFrameWorkID 0, FIsAdjustPeriod 0);
// the period's movements are then added to the period columns, the year-to-date columns and the
// closing balance.
//
// Every routine runs its statements as one batch on the caller's open connection and inside the
// caller's transaction; none begins, commits or rolls back. The Add routines make and drop the
// connection-local scratch table "#Balance" (balance and quantity) or "#ProfitAndLoss", so the
// caller must not hold a table of that name on the connection. Database errors pass through
// unchanged (a failed batch may leave the scratch table behind on the connection).
//
// Table names are put into the statements as given: they are the caller's own table names
// (virtual tables from GetTempTableName or the real tables), never values read from data.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/ado.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl::posting {

// Adds the movements of the entries in sEntryTable (columns FAccountID, FDetailID, FCurrencyID,
// FDC 1 debit / 0 credit, FAmount in the base currency, FAmountFor in the entry's currency) to
// period (lYear, lPeriod) of the account balance table sTarget, at every row level.
// Does nothing when sTarget is blank or names t_Balance: real balances are never changed here.
void AddPeriodBalance(const ado::ConnectionPtr& cn, int32_t lYear, int32_t lPeriod,
                      const std::string& sEntryTable, const std::string& sTarget);

// As AddPeriodBalance for quantities: entries of accounts with FQuantities = 1 whose
// FMeasureUnitID is a unit of t_MeasureUnit and whose FQuantity is not 0 add FQuantity times the
// unit's FCoefficient (the quantity in the unit group's base unit) to FDebitQty or FCreditQty.
// Parent rows are written only for parents with FQuantities = 1.
// Does nothing when sTarget is blank or names t_QuantityBalance.
void AddPeriodQtyBalance(const ado::ConnectionPtr& cn, int32_t lYear, int32_t lPeriod,
                         const std::string& sEntryTable, const std::string& sTarget);

// Adds the net movements (debit minus credit) of profit-and-loss accounts (FGroupID 400 to 600)
// to FAmount/FAmountFor and the year-to-date amounts of sTarget. Left out: entries marked
// McLdgNoCal = 1, entries of profit transfer vouchers (TransferPL = 1) and entries whose
// FVoucherID is not in t_Voucher. sEntryTable also needs FVoucherID, McLdgNoCal and TransferPL.
// Does nothing when sTarget is blank or names t_ProfitAndLoss.
void AddPeriodProfitAndLoss(const ado::ConnectionPtr& cn, int32_t lYear, int32_t lPeriod,
                            const std::string& sEntryTable, const std::string& sTarget);

// Carries the closing values of (lngYear, lngPeriod) into (lngNextYear, lngNextPeriod) as new
// rows, summed per (FAccountID, FDetailID, FCurrencyID): opening = closing, period movements 0.
// Within a year the year-to-date values go along; into another year they start at 0 and no
// profit-and-loss rows are written.
// Reads from tables: "#Balance", "#QtyBalance", "#ProfitAndLoss" (targets), "#BalanceFrom",
// "#QtyBalanceFrom", "#ProfitAndLossFrom" (sources, each its target when absent) and the four
// period keys (converted to 32-bit integers: errors 13, 94 or 6 when they cannot be).
// A kind whose target is blank or names its real table (t_Balance, t_QuantityBalance,
// t_ProfitAndLoss) is left out; when no kind is left nothing runs.
void CarryToNextPeriod(const ado::ConnectionPtr& cn, const KeyedDictionary& tables);

}  // namespace opvgl::posting
