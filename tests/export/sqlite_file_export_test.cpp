// A plain SQLite file made by the sqlite3 shell, exported by morlin-export and its script run
// back through the shell into a copy: the same values with the same types, and the file left
// exactly as it was.
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using export_test::Entries;
using export_test::ReadFile;

// A column of each declared kind, and one of no affinity holding every kind of value; the
// values a declared column would convert are kept as SQLite kept them.
constexpr const char* kSchema =
    "CREATE TABLE mixed(k INTEGER PRIMARY KEY, v, i INTEGER, r REAL, t TEXT, b BLOB, d DATE);\n"
    "CREATE TABLE \"order\"(\"group\" TEXT, n);\n";
constexpr const char* kRows =
    "INSERT INTO mixed VALUES (1, 42, 7, 1.5, 'it''s', x'00ff10', '2024-02-29 13:45:00');\n"
    "INSERT INTO mixed VALUES (2, 2.0, 'abc', 3, '', x'', 20240229);\n"
    "INSERT INTO mixed VALUES (3, 'line' || char(10) || 'feed' || char(13), 1.5, -0.25,"
    " '007', NULL, 'soon');\n"
    "INSERT INTO mixed VALUES (4, x'cafe', 9223372036854775807, 1e300, NULL, x'41', 2.5);\n"
    "INSERT INTO mixed VALUES (5, NULL, NULL, NULL, '50% off -- not a comment', NULL, NULL);\n"
    "INSERT INTO mixed VALUES (6, '', -9223372036854775808, 5e-324, ' blanks ', 'text', -1);\n"
    "INSERT INTO mixed VALUES (7, -0.0, 0, 9e999, 'é', 1, '');\n"
    "INSERT INTO \"order\" VALUES ('a', 1), ('b', 2.25);\n";

