// Calendar questions over t_PeriodDate, t_GlAdjustPeriod, the profile and the calendar
// component stand-in.
#include "ledger_utils/period_helpers.h"

#include "family/period_date/period_date.h"
#include "ledger_fixture.h"
#include "platform/automation/error.h"
#include "services/messages.h"

namespace opvgl::testing {
namespace {

using automation::Date;

class PeriodHelpersTest : public LedgerTest {
 protected:
  void SetUp() override {
    family::RegisterPeriodDate();
    if (gl_.Scalar("select count(*) from sysobjects where name = 't_GlAdjustPeriod'").ToLong() == 0) {
      gl_.Exec("CREATE TABLE t_GlAdjustPeriod (FNumber int NOT NULL PRIMARY KEY)");
    }
    std::string insert = "INSERT INTO t_PeriodDate (FYear, FPeriod, FStartDate, FEndDate) VALUES ";
    for (int month = 1; month <= 12; ++month) {
      std::string mm = (month < 10 ? "0" : "") + std::to_string(month);
      std::string last = month == 2 ? "28" : (month == 4 || month == 6 || month == 9 || month == 11) ? "30" : "31";
      insert += std::string(month > 1 ? ", " : "") + "(2027, " + std::to_string(month) + ", '2027-" + mm +
                "-01', '2027-" + mm + "-" + last + "')";
    }
    gl_.Exec(insert);
  }

  void SetProfile(const std::string& key, const std::string& value) {
    gl_.Exec("UPDATE t_SystemProfile SET FValue = '" + value + "' WHERE FCategory = 'GL' AND FKey = '" + key + "'");
  }

