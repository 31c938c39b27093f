// The local database's sessions. Choices a user of the database meets:
// - Transactions as in Oracle: DML opens one, COMMIT and ROLLBACK end it, a definition
//   (CREATE, DROP, ALTER, TRUNCATE) commits before it runs, a normal log off commits, and a
//   session that ends without logging off keeps nothing uncommitted.
// - NUMBER values are SQLite numbers: integers exact to 19 digits, others IEEE doubles of
//   15 to 17 significant digits, fetched in Oracle's text form (".5", "-2.25", "100").
// - Dates are text 'YYYY-MM-DD HH24:MI:SS'; a DATE fetched without TO_CHAR comes in Oracle's
//   default format DD-MON-RR. Date arithmetic works on TO_DATE(...) and SYSDATE terms.
// - CHAR values are stored as given and blank-padded to their size when fetched.
#include "oci/local/local_driver.h"

#include "oci/date_format.h"
#include "oci/local/catalog.h"
#include "oci/local/oracle_functions.h"
#include "oci/local/oracle_types.h"
#include "oci/local/read_ahead.h"
#include "oci/local/session_state.h"
#include "oci/local/sql_translate.h"
#include "oci/number_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oci {

namespace {

using local::Attachment;
using local::FetchForm;
using local::OracleType;
using local::SchemaAccess;
using local::SessionState;
using local::StatementKind;
using local::StoredValue;

constexpr int kNotConnected = 3114;
constexpr int kInsufficientPrivileges = 1031;
constexpr int kTooManySchemas = 1000;
// A query that has given this many rows is read on ahead by a thread of its own; shorter
// ones, as most are, never start one.
constexpr std::uint64_t kReadAheadAfter = 256;

// --- errors ------------------------------------------------------------------------------

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// SQLite names the own schema "main"; Oracle names it after its owner. MAIN is the schema
// that the translation added to a bare name, which the message leaves out again.
std::string OracleObjectName(const SessionState& state, std::string name) {
  name = local::WithoutAliases(std::move(name));
  if (StartsWith(name, "main.")) name = state.facts.user + name.substr(4);
  if (StartsWith(name, "MAIN.")) name = name.substr(5);
  return name;
}

Status SyntaxError(std::string_view message, std::string_view sql, StatementKind kind) {
  int depth = 0;
  for (char c : sql) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
  std::string detail = local::WithoutAliases(std::string(message));
  if (depth > 0) return Fail(907, detail);
  if (message.find("near \")\"") != std::string_view::npos ||
      message.find("near \",\"") != std::string_view::npos ||
      message.find("near \"FROM\"") != std::string_view::npos) {
    return Fail(936, detail);
  }
  if (kind == StatementKind::kOther) return Fail(900, detail);
  return Fail(933, detail);
}

// The Oracle error for a failed SQLite call, with SQLite's own words as the detail.
Status MapError(SessionState& state, int rc, std::string_view sql, StatementKind kind) {
  if (!state.errors.first.ok()) {
    Status first = std::exchange(state.errors.first, {});
    // The column check knows its table and column; the schema is the session's own.
    if (first.code == 12899 || first.code == 1438) {
      first.detail = "\"" + state.facts.user + "\"." + first.detail;
    }
    return first;
  }
  if (!state.denial.ok()) return std::exchange(state.denial, {});
  std::string message = local::SqliteMessage(state.db);
  std::string detail = local::WithoutAliases(message);
  auto after = [&](std::string_view prefix) {
    return OracleObjectName(state, message.substr(prefix.size()));
  };
  switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
      if (rc == SQLITE_CONSTRAINT_NOTNULL) return Fail(1400, detail);
      if (rc == SQLITE_CONSTRAINT_FOREIGNKEY) return Fail(2291, detail);
      if (rc == SQLITE_CONSTRAINT_CHECK) return Fail(2290, detail);
      return Fail(1, detail);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
      return Fail(local::kDamagedDatabase, detail);
    case SQLITE_READONLY:
      if (local::NeedsRecovery(rc)) {
        return Fail(local::kDamagedDatabase,
                    detail +
                        " (a schema that the statement reads was left part way by its "
                        "writer; a logon as its owner rolls it back)");
      }
      return Fail(kInsufficientPrivileges, detail);
    case SQLITE_AUTH:
      return Fail(kInsufficientPrivileges, detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Fail(54, detail);
    case SQLITE_MISMATCH:
      return Fail(932, detail);
    case SQLITE_TOOBIG:
      return Fail(1401, detail);
    default:
      break;
  }
  if (StartsWith(message, "no such table: ")) return Fail(942, after("no such table: "));
  if (StartsWith(message, "unknown database ")) return Fail(942, after("unknown database "));
  if (StartsWith(message, "no such column: ")) return Fail(904, after("no such column: "));
  if (StartsWith(message, "no such function: ")) return Fail(904, after("no such function: "));
  if (StartsWith(message, "wrong number of arguments")) return Fail(909, detail);
  if (message.find("already exists") != std::string::npos) return Fail(955, detail);
  if (message == "incomplete input") return Fail(921, detail);
  if (StartsWith(message, "unrecognized token")) return Fail(911, detail);
  if (message.find("syntax error") != std::string::npos) return SyntaxError(message, sql, kind);
  if (message.find("may not be modified") != std::string::npos) {
    return Fail(kInsufficientPrivileges, detail);
  }
  if (message == "not authorized") return Fail(kInsufficientPrivileges, detail);
  // A view kept in one schema file cannot read another: its grantees attach them apart.
  if (message.find("cannot reference objects in database") != std::string::npos) {
    return Fail(kInsufficientPrivileges, detail);
  }
  if (message.find("division by zero") != std::string::npos) return Fail(1476, detail);
  return Fail(900, detail);
}

// The driver's own statements: no user text, so the authorizer lets them through.
class Internal {
 public:
  explicit Internal(SessionState& state) : state_(state) { state_.internal = true; }
  ~Internal() { state_.internal = false; }
  Internal(const Internal&) = delete;
  Internal& operator=(const Internal&) = delete;

