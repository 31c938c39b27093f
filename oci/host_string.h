// Resolution of the host string of a logon to a driver and a database: the default local
// database, the aliases of the hosts file, and the forms that the registered drivers read.
#pragma once

#include "oci/driver.h"

#include <string>
#include <string_view>

namespace oci {

// The default local database: $MORLIN_LOCAL_DB, else $XDG_DATA_HOME/Quendal/Morlin/local
// (XDG_DATA_HOME defaulting to ~/.local/share).
std::string DefaultLocalDatabase();
// The alias file: $MORLIN_HOSTS, else Morlin.hosts in the user's config folder.
std::string HostsFile();
// A leading "~/" (or a lone "~") as the home folder; "~user" stays as it is.
std::string ExpandHome(std::string_view path);
// 12154 when the host string names nothing.
Status ResolveHostString(std::string_view host, HostTarget& target);

// False when the host string leads to a driver that uses no password (a plain SQLite file),
// so that no one is asked for one.
bool LogonTakesPassword(std::string_view host);

// Takes in the driver's host-string forms and alias keys; RegisterDriver calls it.
void RegisterHostForms(const DriverRegistration& driver);

}  // namespace oci
