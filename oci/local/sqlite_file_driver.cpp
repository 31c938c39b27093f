// A plain SQLite file keeps SQLite's dynamic types: every column is described as
// kTypeAnyData and each value comes with the type it holds (Field::type), so that an integer
// stays an integer, a real a real, a text a text and a blob a blob, whatever the column
// declares. A column declared DATE holds whatever text or number was put in it, and is read
// as that. The file is never written: it is opened read-only, the connection is query-only,
// and the authorizer lets nothing but reads through.
#include "oci/local/sqlite_file_driver.h"

#include "oci/host_string.h"
#include "oci/local/catalog.h"
#include "oci/local/oracle_functions.h"
#include "oci/local/read_ahead.h"
#include "oci/local/rowid_ranges.h"
#include "oci/sql_text.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oci {

namespace {

constexpr std::string_view kPrefix = "sqlite:";
// A query that has given this many rows is read on ahead by a thread of its own, as the
// local database's are.
constexpr std::uint64_t kReadAheadAfter = 256;

// SQLite takes "name", `name` and [name]; the last is not a pair of one character, and the
// engine never writes it.
const SqlTokenRules kSqliteTokens{.nameQuotes = "\"`", .wordExtras = "$", .numbers = true};

// The dictionary, as views of the temporary schema that only this connection sees: the file's
// own tables, not SQLite's.
constexpr const char* kDictionary =
    "CREATE TEMP VIEW all_users(USERNAME, USER_ID, CREATED) AS SELECT 'MAIN', 0, NULL;"
    "CREATE TEMP VIEW all_tables(OWNER, TABLE_NAME) AS SELECT 'MAIN', name"
    " FROM main.sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\';"
    "CREATE TEMP VIEW dual(DUMMY) AS SELECT 'X';";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

struct Connection {
  sqlite3* db = nullptr;
  std::string path;              // the file, which a forked session opens again
  bool internal = false;         // the driver's own statements pass the authorizer
  local::FunctionErrors errors;  // what Oracle's functions raised during a statement
  Status denial;                 // what the authorizer refused during a statement
  bool loggedOff = false;
  local::ReadAhead* reading = nullptr;  // the thread that may be stepping a query

  ~Connection() { sqlite3_close_v2(db); }
};

// Reads only: a statement that would write, attach, set a PRAGMA or load code is refused
// before it runs.
int AuthorizeRead(void* data, int action, const char*, const char* a2, const char*, const char*) {
  auto& connection = *static_cast<Connection*>(data);
  if (connection.internal) return SQLITE_OK;
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (a2 == nullptr || (sqlite3_stricmp(a2, "load_extension") != 0 &&
                            sqlite3_stricmp(a2, "fts3_tokenizer") != 0)) {
        return SQLITE_OK;
      }
      break;
    default:
      break;
  }
  if (connection.denial.ok()) {
    connection.denial = Fail(kOraInsufficientPrivileges, "the SQLite file is opened read-only");
  }
  return SQLITE_DENY;
}

// Every call that may use the connection first stops the thread reading ahead, if any, between
// two rows.
void ParkReading(Connection& connection) {
  if (connection.reading == nullptr) return;
  connection.reading->Park();
  connection.reading = nullptr;
}

// One of the driver's own statements, past the authorizer; SQLite's result code.
int RunInternal(Connection& connection, const char* sql, std::string* firstValue = nullptr) {
  connection.internal = true;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(connection.db, sql, -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      if (firstValue != nullptr && text != nullptr) {
        *firstValue = reinterpret_cast<const char*>(text);
      }
      firstValue = nullptr;
    }
  }
  sqlite3_finalize(stmt);
  connection.internal = false;
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Status MapError(Connection& connection, int rc) {
  if (!connection.errors.first.ok()) return std::exchange(connection.errors.first, {});
  if (!connection.denial.ok()) return std::exchange(connection.denial, {});
  std::string message = local::SqliteMessage(connection.db);
  auto name = [&](std::string_view prefix) {
    std::string rest = message.substr(prefix.size());
    for (std::string_view schema : {"main.", "MAIN."}) {
      if (StartsWith(rest, schema)) rest.erase(0, schema.size());
    }
    return rest;
  };
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
      return Fail(local::kDamagedDatabase, message);
    case SQLITE_READONLY:
    case SQLITE_AUTH:
    case SQLITE_PERM:
      return Fail(kOraInsufficientPrivileges, message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Fail(local::kResourceBusy, message);
    default:
      break;
  }
  if (StartsWith(message, "no such table: ")) return Fail(kOraNoSuchTable, name("no such table: "));
  if (StartsWith(message, "no such column: ")) {
    return Fail(kOraInvalidIdentifier, name("no such column: "));
  }
  if (StartsWith(message, "no such function: ")) {
    return Fail(kOraInvalidIdentifier, name("no such function: "));
  }
  if (StartsWith(message, "unrecognized token")) return Fail(kOraInvalidCharacter, message);
  return Fail(kOraInvalidSql, message);
}