 private:
  SessionState& state_;
};

int RunInternal(SessionState& state, const char* sql) {
  Internal internal(state);
  return sqlite3_exec(state.db, sql, nullptr, nullptr, nullptr);
}

// Every call that may use the connection first stops the thread reading ahead, if any: it
// waits between two rows until its query is fetched from again.
void ParkReading(SessionState& state) {
  if (state.reading == nullptr) return;
  state.reading->Park();
  state.reading = nullptr;
}

Status Commit(SessionState& state) {
  if (sqlite3_get_autocommit(state.db)) return Ok();
  int rc = RunInternal(state, "COMMIT");
  return rc == SQLITE_OK ? Ok() : MapError(state, rc, "COMMIT", StatementKind::kCommit);
}

Status Rollback(SessionState& state) {
  if (sqlite3_get_autocommit(state.db)) return Ok();
  int rc = RunInternal(state, "ROLLBACK");
  return rc == SQLITE_OK ? Ok() : MapError(state, rc, "ROLLBACK", StatementKind::kRollback);
}

// --- the authorizer ----------------------------------------------------------------------

int Deny(SessionState& state, std::string detail) {
  if (state.denial.ok()) state.denial = Fail(kInsufficientPrivileges, std::move(detail));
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
    std::string name = db ? local::WithoutAliases(db) : "";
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
      return writesOwn(database, a1);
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
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
      return writesOwn(database, a1);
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

// --- schemas attached on demand ----------------------------------------------------------

std::string FileUri(const std::string& path) {
  // "file:" then "//" would start an authority: an empty one keeps a path such as
  // "//srv/db" as it is.
  std::string uri = path.starts_with("//") ? "file://" : "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?mode=ro";
}

Attachment* FindAttachment(SessionState& state, const std::string& schema) {
  for (Attachment& a : state.attachments) {
    if (a.schema == schema) return &a;
  }
  return nullptr;
}

void Unpin(SessionState& state, const std::vector<std::string>& schemas) {
  for (const std::string& schema : schemas) {
    if (Attachment* a = FindAttachment(state, schema)) --a->pins;
  }
}

// Makes room under SQLite's limit by detaching the schema used least recently that no live
// statement names.
Status DetachOne(SessionState& state) {
  std::vector<Attachment*> idle;
  for (Attachment& a : state.attachments) {
    if (a.pins == 0) idle.push_back(&a);
  }
  std::sort(idle.begin(), idle.end(),
            [](const Attachment* x, const Attachment* y) { return x->lastUse < y->lastUse; });
  for (Attachment* a : idle) {
    std::string sql = "DETACH DATABASE \"" + local::SchemaAlias(a->schema) + "\"";
    if (RunInternal(state, sql.c_str()) != SQLITE_OK) continue;  // still read in this transaction
    std::string schema = a->schema;
    std::erase_if(state.attachments, [&](const Attachment& x) { return x.schema == schema; });
    return Ok();
  }
  return Fail(kTooManySchemas, "too many schemas in use at once");
}

Status Attach(SessionState& state, const std::string& schema) {
  std::string path = local::SchemaPath(state.folder, schema);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return Fail(local::kDamagedDatabase, schema + ".sqlite is missing");
  }
  int limit = sqlite3_limit(state.db, SQLITE_LIMIT_ATTACHED, -1);
  while (static_cast<int>(state.attachments.size()) >= limit) {
    Status status = DetachOne(state);
    if (!status.ok()) return status;
  }
  std::string uri = FileUri(path);
  std::string alias = local::SchemaAlias(schema);
  std::string detach = "DETACH DATABASE \"" + alias + "\"";
  Internal internal(state);
  // Read-only, the attachment cannot roll back what a killed writer left: that is done once
  // on a writable connection of its own, and the schema attached again.
  for (int attempt = 0;; ++attempt) {
    sqlite3_stmt* attach = nullptr;
    int rc = sqlite3_prepare_v2(state.db, "ATTACH DATABASE ?1 AS ?2", -1, &attach, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(attach, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(attach, 2, alias.c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(attach);
      sqlite3_finalize(attach);
    }
    Status status;
    if (rc != SQLITE_DONE) {
      status = local::SchemaFailure(schema, state.db, rc);
    } else {
      // A damaged file may attach without complaint; reading its schema finds out.
      std::string probe = "SELECT count(*) FROM \"" + alias + "\".sqlite_schema";
      rc = sqlite3_exec(state.db, probe.c_str(), nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) break;
      status = local::SchemaFailure(schema, state.db, rc);
      sqlite3_exec(state.db, detach.c_str(), nullptr, nullptr, nullptr);
    }
    if (attempt > 0 || !local::NeedsRecovery(rc)) return status;
    Status recovered = local::RecoverSchema(state.folder, schema);
    if (!recovered.ok()) return recovered.code == local::kResourceBusy ? recovered : status;
  }
  state.attachments.push_back({schema, ++state.clock, 0});
  return Ok();
}

// A writer of a granted schema was killed while the session had it attached: what it left
// is rolled back as on attaching, and retry says whether the statement may try again.
Status RecoverAttached(SessionState& state, const std::vector<std::string>& schemas, bool& retry) {
  retry = false;
  for (const std::string& schema : schemas) {
    struct stat info {};
    if (::stat((local::SchemaPath(state.folder, schema) + "-journal").c_str(), &info) != 0) {
      continue;
    }
    Status status = local::RecoverSchema(state.folder, schema);
    if (!status.ok()) return status;
    retry = true;
  }
  return Ok();
}

Status Pin(SessionState& state, std::vector<std::string> schemas,
           std::vector<std::string>& pinned) {
  std::sort(schemas.begin(), schemas.end());
  schemas.erase(std::unique(schemas.begin(), schemas.end()), schemas.end());
  for (const std::string& schema : schemas) {
    Attachment* a = FindAttachment(state, schema);
    if (a == nullptr) {
      Status status = Attach(state, schema);
      if (!status.ok()) {
        Unpin(state, pinned);
        pinned.clear();
        return status;
      }
      a = FindAttachment(state, schema);
    }
    a->lastUse = ++state.clock;
    ++a->pins;
    pinned.push_back(schema);
  }
  return Ok();
}

// --- statements --------------------------------------------------------------------------

struct ColumnState {
  OracleType type;
  std::string buffer;  // converted text, reused from row to row
  Field field;
};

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

// What the text form of a value is made from. A number read as text (a number stored in a
// VARCHAR2 column) takes SQLite's own text of it.
StoredValue StoredValueOf(sqlite3_value* value, FetchForm form) {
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

class LocalStatement : public Statement {
 public:
  LocalStatement(std::shared_ptr<SessionState> state, sqlite3_stmt* stmt, StatementKind kind,
                 std::string sql, std::vector<std::string> pinned)
      : state_(std::move(state)),
        stmt_(stmt),
        kind_(kind),
        sql_(std::move(sql)),
        pinned_(std::move(pinned)) {
    if (stmt_ != nullptr) DescribeColumns();
  }

  ~LocalStatement() override {
    StopReadAhead();
    ParkReading(*state_);
    sqlite3_finalize(stmt_);
    if (!state_->loggedOff) Unpin(*state_, pinned_);
  }

  LocalStatement(const LocalStatement&) = delete;
  LocalStatement& operator=(const LocalStatement&) = delete;

  Status Describe(std::vector<ColumnDescription>& columns) override {
    if (state_->loggedOff) return Fail(kNotConnected);
    columns.clear();
    for (const ColumnState& column : columns_) columns.push_back(column.type.description);
    return Ok();
  }

  Status Execute() override {
    if (state_->loggedOff) return Fail(kNotConnected);
    SessionState& state = *state_;
    StopReadAhead();
    ParkReading(state);
    rows_ = 0;
    pending_ = false;
    done_ = false;
    executed_ = true;
    if (kind_ == StatementKind::kCommit) return Commit(state);
    if (kind_ == StatementKind::kRollback) return Rollback(state);
    sqlite3_reset(stmt_);
    if (kind_ == StatementKind::kDdl) {
      // Oracle commits before and after a definition.
      Status status = Commit(state);
      if (!status.ok()) return status;
    } else if (kind_ == StatementKind::kDml && sqlite3_get_autocommit(state.db)) {
      int rc = RunInternal(state, "BEGIN");
      if (rc != SQLITE_OK) return MapError(state, rc, sql_, kind_);
    }
    int rc = Step();
    if (local::NeedsRecovery(rc)) {
      sqlite3_reset(stmt_);
      bool retry = false;
      Status status = RecoverAttached(state, pinned_, retry);
      if (!status.ok()) return status;
      if (retry) rc = Step();
    }
    if (rc == SQLITE_ROW) {
      pending_ = true;
      if (!columns_.empty()) return Ok();
      while ((rc = Step()) == SQLITE_ROW) {
      }
    }
    if (rc != SQLITE_DONE) {
      sqlite3_reset(stmt_);
      return MapError(state, rc, sql_, kind_);
    }
    done_ = true;
    pending_ = false;
    if (kind_ == StatementKind::kDml)
      rows_ = static_cast<std::uint64_t>(sqlite3_changes64(state.db));
    return Ok();
  }

  Status Fetch() override {
    if (state_->loggedOff) return Fail(kNotConnected);
    if (!executed_ || columns_.empty()) return Fail(1002);
    if (!readAheadTried_ && rows_ >= kReadAheadAfter && !done_) StartReadAhead();
    if (readAhead_ != nullptr) {
      if (state_->reading != readAhead_.get()) {
        ParkReading(*state_);
        readAhead_->Resume();
        state_->reading = readAhead_.get();
      }
      // rows_ only counts up to the read-ahead; a query has no RowsAffected.
      Status status = readAhead_->Next();
      if (!status.ok()) return status;
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        Convert(readAhead_->Value(static_cast<int>(i)), columns_[i]);
      }
      return Ok();
    }
    ParkReading(*state_);
    Status status = StepRow();
    if (!status.ok()) return status;
    ++rows_;
    for (std::size_t i = 0; i < columns_.size(); ++i)
      Convert(CurrentValue(static_cast<int>(i)), columns_[i]);
    return Ok();
  }

  Field Column(int index) const override {
    if (index < 0 || index >= static_cast<int>(columns_.size())) return {};
    return columns_[static_cast<std::size_t>(index)].field;
  }

  std::uint64_t RowsAffected() const override { return rows_; }

 private:
  int Step() {
    // Cleared only when set: a write at every row would take the session's cache line from
    // the fetching thread while the rows are read ahead.
    if (!state_->errors.first.ok()) state_->errors.first = {};
    if (!state_->denial.ok()) state_->denial = {};
    return sqlite3_step(stmt_);
  }

  // On to the next row: 0, 1403 at the end, or the error. Runs on the reading thread once
  // there is one.
  Status StepRow() {
    if (pending_) {
      pending_ = false;
    } else {
      if (done_) return Fail(1403);
      int rc = Step();
      if (rc == SQLITE_DONE) {
        done_ = true;
        return Fail(1403);
      }
      if (rc != SQLITE_ROW) {
        done_ = true;
        Status status = MapError(*state_, rc, sql_, kind_);
        sqlite3_reset(stmt_);
        return status;
      }
    }
    return Ok();
  }

  // A value of the current row. The value functions are used on the column's value because
  // each sqlite3_column_ call pays for its own checks.
  StoredValue CurrentValue(int index) const {
    return StoredValueOf(sqlite3_column_value(stmt_, index),
                         columns_[static_cast<std::size_t>(index)].type.form);
  }

  void StartReadAhead() {
    // Tried once per execution: where no thread can be had, the rows are read here.
    readAheadTried_ = true;
    ParkReading(*state_);
    reading_.Prepare();
    readAhead_ = local::ReadAhead::Start(static_cast<int>(columns_.size()), reading_);
    state_->reading = readAhead_.get();
  }

  void StopReadAhead() {
    if (state_->reading == readAhead_.get()) state_->reading = nullptr;
    readAhead_.reset();
    readAheadTried_ = false;
  }

  void DescribeColumns() {
    int count = sqlite3_column_count(stmt_);
    columns_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      ColumnState& column = columns_[static_cast<std::size_t>(i)];
      const char* name = sqlite3_column_name(stmt_, i);
      const char* declared = sqlite3_column_decltype(stmt_, i);
      // A table's column keeps its name as created ("my col"); only an expression's text is
      // reshaped to read as Oracle names it.
      std::string oracleName = declared != nullptr ? std::string(name ? name : "")
                                                   : local::OracleColumnName(name ? name : "");
      if (declared != nullptr) {
        column.type = local::TypeFromDeclaration(declared);
      } else if (oracleName == "ROWID") {
        column.type = local::TypeFromDeclaration("ROWID");
        column.type.form = FetchForm::kRowid;
      } else {
        column.type = local::TypeFromExpression(oracleName);
      }
      column.type.description.name = oracleName;
      const char* database = sqlite3_column_database_name(stmt_, i);
      const char* table = sqlite3_column_table_name(stmt_, i);
      const char* origin = sqlite3_column_origin_name(stmt_, i);
      int notNull = 0;
      if (database && table && origin &&
          sqlite3_table_column_metadata(state_->db, database, table, origin, nullptr, nullptr,
                                        &notNull, nullptr, nullptr) == SQLITE_OK) {
        column.type.description.nullOk = notNull ? 0 : 1;
      }
    }
  }

  void SetText(ColumnState& column, const char* data, std::size_t size) {
    // Oracle has no empty string: an empty text is NULL.
    column.field = {data, size, size == 0};
  }

  void SetBuffer(ColumnState& column) {
    SetText(column, column.buffer.data(), column.buffer.size());
  }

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

  // One value of the current row into its text form.
  void Convert(const StoredValue& value, ColumnState& column) {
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
            FormatDate(date, local::kDefaultDateFormat, column.buffer).ok()) {
          return SetBuffer(column);
        }
        return SetText(column, text, size);
      }
      default:
        return SetText(column, text, size);
    }
  }

  std::shared_ptr<SessionState> state_;
  sqlite3_stmt* stmt_;
  StatementKind kind_;
  std::string sql_;
  std::vector<std::string> pinned_;
  std::vector<ColumnState> columns_;
  bool executed_ = false;
  bool pending_ = false;  // Execute stepped onto the first row
  bool done_ = false;
  std::uint64_t rows_ = 0;
  // The query as the reading thread sees it. It keeps its own copy of the columns' forms:
  // the columns themselves are written by the fetching thread at every row, and reading
  // beside them would pull their cache lines to and fro.
  class Reading : public local::ReadAhead::Rows {
   public:
    explicit Reading(LocalStatement& statement) : statement_(statement) {}
    void Prepare() {
      forms_.clear();
      for (const ColumnState& column : statement_.columns_) forms_.push_back(column.type.form);
    }
    Status Step(local::ReadAhead::Row& row) override {
      Status status = statement_.StepRow();
      if (!status.ok()) return status;
      for (std::size_t i = 0; i < forms_.size(); ++i) {
        row.Add(
            StoredValueOf(sqlite3_column_value(statement_.stmt_, static_cast<int>(i)), forms_[i]));
      }
      return Ok();
    }

   private:
    LocalStatement& statement_;
    std::vector<FetchForm> forms_;
  };

  Reading reading_{*this};
  std::unique_ptr<local::ReadAhead> readAhead_;  // once the query has given many rows
  bool readAheadTried_ = false;
};

