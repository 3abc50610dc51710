// Calendar questions of the ledger modules: the period of a date, the dates of a period, the
// last day of a year and the highest period number of a year.
//
// The fiscal calendar is t_PeriodDate (one row per year and regular period, FStartDate and
// FEndDate), the profile values "PeriodCount", "AdjustPeriodCheck", "CurrentYear" and
// "CurrentPeriod" (category "GL"), t_GlAdjustPeriod (the numbers of the adjusting periods that
// follow the regular ones) and the component PeriodDate.clsPeriodDate, created through the
// object context. Adjusting periods (above "PeriodCount" up to the last period number) are
// dated on the last day of their year. Routines never begin, commit or roll back a
// transaction.
#pragma once

#include <cstdint>

#include "context/data_source.h"
#include "interfaces/ado.h"
#include "platform/automation/date.h"

namespace opvgl {

// The fiscal period of dDate (its year through lYear) from the calendar component. The
// component's error is raised again with its number and description and its source followed
// by "   Globals::PeriodFromDate()"; lYear is then unchanged.
int32_t PeriodFromDate(const CDataSource& oDataSource, automation::Date dDate, int32_t& lYear);

// Runs the GL database's procedure "sp_PeriodFromDate" on a new connection with the date
// (adDBTimeStamp) and two adInteger outputs: the year goes to lFirst, the period is returned.
// The shipped procedure compares whole days and answers 0 and 0 for a date outside the
// calendar. Errors pass unchanged.
int32_t QueryPeriodFromDate(const CDataSource& oDataSource, automation::Date dDate, int32_t& lFirst);

// The dates of period number lPeriodNumber counted from the first period of lYear: with n the
// number of t_PeriodDate rows of lYear, a number above n continues into the following years
// (n + 1 is period 1 of the next year, 2n its last period). Sets dStart, dEnd and pRows (the
// recordset read) on pConnection. A year without rows reads the number as it is; a period the
// calendar does not hold raises 3021 (no current record). Errors pass unchanged.
void PeriodDatesByNumber(int32_t lPeriodNumber, automation::Date& dStart, automation::Date& dEnd,
                         const ado::ConnectionPtr& pConnection, ado::RecordsetPtr& pRows,
                         int32_t lYear);

// The last period number of a year on pConnection: "PeriodCount" (default 12), or, when
// "AdjustPeriodCheck" (default 0) is 1, the highest FNumber of t_GlAdjustPeriod unless that is
// 0. t_GlAdjustPeriod is not read otherwise. Never raises: on an error the result is
// "PeriodCount" as far as it was read, else 0.
int32_t LastPeriodNumber(const ado::ConnectionPtr& pConnection);

// The first (bStart) or last day of a period. lPeriod 0 means "CurrentPeriod", lYear 0
// "CurrentYear". An adjusting period gives GetLastDay of its year; a period above the last
// period number continues into the following years (with 12 regular and 13 as the last, 14 is
// period 1 of the next year). Other periods come from the calendar component, whose error is
// raised again with its number and description and its source followed by
// "   clsPeriodDate::GetPeriodStartEnd()". Profile and database errors pass unchanged.
automation::Date PeriodDate(const CDataSource& oDataSource, int32_t lYear, int32_t lPeriod,
                            bool bStart);

// PeriodDate(oDataSource, lYear, lPeriod, true) as a serial day number.
double PeriodStartDate(const CDataSource& oDataSource, int32_t lYear, int32_t lPeriod);

// The latest FEndDate of lYear in t_PeriodDate. A year without rows (also lYear <= 0, for
// which "CurrentYear" is taken) gives the day before the calendar's first FStartDate, or 31
// December of the year when the calendar is empty. An error is raised again with its number,
// the source CR LF + "OPVGLLedger.Ledger.GetLastDay" and its description translated into the
// language of the property string.
automation::Date GetLastDay(const CDataSource& oDataSource, int32_t lYear);

}  // namespace opvgl
