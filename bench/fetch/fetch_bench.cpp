// Fetches every row of a table through DbFetch into text buffers, as the export does, and
// prints rows per second. Usage: fetch_bench DBDIR USER TABLE|SELECT (password on standard
// input); a whole SELECT in place of the table measures the export's own query.
#include "db/db.h"
#include "oci/drivers.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fetch_bench DBDIR USER TABLE|SELECT < password\n");
    return 2;
  }
  std::string password;
  std::getline(std::cin, password);
  oci::RegisterBuiltinDrivers();
  if (!DbLogon(argv[2], password.c_str(), argv[1])) return 1;

  std::string statement = argv[3];
  if (statement.rfind("SELECT ", 0) != 0) statement = "SELECT * FROM " + statement;
  DbCursor cursor;
  DbOpenCursor(&cursor);
  DbParse(&cursor, statement.c_str());
  struct Column {
    std::vector<char> buffer;
    std::int16_t indicator = 0;
  };
  std::vector<Column> columns;
  for (std::int32_t position = 1;; ++position) {
    std::int32_t size = 0, nameLength = 255, displaySize = 0;
    std::int16_t type = 0, precision = 0, scale = 0, nullOk = 0;
    char name[256];
    if (DbDescribe(&cursor, position, &size, &type, name, &nameLength, &displaySize, &precision,
                   &scale, &nullOk) != 0) {
      break;
    }
    columns.emplace_back();
    // The export's buffer sizes: text columns by their size, LONG 60000, the rest 100.
    bool sized = type == 1 || type == 96;
    columns.back().buffer.resize(type == 8 ? 60000 : sized ? size + 1 : 101);
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    DbDefine(&cursor, static_cast<std::int32_t>(i + 1), columns[i].buffer.data(),
             static_cast<std::int32_t>(columns[i].buffer.size()), 5, &columns[i].indicator);
  }
  auto start = std::chrono::steady_clock::now();
  DbExecute(&cursor, true);
  std::uint64_t rows = 0;
  std::uint64_t bytes = 0;
  while (DbFetch(&cursor)) {
    ++rows;
    bytes += std::strlen(columns[0].buffer.data());
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int end = cursor.returnCode;
  DbCloseCursor(&cursor);
  DbLogoff();
  if (end != 1403) {
    std::fprintf(stderr, "fetch ended with ORA-%05d\n", end);
    return 1;
  }
  std::printf("fetch_rows=%llu fetch_seconds=%.3f fetch_rows_per_second=%.0f columns=%zu\n",
              static_cast<unsigned long long>(rows), seconds, rows / seconds, columns.size());
  return bytes == 0 ? 1 : 0;
}
