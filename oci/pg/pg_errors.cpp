#include "oci/pg/pg_errors.h"

#include <array>
#include <string>

namespace oci {
namespace {

struct StateCode {
  std::string_view state;
  int code;
};

// Exact SQLSTATEs first; a class ("22...") is matched by its first two characters after.
constexpr std::array<StateCode, 27> kStates = {{
    {"42P01", 942},   // undefined table
    {"3F000", 942},   // undefined schema: Oracle says the table does not exist
    {"42703", 904},   // undefined column
    {"42883", 904},   // undefined function: Oracle names the identifier
    {"42704", 904},   // undefined object
    {"42501", 1031},  // insufficient privilege
    {"25006", 1031},  // a write in a read-only transaction: this driver has no write rights
    {"28P01", 1017},  // invalid password
    {"28000", 1017},  // invalid authorization
    {"22P02", 1722},  // invalid text representation
    {"22003", 1426},  // numeric value out of range
    {"22012", 1476},  // division by zero
    {"22007", 1858},  // invalid datetime format
    {"22008", 1843},  // datetime field overflow
    {"22009", 1821},  // invalid time zone displacement value
    {"57014", 1013},  // query canceled
    {"57P01", 3113},  // the server is shutting down
    {"57P02", 3113},  // crash shutdown
    {"57P03", 3113},  // cannot connect now
    {"34000", 1001},  // invalid cursor name
    {"24000", 1001},  // invalid cursor state
    {"25P02", 1002},  // in a failed transaction
    {"40001", 8177},  // serialization failure
    {"40P01", 60},    // deadlock
    {"53100", 1653},  // disk full
    {"53200", 4030},  // out of memory
    {"0A000", 3001},  // feature not supported
}};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

int OracleCodeForSqlState(std::string_view sqlState, std::string_view message, int position) {
  if (sqlState == "42601") {
    if (Contains(message, "multiple commands")) return kOraNotProperlyEnded;
    if (Contains(message, "at end of input")) return 921;
    return position == 1 ? kOraInvalidSql : kOraNotProperlyEnded;
  }
  for (const StateCode& entry : kStates) {
    if (entry.state == sqlState) return entry.code;
  }
  std::string_view cls = sqlState.substr(0, 2);
  if (cls == "08") return kOraEndOfFile;      // connection exception
  if (cls == "22") return kOraInvalidNumber;  // data exception
  if (cls == "23") return 1;  // integrity constraint: Oracle's unique constraint violated
  if (cls == "28") return kOraLogonDenied;
  if (cls == "42") return kOraInvalidSql;
  return 600;  // internal error, with the server's words in the detail
}

Status ConnectFailure(std::string_view message) {
  std::string detail(message);
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
  // the server answered and refused this user, password or client
  if (Contains(message, "password authentication failed") ||
      Contains(message, "authentication failed") || Contains(message, "no password supplied") ||
      Contains(message, "pg_hba.conf") || Contains(message, "role \"") ||
      Contains(message, "password is required") || Contains(message, "SCRAM")) {
    return Fail(kOraLogonDenied, detail);
  }
  if (Contains(message, "could not translate host name") ||
      Contains(message, "invalid connection option") || Contains(message, "missing \"=\"") ||
      Contains(message, "invalid URI") || Contains(message, "invalid integer value") ||
      Contains(message, "invalid value") || Contains(message, "does not exist") ||
      Contains(message, "unterminated quoted string") || Contains(message, "invalid port")) {
    return Fail(kOraUnresolvedHost, detail);
  }
  return Fail(kOraNoListener, detail);
}

}  // namespace oci
