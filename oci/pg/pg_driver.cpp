#include "oci/pg/pg_driver.h"

#include "oci/date_format.h"
#include "oci/pg/pg_errors.h"
#include "oci/pg/pg_sql.h"
#include "oci/pg/pg_values.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace oci {
namespace {

constexpr int kFirstBatchRows = 1000;
// A row of several megabytes comes alone: memory follows the largest row, not a multiple.
constexpr int kMinBatchRows = 1;
constexpr int kMaxBatchRows = 10000;
constexpr std::size_t kBatchBytes = 1 << 20;   // what one FETCH should bring, roughly
constexpr int kReadAheadRows = 128;            // rows between two reads of the next batch
constexpr std::size_t kDateCacheSize = 20000;  // distinct dates kept per column
// Below this many blocks (4 MiB at the usual 8 kB) a table is read in one piece: reading it
// takes about as long as the logons of more sessions.
constexpr long long kBlocksWorthSplitting = 512;

std::string TrimmedMessage(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The name in 'column "x" does not exist' or 'column t.x does not exist'.
bool UndefinedColumnName(const std::string& message, std::string& name) {
  constexpr std::string_view kStart = "column ";
  constexpr std::string_view kEnd = " does not exist";
  if (message.rfind(kStart, 0) != 0 || message.size() < kStart.size() + kEnd.size() ||
      message.compare(message.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
    return false;
  }
  std::string middle = message.substr(kStart.size(), message.size() - kStart.size() - kEnd.size());
  if (middle.size() >= 2 && middle.front() == '"' && middle.back() == '"') {
    middle = middle.substr(1, middle.size() - 2);
  }
  if (middle.empty()) return false;
  name = middle;
  return true;
}

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The connection and its transaction, shared by the session and its statements so that a
// statement that outlives the logoff fails cleanly instead of touching a closed connection.
class PgConnection {
 public:
  explicit PgConnection(PGconn* conn) : conn_(conn) {
    maxCharBytes_ = MaxCharBytes(pg_encoding_to_char(PQclientEncoding(conn_)));
  }
  ~PgConnection() { Close(); }
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  void Close() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    aheadOwner_ = nullptr;
    aheadResult_.reset();
  }
  PGconn* conn() const { return conn_; }
  int maxCharBytes() const { return maxCharBytes_; }
  unsigned transaction() const { return transaction_; }

  // 3114 once the connection is closed or lost; 3113 is given once, where the loss was seen.
  Status Usable() const {
    if (!conn_ || lost_) return Fail(3114, lostDetail_);
    return Ok();
  }

  // Runs one statement alone through the extended protocol, so a text holding a second
  // statement is refused by the server itself.
  Status Run(const std::string& sql, Result* out = nullptr) {
    if (Status usable = Usable(); !usable.ok()) return usable;
    CollectAhead();
    Result result(PQexecParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
    return Check(std::move(result), out);
  }

  // True when the table named as written has inheritance children of its own; a partitioned
  // table's rows are all in its partitions, which ONLY would leave out.
  Status IsInheritanceParent(const std::string& table, bool& parent) {
    parent = false;
    if (Status usable = Usable(); !usable.ok()) return usable;
    CollectAhead();
    const char* sql =
        "SELECT 1 FROM pg_catalog.pg_inherits i JOIN pg_catalog.pg_class c ON c.oid = i.inhparent"
        " WHERE i.inhparent = pg_catalog.to_regclass($1) AND c.relkind <> 'p' LIMIT 1";
    const char* values[] = {table.c_str()};
    Result result(PQexecParams(conn_, sql, 1, nullptr, values, nullptr, nullptr, 0));
    Result answer;
    if (Status asked = Check(std::move(result), &answer); !asked.ok()) return asked;
    parent = PQntuples(answer.get()) > 0;
    return Ok();
  }

  Status Check(Result result, Result* out) {
    ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    // A connection found closed while an answer was awaited can leave an empty result that
    // looks like success.
    if (PQstatus(conn_) == CONNECTION_BAD) status = PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      if (out) *out = std::move(result);
      return Ok();
    }
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    // Errors that libpq makes itself carry no SQLSTATE: the connection is gone, though a
    // failed write may not have marked it bad yet.
    if (PQstatus(conn_) == CONNECTION_BAD || state == nullptr) {
      lost_ = true;
      lostDetail_ = TrimmedMessage(PQerrorMessage(conn_));
      return Fail(3113, lostDetail_);
    }
    const char* message =
        result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* position =
        result ? PQresultErrorField(result.get(), PG_DIAG_STATEMENT_POSITION) : nullptr;
    std::string detail = message ? message : TrimmedMessage(PQerrorMessage(conn_));
    std::string sqlState = state ? state : "";
    int code = OracleCodeForSqlState(sqlState, detail, position ? std::atoi(position) : 0);
    if (code == 904 && UndefinedColumnName(detail, detail)) {
      // Oracle's own text names the identifier: "NAME": invalid identifier
    } else if (!sqlState.empty()) {
      detail += " (SQLSTATE " + sqlState + ")";
    }
    AfterFailure();
    return Fail(code, detail);
  }

  // A statement of the caller's that is no query runs in a transaction of its own that is
  // read-only from its start, so that not even a SET of the session's defaults opens a way
  // to write. Every transaction ends in ROLLBACK: READ ONLY leaves large objects and
  // sequences writable, and nothing a condition calls may persist.
  Status RunReadOnly(const std::string& sql, Result* out) {
    if (inTransaction_) return Run(sql, out);
    if (Status begun = Begin(); !begun.ok()) return begun;
    Status status = Run(sql, out);
    if (!status.ok() || InSnapshot()) return status;  // rolled back, or kept for the run
    inTransaction_ = false;
    ++transaction_;
    return Run("ROLLBACK");
  }

  // Cursors live in one read-only transaction, begun with the first and ended with the last
  // (or at logoff, in a run's snapshot).
  Status OpenCursor() {
    if (Status begun = Begin(); !begun.ok()) return begun;
    ++openCursors_;
    return Ok();
  }

  void CloseCursor(const std::string& name, unsigned transaction) {
    if (!inTransaction_ || transaction != transaction_) return;  // gone with its transaction
    Run("CLOSE " + name);
    if (inTransaction_ && --openCursors_ == 0 && !InSnapshot()) {
      inTransaction_ = false;
      ++transaction_;
      Run("ROLLBACK");
    }
  }

  // From now on every transaction of the connection imports the snapshot that holder's
  // transaction exported; holder stays open while a connection may need it again.
  Status UseSnapshot(std::shared_ptr<PgConnection> holder, std::string id) {
    if (openCursors_ > 0) return Fail(kOraFetchOutOfSequence, "a snapshot begun with cursors open");
    if (inTransaction_) {
      inTransaction_ = false;
      ++transaction_;
      if (Status ended = Run("ROLLBACK"); !ended.ok()) return ended;
    }
    snapshotHolder_ = std::move(holder);
    snapshot_ = std::move(id);
    return Begin();
  }
  bool InSnapshot() const { return !snapshot_.empty(); }
  const std::shared_ptr<PgConnection>& snapshotHolder() const { return snapshotHolder_; }
  const std::string& snapshot() const { return snapshot_; }

  // Opens the transaction that holds the run's snapshot and exports it.
  Status ExportSnapshot(std::string& id) {
    if (Status begun = Run("BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY");
        !begun.ok()) {
      return begun;
    }
    inTransaction_ = true;
    Result result;
    if (Status exported = Run("SELECT pg_catalog.pg_export_snapshot()", &result); !exported.ok()) {
      return exported;
    }
    id = PQgetvalue(result.get(), 0, 0);
    return Ok();
  }

  // One statement with text parameters, in the connection's transaction when one is open.
  Status RunWith(const char* sql, std::initializer_list<const char*> parameters, Result* out) {
    if (Status usable = Usable(); !usable.ok()) return usable;
    CollectAhead();
    std::vector<const char*> values(parameters);
    Result result(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0));
    return Check(std::move(result), out);
  }

  // A cursor's next batch is asked for before the rows of the current one are used, so the
  // server works while the caller writes. Whatever else is sent first collects that answer
  // for its owner.
  void SendAhead(const void* owner, const std::string& sql) {
    if (!Usable().ok() || aheadOwner_ != nullptr) return;
    if (PQsendQueryParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) {
      return;  // the failure shows again when the batch is asked for
    }
    aheadOwner_ = owner;
    aheadCollected_ = false;
  }

  // The batch asked for ahead, or sql run now when none was.
  Status TakeAhead(const void* owner, const std::string& sql, Result* out) {
    if (aheadOwner_ != owner) return Run(sql, out);
    CollectAhead();
    aheadOwner_ = nullptr;
    return Check(std::move(aheadResult_), out);
  }

  void DropAhead(const void* owner) {
    if (aheadOwner_ != owner) return;
    CollectAhead();
    aheadOwner_ = nullptr;
    aheadResult_.reset();
  }

  // Reads what has arrived of the batch asked for ahead, without waiting, so the server is
  // not held up by a full socket while the caller is busy.
  void ReadAhead() {
    if (aheadOwner_ != nullptr && !aheadCollected_ && conn_) PQconsumeInput(conn_);
  }

  std::string NextCursorName() { return "morlin_cursor_" + std::to_string(++cursorCount_); }

 private:
  // A transaction for the caller's statements: in the run's snapshot when there is one, which
  // a failure's ROLLBACK does not lose, since the next transaction imports it again.
  Status Begin() {
    if (inTransaction_) return Ok();
    if (!InSnapshot()) {
      if (Status begun = Run("BEGIN TRANSACTION READ ONLY"); !begun.ok()) return begun;
      inTransaction_ = true;
      return Ok();
    }
    if (Status begun = Run("BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY");
        !begun.ok()) {
      return begun;
    }
    inTransaction_ = true;
    return Run("SET TRANSACTION SNAPSHOT '" + snapshot_ + "'");
  }

  // A failed statement aborts the transaction and every cursor in it.
  void AfterFailure() {
    if (!inTransaction_) return;
    inTransaction_ = false;
    openCursors_ = 0;
    ++transaction_;
    Run("ROLLBACK");
  }

  void CollectAhead() {
    if (aheadOwner_ == nullptr || aheadCollected_) return;
    Result first;
    while (PGresult* result = PQgetResult(conn_)) {
      if (first) {
        PQclear(result);
      } else {
        first.reset(result);
      }
    }
    aheadResult_ = std::move(first);
    aheadCollected_ = true;
  }

  PGconn* conn_;
  const void* aheadOwner_ = nullptr;  // the statement whose next batch is on its way
  bool aheadCollected_ = false;
  Result aheadResult_;
  int maxCharBytes_ = 4;
  bool lost_ = false;
  std::string lostDetail_;
  bool inTransaction_ = false;
  int openCursors_ = 0;
  unsigned transaction_ = 1;  // changes whenever a transaction ends
  unsigned cursorCount_ = 0;
  std::string snapshot_;                          // the run's snapshot; empty when none
  std::shared_ptr<PgConnection> snapshotHolder_;  // whose transaction exported it
};

class PgStatement : public Statement {
 public:
  PgStatement(std::shared_ptr<PgConnection> connection, std::string sql)
      : connection_(std::move(connection)), original_(std::move(sql)) {}
  ~PgStatement() override { CloseCursor(); }

