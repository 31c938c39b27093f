// A date format model read into tokens, with the properties of each element in one table, as
// TO_CHAR and TO_DATE both use them. Internal to oci's date files.
#pragma once

#include "oci/date_calendar.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oci::dates {

inline constexpr std::array<std::string_view, 12> kMonthNames{
    "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
inline constexpr std::array<std::string_view, 7> kDayNames{
    "SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
inline constexpr std::array<std::string_view, 12> kRomanMonths{
    "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

enum class Element {
  J,
  Sssss,
  Syyyy,
  YCommaYyy,
  Yyyy,
  Yyy,
  Yy,
  Y,
  Iyyy,
  Iyy,
  Iy,
  I,
  Iw,
  Rrrr,
  Rr,
  Month,
  Mon,
  Mm,
  Mi,
  Rm,
  Ddd,
  Dd,
  Day,
  Dy,
  D,
  Hh24,
  Hh12,
  Hh,
  Ss,
  Meridian,
  MeridianDots,
  Era,
  EraDots,
  Q,
  Ww,
  W,
  Cc,
  Scc,
  Fm,
  Fx
};

// What TO_DATE takes from an element.
enum class DateField {
  None,  // checked, then left (a day of the week)
  Year,  // the year, by the element's own rule
  Month,
  Day,
  DayOfYear,
  Julian,
  Hour,
  TwelveHour,  // an hour of 1-12, with AM or PM
  Minute,
  Second,
  SecondsOfDay,
  Meridian,  // AM or PM
  Era,       // AD or BC
  Refused,   // no input format may hold it: 1820
  Mode,      // FM and FX, which switch a mode and read nothing
};

struct ElementInfo {
  std::string_view name;  // as matched in a model, without regard to case
  Element element;        // the element that the name stands for
  int width;              // digits (a name's letters) written without FM; 0 when it varies
  bool fixed;             // its digits always fill width exactly: the fast path's elements
  bool numeric;           // a number, which takes the TH and SP suffixes
  bool time;              // of the time of day, which input may leave off the end
  DateField sets;         // what reading it gives the date
  int least;              // for a number read into sets: the smallest value allowed,
  int most;               //   the largest,
  int outOfRange;         //   and Oracle's error for a value outside them (0: none checked)
};

// One row a name; AM and PM, AD and BC, and their dotted forms share an element.
inline constexpr ElementInfo kElements[] = {
    // name, element, width, fixed, numeric, time, sets, least, most, outOfRange
    {"J", Element::J, 7, true, true, false, DateField::Julian, 1, kLastJulianDay, 1854},
    {"SSSSS", Element::Sssss, 5, true, true, true, DateField::SecondsOfDay, 0, 86399, 1853},
    {"SYYYY", Element::Syyyy, 4, false, true, false, DateField::Year, 0, 0, 0},
    {"Y,YYY", Element::YCommaYyy, 0, false, true, false, DateField::Year, 0, 0, 0},
    {"YYYY", Element::Yyyy, 4, true, true, false, DateField::Year, 0, 0, 0},
    {"YYY", Element::Yyy, 3, false, true, false, DateField::Year, 0, 0, 0},
    {"YY", Element::Yy, 2, false, true, false, DateField::Year, 0, 0, 0},
    {"Y", Element::Y, 1, false, true, false, DateField::Year, 0, 0, 0},
    {"IYYY", Element::Iyyy, 4, false, true, false, DateField::Refused, 0, 0, 0},
    {"IYY", Element::Iyy, 3, false, true, false, DateField::Refused, 0, 0, 0},
    {"IY", Element::Iy, 2, false, true, false, DateField::Refused, 0, 0, 0},
    {"I", Element::I, 1, false, true, false, DateField::Refused, 0, 0, 0},
    {"IW", Element::Iw, 2, false, true, false, DateField::Refused, 0, 0, 0},
    {"RRRR", Element::Rrrr, 4, false, true, false, DateField::Year, 0, 0, 0},
    {"RR", Element::Rr, 2, false, true, false, DateField::Year, 0, 0, 0},
    {"MONTH", Element::Month, 9, false, false, false, DateField::Month, 0, 0, 0},
    {"MON", Element::Mon, 0, false, false, false, DateField::Month, 0, 0, 0},
    {"MM", Element::Mm, 2, true, true, false, DateField::Month, 1, 12, 1843},
    {"MI", Element::Mi, 2, true, true, true, DateField::Minute, 0, 59, 1851},
    {"RM", Element::Rm, 4, false, false, false, DateField::Month, 0, 0, 0},
    {"DDD", Element::Ddd, 3, false, true, false, DateField::DayOfYear, 1, 366, 1848},
    {"DD", Element::Dd, 2, true, true, false, DateField::Day, 1, 31, 1847},
    {"DAY", Element::Day, 9, false, false, false, DateField::None, 0, 0, 0},
    {"DY", Element::Dy, 0, false, false, false, DateField::None, 0, 0, 0},
    {"D", Element::D, 1, false, true, false, DateField::None, 1, 7, 1846},
    {"HH24", Element::Hh24, 2, true, true, true, DateField::Hour, 0, 23, 1850},
    {"HH12", Element::Hh12, 2, false, true, true, DateField::TwelveHour, 1, 12, 1849},
    {"HH", Element::Hh, 2, false, true, true, DateField::TwelveHour, 1, 12, 1849},
    {"SS", Element::Ss, 2, true, true, true, DateField::Second, 0, 59, 1852},
    {"AM", Element::Meridian, 0, false, false, true, DateField::Meridian, 0, 0, 0},
    {"PM", Element::Meridian, 0, false, false, true, DateField::Meridian, 0, 0, 0},
    {"A.M.", Element::MeridianDots, 0, false, false, true, DateField::Meridian, 0, 0, 0},
    {"P.M.", Element::MeridianDots, 0, false, false, true, DateField::Meridian, 0, 0, 0},
    {"AD", Element::Era, 0, false, false, false, DateField::Era, 0, 0, 0},
    {"BC", Element::Era, 0, false, false, false, DateField::Era, 0, 0, 0},
    {"A.D.", Element::EraDots, 0, false, false, false, DateField::Era, 0, 0, 0},
    {"B.C.", Element::EraDots, 0, false, false, false, DateField::Era, 0, 0, 0},
    {"Q", Element::Q, 1, false, true, false, DateField::Refused, 0, 0, 0},
    {"WW", Element::Ww, 2, false, true, false, DateField::Refused, 0, 0, 0},
    {"W", Element::W, 1, false, true, false, DateField::Refused, 0, 0, 0},
    {"CC", Element::Cc, 2, false, true, false, DateField::Refused, 0, 0, 0},
    {"SCC", Element::Scc, 2, false, true, false, DateField::Refused, 0, 0, 0},
    {"FM", Element::Fm, 0, false, false, false, DateField::Mode, 0, 0, 0},
    {"FX", Element::Fx, 0, false, false, false, DateField::Mode, 0, 0, 0},
};

enum class TokenKind { Element, Punctuation, Literal };

struct Token {
  TokenKind kind = TokenKind::Punctuation;
  const ElementInfo* info = nullptr;  // the element's row, for an Element
  std::string_view text;              // as written in the format (quotes removed for a literal)
  std::string_view suffix;            // TH, SP, SPTH or THSP as written
  bool fm = false;                    // fill mode in force
  bool fx = false;                    // exact matching in force
  int fixedWidth = 0;  // the width when the digits always fill it (no FM, no suffix), else 0

  Element element() const { return info->element; }
};

// A format model with its tokens, which point into the model's own copy.
struct TokenizedFormat {
  std::string model;
  std::vector<Token> tokens;
  std::size_t fixedSize = 0;  // the text's size when every element has a fixedWidth, else 0
};

// The model tokenised, from the few last used on this thread; valid until the next call on
// the thread. 1821 for an element that is not one.
Status TokensOf(std::string_view format, const TokenizedFormat*& tokenized);

}  // namespace oci::dates
