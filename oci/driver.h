// What a database driver gives the call interface, and what it must answer: the contract a
// new driver meets. Drivers answer in text: every value is fetched in its text form and the
// call interface converts it to the caller's define buffers, so that the fetch rules live in
// one place.
//
// The SQL a driver is sent is Oracle's, as the export engine (export/), the connection layer
// (db/), the desktop (ui/) and morlin-export (tools/) write it; a driver translates what its
// database does not take as it is:
//   SELECT username FROM all_users ORDER BY username       the schemas, one row each
//   SELECT count(*) FROM all_users
//   SELECT table_name FROM all_tables WHERE owner = 'S' ORDER BY table_name
//   SELECT count(*) FROM all_tables WHERE owner = 'S'      the tables the session may read
//   SELECT COUNT(*) FROM session_schema_privs WHERE schema = 'S'
//                                     optional: the schemas granted to the session whole, as in
//                                     Oracle 23ai; without it (942) all_users is asked instead
//   SELECT COUNT(*) FROM t [WHERE condition]               the condition is the user's text
//   SELECT * FROM t                                        prepared for describe only
//   SELECT a, ROWIDTOCHAR(r), TO_CHAR(d,'fmt') FROM t [WHERE ...] [ORDER BY ...]
// Names in these statements are bare when plain and in double quotes otherwise, by the rule
// that Session::Folding gives; 'fmt' is an Oracle date format model (J, SSSSS, YYYY, MM, DD,
// HH24, MI, SS, ...; oci/date_format.h), and TO_CHAR of a DATE column must give exactly
// Oracle's text for it. ROWIDTOCHAR gives a ROWID column's text. oci/sql_text.h reads these
// statements for a driver: their tokens by its dialect's quoting, the TO_CHAR items of a
// select list (with the column a driver that formats them itself describes), and the
// dictionary questions with their owner; what the driver sends in their place is its own.
//
// What a driver gives back:
// - Describe: Oracle's internal type codes (oci/codes.h) by the column's meaning: kTypeVarchar2,
//   kTypeNumber, kTypeLong, kTypeRowid, kTypeDate and kTypeChar are the six the export writes
//   by type; any other code is read and written as text. dbSize as Oracle gives it (DATE 7,
//   NUMBER 22, LONG 0, CHAR(n) and VARCHAR2(n) n).
// - Values: a NUMBER in Oracle's text form, exactly its significant digits (".5", "-2.25",
//   "100", no trailing zeros: oci/number_text.h); a CHAR(n) blank-padded to n; every value
//   with all its bytes, NUL bytes included; NULL as Field::isNull.
// - Errors as Oracle's numbers (oci/codes.h), with the database's own words in the detail:
//   1403 from Fetch at the end of the rows, 1017 for a refused user or password, 12154 for a
//   database that cannot be found, 942 for a table the session cannot read (the detail names
//   it), 904 for an unknown column (the detail names it alone), 933 for a text of more than
//   one statement, 1722 for a value that is not a number, 3113 when the connection breaks
//   during a call and 3114 on every call after. The call interface raises the rest itself
//   (1007 past the select list, 1405, 1406, 1001, 1012, ...).
// - A column whose values each keep a type of their own (SQLite's) is described as
//   kTypeAnyData, and each value's Field::type says which.
// - Session::Folding and Session::Dialect: how bare names fold, so that the engine knows which
//   names to quote, and which SQL the scripts written from the rows must say.
//
// A driver joins by a DriverRegistration (below) that the programs register at start
// (oci/drivers.cpp); one loaded as a module (oci/pg) exports a DriverModuleEntry.
#pragma once

#include "oci/codes.h"
#include "oci/oci.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace oci {

// An Oracle error number with what the driver knows beyond Oracle's words (the missing
// table's name, the server's message). code 0 is success.
struct Status {
  int code = 0;
  std::string detail;
  bool ok() const { return code == 0; }
};

inline Status Ok() { return {}; }
inline Status Fail(int code, std::string detail = {}) { return {code, std::move(detail)}; }

struct ColumnDescription {
  std::string name;              // as the database spells it
  std::int32_t dbSize = 0;       // maximum size in bytes (DATE 7, NUMBER 22, LONG 0, ...)
  std::int16_t dbType = 0;       // Oracle internal type code
  std::int32_t displaySize = 0;  // characters needed to display a value
  std::int16_t precision = 0;    // NUMBER precision, 0 when unknown
  std::int16_t scale = 0;        // NUMBER scale
  std::int16_t nullOk = 1;       // 1 when NULL is allowed
};

// One fetched value in its text form; data stays valid until the next Fetch.
struct Field {
  const char* data = nullptr;
  std::size_t size = 0;
  bool isNull = true;
  // Of a kTypeAnyData column, the type the value holds: kTypeNumber for an integer,
  // kTypeBinaryDouble for a real (its text has a "." or an exponent), kTypeVarchar2 for a
  // text, kTypeBlob for a blob in hex; 0 for a column of one type.
  std::int16_t type = 0;
};

