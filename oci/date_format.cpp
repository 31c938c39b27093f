/*
 * Turns dates into text and text into dates by Oracle format models, and converts between dates
 * and day numbers in Oracle's calendar or the proleptic Gregorian one. A model first goes through
 * TokensOf, which tokenises it and keeps it for later calls on the thread. FormatDate then walks
 * the tokens to write text, while ParseDate walks them to fill a Parsed that Assemble completes
 * from today's date. The calendar checks answer with Oracle error numbers, which DateError turns
 * into a Status. StorageText and ParseStorageText handle one fixed layout and need no model.
 */
#include "oci/date_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace oci {

namespace {

// Year 0 lies between these bounds, so a range test alone is not enough: DateProblem and Assemble
// refuse it separately.
constexpr int kMinYear = -4712;
constexpr int kMaxYear = 9999;
// The day before, 2299160, is 4 October 1582. From this number on FromJulianDay applies the
// Gregorian century correction; below it every fourth year is leap.
constexpr std::int64_t kFirstGregorianDay = 2299161;  // 15 October 1582
constexpr std::int64_t kLastJulianDay = 5373484;      // 31 December 9999

// Index 0 is January, so users add or subtract 1. The names are upper case because ApplyCase only
// ever lowers letters, and their first three letters are all different, which lets ReadName tell
// the short forms apart.
constexpr std::array<std::string_view, 12> kMonthNames{
    "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Sunday comes first to match (day number + 1) % 7 in FormatElement; reordering the list would
// shift the printed weekdays.
constexpr std::array<std::string_view, 7> kDayNames{"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                                    "THURSDAY", "FRIDAY", "SATURDAY"};
// Several of these are prefixes of others (V, VI, VII, VIII), so reading them relies on ReadName
// taking the longest match.
constexpr std::array<std::string_view, 12> kRomanMonths{"I",   "II",   "III", "IV", "V",  "VI",
                                                        "VII", "VIII", "IX",  "X",  "XI", "XII"};

// Oracle's words for the numbers of this file that the shared table may not know yet.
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

// The shared table's words win; kExtraWords is consulted only when OracleMessage has none for the
// code. A number found in neither still becomes a failure, just without words from here.
Status DateError(int code) {
  if (!OracleMessage(code).empty()) return Fail(code);
  for (const auto& [number, words] : kExtraWords) {
    if (number == code) return Fail(code, std::string(words));
  }
  return Fail(code);
}

// The cast to unsigned char matters: toupper, tolower and isalpha are undefined for negative
// values, which a plain char above 127 may have.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsAlnum(char c) { return IsDigit(c) || IsAlpha(c); }

// The length test comes first so that the loop can index text by the prefix's length; a text
// shorter than the prefix is simply no match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  }
  return true;
}

// True from 15 October 1582 on. The ten dates dropped before it count as not Gregorian here;
// DateProblem is what rejects them.
bool IsGregorian(int year, int month, int day) {
  return year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
}

// Oracle numbers BC years as astronomers do (its arithmetic even has a year 0 of 366
// days, which no DATE may hold), so -4, -8, ... are leap years. Day 1 is 1 January -4712,
// one day later than that numbering gives: -4712 is taken as a common year, which keeps
// every Julian number from 1 March -4712 on as Oracle computes it.
bool IsLeapYear(int year) {
  // The century rule starts after 1582: 1500 is a leap year here, 1900 is not, and 2000 is.
  if (year > 1582) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return year % 4 == 0 && year != kMinYear;
}

// The month must already be within 1 to 12, as it indexes the table directly.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

// The Oracle number of what is wrong with the date, 0 when it exists.
int DateProblem(const OracleDate& d) {
  // The order of the checks decides which error is reported when several fields are wrong, and the
  // month's range must be settled before DaysInMonth uses it as an index.
  if (d.year < kMinYear || d.year > kMaxYear || d.year == 0) return 1841;
  if (d.month < 1 || d.month > 12) return 1843;
  if (d.day < 1 || d.day > 31) return 1847;
  if (d.day > DaysInMonth(d.year, d.month)) return 1839;
  // The calendar goes from 4 to 15 October 1582, so the 5th to the 14th do not exist although
  // October has 31 days in DaysInMonth.
  if (d.year == 1582 && d.month == 10 && d.day > 4 && d.day < 15) return 1839;
  if (d.hour < 0 || d.hour > 23) return 1850;
  if (d.minute < 0 || d.minute > 59) return 1851;
  if (d.second < 0 || d.second > 59) return 1852;
  return 0;
}

constexpr int kMaxGregorianYear = 5874897;  // PostgreSQL's last year of dates
constexpr int kMinGregorianYear = -4714;
constexpr std::int64_t kLastGregorianDay = 2147483494;  // 31 December 5874897

// Years BC carry no year 0 in this calendar, so -1 stands for the astronomers' 0 and is a leap
// year, as are -5 and -9. This differs from IsLeapYear, where -4 and -8 are the leap years.
bool IsGregorianLeapYear(int year) {
  const int astronomical = year < 0 ? year + 1 : year;
  return (astronomical % 4 == 0 && astronomical % 100 != 0) || astronomical % 400 == 0;
}

// As DateProblem, for the proleptic Gregorian calendar.
int GregorianDateProblem(const OracleDate& d) {
  if (d.year < kMinGregorianYear || d.year > kMaxGregorianYear || d.year == 0) return 1841;
  if (d.month < 1 || d.month > 12) return 1843;
  if (d.day < 1 || d.day > 31) return 1847;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.day > kDays[d.month - 1] + (d.month == 2 && IsGregorianLeapYear(d.year) ? 1 : 0)) {
    return 1839;
  }
  // The year bound alone would admit the first months of -4714. The day number settles it: 24
  // November -4714 gives exactly 0, and earlier dates go negative. Month and day are checked
  // before this, as the formula expects them in range.
  if (GregorianJulianDay(d) < 0) return 1841;  // before 24 November 4714 BC
  if (d.hour < 0 || d.hour > 23) return 1850;
  if (d.minute < 0 || d.minute > 59) return 1851;
  if (d.second < 0 || d.second > 59) return 1852;
  return 0;
}

// The one place that picks the calendar for date arithmetic; FromDayNumber must be called with the
// same calendar to get the date back.
std::int64_t DayNumber(const OracleDate& date, DateCalendar calendar) {
  return calendar == DateCalendar::Gregorian ? GregorianJulianDay(date) : JulianDay(date);
}

OracleDate FromDayNumber(std::int64_t day, DateCalendar calendar) {
  return calendar == DateCalendar::Gregorian ? FromGregorianJulianDay(day) : FromJulianDay(day);
}

int SecondsOfDay(const OracleDate& d) { return d.hour * 3600 + d.minute * 60 + d.second; }

// ISO 8601 week and its year: weeks start on Monday, week 1 holds the year's first Thursday.
void IsoWeek(const OracleDate& date, DateCalendar calendar, int& isoYear, int& week) {
  // The week belongs to the year its Thursday falls in, so the date is first moved to that
  // Thursday. For 1 January 2000, day 2451545, the remainder is 5, the Thursday is 2451543 or 30
  // December 1999, and the result is week 52 of 1999.
  std::int64_t j = DayNumber(date, calendar);
  std::int64_t thursday = j - (j % 7) + 3;  // j % 7 is 0 on Mondays
  isoYear = FromDayNumber(thursday, calendar).year;
  std::int64_t firstDay = DayNumber({isoYear, 1, 1, 0, 0, 0}, calendar);
  // Thursday is 0 to 6 days after 1 January in week 1, so whole sevens since then, plus one,
  // number the week.
  week = static_cast<int>((thursday - firstDay) / 7 + 1);
}

// ---- Spelled numbers -------------------------------------------------------------------

std::string SpellBelowThousand(int n) {
  // Takes 0 to 999; larger or negative values would index outside kOnes. 342 gives THREE HUNDRED
  // FORTY-TWO.
  static constexpr std::array<std::string_view, 20> kOnes{
      "ZERO",     "ONE",     "TWO",     "THREE",     "FOUR",     "FIVE",    "SIX",
      "SEVEN",    "EIGHT",   "NINE",    "TEN",       "ELEVEN",   "TWELVE",  "THIRTEEN",
      "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
  // The first two entries are placeholders: numbers below 20 are answered from kOnes before this
  // table is used.
  static constexpr std::array<std::string_view, 10> kTens{
      "", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
  std::string text;
  if (n >= 100) {
    text = std::string(kOnes[n / 100]) + " HUNDRED";
    n %= 100;
    // Returning here keeps 300 from becoming THREE HUNDRED ZERO; ZERO is spelled only when the
    // whole number is 0.
    if (n == 0) return text;
    text += ' ';
  }
  if (n < 20) return text + std::string(kOnes[n]);
  text += kTens[n / 10];
  if (n % 10 != 0) text += "-" + std::string(kOnes[n % 10]);
  return text;
}

// Peels off billions, millions and thousands in turn, spelling each count by recursion. 2451545
// gives TWO MILLION, then FOUR HUNDRED FIFTY-ONE THOUSAND, then FIVE HUNDRED FORTY-FIVE. The value
// must not be negative.
std::string Spell(std::int64_t n) {
  if (n < 1000) return SpellBelowThousand(static_cast<int>(n));
  static constexpr std::pair<std::int64_t, std::string_view> kScales[] = {
      {1000000000, " BILLION"}, {1000000, " MILLION"}, {1000, " THOUSAND"}};
  std::string text;
  for (const auto& [scale, name] : kScales) {
    if (n < scale) continue;
    if (!text.empty()) text += ' ';
    text += Spell(n / scale) + std::string(name);
    n %= scale;
  }
  // At least one scale has been written by now, since n started at 1000 or more, so the leading
  // blank is right. A remainder of 0 adds nothing: 2000 is TWO THOUSAND.
  if (n > 0) text += ' ' + SpellBelowThousand(static_cast<int>(n));
  return text;
}

// "TWENTY-ONE" -> "TWENTY-FIRST": only the last word changes.
std::string SpellOrdinal(std::int64_t n) {
  static constexpr std::pair<std::string_view, std::string_view> kIrregular[] = {
      {"ONE", "FIRST"},    {"TWO", "SECOND"}, {"THREE", "THIRD"},   {"FIVE", "FIFTH"},
      {"EIGHT", "EIGHTH"}, {"NINE", "NINTH"}, {"TWELVE", "TWELFTH"}};
  std::string text = Spell(n);
  // Words are parted by blanks or hyphens, so the last word starts after the last of either. A
  // single word has neither, and the wrap to 0 makes it the whole text.
  std::size_t start = text.find_last_of(" -") + 1;  // npos + 1 is 0
  std::string_view last = std::string_view(text).substr(start);
  for (const auto& [word, ordinal] : kIrregular) {
    if (last == word) return text.substr(0, start) + std::string(ordinal);
  }
  // Tens end in Y and change their spelling: TWENTY becomes TWENTIETH. The rest take a plain TH,
  // as in FOURTH or ONE HUNDREDTH.
  if (last.back() == 'Y') return text.substr(0, text.size() - 1) + "IETH";
  return text + "TH";
}

std::string_view OrdinalSuffix(std::int64_t n) {
  // The teens are tested on the last two digits before the last digit is looked at, so 11 and 112
  // take TH while 21 takes ST and 102 takes ND.
  if (n % 100 >= 11 && n % 100 <= 13) return "TH";
  switch (n % 10) {
    case 1:
      return "ST";
    case 2:
      return "ND";
    case 3:
      return "RD";
    default:
      return "TH";
  }
}

// ---- Format models ---------------------------------------------------------------------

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

// Ties a spelling in the model to what it means; several spellings may share one Element, as AM
// and PM do.
struct ElementName {
  std::string_view name;
  Element element;
};

// Tokenize searches the whole table for the longest match, so the order of the rows carries no
// meaning. A new name may be added anywhere, but it changes how models that contain it are split.
constexpr ElementName kElements[] = {
    {"J", Element::J},
    {"SSSSS", Element::Sssss},
    {"SYYYY", Element::Syyyy},
    {"Y,YYY", Element::YCommaYyy},
    {"YYYY", Element::Yyyy},
    {"YYY", Element::Yyy},
    {"YY", Element::Yy},
    {"Y", Element::Y},
    {"IYYY", Element::Iyyy},
    {"IYY", Element::Iyy},
    {"IY", Element::Iy},
    {"I", Element::I},
    {"IW", Element::Iw},
    {"RRRR", Element::Rrrr},
    {"RR", Element::Rr},
    {"MONTH", Element::Month},
    {"MON", Element::Mon},
    {"MM", Element::Mm},
    {"MI", Element::Mi},
    {"RM", Element::Rm},
    {"DDD", Element::Ddd},
    {"DD", Element::Dd},
    {"DAY", Element::Day},
    {"DY", Element::Dy},
    {"D", Element::D},
    {"HH24", Element::Hh24},
    {"HH12", Element::Hh12},
    {"HH", Element::Hh},
    {"SS", Element::Ss},
    {"AM", Element::Meridian},
    {"PM", Element::Meridian},
    {"A.M.", Element::MeridianDots},
    {"P.M.", Element::MeridianDots},
    {"AD", Element::Era},
    {"BC", Element::Era},
    {"A.D.", Element::EraDots},
    {"B.C.", Element::EraDots},
    {"Q", Element::Q},
    {"WW", Element::Ww},
    {"W", Element::W},
    {"CC", Element::Cc},
    {"SCC", Element::Scc},
    {"FM", Element::Fm},
    {"FX", Element::Fx},
};

// Punctuation is a single character outside quotes and, when reading, is matched loosely unless FX
// is on. A Literal is quoted text and must be present in the input.
enum class TokenKind { Element, Punctuation, Literal };

// One piece of a model. The two views point into the model's text, so a token must not outlive the
// string it was cut from.
struct Token {
  TokenKind kind = TokenKind::Punctuation;
  Element element = Element::J;
  std::string_view text;    // as written in the format (quotes removed for a literal)
  std::string_view suffix;  // TH, SP, SPTH or THSP as written
  // FM and FX produce no tokens of their own; their state is copied into every token that follows
  // them, so later code looks only at the token in hand.
  bool fm = false;          // fill mode in force
  bool fx = false;          // exact matching in force
  int fixedWidth = 0;       // FixedWidth, once the model is tokenised
};

// Tells which elements may carry a TH or SP suffix. The ones listed give words, Roman numerals or
// no text at all; a new element counts as numeric unless it is added to the list.
bool IsNumeric(Element e) {
  switch (e) {
    case Element::Month:
    case Element::Mon:
    case Element::Rm:
    case Element::Day:
    case Element::Dy:
    case Element::Meridian:
    case Element::MeridianDots:
    case Element::Era:
    case Element::EraDots:
    case Element::Fm:
    case Element::Fx:
      return false;
    default:
      return true;
  }
}

// Splits the model from left to right into quoted text, single separators and elements. A letter
// or digit that starts no known element, or a quote that is not closed, gives 1821.
Status Tokenize(std::string_view format, std::vector<Token>& tokens) {
  bool fm = false;
  bool fx = false;
  std::size_t pos = 0;
  while (pos < format.size()) {
    Token token;
    char c = format[pos];
    if (c == '"') {
      std::size_t end = format.find('"', pos + 1);
      if (end == std::string_view::npos) return DateError(1821);
      token.kind = TokenKind::Literal;
      token.text = format.substr(pos + 1, end - pos - 1);
      pos = end + 1;
    } else if (!IsAlnum(c)) {
      token.kind = TokenKind::Punctuation;
      token.text = format.substr(pos, 1);
      ++pos;
    } else {
      const ElementName* best = nullptr;
      for (const ElementName& candidate : kElements) {
        // The longest name wins, so MONTH is not read as MON followed by stray letters, and SSSSS
        // is not read as SS twice and a remaining S.
        if (StartsWithNoCase(format.substr(pos), candidate.name) &&
            (best == nullptr || candidate.name.size() > best->name.size())) {
          best = &candidate;
        }
      }
      if (best == nullptr) return DateError(1821);
      token.kind = TokenKind::Element;
      token.element = best->element;
      token.text = format.substr(pos, best->name.size());
      pos += best->name.size();
      if (best->element == Element::Fm) {
        // FM is a switch, not a setting: a second FM in the same model turns filling back on. FX
        // works likewise.
        fm = !fm;
        // Skips the push below, so the modifier leaves no token behind.
        continue;
      }
      if (best->element == Element::Fx) {
        fx = !fx;
        continue;
      }
      if (IsNumeric(best->element)) {
        // The longer suffixes are tried first; with SP ahead of SPTH, the TH would be left over
        // and then fail as an unknown element.
        for (std::string_view suffix : {"SPTH", "THSP", "SP", "TH"}) {
          if (StartsWithNoCase(format.substr(pos), suffix)) {
            token.suffix = format.substr(pos, suffix.size());
            pos += suffix.size();
            break;
          }
        }
      }
    }
    token.fm = fm;
    token.fx = fx;
    tokens.push_back(token);
  }
  return Ok();
}

// A format model with its tokens, which point into the model's own copy.
struct TokenizedFormat {
  // The views in tokens point into this string, so it must not be changed, and the struct must not
  // be moved or copied: a short string keeps its characters inside the object. TokensOf therefore
  // holds each one behind a pointer.
  std::string model;
  std::vector<Token> tokens;
  std::size_t fixedSize = 0;  // the text's size when every element is FixedWidth, else 0
};

// The width of an element whose digits always fill it exactly (with leading zeros), as those
// of 'J;SSSSS' and 'YYYYMMDD' do; 0 for any other.
int FixedWidth(const Token& token) {
  // FM drops the leading zeros and a suffix adds letters, so in both cases the length depends on
  // the value.
  if (token.kind != TokenKind::Element || token.fm || !token.suffix.empty()) return 0;
  switch (token.element) {
    case Element::J:
      return 7;
    case Element::Sssss:
      return 5;
    case Element::Yyyy:
      return 4;
    case Element::Mm:
    case Element::Dd:
    case Element::Hh24:
    case Element::Mi:
    case Element::Ss:
      return 2;
    default:
      return 0;
  }
}

// Sets each element's fixedWidth; returns the text's size when all have one, else 0.
std::size_t FixedSize(std::vector<Token>& tokens) {
  std::size_t size = 0;
  bool fixed = true;
  for (Token& token : tokens) {
    if (token.kind != TokenKind::Element) {
      size += token.text.size();
      continue;
    }
    token.fixedWidth = FixedWidth(token);
    fixed = fixed && token.fixedWidth > 0;
    size += static_cast<std::size_t>(token.fixedWidth);
  }
  return fixed ? size : 0;
}

// A statement formats every row with the same model or two, and tokenising it again for each
// row would cost more than formatting the date: the models last used on this thread are kept
// tokenised, a few at most. The tokens stay valid until the next call on the thread.
Status TokensOf(std::string_view format, const TokenizedFormat*& tokenized) {
  // Being per thread, the list needs no lock. Eight slots are searched one by one, which is cheap
  // for so few.
  thread_local std::array<std::unique_ptr<TokenizedFormat>, 8> kept;
  thread_local std::size_t next = 0;  // the slot the next new model takes
  for (const auto& entry : kept) {
    // The comparison respects case on purpose: Mon and MON are different models, because the case
    // of the output follows the model.
    if (entry != nullptr && entry->model == format) {
      tokenized = entry.get();
      return Ok();
    }
  }
  auto entry = std::make_unique<TokenizedFormat>();
  entry->model = format;
  // Tokenises the entry's own copy, not the caller's format, which may be gone by the time the
  // kept tokens are used again.
  Status status = Tokenize(entry->model, entry->tokens);
  // A model that fails is dropped before a slot is taken, so it does not push out a usable one.
  if (!status.ok()) return status;
  entry->fixedSize = FixedSize(entry->tokens);
  std::unique_ptr<TokenizedFormat>& slot = kept[next];
  // Slots are reused in turn, so the model stored longest ago gives way, however often it is used.
  // Whatever pointed at that slot's tokens is invalid from here on.
  next = (next + 1) % kept.size();
  slot = std::move(entry);
  tokenized = slot.get();
  return Ok();
}

// Case follows the element as written: "MON" JAN, "Mon" Jan, "mon" jan.
std::string ApplyCase(std::string_view upper, std::string_view written) {
  // Only the first two letters of the model's spelling decide; dots and other signs are passed
  // over. A lower-case first letter lowers everything, an upper-case one followed by a lower-case
  // one capitalises, and the rest stays in upper case.
  char first = 0;
  char second = 0;
  for (char c : written) {
    if (!IsAlpha(c)) continue;
    if (first == 0) {
      first = c;
    } else {
      second = c;
      break;
    }
  }
  std::string text(upper);
  bool lowerFirst = first != 0 && Lower(first) == first;
  bool capitalize = !lowerFirst && second != 0 && Lower(second) == second;
  if (!lowerFirst && !capitalize) return text;
  bool wordStart = true;
  for (char& c : text) {
    if (!(capitalize && wordStart)) c = Lower(c);
    // A blank or hyphen starts a new word, so a spelled 21 becomes Twenty-One. A dot does not, so
    // A.m. keeps its small m.
    wordStart = c == ' ' || c == '-';
  }
  return text;
}

// The digits of value after out, with leading zeros to width unless fm.
void AppendPadded(std::int64_t value, int width, bool fm, std::string& out) {
  // Large enough for the sign and 19 digits of a 64-bit number, so to_chars cannot run out of
  // room.
  char digits[24];
  auto size = static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  // The width is a minimum: a longer value is written in full, not cut. 7 at width 2 gives 07, or
  // 7 under FM.
  if (!fm && size < width) out.append(static_cast<std::size_t>(width - size), '0');
  out.append(digits, static_cast<std::size_t>(size));
}

std::string Padded(std::int64_t value, int width, bool fm) {
  std::string text;
  AppendPadded(value, width, fm, text);
  return text;
}

// Names are filled with blanks on the right, so that columns line up: MAY under MONTH takes nine
// characters, and three under FM.
std::string PaddedText(std::string text, std::size_t width, bool fm) {
  if (!fm && text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A numeric element with its TH and SP suffixes; value is never negative.
std::string NumberOutput(const Token& token, std::int64_t value, int width) {
  if (token.suffix.empty()) return Padded(value, width, token.fm);
  std::string suffix;
  for (char c : token.suffix) suffix += Upper(c);
  // For a spelled number the case comes from element and suffix together, so Ddspth gives
  // Twenty-First although the digits themselves have no case.
  std::string written = std::string(token.text) + std::string(token.suffix);
  if (suffix.find("SP") != std::string::npos) {
    bool ordinal = suffix.find("TH") != std::string::npos;
    return ApplyCase(ordinal ? SpellOrdinal(value) : Spell(value), written);
  }
  std::string text = Padded(value, width, token.fm);
  // A plain TH takes its case from the suffix alone: DDth on the 21st gives 21st, DDTH gives 21ST.
  if (suffix == "TH") text += ApplyCase(OrdinalSuffix(value), token.suffix);
  return text;
}

// NumberOutput after out; an element without a suffix, as most are, without a copy.
void AppendNumber(const Token& token, std::int64_t value, int width, std::string& out) {
  if (token.suffix.empty()) {
    AppendPadded(value, width, token.fm, out);
  } else {
    out += NumberOutput(token, value, width);
  }
}

// Centuries run from year 1 to year 100, so 1900 is in the 19th and 1901 in the 20th. BC years
// count the same way on the negative side: -100 gives -1 and -101 gives -2.
int Century(int year) { return year > 0 ? (year + 99) / 100 : -((-year + 99) / 100); }

// Appends one element's text to out. The date must already have passed the check for this
// calendar, since the month indexes the name tables without a test.
void FormatElement(const OracleDate& date, DateCalendar calendar, const Token& token,
                   std::string& out) {
  const int absYear = std::abs(date.year);
  const bool fm = token.fm;
  // Days since 1 January, starting at 0. Going through day numbers also skips the ten dropped days
  // of 1582: 31 December of that year gives 354 in Oracle's calendar. It is a lambda so that only
  // the elements that need it pay for it.
  auto dayOfYear = [&] {
    return DayNumber(date, calendar) - DayNumber({date.year, 1, 1, 0, 0, 0}, calendar);
  };
  switch (token.element) {
    case Element::J:
      AppendNumber(token, DayNumber(date, calendar), 7, out);
      break;
    case Element::Sssss:
      AppendNumber(token, SecondsOfDay(date), 5, out);
      break;
    case Element::Syyyy:
      // The sign has a column of its own: a minus for BC, otherwise a blank that FM removes.
      out += date.year < 0 ? "-" : (fm ? "" : " ");
      AppendNumber(token, absYear, 4, out);
      break;
    case Element::YCommaYyy:
      if (absYear >= 1000 || !fm) {
        out += NumberOutput(token, absYear / 1000, 1) + ",";
        // The last three digits keep their zeros even under FM, or 2005 would come out as 2,5.
        // Under FM a year below 1000 takes the other branch and shows no comma.
        out += Padded(absYear % 1000, 3, false);
      } else {
        AppendNumber(token, absYear % 1000, 3, out);
      }
      break;
    case Element::Yyyy:
    case Element::Rrrr:
      AppendNumber(token, absYear, 4, out);
      break;
    case Element::Yyy:
      AppendNumber(token, absYear % 1000, 3, out);
      break;
    case Element::Yy:
    case Element::Rr:
      AppendNumber(token, absYear % 100, 2, out);
      break;
    case Element::Y:
      AppendNumber(token, absYear % 10, 1, out);
      break;
    case Element::Iyyy:
    case Element::Iyy:
    case Element::Iy:
    case Element::I:
    case Element::Iw: {
      int isoYear = 0;
      int week = 0;
      // The ISO year may differ from the date's own near New Year: 1 January 2000 prints 1999 for
      // IYYY and 52 for IW.
      IsoWeek(date, calendar, isoYear, week);
      isoYear = std::abs(isoYear);
      if (token.element == Element::Iw) AppendNumber(token, week, 2, out);
      if (token.element == Element::Iyyy) AppendNumber(token, isoYear, 4, out);
      if (token.element == Element::Iyy) AppendNumber(token, isoYear % 1000, 3, out);
      if (token.element == Element::Iy) AppendNumber(token, isoYear % 100, 2, out);
      if (token.element == Element::I) AppendNumber(token, isoYear % 10, 1, out);
      break;
    }
    case Element::Month:
      out += PaddedText(ApplyCase(kMonthNames[date.month - 1], token.text), 9, fm);
      break;
    case Element::Mon:
      out += ApplyCase(kMonthNames[date.month - 1].substr(0, 3), token.text);
      break;
    case Element::Mm:
      AppendNumber(token, date.month, 2, out);
      break;
    case Element::Rm:
      out += PaddedText(ApplyCase(kRomanMonths[date.month - 1], token.text), 4, fm);
      break;
    case Element::Ddd:
      AppendNumber(token, dayOfYear() + 1, 3, out);
      break;
    case Element::Dd:
      AppendNumber(token, date.day, 2, out);
      break;
    case Element::Day:
    case Element::Dy:
    case Element::D: {
      // Day numbers divisible by 7 are Mondays, so adding 1 puts Sunday at 0. Day 2451545 gives 6,
      // a Saturday, and D prints it as 7.
      int weekday = static_cast<int>((DayNumber(date, calendar) + 1) % 7);  // 0 is Sunday
      if (token.element == Element::D) {
        AppendNumber(token, weekday + 1, 1, out);
      } else if (token.element == Element::Day) {
        out += PaddedText(ApplyCase(kDayNames[weekday], token.text), 9, fm);
      } else {
        out += ApplyCase(kDayNames[weekday].substr(0, 3), token.text);
      }
      break;
    }
    case Element::Hh24:
      AppendNumber(token, date.hour, 2, out);
      break;
    case Element::Hh12:
    case Element::Hh:
      // Hours 0 and 12 both show as 12; 13 shows as 1.
      AppendNumber(token, date.hour % 12 == 0 ? 12 : date.hour % 12, 2, out);
      break;
    case Element::Mi:
      AppendNumber(token, date.minute, 2, out);
      break;
    case Element::Ss:
      AppendNumber(token, date.second, 2, out);
      break;
    case Element::Meridian:
      out += ApplyCase(date.hour < 12 ? "AM" : "PM", token.text);
      break;
    case Element::MeridianDots:
      out += ApplyCase(date.hour < 12 ? "A.M." : "P.M.", token.text);
      break;
    case Element::Era:
      out += ApplyCase(date.year < 0 ? "BC" : "AD", token.text);
      break;
    case Element::EraDots:
      out += ApplyCase(date.year < 0 ? "B.C." : "A.D.", token.text);
      break;
    case Element::Q:
      // Months 1 to 3 give 1 and months 10 to 12 give 4.
      AppendNumber(token, (date.month + 2) / 3, 1, out);
      break;
    case Element::Ww:
      // These weeks start on 1 January whatever its weekday, unlike IW: 7 January is in week 1, 8
      // January in week 2, and day 365 in week 53.
      AppendNumber(token, dayOfYear() / 7 + 1, 2, out);
      break;
    case Element::W:
      // Weeks of the month start on the 1st, so the 29th to the 31st fall in week 5.
      AppendNumber(token, (date.day - 1) / 7 + 1, 1, out);
      break;
    case Element::Cc:
      AppendNumber(token, std::abs(Century(date.year)), 2, out);
      break;
    case Element::Scc:
      out += date.year < 0 ? "-" : (fm ? "" : " ");
      AppendNumber(token, std::abs(Century(date.year)), 2, out);
      break;
    case Element::Fm:
    case Element::Fx:
      break;
  }
}

// ---- Reading dates ---------------------------------------------------------------------

// What the input gave; every field may be missing.
struct Parsed {
  std::optional<int> year;  // full signed year
  // Kept apart from the year because the era may come before or after it in the model; Assemble
  // joins the two.
  bool bc = false;
  std::optional<int> month;
  std::optional<int> day;
  std::optional<int> dayOfYear;
  // When given, it settles the date alone and Assemble ignores year, month and day.
  std::optional<std::int64_t> julian;
  std::optional<int> hour;  // as read: 0-23, or 1-12 when twelveHour
  bool twelveHour = false;
  // Has an effect only together with twelveHour; beside an HH24 hour it is read and then ignored.
  std::optional<bool> pm;
  std::optional<int> minute;
  std::optional<int> second;
  // When given, it replaces hour, minute and second altogether.
  std::optional<int> secondsOfDay;
};

// These are the elements Read lets the input leave out at its end, because Assemble can take a
// missing time as midnight.
bool IsTimeElement(Element e) {
  switch (e) {
    case Element::Sssss:
    case Element::Hh24:
    case Element::Hh12:
    case Element::Hh:
    case Element::Mi:
    case Element::Ss:
    case Element::Meridian:
    case Element::MeridianDots:
      return true;
    default:
      return false;
  }
}

// A cursor over the input that follows the tokens from left to right. It keeps a reference to
// today and a view of the input, so both must outlive it; ParseDate uses one as a temporary for a
// single Read.
class DateReader {
 public:
  DateReader(std::string_view input, const OracleDate& today) : input_(input), today_(today) {}

  Status Read(const std::vector<Token>& tokens, Parsed& parsed) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Token& token = tokens[i];
      // Blanks before an element are skipped freely unless FX is on. Literals and separators get
      // no such help, as a blank may be the very thing they match.
      if (token.kind == TokenKind::Element && !token.fx) SkipBlanks();
      if (AtEnd()) {
        // Input may stop before the time of day; a missing date part is an error.
        for (std::size_t k = i; k < tokens.size(); ++k) {
          const Token& rest = tokens[k];
          if (rest.kind != TokenKind::Element) continue;
          // With YYYY-MM-DD HH24:MI, the input 2024-01-15 is accepted, while 2024-01 lacks the day
          // and gives 1840. Under FX even a missing time is an error. Separators and literals left
          // over do not matter.
          if (rest.fx || !IsTimeElement(rest.element)) return DateError(1840);
        }
        return Ok();
      }
      Status status = ReadToken(token, parsed);
      if (!status.ok()) return status;
    }
    // Trailing blanks are allowed; anything else left after the last token is an error.
    SkipBlanks();
    if (!AtEnd()) return DateError(1830);
    return Ok();
  }

 private:
  bool AtEnd() const { return pos_ >= input_.size(); }
  std::string_view Rest() const { return input_.substr(pos_); }
  void SkipBlanks() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(input_[pos_]))) ++pos_;
  }

