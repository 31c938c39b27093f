#include "oci/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace oci {

namespace {

constexpr std::size_t kMaxDigits = 38;            // NUMBER's precision
constexpr std::size_t kMaxWidth = 40;             // longest text of a NUMBER, sign included
constexpr long long kExponentLimit = 1000000000;  // far beyond any NUMBER, and no overflow

// sign, digits d1 d2 ... without leading or trailing zeros, value 0.d1d2... x 10^exponent.
// No digits is zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  long long exponent = 0;
};

void StripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Half away from zero, as Oracle rounds.
void RoundTo(Decimal& d, std::size_t significant) {
  if (d.digits.size() <= significant) return;
  const bool up = d.digits[significant] >= '5';
  d.digits.resize(significant);
  if (up) {
    while (!d.digits.empty() && d.digits.back() == '9') d.digits.pop_back();
    if (d.digits.empty()) {
      d.digits.push_back('1');  // not = "1": GCC 12 misreads that as an overlapping copy
      ++d.exponent;
    } else {
      ++d.digits.back();
    }
  }
  StripTrailingZeros(d);
}

bool ParseDecimal(std::string_view text, Decimal& d) {
  // Blanks around a number are allowed, as TO_NUMBER allows them; other white space is not.
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t pos = 0;
  d = Decimal{};
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) d.negative = text[pos++] == '-';
  std::size_t integerDigits = 0;
  std::size_t allDigits = 0;
  bool point = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      d.digits += c;
      ++allDigits;
      if (!point) ++integerDigits;
    } else {
      break;
    }
  }
  if (allDigits == 0) return false;
  long long exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool negativeExponent = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
      negativeExponent = text[pos++] == '-';
    }
    std::size_t start = pos;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
      exponent = std::min(exponent * 10 + (text[pos] - '0'), kExponentLimit);
    }
    if (pos == start) return false;
    if (negativeExponent) exponent = -exponent;
  }
  if (pos != text.size()) return false;
  d.exponent = static_cast<long long>(integerDigits) + exponent;
  std::size_t leading = d.digits.find_first_not_of('0');
  if (leading == std::string::npos) {
    d = Decimal{};
    return true;
  }
  d.digits.erase(0, leading);
  d.exponent -= static_cast<long long>(leading);
  StripTrailingZeros(d);
  return true;
}

std::size_t FixedWidth(const Decimal& d) {
  const long long n = static_cast<long long>(d.digits.size());
  const long long k = d.exponent;  // digits before the point
  long long width = k <= 0 ? 1 - k + n : k >= n ? k : n + 1;
  return static_cast<std::size_t>(width) + (d.negative ? 1 : 0);
}

std::string Fixed(const Decimal& d) {
  const std::size_t n = d.digits.size();
  std::string text = d.negative ? "-" : "";
  if (d.exponent <= 0) {
    text += '.';
    text.append(static_cast<std::size_t>(-d.exponent), '0');
    text += d.digits;
  } else if (static_cast<std::size_t>(d.exponent) >= n) {
    text += d.digits;
    text.append(static_cast<std::size_t>(d.exponent) - n, '0');
  } else {
    text += d.digits.substr(0, static_cast<std::size_t>(d.exponent));
    text += '.';
    text += d.digits.substr(static_cast<std::size_t>(d.exponent));
  }
  return text;
}

// "1.0000000000000000000000000000000000E+40": the mantissa filled with zeros to 40
// characters, rounded where the digits do not fit.
std::string Scientific(Decimal d) {
  for (;;) {
    const long long power = d.exponent - 1;
    std::string exponentText = power < 0 ? "E-" : "E+";
    if (std::llabs(power) < 10) exponentText += '0';
    exponentText += std::to_string(std::llabs(power));
    const std::size_t fraction = kMaxWidth - (d.negative ? 1 : 0) - 2 - exponentText.size();
    const long long before = d.exponent;
    RoundTo(d, fraction + 1);
    if (d.exponent != before) continue;  // 9.99... rounded up to 10: the exponent grew
    std::string text = d.negative ? "-" : "";
    text += d.digits[0];
    text += '.';
    text += d.digits.substr(1);
    text.append(fraction + 1 - d.digits.size(), '0');
    return text + exponentText;
  }
}

std::string Shape(Decimal d) {
  if (d.digits.empty()) return "0";
  RoundTo(d, kMaxDigits);
  if (FixedWidth(d) <= kMaxWidth) return Fixed(d);
  return Scientific(d);
}

}  // namespace

