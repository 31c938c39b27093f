// The tests' ODBC data sources: odbcinst.ini and odbc.ini in a folder of the test's own,
// named by ODBCSYSINI and ODBCINI, for the tests' PostgreSQL (pgtest) and MariaDB (mytest).
#pragma once

#include "tests/pg/pg_test_server.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace odbctest {

// KEY=value lines of mariadb_server.sh's server.env, named by MORLIN_MARIADB_ENV.
inline std::map<std::string, std::string> MariaDbServer() {
  std::map<std::string, std::string> values;
  const char* path = std::getenv("MORLIN_MARIADB_ENV");
  std::ifstream in(path ? path : "");
  std::string line;
  while (std::getline(in, line)) {
    std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// Writes the two files into folder and points unixODBC at them; the MariaDB socket, "" when
// there is no MariaDB. pgtest asks psqlODBC to stream its results, pgplain leaves it to the
// tool.
inline std::string WriteDataSources(const std::filesystem::path& folder) {
  const pgtest::Server& pg = pgtest::TestServer();
  std::string socket = MariaDbServer()["MORLIN_MARIADB_SOCKET"];
  std::ofstream(folder / "odbcinst.ini")
      << "[PostgreSQL]\nDriver=" MORLIN_ODBC_DRIVERS "/psqlodbca.so\n"
      << "[MariaDB]\nDriver=" MORLIN_ODBC_DRIVERS "/libmaodbc.so\n";
  std::ofstream(folder / "odbc.ini")
      << "[pgtest]\nDriver=PostgreSQL\nServername=" << pg.host << "\nPort=" << pg.port
      << "\nDatabase=" << pg.database << "\nUseDeclareFetch=1\nFetch=2000\n"
      << "[pgplain]\nDriver=PostgreSQL\nServername=" << pg.host << "\nPort=" << pg.port
      << "\nDatabase=" << pg.database << "\n"
      << "[mytest]\nDriver=MariaDB\nSocket=" << socket << "\nDatabase=morlin\nCHARSET=utf8mb4\n";
  ::setenv("ODBCSYSINI", folder.c_str(), 1);
  ::setenv("ODBCINI", (folder / "odbc.ini").c_str(), 1);
  return socket;
}

}  // namespace odbctest