  // Up to width digits (exactly width under FX without FM).
  Status ReadDigits(const Token& token, int width, int& value) {
    // Stopping at width is what lets YYYYMMDD read digits that have no separators. Callers ask for
    // seven digits at most, so the value fits an int.
    int count = 0;
    value = 0;
    while (count < width && !AtEnd() && IsDigit(input_[pos_])) {
      value = value * 10 + (input_[pos_] - '0');
      ++pos_;
      ++count;
    }
    if (count == 0) return DateError(1858);
    // The count is checked only after reading, and a failure here does not put the cursor back;
    // callers give up on the whole input instead of trying again.
    if (token.fx && !token.fm && count != width) return DateError(1862);
    return Ok();
  }

  // The longest name that starts the input, in its full form or its first three letters as
  // allowed; its index, or -1 when none does.
  template <std::size_t N>
  int ReadName(const std::array<std::string_view, N>& names, bool full, bool abbreviated) {
    // A form that is not allowed is passed as an empty view, and since a match must be longer than
    // the best so far, starting from 0, it is never chosen.
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < N; ++i) {
      for (std::string_view form : {full ? names[i] : std::string_view{},
                                    abbreviated ? names[i].substr(0, 3) : std::string_view{}}) {
        // Longer matches replace shorter ones, so VIII is read as month 8 and not as V with III
        // left over, and MARCH is taken whole rather than as MAR.
        if (form.size() > bestLength && StartsWithNoCase(Rest(), form)) {
          best = static_cast<int>(i);
          bestLength = form.size();
        }
      }
    }
    if (best >= 0) pos_ += bestLength;
    return best;
  }

  // The two flags say which forms are allowed: under FX, MONTH wants the full name and MON the
  // short one, otherwise either will do.
  Status ReadMonthName(bool full, bool abbreviated, Parsed& parsed) {
    int month = ReadName(kMonthNames, full, abbreviated);
    if (month < 0) return DateError(1843);
    parsed.month = month + 1;
    return Ok();
  }

  Status ReadSuffix(const Token& token) {
    if (token.suffix.empty()) return Ok();
    // TH is the only suffix that can be read. Spelled numbers, in any of the SP forms, are for
    // output and give 1820.
    if (!StartsWithNoCase(token.suffix, "TH") || token.suffix.size() != 2) {
      return DateError(1820);
    }
    for (std::string_view ordinal : {"ST", "ND", "RD", "TH"}) {
      // The ending is optional and is not compared with the number: any of the four is accepted
      // after any value.
      if (StartsWithNoCase(Rest(), ordinal)) {
        pos_ += 2;
        break;
      }
    }
    return Ok();
  }

  // A year of fewer digits than four takes the leading digits of the current year.
  int CompleteYear(int value, int digits) const {
    // With 2024 as today's year, one digit 5 gives 2025, two digits 31 give 2031, and three digits
    // 987 give 2987.
    int scale = digits == 1 ? 10 : digits == 2 ? 100 : 1000;
    return std::abs(today_.year) / scale * scale + value;
  }

  // RR: a two-digit year lands in the century that keeps it within 50 years of today.
  int RoundYear(int value) const {
    // With 2024 as today's year, 49 gives 2049 and 50 gives 1950. With 2060, 10 gives 2110 and 99
    // gives 2099.
    int current = std::abs(today_.year);
    int century = current / 100 * 100;
    if (value < 50 && current % 100 >= 50) return century + 100 + value;
    if (value >= 50 && current % 100 < 50) return century - 100 + value;
    return century + value;
  }

  // Signed years and years with a comma are read and finished in the first switch. The others
  // share one read, and the number of digits found then decides how the year is completed.
  Status ReadYear(const Token& token, Parsed& parsed) {
    int value = 0;
    std::size_t start = pos_;
    switch (token.element) {
      case Element::Syyyy: {
        bool negative = !AtEnd() && input_[pos_] == '-';
        // The sign is consumed here, as ReadDigits accepts digits only. Without a sign the year is
        // positive.
        if (!AtEnd() && (input_[pos_] == '-' || input_[pos_] == '+')) ++pos_;
        Status status = ReadDigits(token, 4, value);
        if (!status.ok()) return status;
        parsed.year = negative ? -value : value;
        return Ok();
      }
      case Element::YCommaYyy: {
        Status status = ReadDigits(token, 1, value);
        if (!status.ok()) return status;
        // The comma may be missing, so 2024 reads the same as 2,024.
        if (!AtEnd() && input_[pos_] == ',') ++pos_;
        int rest = 0;
        status = ReadDigits(token, 3, rest);
        if (!status.ok()) return status;
        parsed.year = value * 1000 + rest;
        return Ok();
      }
      default:
        break;
    }
    // Outside FX, YY and RR accept up to four digits, so 2024 under YY is taken as that year with
    // no century added. Under FX they stop at two.
    const bool fourAllowed =
        !token.fx || token.element == Element::Yyyy || token.element == Element::Rrrr;
    int width = 4;
    if (token.element == Element::Yyy) width = 3;
    if (token.element == Element::Yy || token.element == Element::Rr) width = fourAllowed ? 4 : 2;
    if (token.element == Element::Y) width = 1;
    Status status = ReadDigits(token, width, value);
    if (!status.ok()) return status;
    int digits = static_cast<int>(pos_ - start);
    switch (token.element) {
      case Element::Yyy:
      case Element::Y:
        parsed.year = CompleteYear(value, digits);
        break;
      case Element::Yy:
        // The scale is fixed at two digits, so a single 5 under YY means 2005 with today in 2024,
        // where Y would make it 2025.
        parsed.year = digits <= 2 ? CompleteYear(value, 2) : value;
        break;
      case Element::Rr:
      case Element::Rrrr:
        parsed.year = digits <= 2 ? RoundYear(value) : value;
        break;
      default:
        // YYYY takes the number as written: 24 is the year 24, not 2024.
        parsed.year = value;
        break;
    }
    return Ok();
  }

  // Reads one element and tests its own range, so that each gets its own error number. Whether the
  // parts fit together, such as a 30 February, is left to Assemble, when all of them are known.
  Status ReadElement(const Token& token, Parsed& parsed) {
    int value = 0;
    Status status;
    switch (token.element) {
      case Element::J:
        status = ReadDigits(token, 7, value);
        // The upper bound matters because seven digits can reach 9999999, and FromJulianDay would
        // quietly clamp such a number to the last date.
        if (status.ok() && (value < 1 || value > kLastJulianDay)) return DateError(1854);
        if (status.ok()) parsed.julian = value;
        return status;
      case Element::Sssss:
        status = ReadDigits(token, 5, value);
        if (status.ok() && value > 86399) return DateError(1853);
        if (status.ok()) parsed.secondsOfDay = value;
        return status;
      case Element::Syyyy:
      case Element::YCommaYyy:
      case Element::Yyyy:
      case Element::Yyy:
      case Element::Yy:
      case Element::Y:
      case Element::Rrrr:
      case Element::Rr:
        return ReadYear(token, parsed);
      case Element::Month:
        return ReadMonthName(true, !token.fx, parsed);
      case Element::Mon:
        return ReadMonthName(!token.fx, true, parsed);
      case Element::Mm:
        if (!token.fx && !AtEnd() && IsAlpha(input_[pos_])) {
          // A month name is accepted where a number was expected, but a word that is no month is
          // reported as a missing number, 1858, not as a bad month.
          return ReadMonthName(true, true, parsed).ok() ? Ok() : DateError(1858);
        }
        status = ReadDigits(token, 2, value);
        if (status.ok() && (value < 1 || value > 12)) return DateError(1843);
        if (status.ok()) parsed.month = value;
        return status;
      case Element::Rm: {
        int month = ReadName(kRomanMonths, true, false);
        if (month < 0) return DateError(1843);
        parsed.month = month + 1;
        return Ok();
      }
      case Element::Ddd:
        status = ReadDigits(token, 3, value);
        // 366 is let through for every year here, as the year may not have been read yet; Assemble
        // compares it with the real length.
        if (status.ok() && (value < 1 || value > 366)) return DateError(1848);
        if (status.ok()) parsed.dayOfYear = value;
        return status;
      case Element::Dd:
        status = ReadDigits(token, 2, value);
        if (status.ok() && (value < 1 || value > 31)) return DateError(1847);
        if (status.ok()) parsed.day = value;
        return status;
      case Element::D:
        status = ReadDigits(token, 1, value);
        // Like DAY and DY below, the weekday is checked for form and then dropped: it is not
        // compared with the date.
        if (status.ok() && (value < 1 || value > 7)) return DateError(1846);
        return status;
      case Element::Day:
      case Element::Dy:
        if (ReadName(kDayNames, token.element == Element::Day || !token.fx,
                     token.element == Element::Dy || !token.fx) < 0) {
          return DateError(1846);
        }
        return Ok();
      case Element::Hh24:
        status = ReadDigits(token, 2, value);
        if (status.ok() && value > 23) return DateError(1850);
        if (status.ok()) parsed.hour = value;
        return status;
      case Element::Hh12:
      case Element::Hh:
        status = ReadDigits(token, 2, value);
        if (status.ok() && (value < 1 || value > 12)) return DateError(1849);
        if (status.ok()) {
          parsed.hour = value;
          parsed.twelveHour = true;
        }
        return status;
      case Element::Mi:
        status = ReadDigits(token, 2, value);
        if (status.ok() && value > 59) return DateError(1851);
        if (status.ok()) parsed.minute = value;
        return status;
      case Element::Ss:
        status = ReadDigits(token, 2, value);
        if (status.ok() && value > 59) return DateError(1852);
        if (status.ok()) parsed.second = value;
        return status;
      case Element::Meridian:
      case Element::MeridianDots:
        for (std::string_view form : {"A.M.", "P.M.", "AM", "PM"}) {
          if (StartsWithNoCase(Rest(), form)) {
            // The first letter is enough to tell the forms apart, and dots are optional whichever
            // way the model is written.
            parsed.pm = Upper(form[0]) == 'P';
            pos_ += form.size();
            return Ok();
          }
        }
        return DateError(1855);
      case Element::Era:
      case Element::EraDots:
        for (std::string_view form : {"A.D.", "B.C.", "AD", "BC"}) {
          if (StartsWithNoCase(Rest(), form)) {
            parsed.bc = Upper(form[0]) == 'B';
            pos_ += form.size();
            return Ok();
          }
        }
        return DateError(1856);
      case Element::Iyyy:
      case Element::Iyy:
      case Element::Iy:
      case Element::I:
      case Element::Iw:
      case Element::Q:
      case Element::Ww:
      case Element::W:
      case Element::Cc:
      case Element::Scc:
        // These elements can be printed but do not fix a date, so a model that holds one is
        // refused for reading.
        return DateError(1820);
      case Element::Fm:
      case Element::Fx:
        return Ok();
    }
    return Ok();
  }

  // Read calls this only when input remains, which is why the separator case may look at the
  // current character without testing for the end.
  Status ReadToken(const Token& token, Parsed& parsed) {
    switch (token.kind) {
      case TokenKind::Punctuation:
        // Any separator stands for any other, and one may be left out.
        if (token.fx) {
          // Under FX the separator must be the same character as in the model.
          if (input_[pos_] != token.text[0]) return DateError(1861);
          ++pos_;
        } else if (!IsAlnum(input_[pos_])) {
          ++pos_;
        }
        return Ok();
      case TokenKind::Literal:
        // Quoted text must be there, though its case does not matter.
        if (!StartsWithNoCase(Rest(), token.text)) return DateError(1861);
        pos_ += token.text.size();
        return Ok();
      case TokenKind::Element: {
        Status status = ReadElement(token, parsed);
        if (!status.ok()) return status;
        return ReadSuffix(token);
      }
    }
    return Ok();
  }

  std::string_view input_;
  const OracleDate& today_;
  std::size_t pos_ = 0;
};

