// The data dictionary views: all_users lists every user; all_tables the tables the session
// may read; session_schema_privs the schemas granted to the session, as Oracle 23ai's schema
// privileges are. A condition owner = '...' is handed to all_tables, so that only that one
// schema is opened.
#include "oci/local/session_state.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oci::local {

namespace {

enum class View { kUsers, kTables, kSchemaPrivileges };

// Deriving from sqlite3_vtab lets SQLite hold the base pointer while the callbacks cast it back to
// this type. The state is borrowed, so it must outlive the table.
struct DictionaryTable : sqlite3_vtab {
  SessionState* state;
  View view;
};

// One shape serves the three views; id carries a number for all_users and is 0 in the others.
struct Row {
  std::string first;   // USERNAME, OWNER or PRIVILEGE
  long long id;        // USER_ID
  std::string second;  // CREATED, TABLE_NAME or SCHEMA
};

// Filter fills rows with the whole result before the first row is read. The cursor stands on a row
// while at is less than rows.size(), and Column relies on that.
struct DictionaryCursor : sqlite3_vtab_cursor {
  std::vector<Row> rows;
  std::size_t at = 0;
};

DictionaryTable* TableOf(sqlite3_vtab_cursor* cursor) {
  return static_cast<DictionaryTable*>(cursor->pVtab);
}

int Connect(sqlite3* db, void* aux, View view, sqlite3_vtab** table, char**) {
  // The order of these columns is a contract: BestIndex takes column 0 of all_tables as OWNER, and
  // Column picks its values by the same positions.
  const char* declaration =
      view == View::kUsers ? "CREATE TABLE x(USERNAME VARCHAR2(128), USER_ID NUMBER, CREATED DATE)"
      : view == View::kTables ? "CREATE TABLE x(OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128))"
                              : "CREATE TABLE x(PRIVILEGE VARCHAR2(40), SCHEMA VARCHAR2(128))";
  int rc = sqlite3_declare_vtab(db, declaration);
  if (rc != SQLITE_OK) return rc;
  // The braces zero the sqlite3_vtab base too, so zErrMsg starts null and Filter can pass it to
  // sqlite3_free before any error was set.
  auto* t = new DictionaryTable{};
  t->state = static_cast<SessionState*>(aux);
  t->view = view;
  *table = t;
  return SQLITE_OK;
}

int ConnectUsers(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** table,
                 char** error) {
  return Connect(db, aux, View::kUsers, table, error);
}

int ConnectTables(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** table,
                  char** error) {
  return Connect(db, aux, View::kTables, table, error);
}

int ConnectSchemaPrivileges(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** table,
                            char** error) {
  return Connect(db, aux, View::kSchemaPrivileges, table, error);
}

int Disconnect(sqlite3_vtab* table) {
  delete static_cast<DictionaryTable*>(table);
  return SQLITE_OK;
}

// Only all_tables has a cheaper plan, an equality on OWNER. The omit flag stays unset, so SQLite
// still tests the equality on the rows that come back.
int BestIndex(sqlite3_vtab* table, sqlite3_index_info* info) {
  info->estimatedCost = 1000;
  if (static_cast<DictionaryTable*>(table)->view != View::kTables) return SQLITE_OK;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& constraint = info->aConstraint[i];
    // A constraint is unusable when its right side is not yet known in the join order being tried;
    // its value could not be passed to Filter.
    if (constraint.iColumn == 0 && constraint.op == SQLITE_INDEX_CONSTRAINT_EQ &&
        constraint.usable) {
      // argvIndex counts from 1, so the owner arrives in Filter as argv[0]; idxNum 1 tells Filter
      // that it is there. With idxNum 0 argv must not be read.
      info->aConstraintUsage[i].argvIndex = 1;
      info->idxNum = 1;
      info->estimatedCost = 10;
      break;
    }
  }
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor) {
  *cursor = new DictionaryCursor{};
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  delete static_cast<DictionaryCursor*>(cursor);
  return SQLITE_OK;
}

