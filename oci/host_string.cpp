#include "oci/host_string.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace oci {

namespace {

struct FormRegistry {
  std::mutex mutex;
  std::vector<DriverRegistration> drivers;  // in the order of registration
};

FormRegistry& TheForms() {
  static FormRegistry registry;
  return registry;
}

std::vector<DriverRegistration> RegisteredDrivers() {
  FormRegistry& registry = TheForms();
  std::lock_guard lock(registry.mutex);
  return registry.drivers;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() { return Environment("HOME"); }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A section's keys and values, in the order written; a later key of the same name wins.
using Section = std::vector<std::pair<std::string, std::string>>;

// The [alias] section of the hosts file, matched without regard to case; false when there is
// none. Only the first section of that name counts.
bool ReadAliasSection(std::string_view alias, Section& section) {
  std::ifstream file(HostsFile());
  if (!file) return false;
  std::string line;
  bool found = false;
  while (std::getline(file, line)) {
    std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';' || text.front() == '#') continue;
    if (text.front() == '[') {
      if (found) break;
      std::size_t close = text.find(']');
      found = close != std::string_view::npos &&
              EqualsIgnoringCase(Trim(text.substr(1, close - 1)), alias);
      continue;
    }
    if (!found) continue;
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    section.emplace_back(std::string(Trim(text.substr(0, equals))),
                         std::string(Trim(text.substr(equals + 1))));
  }
  return found;
}

std::string SectionValue(const Section& section, std::string_view key) {
  std::string value;
  for (const auto& [name, text] : section) {
    if (EqualsIgnoringCase(name, key)) value = text;
  }
  return value;
}

// An alias leads to the driver its driver= key names, with the values of that driver's keys.
bool FindAlias(std::string_view alias, const std::vector<DriverRegistration>& drivers,
               HostTarget& target) {
  Section section;
  if (!ReadAliasSection(alias, section)) return false;
  const std::string driverName = SectionValue(section, "driver");
  for (const DriverRegistration& driver : drivers) {
    if (!EqualsIgnoringCase(driver.name, driverName) || driver.fromAlias == nullptr) continue;
    std::vector<std::string> values;
    for (const std::string& key : driver.aliasKeys) values.push_back(SectionValue(section, key));
    return driver.fromAlias(values, target);
  }
  return false;
}

}  // namespace

std::string ExpandHome(std::string_view path) {
  if (path.empty() || path[0] != '~') return std::string(path);
  if (path.size() > 1 && path[1] != '/') return std::string(path);  // ~user is not ours to guess
  return HomeFolder() + std::string(path.substr(1));
}

std::string DefaultLocalDatabase() {
  std::string configured = Environment("MORLIN_LOCAL_DB");
  if (!configured.empty()) return ExpandHome(configured);
  std::string data = Environment("XDG_DATA_HOME");
  if (data.empty()) data = HomeFolder() + "/.local/share";
  return data + "/Quendal/Morlin/local";
}

std::string HostsFile() {
  std::string configured = Environment("MORLIN_HOSTS");
  if (!configured.empty()) return ExpandHome(configured);
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty()) config = HomeFolder() + "/.config";
  return config + "/Quendal/Morlin.hosts";
}

void RegisterHostForms(const DriverRegistration& driver) {
  FormRegistry& registry = TheForms();
  std::lock_guard lock(registry.mutex);
  for (DriverRegistration& known : registry.drivers) {
    if (known.name == driver.name) {
      known = driver;
      return;
    }
  }
  registry.drivers.push_back(driver);
}

Status ResolveHostString(std::string_view host, HostTarget& target) {
  host = Trim(host);
  if (host.empty()) {
    target = HostTarget{"local", DefaultLocalDatabase()};
    return Ok();
  }
  const std::vector<DriverRegistration> drivers = RegisteredDrivers();
  if (FindAlias(host, drivers, target)) return Ok();
  for (bool last : {false, true}) {
    for (const DriverRegistration& driver : drivers) {
      if (driver.hostForm == nullptr || driver.hostFormLast != last) continue;
      switch (driver.hostForm(host, target)) {
        case HostForm::NotMine:
          continue;
        case HostForm::Resolved:
          return Ok();
        case HostForm::Malformed:
          return Fail(kOraUnresolvedHost, std::string(host));
      }
    }
  }
  return Fail(kOraUnresolvedHost, std::string(host));
}

bool LogonTakesPassword(std::string_view host) {
  HostTarget target;
  // A host string that names nothing fails the logon whatever the password.
  if (!ResolveHostString(host, target).ok()) return true;
  for (const DriverRegistration& driver : RegisteredDrivers()) {
    if (driver.name == target.driver) return driver.takesPassword;
  }
  return true;
}

}  // namespace oci