// Room for the text of any integer or real below.
constexpr std::size_t kNumberTextSize = 32;

// An integer's digits into text; their count.
std::size_t IntegerText(std::int64_t value, char* text) {
  return static_cast<std::size_t>(std::to_chars(text, text + kNumberTextSize, value).ptr - text);
}

// A real as text that SQLite reads back as the same real: the shortest digits that do, with
// ".0" where they would read as an integer; an infinity as SQLite's own overflowing literal.
std::size_t RealText(double value, char* text) {
  if (std::isinf(value)) {
    std::string_view overflow = value < 0 ? "-1e999" : "1e999";
    std::memcpy(text, overflow.data(), overflow.size());
    return overflow.size();
  }
  char* end = std::to_chars(text, text + kNumberTextSize - 2, value).ptr;
  if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
    *end++ = '.';
    *end++ = '0';
  }
  return static_cast<std::size_t>(end - text);
}

void HexText(const unsigned char* bytes, std::size_t size, std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text.resize(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
}

class FileStatement : public Statement {
 public:
  FileStatement(std::shared_ptr<Connection> connection, sqlite3_stmt* stmt)
      : connection_(std::move(connection)), stmt_(stmt) {
    fields_.resize(static_cast<std::size_t>(sqlite3_column_count(stmt_)));
    texts_.resize(fields_.size());
  }
  ~FileStatement() override {
    StopReadAhead();
    ParkReading(*connection_);
    sqlite3_finalize(stmt_);
  }
  FileStatement(const FileStatement&) = delete;
  FileStatement& operator=(const FileStatement&) = delete;

  Status Describe(std::vector<ColumnDescription>& columns) override {
    ParkReading(*connection_);
    columns.clear();
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
      ColumnDescription column;
      const char* name = sqlite3_column_name(stmt_, i);
      column.name = name ? name : "";
      column.dbType = kTypeAnyData;
      column.nullOk = NullAllowed(i) ? 1 : 0;
      columns.push_back(std::move(column));
    }
    return Ok();
  }

  Status Execute() override {
    if (connection_->loggedOff) return Fail(kOraNotConnected);
    StopReadAhead();
    ParkReading(*connection_);
    sqlite3_reset(stmt_);
    executed_ = true;
    done_ = false;
    pending_ = false;
    rows_ = 0;
    int rc = Step();
    if (rc == SQLITE_ROW) {
      pending_ = true;
      return Ok();
    }
    done_ = true;
    return rc == SQLITE_DONE ? Ok() : MapError(*connection_, rc);
  }

  Status Fetch() override {
    if (connection_->loggedOff) return Fail(kOraNotConnected);
    if (!executed_ || fields_.empty()) return Fail(kOraFetchOutOfSequence);
    if (!readAheadTried_ && rows_ >= kReadAheadAfter && !done_) StartReadAhead();
    if (readAhead_ != nullptr) {
      if (connection_->reading != readAhead_.get()) {
        ParkReading(*connection_);
        readAhead_->Resume();
        connection_->reading = readAhead_.get();
      }
      Status status = readAhead_->Next();
      if (!status.ok()) return status;
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        Take(readAhead_->Value(static_cast<int>(i)), i);
      }
      return Ok();
    }
    ParkReading(*connection_);
    Status status = StepRow();
    if (!status.ok()) return status;
    ++rows_;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      Take(Stored(sqlite3_column_value(stmt_, static_cast<int>(i))), i);
    }
    return Ok();
  }

  Field Column(int index) const override {
    if (index < 0 || index >= static_cast<int>(fields_.size())) return {};
    return fields_[static_cast<std::size_t>(index)];
  }

  std::uint64_t RowsAffected() const override { return 0; }

 private:
  int Step() {
    // Cleared only when set: a write at every row would take the connection's cache line
    // from the fetching thread while the rows are read ahead.
    if (!connection_->errors.first.ok()) connection_->errors.first = {};
    if (!connection_->denial.ok()) connection_->denial = {};
    return sqlite3_step(stmt_);
  }

  // On to the next row: 0, 1403 at the end, or the error. Runs on the reading thread once
  // there is one.
  Status StepRow() {
    if (pending_) {
      pending_ = false;
      return Ok();
    }
    if (done_) return Fail(kOraNoDataFound);
    int rc = Step();
    if (rc == SQLITE_ROW) return Ok();
    done_ = true;
    return rc == SQLITE_DONE ? Fail(kOraNoDataFound) : MapError(*connection_, rc);
  }

  static local::StoredValue Stored(sqlite3_value* value) {
    local::StoredValue stored;
    stored.storage = sqlite3_value_type(value);
    switch (stored.storage) {
      case SQLITE_INTEGER:
        stored.integer = sqlite3_value_int64(value);
        break;
      case SQLITE_FLOAT:
        stored.real = sqlite3_value_double(value);
        break;
      case SQLITE_BLOB:
        stored.bytes = static_cast<const char*>(sqlite3_value_blob(value));
        stored.size = static_cast<std::size_t>(sqlite3_value_bytes(value));
        break;
      case SQLITE_TEXT:
        stored.bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        stored.size = static_cast<std::size_t>(sqlite3_value_bytes(value));
        break;
      default:
        break;
    }
    return stored;
  }

  void StartReadAhead() {
    // Tried once per execution: where no thread can be had, the rows are read here.
    readAheadTried_ = true;
    ParkReading(*connection_);
    readAhead_ = local::ReadAhead::Start(static_cast<int>(fields_.size()), reading_);
    connection_->reading = readAhead_.get();
  }

  void StopReadAhead() {
    if (connection_->reading == readAhead_.get()) connection_->reading = nullptr;
    readAhead_.reset();
    readAheadTried_ = false;
  }

  bool NullAllowed(int i) const {
    const char* database = sqlite3_column_database_name(stmt_, i);
    const char* table = sqlite3_column_table_name(stmt_, i);
    const char* origin = sqlite3_column_origin_name(stmt_, i);
    int notNull = 0;
    return !(database && table && origin &&
             sqlite3_table_column_metadata(connection_->db, database, table, origin, nullptr,
                                           nullptr, &notNull, nullptr, nullptr) == SQLITE_OK &&
             notNull);
  }

  // A value of the current row in its text form, with the type it holds. A text points
  // into SQLite's own copy or the read-ahead block, which last until the next fetch.
  // A number read ahead comes with its text, made on the reading thread.
  void Take(const local::StoredValue& value, std::size_t i) {
    Field& field = fields_[i];
    std::string& text = texts_[i];
    switch (value.storage) {
      case SQLITE_INTEGER:
        if (value.bytes == nullptr) {
          text.resize(kNumberTextSize);
          text.resize(IntegerText(value.integer, text.data()));
          field = {text.data(), text.size(), false, kTypeNumber};
        } else {
          field = {value.bytes, value.size, false, kTypeNumber};
        }
        return;
      case SQLITE_FLOAT:
        if (value.bytes == nullptr) {
          text.resize(kNumberTextSize);
          text.resize(RealText(value.real, text.data()));
          field = {text.data(), text.size(), false, kTypeBinaryDouble};
        } else {
          field = {value.bytes, value.size, false, kTypeBinaryDouble};
        }
        return;
      case SQLITE_BLOB:
        HexText(reinterpret_cast<const unsigned char*>(value.bytes), value.size, text);
        field = {text.data(), text.size(), false, kTypeBlob};
        return;
      case SQLITE_TEXT:
        // SQLite's empty text is a value, not Oracle's NULL.
        field = {value.bytes ? value.bytes : "", value.size, false, kTypeVarchar2};
        return;
      default:
        field = {};
        return;
    }
  }

  // The query as the reading thread sees it.
  class Reading : public local::ReadAhead::Rows {
   public:
    explicit Reading(FileStatement& statement) : statement_(statement) {}
    Status Step(local::ReadAhead::Row& row) override {
      Status status = statement_.StepRow();
      if (!status.ok()) return status;
      const int count = static_cast<int>(statement_.fields_.size());
      char text[kNumberTextSize];
      for (int i = 0; i < count; ++i) {
        local::StoredValue value = Stored(sqlite3_column_value(statement_.stmt_, i));
        if (value.storage == SQLITE_INTEGER || value.storage == SQLITE_FLOAT) {
          value.size = value.storage == SQLITE_INTEGER ? IntegerText(value.integer, text)
                                                       : RealText(value.real, text);
          value.bytes = text;
        }
        row.Add(value);
      }
      return Ok();
    }

   private:
    FileStatement& statement_;
  };

  std::shared_ptr<Connection> connection_;
  sqlite3_stmt* stmt_;
  std::vector<Field> fields_;       // the current row
  std::vector<std::string> texts_;  // the text made for a number or blob of the current row
  bool executed_ = false;
  bool pending_ = false;  // Execute stepped onto the first row
  bool done_ = false;
  std::uint64_t rows_ = 0;  // fetched by this thread, up to the read-ahead
  Reading reading_{*this};
  std::unique_ptr<local::ReadAhead> readAhead_;  // once the query has given many rows
  bool readAheadTried_ = false;
};

