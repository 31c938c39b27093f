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

#include "oci/codes.h"
#include "oci/local/attachments.h"
#include "oci/local/authorizer.h"
#include "oci/local/catalog.h"
#include "oci/local/error_mapping.h"
#include "oci/local/oracle_functions.h"
#include "oci/local/oracle_types.h"
#include "oci/local/read_ahead.h"
#include "oci/local/rowid_ranges.h"
#include "oci/local/session_state.h"
#include "oci/local/sql_translate.h"
#include "oci/local/value_text.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oci {

namespace {

using local::ColumnState;
using local::ConvertValue;
using local::FetchForm;
using local::MapError;
using local::Pin;
using local::RecoverAttached;
using local::RunInternal;
using local::SchemaAccess;
using local::SessionState;
using local::StatementKind;
using local::StoredValue;
using local::StoredValueOf;
using local::Unpin;

// A query that has given this many rows is read on ahead by a thread of its own; shorter
// ones, as most are, never start one.
constexpr std::uint64_t kReadAheadAfter = 256;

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

// --- statements --------------------------------------------------------------------------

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
    if (state_->loggedOff) return Fail(kOraNotConnected);
    columns.clear();
    for (const ColumnState& column : columns_) columns.push_back(column.type.description);
    return Ok();
  }

  Status Execute() override {
    if (state_->loggedOff) return Fail(kOraNotConnected);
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
    if (state_->loggedOff) return Fail(kOraNotConnected);
    if (!executed_ || columns_.empty()) return Fail(kOraFetchOutOfSequence);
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
        ConvertValue(readAhead_->Value(static_cast<int>(i)), columns_[i]);
      }
      return Ok();
    }
    ParkReading(*state_);
    Status status = StepRow();
    if (!status.ok()) return status;
    ++rows_;
    for (std::size_t i = 0; i < columns_.size(); ++i)
      ConvertValue(CurrentValue(static_cast<int>(i)), columns_[i]);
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
      if (done_) return Fail(kOraNoDataFound);
      int rc = Step();
      if (rc == SQLITE_DONE) {
        done_ = true;
        return Fail(kOraNoDataFound);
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
    if (state_->loggedOff) return Fail(kOraNotConnected);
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
      if (rc == SQLITE_OK) return Fail(kOraInvalidSql, "no statement in the text");
      return MapError(state, rc, translation.sql, translation.kind);
    }
    statement = std::make_unique<LocalStatement>(state_, stmt, translation.kind, translation.sql,
                                                 std::move(pinned));
    return Ok();
  }

  Status Logoff() override {
    if (state_->loggedOff) return Fail(kOraNotConnected);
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
    if (state.loggedOff) return Fail(kOraNotConnected);
    ParkReading(state);
    if (!sqlite3_get_autocommit(state.db)) {
      return Fail(kOraFetchOutOfSequence, "a snapshot begun inside a transaction");
    }
    std::string mode;
    {
      local::Internal internal(state);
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
    if (state_->loggedOff) return Fail(kOraNotConnected);
    auto state = std::make_shared<SessionState>();
    state->folder = state_->folder;
    state->facts = state_->facts;
    Status status = OpenSchema(*state);
    if (!status.ok()) return status;
    worker = std::make_unique<LocalSession>(std::move(state));
    return Ok();
  }

  Status Ranges(std::string_view table, int pieces, std::vector<std::string>& conditions) override {
    return local::RowidRanges(*this, table, pieces, conditions);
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
  local::InstallAuthorizer(state);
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
