#include "oci/odbc/odbc_driver.h"

#include "oci/date_format.h"
#include "oci/number_text.h"
#include "oci/odbc/odbc_connect.h"
#include "oci/odbc/odbc_sql.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace oci {
namespace {

constexpr std::size_t kBlockBytes = 1 << 20;  // what one block of rows should take, roughly
constexpr SQLULEN kMaxBlockRows = 1000;
constexpr SQLLEN kLongValueBytes = 1 << 16;  // bound for values of no known size
// What a wide bound value costs in memory: its array is left unwritten, and a driver writes a
// value's bytes only, so that mostly its first page is ever touched.
constexpr SQLLEN kTouchedBytes = 4096;
constexpr SQLLEN kNumberBytes = 160;
constexpr int kMaxCharBytes = 4;               // UTF-8: sizes come in characters, Oracle's in bytes
constexpr std::size_t kDateCacheSize = 20000;  // distinct dates kept per column
// A table read in chunks of its key: what a chunk's values should take, roughly, and the
// bounds of its rows, the first chunk's being the least.
constexpr std::size_t kChunkBytes = 4 << 20;
constexpr std::size_t kFirstChunkRows = 1000;
constexpr std::size_t kMaxChunkRows = 100000;

bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (StartsWithNoCase(text.substr(i), part)) return true;
  }
  return false;
}

// The first diagnostic record of a handle as an Oracle number, with the driver's words and
// the SQLSTATE after Oracle's.
Status Diagnose(SQLSMALLINT type, SQLHANDLE handle, bool connecting, std::string* state = nullptr) {
  SQLCHAR sqlState[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  if (!Succeeded(
          SQLGetDiagRec(type, handle, 1, sqlState, &native, message, sizeof message, &length))) {
    return Fail(connecting ? 12541 : 600, "the ODBC driver gave no reason");
  }
  std::string words(reinterpret_cast<char*>(message));
  while (!words.empty() && (words.back() == '\n' || words.back() == ' ')) words.pop_back();
  std::string code(reinterpret_cast<char*>(sqlState));
  if (state) *state = code;
  int oracle = OracleCodeForOdbcState(code, static_cast<int>(native), words, connecting);
  return Fail(oracle, words + " (SQLSTATE " + code + ")");
}

// The source's timestamp as an Oracle DATE of the same fields: the day is kept as the source
// holds it, in its own calendar, so that a script run back into it gives the same day.
Status DateFromOdbc(const SQL_TIMESTAMP_STRUCT& value, OracleDate& date) {
  date.year = value.year;
  date.month = value.month;
  date.day = value.day;
  date.hour = value.hour;
  date.minute = value.minute;
  date.second = value.second;
  if (!IsValidDate(date)) {
    return Fail(1841, "the date " + std::to_string(value.year) + "-" + std::to_string(value.month) +
                          "-" + std::to_string(value.day) + " has no Oracle DATE");
  }
  return Ok();
}

Status NumberFromOdbc(std::string_view text, std::string& out) {
  if (!NumberTextFromDatabase(text, out)) {
    return Fail(1722, "'" + std::string(text) + "' has no value in Oracle's NUMBER");
  }
  return Ok();
}

enum class ValueKind {
  Text,        // the driver's text as it is
  Number,      // decimals and floats in Oracle's NUMBER text
  Date,        // a bare date in the storage form
  FormatDate,  // TO_CHAR of a date, formatted here
};

struct OdbcColumn {
  ColumnDescription description;
  ValueKind kind = ValueKind::Text;
  SQLSMALLINT sqlType = 0;
  std::string format;  // FormatDate's model
  SQLSMALLINT cType = SQL_C_CHAR;
  SQLLEN width = 0;              // bytes of one bound value
  std::unique_ptr<char[]> data;  // not zeroed: see kTouchedBytes
  std::vector<SQLLEN> indicators;
  std::string converted;  // the current row's value when it is not the driver's text
  std::string whole;      // the current row's value when it was longer than its buffer
  // A date's text by its fields: tables repeat their dates, and formatting one costs more
  // than finding it.
  std::unordered_map<std::uint64_t, std::string> dates;
};

std::uint64_t DateKey(const SQL_TIMESTAMP_STRUCT& stamp) {
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(stamp.year)) << 40 |
         static_cast<std::uint64_t>(stamp.month & 0xff) << 32 |
         static_cast<std::uint64_t>(stamp.day & 0xff) << 24 |
         static_cast<std::uint64_t>(stamp.hour & 0xff) << 16 |
         static_cast<std::uint64_t>(stamp.minute & 0xff) << 8 |
         static_cast<std::uint64_t>(stamp.second & 0xff);
}

bool IsIntegerType(SQLSMALLINT type) {
  return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT || type == SQL_BIGINT;
}

