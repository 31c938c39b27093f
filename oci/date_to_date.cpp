/*
 * Turns date text into an OracleDate by walking a tokenized format and the input side by side. The
 * reader moves one position through the text and records what each format element yields in a
 * Parsed, without deciding yet what the parts mean together. Assembly comes after the whole format
 * is read, because parts such as an era or a meridian marker may stand before or after the number
 * they change. It picks between competing parts, fills gaps from today's date and checks the
 * result. The first error ends the work, and the caller's date is written only on success.
 */
#include "oci/date_format.h"

#include "oci/date_model.h"

#include <cstdlib>
#include <optional>

namespace oci {

using namespace dates;

namespace {

// What the input gave; every field may be missing.
struct Parsed {
  std::optional<int> year;  // full signed year
  // Kept apart from year because the marker may be read before the year; Assemble joins the two.
  bool bc = false;
  std::optional<int> month;
  std::optional<int> day;
  std::optional<int> dayOfYear;
  std::optional<std::int64_t> julian;
  std::optional<int> hour;  // as read: 0-23, or 1-12 when twelveHour
  bool twelveHour = false;
  // Empty when no marker was read, which Assemble treats differently from AM.
  std::optional<bool> pm;
  std::optional<int> minute;
  std::optional<int> second;
  std::optional<int> secondsOfDay;
};

class DateReader {
 public:
  DateReader(std::string_view input, const OracleDate& today) : input_(input), today_(today) {}

  Status Read(const std::vector<Token>& tokens, Parsed& parsed) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Token& token = tokens[i];
      // Blanks are skipped only before elements. Under FX a blank in the input has to be matched
      // by the format.
      if (token.kind == TokenKind::Element && !token.fx) SkipBlanks();
      // Tested before each token, so ReadToken always starts with at least one character left and
      // its punctuation case may index input_[pos_] directly.
      if (AtEnd()) {
        // Input may stop before the time of day; a missing date part is an error.
        for (std::size_t k = i; k < tokens.size(); ++k) {
          const Token& rest = tokens[k];
          if (rest.kind != TokenKind::Element) continue;
          // With "YYYY-MM-DD HH24:MI", the input "2024-03-15" ends here without error because only
          // time elements remain; "2024-03" fails as the day is still due. Under FX even a missing
          // time element is an error.
          if (rest.fx || !rest.info->time) return DateError(1840);
        }
        return Ok();
      }
      Status status = ReadToken(token, parsed);
      if (!status.ok()) return status;
    }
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
    int count = 0;
    value = 0;
    // Stopping at width lets fields touch: "20240315" under YYYYMMDD gives 2024, then 03, then 15.
    while (count < width && !AtEnd() && IsDigit(input_[pos_])) {
      value = value * 10 + (input_[pos_] - '0');
      ++pos_;
      ++count;
    }
    if (count == 0) return DateError(1858);
    if (token.fx && !token.fm && count != width) return DateError(1862);
    return Ok();
  }

