// PeriodDate.clsPeriodDate: the family's fiscal calendar component.
//
// Created through the object context's CreateInstance and called by name. The system relies on:
//   - GetPeriod(sDsn, dDate, lPeriod): the fiscal year of the date, as the result, and its
//     period through lPeriod, in the calendar of the ledger named by the property string;
//   - GetPeriodStartEnd(sDsn, lPeriod, lYear, dStart, dEnd): the first and last day of a
//     period of a year.
// Errors of the component pass to the caller.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/date.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace perioddate {

inline constexpr const char* kPeriodDateProgId = "PeriodDate.clsPeriodDate";

class clsPeriodDate : public automation::Object {
 public:
  virtual automation::Variant GetPeriod(const std::string& sDsn, const automation::Date& dDate,
                                        int32_t& lPeriod) = 0;
  virtual void GetPeriodStartEnd(const std::string& sDsn, int32_t& lPeriod, int32_t& lYear,
                                 automation::Date& dStart, automation::Date& dEnd) = 0;
};

}  // namespace perioddate