class Statement {
 public:
  virtual ~Statement() = default;
  // The select list; empty for a statement that returns no rows.
  virtual Status Describe(std::vector<ColumnDescription>& columns) = 0;
  // Runs the statement; a query is then positioned before its first row.
  virtual Status Execute() = 0;
  // Advances to the next row: 0 with a row, 1403 at the end, or the error.
  virtual Status Fetch() = 0;
  // Value of select-list item index (from 0) of the current row.
  virtual Field Column(int index) const = 0;
  // Rows changed by DML, for callers that run scripts.
  virtual std::uint64_t RowsAffected() const = 0;
};

class Session {
 public:
  virtual ~Session() = default;
  // Compiles one statement; a text holding more than one is refused.
  virtual Status Prepare(std::string_view sql, std::unique_ptr<Statement>& statement) = 0;
  virtual Status Logoff() = 0;
  virtual NameFolding Folding() const = 0;
  virtual SqlDialect Dialect() const = 0;

  // A run's one moment: from here on every statement of this session reads the database as
  // it was at this call, and so does every session that Fork makes from it, until logoff.
  // A driver that cannot promise it fails with kOraUnimplemented and the run goes on
  // without; a concurrent writer may then be seen half-way.
  virtual Status BeginSnapshot() { return Fail(kOraUnimplemented, "no snapshot for a run"); }
  // Another session of the same user on the same database, for another thread, without a
  // second password check; it reads in this session's snapshot when one was begun. A
  // session and its statements are used by one thread at a time, but for Fork itself: while
  // the session is otherwise idle, several threads may fork it at once, so that the
  // connections of a table's ranges are made side by side.
  virtual Status Fork(std::unique_ptr<Session>& /*worker*/) {
    return Fail(kOraUnimplemented, "no second session from a logon");
  }
  // Conditions that split the rows of table (named as the engine writes it) into at most
  // pieces ranges, each a text for the WHERE of the table's select, ANDed with the user's
  // condition: read one after the other, the ranges give the rows in the order that one
  // plain select of the table gives them. One condition "" (the whole table) where the
  // table cannot be split so, or is too small, by the driver's own measure of its size, for
  // more sessions to pay; kOraUnimplemented where the driver splits no table.
  virtual Status Ranges(std::string_view /*table*/, int /*pieces*/,
                        std::vector<std::string>& /*conditions*/) {
    return Fail(kOraUnimplemented, "no ranges of a table");
  }
};

// Where a host string leads: which driver, and what it needs to find the database.
struct HostTarget {
  std::string driver;    // the name of a registered driver
  std::string location;  // what that driver reads: local: the folder; postgres: the conninfo
};

using LogonFunction = Status (*)(const HostTarget& target, std::string_view user,
                                 std::string_view password, std::unique_ptr<Session>& session);

// What a driver makes of a host string written out, such as "//host/db" for PostgreSQL.
enum class HostForm {
  NotMine,    // not this driver's form: the next driver's is tried
  Resolved,   // the target is filled in
  Malformed,  // this driver's form, but it names nothing: the logon fails with 12154
};
using HostFormFunction = HostForm (*)(std::string_view host, HostTarget& target);

// Turns an alias section of the hosts file into a target. values holds, for each of the
// driver's aliasKeys in order, the section's value ("" when the section has none); false when
// the section names no database.
using AliasFunction = bool (*)(std::span<const std::string> values, HostTarget& target);

// A driver as the call interface and host-string resolution know it.
struct DriverRegistration {
  std::string name = {};                    // HostTarget::driver; driver= in the hosts file
  LogonFunction logon = nullptr;            // opens a session on a resolved target
  std::vector<std::string> aliasKeys = {};  // the keys its alias sections give, lower case
  AliasFunction fromAlias = nullptr;        // null: no aliases lead to this driver
  HostFormFunction hostForm = nullptr;      // null: no host string written out leads here
  bool hostFormLast = false;                // tried after every other driver's form (the local
                                            // folder, which takes any path)
  bool takesPassword = true;                // false: the logon uses none, so none is asked for
};

// Programs register their drivers at start (oci/drivers.h), so that the call interface knows
// none of them. Host-string forms are tried in the order of registration, those marked
// hostFormLast after the rest; registering a name again replaces that driver in its place.
void RegisterDriver(DriverRegistration driver);

// The one entry point of a driver built as a module: an extern "C" function, the module's
// only exported symbol, that gives the driver's logon.
using DriverModuleEntry = LogonFunction (*)();

// The Oracle message for an error number, without the "ORA-NNNNN: " prefix; "" when unknown.
std::string_view OracleMessage(int code);
// "ORA-NNNNN: message", with the driver's detail where Oracle puts it.
std::string OracleErrorText(int code, std::string detail);

}  // namespace oci
