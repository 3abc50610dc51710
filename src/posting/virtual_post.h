// The virtual post: what t_Balance, t_QuantityBalance and t_ProfitAndLoss would hold for a range
// of periods if every unposted voucher of the range were posted, computed into three
// connection-local temporary tables (the virtual tables) without posting anything.
//
// Library routines: they run on the caller's open connection and inside the caller's
// transaction, and never begin, commit or roll back one. The virtual tables hold only what the
// unposted vouchers add (and, with bAddCurrBalance, the real closing values of the current
// period carried into later periods); readers sum them with the real tables.
#pragma once

#include <string>

#include "interfaces/ado.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl::posting {

// Runs a virtual post over the range that params describes and returns a new table dictionary
// whose "#Balance", "#QtyBalance" and "#ProfitAndLoss" name the virtual tables; the caller owns
// them and drops them with DropVirtualTables.
//
// Reads lngType (1 = range by dates, else by periods), strStartDate and strEndDate (date mode;
// default today), lngStartYear, lngStartPeriod, lngEndYear, lngEndPeriod (period mode),
// bIncVchBlankout (also voided vouchers), bAddCurrBalance, bPostBalance, bPostQtyBalance and
// bPostProfitAndLoss; writes the four period keys (date mode) and lMaxAdjustPeriod.
//
// Before the periods are computed the still unopened adjusting periods of past years get their
// opening rows in the real tables (PrepareAdjustPeriods); the real tables are never trimmed,
// whatever bVirturalPost says. The entry detail mapping may add item combinations.
//
// Failures: a date of date mode that is not a real date written "YYYY-MM-DD" raises 0x80044047
// before anything runs. Any other error (a failing statement, a missing or non-numeric period
// key) is raised with its number, source and description unchanged, after the run has dropped
// the entry table and the virtual tables it made and released the posting context.
KeyedDictionaryPtr VirtualPost(const std::string& sDsn, const ado::ConnectionPtr& cn,
                               KeyedDictionary& params);

// True when the range that params describes (as VirtualPost reads it; period keys default to
// -1) holds an unposted adjusting or ordinary voucher, or with bIncVchBlankout an unposted
// voided one. Errors are raised unchanged (a bad date of date mode raises 0x80044047).
bool HasUnpostedVouchers(const ado::ConnectionPtr& cn, const KeyedDictionary& params);

// Drops the tables that tables' "#Balance", "#QtyBalance" and "#ProfitAndLoss" name. Blank names
// and the names of the real tables are left alone; every error is ignored.
void DropVirtualTables(const ado::ConnectionPtr& cn, const KeyedDictionary& tables);

}  // namespace opvgl::posting