  // The longest name that starts the input, in its full form or its first three letters as
  // allowed; its index, or -1 when none does.
  template <std::size_t N>
  int ReadName(const std::array<std::string_view, N>& names, bool full, bool abbreviated) {
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < N; ++i) {
      for (std::string_view form : {full ? names[i] : std::string_view{},
                                    abbreviated ? names[i].substr(0, 3) : std::string_view{}}) {
        // The strict comparison with a starting length of 0 passes over a form that is switched
        // off, since that one is empty. It also makes the longer match win: for "MARCH" with both
        // forms allowed, all five letters are consumed, not just "MAR".
        if (form.size() > bestLength && StartsWithNoCase(Rest(), form)) {
          best = static_cast<int>(i);
          bestLength = form.size();
        }
      }
    }
    if (best >= 0) pos_ += bestLength;
    return best;
  }

  Status ReadMonthName(bool full, bool abbreviated, Parsed& parsed) {
    int month = ReadName(kMonthNames, full, abbreviated);
    if (month < 0) return DateError(1843);
    parsed.month = month + 1;
    return Ok();
  }

  Status ReadSuffix(const Token& token) {
    if (token.suffix.empty()) return Ok();
    // TH is the one suffix accepted in the format. The input may then carry any of the four
    // ordinals after the value, whether or not it suits the number, or none.
    if (!StartsWithNoCase(token.suffix, "TH") || token.suffix.size() != 2) {
      return DateError(1820);
    }
    for (std::string_view ordinal : {"ST", "ND", "RD", "TH"}) {
      if (StartsWithNoCase(Rest(), ordinal)) {
        pos_ += 2;
        break;
      }
    }
    return Ok();
  }

  // A year of fewer digits than four takes the leading digits of the current year.
  int CompleteYear(int value, int digits) const {
    // With today in 2024, one digit 7 gives 2027 and three digits 987 give 2987. The absolute
    // value keeps the result positive when today is BC; the sign is left to Assemble.
    int scale = digits == 1 ? 10 : digits == 2 ? 100 : 1000;
    return std::abs(today_.year) / scale * scale + value;
  }

  // RR: a two-digit year lands in the century that keeps it within 50 years of today.
  int RoundYear(int value) const {
    int current = std::abs(today_.year);
    int century = current / 100 * 100;
    // The halves of the century decide. With today in 2024, 49 gives 2049 and 50 gives 1950; with
    // today in 2075, 10 gives 2110 and 60 gives 2060.
    if (value < 50 && current % 100 >= 50) return century + 100 + value;
    if (value >= 50 && current % 100 < 50) return century - 100 + value;
    return century + value;
  }

  Status ReadYear(const Token& token, Parsed& parsed) {
    int value = 0;
    std::size_t start = pos_;
    switch (token.element()) {
      case Element::Syyyy: {
        bool negative = !AtEnd() && input_[pos_] == '-';
        // The sign is taken before the digits are counted, so it does not use up any of the four
        // places.
        if (!AtEnd() && (input_[pos_] == '-' || input_[pos_] == '+')) ++pos_;
        Status status = ReadDigits(token, 4, value);
        if (!status.ok()) return status;
        parsed.year = negative ? -value : value;
        return Ok();
      }
      case Element::YCommaYyy: {
        Status status = ReadDigits(token, 1, value);
        if (!status.ok()) return status;
        // The comma may be left out: "2,024" and "2024" both give 2 * 1000 + 24.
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
    const bool fourAllowed =
        !token.fx || token.element() == Element::Yyyy || token.element() == Element::Rrrr;
    const bool twoDigits = token.element() == Element::Yy || token.element() == Element::Rr;
    // Without FX, YY and RR take up to four digits, so "1999" is read whole instead of leaving
    // "99" for the next token.
    const int width = twoDigits && fourAllowed ? 4 : token.info->width;
    Status status = ReadDigits(token, width, value);
    if (!status.ok()) return status;
    // Counts characters, leading zeros included: under RR "24" is placed in a century, while
    // "0024" has four digits and stays year 24.
    int digits = static_cast<int>(pos_ - start);
    switch (token.element()) {
      case Element::Yyy:
      case Element::Y:
        parsed.year = CompleteYear(value, digits);
        break;
      case Element::Yy:
        // The scale is fixed at 100 even for one digit: with today in 2024, "5" gives 2005 here
        // but 2025 under Y.
        parsed.year = digits <= 2 ? CompleteYear(value, 2) : value;
        break;
      case Element::Rr:
      case Element::Rrrr:
        parsed.year = digits <= 2 ? RoundYear(value) : value;
        break;
      default:
        parsed.year = value;
        break;
    }
    return Ok();
  }

  // AM/PM or AD/BC, with dots or without: the first letter of the one that starts the input,
  // 0 when none does.
  char ReadMarker(const std::array<std::string_view, 4>& forms) {
    // A failed match leaves the position alone. The letter A stands for both AM and AD, so callers
    // test for P or B.
    for (std::string_view form : forms) {
      if (StartsWithNoCase(Rest(), form)) {
        pos_ += form.size();
        return Upper(form[0]);
      }
    }
    return 0;
  }

  // Values arrive already range-checked. When two elements set the same field the later one wins,
  // and a field without a case here is dropped after being read.
  static void Store(DateField field, int value, Parsed& parsed) {
    switch (field) {
      case DateField::Month:
        parsed.month = value;
        break;
      case DateField::Day:
        parsed.day = value;
        break;
      case DateField::DayOfYear:
        parsed.dayOfYear = value;
        break;
      case DateField::Julian:
        parsed.julian = value;
        break;
      case DateField::TwelveHour:
        parsed.twelveHour = true;
        parsed.hour = value;
        break;
      case DateField::Hour:
        parsed.hour = value;
        break;
      case DateField::Minute:
        parsed.minute = value;
        break;
      case DateField::Second:
        parsed.second = value;
        break;
      case DateField::SecondsOfDay:
        parsed.secondsOfDay = value;
        break;
      default:
        break;
    }
  }

  Status ReadElement(const Token& token, Parsed& parsed) {
    const ElementInfo& info = *token.info;
    // What an element sets is looked at first, then the element itself; whatever neither switch
    // handles is a plain number, read and range-checked at the end.
    switch (info.sets) {
      case DateField::Year:
        return ReadYear(token, parsed);
      case DateField::Refused:
        return DateError(1820);
      case DateField::Mode:
        return Ok();
      case DateField::Meridian: {
        const char marker = ReadMarker({"A.M.", "P.M.", "AM", "PM"});
        if (marker == 0) return DateError(1855);
        parsed.pm = marker == 'P';
        return Ok();
      }
      case DateField::Era: {
        const char marker = ReadMarker({"A.D.", "B.C.", "AD", "BC"});
        if (marker == 0) return DateError(1856);
        parsed.bc = marker == 'B';
        return Ok();
      }
      default:
        break;
    }
    switch (info.element) {
      case Element::Month:
        // FX holds MONTH to the full name and MON to three letters; without it either form serves
        // for both.
        return ReadMonthName(true, !token.fx, parsed);
      case Element::Mon:
        return ReadMonthName(!token.fx, true, parsed);
      case Element::Mm:
        if (!token.fx && !AtEnd() && IsAlpha(input_[pos_])) {
          // Without FX, MM also takes a month name. A failure is reported as 1858, the same error
          // ReadDigits gives when no digit is found.
          return ReadMonthName(true, true, parsed).ok() ? Ok() : DateError(1858);
        }
        break;
      case Element::Rm: {
        int month = ReadName(kRomanMonths, true, false);
        if (month < 0) return DateError(1843);
        parsed.month = month + 1;
        return Ok();
      }
      case Element::Day:
      case Element::Dy:
        // The name is matched only to move past it; nothing about the weekday goes into parsed.
        if (ReadName(kDayNames, info.element == Element::Day || !token.fx,
                     info.element == Element::Dy || !token.fx) < 0) {
          return DateError(1846);
        }
        return Ok();
      default:
        break;
    }
    int value = 0;
    Status status = ReadDigits(token, info.width, value);
    if (!status.ok()) return status;
    if (value < info.least || value > info.most) return DateError(info.outOfRange);
    Store(info.sets, value, parsed);
    return Ok();
  }

  Status ReadToken(const Token& token, Parsed& parsed) {
    switch (token.kind) {
      case TokenKind::Punctuation:
        // Any separator stands for any other, and one may be left out.
        if (token.fx) {
          if (input_[pos_] != token.text[0]) return DateError(1861);
          ++pos_;
        } else if (!IsAlnum(input_[pos_])) {
          // An alphanumeric character stays for the next element, so "20240315" is accepted under
          // YYYY-MM-DD.
          ++pos_;
        }
        return Ok();
      case TokenKind::Literal:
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
  // Held by reference, so the caller's date must outlive the reader.
  const OracleDate& today_;
  std::size_t pos_ = 0;
};

Status Assemble(const Parsed& parsed, const OracleDate& today, OracleDate& date) {
  OracleDate result;
  // A Julian day overrides year, month and day; further down, a day of the year overrides month
  // and day.
  if (parsed.julian) {
    result = FromJulianDay(*parsed.julian);
    if (result.year == 0) return DateError(1841);  // Oracle's year 0
  } else {
    int year = parsed.year.value_or(today.year);
    // Only a positive year is flipped, so one already signed negative keeps its value when BC is
    // also given.
    if (parsed.bc && year > 0) year = -year;
    if (year < kMinYear || year > kMaxYear || year == 0) return DateError(1841);
    result.year = year;
    if (parsed.dayOfYear) {
      // 1582 lost ten days in October at the change to the Gregorian calendar, hence 355.
      const int daysInYear = year == 1582 ? 355 : IsLeapYear(year) ? 366 : 365;
      if (*parsed.dayOfYear > daysInYear) return DateError(1848);
      std::int64_t first = JulianDay({year, 1, 1, 0, 0, 0});
      // Day 60 of 2024 is 59 days after 1 January, which is 29 February.
      result = FromJulianDay(first + *parsed.dayOfYear - 1);
    } else {
      // The month defaults to today's but the day to 1: "14:30" under HH24:MI, read on 15 March
      // 2024, gives 1 March 2024 at 14:30.
      result.month = parsed.month.value_or(today.month);
      result.day = parsed.day.value_or(1);
    }
  }
  // The time is set after the date because FromJulianDay replaces the whole of result. Seconds of
  // the day override hour, minute and second: 45296 gives 12:34:56.
  if (parsed.secondsOfDay) {
    result.hour = *parsed.secondsOfDay / 3600;
    result.minute = *parsed.secondsOfDay / 60 % 60;
    result.second = *parsed.secondsOfDay % 60;
  } else {
    int hour = parsed.hour.value_or(0);
    // The remainder turns 12 AM into 0 and keeps 12 PM at 12, while 3 PM becomes 15. Without a
    // marker the hour stays as read.
    if (parsed.twelveHour && parsed.pm) hour = hour % 12 + (*parsed.pm ? 12 : 0);
    result.hour = hour;
    result.minute = parsed.minute.value_or(0);
    result.second = parsed.second.value_or(0);
  }
  // Elements were range-checked one by one; here the assembled date is judged as a whole, and a
  // nonzero result is the error number to return.
  if (int problem = DateProblem(result); problem != 0) return DateError(problem);
  date = result;
  return Ok();
}

}  // namespace

// Today serves twice: the reader completes short years from it, and Assemble takes a missing year
// or month from it.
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