// Fills the gaps and checks the result. A Julian day wins over a day of the year, which wins over
// month and day. A missing year or month comes from today, but a missing day is 1. The caller's
// date is written only on success.
Status Assemble(const Parsed& parsed, const OracleDate& today, OracleDate& date) {
  OracleDate result;
  if (parsed.julian) {
    result = FromJulianDay(*parsed.julian);
    // Day numbers run through the year 0 of Oracle's arithmetic, which no date may hold, so a
    // Julian day can land there.
    if (result.year == 0) return DateError(1841);  // Oracle's year 0
  } else {
    int year = parsed.year.value_or(today.year);
    // A year that already has a minus sign stays as it is when BC is given too.
    if (parsed.bc && year > 0) year = -year;
    if (year < kMinYear || year > kMaxYear || year == 0) return DateError(1841);
    result.year = year;
    if (parsed.dayOfYear) {
      // 1582 lost ten days. Day 277 of that year is 4 October and day 278 is 15 October, which the
      // step through Julian days yields by itself.
      const int daysInYear = year == 1582 ? 355 : IsLeapYear(year) ? 366 : 365;
      if (*parsed.dayOfYear > daysInYear) return DateError(1848);
      std::int64_t first = JulianDay({year, 1, 1, 0, 0, 0});
      result = FromJulianDay(first + *parsed.dayOfYear - 1);
    } else {
      result.month = parsed.month.value_or(today.month);
      result.day = parsed.day.value_or(1);
    }
  }
  if (parsed.secondsOfDay) {
    // 45296 seconds give 12 hours, 34 minutes and 56 seconds.
    result.hour = *parsed.secondsOfDay / 3600;
    result.minute = *parsed.secondsOfDay / 60 % 60;
    result.second = *parsed.secondsOfDay % 60;
  } else {
    int hour = parsed.hour.value_or(0);
    // The remainder turns 12 into 0 before the afternoon's 12 is added, so 12 AM is hour 0 and 12
    // PM is hour 12. Without AM or PM the hour stays as read.
    if (parsed.twelveHour && parsed.pm) hour = hour % 12 + (*parsed.pm ? 12 : 0);
    result.hour = hour;
    result.minute = parsed.minute.value_or(0);
    result.second = parsed.second.value_or(0);
  }
  // Catches what the single elements could not, such as 31 April or a dropped day of October 1582.
  if (int problem = DateProblem(result); problem != 0) return DateError(problem);
  date = result;
  return Ok();
}

}  // namespace

