// The ODBC driver as a loadable module, morlin-odbc.so, loaded at the first ODBC logon
// (oci/drivers.cpp), so that programs which never use ODBC never map the driver manager.
#pragma once

#include "oci/driver.h"

namespace oci {
inline constexpr char kOdbcModuleEntry[] = "MorlinOdbcLogonFunction";
}  // namespace oci

// Gives OdbcLogon.
extern "C" [[gnu::visibility("default")]] oci::LogonFunction MorlinOdbcLogonFunction();