  // Twelve regular periods and one adjusting period 13.
  void UseAdjustingPeriod13() {
    SetProfile("AdjustPeriodCheck", "1");
    gl_.Exec("INSERT INTO t_GlAdjustPeriod (FNumber) VALUES (13)");
  }
};

TEST_F(PeriodHelpersTest, PeriodFromDateAsksTheCalendarComponent) {
  int32_t year = 0;
  EXPECT_EQ(PeriodFromDate(dataSource_, Date::FromString("2027-02-14 10:30"), year), 2);
  EXPECT_EQ(year, 2027);
  year = 7;
  try {
    PeriodFromDate(dataSource_, Date::FromString("2031-01-01"), year);
    ADD_FAILURE() << "a date outside the calendar";
  } catch (const automation::Error& error) {
    EXPECT_EQ(error.Number(), kErrInvalidData);
    EXPECT_EQ(error.Source(), "PeriodDate.clsPeriodDate.GetPeriod   Globals::PeriodFromDate()");
  }
  EXPECT_EQ(year, 7);
}

TEST_F(PeriodHelpersTest, QueryPeriodFromDateRunsTheProcedure) {
  struct Case {
    const char* date;
    int32_t year;
    int32_t period;
  };
  const Case cases[] = {{"2026-03-31 15:00", 2026, 3}, {"2027-01-01", 2027, 1}, {"2026-12-31 23:59", 2026, 12},
                        {"2025-12-31", 0, 0}};
  for (const Case& c : cases) {
    int32_t year = -1;
    EXPECT_EQ(QueryPeriodFromDate(dataSource_, Date::FromString(c.date), year), c.period) << c.date;
    EXPECT_EQ(year, c.year) << c.date;
  }
}

TEST_F(PeriodHelpersTest, PeriodDatesByNumberContinuesIntoTheFollowingYears) {
  struct Case {
    int32_t number;
    const char* start;
    const char* end;
  };
  const Case cases[] = {{3, "2026-03-01", "2026-03-31"},  {12, "2026-12-01", "2026-12-31"},
                        {13, "2027-01-01", "2027-01-31"}, {24, "2027-12-01", "2027-12-31"},
                        {14, "2027-02-01", "2027-02-28"}};
  ado::ConnectionPtr connection = gl_.Open();
  for (const Case& c : cases) {
    Date start, end;
    ado::RecordsetPtr rows;
    PeriodDatesByNumber(c.number, start, end, connection, rows, 2026);
    EXPECT_EQ(start.ToString(), c.start) << c.number;
    EXPECT_EQ(end.ToString(), c.end) << c.number;
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->Value("FEndDate").ToDate().ToString(), c.end) << c.number;
  }
  Date start, end;
  ado::RecordsetPtr rows;
  EXPECT_THROW(PeriodDatesByNumber(25, start, end, connection, rows, 2026), automation::Error)
      << "2028 is not in the calendar";
}

TEST_F(PeriodHelpersTest, LastPeriodNumber) {
  gl_.Exec("INSERT INTO t_GlAdjustPeriod (FNumber) VALUES (13), (14)");
  struct Case {
    const char* name;
    const char* adjustCheck;
    const char* periodCount;
    int32_t expected;
  };
  const Case cases[] = {
      {"adjusting_periods_off_ignores_the_table", "0", "12", 12},
      {"adjusting_periods_on", "1", "12", 14},
      {"other_period_count", "0", "13", 13},
      {"check_2_is_not_on", "2", "12", 12},
      {"unreadable_count_gives_0", "1", "abc", 0},
  };
  for (const Case& c : cases) {
    SetProfile("AdjustPeriodCheck", c.adjustCheck);
    SetProfile("PeriodCount", c.periodCount);
    EXPECT_EQ(LastPeriodNumber(gl_.Open()), c.expected) << c.name;
  }
  SetProfile("AdjustPeriodCheck", "1");
  SetProfile("PeriodCount", "12");
  gl_.Exec("DELETE FROM t_GlAdjustPeriod");
  EXPECT_EQ(LastPeriodNumber(gl_.Open()), 12) << "no adjusting periods";
  gl_.Exec("DROP TABLE t_GlAdjustPeriod");
  EXPECT_EQ(LastPeriodNumber(gl_.Open()), 12) << "errors give the period count read";
  gl_.Exec("DELETE FROM t_SystemProfile WHERE FKey IN ('AdjustPeriodCheck', 'PeriodCount')");
  EXPECT_EQ(LastPeriodNumber(gl_.Open()), 12) << "defaults";
}

TEST_F(PeriodHelpersTest, PeriodDateOfRegularAndAdjustingPeriods) {
  UseAdjustingPeriod13();
  struct Case {
    const char* name;
    int32_t year;
    int32_t period;
    bool start;
    const char* expected;
  };
  const Case cases[] = {
      {"regular_start", 2026, 2, true, "2026-02-01"},
      {"regular_end", 2026, 2, false, "2026-02-28"},
      {"adjusting_period_is_the_last_day", 2026, 13, true, "2026-12-31"},
      {"period_14_is_period_1_of_the_next_year", 2026, 14, true, "2027-01-01"},
      {"period_14_end", 2026, 14, false, "2027-01-31"},
      {"period_26_is_the_next_years_adjusting_period", 2026, 26, true, "2027-12-31"},
      {"current_year_and_period", 0, 0, true, "2026-01-01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeriodDate(dataSource_, c.year, c.period, c.start).ToString(), c.expected) << c.name;
  }
  EXPECT_EQ(PeriodStartDate(dataSource_, 2026, 14), Date::FromString("2027-01-01").Serial());
}

TEST_F(PeriodHelpersTest, PeriodDateWithoutAdjustingPeriods) {
  EXPECT_EQ(PeriodDate(dataSource_, 2026, 13, true).ToString(), "2027-01-01");
  EXPECT_EQ(PeriodDate(dataSource_, 2026, 24, false).ToString(), "2027-12-31");
  try {
    PeriodDate(dataSource_, 2030, 1, true);
    ADD_FAILURE() << "a period outside the calendar";
  } catch (const automation::Error& error) {
    EXPECT_EQ(error.Number(), kErrInvalidData);
    EXPECT_EQ(error.Source(),
              "PeriodDate.clsPeriodDate.GetPeriodStartEnd   clsPeriodDate::GetPeriodStartEnd()");
  }
}

TEST_F(PeriodHelpersTest, GetLastDayWithAndWithoutCalendarRows) {
  gl_.Exec("UPDATE t_PeriodDate SET FEndDate = '2026-12-25' WHERE FYear = 2026 AND FPeriod = 12");
  struct Case {
    const char* name;
    int32_t year;
    const char* expected;
  };
  const Case cases[] = {
      {"latest_end_of_the_year", 2026, "2026-12-25"},
      {"year_without_rows_is_the_day_before_the_calendar", 2030, "2025-12-31"},
      {"year_0_finds_no_rows", 0, "2025-12-31"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetLastDay(dataSource_, c.year).ToString(), c.expected) << c.name;
  gl_.Exec("DELETE FROM t_PeriodDate");
  EXPECT_EQ(GetLastDay(dataSource_, 2030).ToString(), "2030-12-31") << "empty calendar";
  EXPECT_EQ(GetLastDay(dataSource_, -1).ToString(), "2026-12-31") << "empty calendar, current year";
  gl_.Exec("DELETE FROM t_SystemProfile WHERE FKey = 'CurrentYear'");
  try {
    GetLastDay(dataSource_, 0);
    ADD_FAILURE() << "no current year";
  } catch (const automation::Error& error) {
    EXPECT_EQ(error.Number(), automation::kTypeMismatch);
    EXPECT_EQ(error.Source(), "\r\nOPVGLLedger.Ledger.GetLastDay");
  }
}

}  // namespace
}  // namespace opvgl::testing
