#include "oci/date_calendar.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <utility>

namespace oci {

namespace dates {

namespace {

constexpr std::int64_t kFirstGregorianDay = 2299161;  // 15 October 1582

// Oracle's words for the numbers of the date files that the shared table may not know yet.
constexpr std::array<std::pair<int, std::string_view>, 8> kExtraWords{{
    {1820, "format code cannot appear in date input format"},
    {1846, "not a valid day of the week"},
    {1848, "day of year must be between 1 and 365 (366 for leap year)"},
    {1849, "hour must be between 1 and 12"},
    {1853, "seconds in day must be between 0 and 86399"},
    {1855, "AM/A.M. or PM/P.M. required"},
    {1856, "BC/B.C. or AD/A.D. required"},
    {1862, "the numeric value does not match the length of the format item"},
}};

bool IsGregorian(int year, int month, int day) {
  return year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

int OracleDateProblem(const OracleDate& d) {
  if (d.year < kMinYear || d.year > kMaxYear || d.year == 0) return 1841;
  if (d.month < 1 || d.month > 12) return 1843;
  if (d.day < 1 || d.day > 31) return 1847;
  if (d.day > DaysInMonth(d.year, d.month)) return 1839;
  if (d.year == 1582 && d.month == 10 && d.day > 4 && d.day < 15) return 1839;
  if (d.hour < 0 || d.hour > 23) return 1850;
  if (d.minute < 0 || d.minute > 59) return 1851;
  if (d.second < 0 || d.second > 59) return 1852;
  return 0;
}

constexpr int kMaxGregorianYear = 5874897;  // PostgreSQL's last year of dates
constexpr int kMinGregorianYear = -4714;
constexpr std::int64_t kLastGregorianDay = 2147483494;  // 31 December 5874897

bool IsGregorianLeapYear(int year) {
  const int astronomical = year < 0 ? year + 1 : year;
  return (astronomical % 4 == 0 && astronomical % 100 != 0) || astronomical % 400 == 0;
}

int GregorianDateProblem(const OracleDate& d) {
  if (d.year < kMinGregorianYear || d.year > kMaxGregorianYear || d.year == 0) return 1841;
  if (d.month < 1 || d.month > 12) return 1843;
  if (d.day < 1 || d.day > 31) return 1847;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.day > kDays[d.month - 1] + (d.month == 2 && IsGregorianLeapYear(d.year) ? 1 : 0)) {
    return 1839;
  }
  if (GregorianJulianDay(d) < 0) return 1841;  // before 24 November 4714 BC
  if (d.hour < 0 || d.hour > 23) return 1850;
  if (d.minute < 0 || d.minute > 59) return 1851;
  if (d.second < 0 || d.second > 59) return 1852;
  return 0;
}

// The stored form of a date of our era, "YYYY-MM-DD HH:MM:SS", as nearly every row holds it;
// false for anything else, which the general reading then judges.
bool ReadCommonStorageText(std::string_view text, OracleDate& date) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return false;
  }
  bool digits = true;
  auto digit = [&](int i) {
    auto value = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
    digits = digits && value <= 9;
    return static_cast<int>(value);
  };
  auto two = [&](int i) { return digit(i) * 10 + digit(i + 1); };
  date.year = two(0) * 100 + two(2);
  date.month = two(5);
  date.day = two(8);
  date.hour = two(11);
  date.minute = two(14);
  date.second = two(17);
  return digits;
}

// The month, day and year (1 BC as year 0) of day c of a Julian count from 1 March 4801 BC,
// after the given whole Gregorian centuries of 36524.25 days.
OracleDate CivilDate(std::int64_t c, std::int64_t centuries) {
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  OracleDate date;
  date.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  date.month = static_cast<int>(m + 3 - 12 * (m / 10));
  date.year = static_cast<int>(100 * centuries + d - 4800 + m / 10);
  return date;
}

// CivilDate of a Julian day number in the Gregorian calendar.
OracleDate GregorianCivilDate(std::int64_t julianDay) {
  const std::int64_t a = julianDay + 32044;
  const std::int64_t centuries = (4 * a + 3) / 146097;
  return CivilDate(a - 146097 * centuries / 4, centuries);
}

}  // namespace

Status DateError(int code) {
  if (!OracleMessage(code).empty()) return Fail(code);
  for (const auto& [number, words] : kExtraWords) {
    if (number == code) return Fail(code, std::string(words));
  }
  return Fail(code);
}

// Oracle numbers BC years as astronomers do (its arithmetic even has a year 0 of 366
// days, which no DATE may hold), so -4, -8, ... are leap years. Day 1 is 1 January -4712,
// one day later than that numbering gives: -4712 is taken as a common year, which keeps
// every Julian number from 1 March -4712 on as Oracle computes it.
bool IsLeapYear(int year) {
  if (year > 1582) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return year % 4 == 0 && year != kMinYear;
}

