#include "oci/local/value_text.h"

#include "oci/date_format.h"
#include "oci/local/oracle_functions.h"
#include "oci/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace oci::local {

namespace {

void Hex(const unsigned char* bytes, std::size_t size, std::string& out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.resize(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
}

// The default date format DD-MON-RR straight from the stored text, which is the hot path
// of SELECT * on a table with dates; other stored forms take the general formatter.
bool DefaultDateText(const char* text, std::size_t size, std::string& out) {
  static constexpr char kMonths[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  if (size != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ') return false;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  int month = (text[5] - '0') * 10 + (text[6] - '0');
  if (month < 1 || month > 12) return false;
  out.resize(9);
  out[0] = text[8];
  out[1] = text[9];
  out[2] = '-';
  std::memcpy(&out[3], kMonths + 3 * (month - 1), 3);
  out[6] = '-';
  out[7] = text[2];
  out[8] = text[3];
  return true;
}

// NumberText of a double without its general decimal path where the shortest digits are
// already in plain notation, as they are for the values of most tables.
void DoubleText(double value, std::string& out) {
  if (ShortDecimalText(value, out)) return;
  char digits[32];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  std::string_view text(digits, error == std::errc{} ? static_cast<std::size_t>(end - digits) : 0);
  // an exponent, or inf or nan (a search for a set of characters costs a call per character)
  bool plain = std::none_of(text.begin(), text.end(),
                            [](char c) { return c == 'e' || c == 'E' || c == 'n'; });
  if (value == 0 || text.empty() || !plain) {
    out = NumberText(value);
    return;
  }
  bool negative = text[0] == '-';
  std::string_view magnitude = text.substr(negative ? 1 : 0);
  if (magnitude.size() > 1 && magnitude[0] == '0' && magnitude[1] == '.')
    magnitude.remove_prefix(1);
  out.assign(negative ? "-" : "");
  out.append(magnitude);
}

void SetText(ColumnState& column, const char* data, std::size_t size) {
  // Oracle has no empty string: an empty text is NULL.
  column.field = {data, size, size == 0};
}

void SetBuffer(ColumnState& column) { SetText(column, column.buffer.data(), column.buffer.size()); }

void NumberFromValue(const StoredValue& value, ColumnState& column) {
  if (value.storage == SQLITE_INTEGER) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value.integer);
    column.buffer.assign(digits, result.ptr);
  } else {
    DoubleText(value.real, column.buffer);
  }
  SetBuffer(column);
}

}  // namespace

void ConvertValue(const StoredValue& value, ColumnState& column) {
  if (value.storage == SQLITE_NULL) {
    column.field = {};
    return;
  }
  FetchForm form = column.type.form;
  if (value.storage == SQLITE_BLOB) {
    if (form == FetchForm::kBinary) {
      Hex(reinterpret_cast<const unsigned char*>(value.bytes), value.size, column.buffer);
      return SetBuffer(column);
    }
    return SetText(column, value.bytes, value.size);
  }
  if (value.storage == SQLITE_INTEGER || value.storage == SQLITE_FLOAT) {
    if (form == FetchForm::kRowid) {
      char text[40];
      int size = std::snprintf(text, sizeof text, "%08llX.0000.0001",
                               static_cast<unsigned long long>(value.integer));
      column.buffer.assign(text, static_cast<std::size_t>(size));
      return SetBuffer(column);
    }
    return NumberFromValue(value, column);
  }
  const char* text = value.bytes;
  std::size_t size = value.size;
  switch (form) {
    case FetchForm::kChar: {
      auto width = static_cast<std::size_t>(column.type.description.dbSize);
      if (size == 0 || size >= width) return SetText(column, text, size);
      column.buffer.assign(text, size);
      column.buffer.append(width - size, ' ');
      return SetBuffer(column);
    }
    case FetchForm::kNumber:
      if (NumberTextFromDecimal({text, size}, column.buffer)) return SetBuffer(column);
      return SetText(column, text, size);
    case FetchForm::kDate: {
      if (DefaultDateText(text, size, column.buffer)) return SetBuffer(column);
      OracleDate date;
      if (ParseStorageText({text, size}, date).ok() &&
          FormatDate(date, kDefaultDateFormat, column.buffer).ok()) {
        return SetBuffer(column);
      }
      return SetText(column, text, size);
    }
    default:
      return SetText(column, text, size);
  }
}

}  // namespace oci::local