// The table names of one schema, read from its own connection or from a file of its own.
Status ReadTables(SessionState* state, const std::string& owner, std::vector<Row>& rows) {
  static constexpr const char* kQuery =
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE "
      "'!' "
      "ORDER BY name";
  // Two passes at most: the second runs only after a successful recovery, and its result is final.
  for (int attempt = 0;; ++attempt) {
    sqlite3* db = state->db;
    sqlite3* own = nullptr;
    int rc = SQLITE_OK;
    // The session's own schema is read on its own connection, which also shows tables it has
    // created but not committed. A granted schema gets a short-lived read-only connection.
    if (owner != state->facts.user) {
      std::string path = SchemaPath(state->folder, owner);
      rc =
          sqlite3_open_v2(path.c_str(), &own, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
      // SQLite can hand back a connection even when opening failed; it is kept for its message and
      // must still be closed. Extended codes let NeedsRecovery see the reason behind a read-only
      // failure.
      if (own != nullptr) {
        sqlite3_extended_result_codes(own, 1);
        sqlite3_busy_timeout(own, kBusyWaitMilliseconds);
      }
      db = own;
    }
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr);
    // The rows of owners read earlier are already here. If 12 were present and this read added 3
    // before failing, the retry cuts back to 12, so no name is listed twice.
    std::size_t before = rows.size();
    // When opening or preparing failed, stmt is null, the loop is skipped and rc keeps that first
    // error.
    while (stmt != nullptr && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      rows.push_back({owner, 0, reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))});
    }
    // The status takes its words from db, so it is built before the statement is finalized and the
    // connection closed. For the own schema, own is null and the close does nothing.
    Status status = rc == SQLITE_DONE ? Ok() : SchemaFailure(owner, db, rc);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(own);
    if (status.ok() || attempt > 0 || !NeedsRecovery(rc)) return status;
    // Read-only, this connection cannot roll back what a killed writer left; that is done
    // once on a writable one, and the names read again.
    rows.resize(before);
    Status recovered = RecoverSchema(state->folder, owner);
    // A lock met during recovery is reported as such; after any other recovery failure the caller
    // gets the error of the read itself.
    if (!recovered.ok()) return recovered.code == kResourceBusy ? recovered : status;
  }
}

// SQLite may call this several times on one cursor, as for the inner side of a join, so the old
// rows and position are dropped first. All file reading happens here, which leaves Next, Eof and
// Column nothing that can fail.
int Filter(sqlite3_vtab_cursor* base, int idxNum, const char*, int, sqlite3_value** argv) {
  auto* cursor = static_cast<DictionaryCursor*>(base);
  DictionaryTable* table = TableOf(base);
  SessionState* state = table->state;
  cursor->rows.clear();
  cursor->at = 0;
  if (table->view == View::kUsers) {
    for (const CatalogUser& user : state->facts.users) {
      cursor->rows.push_back({user.name, user.id, user.created});
    }
    return SQLITE_OK;
  }
  if (table->view == View::kSchemaPrivileges) {
    // A grant lets the grantee read every table of the schema, now and later.
    for (const std::string& owner : state->facts.granted) {
      cursor->rows.push_back({"SELECT ANY TABLE", 0, owner});
    }
    return SQLITE_OK;
  }
  std::vector<std::string> owners;
  if (idxNum == 1) {
    const unsigned char* owner = sqlite3_value_text(argv[0]);
    // A comparison with NULL is true for no row, so the result is empty.
    if (owner == nullptr) return SQLITE_OK;
    std::string name(reinterpret_cast<const char*>(owner));
    // The name must match exactly, case included. An owner that the session may not read gives no
    // rows rather than an error, so the view does not tell whether such a schema exists.
    if (name == state->facts.user || state->facts.granted.count(name) != 0) owners.push_back(name);
  } else {
    owners.push_back(state->facts.user);
    owners.insert(owners.end(), state->facts.granted.begin(), state->facts.granted.end());
  }
  for (const std::string& owner : owners) {
    Status status = ReadTables(state, owner, cursor->rows);
    if (!status.ok()) {
      // SQLite frees zErrMsg itself, so the text must come from its own allocator, and an older
      // message is released before it is replaced.
      sqlite3_free(table->zErrMsg);
      table->zErrMsg = sqlite3_mprintf("%s", status.detail.c_str());
      // MapError hands out this stored status with its Oracle number; SQLITE_ERROR alone would
      // lose it. An error already stored is kept, and the move comes after the detail was copied
      // above.
      if (state->errors.first.ok()) state->errors.first = std::move(status);
      return SQLITE_ERROR;
    }
  }
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* base) {
  ++static_cast<DictionaryCursor*>(base)->at;
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* base) {
  auto* cursor = static_cast<DictionaryCursor*>(base);
  return cursor->at >= cursor->rows.size();
}