int DateProblem(const OracleDate& date, DateCalendar calendar) {
  return calendar == DateCalendar::Gregorian ? GregorianDateProblem(date) : OracleDateProblem(date);
}

void IsoWeek(const OracleDate& date, DateCalendar calendar, int& isoYear, int& week) {
  std::int64_t j = DayNumber(date, calendar);
  std::int64_t thursday = j - (j % 7) + 3;  // j % 7 is 0 on Mondays
  isoYear = FromDayNumber(thursday, calendar).year;
  std::int64_t firstDay = DayNumber({isoYear, 1, 1, 0, 0, 0}, calendar);
  week = static_cast<int>((thursday - firstDay) / 7 + 1);
}

}  // namespace dates

using namespace dates;

bool IsValidDate(const OracleDate& date, DateCalendar calendar) {
  return DateProblem(date, calendar) == 0;
}

std::int64_t JulianDay(const OracleDate& date) {
  const std::int64_t a = (14 - date.month) / 12;
  const std::int64_t y = date.year + 4800 - a;
  const std::int64_t m = date.month + 12 * a - 3;
  const std::int64_t days = date.day + (153 * m + 2) / 5 + 365 * y + y / 4;
  if (IsGregorian(date.year, date.month, date.day)) return days - y / 100 + y / 400 - 32045;
  // January and February of -4712, which is a common year here (see IsLeapYear).
  const std::int64_t shift = date.year == kMinYear && date.month <= 2 ? 1 : 0;
  return days - 32083 + shift;
}

OracleDate FromJulianDay(std::int64_t julianDay) {
  julianDay = std::clamp<std::int64_t>(julianDay, 1, kLastJulianDay);
  if (julianDay >= kFirstGregorianDay) return GregorianCivilDate(julianDay);
  // Before 1 March -4712 the day numbers run one ahead of the astronomers' count.
  return CivilDate((julianDay < 60 ? julianDay - 1 : julianDay) + 32082, 0);
}

std::int64_t GregorianJulianDay(const OracleDate& date) {
  const std::int64_t year = date.year < 0 ? date.year + 1 : date.year;  // 1 BC is year 0
  const std::int64_t a = (14 - date.month) / 12;
  const std::int64_t y = year + 4800 - a;
  const std::int64_t m = date.month + 12 * a - 3;
  return date.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

OracleDate FromGregorianJulianDay(std::int64_t julianDay) {
  OracleDate date = GregorianCivilDate(std::clamp<std::int64_t>(julianDay, 0, kLastGregorianDay));
  if (date.year <= 0) --date.year;
  return date;
}

// Written without printf: a script for a database without TO_DATE holds one for every date.
std::string StorageText(const OracleDate& date) {
  char buffer[40];
  char* end = buffer;
  auto put = [&end](int value, int width) {
    char digits[12];
    char* last = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto count = last - digits; count < width; ++count) *end++ = '0';
    end = std::copy(digits, last, end);
  };
  if (date.year < 0) *end++ = '-';
  put(std::abs(date.year), 4);
  for (auto [separator, value] :
       {std::pair{'-', date.month}, std::pair{'-', date.day}, std::pair{' ', date.hour},
        std::pair{':', date.minute}, std::pair{':', date.second}}) {
    *end++ = separator;
    put(value, 2);
  }
  return std::string(buffer, end);
}

Status ParseStorageText(std::string_view text, OracleDate& date) {
  if (OracleDate common; ReadCommonStorageText(text, common)) {
    if (int invalid = DateProblem(common); invalid != 0) return DateError(invalid);
    date = common;
    return Ok();
  }
  std::size_t pos = 0;
  // Reads exactly width digits, then the separator (none after the last field).
  auto field = [&](int width, char separator, int& value) -> int {
    value = 0;
    for (int i = 0; i < width; ++i, ++pos) {
      if (pos >= text.size()) return 1840;
      if (!IsDigit(text[pos])) return 1858;
      value = value * 10 + (text[pos] - '0');
    }
    if (separator == 0) return 0;
    if (pos >= text.size()) return 1840;
    if (text[pos++] != separator) return 1861;
    return 0;
  };
  OracleDate result;
  const bool bc = !text.empty() && text[0] == '-';
  if (bc) ++pos;
  int problem = field(4, '-', result.year);
  if (problem == 0) problem = field(2, '-', result.month);
  if (problem == 0) problem = field(2, 0, result.day);
  if (problem == 0 && pos < text.size()) {
    if (text[pos++] != ' ') return DateError(1861);
    problem = field(2, ':', result.hour);
    if (problem == 0) problem = field(2, ':', result.minute);
    if (problem == 0) problem = field(2, 0, result.second);
    if (problem == 0 && pos < text.size()) problem = 1830;
  }
  if (problem != 0) return DateError(problem);
  if (bc) result.year = -result.year;
  if (int invalid = DateProblem(result); invalid != 0) return DateError(invalid);
  date = result;
  return Ok();
}

}  // namespace oci
