// The numbers that pass between the drivers, the call interface and its callers: Oracle's
// internal type codes, as describe gives them, and Oracle's error numbers. They are Oracle's
// own, so that a program written for the vendor's library reads them as it always did.
#pragma once

#include <cstdint>

namespace oci {

// Internal type codes of a described column (ColumnDescription::dbType, odescr).
enum OraType : std::int16_t {
  kTypeVarchar2 = 1,             // VARCHAR2, NVARCHAR2
  kTypeNumber = 2,               // NUMBER, FLOAT, INTEGER
  kTypeLong = 8,                 // LONG
  kTypeRowid = 11,               // ROWID, as describe reports it
  kTypeDate = 12,                // DATE
  kTypeRaw = 23,                 // RAW
  kTypeAnyData = 58,             // ANYDATA: each value holds a type of its own (Field::type)
  kTypeLongRaw = 24,             // LONG RAW
  kTypeChar = 96,                // CHAR, NCHAR: fetched blank-padded to the declared size
  kTypeBinaryFloat = 100,        // BINARY_FLOAT
  kTypeBinaryDouble = 101,       // BINARY_DOUBLE
  kTypeClob = 112,               // CLOB, NCLOB
  kTypeBlob = 113,               // BLOB
  kTypeBfile = 114,              // BFILE
  kTypeTimestamp = 180,          // TIMESTAMP
  kTypeTimestampTz = 181,        // TIMESTAMP WITH TIME ZONE
  kTypeIntervalYearMonth = 182,  // INTERVAL YEAR TO MONTH
  kTypeIntervalDaySecond = 183,  // INTERVAL DAY TO SECOND
  kTypeUrowid = 208,             // UROWID
  kTypeTimestampLtz = 231,       // TIMESTAMP WITH LOCAL TIME ZONE
  kTypeBoolean = 252,            // BOOLEAN
};

// Oracle error numbers that the call interface and the drivers raise; OracleMessage
// (errors.cpp) has Oracle's words for each.
enum OraError : int {
  kOraInvalidSql = 900,
  kOraInvalidIdentifier = 904,  // the detail names the identifier
  kOraInvalidCharacter = 911,
  kOraInconsistentTypes = 932,
  kOraNotProperlyEnded = 933,  // also: more than one statement in the text
  kOraNoSuchTable = 942,       // the detail names the table
  kOraInvalidCursor = 1001,
  kOraFetchOutOfSequence = 1002,
  kOraNoStatementParsed = 1003,
  kOraNotInSelectList = 1007,  // describe past the last column: the end of the select list
  kOraNotLoggedOn = 1012,
  kOraLogonDenied = 1017,
  kOraInsufficientPrivileges = 1031,
  kOraNoDataFound = 1403,  // fetch past the last row: the end of the rows
  kOraNullNoIndicator = 1405,
  kOraTruncated = 1406,
  kOraExactFetchTooMany = 1422,
  kOraInvalidNumber = 1722,
  kOraDateFormatUnknown = 1821,
  kOraYearOutOfRange = 1841,
  kOraNotNumeric = 1858,
  kOraUnimplemented = 3001,    // a driver does not offer the operation
  kOraEndOfFile = 3113,        // the connection to the server broke during the call
  kOraNotConnected = 3114,     // the connection was already gone
  kOraUnresolvedHost = 12154,  // also: a driver that is missing or cannot be loaded
  kOraNoListener = 12541,
};

}  // namespace oci
