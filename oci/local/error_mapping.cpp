/*
 * Turns a failed SQLite call into one Oracle error, trying the most specific source first. An
 * error stored in the session state wins, then a stored denial, then the result code, and last the
 * wording of SQLite's message. The message belongs to the connection's latest failure, so the
 * mapping must run before another call on that connection replaces it. Stored errors are cleared
 * as they are returned, so a second call for the same failure can give a different answer.
 */
#include "oci/local/error_mapping.h"

#include "oci/codes.h"
#include "oci/local/catalog.h"

#include <string>
#include <utility>

namespace oci::local {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// SQLite names the own schema "main"; Oracle names it after its owner. MAIN is the schema
// that the translation added to a bare name, which the message leaves out again.
std::string OracleObjectName(const SessionState& state, std::string name) {
  name = WithoutAliases(std::move(name));
  // For user SCOTT, "main.EMP" becomes "SCOTT.EMP": cutting 4 characters keeps the dot. "MAIN.EMP"
  // loses 5 and becomes "EMP".
  if (StartsWith(name, "main.")) name = state.facts.user + name.substr(4);
  if (StartsWith(name, "MAIN.")) name = name.substr(5);
  return name;
}

Status SyntaxError(std::string_view message, std::string_view sql, StatementKind kind) {
  int depth = 0;
  for (char c : sql) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
  std::string detail = WithoutAliases(std::string(message));
  // More opening than closing parentheses means a missing right one: "SELECT (1 FROM T" ends at
  // depth 1. This goes before the token tests, which could otherwise claim the same statement.
  if (depth > 0) return Fail(907, detail);
  // A parser stopped at one of these tokens was usually still waiting for an expression, as in
  // "SELECT FROM EMP".
  if (message.find("near \")\"") != std::string_view::npos ||
      message.find("near \",\"") != std::string_view::npos ||
      message.find("near \"FROM\"") != std::string_view::npos) {
    return Fail(936, detail);
  }
  if (kind == StatementKind::kOther) return Fail(kOraInvalidSql, detail);
  return Fail(kOraNotProperlyEnded, detail);
}

}  // namespace

Status MapError(SessionState& state, int rc, std::string_view sql, StatementKind kind) {
  // Taking the error out with exchange keeps it from being reported again for a later, unrelated
  // failure.
  if (!state.errors.first.ok()) {
    Status first = std::exchange(state.errors.first, {});
    // The column check knows its table and column; the schema is the session's own.
    if (first.code == 12899 || first.code == 1438) {
      first.detail = "\"" + state.facts.user + "\"." + first.detail;
    }
    return first;
  }
  if (!state.denial.ok()) return std::exchange(state.denial, {});
  std::string message = SqliteMessage(state.db);
  std::string detail = WithoutAliases(message);
  // Callers test the prefix first. The cut is made on the raw message, since OracleObjectName
  // removes the aliases itself.
  auto after = [&](std::string_view prefix) {
    return OracleObjectName(state, message.substr(prefix.size()));
  };
  // The low byte is the primary code; the cases inside compare the full rc.
  // SQLITE_CONSTRAINT_NOTNULL is 1299, and 1299 & 0xff is 19, SQLITE_CONSTRAINT.
  switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
      if (rc == SQLITE_CONSTRAINT_NOTNULL) return Fail(1400, detail);
      if (rc == SQLITE_CONSTRAINT_FOREIGNKEY) return Fail(2291, detail);
      if (rc == SQLITE_CONSTRAINT_CHECK) return Fail(2290, detail);
      // The remaining constraint failures, unique and primary keys among them, share this number.
      return Fail(1, detail);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
      return Fail(kDamagedDatabase, detail);
    case SQLITE_READONLY:
      if (NeedsRecovery(rc)) {
        return Fail(kDamagedDatabase,
                    detail +
                        " (a schema that the statement reads was left part way by its "
                        "writer; a logon as its owner rolls it back)");
      }
      return Fail(kOraInsufficientPrivileges, detail);
    case SQLITE_AUTH:
      return Fail(kOraInsufficientPrivileges, detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Fail(kResourceBusy, detail);
    case SQLITE_MISMATCH:
      return Fail(kOraInconsistentTypes, detail);
    case SQLITE_TOOBIG:
      return Fail(1401, detail);
    default:
      // Codes without a case, chiefly the general SQLITE_ERROR, can be told apart only by their
      // text below.
      break;
  }
  if (StartsWith(message, "no such table: "))
    return Fail(kOraNoSuchTable, after("no such table: "));
  if (StartsWith(message, "unknown database "))
    return Fail(kOraNoSuchTable, after("unknown database "));
  if (StartsWith(message, "no such column: "))
    return Fail(kOraInvalidIdentifier, after("no such column: "));
  if (StartsWith(message, "no such function: "))
    return Fail(kOraInvalidIdentifier, after("no such function: "));
  if (StartsWith(message, "wrong number of arguments")) return Fail(909, detail);
  // The object's name comes before these words, as in "table EMP already exists", so the search
  // covers the whole message.
  if (message.find("already exists") != std::string::npos) return Fail(955, detail);
  if (message == "incomplete input") return Fail(921, detail);
  if (StartsWith(message, "unrecognized token")) return Fail(kOraInvalidCharacter, detail);
  if (message.find("syntax error") != std::string::npos) return SyntaxError(message, sql, kind);
  if (message.find("may not be modified") != std::string::npos) {
    return Fail(kOraInsufficientPrivileges, detail);
  }
  if (message == "not authorized") return Fail(kOraInsufficientPrivileges, detail);
  // A view kept in one schema file cannot read another: its grantees attach them apart.
  if (message.find("cannot reference objects in database") != std::string::npos) {
    return Fail(kOraInsufficientPrivileges, detail);
  }
  if (message.find("division by zero") != std::string::npos) return Fail(1476, detail);
  // Unrecognized messages end here, with SQLite's words kept in the detail.
  return Fail(kOraInvalidSql, detail);
}

}  // namespace oci::local
