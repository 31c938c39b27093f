/*
 * Hands the module's loader a pointer to the ODBC logon function.
 */
#include "oci/odbc/odbc_module.h"

#include "oci/odbc/odbc_driver.h"

// C linkage keeps this name unmangled; it must equal kOdbcModuleEntry.
extern "C" oci::LogonFunction MorlinOdbcLogonFunction() { return &oci::OdbcLogon; }