bool ShortDecimalText(double value, std::string& text) {
  static constexpr double kPowers[] = {1, 10, 100, 1000, 10000};
  for (int decimals = 0; decimals < 5; ++decimals) {
    double scaled = value * kPowers[decimals];
    // Below 10^15 every integer is a double and the product is off by far less than one half,
    // so the nearest integer is the value's digits if any are; NaN fails here too.
    if (!(std::fabs(scaled) < 1e15)) return false;
    double whole = std::nearbyint(scaled);
    // Both operands exact, so the division rounds as reading the decimal text back would:
    // equality means these digits give back the value, and the fewest decimals are the
    // shortest text.
    if (whole / kPowers[decimals] != value) continue;
    auto magnitude = static_cast<long long>(std::fabs(whole));
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude);
    auto count = static_cast<std::size_t>(end - digits);
    auto fraction = static_cast<std::size_t>(decimals);
    text.clear();
    if (whole < 0) text += '-';
    if (fraction == 0) {
      text.append(digits, count);
    } else if (count <= fraction) {
      text += '.';
      text.append(fraction - count, '0');
      text.append(digits, count);
    } else {
      text.append(digits, count - fraction);
      text += '.';
      text.append(digits + count - fraction, fraction);
    }
    return true;
  }
  return false;
}

std::string NumberText(double value) {
  std::string text;
  if (ShortDecimalText(value, text)) return text;
  // NUMBER has no such values; these are Oracle's words for them in BINARY_DOUBLE.
  if (std::isnan(value)) return "Nan";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  char buffer[64];
  // Scientific, because plain to_chars writes large values with all their binary digits.
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc{}) return "0";  // cannot happen: 64 characters hold any double
  NumberTextFromDecimal(std::string_view(buffer, static_cast<std::size_t>(end - buffer)), text);
  return text;
}

std::string NumberText(long long value) {
  std::string text;
  NumberTextFromDecimal(std::to_string(value), text);
  return text;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What databases give most of the time, a short plain decimal ("42", "-7.50", "0.25"): its
// NUMBER text is its own digits without the fraction's trailing zeros and a lone leading
// zero, made without the general conversion. False for any other text.
bool ShortPlainDecimalText(std::string_view decimal, std::string& text) {
  if (decimal.empty() || decimal.size() > kMaxDigits) return false;
  const bool negative = decimal[0] == '-';
  const std::size_t first = negative ? 1 : 0;
  std::size_t pos = first;
  while (pos < decimal.size() && IsDigit(decimal[pos])) ++pos;
  const std::size_t integerEnd = pos;
  if (integerEnd == first || (decimal[first] == '0' && integerEnd - first > 1)) return false;
  std::size_t end = integerEnd;
  if (pos < decimal.size()) {
    if (decimal[pos] != '.') return false;
    const std::size_t fraction = ++pos;
    while (pos < decimal.size() && IsDigit(decimal[pos])) ++pos;
    if (pos == fraction || pos != decimal.size()) return false;
    end = pos;
    while (end > fraction && decimal[end - 1] == '0') --end;
    if (end == fraction) end = integerEnd;  // no fraction left, nor its point
  }
  const bool zeroInteger = integerEnd - first == 1 && decimal[first] == '0';
  if (zeroInteger && end == integerEnd) {
    text.assign("0");
    return true;
  }
  const std::size_t start = zeroInteger ? integerEnd : first;
  text.clear();
  if (negative) text += '-';
  text.append(decimal.substr(start, end - start));
  return true;
}

}  // namespace

bool NumberTextFromDecimal(std::string_view decimal, std::string& text) {
  if (ShortPlainDecimalText(decimal, text)) return true;
  Decimal d;
  if (!ParseDecimal(decimal, d)) return false;
  text = Shape(std::move(d));
  return true;
}

bool NumberTextFromDatabase(std::string_view value, std::string& text) {
  if (ShortPlainDecimalText(value, text)) return true;
  constexpr int kMaxNumberDigits = 38;
  int significant = 0;
  bool leading = true;
  int pendingZeros = 0;
  for (char c : value) {
    if (c == 'e' || c == 'E') break;
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    if (c == '0') {
      if (!leading) ++pendingZeros;
      continue;
    }
    leading = false;
    significant += pendingZeros + 1;
    pendingZeros = 0;
  }
  // an integer's trailing zeros are significant only as places; NumberText keeps them exact
  if (significant > kMaxNumberDigits || !NumberTextFromDecimal(value, text)) {
    if (value.find_first_of("0123456789") == std::string_view::npos) return false;
    text.assign(value);
  }
  return true;
}

}  // namespace oci