// --- the session -------------------------------------------------------------------------

Status OpenSchema(SessionState& state);

class LocalSession : public Session {
 public:
  explicit LocalSession(std::shared_ptr<SessionState> state) : state_(std::move(state)) {}

  ~LocalSession() override {
    ParkReading(*state_);
    // Ending without a log off (the program failed) keeps nothing that was not committed.
    if (!state_->loggedOff) {
      Rollback(*state_);
      state_->loggedOff = true;
    }
  }

  LocalSession(const LocalSession&) = delete;
  LocalSession& operator=(const LocalSession&) = delete;

  Status Prepare(std::string_view sql, std::unique_ptr<Statement>& statement) override {
    if (state_->loggedOff) return Fail(kNotConnected);
    SessionState& state = *state_;
    ParkReading(state);
    local::Translation translation;
    Status status = local::TranslateStatement(
        sql, [&](const std::string& name) { return Access(name); }, translation);
    if (!status.ok()) return status;
    if (translation.kind == StatementKind::kCommit ||
        translation.kind == StatementKind::kRollback) {
      statement = std::make_unique<LocalStatement>(state_, nullptr, translation.kind,
                                                   translation.sql, std::vector<std::string>{});
      return Ok();
    }
    std::vector<std::string> pinned;
    status = Pin(state, translation.schemas, pinned);
    if (!status.ok()) return status;
    state.errors.first = {};
    state.denial = {};
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    auto prepare = [&] {
      return sqlite3_prepare_v3(state.db, translation.sql.c_str(),
                                static_cast<int>(translation.sql.size()), 0, &stmt, &tail);
    };
    int rc = prepare();
    if (local::NeedsRecovery(rc)) {
      bool retry = false;
      status = RecoverAttached(state, pinned, retry);
      if (!status.ok()) {
        Unpin(state, pinned);
        return status;
      }
      if (retry) rc = prepare();
    }
    if (rc != SQLITE_OK || stmt == nullptr) {
      sqlite3_finalize(stmt);
      Unpin(state, pinned);
      if (rc == SQLITE_OK) return Fail(900, "no statement in the text");
      return MapError(state, rc, translation.sql, translation.kind);
    }
    statement = std::make_unique<LocalStatement>(state_, stmt, translation.kind, translation.sql,
                                                 std::move(pinned));
    return Ok();
  }

