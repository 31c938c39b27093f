// Oracle's DATE: its calendar (Julian before 15 October 1582, Gregorian from then), its
// storage text, and the date format models of TO_CHAR and TO_DATE; TO_CHAR also counts in
// PostgreSQL's calendar, for the dates of a PostgreSQL source.
#pragma once

#include "oci/driver.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace oci {

struct OracleDate {
  int year = 1;    // never 0; 1 BC is -1; -4712 to 9999 in Oracle's calendar
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59
};

// How a date's year, month and day count the days.
enum class DateCalendar {
  Oracle,     // Julian before 15 October 1582, years 4712 BC to 9999 (the local database)
  Gregorian,  // proleptic Gregorian, as PostgreSQL counts: 4714-11-24 BC (J 0) to 5874897
};

// False for dates that do not exist (in Oracle's calendar 5-14 October 1582, 30 February,
// year 0, ...).
bool IsValidDate(const OracleDate& date, DateCalendar calendar = DateCalendar::Oracle);
// Julian day number of the date's calendar day: 1 January 4712 BC is 1 (Oracle's J).
std::int64_t JulianDay(const OracleDate& date);
// The calendar day of a Julian day number (held to 1..5373484), time 00:00:00. Oracle's
// arithmetic has a year 0 between 1 BC and 1 AD (days 1721058 to 1721423): those days give
// a date of year 0, which IsValidDate refuses.
OracleDate FromJulianDay(std::int64_t julianDay);

// Stored form in the local database: "YYYY-MM-DD HH24:MI:SS", a BC year as "-YYYY-...".
std::string StorageText(const OracleDate& date);
// Accepts the stored form, and also a bare "YYYY-MM-DD".
Status ParseStorageText(std::string_view text, OracleDate& date);

// The Julian day number of a proleptic Gregorian date, and back: PostgreSQL's J.
std::int64_t GregorianJulianDay(const OracleDate& date);
OracleDate FromGregorianJulianDay(std::int64_t julianDay);

// TO_CHAR(date, format), the date counted in calendar. 1821 for an element that is not one,
// 1841 and the like for a day the calendar does not hold.
Status FormatDate(const OracleDate& date, std::string_view format, std::string& text,
                  DateCalendar calendar = DateCalendar::Oracle);
// TO_DATE(text, format). Fields the format leaves out take Oracle's defaults: the current
// year and month (from today), day 1, time 00:00:00; the time may be left off the end of the
// text. Oracle's errors: 1821, 1830, 1839, 1840, 1841, 1843, 1847, 1850, 1851, 1852, 1854,
// 1858, 1861, and 1820, 1846, 1848, 1849, 1853, 1855, 1856, 1862.
Status ParseDate(std::string_view text, std::string_view format, const OracleDate& today,
                 OracleDate& date);

}  // namespace oci
