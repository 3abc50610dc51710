// Date: the automation date, days since 1899-12-30 as a double; the fraction is the time of day.
#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace automation {

class Date {
 public:
  constexpr Date() = default;
  constexpr explicit Date(double serial) : serial_(serial) {}
  static Date FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  // Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]", "YYYY-MM-DDTHH:MM:SS", "YYYY/MM/DD";
  // raises Type mismatch (13) for anything else.
  static Date FromString(std::string_view text);
  // Current local date and time.
  static Date Now();

  constexpr double Serial() const { return serial_; }
  void Parts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
  // ISO-8601: "YYYY-MM-DD" when there is no time of day, else "YYYY-MM-DD HH:MM:SS".
  std::string ToString() const;

  constexpr auto operator<=>(const Date&) const = default;

 private:
  double serial_ = 0;
};

}  // namespace automation