  Status Logoff() override {
    if (state_->loggedOff) return Fail(kNotConnected);
    ParkReading(*state_);
    // As Oracle does on a normal log off, the open transaction is committed.
    Status status = Commit(*state_);
    if (!status.ok()) Rollback(*state_);
    state_->loggedOff = true;
    return status;
  }

  NameFolding Folding() const override { return NameFolding::Upper; }
  SqlDialect Dialect() const override { return SqlDialect::Oracle; }

  // A read transaction held until logoff: in rollback-journal mode its shared lock on each
  // schema it has read keeps every writer of that schema from committing, so the sessions of
  // a run all see the state of the moment that this one first read it, and no writer's
  // change half. A run reads each table here (its count) before a worker does. In WAL mode
  // readers do not hold writers back, and the library offers no snapshot to share.
  Status BeginSnapshot() override {
    SessionState& state = *state_;
    if (state.loggedOff) return Fail(kNotConnected);
    ParkReading(state);
    if (!sqlite3_get_autocommit(state.db)) {
      return Fail(kOraFetchOutOfSequence, "a snapshot begun inside a transaction");
    }
    std::string mode;
    {
      Internal internal(state);
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(state.db, "PRAGMA main.journal_mode", -1, &stmt, nullptr) ==
              SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW) {
        mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      }
      sqlite3_finalize(stmt);
    }
    if (mode == "wal") {
      return Fail(kOraUnimplemented, state.facts.user +
                                         ".sqlite is in WAL mode, where readers "
                                         "do not hold writers back");
    }
    int rc = RunInternal(state, "BEGIN");
    if (rc == SQLITE_OK) rc = RunInternal(state, "SELECT count(*) FROM main.sqlite_schema");
    if (rc != SQLITE_OK) {
      Rollback(state);
      return MapError(state, rc, "BEGIN", StatementKind::kCommit);
    }
    return Ok();
  }

  // The logon's facts were checked with its password; the worker opens the same schema.
  Status Fork(std::unique_ptr<Session>& worker) override {
    worker.reset();
    if (state_->loggedOff) return Fail(kNotConnected);
    auto state = std::make_shared<SessionState>();
    state->folder = state_->folder;
    state->facts = state_->facts;
    Status status = OpenSchema(*state);
    if (!status.ok()) return status;
    worker = std::make_unique<LocalSession>(std::move(state));
    return Ok();
  }

  // Rowid ranges of equal width between the least and the greatest rowid: a plain select
  // reads a table in rowid order. A table without rowids, or a view, is read whole.
  Status Ranges(std::string_view table, int pieces, std::vector<std::string>& conditions) override {
    conditions.assign(1, "");
    std::string sql = "SELECT min(rowid), max(rowid) FROM " + std::string(table);
    std::unique_ptr<Statement> statement;
    Status status = Prepare(sql, statement);
    if (status.code == kOraInvalidIdentifier) return Ok();
    if (status.ok()) status = statement->Execute();
    if (status.ok()) status = statement->Fetch();
    if (!status.ok()) return status;
    Field least = statement->Column(0);
    Field greatest = statement->Column(1);
    if (least.isNull || greatest.isNull) return Ok();
    long long low = std::strtoll(std::string(least.data, least.size).c_str(), nullptr, 10);
    long long high = std::strtoll(std::string(greatest.data, greatest.size).c_str(), nullptr, 10);
    // The span in unsigned arithmetic: rowids may run from below zero to near its limit.
    unsigned long long span =
        static_cast<unsigned long long>(high) - static_cast<unsigned long long>(low);
    unsigned long long count =
        std::min<unsigned long long>(static_cast<unsigned long long>(pieces), span);
    if (pieces <= 1 || count <= 1) return Ok();
    conditions.clear();
    auto bound = [&](unsigned long long i) {
      return std::to_string(static_cast<long long>(static_cast<unsigned long long>(low) +
                                                   span / count * i + span % count * i / count));
    };
    for (unsigned long long i = 0; i < count; ++i) {
      std::string condition;
      if (i > 0) condition = "rowid >= " + bound(i);
      if (i > 0 && i + 1 < count) condition += " AND ";
      if (i + 1 < count) condition += "rowid < " + bound(i + 1);
      conditions.push_back(std::move(condition));
    }
    return Ok();
  }

 private:
  SchemaAccess Access(const std::string& name) const {
    const local::LogonFacts& facts = state_->facts;
    if (name == facts.user) return SchemaAccess::kOwn;
    if (facts.granted.count(name) != 0) return SchemaAccess::kGranted;
    for (const local::CatalogUser& user : facts.users) {
      if (user.name == name) return SchemaAccess::kDenied;
    }
    return SchemaAccess::kNotASchema;
  }

  std::shared_ptr<SessionState> state_;
};

