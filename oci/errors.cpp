#include "oci/driver.h"

#include <cstdio>
#include <string>
#include <utility>

namespace oci {

namespace {

// Oracle's own wording (releases 9 to 19) for every number the drivers and the call
// interface raise.
constexpr std::pair<int, std::string_view> kMessages[] = {
    {60, "deadlock detected while waiting for resource"},
    {600, "internal error code"},
    {900, "invalid SQL statement"},
    {904, "invalid identifier"},
    {907, "missing right parenthesis"},
    {911, "invalid character"},
    {920, "invalid relational operator"},
    {921, "unexpected end of SQL command"},
    {923, "FROM keyword not found where expected"},
    {932, "inconsistent datatypes"},
    {933, "SQL command not properly ended"},
    {936, "missing expression"},
    {942, "table or view does not exist"},
    {955, "name is already used by an existing object"},
    {1001, "invalid cursor"},
    {1002, "fetch out of sequence"},
    {1003, "no statement parsed"},
    {1007, "variable not in select list"},
    {1012, "not logged on"},
    {1013, "user requested cancel of current operation"},
    {1017, "invalid username/password; logon denied"},
    {1031, "insufficient privileges"},
    {1400, "cannot insert NULL"},
    {1401, "inserted value too large for column"},
    {1403, "no data found"},
    {1405, "fetched column value is NULL"},
    {1406, "fetched column value was truncated"},
    {1422, "exact fetch returns more than requested number of rows"},
    {1426, "numeric overflow"},
    {1438, "value larger than specified precision allowed for this column"},
    {1455, "converting column overflows integer datatype"},
    {1476, "divisor is equal to zero"},
    {1653, "unable to extend table"},
    {1722, "invalid number"},
    {1742, "comment not properly terminated"},
    {1820, "format code cannot appear in date input format"},
    {1821, "date format not recognized"},
    {1830, "date format picture ends before converting entire input string"},
    {1839, "date not valid for month specified"},
    {1840, "input value not long enough for date format"},
    {1841, "(full) year must be between -4713 and +9999, and not be 0"},
    {1843, "not a valid month"},
    {1846, "not a valid day of the week"},
    {1847, "day of month must be between 1 and last day of month"},
    {1848, "day of year must be between 1 and 365 (366 for leap year)"},
    {1849, "hour must be between 1 and 12"},
    {1850, "hour must be between 0 and 23"},
    {1851, "minutes must be between 0 and 59"},
    {1852, "seconds must be between 0 and 59"},
    {1853, "seconds in day must be between 0 and 86399"},
    {1854, "julian date must be between 1 and 5373484"},
    {1855, "AM/A.M. or PM/P.M. required"},
    {1856, "BC/B.C. or AD/A.D. required"},
    {1858, "a non-numeric character was found where a numeric was expected"},
    {1861, "literal does not match format string"},
    {1862, "the numeric value does not match the length of the format item"},
    {3001, "unimplemented feature"},
    {3113, "end-of-file on communication channel"},
    {3114, "not connected to ORACLE"},
    {4030, "out of process memory"},
    {8177, "can't serialize access for this transaction"},
    {12154, "TNS:could not resolve the connect identifier specified"},
    {12541, "TNS:no listener"},
    {28000, "the account is locked"},
    {1, "unique constraint violated"},
    {2291, "integrity constraint violated - parent key not found"},
    {54, "resource busy and acquire with NOWAIT specified or timeout expired"},
    {909, "invalid number of arguments"},
    {1000, "maximum open cursors exceeded"},
    {1410, "invalid ROWID"},
    {1481, "invalid number format model"},
    {2290, "check constraint violated"},
    {910, "specified length too long for its datatype"},
    {972, "identifier is too long"},
    {1723, "zero-length columns are not allowed"},
    {1724, "floating point precision is out of range (1 to 126)"},
    {1727, "numeric precision specifier is out of range (1 to 38)"},
    {1728, "numeric scale specifier is out of range (-84 to 127)"},
    {12899, "value too large for column"},
};

}  // namespace

std::string_view OracleMessage(int code) {
  for (const auto& [number, message] : kMessages) {
    if (number == code) return message;
  }
  return {};
}

std::string OracleErrorText(int code, std::string detail) {
  char number[16];
  std::snprintf(number, sizeof number, "ORA-%05u: ", static_cast<unsigned>(code));
  std::string text = number;
  // Oracle names the identifier in double quotes before its words.
  if (code == 904 && !detail.empty() && detail.find_first_of(" :\n") == std::string::npos) {
    text += "\"" + detail + "\": ";
    detail.clear();
  }
  std::string_view message = OracleMessage(code);
  if (message.empty()) {
    text += "Message " + std::to_string(code) + " not found";
  } else {
    text += message;
  }
  // ... and the column straight after them: value too large for column "S"."T"."C".
  if (!detail.empty()) text += (code == 12899 ? " " : ": ") + detail;
  return text;
}

}  // namespace oci