  Status Prepare() {
    rewrite_ = RewriteSql(original_);
    if (rewrite_.severalStatements) {
      return Fail(933, "a statement text may hold only one statement");
    }
    if (Status described = DescribeOnServer(); !described.ok()) return described;
    // A table's rows are its own, as in Oracle: its children are tables of their own, which
    // an export of each would otherwise write twice. Asked once the statement is known to
    // be sound, so that its own error comes first.
    PgFromTable from = PgFromTable::AsWritten;
    if (!rewrite_.fromTable.empty()) {
      bool parent = false;
      if (Status asked = connection_->IsInheritanceParent(rewrite_.fromTable, parent);
          !asked.ok()) {
        return asked;
      }
      if (parent) from = PgFromTable::Only;
    }
    // TO_CHAR of something that is no date is left to PostgreSQL's to_char
    std::set<int> serverToChar;
    for (const ToCharItem& item : rewrite_.dateItems) {
      if (!IsPgDateType(types_[item.column])) serverToChar.insert(item.column);
    }
    if (from == PgFromTable::Only || !serverToChar.empty()) {
      rewrite_ = RewriteSql(original_, serverToChar, from);
      if (Status described = DescribeOnServer(); !described.ok()) return described;
    }
    for (const ToCharItem& item : rewrite_.dateItems) {
      PgColumnType& column = columns_[item.column];
      if (Status described = DescribeToCharItem(item, column.description); !described.ok()) {
        return described;
      }
      column.kind = PgValueKind::FormatDate;
      formats_[item.column] = item.format;
    }
    return Ok();
  }

