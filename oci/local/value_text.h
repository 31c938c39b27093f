// The text form of a fetched value, made from the value as SQLite holds it: Oracle's NUMBER
// text, CHAR blank-padded to its size, DATE in the default format, RAW in hexadecimal. The
// thread reading ahead takes the values; the fetch makes their text.
#pragma once

#include "oci/driver.h"
#include "oci/local/oracle_types.h"
#include "oci/local/read_ahead.h"

#include <sqlite3.h>

#include <string>

namespace oci::local {

// A fetched column of a statement and the text of its value in the current row.
struct ColumnState {
  OracleType type;
  std::string buffer;  // converted text, reused from row to row
  Field field;
};

// One value of the current row into its text form.
void ConvertValue(const StoredValue& value, ColumnState& column);

// What the text form of a value is made from. A number read as text (a number stored in a
// VARCHAR2 column) takes SQLite's own text of it. Inline: the reading thread takes every
// value of every row through it.
inline StoredValue StoredValueOf(sqlite3_value* value, FetchForm form) {
  StoredValue stored;
  stored.storage = sqlite3_value_type(value);
  switch (stored.storage) {
    case SQLITE_NULL:
      return stored;
    case SQLITE_BLOB:
      stored.bytes = static_cast<const char*>(sqlite3_value_blob(value));
      stored.size = static_cast<std::size_t>(sqlite3_value_bytes(value));
      return stored;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      if (form == FetchForm::kRowid) {
        stored.storage = SQLITE_INTEGER;
        stored.integer = sqlite3_value_int64(value);
        return stored;
      }
      if (form == FetchForm::kNumber || form == FetchForm::kDynamic) {
        if (stored.storage == SQLITE_INTEGER) {
          stored.integer = sqlite3_value_int64(value);
        } else {
          stored.real = sqlite3_value_double(value);
        }
        return stored;
      }
      stored.storage = SQLITE_TEXT;
      break;
    default:
      break;
  }
  stored.bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
  stored.size = static_cast<std::size_t>(sqlite3_value_bytes(value));
  return stored;
}

}  // namespace oci::local