class SqliteFileExport : public ::testing::Test {
 protected:
  static int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void SetUp() override {
    folder = fs::temp_directory_path() / ("morlin-sqlite-file-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "source");
    file = folder / "source" / "app.db";
    std::ofstream(folder / "make.sql") << kSchema << kRows;
    ASSERT_EQ(Shell("sqlite3 -bail " + file.string() + " < " + (folder / "make.sql").string()), 0);
  }
  void TearDown() override { fs::remove_all(folder); }

  // morlin-export with no password anywhere and nothing on standard input.
  int Export(const std::string& host, const std::string& arguments, std::string& err) {
    const fs::path errFile = folder / "stderr";
    int status =
        Shell("SOURCE_DATE_EPOCH=899456707 " MORLIN_EXPORT_PROGRAM " --user anyone --host '" +
              host + "' --schema MAIN --output-dir " + (folder / "out").string() + " --quiet " +
              arguments + " </dev/null 2>" + errFile.string());
    err = ReadFile(errFile);
    return status;
  }

  // Every value of both tables with its type, as the shell gives them.
  std::string Values(const fs::path& db) {
    const fs::path text = folder / "values.txt";
    EXPECT_EQ(Shell("sqlite3 " + db.string() +
                    " \"SELECT k, quote(v), typeof(v), quote(i), typeof(i), quote(r), typeof(r),"
                    " quote(t), typeof(t), quote(b), typeof(b), quote(d), typeof(d)"
                    " FROM mixed ORDER BY k; SELECT quote(\\\"group\\\"), quote(n), typeof(n)"
                    " FROM \\\"order\\\";\" > " +
                    text.string()),
              0);
    return ReadFile(text);
  }

  fs::path folder;
  fs::path file;
};

TEST_F(SqliteFileExport, TheScriptLoadsBackWithTheSameValuesAndTypes) {
  const std::string before = ReadFile(file);
  std::string err;
  ASSERT_EQ(Export(file.string(), "--all-tables --delete-first --add-commit", err), 0) << err;
  // Its tables are read at once, each by a session of its own, in one snapshot: nothing to say.
  EXPECT_EQ(err, "");
  EXPECT_EQ(Entries(folder / "out"), (std::vector<std::string>{"mixed.SQL", "order.SQL"}));

  const fs::path copy = folder / "copy.db";
  std::ofstream(folder / "schema.sql") << kSchema;
  ASSERT_EQ(Shell("sqlite3 -bail " + copy.string() + " < " + (folder / "schema.sql").string()), 0);
  for (const char* script : {"mixed.SQL", "order.SQL"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(Shell("sqlite3 -bail " + copy.string() + " < " + (folder / "out" / script).string()),
              0);
  }
  const std::string values = Values(file);
  EXPECT_NE(values.find("2|2.0|real|'abc'|text|3.0|real|''|text|X''|blob|20240229|integer"),
            std::string::npos)
      << values;
  EXPECT_EQ(Values(copy), values);

  // The export read the file and nothing else: the same bytes, no journal or WAL beside it.
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(Entries(folder / "source"), std::vector<std::string>{"app.db"});
}

// CSV keeps the types too: numbers bare, texts and blobs (in hex) as strings, NULL empty.
TEST_F(SqliteFileExport, CsvWritesEachValueAsWhatItHolds) {
  std::string err;
  ASSERT_EQ(Export("sqlite:" + file.string(), "--table '\"order\"' --format csv", err), 0) << err;
  EXPECT_EQ(ReadFile(folder / "out" / "order.CSV"), "group,n\r\n\"a\",1\r\n\"b\",2.25\r\n");
  ASSERT_EQ(Export(file.string(), "--table mixed --format csv --where 'k IN (1, 4)'", err), 0)
      << err;
  // A bare name is folded as Oracle folds it; SQLite finds the table in any case.
  EXPECT_EQ(ReadFile(folder / "out" / "MIXED.CSV"),
            "k,v,i,r,t,b,d\r\n"
            "1,42,7,1.5,\"it's\",\"00FF10\",\"2024-02-29 13:45:00\"\r\n"
            "4,\"CAFE\",9223372036854775807,1e+300,,\"41\",2.5\r\n");
}

// In WAL mode no reader holds the writers back, so the run has no one moment: it says so once
// and writes the same files.
TEST_F(SqliteFileExport, AFileInWalModeIsReadWithOneNoteAndTheSameFiles) {
  std::string err;
  ASSERT_EQ(Export(file.string(), "--all-tables --jobs 2", err), 0) << err;
  const std::string mixed = ReadFile(folder / "out" / "mixed.SQL");
  const std::string order = ReadFile(folder / "out" / "order.SQL");
  ASSERT_EQ(Shell("sqlite3 " + file.string() + " 'PRAGMA journal_mode=WAL' >/dev/null"), 0);
  ASSERT_EQ(Export(file.string(), "--all-tables --jobs 2", err), 0) << err;
  EXPECT_EQ(err,
            "morlin-export: The database gives no snapshot for the run (ORA-03001: unimplemented"
            " feature: " +
                file.string() +
                " is in WAL mode, where readers do not hold writers back): a change committed"
                " during the run may show in some tables and not others.\n");
  EXPECT_EQ(ReadFile(folder / "out" / "mixed.SQL"), mixed);
  EXPECT_EQ(ReadFile(folder / "out" / "order.SQL"), order);
}

// A table large enough to be read in rowid ranges by several sessions gives one select's file.
TEST_F(SqliteFileExport, ALargeTableReadInRangesWritesTheFileOfOneSelect) {
  ASSERT_EQ(Shell("sqlite3 -bail " + file.string() +
                  " \"CREATE TABLE big(id INTEGER, t TEXT);"
                  " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                  " WHERE i < 150000) INSERT INTO big SELECT i, 'row ' || i FROM n;"
                  " DELETE FROM big WHERE id % 1000 = 7;\""),
            0);
  std::string err;
  ASSERT_EQ(Export(file.string(), "--table big --jobs 1", err), 0) << err;
  const std::string one = ReadFile(folder / "out" / "BIG.SQL");
  ASSERT_EQ(Export(file.string(), "--table big --jobs 8", err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(ReadFile(folder / "out" / "BIG.SQL"), one);
  EXPECT_NE(one.find("'row 150000'"), std::string::npos);
}

TEST_F(SqliteFileExport, AFileThatIsNoDatabaseGivesOneReport) {
  const fs::path notes = folder / "source" / "notes.txt";
  std::ofstream(notes) << "not a database\n";
  std::string err;
  EXPECT_EQ(Export(notes.string(), "--all-tables", err), 1);
  EXPECT_EQ(err, "ORACLE Error\nORA-03113: end-of-file on communication channel: " +
                     notes.string() + ": file is not a database\n");
  EXPECT_EQ(Entries(folder / "out"), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(notes), "not a database\n");
}

}  // namespace