bool IsIntegerText(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

bool IsDateType(SQLSMALLINT type) {
  return type == SQL_TYPE_DATE || type == SQL_TYPE_TIMESTAMP || type == SQL_DATE ||
         type == SQL_TIMESTAMP;
}

// SQL types by meaning as Oracle's; anything else is read as its text under a code outside
// the six.
void DescribeType(OdbcColumn& column, SQLULEN size, SQLSMALLINT digits, std::string_view typeName) {
  ColumnDescription& d = column.description;
  auto bytes = [&](SQLULEN characters) {
    if (characters == 0 || characters > 0x7fffffff / kMaxCharBytes) return std::int32_t{0};
    return static_cast<std::int32_t>(characters * kMaxCharBytes);
  };
  switch (column.sqlType) {
    case SQL_CHAR:
    case SQL_WCHAR:
      d.dbType = 96;
      d.dbSize = bytes(size);
      d.displaySize = static_cast<std::int32_t>(std::min<SQLULEN>(size, 0x7fffffff));
      column.width = d.dbSize > 0 && d.dbSize < kLongValueBytes ? d.dbSize + 1 : kLongValueBytes;
      break;
    case SQL_VARCHAR:
    case SQL_WVARCHAR:
      d.dbType = 1;
      d.dbSize = bytes(size);
      d.displaySize = static_cast<std::int32_t>(std::min<SQLULEN>(size, 0x7fffffff));
      column.width = d.dbSize > 0 && d.dbSize < kLongValueBytes ? d.dbSize + 1 : kLongValueBytes;
      break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      d.dbType = 8;
      column.width = kLongValueBytes;
      break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
      column.kind = ValueKind::Number;
      [[fallthrough]];
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
      d.dbType = 2;
      d.dbSize = 22;
      d.displaySize = 40;
      d.precision = static_cast<std::int16_t>(std::min<SQLULEN>(size, 126));
      d.scale = digits;
      column.width = kNumberBytes;
      break;
    default:
      if (IsDateType(column.sqlType) && !ContainsNoCase(typeName, "tz") &&
          !ContainsNoCase(typeName, "zone")) {
        d.dbType = 12;
        d.dbSize = 7;
        d.displaySize = 75;
        column.kind = ValueKind::Date;
        column.cType = SQL_C_TYPE_TIMESTAMP;
        column.width = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
      }
      // a type outside the six: its text, under Oracle's code for a long value of text
      d.dbType = 112;
      d.dbSize = bytes(size);
      column.width = d.dbSize > 0 && d.dbSize < kLongValueBytes ? d.dbSize + 1 : kLongValueBytes;
      break;
  }
}

class OdbcConnection;

// A statement handle; the connection frees those still open before it disconnects, since a
// driver may lose what a disconnect frees on its behalf.
class StatementHandle {
 public:
  StatementHandle() = default;
  StatementHandle(const StatementHandle&) = delete;
  StatementHandle& operator=(const StatementHandle&) = delete;
  ~StatementHandle() { Reset(); }
  bool Allocate(OdbcConnection& connection);
  void Reset();
  SQLHSTMT handle = SQL_NULL_HSTMT;

 private:
  OdbcConnection* connection_ = nullptr;
};

// The environment and the connection, shared by the session and its statements so that a
// statement that outlives the logoff fails cleanly.
class OdbcConnection {
 public:
  OdbcConnection() = default;
  ~OdbcConnection() { Close(); }
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  Status Open(const std::string& connection) {
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
      env_ = SQL_NULL_HENV;
      return Fail(12541, "the ODBC driver manager cannot start");
    }
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
      dbc_ = SQL_NULL_HDBC;
      return Diagnose(SQL_HANDLE_ENV, env_, true);
    }
    // The connection string holds the password: no trace of the driver manager may keep it.
    SQLSetConnectAttr(dbc_, SQL_ATTR_TRACE, reinterpret_cast<SQLPOINTER>(SQL_OPT_TRACE_OFF), 0);
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
    SQLSetConnectAttr(dbc_, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY),
                      0);
    std::vector<SQLCHAR> text(connection.begin(), connection.end());
    text.push_back(0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, text.data(), SQL_NTS, out, sizeof out,
                                    &outLength, SQL_DRIVER_NOPROMPT);
    std::fill(text.begin(), text.end(), 0);
    std::memset(out, 0, sizeof out);
    if (!Succeeded(rc)) return Diagnose(SQL_HANDLE_DBC, dbc_, true);
    connected_ = true;
    SQLSetConnectAttr(dbc_, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY),
                      0);
    dbms_ = InfoText(SQL_DBMS_NAME);
    driverName_ = InfoText(SQL_DRIVER_NAME);
    std::string quote = InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
    quote_ = quote.size() == 1 ? quote[0] : ' ';
    SQLUSMALLINT identifierCase = SQL_IC_UPPER;
    SQLGetInfo(dbc_, SQL_IDENTIFIER_CASE, &identifierCase, sizeof identifierCase, nullptr);
    // A source that keeps the case of bare names (mixed, sensitive) is served like one that
    // folds to upper case: its names in lower case then go out quoted, which keeps them.
    folding_ = identifierCase == SQL_IC_LOWER ? NameFolding::Lower : NameFolding::Upper;
    SQLUINTEGER schemaUsage = 0;
    SQLGetInfo(dbc_, SQL_SCHEMA_USAGE, &schemaUsage, sizeof schemaUsage, nullptr);
    usesSchemas_ = schemaUsage != 0;
    usesCatalogs_ = InfoText(SQL_CATALOG_NAME) == "Y";
    SQLUINTEGER getData = 0;
    SQLGetInfo(dbc_, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr);
    readsWholeValues_ = (getData & SQL_GD_BLOCK) != 0 && (getData & SQL_GD_BOUND) != 0;
    if (StartsWithNoCase(dbms_, "Oracle")) {
      dialect_ = SqlDialect::Oracle;
    } else if (StartsWithNoCase(dbms_, "PostgreSQL")) {
      dialect_ = SqlDialect::PostgreSql;
    } else if (StartsWithNoCase(dbms_, "MySQL") || StartsWithNoCase(dbms_, "MariaDB")) {
      dialect_ = SqlDialect::MySql;
      // The driver keeps its connections read-write whatever SQL_ATTR_ACCESS_MODE asks, so the
      // server itself is told; and whatever its default, the chunks of a table's read read one
      // moment.
      SessionSetting("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    } else if (StartsWithNoCase(dbms_, "SQLite")) {
      dialect_ = SqlDialect::Sqlite;
    } else {
      dialect_ = SqlDialect::Standard;
    }
    return Ok();
  }

  void Close() {
    while (!handles_.empty()) (*handles_.begin())->Reset();
    if (dbc_ != SQL_NULL_HDBC) {
      if (connected_) SQLDisconnect(dbc_);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    dbc_ = SQL_NULL_HDBC;
    env_ = SQL_NULL_HENV;
    connected_ = false;
  }

  // 3114 once closed or lost; 3113 is given once, where the loss was seen.
  Status Usable() const {
    if (!connected_ || lost_) return Fail(3114, lostDetail_);
    return Ok();
  }

  // A failure on a statement; a lost link makes the connection unusable.
  Status StatementFailure(SQLHSTMT statement) {
    std::string state;
    Status failure = Diagnose(SQL_HANDLE_STMT, statement, false, &state);
    if (failure.code == 3113 || state.rfind("08", 0) == 0) {
      lost_ = true;
      lostDetail_ = failure.detail;
      failure.code = 3113;
    }
    return failure;
  }

  SQLHDBC dbc() const { return dbc_; }
  void Remember(StatementHandle* handle) { handles_.insert(handle); }
  void Forget(StatementHandle* handle) { handles_.erase(handle); }
  bool isOracle() const { return dialect_ == SqlDialect::Oracle; }
  const std::string& driverName() const { return driverName_; }
  char quote() const { return quote_; }
  NameFolding folding() const { return folding_; }
  SqlDialect dialect() const { return dialect_; }
  bool usesSchemas() const { return usesSchemas_; }
  bool usesCatalogs() const { return usesCatalogs_; }
  // Whether a bound value of a row of a block can be read again whole, in pieces.
  bool readsWholeValues() const { return readsWholeValues_; }

 private:
  // A setting of the session's own, sent before any statement of the tool's; a source that
  // does not take it is read without.
  void SessionSetting(const char* sql) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement))) return;
    SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }

  std::string InfoText(SQLUSMALLINT info) {
    char text[256] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfo(dbc_, info, text, sizeof text, &length))) return {};
    return text;
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
  bool lost_ = false;
  std::string lostDetail_;
  std::string dbms_;
  std::string driverName_;  // SQL_DRIVER_NAME: the library's file name
  char quote_ = '"';
  NameFolding folding_ = NameFolding::Upper;
  SqlDialect dialect_ = SqlDialect::Standard;
  bool usesSchemas_ = true;
  bool usesCatalogs_ = false;
  bool readsWholeValues_ = false;
  std::set<StatementHandle*> handles_;  // open on this connection
};

