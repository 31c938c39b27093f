// Scripts written for another database than the source, loaded by that database's own client:
// from PostgreSQL into SQLite (sqlite3) and MariaDB (mariadb), from the local database into
// PostgreSQL (psql). Each value is compared as the bytes of its text, so that a lost quote,
// backslash, line end or byte beyond ASCII shows, one row per INSERT and many.
#include "tests/odbc/odbc_test_sources.h"
#include "tests/pg/pg_test_server.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using export_test::ReadFile;
using pgtest::Psql;
using pgtest::Shell;
using pgtest::ShellQuote;
using pgtest::TestServer;

// The options beside --target of each run; the tables have 131 and 1203 rows, so that the
// small batches end statements and commits in the middle of a table, apart from each other.
struct Batching {
  // Becomes the suffix of the test name and part of a folder name, and goes unquoted into the SQL
  // that names a database, so it must hold letters, digits or underscores and be unique.
  const char* name;
  // Pasted unquoted into the command line, so that the shell splits it into separate arguments.
  const char* options;
};
// With 7 rows per INSERT, 131 rows make 18 full statements and one of 5, and 1203 rows make 171
// and one of 6. As 7 does not divide 20, the two limits rarely meet. With 500, both tables still
// end in a short statement, and 10000 is more rows than either has.
constexpr Batching kBatchings[] = {
    {"OneRowPerInsert", ""},
    {"ManyRowsPerInsert", "--rows-per-insert 500 --commit-every 10000"},
    {"SmallBatches", "--rows-per-insert 7 --commit-every 20"},
};

// PostgreSQL's tables of the fixtures as the other databases hold them: every byte from 1 to
// 127, quotes, backslashes, CR LF, tabs, blanks, UTF-8, empty strings, NULLs, decimals, dates.
constexpr const char* kSqliteTables =
    "CREATE TABLE texts (id integer, v varchar(300), c char(4), t text, n numeric(12,3));"
    "CREATE TABLE person (id numeric, name varchar(20), born date, note varchar(40));";
// The id needs a scale: a bare decimal has none in MariaDB and would round 2.5 to a whole number.
constexpr const char* kMariaDbTables =
    "CREATE TABLE texts (id int, v varchar(300), c char(4), t text, n decimal(12,3));"
    "CREATE TABLE person (id decimal(4,1), name varchar(20), born datetime, note varchar(40));";

// Each row as "id|value|...": strings as the hex of their bytes, NULL as NULL, numbers without
// trailing zeros, dates with their time. CHAR values without their padding, which each
// database handles its own way.
constexpr const char* kPgTextsRows =
    "SELECT concat_ws('|', id, coalesce(upper(encode(convert_to(v, 'UTF8'), 'hex')), 'NULL'),"
    " coalesce(upper(encode(convert_to(rtrim(c), 'UTF8'), 'hex')), 'NULL'),"
    " coalesce(upper(encode(convert_to(t, 'UTF8'), 'hex')), 'NULL'),"
    " coalesce(trim_scale(n)::text, 'NULL')) FROM shop.texts ORDER BY id";
// concat_ws leaves out NULL arguments, which would shift the later fields, hence each coalesce. A
// stored string 'NULL' cannot be taken for a missing value, because it appears as 4E554C4C.
constexpr const char* kPgPersonRows =
    "SELECT concat_ws('|', trim_scale(id), coalesce(upper(encode(convert_to(name, 'UTF8'),"
    " 'hex')), 'NULL'), coalesce(to_char(born, 'YYYY-MM-DD HH24:MI:SS'), 'NULL'),"
    " coalesce(upper(encode(convert_to(note, 'UTF8'), 'hex')), 'NULL'))"
    " FROM shop.person ORDER BY id";
// A single NULL operand would make the whole || chain NULL, and hex(NULL) is an empty string, just
// like the hex of an empty value. So NULL is tested before hex is called. SQLite's hex gives
// upper-case digits, which is why the PostgreSQL queries apply upper.
constexpr const char* kSqliteTextsRows =
    "SELECT id || '|' || iif(v IS NULL, 'NULL', hex(v)) || '|' || iif(rtrim(c) IS NULL, 'NULL', "
    "hex(rtrim(c))) || '|'"
    " || iif(t IS NULL, 'NULL', hex(t)) || '|' || ifnull(CAST(n AS TEXT), 'NULL') FROM texts ORDER "
    "BY id";