Status Open(const std::string& path, Connection& connection);

class FileSession : public Session {
 public:
  explicit FileSession(std::shared_ptr<Connection> connection)
      : connection_(std::move(connection)) {}

  Status Prepare(std::string_view sql, std::unique_ptr<Statement>& statement) override {
    if (connection_->loggedOff) return Fail(kOraNotConnected);
    ParkReading(*connection_);
    SqlText text(sql, kSqliteTokens);
    if (text.SeveralStatements()) {
      return Fail(kOraNotProperlyEnded, "more than one statement in the text");
    }
    // SYS's dictionary views are the temporary schema's here.
    for (std::size_t s = 0; s < text.Count(); ++s) {
      std::size_t first = s;
      if (DictionaryViewAt(text, s, first) != DictionaryView::None && first < s) {
        text.DropUntil(first, s);
      }
    }
    const std::string translated = text.Text();
    connection_->errors.first = {};
    connection_->denial = {};
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(connection_->db, translated.c_str(),
                                static_cast<int>(translated.size()), 0, &stmt, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return MapError(*connection_, rc);
    }
    if (stmt == nullptr) return Fail(kOraInvalidSql, "no statement in the text");
    statement = std::make_unique<FileStatement>(connection_, stmt);
    return Ok();
  }

  Status Logoff() override {
    if (connection_->loggedOff) return Fail(kOraNotConnected);
    ParkReading(*connection_);
    // A snapshot's shared lock goes with the logon, not with the last statement.
    if (!sqlite3_get_autocommit(connection_->db)) RunInternal(*connection_, "ROLLBACK");
    connection_->loggedOff = true;
    return Ok();
  }

