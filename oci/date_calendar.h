// What the date files share: the bounds of Oracle's dates, what makes a date not exist, day
// numbers in either calendar, the errors' words and the models' letters. Internal to oci.
#pragma once

#include "oci/date_format.h"

#include <cctype>
#include <cstdint>
#include <string_view>

namespace oci::dates {

inline constexpr int kMinYear = -4712;
inline constexpr int kMaxYear = 9999;
inline constexpr std::int64_t kLastJulianDay = 5373484;  // 31 December 9999

// Fail(code) with Oracle's words, also for the numbers the shared table may not know yet.
Status DateError(int code);

// Oracle's leap years, its year 0 and 4712 BC included.
bool IsLeapYear(int year);

// The Oracle number of what is wrong with the date in calendar, 0 when it exists.
int DateProblem(const OracleDate& date, DateCalendar calendar = DateCalendar::Oracle);

// J in calendar, and back.
inline std::int64_t DayNumber(const OracleDate& date, DateCalendar calendar) {
  return calendar == DateCalendar::Gregorian ? GregorianJulianDay(date) : JulianDay(date);
}
inline OracleDate FromDayNumber(std::int64_t day, DateCalendar calendar) {
  return calendar == DateCalendar::Gregorian ? FromGregorianJulianDay(day) : FromJulianDay(day);
}

inline int SecondsOfDay(const OracleDate& d) { return d.hour * 3600 + d.minute * 60 + d.second; }

// ISO 8601 week and its year: weeks start on Monday, week 1 holds the year's first Thursday.
void IsoWeek(const OracleDate& date, DateCalendar calendar, int& isoYear, int& week);

// The date models' letters are ASCII, matched without regard to case.
inline char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
inline char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
inline bool IsAlnum(char c) { return IsDigit(c) || IsAlpha(c); }

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  }
  return true;
}

}  // namespace oci::dates
