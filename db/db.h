// The connection and cursor layer: the process's one logon, thin wrappers over the call
// interface, and the one failure path (report the Oracle error, then drop the logon).
#pragma once

#include "oci/oci.h"

#include <cstdint>
#include <functional>
#include <string>

using DbCursor = oci::OciArea;

// Process-wide state, all zero at start.
extern DbCursor g_logonArea;
extern std::uint8_t g_hostArea[256];
extern bool g_connected;
extern std::uint16_t g_defineLength;
extern std::uint16_t g_defineCode;

bool DbLogon(const char* user, const char* password, const char* host);
void DbLogoff();
bool DbIsConnected();
void DbDropConnection();
void DbOpenCursor(DbCursor* cursor);
void DbCloseCursor(DbCursor* cursor);
void DbParse(DbCursor* cursor, const char* statement);
void DbDefine(DbCursor* cursor, std::int32_t position, void* buffer, std::int32_t bufferLength,
              std::int32_t externalType, std::int16_t* indicator);
void DbDefineEx(DbCursor* cursor, std::int32_t position, void* buffer, std::int32_t bufferLength,
                std::int32_t externalType, std::int16_t* indicators, std::uint16_t* returnedLengths,
                std::uint16_t* returnCodes);
// Where each fetch puts the type of the value at position (oci::odefty).
void DbDefineValueType(DbCursor* cursor, std::int32_t position, std::int16_t* types);
int DbDescribe(DbCursor* cursor, std::int32_t position, std::int32_t* dbSize, std::int16_t* dbType,
               char* name, std::int32_t* nameLength, std::int32_t* displaySize,
               std::int16_t* precision, std::int16_t* scale, std::int16_t* nullOk);
bool DbExecute(DbCursor* cursor, bool reportErrors);
bool DbFetch(DbCursor* cursor);
// The whole value of the current row's item at position (from 1), however long, read in
// pieces into value (its bytes replaced). False with the cursor's returnCode when a piece
// could not be read; the caller reports it.
bool DbFetchLong(DbCursor* cursor, std::int32_t position, std::string& value);
bool DbExecFetch(DbCursor* cursor, std::int32_t& rowCount);
std::int32_t DbCountRows(const char* tableName, const char* condition);

// True when the logon's database folds bare names to lower case (PostgreSQL), false when
// to upper case (Oracle, the local database).
bool DbFoldsToLowerCase();

// The SQL that the logon's database runs back (Oracle's when no logon is recorded).
oci::SqlDialect DbSqlDialect();

// ---- Error report ----

extern const char* const OciFunctionNames[67];

// Shows "ORACLE Error[ when processing OCI function NAME]\n<Oracle's message>".
void DbReportError(const DbCursor* area);

// Every message the program shows the user goes through one function: the desktop program
// shows a modal box, the batch command prints to standard error, tests record it. The
// default prints to standard error.
using DbMessageFunction = std::function<void(const std::string& text)>;
void DbSetMessageFunction(DbMessageFunction show);
// The function in place, so that a caller may look at the messages and pass them on.
DbMessageFunction DbGetMessageFunction();
void DbShowMessage(const std::string& text);
// How many messages have been shown since the process started; MessageWatch
// (message_watch.h) compares two readings to learn whether anything failed in between.
std::uint64_t DbMessageCount();
