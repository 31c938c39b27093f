#include "db/db.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

DbCursor g_logonArea;
std::uint8_t g_hostArea[256];
bool g_connected = false;
std::uint16_t g_defineLength = 0;
std::uint16_t g_defineCode = 0;

namespace {

// Report first, while the logon still stands to look the text up, then drop.
void FailurePath(const DbCursor* area) {
  DbReportError(area);
  DbDropConnection();
}

}  // namespace

bool DbLogon(const char* user, const char* password, const char* host) {
  int result = oci::olog(&g_logonArea, g_hostArea, user, -1, password, -1, host, -1, 0);
  if (result != 0) {
    g_connected = false;
    DbReportError(&g_logonArea);
    return false;
  }
  g_connected = true;
  return true;
}

void DbLogoff() {
  if (!g_connected) return;
  if (oci::ologof(&g_logonArea) != 0) {
    std::fputs("Error on disconnect.\n", stdout);
    DbDropConnection();
  }
  g_connected = false;
}

bool DbIsConnected() { return g_connected; }

void DbDropConnection() {
  if (g_connected) oci::ologof(&g_logonArea);
}

void DbOpenCursor(DbCursor* cursor) {
  std::memset(cursor, 0, sizeof *cursor);
  if (oci::oopen(cursor, &g_logonArea, nullptr, -1, -1, nullptr, -1) != 0) FailurePath(cursor);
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
                  -1, &g_defineLength, &g_defineCode) != 0) {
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

bool DbFoldsToLowerCase() { return oci::ofolding(&g_logonArea) == oci::NameFolding::Lower; }

oci::SqlDialect DbSqlDialect() { return oci::odialect(&g_logonArea); }
