// The connection string the ODBC driver hands to SQLDriverConnect.
#pragma once

#include "oci/driver.h"

#include <string>
#include <string_view>

namespace oci {

// location without any attribute that names a user or a password (or would write the string
// out), then the logon's UID and PWD in braces, so that they alone count. 12154 for a text
// that is no connection string.
Status OdbcConnectionString(std::string_view location, std::string_view user,
                            std::string_view password, std::string& connection);

// What a driver that reads whole results into memory unless told otherwise (driver is its
// SQL_DRIVER_NAME) is told besides location, so that it reads a block of rows at a time:
// psqlODBC UseDeclareFetch=1 and Fetch=2000, SQLite's driver StepAPI=1, each unless location
// names it. "" for any other driver, and where location names them all.
std::string StreamingAttributes(std::string_view driver, std::string_view location);

// The Oracle number for an ODBC SQLSTATE, refined by the source's native error and message
// where the drivers put the reason there.
int OracleCodeForOdbcState(std::string_view sqlState, int nativeError, std::string_view message,
                           bool connecting);

}  // namespace oci