bool IsValidDate(const OracleDate& date, DateCalendar calendar) {
  return calendar == DateCalendar::Gregorian ? GregorianDateProblem(date) == 0
                                             : DateProblem(date) == 0;
}

// Counts years from March, so that the leap day comes last: a is 1 for January and February, which
// then belong to the year before. (153 * m + 2) / 5 is the number of days before month m, giving
// 0, 31 and 61 for March, April and May. For 1 January 2000, a = 1, y = 6799, m = 10, and the
// result is 2451545.
std::int64_t JulianDay(const OracleDate& date) {
  const std::int64_t a = (14 - date.month) / 12;
  // Adding 4800 keeps y positive for every valid year, so the integer divisions below round down
  // as the formula needs.
  const std::int64_t y = date.year + 4800 - a;
  const std::int64_t m = date.month + 12 * a - 3;
  const std::int64_t days = date.day + (153 * m + 2) / 5 + 365 * y + y / 4;
  if (IsGregorian(date.year, date.month, date.day)) return days - y / 100 + y / 400 - 32045;
  // January and February of -4712, which is a common year here (see IsLeapYear).
  const std::int64_t shift = date.year == kMinYear && date.month <= 2 ? 1 : 0;
  return days - 32083 + shift;
}

OracleDate FromJulianDay(std::int64_t julianDay) {
  // Numbers out of range are clamped, not reported; callers that must refuse them check first, as
  // ReadElement does for J.
  julianDay = std::clamp<std::int64_t>(julianDay, 1, kLastJulianDay);
  std::int64_t c = 0;
  std::int64_t centuries = 0;
  if (julianDay >= kFirstGregorianDay) {
    const std::int64_t a = julianDay + 32044;
    // 146097 is the number of days in 400 Gregorian years. Taking whole centuries out leaves c as
    // days within a stretch where every fourth year is leap, so both branches can share the steps
    // below.
    centuries = (4 * a + 3) / 146097;
    c = a - 146097 * centuries / 4;
  } else {
    // Before 1 March -4712 the day numbers run one ahead of the astronomers' count.
    c = (julianDay < 60 ? julianDay - 1 : julianDay) + 32082;
  }
  // 1461 days make four years and 153 days make five months counted from March. For day 2451545, c
  // is 36465, d is 99, e is 306 and m is 10, which gives 1 January 2000.
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  OracleDate date;
  date.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  // m / 10 is 1 only for January and February; it brings the month back to 1 or 2 here and moves
  // the year on by one below.
  date.month = static_cast<int>(m + 3 - 12 * (m / 10));
  date.year = static_cast<int>(100 * centuries + d - 4800 + m / 10);
  return date;
}

