// PostgreSQL's types as Oracle's, and their text values in the form Oracle gives them.
#pragma once

#include "oci/date_format.h"
#include "oci/driver.h"

#include <string>
#include <string_view>

namespace oci {

// How a column's text goes to the caller.
enum class PgValueKind {
  Text,        // unchanged (varchar, bpchar as padded, text, integers, other types)
  Number,      // numeric and floats in Oracle's NUMBER text
  Date,        // a bare date in the storage form "YYYY-MM-DD HH24:MI:SS", or infinity
  FormatDate,  // TO_CHAR of a date or timestamp, formatted here
};

struct PgColumnType {
  ColumnDescription description;
  PgValueKind kind = PgValueKind::Text;
};

// type and typmod as the server describes them; maxCharBytes is the client encoding's longest
// character, since Oracle's sizes are in bytes.
PgColumnType DescribePgType(unsigned type, int typmod, int maxCharBytes);

// True for the types whose TO_CHAR the driver formats itself: date and timestamp.
bool IsPgDateType(unsigned type);

// The longest character of a client encoding, by libpq's encoding name.
int MaxCharBytes(std::string_view encodingName);

// Oracle's text of a numeric or float text: ".5", "-2.25", "100". More significant digits
// than a NUMBER holds keep the server's exact text, and so do NaN, Infinity and -Infinity,
// which PostgreSQL reads back from that text.
Status NumberFromPg(std::string_view text, std::string& out);

// The texts of the values that no number or date of Oracle's holds: NaN, Infinity and
// -Infinity of numeric and floats; infinity and -infinity of dates and timestamps.
bool IsPgSpecialNumber(std::string_view text);
bool IsPgSpecialDate(std::string_view text);

// A date or timestamp in DateStyle ISO ("1961-03-02", "0044-03-15 BC", "2000-01-01
// 12:34:56.5") with its fields as PostgreSQL counts them, in the proleptic Gregorian
// calendar (DateCalendar::Gregorian), years past 9999 included: a script replayed into
// PostgreSQL gives the same day with any model. Fractions of seconds are cut. 1858 for text
// that is no date, infinity included (see IsPgSpecialDate).
Status DateFromPg(std::string_view text, OracleDate& date);

}  // namespace oci
