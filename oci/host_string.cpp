#include "oci/host_string.h"

#include "oci/odbc/odbc_host_string.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

namespace oci {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() { return Environment("HOME"); }

std::string ExpandHome(std::string_view path) {
  if (path.empty() || path[0] != '~') return std::string(path);
  if (path.size() > 1 && path[1] != '/') return std::string(path);  // ~user is not ours to guess
  return HomeFolder() + std::string(path.substr(1));
}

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

// A libpq conninfo value in single quotes, so that no part of a host string can add keywords.
std::string ConninfoValue(std::string_view value) {
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// //host[:port]/dbname, with [v6-address] for IPv6.
bool EasyConnect(std::string_view text, HostTarget& target) {
  text.remove_prefix(2);
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 >= text.size()) return false;
  std::string_view address = text.substr(0, slash);
  std::string_view database = text.substr(slash + 1);
  std::string_view host = address;
  std::string_view port;
  if (address.front() == '[') {
    std::size_t close = address.find(']');
    if (close == std::string_view::npos) return false;
    host = address.substr(1, close - 1);
    std::string_view rest = address.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else if (std::size_t colon = address.rfind(':'); colon != std::string_view::npos) {
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
  }
  if (host.empty()) return false;
  if (!port.empty()) {
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
  }
  target.driver = "postgres";
  target.location = "host=" + ConninfoValue(host);
  if (!port.empty()) target.location += " port=" + ConninfoValue(port);
  target.location += " dbname=" + ConninfoValue(database);
  return true;
}

// Looks the alias up in the hosts file: [alias] sections with driver= and path= or conninfo=.
bool FindAlias(std::string_view alias, HostTarget& target) {
  std::ifstream file(HostsFile());
  if (!file) return false;
  std::string line;
  bool inSection = false;
  bool found = false;
  std::string driver;
  std::string path;
  std::string conninfo;
  std::string connect;
  while (std::getline(file, line)) {
    std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';' || text.front() == '#') continue;
    if (text.front() == '[') {
      if (found) break;
      std::size_t close = text.find(']');
      inSection = close != std::string_view::npos &&
                  EqualsIgnoringCase(Trim(text.substr(1, close - 1)), alias);
      found = inSection;
      continue;
    }
    if (!inSection) continue;
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = Trim(text.substr(0, equals));
    std::string value(Trim(text.substr(equals + 1)));
    if (EqualsIgnoringCase(key, "driver")) driver = value;
    if (EqualsIgnoringCase(key, "path")) path = value;
    if (EqualsIgnoringCase(key, "conninfo")) conninfo = value;
    if (EqualsIgnoringCase(key, "connect")) connect = value;
  }
  if (!found) return false;
  if (EqualsIgnoringCase(driver, "local") && !path.empty()) {
    target = HostTarget{"local", ExpandHome(path)};
    return true;
  }
  if (EqualsIgnoringCase(driver, "postgres")) {
    target = HostTarget{"postgres", conninfo};
    return true;
  }
  if (EqualsIgnoringCase(driver, "odbc") && !connect.empty()) {
    target = OdbcAliasTarget(connect);
    return true;
  }
  return false;
}

}  // namespace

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

Status ResolveHostString(std::string_view host, HostTarget& target) {
  host = Trim(host);
  if (host.empty()) {
    target = HostTarget{"local", DefaultLocalDatabase()};
    return Ok();
  }
  if (FindAlias(host, target)) return Ok();
  if (OdbcHostString(host, target)) return Ok();
  if (host.substr(0, 2) == "//") {
    if (EasyConnect(host, target)) return Ok();
    return Fail(12154, std::string(host));
  }
  if (host.find('/') != std::string_view::npos || host.front() == '~') {
    target = HostTarget{"local", ExpandHome(host)};
    return Ok();
  }
  return Fail(12154, std::string(host));
}

}  // namespace oci
