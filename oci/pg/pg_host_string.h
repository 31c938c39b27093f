// PostgreSQL's part in host strings: //host[:port]/dbname, or an alias with conninfo=. It is
// linked into the programs (oci_pg_host), apart from the driver's module, which is loaded
// only at the first PostgreSQL logon.
#pragma once

#include "oci/driver.h"

namespace oci {
// The PostgreSQL driver with its host-string forms, logging on through logon (the module's
// loader).
DriverRegistration PgDriver(LogonFunction logon);
}  // namespace oci