// The born value is printed as it was stored, so the rows match only if the script wrote dates as
// YYYY-MM-DD HH:MM:SS.
constexpr const char* kSqlitePersonRows =
    "SELECT id || '|' || iif(name IS NULL, 'NULL', hex(name)) || '|' || ifnull(born, 'NULL') || "
    "'|' ||"
    " iif(note IS NULL, 'NULL', hex(note)) FROM person ORDER BY id";
// MariaDB's decimals keep their scale: trailing zeros and then the point go.
constexpr const char* kMariaDbTextsRows =
    "SELECT CONCAT_WS('|', id, IFNULL(HEX(v), 'NULL'), IFNULL(HEX(c), 'NULL'),"
    " IFNULL(HEX(t), 'NULL'), IFNULL(TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM n)), 'NULL'))"
    " FROM texts ORDER BY id";
// The zeros must go before the point: 10.0 becomes 10. and then 10. This relies on the column
// having a scale, since a plain 10 would be cut to 1.
constexpr const char* kMariaDbPersonRows =
    "SELECT CONCAT_WS('|', TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM id)),"
    " IFNULL(HEX(name), 'NULL'), IFNULL(born, 'NULL'), IFNULL(HEX(note), 'NULL'))"
    " FROM person ORDER BY id";

// Runs each test once per batching. The suite shares one folder with the hosts file and the
// password file, while each test writes to its own subfolder. The tests export with the real
// program, load the scripts with the target's client, then compare the rows read from both
// databases as text.
class TargetScript : public ::testing::TestWithParam<Batching> {
 protected:
  static void SetUpTestSuite() {
    folder = fs::temp_directory_path() / ("morlin-target-script-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // child process reads it. The section name pgtest is what --host refers to later, and the
    // programs find the file through the environment they inherit.
    std::ofstream(folder / "hosts")
        << "[pgtest]\ndriver=postgres\nconninfo=" << TestServer().Conninfo() << "\n";
    ::setenv("MORLIN_HOSTS", (folder / "hosts").c_str(), 1);
    ::setenv("MORLIN_TEST_WEAK_PASSWORD_HASH", "1", 1);
    std::ofstream(folder / "pg-password") << pgtest::kReaderPassword << "\n";
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  void SetUp() override {
    // The name of a parameterized test ends in a slash and the parameter's name, and the slash
    // would nest another folder. The cut removes that part because each test name here is longer
    // than 40 characters. The names must also differ within those 40, as "...TheSqliteShe" and
    // "...TheMariaDbCl" do.
    out = folder / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                        .substr(0, 40) +
                    "-" + GetParam().name);
    fs::create_directories(out);
  }

  // morlin-export as a user runs it; its status, its words in output.
  int Export(const std::string& logon, const std::string& tables, const std::string& target,
             std::string& output) {
    // The logon, tables and target are pasted as they are, so callers quote any path inside them.
    // Error output is joined to the normal output so that a failed assertion can show it.
    return Shell(std::string(MORLIN_EXPORT_PROGRAM) + " " + logon + " " + tables +
                     " --quiet --add-commit --target " + target + " " + GetParam().options +
                     " --output-dir " + ShellQuote(out.string()) + " 2>&1",
                 &output);
  }
  int ExportFromPg(const std::string& target, std::string& output) {
    return Export(std::string("--user ") + pgtest::kReader + " --host pgtest --password-file " +
                      ShellQuote((folder / "pg-password").string()) + " --schema shop",
                  "--table texts --table person", target, output);
  }

  // Returns the query's rows one per line, without headings or alignment. The query is wrapped in
  // COPY (...), so it must not end in a semicolon. COPY escapes backslashes and tabs, but the
  // strings arrive here as hex and are not affected.
  static std::string PgRows(const std::string& database, const std::string& query) {
    // A copy, so that choosing another database does not change the server description the other
    // tests use.
    pgtest::Server server = TestServer();
    server.database = database;
    std::string rows;
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function. After a
    // failure the caller goes on and compares whatever was read.
    EXPECT_EQ(Psql(server, pgtest::kLoader, pgtest::kLoaderPassword,
                   "COPY (" + query + ") TO STDOUT", &rows),
              0)
        << rows;
    return rows;
  }

  static inline fs::path folder;
  fs::path out;
};

TEST_P(TargetScript, APostgreSqlTableLoadsThroughTheSqliteShellWithTheSameRows) {
  std::string output;
  ASSERT_EQ(ExportFromPg("sqlite", output), 0) << output;
  const std::string copy = ShellQuote((out / "copy.db").string());
  // The tables are made first because the exported scripts are expected to fill them. With -bail
  // the shell stops at the first statement that fails instead of running on.
  ASSERT_EQ(Shell("sqlite3 -bail " + copy + " " + ShellQuote(kSqliteTables) + " 2>&1", &output), 0)
      << output;
  for (const char* script : {"texts.SQL", "person.SQL"}) {
    ASSERT_EQ(Shell("sqlite3 -bail " + copy + " < " + ShellQuote((out / script).string()) + " 2>&1",
                    &output),
              0)
        << script << "\n"
        << output;
  }
  std::string texts;
  std::string person;
  ASSERT_EQ(Shell("sqlite3 " + copy + " " + ShellQuote(kSqliteTextsRows), &texts), 0);
  ASSERT_EQ(Shell("sqlite3 " + copy + " " + ShellQuote(kSqlitePersonRows), &person), 0);
  // Both sides are ordered by id and end each row with a line feed, so the whole outputs can be
  // compared as one string.
  EXPECT_EQ(texts, PgRows(TestServer().database, kPgTextsRows));
  EXPECT_EQ(person, PgRows(TestServer().database, kPgPersonRows));
}

TEST_P(TargetScript, APostgreSqlTableLoadsThroughTheMariaDbClientWithTheSameRows) {
  const std::string socket = odbctest::MariaDbServer()["MORLIN_MARIADB_SOCKET"];
  // Without a MariaDB server the test fails rather than being skipped.
  ASSERT_FALSE(socket.empty()) << "no MariaDB: MORLIN_MARIADB_ENV";
  // The batchings share one server, so each has a database of its own, dropped first in case an
  // earlier run left it.
  const std::string database = std::string("target_") + GetParam().name;
  // The input is pasted unquoted, so it can be either an -e argument or a database name with a
  // redirected script. Error output lands in the result too, so a warning printed while the rows
  // are read would make the comparison fail.
  auto mariadb = [&](const std::string& input, std::string& result) {
    return Shell(
        "mariadb --no-defaults --batch --skip-column-names --socket=" + ShellQuote(socket) +
            " -uroot --default-character-set=utf8mb4 " + input + " 2>&1",
        &result);
  };
  std::string output;
  ASSERT_EQ(
      mariadb("-e " + ShellQuote("DROP DATABASE IF EXISTS " + database + "; CREATE DATABASE " +
                                 database + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin; USE " +
                                 database + "; " + kMariaDbTables),
              output),
      0)
      << output;
  ASSERT_EQ(ExportFromPg("mysql", output), 0) << output;
  for (const char* script : {"texts.SQL", "person.SQL"}) {
    ASSERT_EQ(mariadb(database + " < " + ShellQuote((out / script).string()), output), 0)
        << script << "\n"
        << output;
  }
  std::string texts;
  std::string person;
  ASSERT_EQ(mariadb(database + " -e " + ShellQuote(kMariaDbTextsRows), texts), 0) << texts;
  ASSERT_EQ(mariadb(database + " -e " + ShellQuote(kMariaDbPersonRows), person), 0) << person;
  EXPECT_EQ(texts, PgRows(TestServer().database, kPgTextsRows));
  EXPECT_EQ(person, PgRows(TestServer().database, kPgPersonRows));
}

// Oracle's upper-case names arrive in PostgreSQL's lower case, where the same DDL puts them;
// a keyword and a mixed-case name keep their quotes.
TEST_P(TargetScript, ALocalTableLoadsThroughPsqlWithTheSameRows) {
  const std::string db = (out / "local").string();
  std::string output;
  ASSERT_EQ(Shell(std::string(MORLIN_DB_PROGRAM) + " create " + ShellQuote(db) +
                      " && echo scott-pw | " MORLIN_DB_PROGRAM " add-user --password-stdin " +
                      ShellQuote(db) + " scott 2>&1",
                  &output),
            0)
      << output;
  {
    // The inner block closes the stream, and so flushes the file, before the program below reads
    // it.
    std::ofstream fixture(out / "fixture.sql", std::ios::binary);
    fixture << "CREATE TABLE items (id NUMBER, name VARCHAR2(60), born DATE,"
               " \"select\" VARCHAR2(10), \"Mixed\" NUMBER);\n"
               "INSERT INTO items VALUES (1, 'O''Hara \"q\" \\back', TO_DATE('2020-01-02"
               " 03:04:05', 'YYYY-MM-DD HH24:MI:SS'), 'x', 1.5);\n"
               "INSERT INTO items VALUES (2, 'Zoë ✓ 漢字', NULL, NULL, -2.25);\n"
               "INSERT INTO items VALUES (3, 'line' || CHR(13) || CHR(10) || 'tab' || CHR(9),"
               " TO_DATE('1582-10-15 23:59:59', 'YYYY-MM-DD HH24:MI:SS'), ';', NULL);\n";
    // Adds 1200 plain rows to the three awkward ones, 1203 in all, so that even 500 rows per
    // INSERT needs more than one statement.
    for (int id = 4; id <= 1203; ++id) {
      fixture << "INSERT INTO items VALUES (" << id << ", 'row " << id << "', NULL, 'r', " << id * 3
              << ");\n";
    }
  }
  ASSERT_EQ(Shell("echo scott-pw | " MORLIN_DB_PROGRAM " run --password-stdin " + ShellQuote(db) +
                      " scott " + ShellQuote((out / "fixture.sql").string()) + " 2>&1",
                  &output),
            0)
      << output;
  ASSERT_EQ(
      Shell("echo scott-pw | " MORLIN_EXPORT_PROGRAM " --user scott --password-stdin --host " +
                ShellQuote(db) + " --table items --quiet --add-commit --target postgres " +
                GetParam().options + " --output-dir " + ShellQuote(out.string()) + " 2>&1",
            &output),
      0)
      << output;
  // Checks the spelling directly, since PostgreSQL folds unquoted names and would also load a
  // script that wrote ITEMS or ID in upper case.
  EXPECT_NE(
      ReadFile(out / "ITEMS.SQL").find("INSERT INTO items (id,name,born,\"select\",\"Mixed\")"),
      std::string::npos);

  const pgtest::Server& server = TestServer();
  std::string copy = std::string("target_local_") + GetParam().name;
  // PostgreSQL folds the unquoted name in CREATE DATABASE to lower case, but a connection must
  // give the name exactly. target_local_SmallBatches would be created as target_local_smallbatches
  // and then not be found.
  for (char& c : copy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  pgtest::Server admin = server;
  // A database cannot be dropped over a connection to itself, so these statements run from another
  // one. DROP and CREATE DATABASE are also refused inside a transaction block, hence a call for
  // each.
  admin.database = "postgres";
  ASSERT_EQ(Psql(admin, server.adminUser, server.adminPassword, "DROP DATABASE IF EXISTS " + copy,
                 &output),
            0)
      << output;
  ASSERT_EQ(Psql(admin, server.adminUser, server.adminPassword,
                 "CREATE DATABASE " + copy + " OWNER morlin_loader", &output),
            0)
      << output;
  pgtest::Server target = server;
  target.database = copy;
  ASSERT_EQ(Psql(target, pgtest::kLoader, pgtest::kLoaderPassword,
                 "CREATE TABLE items (id numeric, name varchar(60), born timestamp,"
                 " \"select\" varchar(10), \"Mixed\" numeric)",
                 &output),
            0)
      << output;
  // With the last argument true, the fourth is the path of a script to run instead of a statement.
  ASSERT_EQ(Psql(target, pgtest::kLoader, pgtest::kLoaderPassword, (out / "ITEMS.SQL").string(),
                 &output, true),
            0)
      << output;

  // Reads the source straight from its SQLite file, without the exporter, so that an error in
  // reading a value cannot appear on both sides and go unseen.
  std::string original;
  ASSERT_EQ(
      Shell(
          "sqlite3 " + ShellQuote(db + "/SCOTT.sqlite") + " " +
              ShellQuote(
                  "SELECT ID || '|' || iif(NAME IS NULL, 'NULL', hex(NAME)) || '|' ||"
                  " ifnull(BORN, 'NULL') || '|' || iif(\"select\" IS NULL, 'NULL', hex(\"select\"))"
                  " || '|' || ifnull(\"Mixed\", 'NULL') FROM ITEMS ORDER BY ID"),
          &original),
      0)
      << original;
  // Mixed needs no trimming of zeros here: a numeric column without a scale keeps 1.5 and -2.25 as
  // they were written.
  EXPECT_EQ(PgRows(copy,
                   "SELECT concat_ws('|', id, coalesce(upper(encode(convert_to(name, 'UTF8'),"
                   " 'hex')), 'NULL'), coalesce(to_char(born, 'YYYY-MM-DD HH24:MI:SS'), 'NULL'),"
                   " coalesce(upper(encode(convert_to(\"select\", 'UTF8'), 'hex')), 'NULL'),"
                   " coalesce(\"Mixed\"::text, 'NULL')) FROM items ORDER BY id"),
            original);
}

INSTANTIATE_TEST_SUITE_P(Batchings, TargetScript, ::testing::ValuesIn(kBatchings),
                         [](const ::testing::TestParamInfo<Batching>& run) {
                           // Replaces the default numeric suffix, so that a failure names its
                           // batching.
                           return std::string(run.param.name);
                         });

}  // namespace
