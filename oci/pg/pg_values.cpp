#include "oci/pg/pg_values.h"

#include "oci/number_text.h"

#include <cctype>
#include <cstdint>

namespace oci {
namespace {

// Type oids of pg_catalog, fixed since PostgreSQL's early releases.
enum PgOid : unsigned {
  kBool = 16,
  kBytea = 17,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kFloat4 = 700,
  kFloat8 = 701,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTimestamp = 1114,
  kTimestampTz = 1184,
  kInterval = 1186,
  kNumeric = 1700,
};

constexpr int kVarHeader = 4;  // typmod of character types is the length plus this header
constexpr std::int64_t kMaxPgYear = 5874897;

bool ReadNumber(std::string_view text, std::size_t& pos, std::size_t minDigits,
                std::size_t maxDigits, std::int64_t& value) {
  std::size_t start = pos;
  value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) &&
         pos - start < maxDigits) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos - start >= minDigits;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

bool IsPgSpecialNumber(std::string_view text) {
  return text == "NaN" || text == "Infinity" || text == "-Infinity";
}

bool IsPgSpecialDate(std::string_view text) { return text == "infinity" || text == "-infinity"; }

bool IsPgDateType(unsigned type) { return type == kDate || type == kTimestamp; }

int MaxCharBytes(std::string_view encoding) {
  if (encoding == "SQL_ASCII") return 1;
  for (std::string_view prefix : {"LATIN", "WIN", "ISO_8859", "KOI8"}) {
    if (encoding.substr(0, prefix.size()) == prefix) return 1;
  }
  return 4;  // UTF8 and the multi-byte Asian encodings: never more than 4
}

PgColumnType DescribePgType(unsigned type, int typmod, int maxCharBytes) {
  PgColumnType result;
  ColumnDescription& d = result.description;
  switch (type) {
    case kVarchar:
    case kBpchar:
      if (typmod > kVarHeader) {
        int length = typmod - kVarHeader;
        d.dbType = type == kVarchar ? kTypeVarchar2 : kTypeChar;
        d.dbSize = length * maxCharBytes;
        d.displaySize = length;
      } else {
        // no length: as long as text
        d.dbType = kTypeLong;
      }
      break;
    case kText:
      d.dbType = kTypeLong;
      break;
    case kNumeric:
      d.dbType = kTypeNumber;
      d.dbSize = 22;
      d.displaySize = 40;
      if (typmod >= kVarHeader) {
        d.precision = static_cast<std::int16_t>(((typmod - kVarHeader) >> 16) & 0xffff);
        d.scale = static_cast<std::int16_t>((typmod - kVarHeader) & 0xffff);
      } else {
        d.scale = -127;  // what Oracle reports for NUMBER without precision
      }
      result.kind = PgValueKind::Number;
      break;
    case kInt2:
    case kInt4:
    case kInt8:
      d.dbType = kTypeNumber;
      d.dbSize = 22;
      d.displaySize = 40;
      d.precision = type == kInt2 ? 5 : type == kInt4 ? 10 : 19;
      break;
    case kFloat4:
    case kFloat8:
      d.dbType = kTypeNumber;
      d.dbSize = 22;
      d.displaySize = 40;
      d.precision = 126;  // Oracle's FLOAT
      d.scale = -127;
      result.kind = PgValueKind::Number;
      break;
    case kDate:
      d.dbType = kTypeDate;
      d.dbSize = 7;
      d.displaySize = 9;
      result.kind = PgValueKind::Date;
      break;
    // Types Oracle has a code for, outside the six that are exported as they are.
    case kBool:
      d.dbType = kTypeBoolean;
      break;
    case kBytea:
      d.dbType = kTypeRaw;
      break;
    case kTimestamp:
      d.dbType = kTypeTimestamp;
      d.dbSize = 11;
      break;
    case kTimestampTz:
      d.dbType = kTypeTimestampTz;
      d.dbSize = 13;
      break;
    case kInterval:
      d.dbType = kTypeIntervalDaySecond;
      d.dbSize = 11;
      break;
    default:
      d.dbType = kTypeClob;  // any other type reads as character data (CLOB)
      break;
  }
  return result;
}

Status NumberFromPg(std::string_view text, std::string& out) {
  if (IsPgSpecialNumber(text)) {
    out.assign(text);
    return Ok();
  }
  if (!NumberTextFromDatabase(text, out)) {
    return Fail(1722, "'" + std::string(text) + "' has no value in Oracle's NUMBER");
  }
  return Ok();
}

Status DateFromPg(std::string_view text, OracleDate& date) {
  auto invalid = [&] { return Fail(1858, "'" + std::string(text) + "' is not a date"); };
  std::size_t pos = 0;
  std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadNumber(text, pos, 4, 9, year) || !Expect(text, pos, '-') ||
      !ReadNumber(text, pos, 2, 2, month) || !Expect(text, pos, '-') ||
      !ReadNumber(text, pos, 2, 2, day)) {
    return invalid();
  }
  if (pos < text.size() && text[pos] == ' ' && pos + 1 < text.size() &&
      std::isdigit(static_cast<unsigned char>(text[pos + 1]))) {
    ++pos;
    if (!ReadNumber(text, pos, 2, 2, hour) || !Expect(text, pos, ':') ||
        !ReadNumber(text, pos, 2, 2, minute) || !Expect(text, pos, ':') ||
        !ReadNumber(text, pos, 2, 2, second)) {
      return invalid();
    }
    if (pos < text.size() && text[pos] == '.') {
      std::int64_t fraction = 0;
      ++pos;
      ReadNumber(text, pos, 1, 9, fraction);
    }
  }
  bool bc = false;
  if (text.substr(pos) == " BC") {
    bc = true;
    pos = text.size();
  }
  if (pos != text.size() || year == 0 || year > kMaxPgYear) return invalid();
  OracleDate result;
  result.year = static_cast<int>(bc ? -year : year);
  result.month = static_cast<int>(month);
  result.day = static_cast<int>(day);
  result.hour = static_cast<int>(hour);
  result.minute = static_cast<int>(minute);
  result.second = static_cast<int>(second);
  if (!IsValidDate(result, DateCalendar::Gregorian)) return invalid();
  date = result;
  return Ok();
}

}  // namespace oci
