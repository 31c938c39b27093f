// The export engine through the ODBC driver: from the tests' PostgreSQL through psqlODBC the
// same CSV as the native driver and scripts that psql runs back; from MariaDB through its
// ODBC driver a script that the mariadb client runs back; failed logons reported once.
#include "export/table_export.h"

#include "db/db.h"
#include "export/export_job.h"
#include "oci/drivers.h"
#include "odbc_test_sources.h"
#include "tests/pg/pg_test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pgtest::Psql;
using pgtest::Shell;
using pgtest::ShellQuote;
using pgtest::TestServer;

// Runs whole exports against live PostgreSQL, MariaDB and SQLite sources and judges the files by
// their effect: they are compared with another export's, or run back through the database's own
// client and the rows compared. The suite's set-up writes the data sources and host aliases once
// for all tests, while each test has its own output folder, job and message list. A test logs on,
// adjusts the job, calls Export and then looks at the files and messages. The logon is held by the
// program and not by the fixture, so it has to come before the export.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// GoogleTest builds a new fixture object for each test, so job and messages start afresh, while
// the static folder and socket last for the whole suite.
class OdbcExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    oci::RegisterBuiltinDrivers();
    folder = fs::temp_directory_path() / ("morlin-odbc-export-" + std::to_string(::getpid()));
    // A process id can come round again, so a folder left by an earlier run is cleared first.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const pgtest::Server& pg = TestServer();
    // The socket has to be known before the hosts file is written, since myalias contains it; the
    // mariadb client calls use it too.
    socket = odbctest::WriteDataSources(folder);
    ASSERT_FALSE(socket.empty()) << "no MariaDB: MORLIN_MARIADB_ENV";
    // root has no password on the test server: an alias naming it must not log on as it
    std::ofstream(folder / "hosts")
        << "[pgnative]\ndriver=postgres\nconninfo=" << pg.Conninfo() << "\n"
        << "[myalias]\ndriver=odbc\nconnect=Driver=MariaDB;Socket=" << socket
        << ";Database=morlin;CHARSET=utf8mb4;UID=root;PWD=;User=root\n";
    ::setenv("MORLIN_HOSTS", (folder / "hosts").c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  void SetUp() override {
    // A folder named after the test starts out empty, which the tests that expect no file at all
    // rely on.
    out = folder / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(out);
    // The function captures this fixture, so TearDown has to take it away before the object is
    // gone.
    DbSetMessageFunction([this](const std::string& text) { messages.push_back(text); });
    job.outputFolder = out.string();
  }
  void TearDown() override {
    // This also runs after a failed ASSERT has left a test early, so a session does not reach the
    // next test. The message function is removed only afterwards, so that anything logging off
    // reports still has a place to go.
    DbLogoff();
    DbSetMessageFunction(nullptr);
  }

  std::string AllMessages() const {
    std::string all;
    for (const std::string& message : messages) all += message + "\n";
    return all;
  }

  // Only the table name changes here: settings made on job stay in force for the following calls.
  // The file is named after the table without its schema, so shop.person gives person.CSV or
  // person.SQL.
  TableResult Export(const std::string& table) {
    job.tableName = table;
    return ExportTable(job);
  }

  // mariadb as root on the test server; the output in *output.
  static int MariaDb(const std::string& sql, std::string* output = nullptr) {
    // With --no-defaults the user's option files have no say, and --batch separates columns by
    // tabs, which the expected counts below are written with.
    return Shell("mariadb --no-defaults --batch --socket=" + ShellQuote(socket) + " -uroot -e " +
                     ShellQuote(sql),
                 output);
  }

  static inline fs::path folder;
  static inline std::string socket;
  fs::path out;
  ExportJob job;
  std::vector<std::string> messages;
};