  Status Describe(std::vector<ColumnDescription>& columns) override {
    columns.clear();
    for (const PgColumnType& column : columns_) columns.push_back(column.description);
    return Ok();
  }

  Status Execute() override {
    CloseCursor();
    batch_.reset();
    batchRows_ = 0;
    row_ = -1;
    rowsAffected_ = 0;
    failed_ = false;
    if (Status usable = connection_->Usable(); !usable.ok()) return usable;
    if (!rewrite_.isQuery || columns_.empty()) {
      // SHOW, EXPLAIN, SET and the like: small results, taken whole
      Result result;
      if (Status run = connection_->RunReadOnly(rewrite_.sql, &result); !run.ok()) return run;
      rowsAffected_ = std::strtoull(PQcmdTuples(result.get()), nullptr, 10);
      if (PQresultStatus(result.get()) == PGRES_TUPLES_OK) {
        batchRows_ = PQntuples(result.get());
        batch_ = std::move(result);
      }
      lastBatch_ = true;
      return Ok();
    }
    if (Status opened = connection_->OpenCursor(); !opened.ok()) return opened;
    cursor_ = connection_->NextCursorName();
    cursorTransaction_ = connection_->transaction();
    if (Status declared =
            connection_->Run("DECLARE " + cursor_ + " NO SCROLL CURSOR FOR " + rewrite_.sql);
        !declared.ok()) {
      cursor_.clear();
      return declared;
    }
    lastBatch_ = false;
    nextBatchRows_ = FirstBatchRows();
    // the first rows come now, so that a failing query fails its execute
    return FetchBatch();
  }

