#include "oci/odbc/odbc_host_string.h"

#include <string>

namespace oci {

bool OdbcHostString(std::string_view host, HostTarget& target) {
  constexpr std::string_view kPrefix = "odbc:";
  if (host.size() <= kPrefix.size()) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    if ((host[i] | 0x20) != kPrefix[i]) return false;
  }
  std::string_view name = host.substr(kPrefix.size());
  // The characters that ODBC keeps out of data source names: none can add an attribute.
  if (name.find_first_of("[]{}(),;?*=!@\\") != std::string_view::npos) return false;
  target = HostTarget{"odbc", "DSN=" + std::string(name)};
  return true;
}

HostTarget OdbcAliasTarget(std::string_view connect) {
  return HostTarget{"odbc", std::string(connect)};
}

}  // namespace oci
