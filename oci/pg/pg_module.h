// The PostgreSQL driver as a loadable module, morlin-pg.so: programs load it at their first
// PostgreSQL logon (oci/drivers.cpp), so that those which never use PostgreSQL never map libpq
// and the libraries it brings. The module is built from the same sources as the program, so
// the driver's types cross between them as they are.
#pragma once

#include "oci/driver.h"

namespace oci {
// The module's one exported symbol, its DriverModuleEntry, for dlsym().
inline constexpr char kPgModuleEntry[] = "MorlinPgLogonFunction";
}  // namespace oci

// Gives PgLogon.
extern "C" [[gnu::visibility("default")]] oci::LogonFunction MorlinPgLogonFunction();