// The same March-based count as JulianDay, with the century rule applied to all years and no gap
// in 1582. The two agree from 15 October 1582 on.
std::int64_t GregorianJulianDay(const OracleDate& date) {
  const std::int64_t year = date.year < 0 ? date.year + 1 : date.year;  // 1 BC is year 0
  const std::int64_t a = (14 - date.month) / 12;
  const std::int64_t y = year + 4800 - a;
  const std::int64_t m = date.month + 12 * a - 3;
  return date.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

OracleDate FromGregorianJulianDay(std::int64_t julianDay) {
  // 64 bits are needed below: four times the last day number does not fit in 32.
  julianDay = std::clamp<std::int64_t>(julianDay, 0, kLastGregorianDay);
  const std::int64_t a = julianDay + 32044;
  const std::int64_t b = (4 * a + 3) / 146097;
  const std::int64_t c = a - 146097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  OracleDate date;
  date.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  date.month = static_cast<int>(m + 3 - 12 * (m / 10));
  const auto year = static_cast<int>(100 * b + d - 4800 + m / 10);
  // Undoes the shift made in GregorianJulianDay: the count's year 0 is -1 in a date, and its -4713
  // is -4714.
  date.year = year <= 0 ? year - 1 : year;
  return date;
}

// Writes the text ParseStorageText reads, with a leading minus for BC, as in -0044-03-15 00:00:00.
// The buffer has room for six ints of full length with their separators.
std::string StorageText(const OracleDate& date) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s%04d-%02d-%02d %02d:%02d:%02d", date.year < 0 ? "-" : "",
                std::abs(date.year), date.month, date.day, date.hour, date.minute, date.second);
  return buffer;
}