void StatementHandle::Reset() {
  if (handle != SQL_NULL_HSTMT) {
    SQLFreeStmt(handle, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
  }
  handle = SQL_NULL_HSTMT;
  if (connection_ != nullptr) connection_->Forget(this);
  connection_ = nullptr;
}

bool StatementHandle::Allocate(OdbcConnection& connection) {
  Reset();
  if (!connection.Usable().ok() ||
      !Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection.dbc(), &handle))) {
    handle = SQL_NULL_HSTMT;
    return false;
  }
  connection_ = &connection;
  connection.Remember(this);
  return true;
}

// A query run by the data source, its rows fetched in blocks into column-wise arrays.
class OdbcStatement : public Statement {
 public:
  OdbcStatement(std::shared_ptr<OdbcConnection> connection, std::string sql)
      : connection_(std::move(connection)), original_(std::move(sql)) {}

  Status Prepare() {
    if (Status usable = connection_->Usable(); !usable.ok()) return usable;
    const char quote = connection_->isOracle() ? ' ' : connection_->quote();
    rewrite_ = RewriteForOdbc(original_, quote);
    if (rewrite_.severalStatements) {
      return Fail(933, "a statement text may hold only one statement");
    }
    // read-only: nothing but queries goes to the source
    if (!rewrite_.isQuery) return Fail(1031, "the ODBC driver sends queries only");
    if (connection_->isOracle()) {
      rewrite_.sql = original_;
      rewrite_.dateItems.clear();
    }
    if (connection_->dialect() == SqlDialect::MySql) PlanChunks(quote);
    Status prepared = PrepareOnSource();
    // a key of another type, or a chunk the source will not take: the statement as it is
    if (chunks_ && (!prepared.ok() || !IsIntegerType(columns_[chunks_->column].sqlType))) {
      chunks_.reset();
      rewrite_ = RewriteForOdbc(original_, quote);
      prepared = PrepareOnSource();
    }
    if (!prepared.ok()) return prepared;
    for (const ToCharItem& item : rewrite_.dateItems) {
      if (static_cast<std::size_t>(item.column) >= columns_.size() ||
          columns_[item.column].kind != ValueKind::Date) {
        sourceToChar_.insert(item.column);
      }
    }
    if (!sourceToChar_.empty()) {
      rewrite_ = RewriteForOdbc(chunks_ ? FirstChunk() : original_, quote, sourceToChar_);
      if (Status described = PrepareOnSource(); !described.ok()) return described;
    }
    for (const ToCharItem& item : rewrite_.dateItems) {
      OdbcColumn& column = columns_[item.column];
      if (Status described = DescribeToCharItem(item, column.description); !described.ok()) {
        return described;
      }
      column.kind = ValueKind::FormatDate;
      column.format = item.format;
    }
    return Ok();
  }

  ~OdbcStatement() override { EndChunks(); }

  Status Describe(std::vector<ColumnDescription>& columns) override {
    columns.clear();
    for (std::size_t i = 0; i < Shown(); ++i) columns.push_back(columns_[i].description);
    return Ok();
  }

  Status Execute() override {
    if (Status usable = connection_->Usable(); !usable.ok()) return usable;
    rowsAffected_ = 0;
    if (chunks_) {
      EndChunks();
      Chunks& chunks = *chunks_;
      if (chunks.later && !PrepareChunk(FirstChunk())) {
        return connection_->StatementFailure(statement_.handle);
      }
      chunks.later = false;
      chunks.limit = kFirstChunkRows;
      chunks.rows = 0;
      chunks.bytes = 0;
      // Off, the source's next select begins a transaction, whose moment the later chunks
      // read too; where the driver cannot, each chunk reads its own.
      chunks.inTransaction = Succeeded(SQLSetConnectAttr(
          connection_->dbc(), SQL_ATTR_AUTOCOMMIT,
          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)), 0));
    }
    Status run = Run();
    if (!run.ok()) EndChunks();
    return run;
  }

  Status Fetch() override {
    if (failed_) {
      Status usable = connection_->Usable();
      return usable.ok() ? Fail(1002) : usable;
    }
    if (!executed_) return Fail(1002);
    while (row_ + 1 >= static_cast<std::int64_t>(rowsFetched_)) {
      Status next = Ok();
      if (!ended_) {
        next = FetchBlock();
      } else if (MoreChunks()) {
        next = NextChunk();
      } else {
        next = Fail(1403);
      }
      if (!next.ok()) {
        if (next.code != 1403) failed_ = true;
        EndChunks();
        return next;
      }
    }
    ++row_;
    ++rowsAffected_;
    Status converted = ConvertRow();
    if (!converted.ok()) EndChunks();
    return converted;
  }

  Field Column(int index) const override {
    if (row_ < 0 || index < 0 || static_cast<std::size_t>(index) >= Shown()) return {};
    return fields_[index];
  }

  std::uint64_t RowsAffected() const override { return rowsAffected_; }

 private:
  // Where the table has a key to read it in chunks by.
  struct Chunks {
    TableRead read;
    std::string key;         // the source's name of the key
    std::size_t column = 0;  // the key's column; the last, and not shown, when added
    bool added = false;      // not an item of the select list, but added to follow
    std::size_t limit = 0;   // rows the chunk in hand may give
    std::size_t rows = 0;    // rows it gave so far
    std::size_t bytes = 0;   // what their values took
    std::string lastKey;     // of the last row given
    bool later = false;      // the statement prepared is a later chunk's
    bool inTransaction = false;
  };

  // Debian's MariaDB driver (Connector/ODBC before 3.1.17) holds a whole result in memory
  // before it gives its first row. A table with a primary key of one integer column is read
  // in chunks of the key's order instead, each from the last key of the one before (the key
  // added to the select list where it is not there), so that memory follows a chunk, not the
  // table. A table without such a key is read whole. InnoDB keeps a table in its key's
  // order: the rows come as a plain select gives them.
  void PlanChunks(char quote) {
    TableRead read = FindTableRead(original_);
    std::string key;
    if (!read.found || !PrimaryKey(read, key)) return;
    chunks_.emplace();
    Chunks& chunks = *chunks_;
    // MariaDB's and MySQL's column names are the same in any case
    auto sameName = [&](const std::string& name) {
      return name.size() == key.size() && StartsWithNoCase(name, key);
    };
    const auto item = std::find_if(read.names.begin(), read.names.end(), sameName);
    chunks.added = item == read.names.end();
    chunks.column = static_cast<std::size_t>(item - read.names.begin());
    chunks.read = std::move(read);
    chunks.key = std::move(key);
    rewrite_ = RewriteForOdbc(FirstChunk(), quote);
  }

  // The one column of the table's primary key; false where it has no key, or several columns.
  bool PrimaryKey(const TableRead& read, std::string& key) {
    StatementHandle h;
    if (!h.Allocate(*connection_)) return false;
    std::vector<SQLCHAR> owner(read.owner.begin(), read.owner.end());
    std::vector<SQLCHAR> table(read.table.begin(), read.table.end());
    owner.push_back(0);
    table.push_back(0);
    SQLCHAR* ownerText = read.owner.empty() ? nullptr : owner.data();
    const SQLSMALLINT ownerLength = read.owner.empty() ? 0 : SQL_NTS;
    const bool catalogues = connection_->usesCatalogs() && !connection_->usesSchemas();
    if (!Succeeded(SQLPrimaryKeys(h.handle, catalogues ? ownerText : nullptr,
                                  catalogues ? ownerLength : 0, catalogues ? nullptr : ownerText,
                                  catalogues ? 0 : ownerLength, table.data(), SQL_NTS))) {
      return false;
    }
    int columns = 0;
    while (Succeeded(SQLFetch(h.handle))) {
      char name[512] = {};
      SQLLEN length = 0;
      if (++columns == 1) SQLGetData(h.handle, 4, SQL_C_CHAR, name, sizeof name, &length);
      if (columns == 1 && length > 0) key = name;
    }
    return columns == 1 && !key.empty();
  }

  std::string FirstChunk() const {
    return ChunkOfTableRead(chunks_->read, chunks_->key, !chunks_->added, "", kFirstChunkRows);
  }

  // The columns the statement gives: not the key added to follow the chunks by.
  std::size_t Shown() const { return columns_.size() - (chunks_ && chunks_->added ? 1 : 0); }

  // A chunk as full as it could be may have others after it.
  bool MoreChunks() const { return chunks_ && chunks_->rows == chunks_->limit; }

  bool PrepareChunk(const std::string& chunk) {
    rewrite_ = RewriteForOdbc(chunk, connection_->quote(), sourceToChar_);
    SQLFreeStmt(statement_.handle, SQL_CLOSE);
    std::vector<SQLCHAR> text(rewrite_.sql.begin(), rewrite_.sql.end());
    text.push_back(0);
    return Succeeded(SQLPrepare(statement_.handle, text.data(), SQL_NTS));
  }

  // The next chunk, its rows as many as make about kChunkBytes at the rows' size so far.
  Status NextChunk() {
    Chunks& chunks = *chunks_;
    if (!IsIntegerText(chunks.lastKey)) {
      return Fail(600, "the key " + chunks.key + " gave '" + chunks.lastKey + "', no integer");
    }
    const std::size_t rowBytes = std::max<std::size_t>(chunks.bytes / chunks.rows, 1);
    chunks.limit = std::clamp(kChunkBytes / rowBytes, kFirstChunkRows, kMaxChunkRows);
    chunks.rows = 0;
    chunks.bytes = 0;
    chunks.later = true;
    if (!PrepareChunk(ChunkOfTableRead(chunks.read, chunks.key, !chunks.added, chunks.lastKey,
                                       chunks.limit))) {
      return connection_->StatementFailure(statement_.handle);
    }
    return Run();
  }

  // Ends the chunks' transaction, which read only.
  void EndChunks() {
    if (!chunks_ || !chunks_->inTransaction) return;
    chunks_->inTransaction = false;
    if (!connection_->Usable().ok()) return;
    SQLEndTran(SQL_HANDLE_DBC, connection_->dbc(), SQL_ROLLBACK);
    SQLSetConnectAttr(connection_->dbc(), SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)), 0);
  }

  // Runs the statement prepared, from before its first row.
  Status Run() {
    SQLFreeStmt(statement_.handle, SQL_CLOSE);
    blockRows_ = 0;
    row_ = -1;
    rowsFetched_ = 0;
    ended_ = false;
    failed_ = false;
    if (Status bound = Bind(); !bound.ok()) return bound;
    SQLRETURN rc = SQLExecute(statement_.handle);
    if (!Succeeded(rc) && rc != SQL_NO_DATA) {
      return connection_->StatementFailure(statement_.handle);
    }
    executed_ = true;
    return Ok();
  }

  Status PrepareOnSource() {
    if (!statement_.Allocate(*connection_)) {
      if (Status usable = connection_->Usable(); !usable.ok()) return usable;
      return Diagnose(SQL_HANDLE_DBC, connection_->dbc(), false);
    }
    std::vector<SQLCHAR> text(rewrite_.sql.begin(), rewrite_.sql.end());
    text.push_back(0);
    if (!Succeeded(SQLPrepare(statement_.handle, text.data(), SQL_NTS))) {
      return connection_->StatementFailure(statement_.handle);
    }
    SQLSMALLINT count = 0;
    if (!Succeeded(SQLNumResultCols(statement_.handle, &count))) {
      return connection_->StatementFailure(statement_.handle);
    }
    columns_.clear();
    columns_.resize(static_cast<std::size_t>(std::max<SQLSMALLINT>(count, 0)));
    fields_.assign(columns_.size(), {});
    for (SQLSMALLINT i = 0; i < count; ++i) {
      OdbcColumn& column = columns_[static_cast<std::size_t>(i)];
      SQLCHAR name[512] = {};
      SQLSMALLINT nameLength = 0;
      SQLULEN size = 0;
      SQLSMALLINT digits = 0;
      SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
      if (!Succeeded(SQLDescribeCol(statement_.handle, static_cast<SQLUSMALLINT>(i + 1), name,
                                    sizeof name, &nameLength, &column.sqlType, &size, &digits,
                                    &nullable))) {
        return connection_->StatementFailure(statement_.handle);
      }
      char typeName[128] = {};
      SQLColAttribute(statement_.handle, static_cast<SQLUSMALLINT>(i + 1), SQL_DESC_TYPE_NAME,
                      typeName, sizeof typeName, nullptr, nullptr);
      DescribeType(column, size, digits, typeName);
      column.description.name = reinterpret_cast<char*>(name);
      column.description.nullOk = nullable == SQL_NO_NULLS ? 0 : 1;
    }
    return Ok();
  }

  // Column-wise arrays of a block's rows, as many rows as make about kBlockBytes.
  Status Bind() {
    SQLLEN rowBytes = 0;
    for (const OdbcColumn& column : columns_) {
      rowBytes += std::min(column.width, kTouchedBytes) + sizeof(SQLLEN);
    }
    blockRows_ = std::clamp<SQLULEN>(kBlockBytes / std::max<SQLLEN>(rowBytes, 1), 1, kMaxBlockRows);
    rowStatus_.assign(blockRows_, 0);
    SQLHSTMT h = statement_.handle;
    SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    if (!Succeeded(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE,
                                  reinterpret_cast<SQLPOINTER>(blockRows_), 0))) {
      blockRows_ = 1;  // a driver without row arrays reads one row at a time
      rowStatus_.assign(1, 0);
    }
    SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, rowStatus_.data(), 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched_, 0);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      OdbcColumn& column = columns_[i];
      column.data.reset(new char[static_cast<std::size_t>(column.width) * blockRows_]);
      column.indicators.assign(blockRows_, 0);
      if (!Succeeded(SQLBindCol(h, static_cast<SQLUSMALLINT>(i + 1), column.cType,
                                column.data.get(), column.width, column.indicators.data()))) {
        return connection_->StatementFailure(h);
      }
    }
    return Ok();
  }

  Status FetchBlock() {
    row_ = -1;
    rowsFetched_ = 0;
    SQLRETURN rc = SQLFetch(statement_.handle);
    if (rc == SQL_NO_DATA) {
      rowsFetched_ = 0;
      ended_ = true;
      return Ok();
    }
    if (!Succeeded(rc)) {
      failed_ = true;
      return connection_->StatementFailure(statement_.handle);
    }
    if (rowsFetched_ < blockRows_) ended_ = true;
    if (chunks_) {
      // what the values take, by which the next chunk's rows are judged
      chunks_->rows += rowsFetched_;
      for (const OdbcColumn& column : columns_) {
        for (SQLULEN r = 0; r < rowsFetched_; ++r) {
          chunks_->bytes +=
              sizeof(SQLLEN) + static_cast<std::size_t>(std::max<SQLLEN>(column.indicators[r], 0));
        }
      }
    }
    return Ok();
  }

  Status ConvertRow() {
    const auto r = static_cast<std::size_t>(row_);
    if (rowStatus_[r] == SQL_ROW_ERROR) {
      failed_ = true;
      return connection_->StatementFailure(statement_.handle);
    }
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      OdbcColumn& column = columns_[i];
      Field& field = fields_[i];
      SQLLEN indicator = column.indicators[r];
      if (indicator == SQL_NULL_DATA) {
        field = {};
        continue;
      }
      const char* value = column.data.get() + r * static_cast<std::size_t>(column.width);
      if (column.cType == SQL_C_CHAR && (indicator == SQL_NO_TOTAL || indicator >= column.width)) {
        if (Status whole = ReadWholeValue(i, column.whole); !whole.ok()) {
          field = {};
          failed_ = true;
          whole.detail = "column " + column.description.name + ": " + whole.detail;
          return whole;
        }
        value = column.whole.data();
        indicator = static_cast<SQLLEN>(column.whole.size());
      }
      Status status;
      switch (column.kind) {
        case ValueKind::Text:
          field = {value, static_cast<std::size_t>(indicator), false};
          continue;
        case ValueKind::Number:
          status = NumberFromOdbc(std::string_view(value, static_cast<std::size_t>(indicator)),
                                  column.converted);
          break;
        case ValueKind::Date:
        case ValueKind::FormatDate: {
          SQL_TIMESTAMP_STRUCT stamp;
          std::memcpy(&stamp, value, sizeof stamp);
          const std::uint64_t key = DateKey(stamp);
          if (auto found = column.dates.find(key); found != column.dates.end()) {
            field = {found->second.data(), found->second.size(), false};
            continue;
          }
          OracleDate date;
          status = DateFromOdbc(stamp, date);
          if (status.ok() && column.kind == ValueKind::Date) column.converted = StorageText(date);
          if (status.ok() && column.kind == ValueKind::FormatDate) {
            status = FormatDate(date, column.format, column.converted);
          }
          if (!status.ok()) break;
          // a value given out stays valid until the next fetch: only a later row clears
          if (column.dates.size() >= kDateCacheSize) column.dates.clear();
          const std::string& kept = column.dates.emplace(key, column.converted).first->second;
          field = {kept.data(), kept.size(), false};
          continue;
        }
      }
      if (!status.ok()) {
        field = {};
        failed_ = true;
        status.detail = "column " + column.description.name + ": " + status.detail;
        return status;
      }
      field = {column.converted.data(), column.converted.size(), false};
    }
    // the next chunk follows the last row of the last block
    if (chunks_ && row_ + 1 == static_cast<std::int64_t>(rowsFetched_)) {
      const Field& key = fields_[chunks_->column];
      chunks_->lastKey = key.isNull ? std::string() : std::string(key.data, key.size);
    }
    return Ok();
  }

  // A value longer than its buffer, read again from the start in pieces on the row of the
  // block now in hand: memory follows the largest value, not its declared size. Where the
  // driver cannot, the fetch fails as a feature it lacks, not with 1406, which callers take
  // for a cut value they may read on from where it was cut.
  Status ReadWholeValue(std::size_t index, std::string& whole) {
    const SQLLEN width = columns_[index].width;
    if (!connection_->readsWholeValues()) {
      return Fail(kOraUnimplemented, "a value longer than " + std::to_string(width - 1) +
                                         " bytes, which the ODBC driver does not give again whole");
    }
    SQLHSTMT h = statement_.handle;
    if (!Succeeded(
            SQLSetPos(h, static_cast<SQLSETPOSIROW>(row_ + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE))) {
      return connection_->StatementFailure(h);
    }
    // What the fetch placed, which the first piece must begin with: a driver that gives
    // anything else (the rest of another row's value, say) is not believed.
    const std::string prefix(columns_[index].data.get() +
                                 static_cast<std::size_t>(row_) * static_cast<std::size_t>(width),
                             static_cast<std::size_t>(width - 1));
    whole.clear();
    std::vector<char> piece(static_cast<std::size_t>(width));
    for (;;) {
      SQLLEN indicator = 0;
      SQLRETURN rc = SQLGetData(h, static_cast<SQLUSMALLINT>(index + 1), SQL_C_CHAR, piece.data(),
                                width, &indicator);
      if (rc == SQL_NO_DATA) break;
      if (!Succeeded(rc)) return connection_->StatementFailure(h);
      // The piece is cut, and ends in its terminator, while more is to come.
      const bool cut = indicator == SQL_NO_TOTAL || indicator >= width;
      whole.append(piece.data(), cut ? static_cast<std::size_t>(width - 1)
                                     : static_cast<std::size_t>(std::max<SQLLEN>(indicator, 0)));
      if (!cut) break;
    }
    if (whole.compare(0, prefix.size(), prefix) != 0 || whole.size() <= prefix.size()) {
      return Fail(kOraUnimplemented, "a value longer than " + std::to_string(width - 1) +
                                         " bytes, which the ODBC driver does not give again whole");
    }
    return Ok();
  }

  std::shared_ptr<OdbcConnection> connection_;
  std::string original_;
  OdbcRewrite rewrite_;
  std::set<int> sourceToChar_;  // TO_CHAR items of no date, which the source formats
  std::optional<Chunks> chunks_;
  StatementHandle statement_;
  std::vector<OdbcColumn> columns_;
  std::vector<Field> fields_;  // the current row
  std::vector<SQLUSMALLINT> rowStatus_;
  SQLULEN blockRows_ = 0;
  SQLULEN rowsFetched_ = 0;
  std::int64_t row_ = -1;  // in the block
  bool executed_ = false;
  bool ended_ = false;   // the last block is in
  bool failed_ = false;  // a fetch failed: no more rows until the next execute
  std::uint64_t rowsAffected_ = 0;
};

// A dictionary question answered from SQLTables: its rows are made at execute.
class CatalogueStatement : public Statement {
 public:
  CatalogueStatement(std::shared_ptr<OdbcConnection> connection, DictionaryQuestion query)
      : connection_(std::move(connection)), query_(std::move(query)) {}

  Status Describe(std::vector<ColumnDescription>& columns) override {
    columns.clear();
    for (const std::string& name : query_.columns) {
      ColumnDescription d;
      d.name = name;
      for (char& c : d.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      bool number = name == "count(*)" || name == "user_id" || name == "num_rows";
      d.dbType = number ? 2 : name == "created" ? 12 : 1;
      d.dbSize = number ? 22 : name == "created" ? 7 : 128;
      d.displaySize = number ? 40 : 128;
      columns.push_back(std::move(d));
    }
    return Ok();
  }

  Status Execute() override {
    rows_.clear();
    row_ = -1;
    std::vector<std::pair<std::string, std::string>> tables;  // owner, name
    if (Status listed = ListTables(tables); !listed.ok()) return listed;
    std::vector<std::vector<std::optional<std::string>>> rows;
    if (query_.view == DictionaryView::Users) {
      // a schema is a user when it holds a table the session may read
      std::set<std::string> owners;
      for (const auto& table : tables) {
        if (!owners.count(table.first) && Readable(table.first, table.second)) {
          owners.insert(table.first);
        }
      }
      long id = 0;
      for (const std::string& owner : owners) {
        ++id;
        if (query_.filtered) continue;  // all_users has no owner column
        rows.push_back({owner, std::to_string(id), std::nullopt});
      }
    } else {
      for (const auto& table : tables) {
        if (query_.filtered && table.first != query_.owner) continue;
        if (!Readable(table.first, table.second)) continue;
        rows.push_back({table.first, table.second, std::nullopt});
      }
    }
    const std::vector<std::string> names =
        query_.view == DictionaryView::Users
            ? std::vector<std::string>{"username", "user_id", "created"}
            : std::vector<std::string>{"owner", "table_name", "num_rows"};
    auto index = [&](const std::string& column) {
      return static_cast<std::size_t>(std::find(names.begin(), names.end(), column) -
                                      names.begin());
    };
    if (query_.orderBy >= 0 && query_.columns[query_.orderBy] != "count(*)") {
      std::size_t key = index(query_.columns[query_.orderBy]);
      std::stable_sort(rows.begin(), rows.end(),
                       [&](const auto& a, const auto& b) { return a[key] < b[key]; });
    }
    bool counting =
        std::find(query_.columns.begin(), query_.columns.end(), "count(*)") != query_.columns.end();
    if (counting) {
      rows_.push_back({std::to_string(rows.size())});
    } else {
      for (const auto& full : rows) {
        std::vector<std::optional<std::string>> picked;
        for (const std::string& column : query_.columns) picked.push_back(full[index(column)]);
        rows_.push_back(std::move(picked));
      }
    }
    return Ok();
  }

  Status Fetch() override {
    if (row_ + 1 >= static_cast<std::int64_t>(rows_.size())) {
      row_ = static_cast<std::int64_t>(rows_.size());
      return Fail(1403);
    }
    ++row_;
    return Ok();
  }

  Field Column(int index) const override {
    if (row_ < 0 || row_ >= static_cast<std::int64_t>(rows_.size())) return {};
    const auto& row = rows_[static_cast<std::size_t>(row_)];
    if (index < 0 || index >= static_cast<int>(row.size()) || !row[index]) return {};
    return {row[index]->data(), row[index]->size(), false};
  }

  std::uint64_t RowsAffected() const override { return row_ < 0 ? 0 : row_ + 1; }

 private:
  // Tables, not the source's own: schemas where the source has them, else catalogues
  // (MariaDB's and MySQL's databases).
  Status ListTables(std::vector<std::pair<std::string, std::string>>& tables) {
    if (Status usable = connection_->Usable(); !usable.ok()) return usable;
    if (connection_->usesSchemas() || !connection_->usesCatalogs()) {
      return Tables(nullptr, "%", 2, tables);
    }
    std::vector<std::pair<std::string, std::string>> catalogues;
    if (Status listed = Tables("%", nullptr, 1, catalogues, true); !listed.ok()) return listed;
    for (const auto& catalogue : catalogues) {
      if (Status listed = Tables(catalogue.first.c_str(), nullptr, 1, tables); !listed.ok()) {
        return listed;
      }
    }
    return Ok();
  }

  // The catalogue lists tables whatever the session's rights; a query that reads no row tells,
  // with rights given through roles and groups counted, as the source itself decides.
  bool Readable(const std::string& owner, const std::string& table) {
    const char quote = connection_->quote() == ' ' ? '"' : connection_->quote();
    auto quoted = [&](const std::string& name) {
      std::string out(1, quote);
      for (char c : name) {
        if (c == quote) out += quote;
        out += c;
      }
      return out + quote;
    };
    std::string sql = "SELECT * FROM " + (owner.empty() ? "" : quoted(owner) + ".") +
                      quoted(table) + " WHERE 1=0";
    StatementHandle h;
    if (!h.Allocate(*connection_)) return false;
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    return Succeeded(SQLExecDirect(h.handle, text.data(), SQL_NTS));
  }

  static bool IsSystemOwner(std::string_view owner) {
    for (std::string_view system : {"information_schema", "performance_schema", "mysql", "sys"}) {
      if (owner.size() == system.size() && StartsWithNoCase(owner, system)) return true;
    }
    return StartsWithNoCase(owner, "pg_");
  }

  // SQLTables with catalogue, schema pattern; ownerColumn 1 or 2 gives the owner. With
  // catalogues set, the catalogues themselves are listed.
  Status Tables(const char* catalogue, const char* schema, int ownerColumn,
                std::vector<std::pair<std::string, std::string>>& out, bool catalogues = false) {
    StatementHandle h;
    if (!h.Allocate(*connection_)) {
      if (Status usable = connection_->Usable(); !usable.ok()) return usable;
      return Diagnose(SQL_HANDLE_DBC, connection_->dbc(), false);
    }
    auto text = [](const char* value) {
      return reinterpret_cast<SQLCHAR*>(const_cast<char*>(value));
    };
    SQLRETURN rc =
        catalogues ? SQLTables(h.handle, text(SQL_ALL_CATALOGS), SQL_NTS, text(""), 0, text(""), 0,
                               text(""), 0)
                   : SQLTables(h.handle, catalogue ? text(catalogue) : nullptr,
                               catalogue ? SQL_NTS : 0, schema ? text(schema) : nullptr,
                               schema ? SQL_NTS : 0, text("%"), SQL_NTS, text("TABLE"), SQL_NTS);
    if (!Succeeded(rc)) return connection_->StatementFailure(h.handle);
    while (true) {
      rc = SQLFetch(h.handle);
      if (rc == SQL_NO_DATA) break;
      if (!Succeeded(rc)) return connection_->StatementFailure(h.handle);
      char owner[512] = {};
      char name[512] = {};
      SQLLEN ownerLength = 0;
      SQLLEN nameLength = 0;
      SQLGetData(h.handle, static_cast<SQLUSMALLINT>(ownerColumn), SQL_C_CHAR, owner, sizeof owner,
                 &ownerLength);
      SQLGetData(h.handle, 3, SQL_C_CHAR, name, sizeof name, &nameLength);
      std::string ownerText = ownerLength > 0 ? owner : "";
      // SQLite's tables have neither schema nor catalogue here; its own name for the
      // database is MAIN, which statements may name
      if (ownerText.empty() && connection_->dialect() == SqlDialect::Sqlite) ownerText = "MAIN";
      if (IsSystemOwner(ownerText)) continue;
      if (catalogues) {
        if (!ownerText.empty()) out.emplace_back(ownerText, "");
        continue;
      }
      if (nameLength <= 0) continue;
      out.emplace_back(ownerText, name);
    }
    return Ok();
  }

  std::shared_ptr<OdbcConnection> connection_;
  DictionaryQuestion query_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
  std::int64_t row_ = -1;
};

class OdbcSession : public Session {
 public:
  explicit OdbcSession(std::shared_ptr<OdbcConnection> connection)
      : connection_(std::move(connection)) {}
  ~OdbcSession() override { connection_->Close(); }

