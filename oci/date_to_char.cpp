#include "oci/date_format.h"

#include "oci/date_model.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace oci {

using namespace dates;

namespace {

std::string SpellBelowThousand(int n) {
  static constexpr std::array<std::string_view, 20> kOnes{
      "ZERO",     "ONE",     "TWO",     "THREE",     "FOUR",     "FIVE",    "SIX",
      "SEVEN",    "EIGHT",   "NINE",    "TEN",       "ELEVEN",   "TWELVE",  "THIRTEEN",
      "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
  static constexpr std::array<std::string_view, 10> kTens{
      "", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
  std::string text;
  if (n >= 100) {
    text = std::string(kOnes[n / 100]) + " HUNDRED";
    n %= 100;
    if (n == 0) return text;
    text += ' ';
  }
  if (n < 20) return text + std::string(kOnes[n]);
  text += kTens[n / 10];
  if (n % 10 != 0) text += "-" + std::string(kOnes[n % 10]);
  return text;
}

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
  if (n > 0) text += ' ' + SpellBelowThousand(static_cast<int>(n));
  return text;
}

// "TWENTY-ONE" -> "TWENTY-FIRST": only the last word changes.
std::string SpellOrdinal(std::int64_t n) {
  static constexpr std::pair<std::string_view, std::string_view> kIrregular[] = {
      {"ONE", "FIRST"},    {"TWO", "SECOND"}, {"THREE", "THIRD"},   {"FIVE", "FIFTH"},
      {"EIGHT", "EIGHTH"}, {"NINE", "NINTH"}, {"TWELVE", "TWELFTH"}};
  std::string text = Spell(n);
  std::size_t start = text.find_last_of(" -") + 1;  // npos + 1 is 0
  std::string_view last = std::string_view(text).substr(start);
  for (const auto& [word, ordinal] : kIrregular) {
    if (last == word) return text.substr(0, start) + std::string(ordinal);
  }
  if (last.back() == 'Y') return text.substr(0, text.size() - 1) + "IETH";
  return text + "TH";
}

std::string_view OrdinalSuffix(std::int64_t n) {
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

// Case follows the element as written: "MON" JAN, "Mon" Jan, "mon" jan.
std::string ApplyCase(std::string_view upper, std::string_view written) {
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
    wordStart = c == ' ' || c == '-';
  }
  return text;
}

// The digits of value after out, with leading zeros to width unless fm.
void AppendPadded(std::int64_t value, int width, bool fm, std::string& out) {
  char digits[24];
  auto size = static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  if (!fm && size < width) out.append(static_cast<std::size_t>(width - size), '0');
  out.append(digits, static_cast<std::size_t>(size));
}

std::string Padded(std::int64_t value, int width, bool fm) {
  std::string text;
  AppendPadded(value, width, fm, text);
  return text;
}

std::string PaddedText(std::string text, std::size_t width, bool fm) {
  if (!fm && text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A numeric element with its TH and SP suffixes; value is never negative.
std::string NumberOutput(const Token& token, std::int64_t value, int width) {
  if (token.suffix.empty()) return Padded(value, width, token.fm);
  std::string suffix;
  for (char c : token.suffix) suffix += Upper(c);
  std::string written = std::string(token.text) + std::string(token.suffix);
  if (suffix.find("SP") != std::string::npos) {
    bool ordinal = suffix.find("TH") != std::string::npos;
    return ApplyCase(ordinal ? SpellOrdinal(value) : Spell(value), written);
  }
  std::string text = Padded(value, width, token.fm);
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

int Century(int year) { return year > 0 ? (year + 99) / 100 : -((-year + 99) / 100); }

// The value of an element of the fast path, kept apart from the rest so that it stays small
// enough to be inlined into each row's formatting.
std::int64_t FixedValue(Element element, const OracleDate& date, DateCalendar calendar) {
  switch (element) {
    case Element::J:
      return DayNumber(date, calendar);
    case Element::Sssss:
      return SecondsOfDay(date);
    case Element::Yyyy:
      return std::abs(date.year);
    case Element::Mm:
      return date.month;
    case Element::Dd:
      return date.day;
    case Element::Hh24:
      return date.hour;
    case Element::Mi:
      return date.minute;
    case Element::Ss:
      return date.second;
    default:
      return 0;
  }
}

// The value of a numeric element (Y,YYY apart), never negative; a signed one's sign is
// written before it.
std::int64_t NumericValue(Element element, const OracleDate& date, DateCalendar calendar) {
  const int absYear = std::abs(date.year);
  auto dayOfYear = [&] {
    return DayNumber(date, calendar) - DayNumber({date.year, 1, 1, 0, 0, 0}, calendar);
  };
  auto isoYear = [&] {
    int year = 0;
    int week = 0;
    IsoWeek(date, calendar, year, week);
    return element == Element::Iw ? week : std::abs(year);
  };
  switch (element) {
    case Element::Syyyy:
    case Element::Rrrr:
      return absYear;
    case Element::Yyy:
      return absYear % 1000;
    case Element::Yy:
    case Element::Rr:
      return absYear % 100;
    case Element::Y:
      return absYear % 10;
    case Element::Iyyy:
    case Element::Iw:
      return isoYear();
    case Element::Iyy:
      return isoYear() % 1000;
    case Element::Iy:
      return isoYear() % 100;
    case Element::I:
      return isoYear() % 10;
    case Element::Ddd:
      return dayOfYear() + 1;
    case Element::D:
      return (DayNumber(date, calendar) + 1) % 7 + 1;  // 1 is Sunday
    case Element::Hh12:
    case Element::Hh:
      return date.hour % 12 == 0 ? 12 : date.hour % 12;
    case Element::Q:
      return (date.month + 2) / 3;
    case Element::Ww:
      return dayOfYear() / 7 + 1;
    case Element::W:
      return (date.day - 1) / 7 + 1;
    case Element::Cc:
    case Element::Scc:
      return std::abs(Century(date.year));
    default:
      return FixedValue(element, date, calendar);
  }
}

void FormatElement(const OracleDate& date, DateCalendar calendar, const Token& token,
                   std::string& out) {
  const ElementInfo& info = *token.info;
  const bool fm = token.fm;
  if (info.numeric && info.element != Element::YCommaYyy) {
    if (info.element == Element::Syyyy || info.element == Element::Scc) {
      out += date.year < 0 ? "-" : (fm ? "" : " ");
    }
    AppendNumber(token, NumericValue(info.element, date, calendar), info.width, out);
    return;
  }
  auto weekday = [&] {
    return static_cast<int>((DayNumber(date, calendar) + 1) % 7);
  };  // 0: Sunday
  switch (info.element) {
    case Element::YCommaYyy: {
      const int absYear = std::abs(date.year);
      if (absYear >= 1000 || !fm) {
        out += NumberOutput(token, absYear / 1000, 1) + ",";
        out += Padded(absYear % 1000, 3, false);
      } else {
        AppendNumber(token, absYear % 1000, 3, out);
      }
      break;
    }
    case Element::Month:
      out += PaddedText(ApplyCase(kMonthNames[date.month - 1], token.text), info.width, fm);
      break;
    case Element::Mon:
      out += ApplyCase(kMonthNames[date.month - 1].substr(0, 3), token.text);
      break;
    case Element::Rm:
      out += PaddedText(ApplyCase(kRomanMonths[date.month - 1], token.text), info.width, fm);
      break;
    case Element::Day:
      out += PaddedText(ApplyCase(kDayNames[weekday()], token.text), info.width, fm);
      break;
    case Element::Dy:
      out += ApplyCase(kDayNames[weekday()].substr(0, 3), token.text);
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
    default:
      break;
  }
}

// A model of fixed-width elements and literal text: written straight into one buffer, as the
// format of every row of an export is, without the general formatter's appends.
void FormatFixed(const OracleDate& date, DateCalendar calendar, const TokenizedFormat& tokenized,
                 std::string& text) {
  char buffer[64];
  char* next = buffer;
  for (const Token& token : tokenized.tokens) {
    if (token.kind != TokenKind::Element) {
      std::memcpy(next, token.text.data(), token.text.size());
      next += token.text.size();
      continue;
    }
    // Every value here is below 10^7, which unsigned 32-bit digits make cheap.
    auto rest = static_cast<std::uint32_t>(FixedValue(token.element(), date, calendar));
    int width = token.fixedWidth;
    for (char* digit = next + width - 1; digit >= next; --digit) {
      *digit = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    next += width;
  }
  text.assign(buffer, static_cast<std::size_t>(next - buffer));
}

}  // namespace

Status FormatDate(const OracleDate& date, std::string_view format, std::string& text,
                  DateCalendar calendar) {
  const TokenizedFormat* tokenized = nullptr;
  Status status = TokensOf(format, tokenized);
  if (!status.ok()) return status;
  if (int problem = DateProblem(date, calendar); problem != 0) return DateError(problem);
  // the fixed widths hold the years of Oracle's range, whose J has seven digits
  if (tokenized->fixedSize > 0 && tokenized->fixedSize <= 64 && date.year <= kMaxYear) {
    FormatFixed(date, calendar, *tokenized, text);
    return Ok();
  }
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

}  // namespace oci
