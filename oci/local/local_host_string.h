// The local database's part in host strings: a folder written out, or an alias with path=.
#pragma once

#include "oci/driver.h"

namespace oci {
// The local driver with its host-string forms. A folder is any host string with a "/" or a
// leading "~", so it is tried after every other driver's form.
DriverRegistration LocalDriver();
}  // namespace oci
