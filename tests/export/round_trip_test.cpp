// The round trip: every table of the demo database exported as SQL, the scripts run back with
// morlin-db run into a second database whose tables they empty first. The stored rows of both
// are then compared value by value, every byte, and the second database's export is the same
// as the first's.
#include "test_files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using export_test::ReadFile;

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<fs::path> Scripts(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// One stored value as the database gives it back: CHAR values are padded on the way out, so
// their trailing blanks are not part of what is compared, and an empty string is NULL.
std::string ValueText(sqlite3_stmt* statement, int column, bool isChar) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return "NULL";
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
  std::string value(bytes ? bytes : "",
                    static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
  if (isChar) value.erase(value.find_last_not_of(' ') + 1);
  if (value.empty()) return "NULL";
  return std::to_string(sqlite3_column_type(statement, column) == SQLITE_TEXT) + ":" + value;
}

// Every row of every table of one schema file, as text to compare.
std::vector<std::string> StoredRows(const fs::path& file) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file;
    sqlite3_close(db);
    return rows;
  }
  std::vector<std::string> tables;
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                     &list, nullptr);
  while (sqlite3_step(list) == SQLITE_ROW) {
    tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  }
  sqlite3_finalize(list);
  for (const std::string& table : tables) {
    sqlite3_stmt* select = nullptr;
    std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
      continue;
    }
    int columns = sqlite3_column_count(select);
    while (sqlite3_step(select) == SQLITE_ROW) {
      std::string row = table;
      for (int i = 0; i < columns; ++i) {
        const char* declared = sqlite3_column_decltype(select, i);
        bool isChar = declared != nullptr && std::string(declared).rfind("CHAR", 0) == 0;
        row += "|" + ValueText(select, i, isChar);
      }
      rows.push_back(row);
    }
    sqlite3_finalize(select);
  }
  sqlite3_close(db);
  return rows;
}

// The options of each run beside those that every run takes.
struct RoundTripCase {
  const char* name;
  const char* options;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, EveryDemoTableComesBackWithEveryByte) {
  ::setenv("MORLIN_TEST_WEAK_PASSWORD_HASH", "1", 1);
  ::setenv("SOURCE_DATE_EPOCH", "899456707", 1);
  fs::path folder =
      fs::temp_directory_path() /
      ("morlin-round-trip-" + std::string(GetParam().name) + "-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string first = (folder / "first").string(), second = (folder / "second").string();
  ASSERT_EQ(
      Shell("echo demo-pw | " MORLIN_DB_PROGRAM " demo " + first + " --password-stdin >/dev/null"),
      0);
  ASSERT_EQ(
      Shell("echo demo-pw | " MORLIN_DB_PROGRAM " demo " + second + " --password-stdin >/dev/null"),
      0);

  auto exportSchema = [&](const std::string& database, const std::string& schema,
                          const fs::path& out) {
    return Shell("echo demo-pw | " MORLIN_EXPORT_PROGRAM " --user \"" + schema + "\" --host " +
                 database + " --password-stdin --all-tables --delete-first --add-commit --quiet " +
                 GetParam().options + " --output-dir " + out.string());
  };
  const std::vector<std::string> schemas = {"SHOP", "HR", "O'HARA"};
  for (std::size_t i = 0; i < schemas.size(); ++i) {
    const std::string& schema = schemas[i];
    SCOPED_TRACE(schema);
    fs::path before = folder / ("before-" + std::to_string(i));
    fs::path after = folder / ("after-" + std::to_string(i));
    ASSERT_EQ(exportSchema(first, schema, before), 0);
    std::vector<fs::path> scripts = Scripts(before);
    ASSERT_FALSE(scripts.empty());
    // Both databases are made alike; the scripts empty each table before they fill it.
    for (const fs::path& script : scripts) {
      ASSERT_EQ(Shell("echo demo-pw | " MORLIN_DB_PROGRAM " run " + second + " \"" + schema +
                      "\" " + script.string() + " --password-stdin >/dev/null"),
                0)
          << script;
    }
    std::vector<std::string> original = StoredRows(fs::path(first) / (schema + ".sqlite"));
    std::vector<std::string> copied = StoredRows(fs::path(second) / (schema + ".sqlite"));
    EXPECT_GT(original.size(), 0u);
    ASSERT_EQ(original.size(), copied.size());
    for (std::size_t row = 0; row < original.size(); ++row) {
      EXPECT_TRUE(original[row] == copied[row]) << "stored row " << row << " differs:\n"
                                                << original[row] << "\n"
                                                << copied[row];
    }
    ASSERT_EQ(exportSchema(second, schema, after), 0);
    for (const fs::path& script : scripts) {
      EXPECT_TRUE(ReadFile(script) == ReadFile(after / script.filename()))
          << script.filename() << " differs after the round trip";
    }
    EXPECT_EQ(Scripts(after).size(), scripts.size());
  }
  fs::remove_all(folder);
}

// The large demo table fills many statements of many rows and commits between them; an Oracle
// target writes text beyond ASCII as it stands and the tables without their schema.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RoundTrip,
    ::testing::Values(RoundTripCase{"OneRowPerInsert", ""},
                      RoundTripCase{"ManyRowsPerInsert",
                                    "--rows-per-insert 500 --commit-every 10000"},
                      RoundTripCase{"OracleTarget",
                                    "--target oracle --rows-per-insert 500 --commit-every 10000"}),
    [](const ::testing::TestParamInfo<RoundTripCase>& run) { return run.param.name; });

}  // namespace
