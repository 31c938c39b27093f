#include "oci/local/authorizer.h"

#include "oci/codes.h"
#include "oci/local/sql_translate.h"

#include <cstring>
#include <string>
#include <utility>

namespace oci::local {

namespace {

int Deny(SessionState& state, std::string detail) {
  if (state.denial.ok()) state.denial = Fail(kOraInsufficientPrivileges, std::move(detail));
  return SQLITE_DENY;
}

// User statements may read what is attached (only granted schemas are) and write only their
// own schema; nothing may attach, detach, set a PRAGMA or steer transactions but the driver.
int Authorize(void* data, int action, const char* a1, const char* a2, const char* database,
              const char*) {
  auto& state = *static_cast<SessionState*>(data);
  if (state.internal) return SQLITE_OK;
  auto writesOwn = [&](const char* db, const char* object) {
    if (db != nullptr && std::strcmp(db, "main") == 0) return SQLITE_OK;
    std::string name = db ? WithoutAliases(db) : "";
    if (name == "temp") name = "a temporary object";
    return Deny(state, name + (object ? std::string(".") + object : "") + " is read-only");
  };
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return Deny(state, "ATTACH and DETACH are not allowed");
    case SQLITE_PRAGMA:
      // ALTER TABLE ADD of a column with a check tests the existing rows through this
      // read-only one, on the own schema.
      if (a1 != nullptr && sqlite3_stricmp(a1, "quick_check") == 0 && database != nullptr &&
          std::strcmp(database, "main") == 0) {
        return SQLITE_OK;
      }
      return Deny(state, "PRAGMA is not allowed");
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return Deny(state, "use COMMIT or ROLLBACK");
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
      return Deny(state, "virtual tables are not allowed");
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
      return Deny(state, "temporary objects are not allowed");
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
      return writesOwn(database, a1);
    case SQLITE_ALTER_TABLE:
      return writesOwn(a1, a2);
    case SQLITE_FUNCTION:
      // These reach past SQL: a tokenizer is a raw pointer, an extension is code.
      if (a2 != nullptr && (sqlite3_stricmp(a2, "fts3_tokenizer") == 0 ||
                            sqlite3_stricmp(a2, "load_extension") == 0)) {
        return Deny(state, std::string(a2) + " is not allowed");
      }
      return SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

}  // namespace

void InstallAuthorizer(SessionState& state) { sqlite3_set_authorizer(state.db, Authorize, &state); }

int RunInternal(SessionState& state, const char* sql) {
  Internal internal(state);
  return sqlite3_exec(state.db, sql, nullptr, nullptr, nullptr);
}

}  // namespace oci::local