TEST_F(OdbcExport, PostgreSqlTablesGiveTheSameCsvAsTheNativeDriver) {
  const char* tables[] = {"shop.person", "shop.texts", "shop.many", "hr.emp", "mixed.Odd Name"};
  job.csvFormat = 1;
  job.stringDelimiter = "\"";
  // Sorting by the first column gives both drivers the same row order, without which the files
  // could not be compared byte for byte.
  job.orderByClause = "1";
  for (const char* source : {"pgnative", "odbc:pgtest"}) {
    ASSERT_TRUE(DbLogon(pgtest::kReader, pgtest::kReaderPassword, source)) << AllMessages();
    // Both sources produce the same file names, so each needs a folder of its own.
    job.outputFolder = (out / (std::string(source) == "pgnative" ? "native" : "odbc")).string();
    fs::create_directories(job.outputFolder);
    for (const char* table : tables) ASSERT_TRUE(Export(table).ok) << table << AllMessages();
    DbLogoff();
  }
  for (const char* file : {"person.CSV", "texts.CSV", "many.CSV", "emp.CSV", "Odd Name.CSV"}) {
    std::string native = ReadFile(out / "native" / file);
    // ReadFile gives an empty string for a file it cannot open, so two missing files would
    // otherwise pass as equal.
    EXPECT_FALSE(native.empty()) << file;
    EXPECT_EQ(ReadFile(out / "odbc" / file), native) << file;
  }
}

// ODBC gives no second session: a run of several jobs reads the tables one by one, says so
// once, and fails nothing for it.
TEST_F(OdbcExport, SeveralJobsOverOdbcReadTheTablesOneByOne) {
  ASSERT_TRUE(DbLogon(pgtest::kReader, pgtest::kReaderPassword, "odbc:pgtest")) << AllMessages();
  job.jobs = 8;
  job.tableNames = {"shop.person", "hr.emp"};
  std::vector<std::string> notes;
  TableEvents events;
  events.note = [&notes](const std::string& text) { notes.push_back(text); };
  ExportRun run = ExportTables(job, nullptr, events);
  EXPECT_EQ(run.failed, 0) << AllMessages();
  ASSERT_EQ(run.tables.size(), 2u);
  // The remark must come through events.note alone; the message function is where errors are
  // reported.
  EXPECT_TRUE(messages.empty()) << AllMessages();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("one by one"), std::string::npos) << notes[0];
  EXPECT_TRUE(fs::exists(out / "person.SQL"));
  EXPECT_TRUE(fs::exists(out / "emp.SQL"));
}

TEST_F(OdbcExport, APostgreSqlScriptRunsInPsqlIntoAnEmptyCopyWithTheSameRows) {
  const pgtest::Server& server = TestServer();
  std::string copy = "odbc_copy_" + std::to_string(::getpid());
  // The new database cannot be the one connected to while it is created, so the administrator
  // works from "postgres".
  pgtest::Server admin = server;
  admin.database = "postgres";
  std::string output;
  ASSERT_EQ(Psql(admin, server.adminUser, server.adminPassword,
                 "CREATE DATABASE " + copy + " OWNER morlin_loader", &output),
            0)
      << output;
  pgtest::Server target = server;
  target.database = copy;
  // The tables are created here without rows, so whatever the comparison finds in them came from
  // the script.
  ASSERT_EQ(Psql(target, pgtest::kLoader, pgtest::kLoaderPassword,
                 "CREATE SCHEMA shop; CREATE TABLE shop.texts (id integer NOT NULL,"
                 " v varchar(300), c char(4), t text, n numeric(12,3));"
                 "CREATE TABLE shop.person (id numeric, name varchar(20), born date,"
                 " note varchar(40));",
                 &output),
            0)
      << output;
  ASSERT_TRUE(DbLogon(pgtest::kReader, pgtest::kReaderPassword, "odbc:pgtest")) << AllMessages();
  job.addCommit = 1;
  for (const char* table : {"texts", "person"}) {
    ASSERT_TRUE(Export(std::string("shop.") + table).ok) << AllMessages();
    // With true as the last argument, the string is the path of a script and not SQL text.
    ASSERT_EQ(Psql(target, pgtest::kLoader, pgtest::kLoaderPassword,
                   (out / (std::string(table) + ".SQL")).string(), &output, true),
              0)
        << output;
    // The order makes the comparison independent of how each database happens to store its rows.
    std::string query = std::string("COPY (SELECT * FROM shop.") + table + " ORDER BY 1) TO STDOUT";
    std::string original;
    std::string copied;
    pgtest::Server source = server;
    ASSERT_EQ(Psql(source, pgtest::kLoader, pgtest::kLoaderPassword, query, &original), 0);
    ASSERT_EQ(Psql(target, pgtest::kLoader, pgtest::kLoaderPassword, query, &copied), 0);
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(copied, original) << table;
  }
}

