// Dates: the stored text form "YYYY-MM-DD[ HH:MM:SS]", CAST to datetime and GETDATE.
#include "platform/automation/date.h"
#include "platform/engine/function_support.h"
#include "platform/engine/functions.h"

namespace engine {

namespace sqlfn {

void DateTime(sqlite3_context* context, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      sqlite3_result_null(context);
      return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
      // SQL Server counts days from 1900-01-01.
      std::string text = automation::Date(sqlite3_value_double(argv[0]) + 2).ToString();
      sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    default: {
      std::string out;
      if (!CanonicalDateText(ValueText(argv[0]), out)) {
        RaiseFromFunction(context, 241, "Conversion failed when converting date and/or time from character string.");
        return;
      }
      sqlite3_result_text(context, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
    }
  }
}

void GetDate(sqlite3_context* context, int, sqlite3_value**) {
  std::string text = automation::Date::Now().ToString();
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace sqlfn

bool CanonicalDateText(const std::string& text, std::string& out) {
  // SQL Server reads "YYYYMMDD", "YYYY-M-D", "YYYY/M/D", "YYYY.M.D", each optionally followed
  // by a blank or "T" and "H:MM[:SS[.fff]]".
  std::string_view view(text);
  while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  size_t pos = 0;
  auto number = [&](size_t maxDigits, int& value) {
    size_t start = pos;
    value = 0;
    while (pos < view.size() && pos - start < maxDigits && view[pos] >= '0' && view[pos] <= '9') {
      value = value * 10 + (view[pos++] - '0');
    }
    return pos > start;
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (view.size() >= 8 && view.substr(0, 8).find_first_not_of("0123456789") == std::string_view::npos) {
    number(4, year);
    number(2, month);
    number(2, day);
  } else {
    if (!number(4, year) || pos != 4 || pos >= view.size()) return false;
    char separator = view[pos];
    if (separator != '-' && separator != '/' && separator != '.') return false;
    ++pos;
    if (!number(2, month) || pos >= view.size() || view[pos] != separator) return false;
    ++pos;
    if (!number(2, day)) return false;
  }
  if (pos < view.size()) {
    if (view[pos] != ' ' && view[pos] != 'T') return false;
    while (pos < view.size() && (view[pos] == ' ' || view[pos] == 'T')) ++pos;
    if (!number(2, hour) || pos >= view.size() || view[pos] != ':') return false;
    ++pos;
    if (!number(2, minute)) return false;
    if (pos < view.size() && view[pos] == ':') {
      ++pos;
      if (!number(2, second)) return false;
      if (pos < view.size() && view[pos] == '.') {
        ++pos;
        int fraction;
        if (!number(9, fraction)) return false;
      }
    }
    if (pos != view.size()) return false;
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (year < 1753 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
      (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  try {
    out = automation::Date::FromParts(year, month, day, hour, minute, second).ToString();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace engine