// The stored form of a date of our era, "YYYY-MM-DD HH:MM:SS", as nearly every row holds it;
// false for anything else, which the general reading below then judges.
bool ReadCommonStorageText(std::string_view text, OracleDate& date) {
  // The exact length makes every index below valid. A BC date is one character longer because of
  // its sign and so falls through to the general reading.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return false;
  }
  bool digits = true;
  auto digit = [&](int i) {
    // The subtraction is unsigned, so characters below '0' wrap to huge values and a single
    // comparison rejects both sides.
    auto value = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
    digits = digits && value <= 9;
    return static_cast<int>(value);
  };
  auto two = [&](int i) { return digit(i) * 10 + digit(i + 1); };
  // The fields are filled even when the answer turns out to be false, so the caller must pass a
  // scratch date, as ParseStorageText does.
  date.year = two(0) * 100 + two(2);
  date.month = two(5);
  date.day = two(8);
  date.hour = two(11);
  date.minute = two(14);
  date.second = two(17);
  return digits;
}

// Tries the common form first and falls back to a field-by-field reading, which also takes BC
// dates and dates without a time and finds the right error number for bad text. The caller's date
// changes only on success.
Status ParseStorageText(std::string_view text, OracleDate& date) {
  if (OracleDate common; ReadCommonStorageText(text, common)) {
    if (int invalid = DateProblem(common); invalid != 0) return DateError(invalid);
    date = common;
    return Ok();
  }
  std::size_t pos = 0;
  // Reads exactly width digits, then the separator (none after the last field).
  auto field = [&](int width, char separator, int& value) -> int {
    // Answers with an Oracle number, 0 for success: 1840 when the text ends early, 1858 for a
    // character that is no digit, 1861 for a wrong separator.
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
  // The time may be missing as a whole, but once anything follows the day, all three of its fields
  // must be there.
  if (problem == 0 && pos < text.size()) {
    if (text[pos++] != ' ') return DateError(1861);
    problem = field(2, ':', result.hour);
    if (problem == 0) problem = field(2, ':', result.minute);
    if (problem == 0) problem = field(2, 0, result.second);
    if (problem == 0 && pos < text.size()) problem = 1830;
  }
  if (problem != 0) return DateError(problem);
  // Applied after reading, so the check below sees the signed year and its rules for BC years
  // hold.
  if (bc) result.year = -result.year;
  if (int invalid = DateProblem(result); invalid != 0) return DateError(invalid);
  date = result;
  return Ok();
}

// A model of FixedWidth elements and literal text: written straight into one buffer, as the
// format of every row of an export is, without the general formatter's appends.
void FormatFixed(const OracleDate& date, DateCalendar calendar, const TokenizedFormat& tokenized,
                 std::string& text) {
  // Has no bounds check of its own: FormatDate comes here only when fixedSize is at most 64, and
  // the widths written below add up to exactly that size.
  char buffer[64];
  char* next = buffer;
  for (const Token& token : tokenized.tokens) {
    if (token.kind != TokenKind::Element) {
      std::memcpy(next, token.text.data(), token.text.size());
      next += token.text.size();
      continue;
    }
    std::int64_t value = 0;
    switch (token.element) {
      case Element::J:
        value = DayNumber(date, calendar);
        break;
      case Element::Sssss:
        value = SecondsOfDay(date);
        break;
      case Element::Yyyy:
        value = std::abs(date.year);
        break;
      case Element::Mm:
        value = date.month;
        break;
      case Element::Dd:
        value = date.day;
        break;
      case Element::Hh24:
        value = date.hour;
        break;
      case Element::Mi:
        value = date.minute;
        break;
      case Element::Ss:
        value = date.second;
        break;
      default:
        break;
    }
    // Every value here is below 10^7, which unsigned 32-bit digits make cheap.
    auto rest = static_cast<std::uint32_t>(value);
    int width = token.fixedWidth;
    // Writes from the last digit to the first and keeps going once the value is used up, which
    // supplies the leading zeros: month 7 at width 2 writes 7, then 0.
    for (char* digit = next + width - 1; digit >= next; --digit) {
      *digit = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    next += width;
  }
  text.assign(buffer, static_cast<std::size_t>(next - buffer));
}

// The model is checked before the date, so a bad model is reported even when the date is invalid
// too. On failure text keeps its old content.
Status FormatDate(const OracleDate& date, std::string_view format, std::string& text,
                  DateCalendar calendar) {
  const TokenizedFormat* tokenized = nullptr;
  Status status = TokensOf(format, tokenized);
  if (!status.ok()) return status;
  const int problem =
      calendar == DateCalendar::Gregorian ? GregorianDateProblem(date) : DateProblem(date);
  if (problem != 0) return DateError(problem);
  // the fixed widths hold the years of Oracle's range, whose J has seven digits
  if (tokenized->fixedSize > 0 && tokenized->fixedSize <= 64 && date.year <= kMaxYear) {
    // The short way gives the same text as the loop below for such models, so a change to how one
    // of these elements is printed must be made in FormatElement as well.
    FormatFixed(date, calendar, *tokenized, text);
    return Ok();
  }
  // Built apart from text and moved into it at the end.
  std::string out;
  for (const Token& token : tokenized->tokens) {
    if (token.kind != TokenKind::Element) {
      out += token.text;
      continue;
    }
    FormatElement(date, calendar, token, out);
  }
  text = std::move(out);
  return Ok();
}

// Reads by the model into a Parsed, then lets Assemble complete and check it in Oracle's calendar.
// today supplies the missing year or month and the century of short years. When a step fails its
// error is returned and date stays as it was.
Status ParseDate(std::string_view text, std::string_view format, const OracleDate& today,
                 OracleDate& date) {
  const TokenizedFormat* tokenized = nullptr;
  Status status = TokensOf(format, tokenized);
  if (!status.ok()) return status;
  Parsed parsed;
  status = DateReader(text, today).Read(tokenized->tokens, parsed);
  if (!status.ok()) return status;
  return Assemble(parsed, today, date);
}

}  // namespace oci
