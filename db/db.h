// The connection and cursor layer: the process's one logon, thin wrappers over the call
// interface, and the one failure path (report the Oracle error, then drop the logon).
#pragma once

#include "oci/oci.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// ---- The run's snapshot and the ranges of a table ----

// Every later statement of the logon reads the database as of this moment, and so do the
// connections forked from it. False with the logon area's returnCode (3001 where the
// database cannot promise it); nothing is reported, the caller says what it means.
bool DbBeginSnapshot();
// Conditions that split tableName's rows into at most pieces ranges in the order of a plain
// select, each for the WHERE beside the user's condition; one "" where the table is read
// whole. False with the logon area's returnCode, unreported (3001: the database splits none).
bool DbTableRanges(const char* tableName, int pieces, std::vector<std::string>& conditions);

// ---- Connections of worker threads ----

class DbConnection;
// The calling thread's connection for the scope: null, the process's logon.
DbConnection* DbCurrentConnection();

// A logon of its own for a thread that works beside the main one: a worker of a run that
// reads with several sessions at once. While a thread uses one (DbConnectionScope), every
// Db* call of that thread acts on it instead of the process's logon above, and the messages
// it shows are kept in it, to be shown by the caller on its own thread, in its own order.
class DbConnection {
 public:
  DbConnection() = default;
  ~DbConnection();
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  // Logs on as a second session of parent (the calling thread's logon by default), in its
  // snapshot when one was begun, without asking for the password again. A failure is
  // reported on the calling thread, but for 3001 (LogonArea()->returnCode): no second
  // session to give. Several threads may fork one parent at once while it is otherwise idle.
  bool Fork(DbConnection* parent = DbCurrentConnection());
  bool IsConnected() const { return connected_; }
  // What was shown while this was a thread's connection, in order, taken out of it.
  std::vector<std::string> TakeMessages();

  DbCursor* LogonArea() { return &logonArea_; }
  bool& Connected() { return connected_; }
  std::uint16_t* DefineLength() { return &defineLength_; }
  std::uint16_t* DefineCode() { return &defineCode_; }
  void Keep(const std::string& text);
  std::uint64_t MessageCount() const { return messageCount_; }

 private:
  DbCursor logonArea_{};
  bool connected_ = false;
  std::uint16_t defineLength_ = 0;
  std::uint16_t defineCode_ = 0;
  std::vector<std::string> messages_;  // shown and not yet taken
  std::uint64_t messageCount_ = 0;     // shown since the connection was made
};

class DbConnectionScope {
 public:
  explicit DbConnectionScope(DbConnection& connection);
  ~DbConnectionScope();
  DbConnectionScope(const DbConnectionScope&) = delete;
  DbConnectionScope& operator=(const DbConnectionScope&) = delete;

 private:
  DbConnection* previous_;
};

// ---- Error report ----

extern const char* const OciFunctionNames[67];

// Oracle's message for the area's returnCode ("ORA-nnnnn: ..." with the driver's detail),
// without a line end; looked up through the calling thread's logon.
std::string DbErrorText(const DbCursor* area);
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
// How many messages have been shown since the process started (on a thread that uses a
// DbConnection: since that connection was made); MessageWatch (message_watch.h) compares two
// readings to learn whether anything failed in between.
std::uint64_t DbMessageCount();
