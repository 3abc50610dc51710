// Dates by their parts: DATEADD, DATEDIFF, DATEPART, DATENAME and ISDATE. The generator passes
// the datepart as its full name ("year", "dayofyear", ...; see IsDatepartName). Dates are read
// as __dt reads them and computed on whole days and seconds, the precision the engine stores.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/automation/date.h"
#include "platform/automation/text.h"
#include "platform/engine/function_support.h"
#include "platform/engine/functions.h"

namespace engine {

namespace {

// SET DATEFIRST is accepted without effect: weeks start on Sunday, as us_english has it.
constexpr int kDateFirst = 7;

enum class Part { Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond };

struct PartName {
  std::string_view name;
  Part part;
};

constexpr PartName kParts[] = {
    {"year", Part::Year},         {"quarter", Part::Quarter}, {"month", Part::Month},
    {"dayofyear", Part::DayOfYear}, {"day", Part::Day},       {"week", Part::Week},
    {"weekday", Part::Weekday},   {"hour", Part::Hour},       {"minute", Part::Minute},
    {"second", Part::Second},     {"millisecond", Part::Millisecond},
};

// Datepart abbreviations with the full name each stands for.
constexpr std::pair<std::string_view, std::string_view> kAbbreviations[] = {
    {"yy", "year"},   {"yyyy", "year"},  {"qq", "quarter"}, {"q", "quarter"},  {"mm", "month"},
    {"m", "month"},   {"dy", "dayofyear"}, {"y", "dayofyear"}, {"dd", "day"},   {"d", "day"},
    {"wk", "week"},   {"ww", "week"},    {"dw", "weekday"}, {"w", "weekday"},  {"hh", "hour"},
    {"mi", "minute"}, {"n", "minute"},   {"ss", "second"},  {"s", "second"},   {"ms", "millisecond"},
};

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A date as days since 1970-01-01 and seconds into the day.
struct DateTimeValue {
  int64_t days = 0;
  int64_t seconds = 0;
};

struct Civil {
  int64_t year;
  int month, day;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

int DaysInMonth(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// 0 for Sunday to 6 for Saturday (1970-01-01 was a Thursday).
int DayOfWeek(int64_t days) { return static_cast<int>(((days + 4) % 7 + 7) % 7); }

// A value as __dt reads it; false for Null (nothing raised: the result stays Null) or a text
// that is no date (241 raised).
bool ReadDate(sqlite3_context* context, sqlite3_value* value, DateTimeValue& out) {
  std::string text;
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      return false;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      // SQL Server counts days from 1900-01-01.
      text = automation::Date(sqlite3_value_double(value) + 2).ToString();
      break;
    default:
      if (!CanonicalDateText(sqlfn::ValueText(value), text)) {
        sqlfn::RaiseFromFunction(context, 241, "Conversion failed when converting date and/or time from character string.");
        return false;
      }
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
  out.days = DaysFromCivil(year, month, day);
  out.seconds = hour * 3600 + minute * 60 + second;
  return true;
}

// datetime holds 1753-01-01 to 9999-12-31.
const int64_t kFirstDay = DaysFromCivil(1753, 1, 1);
const int64_t kLastDay = DaysFromCivil(9999, 12, 31);

void ResultDate(sqlite3_context* context, const DateTimeValue& value) {
  Civil c = CivilFromDays(value.days);
  int hour = static_cast<int>(value.seconds / 3600), minute = static_cast<int>(value.seconds / 60 % 60);
  std::string text = automation::Date::FromParts(static_cast<int>(c.year), c.month, c.day, hour, minute,
                                                 static_cast<int>(value.seconds % 60))
                         .ToString();
  sqlfn::TextResult(context, text);
}

Part ReadPart(sqlite3_value* value) {
  std::string name = sqlfn::ValueText(value);
  for (const PartName& p : kParts) {
    if (p.name == name) return p.part;
  }
  return Part::Day;
}

// The value of one part of a date, as DATEPART gives it.
int64_t PartOf(Part part, const DateTimeValue& value) {
  Civil c = CivilFromDays(value.days);
  switch (part) {
    case Part::Year:
      return c.year;
    case Part::Quarter:
      return (c.month - 1) / 3 + 1;
    case Part::Month:
      return c.month;
    case Part::DayOfYear:
      return value.days - DaysFromCivil(c.year, 1, 1) + 1;
    case Part::Day:
      return c.day;
    case Part::Week: {
      // Week 1 holds January 1; a new week begins on the first day of the week.
      int64_t first = DaysFromCivil(c.year, 1, 1);
      int offset = (DayOfWeek(first) - kDateFirst % 7 + 7) % 7;
      return (value.days - first + offset) / 7 + 1;
    }
    case Part::Weekday:
      return (DayOfWeek(value.days) - kDateFirst % 7 + 7) % 7 + 1;
    case Part::Hour:
      return value.seconds / 3600;
    case Part::Minute:
      return value.seconds / 60 % 60;
    case Part::Second:
      return value.seconds % 60;
    case Part::Millisecond:
      return 0;
  }
  return 0;
}

}  // namespace

std::string_view DatepartName(std::string_view written) {
  std::string lower = automation::ToLowerAscii(std::string(written));
  for (const PartName& p : kParts) {
    if (p.name == lower) return p.name;
  }
  for (const auto& [abbreviation, name] : kAbbreviations) {
    if (abbreviation == lower) return name;
  }
  return {};
}

namespace sqlfn {

void DateAdd(sqlite3_context* context, int, sqlite3_value** argv) {
  DateTimeValue date;
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL || !ReadDate(context, argv[2], date)) return;
  // The number is an int; a fraction is cut off.
  double number = std::trunc(sqlite3_value_double(argv[1]));
  if (number < -2147483648.0 || number > 2147483647.0) {
    RaiseFromFunction(context, 8115, "Arithmetic overflow error converting expression to data type int.");
    return;
  }
  auto n = static_cast<int64_t>(number);
  Part part = ReadPart(argv[0]);
  int64_t months = part == Part::Year ? n * 12 : part == Part::Quarter ? n * 3 : part == Part::Month ? n : 0;
  if (months != 0) {
    // A day beyond the end of the new month becomes its last day.
    Civil c = CivilFromDays(date.days);
    int64_t index = c.year * 12 + (c.month - 1) + months;
    int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
    int month = static_cast<int>(index - year * 12) + 1;
    if (year < 1753 || year > 9999) {
      RaiseFromFunction(context, 517, "Adding a value to a 'datetime' column caused an overflow.");
      return;
    }
    date.days = DaysFromCivil(year, month, std::min(c.day, DaysInMonth(year, month)));
  } else {
    int64_t seconds = 0;
    switch (part) {
      case Part::DayOfYear:
      case Part::Day:
      case Part::Weekday:
        seconds = n * 86400;
        break;
      case Part::Week:
        seconds = n * 7 * 86400;
        break;
      case Part::Hour:
        seconds = n * 3600;
        break;
      case Part::Minute:
        seconds = n * 60;
        break;
      case Part::Second:
        seconds = n;
        break;
      default:  // milliseconds: whole seconds only are kept
        seconds = n / 1000;
        break;
    }
    int64_t total = date.days * 86400 + date.seconds + seconds;
    date.days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
    date.seconds = total - date.days * 86400;
  }
  if (date.days < kFirstDay || date.days > kLastDay) {
    RaiseFromFunction(context, 517, "Adding a value to a 'datetime' column caused an overflow.");
    return;
  }
  ResultDate(context, date);
}

void DateDiff(sqlite3_context* context, int, sqlite3_value** argv) {
  DateTimeValue start, end;
  if (!ReadDate(context, argv[1], start) || !ReadDate(context, argv[2], end)) return;
  // The number of boundaries of the part crossed from start to end: the difference of the
  // counts of whole parts since a fixed day.
  Civil a = CivilFromDays(start.days), b = CivilFromDays(end.days);
  int64_t diff = 0;
  switch (ReadPart(argv[0])) {
    case Part::Year:
      diff = b.year - a.year;
      break;
    case Part::Quarter:
      diff = (b.year * 4 + (b.month - 1) / 3) - (a.year * 4 + (a.month - 1) / 3);
      break;
    case Part::Month:
      diff = (b.year * 12 + b.month) - (a.year * 12 + a.month);
      break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday:
      diff = end.days - start.days;
      break;
    case Part::Week: {
      // Weeks end on Saturday night whatever DATEFIRST says.
      auto sundays = [](int64_t days) { return (days + 4 >= 0 ? days + 4 : days - 2) / 7; };
      diff = sundays(end.days) - sundays(start.days);
      break;
    }
    case Part::Hour:
      diff = (end.days * 24 + end.seconds / 3600) - (start.days * 24 + start.seconds / 3600);
      break;
    case Part::Minute:
      diff = (end.days * 1440 + end.seconds / 60) - (start.days * 1440 + start.seconds / 60);
      break;
    case Part::Second:
      diff = (end.days * 86400 + end.seconds) - (start.days * 86400 + start.seconds);
      break;
    case Part::Millisecond:
      diff = ((end.days * 86400 + end.seconds) - (start.days * 86400 + start.seconds)) * 1000;
      break;
  }
  if (diff < INT32_MIN || diff > INT32_MAX) {
    RaiseFromFunction(context, 535,
                      "The datediff function resulted in an overflow. The number of dateparts separating two "
                      "date/time instances is too large. Try to use datediff with a less precise datepart.");
    return;
  }
  sqlite3_result_int64(context, diff);
}

void DatePart(sqlite3_context* context, int, sqlite3_value** argv) {
  DateTimeValue date;
  if (!ReadDate(context, argv[1], date)) return;
  sqlite3_result_int64(context, PartOf(ReadPart(argv[0]), date));
}

void DateName(sqlite3_context* context, int, sqlite3_value** argv) {
  DateTimeValue date;
  if (!ReadDate(context, argv[1], date)) return;
  Part part = ReadPart(argv[0]);
  std::string text;
  if (part == Part::Month) {
    text = kMonthNames[CivilFromDays(date.days).month - 1];
  } else if (part == Part::Weekday) {
    text = kDayNames[DayOfWeek(date.days)];
  } else {
    text = std::to_string(PartOf(part, date));
  }
  TextResult(context, text);
}

void IsDate(sqlite3_context* context, int, sqlite3_value** argv) {
  std::string ignored;
  bool date = sqlite3_value_type(argv[0]) != SQLITE_NULL && CanonicalDateText(ValueText(argv[0]), ignored);
  sqlite3_result_int(context, date ? 1 : 0);
}

}  // namespace sqlfn

}  // namespace engine
