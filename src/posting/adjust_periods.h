// Opening of adjusting periods: each adjusting period of a past year that has not been opened
// gets, in the balance tables, opening rows equal to the closing values of the period before it.
//
// t_GlAdjustPeriodEntry lists the adjusting periods of each year (FYear, FPeriod) and whether
// they were opened (FClosePeriod 1). The real tables t_Balance, t_QuantityBalance and
// t_ProfitAndLoss are always the sources; a table dictionary names the targets.
//
// Library routines: they run on the caller's open connection and inside the caller's
// transaction, and never begin, commit or roll back one.
#pragma once

#include "interfaces/ado.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl::posting {

// Opens, in year and period order, every adjusting period (Y, P) of t_GlAdjustPeriodEntry with
// lngStartYear <= Y < CurrentYear (the period settings, which the caller must have loaded with
// LoadPeriodSettings) and FClosePeriod 0. One batch per period writes into the targets named by
// "#Balance", "#QtyBalance" and "#ProfitAndLoss" of tables:
//   - rows of (Y, P - 1) of the real table that the target lacks for (Y, P): opening = closing =
//     the closing values of P - 1, movements 0, year-to-date values of P - 1 (profit and loss:
//     amounts 0, year-to-date amounts carried);
//   - rows the target already has for (Y, P): set to the same values, their movements dropped;
//   - and marks the period opened (FClosePeriod 1), so that it is never reset again.
// Period P + 1 thus opens from P when both are opened by one call.
// Parameters: bVirturalPost (default False) says the targets are virtual tables: periods are
// then not marked, and afterwards rows outside lngStartYear/lngStartPeriod to
// lngEndYear/lngEndPeriod are deleted from the targets. The trim never touches a real table: a
// target naming t_Balance, t_QuantityBalance or t_ProfitAndLoss (or nothing) is left out of it,
// and as a real table's adjusting periods were opened the periods are marked opened as without
// bVirturalPost. Absent period keys count as 0.
// A failing batch stops the routine with the database error, leaving the periods opened before
// it in place; an FClosePeriod of Null raises 94; period keys that are not 32-bit integers raise
// the conversion error.
void PrepareAdjustPeriods(const ado::ConnectionPtr& cn, const KeyedDictionary& params,
                          const KeyedDictionary& tables);

// Loads the period settings on cn and opens the adjusting periods (PrepareAdjustPeriods with
// params) in the real tables. Every error is swallowed: the routine always returns normally.
void RefreshAdjustPeriods(const ado::ConnectionPtr& cn, const KeyedDictionary& params);

}  // namespace opvgl::posting
