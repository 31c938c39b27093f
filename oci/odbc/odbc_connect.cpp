#include "oci/odbc/odbc_connect.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace oci {
namespace {

// An attribute's key as the drivers compare it: case, blanks and underscores aside.
std::string KeyForm(std::string_view key) {
  std::string form;
  for (char c : key) {
    if (c == ' ' || c == '_' || c == '\t') continue;
    form += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return form;
}

// Keys that give a user or a password in the drivers we know of, and SAVEFILE, which would
// write the connection string, password and all, to a file.
bool IsRemovedKey(std::string_view key) {
  static constexpr std::array<std::string_view, 10> kKeys = {
      "uid",    "pwd",    "user",     "username", "userid",
      "userid", "passwd", "password", "savefile", "pwd1"};
  std::string form = KeyForm(key);
  for (std::string_view removed : kKeys) {
    if (form == removed) return true;
  }
  return false;
}

// Braces only where the value needs them, since some drivers keep the braces of a plain one.
std::string Braced(std::string_view value) {
  bool plain = value.find_first_of(";{}=") == std::string_view::npos &&
               (value.empty() || (value.front() != ' ' && value.back() != ' '));
  if (plain) return std::string(value);
  std::string out = "{";
  for (char c : value) {
    if (c == '}') out += '}';
    out += c;
  }
  return out + "}";
}

struct StateCode {
  std::string_view state;
  int code;
};

constexpr std::array<StateCode, 23> kStates = {{
    {"28000", 1017},   // invalid authorization
    {"28P01", 1017},   // PostgreSQL: invalid password
    {"IM002", 12154},  // no such data source, and no default driver
    {"IM003", 12154},  // the data source's driver cannot be loaded
    {"08001", 12541},  // no connection could be made
    {"08S01", 3113},   // link failure
    {"57P01", 3113},   // PostgreSQL: the server is shutting down
    {"57P02", 3113},   // PostgreSQL: crash shutdown
    {"08003", 3114},   // not connected
    {"42S02", 942},    // table not found
    {"42P01", 942},    // PostgreSQL: undefined table
    {"3F000", 942},    // PostgreSQL: undefined schema
    {"42S22", 904},    // column not found
    {"42703", 904},    // PostgreSQL: undefined column
    {"42883", 904},    // PostgreSQL: undefined function
    {"42S01", 955},    // name already used
    {"42501", 1031},   // insufficient privilege
    {"25006", 1031},   // a write in a read-only transaction
    {"42000", 900},    // syntax error or access violation
    {"42601", 900},    // PostgreSQL: syntax error
    {"24000", 1001},   // invalid cursor state
    {"HY008", 1013},   // canceled
    {"22003", 1426},   // numeric value out of range
}};

// Errors that MariaDB's and MySQL's drivers give as HY000 with the server's number.
struct NativeCode {
  int native;
  int code;
};
constexpr std::array<NativeCode, 9> kMySqlErrors = {{
    {1045, 1017},   // access denied
    {1044, 1017},   // access denied to the database
    {1049, 12154},  // unknown database
    {1146, 942},    // table does not exist
    {1054, 904},    // unknown column
    {1064, 900},    // syntax error
    {2002, 12541},  // cannot connect through the socket
    {2003, 12541},  // cannot connect to the server
    {2013, 3113},   // lost connection during a query
}};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

namespace {

// One key=value part of a connection string, as written.
struct Attribute {
  std::string_view key;
  std::string_view part;  // key=value, without its ";"
};

// The parts of a connection string, where braces may hold a value's ";" and "}}" is one "}".
Status SplitAttributes(std::string_view location, std::vector<Attribute>& attributes) {
  attributes.clear();
  std::size_t i = 0;
  while (i < location.size()) {
    std::size_t equals = location.find('=', i);
    std::size_t semicolon = location.find(';', i);
    if (equals == std::string_view::npos ||
        (semicolon != std::string_view::npos && semicolon < equals)) {
      // "a;" or a trailing blank part without "="
      std::string_view rest = location.substr(
          i, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - i);
      if (rest.find_first_not_of(" \t") != std::string_view::npos) {
        return Fail(12154, "an ODBC connection string attribute without \"=\"");
      }
      if (semicolon == std::string_view::npos) break;
      i = semicolon + 1;
      continue;
    }
    std::size_t valueStart = equals + 1;
    while (valueStart < location.size() && location[valueStart] == ' ') ++valueStart;
    std::size_t end = valueStart;
    if (end < location.size() && location[end] == '{') {
      ++end;
      while (end < location.size()) {
        if (location[end] == '}') {
          if (end + 1 < location.size() && location[end + 1] == '}') {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      if (end >= location.size()) {
        return Fail(12154, "an ODBC connection string value without its closing \"}\"");
      }
      ++end;
    }
    end = location.find(';', end);
    if (end == std::string_view::npos) end = location.size();
    attributes.push_back({location.substr(i, equals - i), location.substr(i, end - i)});
    i = end + 1;
  }
  return Ok();
}

}  // namespace

Status OdbcConnectionString(std::string_view location, std::string_view user,
                            std::string_view password, std::string& connection) {
  connection.clear();
  std::vector<Attribute> attributes;
  if (Status split = SplitAttributes(location, attributes); !split.ok()) return split;
  for (const Attribute& attribute : attributes) {
    if (IsRemovedKey(attribute.key)) continue;
    connection += attribute.part;
    connection += ';';
  }
  connection += "UID=" + Braced(user) + ";PWD=" + Braced(password) + ";";
  return Ok();
}

std::string StreamingAttributes(std::string_view driver, std::string_view location) {
  struct Told {
    std::string_view driver;  // in the driver's name, any case
    std::string_view key;     // as KeyForm gives it
    std::string_view attribute;
  };
  static constexpr std::array<Told, 3> kTold = {{
      {"psqlodbc", "usedeclarefetch", "UseDeclareFetch=1;"},
      {"psqlodbc", "fetch", "Fetch=2000;"},
      {"sqlite3odbc", "stepapi", "StepAPI=1;"},
  }};
  std::vector<Attribute> attributes;
  SplitAttributes(location, attributes);
  const std::string name = KeyForm(driver);
  std::string told;
  for (const Told& entry : kTold) {
    if (name.find(entry.driver) == std::string::npos) continue;
    const bool named = std::any_of(
        attributes.begin(), attributes.end(),
        [&](const Attribute& attribute) { return KeyForm(attribute.key) == entry.key; });
    if (!named) told += entry.attribute;
  }
  return told;
}

int OracleCodeForOdbcState(std::string_view sqlState, int nativeError, std::string_view message,
                           bool connecting) {
  // the server answered and refused the logon, whatever state the driver chose for it
  if (Contains(message, "server closed the connection unexpectedly")) return 3113;
  if (Contains(message, "password authentication failed") ||
      Contains(message, "Access denied for user") || Contains(message, "no password supplied")) {
    return 1017;
  }
  if (sqlState == "HY000" || sqlState == "42000" || sqlState == "08004") {
    for (const NativeCode& entry : kMySqlErrors) {
      if (entry.native == nativeError) return entry.code;
    }
  }
  for (const StateCode& entry : kStates) {
    if (entry.state == sqlState) return entry.code;
  }
  std::string_view cls = sqlState.substr(0, 2);
  if (cls == "08") return connecting ? 12541 : 3113;
  if (cls == "IM") return 12154;
  if (cls == "22") return 1722;
  if (cls == "28") return 1017;
  if (cls == "42") return 900;
  return connecting ? 12541 : 600;
}

}  // namespace oci