// In all_users column 1 leaves text null and so returns the number USER_ID, with CREATED from
// second as column 2. In the other views column 1 is second.
int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
  auto* cursor = static_cast<DictionaryCursor*>(base);
  const Row& row = cursor->rows[cursor->at];
  bool users = TableOf(base)->view == View::kUsers;
  const std::string* text = nullptr;
  if (column == 0) text = &row.first;
  if (column == 1 && !users) text = &row.second;
  if (column == 2) text = &row.second;
  if (text == nullptr) {
    sqlite3_result_int64(context, row.id);
  } else {
    // SQLITE_TRANSIENT makes SQLite copy the text, which the next Filter or Close would destroy.
    sqlite3_result_text(context, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  }
  return SQLITE_OK;
}

// The rowid is the position in this cursor's rows, from 1, so it does not identify a row across
// scans.
int RowId(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(static_cast<DictionaryCursor*>(base)->at + 1);
  return SQLITE_OK;
}

// The modules differ only in xConnect, which fixes the view. Callbacks not set here stay null;
// without xUpdate SQLite refuses writes to the views.
sqlite3_module MakeModule(int (*connect)(sqlite3*, void*, int, const char* const*, sqlite3_vtab**,
                                         char**)) {
  sqlite3_module module{};
  module.iVersion = 0;
  module.xCreate = nullptr;  // eponymous only: the view exists without CREATE VIRTUAL TABLE
  module.xConnect = connect;
  module.xBestIndex = BestIndex;
  module.xDisconnect = Disconnect;
  module.xDestroy = Disconnect;
  module.xOpen = Open;
  module.xClose = Close;
  module.xFilter = Filter;
  module.xNext = Next;
  module.xEof = Eof;
  module.xColumn = Column;
  module.xRowid = RowId;
  return module;
}

// SQLite keeps a pointer to the module rather than a copy, so these have static lifetime.
const sqlite3_module kUsersModule = MakeModule(ConnectUsers);
const sqlite3_module kTablesModule = MakeModule(ConnectTables);
const sqlite3_module kSchemaPrivilegesModule = MakeModule(ConnectSchemaPrivileges);

}  // namespace

// The state is passed without a destructor: SQLite does not own it, and it must outlive the
// connection. The first registration that fails stops the rest.
bool RegisterDictionary(SessionState* state) {
  return sqlite3_create_module_v2(state->db, "ALL_USERS", &kUsersModule, state, nullptr) ==
             SQLITE_OK &&
         sqlite3_create_module_v2(state->db, "ALL_TABLES", &kTablesModule, state, nullptr) ==
             SQLITE_OK &&
         sqlite3_create_module_v2(state->db, "SESSION_SCHEMA_PRIVS", &kSchemaPrivilegesModule,
                                  state, nullptr) == SQLITE_OK;
}

}  // namespace oci::local
