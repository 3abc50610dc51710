// The fiscal calendar stand-in over t_PeriodDate of a real GL database.
#include <gtest/gtest.h>

#include "../support/gl_database.h"
#include "family/period_date/period_date.h"
#include "platform/automation/error.h"

namespace family {
namespace {

using automation::Date;

class PeriodDateTest : public ::testing::Test {
 protected:
  // The fiscal year 2003 begins in calendar year 2002, so the year found comes from the row, not
  // from the date.
  PeriodDateTest() {
    // A fiscal year 2003 that starts on 26 December 2002, beside the seeded calendar of 2026.
    db_.Exec(
        "INSERT INTO t_PeriodDate (FYear, FPeriod, FStartDate, FEndDate) VALUES "
        "(2003, 1, '2002-12-26', '2003-01-25'), (2003, 2, '2003-01-26', '2003-02-25')");
  }
  testsupport::GlDatabase db_;
  PeriodDateStandIn calendar_;
};

TEST_F(PeriodDateTest, GetPeriodFindsTheRowHoldingTheDay) {
  struct Case {
    Date date;
    int32_t year;
    int32_t period;
  };
  // The end day at 23:59:59 is still in period 1, so the end date covers the whole day.
  for (const Case& c : {Case{Date::FromParts(2002, 12, 26), 2003, 1},
                        Case{Date::FromParts(2003, 1, 25, 23, 59, 59), 2003, 1},
                        Case{Date::FromParts(2003, 1, 26), 2003, 2},
                        Case{Date::FromParts(2026, 3, 15, 10, 30), 2026, 3},
                        Case{Date::FromParts(2026, 12, 31), 2026, 12}}) {
    // The -7 sentinel shows whether GetPeriod wrote the out parameter.
    int32_t lPeriod = -7;
    automation::Variant vYear = calendar_.GetPeriod(db_.Dsn(), c.date, lPeriod);
    EXPECT_EQ(vYear.ToLong(), c.year) << c.date.ToString();
    EXPECT_EQ(lPeriod, c.period) << c.date.ToString();
  }
}

TEST_F(PeriodDateTest, DateOutsideTheCalendarRaisesAndLeavesThePeriod) {
  int32_t lPeriod = -7;
  try {
    // 26 February 2003 is one day after the last 2003 period ends, so no row holds it.
    calendar_.GetPeriod(db_.Dsn(), Date::FromParts(2003, 2, 26), lPeriod);
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), static_cast<int32_t>(0x80044047));
    EXPECT_EQ(e.Source(), "PeriodDate.clsPeriodDate.GetPeriod");
  }
  EXPECT_EQ(lPeriod, -7);
}

TEST_F(PeriodDateTest, GetPeriodStartEndByNameGivesTheDatesOfThePeriod) {
  std::vector<automation::Variant> args{automation::Variant(db_.Dsn()),
                                        automation::Variant(int32_t{2}),
                                        automation::Variant(int32_t{2003}), automation::Variant(),
                                        automation::Variant()};
  // The call goes by a lower-case name, with out values in args[3] and args[4] while the period
  // and year stay unchanged.
  calendar_.InvokeByName("getperiodstartend", args);
  EXPECT_EQ(args[3].ToDate(), Date::FromParts(2003, 1, 26));
  EXPECT_EQ(args[4].ToDate(), Date::FromParts(2003, 2, 25));
  EXPECT_EQ(args[1].ToLong(), 2);
  EXPECT_EQ(args[2].ToLong(), 2003);

  int32_t lPeriod = 3;
  int32_t lYear = 2003;
  Date dStart;
  Date dEnd;
  // Period 3 of 2003 has no row.
  EXPECT_THROW(calendar_.GetPeriodStartEnd(db_.Dsn(), lPeriod, lYear, dStart, dEnd),
               automation::Error);
}

}  // namespace
}  // namespace family
