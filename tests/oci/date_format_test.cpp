// Oracle's calendar, TO_CHAR and TO_DATE models, and the stored date text.
#include "oci/date_format.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using oci::OracleDate;

// 2 March 1961 is day 2437361, and 08:15:30 is 8*3600 + 15*60 + 30 = 29730 seconds after midnight,
// which is where "2437361;29730" in the tables below comes from.
constexpr OracleDate kBorn{1961, 3, 2, 8, 15, 30};    // a Thursday
// Expected results depend on these values: year 2026 settles what YY, Y and RR mean, and December
// is the month filled in when a model has none. The 10:00 is there to show that the current time
// of day never leaks into a result.
constexpr OracleDate kToday{2026, 12, 22, 10, 0, 0};  // what TO_DATE takes for "now"

// EXPECT_TRUE is used because the ASSERT macros can't appear in a function that returns a value.
// After a failure the caller still gets whatever text holds, so its own comparison normally fails
// too.
std::string Format(const OracleDate& date, std::string_view format) {
  std::string text;
  oci::Status status = oci::FormatDate(date, format, text);
  EXPECT_TRUE(status.ok()) << format << " gave " << status.code;
  return text;
}

TEST(Calendar, JulianDayNumbers) {
  struct Case {
    const char* what;
    OracleDate date;
    std::int64_t julian;
  };
  // Years BC are negative and 1 BC is -1. From day 1 to 1 March as day 60 leaves 59 days for
  // January and February of -4712, one fewer than a leap year has. The numbers 1721058 to 1721423
  // between the BC and AD rows belong to no real date, while the two 1582 rows have adjacent
  // numbers although ten calendar dates lie between them.
  const Case cases[] = {
      {"first day of all", {-4712, 1, 1}, 1},
      {"first March of -4712", {-4712, 3, 1}, 60},
      {"last day BC", {-1, 12, 31}, 1721057},
      {"first day AD", {1, 1, 1}, 1721424},
      {"last Julian day", {1582, 10, 4}, 2299160},
      {"first Gregorian day", {1582, 10, 15}, 2299161},
      {"worked example", {1961, 3, 2}, 2437361},
      {"millennium", {2000, 1, 1}, 2451545},
      {"2009", {2009, 1, 1}, 2454833},
      {"last day of all", {9999, 12, 31}, 5373484},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(oci::JulianDay(c.date), c.julian);
    // The reverse conversion is checked field by field, so a failure shows whether the year, the
    // month or the day is off.
    OracleDate back = oci::FromJulianDay(c.julian);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
  }
}

// Every day number maps to a date that maps back to it; the days of Oracle's year 0
// (between 1 BC and 1 AD) map to a date that does not exist.
TEST(Calendar, EveryDayNumberRoundTrips) {
  OracleDate previous = oci::FromJulianDay(1);
  for (std::int64_t j = 2; j <= 5373484; ++j) {
    OracleDate date = oci::FromJulianDay(j);
    // The bounds are the last BC day plus one and the first AD day minus one, which makes 366
    // numbers.
    bool yearZero = j >= 1721058 && j <= 1721423;
    // ASSERT stops at the first bad number; EXPECT could print millions of failures from this
    // loop.
    ASSERT_EQ(oci::IsValidDate(date), !yearZero) << j;
    // This holds for year 0 as well: JulianDay must invert FromJulianDay even for a date that
    // IsValidDate refuses.
    ASSERT_EQ(oci::JulianDay(date), j) << j;
    // Neighbours are compared when both are real dates. At 1721424 the previous date is still in
    // year 0, so the step onto 1 January of year 1 is left out.
    if (!yearZero && previous.year != 0) {
      // The next day is the next calendar day, apart from the 1582 reform.
      bool sameMonth = date.year == previous.year && date.month == previous.month;
      // Within a month the day goes up by one, and a new month starts at day 1. Day 2299161 is the
      // exception, where 4 October is followed by 15 October in the same month.
      ASSERT_TRUE(sameMonth ? date.day == previous.day + 1 || j == 2299161 : date.day == 1) << j;
    }
    previous = date;
  }
}

