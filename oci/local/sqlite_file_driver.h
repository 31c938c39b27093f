// Plain SQLite files, such as applications keep: opened read-only as the one schema MAIN.
#pragma once

#include "oci/driver.h"

namespace oci {

// target.location is the file. Any user name logs on and the password is not used: the
// file's permissions are its access control.
Status SqliteFileLogon(const HostTarget& target, std::string_view user, std::string_view password,
                       std::unique_ptr<Session>& session);

// The driver with its host-string forms: sqlite:PATH, and a path naming an existing regular
// file; an alias section gives path=.
DriverRegistration SqliteFileDriver();

}  // namespace oci
