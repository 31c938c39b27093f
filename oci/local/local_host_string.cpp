#include "oci/local/local_host_string.h"

#include "oci/host_string.h"
#include "oci/local/local_driver.h"

namespace oci {

namespace {

bool FromAlias(std::span<const std::string> values, HostTarget& target) {
  const std::string& path = values[0];
  if (path.empty()) return false;
  target = HostTarget{"local", ExpandHome(path)};
  return true;
}

HostForm Folder(std::string_view host, HostTarget& target) {
  if (host.find('/') == std::string_view::npos && host.front() != '~') return HostForm::NotMine;
  target = HostTarget{"local", ExpandHome(host)};
  return HostForm::Resolved;
}

}  // namespace

DriverRegistration LocalDriver() {
  return DriverRegistration{.name = "local",
                            .logon = &LocalLogon,
                            .aliasKeys = {"path"},
                            .fromAlias = &FromAlias,
                            .hostForm = &Folder,
                            .hostFormLast = true};
}

}  // namespace oci
