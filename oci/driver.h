// What a database driver gives the call interface. Drivers answer in text: every value is
// fetched in its text form and the call interface converts it to the caller's define buffers,
// so that the fetch rules live in one place.
#pragma once

#include "oci/oci.h"

#include <cstdint>
#include <memory>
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
};

// Where a host string leads: which driver, and what it needs to find the database.
struct HostTarget {
  std::string driver;    // "local" or "postgres"
  std::string location;  // local: the folder; postgres: the libpq conninfo
};

using LogonFunction = Status (*)(const HostTarget& target, std::string_view user,
                                 std::string_view password, std::unique_ptr<Session>& session);

// Drivers are registered by the programs at start (oci/drivers.h), so that the call
// interface knows none of them.
void RegisterDriver(std::string_view name, LogonFunction logon);

// The Oracle message for an error number, without the "ORA-NNNNN: " prefix; "" when unknown.
std::string_view OracleMessage(int code);
// "ORA-NNNNN: message", with the driver's detail where Oracle puts it.
std::string OracleErrorText(int code, std::string detail);

}  // namespace oci