  // SQLite matches bare names in any case, so a name that Oracle's rule keeps bare is found.
  NameFolding Folding() const override { return NameFolding::Upper; }
  SqlDialect Dialect() const override { return SqlDialect::Sqlite; }

  // A read transaction held until logoff: in rollback-journal mode its shared lock keeps
  // every writer of the file from committing, so the sessions that Fork makes, each reading
  // the file alone, all see the state of this moment. In WAL mode readers do not hold
  // writers back, and the library offers no snapshot to share.
  Status BeginSnapshot() override {
    Connection& connection = *connection_;
    if (connection.loggedOff) return Fail(kOraNotConnected);
    ParkReading(connection);
    if (!sqlite3_get_autocommit(connection.db)) {
      return Fail(kOraFetchOutOfSequence, "a snapshot begun inside a transaction");
    }
    std::string mode;
    int rc = RunInternal(connection, "PRAGMA main.journal_mode", &mode);
    if (rc == SQLITE_OK && sqlite3_stricmp(mode.c_str(), "wal") == 0) {
      return Fail(kOraUnimplemented,
                  connection.path + " is in WAL mode, where readers do not hold writers back");
    }
    if (rc == SQLITE_OK) rc = RunInternal(connection, "BEGIN");
    if (rc == SQLITE_OK) rc = RunInternal(connection, "SELECT count(*) FROM main.sqlite_schema");
    if (rc != SQLITE_OK) {
      Status status = MapError(connection, rc);
      if (!sqlite3_get_autocommit(connection.db)) RunInternal(connection, "ROLLBACK");
      return status;
    }
    return Ok();
  }

