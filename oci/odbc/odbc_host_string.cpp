#include "oci/odbc/odbc_host_string.h"

#include <string>

namespace oci {

namespace {

constexpr std::string_view kPrefix = "odbc:";

bool HasPrefix(std::string_view host) {
  if (host.size() < kPrefix.size()) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    if ((host[i] | 0x20) != kPrefix[i]) return false;
  }
  return true;
}

// A data source name that ODBC would refuse names nothing, and must not fall through to the
// local folder form.
HostForm DataSource(std::string_view host, HostTarget& target) {
  if (!HasPrefix(host)) return HostForm::NotMine;
  return OdbcHostString(host, target) ? HostForm::Resolved : HostForm::Malformed;
}

// connect= is a whole connection string; without one the alias names no database.
bool FromAlias(std::span<const std::string> values, HostTarget& target) {
  if (values[0].empty()) return false;
  target = HostTarget{"odbc", values[0]};
  return true;
}

}  // namespace

bool OdbcHostString(std::string_view host, HostTarget& target) {
  if (!HasPrefix(host) || host.size() == kPrefix.size()) return false;
  std::string_view name = host.substr(kPrefix.size());
  // The characters that ODBC keeps out of data source names: none can add an attribute.
  if (name.find_first_of("[]{}(),;?*=!@\\") != std::string_view::npos) return false;
  target = HostTarget{"odbc", "DSN=" + std::string(name)};
  return true;
}

DriverRegistration OdbcDriver(LogonFunction logon) {
  return DriverRegistration{.name = "odbc",
                            .logon = logon,
                            .aliasKeys = {"connect"},
                            .fromAlias = &FromAlias,
                            .hostForm = &DataSource};
}

}  // namespace oci