  Status Fetch() override {
    if (failed_) {
      // after a failed fetch only a new execute helps
      Status usable = connection_->Usable();
      return usable.ok() ? Fail(1002) : usable;
    }
    if (row_ + 1 >= batchRows_) {
      if (lastBatch_ || cursor_.empty()) {
        row_ = batchRows_;
        return Fail(1403);
      }
      if (Status fetched = FetchBatch(); !fetched.ok()) return fetched;
      if (batchRows_ == 0) return Fail(1403);
    }
    ++row_;
    ++rowsAffected_;
    if (row_ % kReadAheadRows == 0) connection_->ReadAhead();
    return ConvertRow();
  }

  Field Column(int index) const override {
    if (row_ < 0 || row_ >= batchRows_ || index < 0 || index >= static_cast<int>(fields_.size())) {
      return {};
    }
    return fields_[index];
  }

  std::uint64_t RowsAffected() const override { return rowsAffected_; }

 private:
  // The select list, without running the query.
  Status DescribeOnServer() {
    PGconn* conn = connection_->conn();
    if (Status usable = connection_->Usable(); !usable.ok()) return usable;
    Status prepared =
        connection_->Check(Result(PQprepare(conn, "", rewrite_.sql.c_str(), 0, nullptr)), nullptr);
    if (!prepared.ok()) return prepared;
    Result description;
    if (Status described = connection_->Check(Result(PQdescribePrepared(conn, "")), &description);
        !described.ok()) {
      return described;
    }
    int count = PQnfields(description.get());
    columns_.assign(count, {});
    types_.assign(count, 0);
    converted_.assign(count, {});
    fields_.assign(count, {});
    formats_.assign(count, {});
    dateCaches_.assign(count, {});
    for (int i = 0; i < count; ++i) {
      types_[i] = PQftype(description.get(), i);
      columns_[i] =
          DescribePgType(types_[i], PQfmod(description.get(), i), connection_->maxCharBytes());
      columns_[i].description.name = PQfname(description.get(), i);
    }
    return MarkNotNullColumns(description.get());
  }

