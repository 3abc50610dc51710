// Posting and unposting of adjusting vouchers into the real balance tables t_Balance,
// t_QuantityBalance and t_ProfitAndLoss. Adjusting vouchers (t_VoucherAdjust) are dated in the
// adjusting periods after a year's ordinary periods; posting one changes its own period and the
// opening, year-to-date and closing values of the later periods of its year, and the opening and
// closing values of every period of the following years up to the current period.
//
// Library routines: they run on the caller's open connection and rely on the caller's
// transaction, never beginning, committing or rolling back one. None handles errors: a failing
// statement stops the run with the batches already executed kept, and the error passes to the
// caller unchanged; run them inside a transaction that the caller can roll back.
//
// The caller prepares on the same connection:
//   - "#Entry": one row per entry to post, with FVoucherID, FAccountID, FDetailID (already the
//     account's own item combination), FCurrencyID, FDC (1 debit, 0 credit), FAmount,
//     FAmountFor, FQuantity, FMeasureUnitID, FYear, FPeriod, TransferPL and McLdgNoCal;
//   - "#Voucher": FVoucherID of every voucher posted.
// Both are left in place. Each routine makes and drops the scratch table "#Balance" (balance and
// quantity) or "#ProfitAndLoss" (profit and loss).
#pragma once

#include "interfaces/ado.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl::posting {

// Posts (lngPost 1) or unposts (any other value) the entries of "#Entry" for every year of
// "#Entry": opens the still unopened adjusting periods from the first year on, runs the three
// routines below per year, marks the vouchers of "#Voucher" posted by lngUserID (FPosted 1) or
// unposted (FPosted 0, FPosterID -1), and flags the rows of the adjusting periods of the posted
// years (FIsAdjustPeriod 1). Unposting subtracts exactly what posting added.
// Reads lngPost and lngUserID (both must be present: an absent one raises 13); writes
// lMaxAdjustPeriod, lngStartYear, lngEndYear, lngVirtEndYear, lngVirtEndPeriod, bPostBalance,
// bPostQtyBalance, bPostProfitAndLoss (True), bVirturalPost (False) and lngAdjustYear.
void PostAdjustVouchers(const ado::ConnectionPtr& cn, KeyedDictionary& params);

// Adds (lngPost 1) or subtracts the movements of the entries of year lngAdjustYear to the
// balance table that tables' "#Balance" names, at every row level: the movements of their
// periods, then the opening, year-to-date and closing values of the later periods of the year up
// to lMaxAdjustPeriod, then the opening and closing values of the following years' periods up to
// the current period (with bVirturalPost True, up to lngVirtEndYear/lngVirtEndPeriod). Missing
// rows are created with zeros first. Uses the period settings (LoadPeriodSettings).
void PostAdjustBalance(const ado::ConnectionPtr& cn, const KeyedDictionary& params,
                       const KeyedDictionary& tables);

// As PostAdjustBalance for quantities (quantity times the unit's coefficient, accounts kept in
// quantities only) into "#QtyBalance".
void PostAdjustQtyBalance(const ado::ConnectionPtr& cn, const KeyedDictionary& params,
                          const KeyedDictionary& tables);

// As PostAdjustBalance for the net movements of profit-and-loss accounts (FGroupID 400 to 600,
// leaving out TransferPL and McLdgNoCal entries) into "#ProfitAndLoss": amounts of the entries'
// periods and year-to-date amounts of the later periods of the year; nothing reaches later years.
void PostAdjustProfitAndLoss(const ado::ConnectionPtr& cn, const KeyedDictionary& params,
                             const KeyedDictionary& tables);

}  // namespace opvgl::posting