  // The file opened again, as read-only as this one.
  Status Fork(std::unique_ptr<Session>& worker) override {
    worker.reset();
    if (connection_->loggedOff) return Fail(kOraNotConnected);
    auto connection = std::make_shared<Connection>();
    Status status = Open(connection_->path, *connection);
    if (!status.ok()) return status;
    worker = std::make_unique<FileSession>(std::move(connection));
    return Ok();
  }

  Status Ranges(std::string_view table, int pieces, std::vector<std::string>& conditions) override {
    if (connection_->loggedOff) return Fail(kOraNotConnected);
    return local::RowidRanges(*this, table, pieces, conditions);
  }

 private:
  std::shared_ptr<Connection> connection_;
};

Status Open(const std::string& path, Connection& connection) {
  connection.path = path;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return Fail(kOraUnresolvedHost, path + ": no such file");
  }
  // Not a URI: no part of the path can add open options.
  int rc =
      sqlite3_open_v2(path.c_str(), &connection.db,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_db_config(connection.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(connection.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(connection.db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(connection.db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_busy_timeout(connection.db, local::kBusyWaitMilliseconds);
    // Reading the schema is where a file that is no database, or a damaged one, shows.
    rc = sqlite3_exec(connection.db,
                      "PRAGMA temp_store=MEMORY; SELECT count(*) FROM main.sqlite_schema", nullptr,
                      nullptr, nullptr);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(connection.db, kDictionary, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(connection.db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    std::string words = connection.db ? local::SqliteMessage(connection.db) : sqlite3_errstr(rc);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
      return Fail(local::kResourceBusy, path + ": " + words);
    }
    return Fail(local::kDamagedDatabase, path + ": " + words);
  }
  if (!local::RegisterOracleFunctions(connection.db, &connection.errors)) {
    return Fail(local::kDamagedDatabase, local::SqliteMessage(connection.db));
  }
  sqlite3_set_authorizer(connection.db, AuthorizeRead, &connection);
  return Ok();
}

bool HasPrefix(std::string_view host) {
  if (host.size() < kPrefix.size()) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    if ((host[i] | 0x20) != kPrefix[i]) return false;
  }
  return true;
}

HostForm FileForm(std::string_view host, HostTarget& target) {
  if (HasPrefix(host)) {
    if (host.size() == kPrefix.size()) return HostForm::Malformed;
    target = HostTarget{"sqlite", ExpandHome(host.substr(kPrefix.size()))};
    return HostForm::Resolved;
  }
  std::string path = ExpandHome(host);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return HostForm::NotMine;
  target = HostTarget{"sqlite", path};
  return HostForm::Resolved;
}

bool FromAlias(std::span<const std::string> values, HostTarget& target) {
  if (values[0].empty()) return false;
  target = HostTarget{"sqlite", ExpandHome(values[0])};
  return true;
}

}  // namespace

Status SqliteFileLogon(const HostTarget& target, std::string_view /*user*/,
                       std::string_view /*password*/, std::unique_ptr<Session>& session) {
  auto connection = std::make_shared<Connection>();
  Status status = Open(target.location, *connection);
  if (!status.ok()) return status;
  session = std::make_unique<FileSession>(std::move(connection));
  return Ok();
}

DriverRegistration SqliteFileDriver() {
  return DriverRegistration{.name = "sqlite",
                            .logon = &SqliteFileLogon,
                            .aliasKeys = {"path"},
                            .fromAlias = &FromAlias,
                            .hostForm = &FileForm,
                            .takesPassword = false};
}

}  // namespace oci