  // NOT NULL columns of tables, from pg_attribute in one question.
  Status MarkNotNullColumns(const PGresult* description) {
    std::map<std::pair<unsigned, int>, std::vector<int>> sources;
    for (int i = 0; i < PQnfields(description); ++i) {
      unsigned table = PQftable(description, i);
      int attribute = PQftablecol(description, i);
      if (table != InvalidOid && attribute > 0) sources[{table, attribute}].push_back(i);
    }
    if (sources.empty()) return Ok();
    std::string tables;
    for (const auto& [source, items] : sources) {
      if (!tables.empty()) tables += ",";
      tables += std::to_string(source.first);
    }
    Result result;
    if (Status asked = connection_->Run("SELECT attrelid, attnum FROM pg_catalog.pg_attribute "
                                        "WHERE attnotnull AND attrelid IN (" +
                                            tables + ")",
                                        &result);
        !asked.ok()) {
      return asked;
    }
    for (int r = 0; r < PQntuples(result.get()); ++r) {
      auto found = sources.find(
          {static_cast<unsigned>(std::strtoul(PQgetvalue(result.get(), r, 0), nullptr, 10)),
           std::atoi(PQgetvalue(result.get(), r, 1))});
      if (found == sources.end()) continue;
      for (int i : found->second) columns_[i].description.nullOk = 0;
    }
    return Ok();
  }

  Status FetchBatch() {
    batch_.reset();
    batchRows_ = 0;
    row_ = -1;
    if (cursorTransaction_ != connection_->transaction()) {
      cursor_.clear();
      failed_ = true;
      return Fail(1002, "the cursor ended with its transaction after an earlier failure");
    }
    Result result;
    Status fetched = connection_->TakeAhead(this, FetchSql(), &result);
    if (fetched.ok() && PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
      fetched = Fail(3113, "the server's answer to FETCH held no rows");
    }
    if (!fetched.ok()) {
      cursor_.clear();
      failed_ = true;
      return fetched;
    }
    batchRows_ = PQntuples(result.get());
    batch_ = std::move(result);
    if (batchRows_ < askedRows_) {
      lastBatch_ = true;
      CloseCursor();  // release the snapshot as soon as the rows are here
    } else {
      AdaptBatchSize();
      connection_->SendAhead(this, FetchSql());
    }
    return Ok();
  }

  // Also notes how many rows the FETCH asks for, which tells the last batch.
  std::string FetchSql() {
    askedRows_ = nextBatchRows_;
    return "FETCH FORWARD " + std::to_string(askedRows_) + " FROM " + cursor_;
  }

  // PostgreSQL pads a char(n) to its n characters, so a char(10485760) is 10 MB a value
  // however short the text: where the declared widths say so, the first FETCH asks for fewer
  // rows, and the later ones follow the sizes that came.
  int FirstBatchRows() const {
    std::size_t declared = 0;
    for (const PgColumnType& column : columns_) {
      if (column.description.dbType == 96) {
        declared += static_cast<std::size_t>(column.description.displaySize);
      }
    }
    if (declared == 0) return kFirstBatchRows;
    return static_cast<int>(
        std::clamp<std::size_t>(kBatchBytes / declared, kMinBatchRows, kFirstBatchRows));
  }

  // Memory stays flat whatever the rows are like: the next FETCH asks for about kBatchBytes.
  void AdaptBatchSize() {
    std::size_t bytes = 0;
    int columns = PQnfields(batch_.get());
    for (int c = 0; c < columns; ++c) bytes += PQgetlength(batch_.get(), 0, c) + 16;
    int rows = static_cast<int>(kBatchBytes / std::max<std::size_t>(bytes, 1));
    nextBatchRows_ = std::clamp(rows, kMinBatchRows, kMaxBatchRows);
  }

  // The current row's fields, each value converted once.
  Status ConvertRow() {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      int c = static_cast<int>(i);
      Field& field = fields_[i];
      if (PQgetisnull(batch_.get(), row_, c)) {
        field = {};
        continue;
      }
      std::string_view text(PQgetvalue(batch_.get(), row_, c),
                            static_cast<std::size_t>(PQgetlength(batch_.get(), row_, c)));
      PgValueKind kind = columns_[i].kind;
      if (kind == PgValueKind::Text) {
        field = {text.data(), text.size(), false};
        continue;
      }
      std::string& out = converted_[i];
      Status status =
          kind == PgValueKind::Number ? NumberFromPg(text, out) : ConvertDate(i, text, out);
      if (!status.ok()) {
        field = {};
        status.detail = "column " + columns_[i].description.name + ": " + status.detail;
        return status;
      }
      field = {out.data(), out.size(), false};
    }
    return Ok();
  }