TEST(Calendar, DatesThatDoNotExist) {
  struct Case {
    const char* what;
    OracleDate date;
    bool valid;
  };
  // Up to the reform every fourth year is a leap year, so 1500 has a 29 February, while 1700 falls
  // under the Gregorian rule for centuries. BC years are tested by their own number: -4 divides by
  // four and -1 does not, although astronomers would count 1 BC as year 0 and thus a leap year.
  const Case cases[] = {
      {"29 February 1500, Julian leap year", {1500, 2, 29}, true},
      {"29 February 1700, not a Gregorian leap year", {1700, 2, 29}, false},
      {"29 February 2000", {2000, 2, 29}, true},
      {"29 February 4 BC, Oracle's numbering", {-4, 2, 29}, true},
      {"29 February 1 BC", {-1, 2, 29}, false},
      {"4 October 1582", {1582, 10, 4}, true},
      {"5 October 1582", {1582, 10, 5}, false},
      {"14 October 1582", {1582, 10, 14}, false},
      {"15 October 1582", {1582, 10, 15}, true},
      {"year 0", {0, 6, 1}, false},
      {"4713 BC", {-4713, 12, 31}, false},
      {"year 10000", {10000, 1, 1}, false},
      {"31 April", {2001, 4, 31}, false},
      {"hour 24", {2001, 4, 1, 24, 0, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oci::IsValidDate(c.date), c.valid) << c.what;
  }
}

TEST(FormatDate, Elements) {
  struct Case {
    const char* what;
    OracleDate date;
    const char* format;
    const char* text;
  };
  // The single-digit minute and second show zero padding, and hour 20 shows the 12-hour clock
  // turning into 08 PM.
  const OracleDate evening{1961, 3, 2, 20, 5, 9};
  const OracleDate midnight{1961, 3, 2, 0, 0, 0};
  const OracleDate caesar{-44, 3, 15, 0, 0, 0};
  // Day of the year is 31 + 28 + 2 = 61, and WW counts sevens from 1 January: (61 - 1) / 7 + 1 =
  // 9. A century ends with its hundredth year, so 2000 is in the 20th and 2001 in the 21st. A
  // second FM switches padding back on, hence "2-03". Names pad to the nine letters of SEPTEMBER
  // and roman months to the four of VIII. ISO weeks run from Monday and belong to the year of
  // their Thursday, so 1 January 2010 is in week 53 of 2009.
  const Case cases[] = {
      {"worked example", kBorn, "J;SSSSS", "2437361;29730"},
      {"CSV default", kBorn, "YYYYMMDD", "19610302"},
      {"J padded to 7", {-4712, 1, 1}, "J", "0000001"},
      {"FM J", {-4712, 1, 1}, "FMJ", "1"},
      {"SSSSS padded", midnight, "SSSSS", "00000"},
      {"names upper", kBorn, "DD-MON-YYYY DY", "02-MAR-1961 THU"},
      {"names capitalised", kBorn, "Mon Dy", "Mar Thu"},
      {"names lower", kBorn, "mon dy", "mar thu"},
      {"MONTH and DAY padded to 9", kBorn, "MONTH|DAY|", "MARCH    |THURSDAY |"},
      {"FM drops padding and zeros", kBorn, "FMMonth DD, Day", "March 2, Thursday"},
      {"FM toggles", kBorn, "FMDD-FMMM", "2-03"},
      {"year forms", kBorn, "YYYY YYY YY Y Y,YYY RRRR RR", "1961 961 61 1 1,961 1961 61"},
      {"SYYYY AD has a blank", kBorn, "SYYYY", " 1961"},
      {"SYYYY BC", caesar, "SYYYY", "-0044"},
      {"BC year", caesar, "YYYY BC B.C. ad", "0044 BC B.C. bc"},
      {"AD year", kBorn, "AD A.D.", "AD A.D."},
      {"century", kBorn, "CC SCC", "20  20"},
      {"century of 2000", {2000, 6, 1}, "CC", "20"},
      {"century of 2001", {2001, 6, 1}, "CC", "21"},
      {"century BC", caesar, "SCC", "-01"},
      {"roman month", kBorn, "RM|FMrm", "III |iii"},
      {"day numbers", kBorn, "DDD D DD", "061 5 02"},
      {"Sunday is 1", {1961, 3, 5}, "D DY", "1 SUN"},
      {"weeks and quarter", kBorn, "Q WW W IW IYYY", "1 09 1 09 1961"},
      {"ISO year differs", {2010, 1, 1}, "IYYY-IW YYYY-WW", "2009-53 2010-01"},
      {"ISO week 1 in December", {2008, 12, 29}, "IYYY IW", "2009 01"},
      {"12-hour clock", evening, "HH:MI:SS AM|HH12 P.M.|HH24", "08:05:09 PM|08 P.M.|20"},
      {"morning", kBorn, "HH12 am A.M.", "08 am A.M."},
      {"midnight is 12 AM", midnight, "HH AM HH24", "12 AM 00"},
      {"ordinal suffix", kBorn, "DDTH DDth FMDDth", "02ND 02nd 2nd"},
      {"ordinals 11 to 13", {1961, 3, 12}, "FMDDTH", "12TH"},
      {"ordinal 21", {1961, 3, 21}, "FMDDth", "21st"},
      {"spelled", kBorn, "DDSP|DdSP|ddsp", "TWO|Two|two"},
      {"spelled ordinal", {1961, 3, 20}, "DDSPTH|MMSPTH", "TWENTIETH|THIRD"},
      {"spelled year", kBorn, "YYYYSP", "ONE THOUSAND NINE HUNDRED SIXTY-ONE"},
      {"spelled julian", kBorn, "JSP",
       "TWO MILLION FOUR HUNDRED THIRTY-SEVEN THOUSAND THREE HUNDRED SIXTY-ONE"},
      {"spelled capitalised", {1961, 3, 12}, "Ddspth", "Twelfth"},
      {"quoted text and punctuation", kBorn, "YYYY\"y\" MM/DD;HH24:MI.", "1961y 03/02;08:15."},
      {"storage form", caesar, "SYYYY-MM-DD HH24:MI:SS", "-0044-03-15 00:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.date, c.format), c.text) << c.what;
  }
}

// A date that cannot exist is refused with the number of its fault, never formatted.
TEST(FormatDate, RefusesDatesThatDoNotExist) {
  struct Case {
    OracleDate date;
    int code;
  };
  // The numbers match those ParseDate gives for the same faults. The model asks for a month name
  // and a weekday, which month 13 or 0 cannot supply, so the check has to come before any name is
  // looked up.
  const Case cases[] = {{{1961, 13, 1}, 1843},
                        {{1961, 0, 1}, 1843},
                        {{0, 1, 1}, 1841},
                        {{1961, 2, 29}, 1839},
                        {{1961, 3, 2, 24, 0, 0}, 1850}};
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(oci::FormatDate(c.date, "DD-MON-YYYY DAY", text).code, c.code) << c.date.month;
  }
}

// Thursday 4 October 1582 was followed by Friday 15 October.
TEST(FormatDate, CalendarReformKeepsTheWeek) {
  // The day of the year closes the gap as well: 4 October is 273 + 4 = 277 and 15 October is 278,
  // where an unbroken calendar would give 288.
  EXPECT_EQ(Format({1582, 10, 4}, "Dy DD Mon YYYY J"), "Thu 04 Oct 1582 2299160");
  EXPECT_EQ(Format({1582, 10, 15}, "Dy DD Mon YYYY J DDD"), "Fri 15 Oct 1582 2299161 278");
}

// Models are kept tokenised between calls: one that comes back after more others than are
// kept, one rewritten in place in the caller's buffer, and a refused one, all give what a
// first use gives.
TEST(FormatDate, ModelsUsedAgain) {
  // The list must stay longer than the number of models kept, or no model would be dropped and
  // tokenised again. If that number grows, add models here.
  const std::pair<const char*, const char*> models[] = {
      {"J;SSSSS", "2437361;29730"},
      {"YYYYMMDD", "19610302"},
      {"Mon Dy", "Mar Thu"},
      {"FMDD-FMMM", "2-03"},
      {"HH24:MI:SS", "08:15:30"},
      {"DDTH", "02ND"},
      {"Q WW", "1 09"},
      {"RM", "III "},
      {"SYYYY", " 1961"},
      {"CC", "20"},
      {"DDSP", "TWO"},
      {"HH AM", "08 AM"},
  };
  // The first round meets the models as new; the later rounds ask for them after the others have
  // been used in between.
  for (int round = 0; round < 3; ++round) {
    for (const auto& [model, text] : models) {
      EXPECT_EQ(Format(kBorn, model), text) << model << " in round " << round;
      // "J" comes back after each model and with another date, so a kept model must hold nothing
      // of the date it was last used for.
      EXPECT_EQ(Format({2000, 1, 1}, "J"), "2451545");
      std::string refused;
      // A refusal must not leave a half-built entry behind that a later call would take for a good
      // model.
      EXPECT_EQ(oci::FormatDate(kBorn, "YYYY-XX", refused).code, 1821);
    }
  }
  std::string buffer = "YYYY";
  EXPECT_EQ(Format(kBorn, buffer), "1961");
  // Four characters replace four, so the buffer keeps its address and its length. A lookup that
  // compared those instead of the characters would still answer "1961".
  buffer.replace(0, 4, "MMDD");
  EXPECT_EQ(Format(kBorn, buffer), "0302");
  OracleDate date;
  // The parser must see the rewritten model too. The text gives month and day, and the year comes
  // from kToday.
  ASSERT_TRUE(oci::ParseDate("0302", buffer, kToday, date).ok());
  EXPECT_EQ(oci::StorageText(date), "2026-03-02 00:00:00");
}

// Models of fixed-width numbers and literal text are written by a path of their own; a "Q"
// added at the end sends the same model down the general one.
TEST(FormatDate, FixedWidthModelsMatchTheGeneralFormatter) {
  const char* const models[] = {"J;SSSSS", "YYYYMMDD", "YYYY-MM-DD HH24:MI:SS",
                                "\"at\" HH24MISS J"};
  // A step of 997 tries about 5,400 days over the whole range instead of more than five million,
  // and being prime it does not fall in step with weeks or months.
  for (std::int64_t j = 1; j <= 5373484; j += 997) {
    OracleDate date = oci::FromJulianDay(j);
    // Numbers in year 0 give a date that FormatDate refuses, so there is no text to compare.
    if (!oci::IsValidDate(date)) continue;
    // The time is derived from the day number so that it varies yet can be repeated. Day 998 gets
    // 14:38:22: 998 % 24 = 14, 998 % 60 = 38 and 998 / 7 = 142, which leaves 22. Dividing by 7
    // keeps seconds from simply copying the minutes.
    date.hour = static_cast<int>(j % 24);
    date.minute = static_cast<int>(j % 60);
    date.second = static_cast<int>((j / 7) % 60);
    for (const char* model : models) {
      // The left side appends the quarter separately, so both sides should be the same text
      // although the model took different paths.
      ASSERT_EQ(Format(date, model) + Format(date, "Q"), Format(date, std::string(model) + "Q"))
          << model << " on day " << j;
    }
    // YYYY writes a BC year without its sign, 0044 for -44, while the stored text has -0044, so
    // the two agree for AD years alone.
    if (date.year > 0) {
      ASSERT_EQ(Format(date, "YYYY-MM-DD HH24:MI:SS"), oci::StorageText(date)) << j;
    }
  }
}

TEST(FormatDate, UnknownElementsGive1821) {
  // A digit outside quotes is neither an element nor punctuation, which is why "YYYY1" fails, and
  // "HH25" fails after its valid HH. A quote that is never closed is refused too. The output must
  // stay as it was, so a caller can keep its old text.
  for (const char* format : {"YYYY-XX", "DD-MM-YYYY BOGUS", "\"unclosed", "YYYY1", "HH25"}) {
    std::string text = "unchanged";
    EXPECT_EQ(oci::FormatDate(kBorn, format, text).code, 1821) << format;
    EXPECT_EQ(text, "unchanged");
  }
}

// Failure is returned as an empty string, which no stored date can equal, and the number goes out
// through code. The tables can thus compare plain text.
std::string Parse(std::string_view text, std::string_view format, int& code) {
  OracleDate date;
  oci::Status status = oci::ParseDate(text, format, kToday, date);
  code = status.code;
  return status.ok() ? oci::StorageText(date) : std::string();
}

TEST(ParseDate, Reads) {
  struct Case {
    const char* what;
    const char* text;
    const char* format;
    const char* stored;
  };
  // Parts the model lacks default to the current year and month, day 1 and midnight. With now in
  // 2026, RR puts 49 in 2049 and 50 in 1950, while YY makes 61 into 2061 and Y makes 1 into 2021.
  // In "061 1961" the day of the year comes before its year, so it can be turned into a date only
  // after the year is known: 61 - 31 - 28 = 2 March.
  const Case cases[] = {
      {"worked example", "2437361;29730", "J;SSSSS", "1961-03-02 08:15:30"},
      {"time left out", "2437361", "J;SSSSS", "1961-03-02 00:00:00"},
      {"CSV default", "19610302", "YYYYMMDD", "1961-03-02 00:00:00"},
      {"month name", "02-MAR-1961", "DD-MON-YYYY", "1961-03-02 00:00:00"},
      {"full name for MON, any case", "2 march 1961", "DD MON YYYY", "1961-03-02 00:00:00"},
      {"abbreviation for MONTH", "2 Mar 1961", "DD MONTH YYYY", "1961-03-02 00:00:00"},
      {"name for MM", "02-Mar-1961", "DD-MM-YYYY", "1961-03-02 00:00:00"},
      {"any separator", "02/03.1961", "DD-MM-YYYY", "1961-03-02 00:00:00"},
      {"separators left out", "02031961", "DD-MM-YYYY", "1961-03-02 00:00:00"},
      {"short numbers", "2-3-1961 8:5:3", "DD-MM-YYYY HH24:MI:SS", "1961-03-02 08:05:03"},
      {"blanks around", "  1961-03-02  ", "YYYY-MM-DD", "1961-03-02 00:00:00"},
      {"seconds left out", "1961-03-02 08:15", "YYYY-MM-DD HH24:MI:SS", "1961-03-02 08:15:00"},
      {"RR below 50 now below 50", "02-03-49", "DD-MM-RR", "2049-03-02 00:00:00"},
      {"RR from 50 now below 50", "02-03-50", "DD-MM-RR", "1950-03-02 00:00:00"},
      {"RR with four digits", "02-03-1861", "DD-MM-RR", "1861-03-02 00:00:00"},
      {"YY takes this century", "02-03-61", "DD-MM-YY", "2061-03-02 00:00:00"},
      {"Y takes this decade", "02-03-1", "DD-MM-Y", "2021-03-02 00:00:00"},
      {"year only: this month, day 1", "1961", "YYYY", "1961-12-01 00:00:00"},
      {"time only: this year and month", "08:15:30 PM", "HH:MI:SS AM", "2026-12-01 20:15:30"},
      {"12 AM", "12:00 AM", "HH12:MI A.M.", "2026-12-01 00:00:00"},
      {"12 PM", "12:00 p.m.", "HH12:MI A.M.", "2026-12-01 12:00:00"},
      {"BC year", "15-03-44 BC", "DD-MM-YYYY BC", "-0044-03-15 00:00:00"},
      {"signed year", "-0044-03-15", "SYYYY-MM-DD", "-0044-03-15 00:00:00"},
      {"first day of all", "1", "J", "-4712-01-01 00:00:00"},
      {"last Julian day", "1582-10-04", "YYYY-MM-DD", "1582-10-04 00:00:00"},
      {"day of year", "061 1961", "DDD YYYY", "1961-03-02 00:00:00"},
      {"roman month", "ix 1961", "RM YYYY", "1961-09-01 00:00:00"},
      {"day name", "Thursday 02-MAR-1961", "DAY DD-MON-YYYY", "1961-03-02 00:00:00"},
      {"ordinal suffix", "2nd March 1961", "DDTH MONTH YYYY", "1961-03-02 00:00:00"},
      {"Y,YYY", "1,961", "Y,YYY", "1961-12-01 00:00:00"},
      {"quoted text", "1961 year", "YYYY \"YEAR\"", "1961-12-01 00:00:00"},
      {"FX exact", "1961-03-02", "FXYYYY-MM-DD", "1961-03-02 00:00:00"},
      {"FX with FM allows short numbers", "1961-3-2", "FXFMYYYY-MM-DD", "1961-03-02 00:00:00"},
  };
  for (const Case& c : cases) {
    int code = 0;
    EXPECT_EQ(Parse(c.text, c.format, code), c.stored) << c.what << " gave " << code;
  }
}

TEST(ParseDate, Errors) {
  struct Case {
    const char* what;
    const char* text;
    const char* format;
    int code;
  };
  // A number outside its own range has its own error: day 32 gives 1847, while 30 passes that
  // check and fails against February with 1839. Day numbers 0 and 5373485 lie just outside the
  // calendar, but 1721100 is inside it and falls in year 0. An element the text has run out for
  // gives 1840 when it is the day, although a missing time is accepted. 86400 is one more than the
  // last second of a day.
  const Case cases[] = {
      {"unknown element", "1961", "YYYY-XX", 1821},
      {"input left over", "19610302x", "YYYYMMDD", 1830},
      {"day 30 February", "1961-02-30", "YYYY-MM-DD", 1839},
      {"day in the 1582 gap", "1582-10-10", "YYYY-MM-DD", 1839},
      {"day missing", "196103", "YYYYMMDD", 1840},
      {"FX input too short", "1961-03-02", "FXYYYY-MM-DD HH24", 1840},
      {"year 0", "0000-01-01", "YYYY-MM-DD", 1841},
      {"4713 BC", "-4713-01-01", "SYYYY-MM-DD", 1841},
      {"julian day in Oracle's year 0", "1721100", "J", 1841},
      {"month 13", "1961-13-01", "YYYY-MM-DD", 1843},
      {"no such month name", "02-FOO-1961", "DD-MON-YYYY", 1843},
      {"day 32", "1961-01-32", "YYYY-MM-DD", 1847},
      {"day 0", "1961-01-00", "YYYY-MM-DD", 1847},
      {"hour 24", "1961-03-02 24:00", "YYYY-MM-DD HH24:MI", 1850},
      {"minute 60", "1961-03-02 08:60", "YYYY-MM-DD HH24:MI", 1851},
      {"second 60", "08:15:60", "HH24:MI:SS", 1852},
      {"julian 0", "0", "J", 1854},
      {"julian past 9999", "5373485", "J", 1854},
      {"letter for a number", "19x10302", "YYYYMMDD", 1858},
      {"literal differs", "1961 yr", "YYYY \"year\"", 1861},
      {"FX separator differs", "1961/03/02", "FXYYYY-MM-DD", 1861},
      {"FX number too short", "1961-3-02", "FXYYYY-MM-DD", 1862},
      {"12-hour clock past 12", "13", "HH", 1849},
      {"seconds of day", "86400", "SSSSS", 1853},
      {"no meridian", "08 XM", "HH AM", 1855},
      {"element for output only", "1961 1", "YYYY Q", 1820},
  };
  for (const Case& c : cases) {
    int code = 0;
    EXPECT_EQ(Parse(c.text, c.format, code), "") << c.what;
    EXPECT_EQ(code, c.code) << c.what;
  }
}

TEST(ParseDate, GivesBackWhatFormatWrote) {
  // These are the edges where a round trip is likely to break: both ends of the calendar, a BC
  // year, both sides of the 1582 gap, a leap day and the last second of a day.
  const OracleDate dates[] = {kBorn,
                              {-4712, 1, 1},
                              {-44, 3, 15, 23, 59, 59},
                              {1582, 10, 4},
                              {1582, 10, 15, 12, 0, 1},
                              {2000, 2, 29, 0, 0, 0},
                              {9999, 12, 31, 23, 59, 59}};
  // Each model carries the era and the full time, by a sign, B.C. or AD and by seconds or a
  // meridian, since anything it left out would come back as a default. The second has no
  // separators, so reading depends on the fixed widths.
  const char* formats[] = {"J;SSSSS", "SYYYYMMDDHH24MISS", "FMDD Month YYYY HH:MI:SS P.M. B.C.",
                           "DY DD-MON-YYYY AD HH12 MI SS AM", "SYYYY DDD SSSSS"};
  for (const OracleDate& date : dates) {
    for (const char* format : formats) {
      std::string text = Format(date, format);
      OracleDate back;
      oci::Status status = oci::ParseDate(text, format, kToday, back);
      ASSERT_TRUE(status.ok()) << text << " under " << format << " gave " << status.code;
      // The stored text contains all six fields, so one comparison covers the whole date.
      EXPECT_EQ(oci::StorageText(back), oci::StorageText(date)) << text << " under " << format;
    }
  }
}

TEST(StorageText, WritesAndReads) {
  EXPECT_EQ(oci::StorageText(kBorn), "1961-03-02 08:15:30");
  EXPECT_EQ(oci::StorageText({-44, 3, 15, 0, 0, 0}), "-0044-03-15 00:00:00");
  struct Case {
    const char* text;
    const char* stored;
  };
  // A date alone is accepted and means midnight. The sign is read as part of the year, which has
  // four digits after it.
  const Case cases[] = {
      {"1961-03-02 08:15:30", "1961-03-02 08:15:30"},
      {"1961-03-02", "1961-03-02 00:00:00"},
      {"-4712-01-01 00:00:00", "-4712-01-01 00:00:00"},
      {"9999-12-31 23:59:59", "9999-12-31 23:59:59"},
  };
  for (const Case& c : cases) {
    OracleDate date;
    ASSERT_TRUE(oci::ParseStorageText(c.text, date).ok()) << c.text;
    EXPECT_EQ(oci::StorageText(date), c.stored);
  }
}

TEST(StorageText, RejectsWithOracleNumbers) {
  struct Case {
    const char* text;
    int code;
  };
  // This form is stricter than ParseDate: numbers need their full width, so "1961-3-02" fails
  // where a digit is expected. A time must be complete once begun, separators must match exactly,
  // and the empty text counts as ended too early.
  const Case cases[] = {
      {"1961-02-30", 1839},
      {"1582-10-05 00:00:00", 1839},
      {"1961-03", 1840},
      {"1961-03-02 08:15", 1840},
      {"0000-01-01 00:00:00", 1841},
      {"-4713-01-01", 1841},
      {"1961-13-01", 1843},
      {"1961-00-01", 1843},
      {"1961-01-32", 1847},
      {"1961-03-02 25:00:00", 1850},
      {"1961-03-02 08:61:00", 1851},
      {"1961-03-02 08:00:61", 1852},
      {"1961-3-02", 1858},
      {"", 1840},
      {"1961/03/02", 1861},
      {"1961-03-02T08:15:30", 1861},
      {"1961-03-02 08:15:30x", 1830},
  };
  for (const Case& c : cases) {
    OracleDate date;
    EXPECT_EQ(oci::ParseStorageText(c.text, date).code, c.code) << c.text;
  }
}

}  // namespace
