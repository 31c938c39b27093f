// ODBC's part in host strings: odbc:NAME, or an alias with connect=. It is linked into the
// programs (oci_odbc_host), apart from the driver's module, which is loaded only at the first
// ODBC logon.
#pragma once

#include "oci/driver.h"

#include <string_view>

namespace oci {

// odbc:NAME, the data source NAME of the user's or the system's odbc.ini; false for any other
// text. target.location becomes an ODBC connection string.
bool OdbcHostString(std::string_view host, HostTarget& target);

// The ODBC driver with its host-string forms, logging on through logon (the module's loader).
DriverRegistration OdbcDriver(LogonFunction logon);

}  // namespace oci