// Apostrophes, backslashes, quotes, control characters, UTF-8, NULLs, dates and decimals;
// reserved words as table and column names.
TEST_F(OdbcExport, AMariaDbScriptRunsBackWithTheMariaDbClient) {
  std::string output;
  // The script will empty and refill the morlin tables themselves, so their rows are copied first
  // to have something to compare with.
  ASSERT_EQ(MariaDb("DROP DATABASE IF EXISTS reference; CREATE DATABASE reference;"
                    "CREATE TABLE reference.`values` AS SELECT * FROM morlin.`values`;"
                    "CREATE TABLE reference.`order` AS SELECT * FROM morlin.`order`;",
                    &output),
            0)
      << output;
  ASSERT_TRUE(DbLogon("morlin_reader", "reader-secret", "odbc:mytest")) << AllMessages();
  // The time is part of the format because a format with the day alone would lose it on the way
  // back.
  job.dateFormat = "YYYY-MM-DD HH24:MI:SS";
  job.deleteFirst = 1;
  job.addCommit = 1;
  for (const char* table : {"values", "order"}) {
    ASSERT_TRUE(Export(std::string("morlin.") + table).ok) << AllMessages();
  }
  DbLogoff();
  std::string script = ReadFile(out / "values.SQL");
  EXPECT_NE(script.find("DELETE FROM `morlin`.`values`;"), std::string::npos) << script;
  EXPECT_NE(script.find("INSERT INTO `morlin`.`values` (`id`,`select`,"), std::string::npos);
  EXPECT_NE(ReadFile(out / "order.SQL").find("`order` (`group`,`Key`)"), std::string::npos);
  // the script empties the table and fills it again
  for (const char* table : {"values", "order"}) {
    ASSERT_EQ(Shell("mariadb --no-defaults --socket=" + ShellQuote(socket) + " -uroot < " +
                        ShellQuote((out / (std::string(table) + ".SQL")).string()) + " 2>&1",
                    &output),
              0)
        << output;
    std::string t = std::string("`") + table + "`";
    // UNION drops duplicates and treats NULLs as equal, so three equal counts mean the same set of
    // rows. If one of the 4 rows came back altered, the result would be 4, 4, 5.
    ASSERT_EQ(MariaDb("SELECT (SELECT COUNT(*) FROM reference." + t +
                          "),"
                          " (SELECT COUNT(*) FROM morlin." +
                          t +
                          "),"
                          " (SELECT COUNT(*) FROM (SELECT * FROM reference." +
                          t + " UNION SELECT * FROM morlin." + t + ") u)",
                      &output),
              0)
        << output;
    std::string expected = std::string(table) == "values" ? "4\t4\t4" : "2\t2\t2";
    EXPECT_NE(output.find(expected), std::string::npos) << table << "\n" << output;
  }
}

// A MariaDB table with an integer key is read in chunks of the key's order; its file is the
// one that the same rows in a table without a key give in one read, also under a condition
// whose OR the chunks' own condition must not bind into.
TEST_F(OdbcExport, AKeyedMariaDbTableReadInChunksGivesTheFileOfOneRead) {
  ASSERT_TRUE(DbLogon("morlin_reader", "reader-secret", "odbc:mytest")) << AllMessages();
  job.csvFormat = 1;
  job.dateFormat = "YYYY-MM-DD";
  for (const char* condition : {"", "id < -30000 OR v LIKE 'v2499%'"}) {
    SCOPED_TRACE(condition);
    job.whereClause = condition;
    for (const char* table : {"keyed", "unkeyed"}) {
      ASSERT_TRUE(Export(std::string("morlin.") + table).ok) << AllMessages();
    }
    const std::string keyed = ReadFile(out / "keyed.CSV");
    // Equal files could both be cut short, so the lines are counted as well: 25000 + 1 without a
    // condition, 3333 + 10 + 1 = 3344 with one.
    EXPECT_EQ(std::count(keyed.begin(), keyed.end(), '\n'),
              1 + (*condition ? 3333 + 10 : 25000));  // a head line
    // Compared as a truth value, so that a failure does not print both files.
    EXPECT_TRUE(keyed == ReadFile(out / "unkeyed.CSV"));
  }
}

