/*
 * Converts between calendar parts, ISO-style text and the serial day count stored in a Date. Both
 * directions go through day numbers since 1970-01-01: DaysFromCivil and CivilFromDays map
 * proleptic Gregorian dates to and from that count, and kEpochDays shifts it so that 1899-12-30 is
 * day 0. Time of day is a fraction of 86,400 seconds; before the epoch SerialOf gives it the day's
 * negative sign, and Parts recovers it from the fraction's magnitude. FromParts and FromString
 * check every part with ValidParts before any serial is built.
 */
#include "platform/automation/date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/automation/error.h"

namespace automation {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day is the last day of a year; January and February
  // belong to the previous year.
  y -= m <= 2;
  // Floor division into 400-year eras of 146,097 days, so negative years also land in the right
  // era.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March 1: March gives 0, and January and February use m + 9.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719,468 is the day number of 1970-01-01 counted from 0000-03-01, so subtracting it makes the
  // result relative to 1970.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
  // Inverse of DaysFromCivil; for example, z = 0 gives 1970-01-01.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // The March-based year is moved forward by one for January and February.
  year = static_cast<int>(y + (month <= 2));
}

// Subtracting this from a day number since 1970 gives the serial day; Parts adds it back.
const long long kEpochDays = DaysFromCivil(1899, 12, 30);

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: 1900 is not a leap year, 2000 is.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool ValidParts(int year, int month, int day, int hour, int minute, int second) {
  // Years below 100 fail even though four digits were read, and second 60 is refused.
  return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
         minute <= 59 && second >= 0 && second <= 59;
}

// Serial of a day and a time of day in seconds. Before the epoch the fraction still counts
// forward into the day, so it is subtracted from the negative day number.
double SerialOf(long long days, double seconds) {
  // For example, day -1 at 6:00 gives -1.25 and day 1 at 6:00 gives 1.25; Parts recovers 6:00 from
  // either through the fraction's magnitude.
  double fraction = seconds / 86400.0;
  return days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
}

// Reads exactly `count` digits.
bool ReadDigits(std::string_view text, size_t& pos, size_t count, int& value) {
  // On failure pos is left unchanged, so callers can chain reads with &&.
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool ReadChar(std::string_view text, size_t& pos, char expected) {
  if (pos >= text.size() || text[pos] != expected) return false;
  ++pos;
  return true;
}

}  // namespace

Date Date::FromParts(int year, int month, int day, int hour, int minute, int second) {
  if (!ValidParts(year, month, day, hour, minute, second)) RaiseRuntime(kInvalidProcedureCall);
  long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                   kEpochDays;
  return Date(SerialOf(days, hour * 3600.0 + minute * 60.0 + second));
}

Date Date::FromString(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  // The character after the four-digit year selects the date separator, and that separator must
  // appear again between month and day.
  bool ok = ReadDigits(text, pos, 4, year);
  char separator = pos < text.size() ? text[pos] : '\0';
  ok = ok && (separator == '-' || separator == '/') && ReadChar(text, pos, separator) &&
       ReadDigits(text, pos, 2, month) && ReadChar(text, pos, separator) &&
       ReadDigits(text, pos, 2, day);
  // A time may follow only the '-' form; after "YYYY/MM/DD" any further text fails the final end
  // check.
  if (ok && pos < text.size() && separator == '-') {
    char timeSeparator = text[pos];
    // A blank or 'T' starts the time, and hours and minutes are both required.
    ok = (timeSeparator == ' ' || timeSeparator == 'T') && ReadChar(text, pos, timeSeparator) &&
         ReadDigits(text, pos, 2, hour) && ReadChar(text, pos, ':') &&
         ReadDigits(text, pos, 2, minute);
    if (ok && timeSeparator == 'T') ok = pos < text.size();  // "T" requires seconds
    if (ok && pos < text.size()) {
      ok = ReadChar(text, pos, ':') && ReadDigits(text, pos, 2, second);
      // Fractions of a second are accepted only after a blank separator.
      if (ok && pos < text.size() && timeSeparator == ' ') {
        ok = ReadChar(text, pos, '.');
        size_t digits = 0;
        // At most three digits are read; a fourth is left unread and fails the end check.
        for (; ok && pos < text.size() && digits < 3; ++digits) {
          int digit = 0;
          ok = ReadDigits(text, pos, 1, digit);
          millis = millis * 10 + digit;
        }
        // At least one digit must follow the point; the fill loop then scales to milliseconds, so
        // ".5" reads 5 and becomes 500.
        ok = ok && digits > 0;
        for (; digits < 3; ++digits) millis *= 10;
      }
    }
  }
  // The whole text must be consumed and the parts must form a real day, so February 29 of a
  // non-leap year is a Type mismatch here.
  ok = ok && pos == text.size() && ValidParts(year, month, day, hour, minute, second);
  if (!ok) RaiseRuntime(kTypeMismatch);
  long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                   kEpochDays;
  // Milliseconds affect only the serial; Parts rounds the time back to whole seconds.
  return Date(SerialOf(days, hour * 3600.0 + minute * 60.0 + second + millis / 1000.0));
}

Date Date::Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets passed to FromParts.
  localtime_r(&now, &local);
  return FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, local.tm_sec);
}

void Date::Parts(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  // NaN, infinities and serials beyond 3,000,000 days either way raise Overflow before any day
  // arithmetic.
  if (!std::isfinite(serial_) || std::fabs(serial_) > 3e6) RaiseRuntime(kOverflow);
  double whole = std::trunc(serial_);
  long long days = static_cast<long long>(whole);
  // Time of day rounded to the second; a time that rounds to midnight moves to the next day.
  long long seconds = std::llround(std::fabs(serial_ - whole) * 86400.0);
  // For example, serial 1.9999999 rounds to 86400 seconds, so it reads as day 2 at 00:00:00.
  if (seconds >= 86400) {
    seconds -= 86400;
    days += 1;
  }
  // Adding kEpochDays turns the serial day back into days since 1970 for CivilFromDays.
  CivilFromDays(days + kEpochDays, year, month, day);
  hour = static_cast<int>(seconds / 3600);
  minute = static_cast<int>(seconds / 60 % 60);
  second = static_cast<int>(seconds % 60);
}

std::string Date::ToString() const {
  int year, month, day, hour, minute, second;
  Parts(year, month, day, hour, minute, second);
  char buffer[32];
  // A time that rounds to exactly 00:00:00 prints as the date alone.
  if (hour == 0 && minute == 0 && second == 0) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
  }
  return buffer;
}

}  // namespace automation