  // Tables hold few distinct days compared with their rows, and formatting a date costs far
  // more than looking its text up, so each column remembers the texts it made, up to a
  // bound that keeps memory flat.
  Status ConvertDate(std::size_t column, std::string_view text, std::string& out) {
    DateCache& cache = dateCaches_[column];
    if (auto found = cache.find(text); found != cache.end()) {
      out = found->second;
      return Ok();
    }
    OracleDate date;
    Status status = Ok();
    if (IsPgSpecialDate(text)) {
      // no model writes them: their own text, which PostgreSQL reads back
      out.assign(text);
    } else {
      status = DateFromPg(text, date);
      if (status.ok() && columns_[column].kind == PgValueKind::Date) out = StorageText(date);
      if (status.ok() && columns_[column].kind == PgValueKind::FormatDate) {
        status = FormatDate(date, formats_[column], out, DateCalendar::Gregorian);
      }
    }
    if (!status.ok()) return status;
    if (cache.size() >= kDateCacheSize) cache.clear();
    cache.emplace(std::string(text), out);
    return Ok();
  }

  void CloseCursor() {
    connection_->DropAhead(this);
    if (cursor_.empty()) return;
    std::string name = std::move(cursor_);
    cursor_.clear();
    connection_->CloseCursor(name, cursorTransaction_);
  }

  std::shared_ptr<PgConnection> connection_;
  std::string original_;
  PgRewrite rewrite_;
  std::vector<PgColumnType> columns_;
  std::vector<unsigned> types_;         // server type of each column
  std::vector<std::string> formats_;    // TO_CHAR format of the columns formatted here
  std::vector<std::string> converted_;  // current row's values that are not the server's text
  std::vector<Field> fields_;           // the current row
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  // the server's text of a date: ours
  using DateCache = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
  std::vector<DateCache> dateCaches_;  // per date column
  std::string cursor_;                 // open cursor's name, empty when none
  unsigned cursorTransaction_ = 0;
  Result batch_;
  int batchRows_ = 0;
  int row_ = -1;
  bool lastBatch_ = true;
  bool failed_ = false;  // a fetch failed: no more rows until the next execute
  int nextBatchRows_ = kFirstBatchRows;
  int askedRows_ = 0;  // rows the last FETCH asked for
  std::uint64_t rowsAffected_ = 0;
};

// Where a session connects, kept for the sessions that Fork makes and for the connection
// that holds a run's snapshot; libpq keeps the password of a connection as well.
struct PgTarget {
  std::string location;  // conninfo
  std::string user;
  std::string password;
};

void IgnoreNotice(void*, const char*) {}

