// The driver for any data source with an ODBC driver, over unixODBC.
#pragma once

#include "oci/driver.h"

namespace oci {
// target.location is an ODBC connection string (odbc:NAME gives DSN={NAME}); user and
// password come from the logon and are the only ones the data source sees.
Status OdbcLogon(const HostTarget& target, std::string_view user, std::string_view password,
                 std::unique_ptr<Session>& session);
}  // namespace oci
