// Stand-in of the family's fiscal calendar component, ProgID "PeriodDate.clsPeriodDate".
//
// The calendar is the ledger's table t_PeriodDate (FYear, FPeriod, FStartDate, FEndDate), one
// row per regular period; the ledger is the "ConnectString" of the property string each call
// receives. Each call opens its own connection (inside a host transaction it enlists and sees
// the transaction's uncommitted rows).
//   - GetPeriod(sDsn, dDate, lPeriod): the row whose FStartDate <= day of dDate <= FEndDate
//     (the time of day is ignored); returns its FYear and sets lPeriod to its FPeriod. When
//     periods overlap, the earliest (year, period) wins. A date outside the calendar raises
//     &H80044047 with source "PeriodDate.clsPeriodDate.GetPeriod" and lPeriod unchanged.
//   - GetPeriodStartEnd(sDsn, lPeriod, lYear, dStart, dEnd): FStartDate and FEndDate of the row
//     (lYear, lPeriod); lPeriod and lYear are left as passed. A period the calendar does not
//     hold raises &H80044047 with source "PeriodDate.clsPeriodDate.GetPeriodStartEnd".
// Database errors are raised as the ADO layer raises them. Late-bound calls by the same names
// take the same arguments and write the by-reference ones back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/period_date.h"

namespace family {

class PeriodDateStandIn : public perioddate::clsPeriodDate {
 public:
  automation::Variant GetPeriod(const std::string& sDsn, const automation::Date& dDate,
                                int32_t& lPeriod) override;
  void GetPeriodStartEnd(const std::string& sDsn, int32_t& lPeriod, int32_t& lYear,
                         automation::Date& dStart, automation::Date& dEnd) override;

  automation::Variant InvokeByName(const std::string& name,
                                   std::vector<automation::Variant>& args) override;
};

// Registers the stand-in under "PeriodDate.clsPeriodDate". Idempotent.
void RegisterPeriodDate();

}  // namespace family
