#include "oci/local/oracle_functions.h"

#include "oci/date_format.h"
#include "oci/number_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace oci::local {

namespace {

constexpr int kInvalidNumber = 1722;
constexpr int kInvalidFormatModel = 1481;
constexpr int kInvalidRowid = 1410;
constexpr int kValueTooLarge = 12899;
constexpr int kPrecisionTooLarge = 1438;

FunctionErrors* Errors(sqlite3_context* context) {
  return static_cast<FunctionErrors*>(sqlite3_user_data(context));
}

void Raise(sqlite3_context* context, Status status) {
  FunctionErrors* errors = Errors(context);
  if (errors->first.ok()) errors->first = status;
  std::string message = "ORA-" + std::to_string(status.code) + " " + status.detail;
  sqlite3_result_error(context, message.c_str(), -1);
}

std::string_view Text(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  return {reinterpret_cast<const char*>(text),
          static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

// Oracle has no empty string: a function that would give one gives NULL. A text given with
// length -1 keeps its terminator in SQLite's copy, which spares a second copy when the value
// is read as text (as every fetch does); one that holds a NUL byte needs its length.
void ResultText(sqlite3_context* context, const std::string& text) {
  if (text.empty()) {
    sqlite3_result_null(context);
    return;
  }
  int length = text.find('\0') == std::string::npos ? -1 : static_cast<int>(text.size());
  sqlite3_result_text(context, text.c_str(), length, SQLITE_TRANSIENT);
}

bool IsNumeric(sqlite3_value* value) {
  int type = sqlite3_value_type(value);
  return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

// A number from a value of any kind; false when a text is not one (ORA-01722).
bool NumberOf(sqlite3_value* value, double& number) {
  if (IsNumeric(value)) {
    number = sqlite3_value_double(value);
    return true;
  }
  std::string normal;
  if (!NumberTextFromDecimal(Text(value), normal)) return false;
  number = std::strtod(normal.c_str(), nullptr);
  return true;
}

OracleDate Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

void ToChar(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(context);
  std::string text;
  if (IsNumeric(argv[0])) {
    if (argc == 1) {
      text = sqlite3_value_type(argv[0]) == SQLITE_INTEGER
                 ? NumberText(static_cast<long long>(sqlite3_value_int64(argv[0])))
                 : NumberText(sqlite3_value_double(argv[0]));
      return ResultText(context, text);
    }
    Status status = FormatNumber(sqlite3_value_double(argv[0]), Text(argv[1]), text);
    if (!status.ok()) return Raise(context, status);
    return ResultText(context, text);
  }
  OracleDate date;
  if (ParseStorageText(Text(argv[0]), date).ok()) {
    std::string_view format = argc > 1 ? Text(argv[1]) : kDefaultDateFormat;
    Status status = FormatDate(date, format, text);
    if (!status.ok()) return Raise(context, status);
    return ResultText(context, text);
  }
  if (argc == 1) return sqlite3_result_value(context, argv[0]);  // TO_CHAR of a text
  double number = 0;
  if (!NumberOf(argv[0], number))
    return Raise(context, Fail(kInvalidNumber, std::string(Text(argv[0]))));
  Status status = FormatNumber(number, Text(argv[1]), text);
  if (!status.ok()) return Raise(context, status);
  ResultText(context, text);
}

void ToDate(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(context);
  OracleDate date;
  std::string_view text = Text(argv[0]);
  if (argc == 1 && ParseStorageText(text, date).ok()) return sqlite3_result_value(context, argv[0]);
  std::string_view format = argc > 1 ? Text(argv[1]) : kDefaultDateFormat;
  Status status = ParseDate(text, format, Today(), date);
  if (!status.ok()) return Raise(context, status);
  ResultText(context, StorageText(date));
}

void ToNumber(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  if (IsNumeric(argv[0])) return sqlite3_result_value(context, argv[0]);
  std::string normal;
  if (!NumberTextFromDecimal(Text(argv[0]), normal)) {
    return Raise(context, Fail(kInvalidNumber, std::string(Text(argv[0]))));
  }
  char* end = nullptr;
  errno = 0;
  long long integer = std::strtoll(normal.c_str(), &end, 10);
  if (*end == '\0' && errno != ERANGE) return sqlite3_result_int64(context, integer);
  sqlite3_result_double(context, std::strtod(normal.c_str(), nullptr));
}

// The restricted ROWID form BBBBBBBB.RRRR.FFFF, or the extended one of 18 base-64 digits.
bool IsRowidText(std::string_view text) {
  // Every ROWID of every row goes through here: a table, not a comparison chain per byte.
  static constexpr auto kHex = [] {
    std::array<bool, 256> hex{};
    for (char c : std::string_view("0123456789ABCDEFabcdef"))
      hex[static_cast<unsigned char>(c)] = true;
    return hex;
  }();
  auto hex = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
      if (!kHex[static_cast<unsigned char>(text[i])]) return false;
    }
    return true;
  };
  if (text.size() == 18 && text[8] == '.' && text[13] == '.') {
    return hex(0, 8) && hex(9, 4) && hex(14, 4);
  }
  if (text.size() == 18) {
    for (char c : text) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return false;
    }
    return true;
  }
  return false;
}

void RowidText(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  std::string_view text = Text(argv[0]);
  if (!IsRowidText(text)) return Raise(context, Fail(kInvalidRowid, std::string(text)));
  // A valid ROWID holds no NUL byte (see ResultText)
  sqlite3_result_text(context, text.data(), -1, SQLITE_TRANSIENT);
}

void Chr(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  double number = 0;
  if (!NumberOf(argv[0], number))
    return Raise(context, Fail(kInvalidNumber, std::string(Text(argv[0]))));
  long long code = static_cast<long long>(std::trunc(number));
  char byte = static_cast<char>(((code % 256) + 256) % 256);
  sqlite3_result_text(context, &byte, 1, SQLITE_TRANSIENT);
}

// ORA_CHECK(value, 'KIND LIMIT "TABLE"."COLUMN"'): the constraint that keeps a column's
// values to its declared type. Kind 1: text of at most limit bytes, 3: characters; 2: a number
// below 10^limit; 12: a date in the stored form; 11: a ROWID.
void CheckValue(sqlite3_context* context, int, sqlite3_value** argv) {
  int storage = sqlite3_value_type(argv[0]);
  if (storage == SQLITE_NULL) return sqlite3_result_int(context, 1);
  std::string_view spec = Text(argv[1]);
  int kind = 0;
  long long limit = 0;
  const char* end = spec.data() + spec.size();
  const char* at = std::from_chars(spec.data(), end, kind).ptr;
  if (at < end) at = std::from_chars(at + 1, end, limit).ptr;
  std::string_view where =
      spec.substr(std::min(spec.size(), static_cast<std::size_t>(at - spec.data()) + 1));
  bool number = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
  switch (kind) {
    case 1:
    case 3: {
      auto actual = static_cast<long long>(storage == SQLITE_BLOB ? sqlite3_value_bytes(argv[0])
                                                                  : Text(argv[0]).size());
      if (kind == 3 && storage != SQLITE_BLOB && actual > limit) {
        // Characters of UTF-8: every byte but the continuation bytes starts one.
        std::string_view text = Text(argv[0]);
        actual = std::count_if(text.begin(), text.end(), [](char c) {
          return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
      }
      if (actual <= limit) break;
      return Raise(context,
                   Fail(kValueTooLarge, std::string(where) + " (actual: " + std::to_string(actual) +
                                            ", maximum: " + std::to_string(limit) + ")"));
    }
    case 2: {
      if (!number) return Raise(context, Fail(kInvalidNumber, std::string(Text(argv[0]))));
      if (limit >= 300) break;
      bool tooLarge = false;
      if (storage == SQLITE_INTEGER && limit >= 0 && limit <= 18) {
        long long bound = 1;
        for (long long i = 0; i < limit; ++i) bound *= 10;
        long long value = sqlite3_value_int64(argv[0]);
        tooLarge = value >= bound || value <= -bound;
      } else {
        tooLarge = std::fabs(sqlite3_value_double(argv[0])) >= std::pow(10.0, limit);
      }
      if (tooLarge) return Raise(context, Fail(kPrecisionTooLarge, std::string(where)));
      break;
    }
    case 12: {
      if (storage != SQLITE_TEXT) {
        return Raise(context,
                     Fail(932, number ? "expected DATE got NUMBER" : "expected DATE got BINARY"));
      }
      OracleDate date;
      Status status = ParseStorageText(Text(argv[0]), date);
      if (!status.ok()) {
        if (status.detail.empty()) status.detail = std::string(Text(argv[0]));
        return Raise(context, status);
      }
      break;
    }
    case 11:
      if (storage != SQLITE_TEXT || !IsRowidText(Text(argv[0]))) {
        return Raise(context, Fail(kInvalidRowid, std::string(Text(argv[0]))));
      }
      break;
    default:
      break;
  }
  sqlite3_result_int(context, 1);
}

void Nvl(sqlite3_context* context, int, sqlite3_value** argv) {
  sqlite3_result_value(context, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

bool SameValue(sqlite3_value* a, sqlite3_value* b) {
  int ta = sqlite3_value_type(a);
  int tb = sqlite3_value_type(b);
  if (ta == SQLITE_NULL || tb == SQLITE_NULL) return ta == tb;  // DECODE matches NULL with NULL
  if (IsNumeric(a) || IsNumeric(b)) {
    double x = 0;
    double y = 0;
    return NumberOf(a, x) && NumberOf(b, y) && x == y;
  }
  return Text(a) == Text(b);
}

void Decode(sqlite3_context* context, int argc, sqlite3_value** argv) {
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    if (SameValue(argv[0], argv[i])) return sqlite3_result_value(context, argv[i + 1]);
  }
  if (i < argc) return sqlite3_result_value(context, argv[i]);
  sqlite3_result_null(context);
}

// A stored date as days since Oracle's first day, with the time as the fraction.
bool DayNumber(sqlite3_value* value, double& days) {
  OracleDate date;
  if (!ParseStorageText(Text(value), date).ok()) return false;
  days = static_cast<double>(JulianDay(date)) +
         (date.hour * 3600 + date.minute * 60 + date.second) / 86400.0;
  return true;
}

void DateAdd(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    return sqlite3_result_null(context);
  }
  double days = 0;
  double add = 0;
  if (!DayNumber(argv[0], days)) return Raise(context, Fail(1858, std::string(Text(argv[0]))));
  if (!NumberOf(argv[1], add))
    return Raise(context, Fail(kInvalidNumber, std::string(Text(argv[1]))));
  long long seconds = std::llround((days + add) * 86400.0);
  long long day = seconds / 86400;
  if (day < 1 || day > 5373484) return Raise(context, Fail(1841));
  OracleDate date = FromJulianDay(day);
  int second = static_cast<int>(seconds % 86400);
  date.hour = second / 3600;
  date.minute = second / 60 % 60;
  date.second = second % 60;
  ResultText(context, StorageText(date));
}

void DateDiff(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    return sqlite3_result_null(context);
  }
  double a = 0;
  double b = 0;
  if (!DayNumber(argv[0], a)) return Raise(context, Fail(1858, std::string(Text(argv[0]))));
  if (!DayNumber(argv[1], b)) return Raise(context, Fail(1858, std::string(Text(argv[1]))));
  long long seconds = std::llround((a - b) * 86400.0);
  if (seconds % 86400 == 0) return sqlite3_result_int64(context, seconds / 86400);
  sqlite3_result_double(context, static_cast<double>(seconds) / 86400.0);
}

void Sysdate(sqlite3_context* context, int, sqlite3_value**) {
  ResultText(context, StorageText(Today()));
}

}  // namespace

Status FormatNumber(double value, std::string_view formatText, std::string& text) {
  std::string format;
  for (char c : formatText)
    format += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string_view f = format;
  bool fm = f.substr(0, 2) == "FM";
  if (fm) f.remove_prefix(2);
  bool leadingS = !f.empty() && f.front() == 'S';
  if (leadingS) f.remove_prefix(1);
  bool dollar = !f.empty() && f.front() == '$';
  if (dollar) f.remove_prefix(1);
  bool trailingS = !leadingS && !f.empty() && f.back() == 'S';
  if (trailingS) f.remove_suffix(1);
  bool trailingMi = f.size() >= 2 && f.substr(f.size() - 2) == "MI";
  if (trailingMi) f.remove_suffix(2);

  std::string intPart;   // format characters before the decimal point
  std::string fracPart;  // digits after it
  bool point = false;
  for (char c : f) {
    if (c == '.' || c == 'D') {
      if (point) return Fail(kInvalidFormatModel, std::string(formatText));
      point = true;
    } else if (c == '9' || c == '0') {
      (point ? fracPart : intPart) += c;
    } else if ((c == ',' || c == 'G') && !point) {
      intPart += ',';
    } else {
      return Fail(kInvalidFormatModel, std::string(formatText));
    }
  }
  std::size_t positions = 0;
  std::size_t firstZero = std::string::npos;
  for (char c : intPart) {
    if (c == ',') continue;
    if (c == '0' && firstZero == std::string::npos) firstZero = positions;
    ++positions;
  }
  if (positions == 0 && fracPart.empty()) return Fail(kInvalidFormatModel, std::string(formatText));

  bool negative = std::signbit(value) && value != 0;
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.*f", static_cast<int>(fracPart.size()), std::fabs(value));
  std::string_view all = digits;
  std::string_view whole = all.substr(0, all.find('.'));
  std::string_view fraction = whole.size() < all.size() ? all.substr(whole.size() + 1) : "";
  if (whole == "0" && (!fracPart.empty() || positions == 0) && firstZero == std::string::npos) {
    whole = "";
  }
  if (whole.size() > positions) {
    text.assign(format.size() + 1, '#');
    return Ok();
  }

  std::string body;
  std::size_t p = 0;
  bool started = false;
  for (char c : intPart) {
    if (c == ',') {
      body += started ? ',' : ' ';
      continue;
    }
    std::size_t fromRight = positions - p;
    if (fromRight <= whole.size()) {
      body += whole[whole.size() - fromRight];
      started = true;
    } else if (p >= firstZero) {
      body += '0';
      started = true;
    } else {
      body += ' ';
    }
    ++p;
  }
  std::size_t firstMark = body.find_first_not_of(' ');
  if (firstMark == std::string::npos) firstMark = body.size();
  std::string prefix = dollar ? "$" : "";
  if (leadingS) prefix = (negative ? "-" : "+") + prefix;
  if (!leadingS && !trailingS && !trailingMi) prefix = (negative ? "-" : " ") + prefix;
  if (!leadingS && !trailingS && !trailingMi && !negative) {
    prefix.erase(0, 1);
    body.insert(0, " ");
    ++firstMark;
  }
  body.insert(firstMark, prefix);
  if (point) {
    std::string frac(fraction);
    if (fm) {
      while (!frac.empty() && frac.back() == '0' && fracPart[frac.size() - 1] == '9')
        frac.pop_back();
    }
    body += '.';
    body += frac;
  }
  if (trailingS) body += negative ? '-' : '+';
  if (trailingMi) body += negative ? '-' : ' ';
  if (fm) {
    body.erase(0, body.find_first_not_of(' '));
    while (!body.empty() && body.back() == ' ') body.pop_back();
  }
  text = body;
  return Ok();
}

bool RegisterOracleFunctions(sqlite3* db, FunctionErrors* errors) {
  struct Entry {
    const char* name;
    int argc;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
  };
  const Entry entries[] = {
      {"TO_CHAR", 1, ToChar, true},
      {"TO_CHAR", 2, ToChar, true},
      {"TO_DATE", 1, ToDate, false},
      {"TO_DATE", 2, ToDate, false},
      {"TO_NUMBER", 1, ToNumber, true},
      {"ROWIDTOCHAR", 1, RowidText, true},
      {"CHARTOROWID", 1, RowidText, true},
      {"CHR", 1, Chr, true},
      {"NVL", 2, Nvl, true},
      {"DECODE", -1, Decode, true},
      {"SYSDATE", 0, Sysdate, false},
      {"ORA_DATE_ADD", 2, DateAdd, true},
      {"ORA_DATE_DIFF", 2, DateDiff, true},
      {"ORA_CHECK", 2, CheckValue, true},
  };
  for (const Entry& e : entries) {
    int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (e.deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db, e.name, e.argc, flags, errors, e.function, nullptr, nullptr,
                                   nullptr) != SQLITE_OK) {
      return false;
    }
  }
  return true;
}

}  // namespace oci::local
