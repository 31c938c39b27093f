// The ODBC forms of a host string, kept apart from the driver so that the call interface can
// resolve them without loading it.
#pragma once

#include "oci/driver.h"

#include <string_view>

namespace oci {

// odbc:NAME, the data source NAME of the user's or the system's odbc.ini; false for any other
// text. target.location becomes an ODBC connection string.
bool OdbcHostString(std::string_view host, HostTarget& target);
// A hosts-file alias with driver=odbc: connect= is a whole connection string.
HostTarget OdbcAliasTarget(std::string_view connect);

}  // namespace oci
