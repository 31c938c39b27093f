// The call interface: the eleven operations of the vendor's release 7 library and its
// piecewise fetch, over caller-owned 64-byte areas, answered by the driver that the host
// string names.
#pragma once

#include "oci/codes.h"

#include <cstddef>
#include <cstdint>

namespace oci {

// A cursor or logon data area. The caller owns it; the library keeps its handle in the
// opaque bytes and validates it on every call.
struct OciArea {
  std::uint8_t opaque0[4];      // library
  std::uint32_t rowsProcessed;  // rows processed so far by the cursor's statement
  std::uint8_t opaque8[2];      // library
  std::uint8_t functionCode;    // code of the function that last used the area; 0 for none
  std::uint8_t opaque11;        // library
  std::uint16_t returnCode;     // Oracle error number of the last call; 0 after success
  std::uint8_t opaque14[50];    // library: handle and check value
};
static_assert(sizeof(OciArea) == 64, "areas are 64 bytes");
static_assert(offsetof(OciArea, rowsProcessed) == 4, "rowsProcessed at bytes 4-7");
static_assert(offsetof(OciArea, functionCode) == 10, "functionCode at byte 10");
static_assert(offsetof(OciArea, returnCode) == 12, "returnCode at bytes 12-13");

// Function codes recorded in byte 10.
enum FunctionCode : std::uint8_t {
  kFnNone = 0,  // log on, log off
  kFnExec = 4,
  kFnDefine = 8,
  kFnFetch = 12,
  kFnOpen = 14,
  kFnClose = 16,
  kFnParse = 54,
  kFnExecFetch = 56,
  kFnFetchLong = 58,
  kFnDescribe = 60,
  // past the release 7 table of names
  kFnSnapshot = 70,
  kFnFork = 71,
  kFnRanges = 72,
};

// External datatypes of the define calls.
enum ExternalType : int {
  kExtInteger = 3,  // signed integer in native form, 1, 2, 4 or 8 bytes
  kExtFloat = 4,    // float or double
  kExtString = 5,   // NUL-terminated text
  kExtLong = 8,     // bytes without a terminator, for the piecewise fetch
};

// Every call returns 0 on success, else nonzero with the error number in returnCode of the
// area it was given. A length of -1 means the text ends with a NUL.
int olog(OciArea* lda, std::uint8_t* hda, const char* user, int userLength, const char* password,
         int passwordLength, const char* host, int hostLength, std::uint32_t mode);
int ologof(OciArea* lda);
int oopen(OciArea* cursor, OciArea* lda, const char* dbn, int dbnLength, int arraySize,
          const char* user, int userLength);
int oclose(OciArea* cursor);
// deferred != 0 postpones the parse (and its errors) to the next describe or execute.
int oparse(OciArea* cursor, const char* statement, std::int32_t length, int deferred,
           std::uint32_t language);
// indicators, lengths and codes may be null; for an array fetch each points to one entry per
// row, and row i goes to buffer + i * bufferLength.
int odefin(OciArea* cursor, std::int32_t position, void* buffer, std::int32_t bufferLength,
           int externalType, int scale, std::int16_t* indicators, const char* format,
           int formatLength, int formatType, std::uint16_t* lengths, std::uint16_t* codes);
// Where each fetch puts the type of the value at position, one entry per row as for the
// indicators: for a column described as kTypeAnyData the type the value holds (kTypeNumber,
// kTypeBinaryDouble, kTypeVarchar2, kTypeBlob), for any other column its described type.
// It takes effect with an odefin of that position; a new parse forgets it.
int odefty(OciArea* cursor, std::int32_t position, std::int16_t* types);
// name is filled without a NUL; nameLength is its capacity in, the name's length out.
int odescr(OciArea* cursor, std::int32_t position, std::int32_t* dbSize, std::int16_t* dbType,
           char* name, std::int32_t* nameLength, std::int32_t* displaySize, std::int16_t* precision,
           std::int16_t* scale, std::int16_t* nullOk);
int oexec(OciArea* cursor);
int ofetch(OciArea* cursor);
// exact != 0: 1422 when more rows exist than asked; 1403 when fewer came.
int oexfet(OciArea* cursor, std::uint32_t rows, int cancel, int exact);
// A piece of the current row's value at position, from byte offset on: at most bufferLength
// bytes, their count in *returnedLength (fewer than asked: the value ends there). Any
// column's value may be read so, whatever buffer its define gave, so that a value that was
// cut can be had whole. externalType is kExtLong; a NULL gives no bytes.
int oflng(OciArea* cursor, std::int32_t position, void* buffer, std::int32_t bufferLength,
          int externalType, std::uint32_t* returnedLength, std::int32_t offset);
// Fills buffer with "ORA-NNNNN: message\n" (NUL-terminated, at most size bytes); where the
// logon's last failure with this number carried more detail, it follows Oracle's words.
int oerhms(OciArea* lda, std::uint16_t code, char* buffer, int size);

// Beyond the release 7 library: what a run that reads with several sessions at once needs.
// A logon and its cursors are used by one thread at a time; different logons may be used by
// different threads at the same time.
//
// Every later statement of the logon reads the database as of this moment, and so does
// every logon that ofork makes from it. 3001 where the database cannot promise it.
int osnap(OciArea* lda);
// Logs worker on as a second session of lda's user on lda's database, in lda's snapshot when
// osnap began one, without asking for the password again. Called on lda's thread; worker
// may then be used on another.
int ofork(OciArea* worker, OciArea* lda);
// Splits the rows of table into at most pieces ranges (Session::Ranges in oci/driver.h):
// their conditions in buffer, each ended by "\n", NUL-terminated; their number in *count.
// A table that cannot be split gives one empty condition; 1406 when buffer is too small.
int orange(OciArea* lda, const char* table, int tableLength, int pieces, char* buffer, int size,
           int* count);

// How the logon's database folds bare identifiers; decides which names need quotes.
enum class NameFolding { Upper, Lower };
NameFolding ofolding(const OciArea* lda);

// The SQL that the logon's database runs back: what a script written from its rows must say.
// MySql is MariaDB's and MySQL's (backquoted names, backslash escapes in strings); Standard
// is what any SQL database takes.
enum class SqlDialect { Oracle, PostgreSql, MySql, Sqlite, Standard };
SqlDialect odialect(const OciArea* lda);

}  // namespace oci