Status OpenSchema(SessionState& state) {
  std::string path = local::SchemaPath(state.folder, state.facts.user);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return Fail(local::kDamagedDatabase, state.facts.user + ".sqlite is missing");
  }
  int rc = sqlite3_open_v2(
      path.c_str(), &state.db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
      nullptr);
  if (rc == SQLITE_OK) {
    // Set before the first read, so that a schema locked by another writer is waited for
    // here as it is in every later statement.
    sqlite3_busy_timeout(state.db, local::kBusyWaitMilliseconds);
    sqlite3_extended_result_codes(state.db, 1);
    rc = sqlite3_exec(state.db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) return local::SchemaFailure(state.facts.user, state.db, rc);
  sqlite3_db_config(state.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(state.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(state.db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(state.db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  if (!local::RegisterOracleFunctions(state.db, &state.errors) ||
      !local::RegisterDictionary(&state) ||
      RunInternal(state, "PRAGMA foreign_keys=ON") != SQLITE_OK ||
      // A schema is mostly read whole, by exports: larger pages make a quarter of the reads.
      // It takes effect only when the schema's file is still empty.
      RunInternal(state, "PRAGMA page_size=16384") != SQLITE_OK ||
      RunInternal(state, "CREATE TEMP VIEW DUAL(DUMMY) AS SELECT 'X'") != SQLITE_OK) {
    return Fail(local::kDamagedDatabase, sqlite3_errmsg(state.db));
  }
  sqlite3_set_authorizer(state.db, Authorize, &state);
  return Ok();
}

}  // namespace

Status LocalLogon(const HostTarget& target, std::string_view user, std::string_view password,
                  std::unique_ptr<Session>& session) {
  auto state = std::make_shared<SessionState>();
  state->folder = target.location;
  while (state->folder.size() > 1 && state->folder.back() == '/') state->folder.pop_back();
  Status status = local::CheckLogon(state->folder, user, password, state->facts);
  if (!status.ok()) return status;
  status = OpenSchema(*state);
  if (!status.ok()) return status;
  session = std::make_unique<LocalSession>(std::move(state));
  return Ok();
}

}  // namespace oci