// SQLite through its ODBC driver: the script loads into a copy through the sqlite3 shell.
TEST_F(OdbcExport, ASqliteScriptLoadsThroughTheSqliteShell) {
  const fs::path source = out / "source.db";
  const fs::path copy = out / "copy.db";
  const std::string table = "CREATE TABLE t (id integer, name text, amount real);";
  std::string output;
  // The rows hold what a script can easily spoil: both kinds of quote, a backslash, line feed and
  // carriage return, non-ASCII text, and an empty string beside a NULL.
  ASSERT_EQ(
      Shell("sqlite3 " + ShellQuote(source.string()) + " " +
                ShellQuote(table + "INSERT INTO t VALUES (1, 'O''Neil \"q\" \\', 1.5),"
                                   " (2, 'line' || char(10) || 'feed' || char(13) || 'cr', -0.25),"
                                   " (3, 'Ünïcødé ✓', NULL), (4, '', 0), (5, NULL, 100);") +
                " 2>&1",
            &output),
      0)
      << output;
  ASSERT_EQ(Shell("sqlite3 " + ShellQuote(copy.string()) + " " + ShellQuote(table)), 0);
  // Appending keeps the entries that the suite's set-up wrote for the other sources.
  std::ofstream(folder / "odbcinst.ini", std::ios::app)
      << "[SQLite3]\nDriver=" MORLIN_ODBC_DRIVERS "/libsqlite3odbc.so\n";
  std::ofstream(folder / "odbc.ini", std::ios::app)
      << "[sqtest]\nDriver=SQLite3\nDatabase=" << source.string() << "\n";
  ASSERT_TRUE(DbLogon("anyone", "", "odbc:sqtest")) << AllMessages();
  // the file's tables are listed as MAIN's, the name SQLite gives its database
  EXPECT_EQ(DbCountRows("all_tables", "owner = 'MAIN'"), 1);
  job.outputFolder = (out / "script").string();
  ASSERT_TRUE(Export("MAIN.t").ok) << AllMessages();
  DbLogoff();
  ASSERT_EQ(Shell("sqlite3 " + ShellQuote(copy.string()) + " < " +
                      ShellQuote((out / "script" / "t.SQL").string()) + " 2>&1",
                  &output),
            0)
      << output;
  // quote() writes values as SQL literals, so NULL and '' look different in the output.
  auto rows = [](const fs::path& db) {
    std::string text;
    Shell("sqlite3 " + ShellQuote(db.string()) +
              " 'SELECT quote(id), quote(name), quote(amount) FROM t ORDER BY id'",
          &text);
    return text;
  };
  // The lambda ignores the shell's exit code, so this makes sure there are rows to compare: two
  // failed reads could be equal too.
  EXPECT_NE(rows(source).find("'O''Neil"), std::string::npos);
  EXPECT_EQ(rows(copy), rows(source));
}

TEST_F(OdbcExport, AFailedLogonIsOneReportWithAnOracleNumber) {
  struct Case {
    const char* name;
    const char* user;
    const char* password;
    const char* host;
    const char* expected;
  };
  const Case cases[] = {
      {"wrong password, PostgreSQL", pgtest::kReader, "wrong", "odbc:pgtest", "ORA-01017: "},
      {"wrong password, MariaDB", "morlin_reader", "wrong", "odbc:mytest", "ORA-01017: "},
      // the alias names root, who has no password here: the logon's user is the one sent
      {"the alias's own UID is not used", "morlin_reader", "", "myalias", "ORA-01017: "},
      {"unknown data source", "morlin_reader", "reader-secret", "odbc:nosuch", "ORA-12154: "},
  };
  for (const Case& c : cases) {
    // The list is emptied for each case, so that the count below is that of one logon.
    messages.clear();
    EXPECT_FALSE(DbLogon(c.user, c.password, c.host)) << c.name;
    ASSERT_EQ(messages.size(), 1u) << c.name << "\n" << AllMessages();
    EXPECT_NE(messages[0].find(c.expected), std::string::npos) << c.name << "\n" << messages[0];
    // Only the unknown data source is tried with the real password, and its report must not repeat
    // it.
    EXPECT_EQ(messages[0].find("reader-secret"), std::string::npos) << c.name;
  }
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(OdbcExport, AMissingTableIsReportedOnceAndLeavesNoFile) {
  // The same alias does log on with the reader's own password, although it names root.
  ASSERT_TRUE(DbLogon("morlin_reader", "reader-secret", "myalias")) << AllMessages();
  EXPECT_FALSE(Export("morlin.nosuch").ok);
  ASSERT_EQ(messages.size(), 1u) << AllMessages();
  EXPECT_NE(messages[0].find("ORA-00942: "), std::string::npos) << messages[0];
  // A failed export must not leave even an empty or half-written file behind.
  EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace
