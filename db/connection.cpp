#include "db/db.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

DbCursor g_logonArea;
std::uint8_t g_hostArea[256];
bool g_connected = false;
std::uint16_t g_defineLength = 0;
std::uint16_t g_defineCode = 0;

namespace {

thread_local DbConnection* t_connection = nullptr;

// The calling thread's logon and what goes with it.
DbCursor* LogonArea() { return t_connection ? t_connection->LogonArea() : &g_logonArea; }
bool& Connected() { return t_connection ? t_connection->Connected() : g_connected; }
std::uint16_t* DefineLength() {
  return t_connection ? t_connection->DefineLength() : &g_defineLength;
}
std::uint16_t* DefineCode() { return t_connection ? t_connection->DefineCode() : &g_defineCode; }

// Report first, while the logon still stands to look the text up, then drop.
void FailurePath(const DbCursor* area) {
  DbReportError(area);
  DbDropConnection();
}

}  // namespace

bool DbLogon(const char* user, const char* password, const char* host) {
  int result = oci::olog(LogonArea(), g_hostArea, user, -1, password, -1, host, -1, 0);
  if (result != 0) {
    Connected() = false;
    DbReportError(LogonArea());
    return false;
  }
  Connected() = true;
  return true;
}

void DbLogoff() {
  if (!Connected()) return;
  if (oci::ologof(LogonArea()) != 0) {
    std::fputs("Error on disconnect.\n", stdout);
    DbDropConnection();
  }
  Connected() = false;
}

bool DbIsConnected() { return Connected(); }

void DbDropConnection() {
  if (Connected()) oci::ologof(LogonArea());
}

void DbOpenCursor(DbCursor* cursor) {
  std::memset(cursor, 0, sizeof *cursor);
  if (oci::oopen(cursor, LogonArea(), nullptr, -1, -1, nullptr, -1) != 0) FailurePath(cursor);
}

void DbCloseCursor(DbCursor* cursor) {
  if (oci::oclose(cursor) != 0) FailurePath(cursor);
}

void DbParse(DbCursor* cursor, const char* statement) {
  // Deferred: the statement's own errors come with the describe or execute that follows.
  if (oci::oparse(cursor, statement, -1, 1, 2) != 0) FailurePath(cursor);
}

void DbDefine(DbCursor* cursor, std::int32_t position, void* buffer, std::int32_t bufferLength,
              std::int32_t externalType, std::int16_t* indicator) {
  if (oci::odefin(cursor, position, buffer, bufferLength, externalType, -1, indicator, nullptr, -1,
                  -1, DefineLength(), DefineCode()) != 0) {
    FailurePath(cursor);
  }
}

void DbDefineValueType(DbCursor* cursor, std::int32_t position, std::int16_t* types) {
  if (oci::odefty(cursor, position, types) != 0) FailurePath(cursor);
}

void DbDefineEx(DbCursor* cursor, std::int32_t position, void* buffer, std::int32_t bufferLength,
                std::int32_t externalType, std::int16_t* indicators, std::uint16_t* returnedLengths,
                std::uint16_t* returnCodes) {
  if (oci::odefin(cursor, position, buffer, bufferLength, externalType, -1, indicators, nullptr, -1,
                  -1, returnedLengths, returnCodes) != 0) {
    FailurePath(cursor);
  }
}

int DbDescribe(DbCursor* cursor, std::int32_t position, std::int32_t* dbSize, std::int16_t* dbType,
               char* name, std::int32_t* nameLength, std::int32_t* displaySize,
               std::int16_t* precision, std::int16_t* scale, std::int16_t* nullOk) {
  return oci::odescr(cursor, position, dbSize, dbType, name, nameLength, displaySize, precision,
                     scale, nullOk);
}

bool DbExecute(DbCursor* cursor, bool reportErrors) {
  if (oci::oexec(cursor) == 0) return true;
  if (reportErrors) FailurePath(cursor);
  return false;
}

bool DbFetch(DbCursor* cursor) { return oci::ofetch(cursor) == 0; }

bool DbFetchLong(DbCursor* cursor, std::int32_t position, std::string& value) {
  // Each piece is as large as all read so far, so a value costs a few calls and at most
  // twice its size; an int32 offset is the call's limit.
  constexpr std::size_t kFirstPiece = 1 << 16;
  constexpr std::size_t kLargestPiece = 1 << 30;
  value.clear();
  for (;;) {
    std::size_t offset = value.size();
    std::size_t piece = std::clamp(offset, kFirstPiece, kLargestPiece);
    if (offset > static_cast<std::size_t>(INT32_MAX) - piece) {
      cursor->returnCode = oci::kOraTruncated;
      return false;
    }
    value.resize(offset + piece);
    std::uint32_t returned = 0;
    int failed =
        oci::oflng(cursor, position, value.data() + offset, static_cast<std::int32_t>(piece),
                   oci::kExtLong, &returned, static_cast<std::int32_t>(offset));
    value.resize(offset + (failed == 0 ? returned : 0));
    if (failed != 0) return false;
    if (returned < piece) return true;
  }
}

bool DbExecFetch(DbCursor* cursor, std::int32_t& rowCount) {
  bool outcome = true;
  if (oci::oexfet(cursor, static_cast<std::uint32_t>(rowCount), 0, 1) != 0) {
    switch (cursor->returnCode) {
      case oci::kOraNoDataFound:
        outcome = false;
        break;
      case oci::kOraExactFetchTooMany:
        break;
      default:
        FailurePath(cursor);
    }
  }
  rowCount = static_cast<std::int32_t>(cursor->rowsProcessed);
  return outcome;
}

std::int32_t DbCountRows(const char* tableName, const char* condition) {
  std::string statement = "SELECT count(*) FROM ";
  statement += tableName;
  if (condition != nullptr && *condition != '\0') {
    statement += " WHERE ";
    statement += condition;
  }
  DbCursor cursor;
  DbOpenCursor(&cursor);
  DbParse(&cursor, statement.c_str());
  std::int32_t count = 0;
  std::int16_t indicator = 0;
  DbDefine(&cursor, 1, &count, 4, oci::kExtInteger, &indicator);
  DbExecute(&cursor, true);
  DbFetch(&cursor);
  DbCloseCursor(&cursor);
  return count;
}

bool DbFoldsToLowerCase() { return oci::ofolding(LogonArea()) == oci::NameFolding::Lower; }

oci::SqlDialect DbSqlDialect() { return oci::odialect(LogonArea()); }

bool DbBeginSnapshot() { return oci::osnap(LogonArea()) == 0; }

bool DbTableRanges(const char* tableName, int pieces, std::vector<std::string>& conditions) {
  conditions.clear();
  std::string buffer(4096, '\0');
  int count = 0;
  for (;;) {
    int result = oci::orange(LogonArea(), tableName, -1, pieces, buffer.data(),
                             static_cast<int>(buffer.size()), &count);
    if (result == 0) break;
    if (LogonArea()->returnCode != oci::kOraTruncated) return false;
    buffer.resize(buffer.size() * 4);
  }
  std::string_view text(buffer.c_str());
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    conditions.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return true;
}

DbConnection* DbCurrentConnection() { return t_connection; }

DbConnection::~DbConnection() {
  if (connected_) oci::ologof(&logonArea_);
}

bool DbConnection::Fork(DbConnection* parent) {
  if (connected_) oci::ologof(&logonArea_);
  connected_ = oci::ofork(&logonArea_, parent ? parent->LogonArea() : &g_logonArea) == 0;
  // A database that gives no second session is no failure: the caller reads with one.
  if (connected_ || logonArea_.returnCode == oci::kOraUnimplemented) return connected_;
  // The text is looked up through the worker's own area, where the failure is recorded, and
  // shown on this thread.
  std::vector<std::string> texts;
  {
    DbConnectionScope scope(*this);
    DbReportError(&logonArea_);
    texts = TakeMessages();
  }
  for (const std::string& text : texts) DbShowMessage(text);
  return false;
}

std::vector<std::string> DbConnection::TakeMessages() { return std::exchange(messages_, {}); }

void DbConnection::Keep(const std::string& text) {
  ++messageCount_;
  messages_.push_back(text);
}

DbConnectionScope::DbConnectionScope(DbConnection& connection) : previous_(t_connection) {
  t_connection = &connection;
}

DbConnectionScope::~DbConnectionScope() { t_connection = previous_; }