Status Connect(const PgTarget& target, std::shared_ptr<PgConnection>& connection) {
  // Defaults first, so that the conninfo can override them; the logon's user and password
  // last, so that they win. A lost server must not leave a call hanging.
  const char* keywords[] = {"connect_timeout",  "keepalives",
                            "keepalives_idle",  "keepalives_interval",
                            "keepalives_count", "fallback_application_name",
                            "dbname",           "user",
                            "password",         nullptr};
  const char* values[] = {"10",
                          "1",
                          "30",
                          "10",
                          "3",
                          "morlin",
                          target.location.c_str(),
                          target.user.c_str(),
                          target.password.c_str(),
                          nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (!conn) return Fail(12541, "out of memory");
  if (PQstatus(conn) != CONNECTION_OK) {
    Status failure = ConnectFailure(PQerrorMessage(conn));
    PQfinish(conn);
    return failure;
  }
  PQsetNoticeProcessor(conn, &IgnoreNotice, nullptr);
  auto opened = std::make_shared<PgConnection>(conn);
  // Read-only for good, and dates in the one text form the driver reads (ISO output; the
  // order of day and month in the input stays the server's). A plain scan starts at the
  // table's first block, not where another scan of it happens to be, so that its rows come
  // in the order that the block ranges of a split table give them.
  Status set = opened->Run(
      "SELECT pg_catalog.set_config('default_transaction_read_only', 'on', false),"
      " pg_catalog.set_config('DateStyle', 'ISO', false),"
      " pg_catalog.set_config('synchronize_seqscans', 'off', false)");
  if (!set.ok()) return set;
  connection = std::move(opened);
  return Ok();
}

class PgSession : public Session {
 public:
  PgSession(PgTarget target, std::shared_ptr<PgConnection> connection)
      : target_(std::move(target)), connection_(std::move(connection)) {}
  ~PgSession() override { connection_->Close(); }

  Status Prepare(std::string_view sql, std::unique_ptr<Statement>& statement) override {
    statement.reset();
    auto prepared = std::make_unique<PgStatement>(connection_, std::string(sql));
    if (Status status = prepared->Prepare(); !status.ok()) return status;
    statement = std::move(prepared);
    return Ok();
  }

  Status Logoff() override {
    connection_->Close();
    return Ok();
  }

  NameFolding Folding() const override { return NameFolding::Lower; }
  SqlDialect Dialect() const override { return SqlDialect::PostgreSql; }

  // The snapshot is exported by a connection of its own that does nothing else, so that a
  // failed statement, which ends its session's transaction, cannot end it: the next
  // transaction of any session of the run imports it again.
  Status BeginSnapshot() override {
    if (Status usable = connection_->Usable(); !usable.ok()) return usable;
    std::shared_ptr<PgConnection> holder;
    if (Status connected = Connect(target_, holder); !connected.ok()) return connected;
    std::string id;
    if (Status exported = holder->ExportSnapshot(id); !exported.ok()) return exported;
    return connection_->UseSnapshot(std::move(holder), std::move(id));
  }

  Status Fork(std::unique_ptr<Session>& worker) override {
    worker.reset();
    if (Status usable = connection_->Usable(); !usable.ok()) return usable;
    std::shared_ptr<PgConnection> connection;
    if (Status connected = Connect(target_, connection); !connected.ok()) return connected;
    if (connection_->InSnapshot()) {
      Status joined =
          connection->UseSnapshot(connection_->snapshotHolder(), connection_->snapshot());
      if (!joined.ok()) return joined;
    }
    worker = std::make_unique<PgSession>(target_, std::move(connection));
    return Ok();
  }

  // Block ranges, read by TID range scans (PostgreSQL 14 and later), from the table's size
  // now: blocks added later hold no row of the snapshot but fall in the last, open range.
  // A partitioned table, a parent of others, a view and an older server give the table
  // whole, as its children's row addresses are their own; so does a table of fewer than
  // kBlocksWorthSplitting blocks.
  Status Ranges(std::string_view table, int pieces, std::vector<std::string>& conditions) override {
    conditions.assign(1, "");
    std::string name(table);
    Result result;
    Status asked = connection_->RunWith(
        "SELECT c.relkind = 'r' AND pg_catalog.current_setting('server_version_num')::int >= 140000"
        " AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_inherits i WHERE i.inhparent = c.oid),"
        " pg_catalog.pg_relation_size(c.oid) / pg_catalog.current_setting('block_size')::bigint"
        " FROM pg_catalog.pg_class c WHERE c.oid = pg_catalog.to_regclass($1)",
        {name.c_str()}, &result);
    if (!asked.ok()) return asked;
    if (PQntuples(result.get()) == 0) return Fail(kOraNoSuchTable, name);
    if (std::string_view(PQgetvalue(result.get(), 0, 0)) != "t") return Ok();
    long long blocks = std::strtoll(PQgetvalue(result.get(), 0, 1), nullptr, 10);
    long long count = std::min<long long>(pieces, blocks);
    if (count <= 1 || blocks < kBlocksWorthSplitting) return Ok();
    conditions.clear();
    auto bound = [&](long long i) { return "'(" + std::to_string(blocks * i / count) + ",0)'"; };
    for (long long i = 0; i < count; ++i) {
      std::string condition;
      if (i > 0) condition = "ctid >= " + bound(i);
      if (i > 0 && i + 1 < count) condition += " AND ";
      if (i + 1 < count) condition += "ctid < " + bound(i + 1);
      conditions.push_back(std::move(condition));
    }
    return Ok();
  }

 private:
  PgTarget target_;
  std::shared_ptr<PgConnection> connection_;
};

}  // namespace

Status PgLogon(const HostTarget& target, std::string_view user, std::string_view password,
               std::unique_ptr<Session>& session) {
  session.reset();
  // libpq takes an empty value as none given and fills it from PGUSER, PGPASSWORD, a service
  // or a password file; the user and the password come from the logon alone.
  if (user.empty() || password.empty()) {
    return Fail(1017, "a PostgreSQL logon needs a user name and a password");
  }
  PgTarget where{target.location, std::string(user), std::string(password)};
  std::shared_ptr<PgConnection> connection;
  if (Status connected = Connect(where, connection); !connected.ok()) return connected;
  session = std::make_unique<PgSession>(std::move(where), std::move(connection));
  return Ok();
}

}  // namespace oci