  Status Prepare(std::string_view sql, std::unique_ptr<Statement>& statement) override {
    statement.reset();
    if (Status usable = connection_->Usable(); !usable.ok()) return usable;
    DictionaryQuestion query = ParseCatalogueQuery(sql);
    if (query.view != DictionaryView::None && !connection_->isOracle()) {
      statement = std::make_unique<CatalogueStatement>(connection_, std::move(query));
      return Ok();
    }
    auto prepared = std::make_unique<OdbcStatement>(connection_, std::string(sql));
    if (Status status = prepared->Prepare(); !status.ok()) return status;
    statement = std::move(prepared);
    return Ok();
  }

  Status Logoff() override {
    connection_->Close();
    return Ok();
  }

  NameFolding Folding() const override { return connection_->folding(); }
  SqlDialect Dialect() const override { return connection_->dialect(); }

 private:
  std::shared_ptr<OdbcConnection> connection_;
};

}  // namespace

Status OdbcLogon(const HostTarget& target, std::string_view user, std::string_view password,
                 std::unique_ptr<Session>& session) {
  session.reset();
  std::string connection;
  if (Status built = OdbcConnectionString(target.location, user, password, connection);
      !built.ok()) {
    return built;
  }
  auto opened = std::make_shared<OdbcConnection>();
  Status status = opened->Open(connection);
  // Some drivers read a whole result into memory unless told otherwise, which they can only be
  // told at the logon: once the driver is known, the logon is made again, so told.
  if (status.ok()) {
    if (std::string streaming = StreamingAttributes(opened->driverName(), target.location);
        !streaming.empty()) {
      opened = std::make_shared<OdbcConnection>();
      connection += streaming;
      status = opened->Open(connection);
    }
  }
  std::fill(connection.begin(), connection.end(), '\0');
  if (!status.ok()) return status;
  session = std::make_unique<OdbcSession>(std::move(opened));
  return Ok();
}

}  // namespace oci
