#include "oci/pg/pg_host_string.h"

#include <cctype>
#include <string>

namespace oci {

namespace {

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
HostForm EasyConnect(std::string_view text, HostTarget& target) {
  if (!text.starts_with("//")) return HostForm::NotMine;
  text.remove_prefix(2);
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 >= text.size()) {
    return HostForm::Malformed;
  }
  std::string_view address = text.substr(0, slash);
  std::string_view database = text.substr(slash + 1);
  std::string_view host = address;
  std::string_view port;
  if (address.front() == '[') {
    std::size_t close = address.find(']');
    if (close == std::string_view::npos) return HostForm::Malformed;
    host = address.substr(1, close - 1);
    std::string_view rest = address.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return HostForm::Malformed;
      port = rest.substr(1);
    }
  } else if (std::size_t colon = address.rfind(':'); colon != std::string_view::npos) {
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
  }
  if (host.empty()) return HostForm::Malformed;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return HostForm::Malformed;
  }
  target.driver = "postgres";
  target.location = "host=" + ConninfoValue(host);
  if (!port.empty()) target.location += " port=" + ConninfoValue(port);
  target.location += " dbname=" + ConninfoValue(database);
  return HostForm::Resolved;
}

// The conninfo as written: an empty one takes libpq's defaults.
bool FromAlias(std::span<const std::string> values, HostTarget& target) {
  target = HostTarget{"postgres", values[0]};
  return true;
}

}  // namespace

DriverRegistration PgDriver(LogonFunction logon) {
  return DriverRegistration{.name = "postgres",
                            .logon = logon,
                            .aliasKeys = {"conninfo"},
                            .fromAlias = &FromAlias,
                            .hostForm = &EasyConnect};
}

}  // namespace oci
