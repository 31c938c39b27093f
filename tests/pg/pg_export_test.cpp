// The export engine against the tests' PostgreSQL server: a SQL script that psql runs
// unchanged into an empty copy of the table gives the same rows; a read-only role exports.
#include "export/table_export.h"

#include "db/db.h"
#include "export/export_job.h"
#include "export/names.h"
#include "oci/drivers.h"
#include "pg_test_server.h"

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
using pgtest::TestServer;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tables of the round trip, as the fixtures create them.
constexpr const char* kCopyTables =
    "CREATE SCHEMA shop;"
    "CREATE TABLE shop.texts (id integer NOT NULL, v varchar(300), c char(4), t text,"
    " n numeric(12,3));"
    "CREATE TABLE shop.person (id numeric, name varchar(20), born date, note varchar(40));"
    "CREATE TABLE shop.others (id integer, ts timestamp, bo boolean, u uuid, by bytea,"
    " iv interval, f real);"
    "CREATE TABLE shop.types (v varchar(20), c char(5), n numeric(10,2), i integer, b bigint,"
    " s smallint, f double precision, r real, t text, d date, ts timestamp, tz timestamptz,"
    " bo boolean, u uuid, j json, by bytea, a integer[], vx varchar, nx numeric);"
    "CREATE SCHEMA mixed;"
    "CREATE TABLE mixed.\"Odd Name\" (\"Col A\" integer, \"it's\" text);";

class PgExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    oci::RegisterBuiltinDrivers();
    folder = fs::temp_directory_path() / ("morlin-pg-export-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "hosts")
        << "[pgtest]\ndriver=postgres\nconninfo=" << TestServer().Conninfo() << "\n";
    ::setenv("MORLIN_HOSTS", (folder / "hosts").c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  void SetUp() override {
    out = folder / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(out);
    DbSetMessageFunction([this](const std::string& text) { messages.push_back(text); });
    job.outputFolder = out.string();
  }
  void TearDown() override {
    DbLogoff();
    DbSetMessageFunction(nullptr);
  }

  void Logon(const char* user, const char* password) {
    ASSERT_TRUE(DbLogon(user, password, "pgtest")) << AllMessages();
  }

  TableResult Export(const std::string& table) {
    job.tableName = table;
    return ExportTable(job);
  }

  std::string AllMessages() const {
    std::string all;
    for (const std::string& message : messages) all += message + "\n";
    return all;
  }

  // An empty database of the loader's with empty copies of the tables; its name.
  std::string EmptyCopy() {
    const pgtest::Server& server = TestServer();
    std::string name = "copy_" + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    pgtest::Server admin = server;
    std::string output;
    admin.database = "postgres";
    EXPECT_EQ(Psql(admin, server.adminUser, server.adminPassword,
                   "CREATE DATABASE " + name + " OWNER morlin_loader", &output),
              0)
        << output;
    pgtest::Server copy = server;
    copy.database = name;
    EXPECT_EQ(Psql(copy, pgtest::kLoader, pgtest::kLoaderPassword, kCopyTables, &output), 0)
        << output;
    return name;
  }

  // The rows in COPY's text form, which shows every byte.
  static std::string Rows(const std::string& database, const std::string& query) {
    pgtest::Server server = TestServer();
    server.database = database;
    std::string output;
    EXPECT_EQ(Psql(server, pgtest::kLoader, pgtest::kLoaderPassword,
                   "COPY (" + query + ") TO STDOUT", &output),
              0)
        << output;
    return output;
  }

  // psql runs the script as it is; any error stops it with a nonzero status.
  static int RunScript(const std::string& database, const fs::path& script, std::string& output) {
    pgtest::Server server = TestServer();
    server.database = database;
    return Psql(server, pgtest::kLoader, pgtest::kLoaderPassword, script.string(), &output, true);
  }

  static inline fs::path folder;
  fs::path out;
  ExportJob job;
  std::vector<std::string> messages;
};

struct RoundTrip {
  const char* table;
  const char* condition;  // the rows compared
  const char* file;
  const char* order;
};

TEST_F(PgExport, AScriptRunsInPsqlIntoAnEmptyCopyWithTheSameRows) {
  Logon(pgtest::kReader, pgtest::kReaderPassword);
  std::string copy = EmptyCopy();
  job.addCommit = 1;
  const RoundTrip trips[] = {
      // every byte from 1 to 127, quotes, blanks, line ends, CHAR padding, numbers
      {"shop.texts", "id < 200 OR id IN (202, 203)", "texts.SQL", "id"},
      // non-ASCII text, the first Gregorian day
      {"shop.person", "", "person.SQL", "id"},
      // the types outside the six travel as text literals
      {"shop.others", "", "others.SQL", "id"},
      {"mixed.Odd Name", "", "Odd Name.SQL", "1"},
  };
  for (const RoundTrip& trip : trips) {
    job.whereClause = trip.condition;
    TableResult result = Export(trip.table);
    ASSERT_TRUE(result.ok) << trip.table << "\n" << AllMessages();
    std::string output;
    ASSERT_EQ(RunScript(copy, out / trip.file, output), 0) << trip.table << "\n" << output;
    std::string quoted =
        std::string(trip.table) == "mixed.Odd Name" ? "mixed.\"Odd Name\"" : trip.table;
    std::string query = "SELECT * FROM " + quoted +
                        (*trip.condition ? std::string(" WHERE ") + trip.condition : "") +
                        " ORDER BY " + trip.order;
    std::string original = Rows(TestServer().database, query);
    EXPECT_FALSE(original.empty()) << trip.table;
    EXPECT_EQ(Rows(copy, query), original) << trip.table;
  }
  EXPECT_NE(
      ReadFile(out / "Odd Name.SQL").find("INSERT INTO mixed.\"Odd Name\" (\"Col A\",\"it's\")"),
      std::string::npos);
}

// What an Oracle script would lose or psql refuse: CHR(n) above 127 is a code point in
// PostgreSQL, not a byte; an empty string is no NULL there; "DELETE name" needs FROM; a value
// joined from CHR() pieces is text, which PostgreSQL does not cast to timestamptz, json or an
// array. A script from PostgreSQL is therefore written in PostgreSQL's SQL.
TEST_F(PgExport, NonAsciiTextEmptyStringsTheDeleteAndOtherTypesRoundTrip) {
  Logon(pgtest::kReader, pgtest::kReaderPassword);
  std::string copy = EmptyCopy();
  job.deleteFirst = 1;
  for (const char* table : {"texts", "types"}) {
    ASSERT_TRUE(Export(std::string("shop.") + table).ok) << AllMessages();
    std::string output;
    EXPECT_EQ(RunScript(copy, out / (std::string(table) + ".SQL"), output), 0) << output;
    std::string query = std::string("SELECT * FROM shop.") + table + " ORDER BY 1";
    EXPECT_EQ(Rows(copy, query), Rows(TestServer().database, query));
  }
}

// Names a bare or split spelling would change: keywords that PostgreSQL reads as values or
// refuses, a trailing blank beside the name without it, a line feed, full stops in both the
// schema and the table, comment marks (PostgreSQL nests comments, so a "/*" left in the
// header would hide the whole script) and two tables whose file names meet.
constexpr const char* kAwkwardTables =
    "CREATE SCHEMA \"advr.x\";"
    "CREATE TABLE \"advr.x\".\"x.t\" (id integer, v text);"
    "CREATE SCHEMA names;"
    "CREATE TABLE names.keywords (\"user\" text, \"current_date\" text, \"order\" integer,"
    " \"select\" text, \"current_user\" text, \"between\" integer, name text);"
    "CREATE TABLE names.blanks (\"c \" text, c text);"
    "CREATE TABLE names.\"line\nfeed\" (\"a\nb\" text);"
    "CREATE TABLE names.\"a/*b\" (\"c*/\" integer);"
    "CREATE TABLE names.\"X/Y\" (n integer);"
    "CREATE TABLE names.x_y (n integer);";

TEST_F(PgExport, AwkwardNamesComeBackThroughAnEmptyCopy) {
  ::setenv("SOURCE_DATE_EPOCH", "899456707", 1);
  const pgtest::Server& server = TestServer();
  std::string output;
  ASSERT_EQ(Psql(server, server.adminUser, server.adminPassword,
                 std::string("DROP SCHEMA IF EXISTS \"advr.x\" CASCADE;"
                             "DROP SCHEMA IF EXISTS names CASCADE;"
                             "DROP ROLE IF EXISTS morlin_names;"
                             "CREATE ROLE morlin_names LOGIN PASSWORD 'names-secret';") +
                     kAwkwardTables +
                     "INSERT INTO \"advr.x\".\"x.t\" VALUES (1, 'dot');"
                     "INSERT INTO names.keywords VALUES ('stored user', 'stored date', 7,"
                     " 'sel', 'stored role', 9, 'n');"
                     "INSERT INTO names.blanks VALUES ('blank', 'plain');"
                     "INSERT INTO names.\"line\nfeed\" VALUES ('lf');"
                     "INSERT INTO names.\"a/*b\" VALUES (4);"
                     "INSERT INTO names.\"X/Y\" VALUES (1);"
                     "INSERT INTO names.x_y VALUES (2);"
                     "GRANT USAGE ON SCHEMA \"advr.x\", names TO morlin_names, morlin_loader;"
                     "GRANT SELECT ON ALL TABLES IN SCHEMA \"advr.x\", names TO morlin_names,"
                     " morlin_loader;",
                 &output),
            0)
      << output;
  std::string copy = EmptyCopy();
  pgtest::Server copyServer = server;
  copyServer.database = copy;
  ASSERT_EQ(Psql(copyServer, pgtest::kLoader, pgtest::kLoaderPassword, kAwkwardTables, &output), 0)
      << output;
  std::ofstream(folder / "hosts", std::ios::app)
      << "[pgcopy]\ndriver=postgres\nconninfo=" << copyServer.Conninfo() << "\n";

  const std::vector<std::pair<std::string, std::string>> tables = {
      {"advr.x", "x.t"}, {"names", "keywords"}, {"names", "blanks"}, {"names", "line\nfeed"},
      {"names", "a/*b"}, {"names", "X/Y"},      {"names", "x_y"}};
  auto exportAll = [&](const fs::path& into) {
    for (int csv : {0, 1}) {
      ExportJob run;
      run.outputFolder = into.string();
      run.csvFormat = csv;
      run.stringDelimiter = "\"";
      run.whereClause = "1 = 1 /* every row */";
      for (const auto& [schema, table] : tables) {
        run.tableNames.push_back(JoinTableName(schema, table));
      }
      for (const std::string& table : run.tableNames) {
        run.tableName = table;
        EXPECT_TRUE(ExportTable(run).ok) << table << ": " << AllMessages();
      }
    }
  };
  // A role of this test's own, so that the fixture roles see the schemas they always saw.
  Logon("morlin_names", "names-secret");
  exportAll(out / "original");
  DbLogoff();
  const std::vector<std::string> files = {
      "X_Y.CSV",    "X_Y.SQL",      "a__b.CSV",     "a__b.SQL",      "blanks.CSV",
      "blanks.SQL", "keywords.CSV", "keywords.SQL", "line_feed.CSV", "line_feed.SQL",
      "x.t.CSV",    "x.t.SQL",      "x_y_2.CSV",    "x_y_2.SQL"};
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(out / "original")) {
    written.push_back(entry.path().filename().string());
  }
  std::sort(written.begin(), written.end());
  ASSERT_EQ(written, files);
  EXPECT_NE(ReadFile(out / "original" / "keywords.SQL")
                .find("INSERT INTO names.keywords (\"user\",\"current_date\",\"order\",\"select\","
                      "\"current_user\",\"between\",name) VALUES (E'stored user',E'stored date',"
                      "7,E'sel',E'stored role',9,E'n');\r\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(out / "original" / "x.t.SQL").find("INSERT INTO \"advr.x\".\"x.t\" (id,v)"),
            std::string::npos);
  EXPECT_EQ(ReadFile(out / "original" / "blanks.CSV"), "c ,c\r\n\"blank\",\"plain\"\r\n");

  for (const std::string& file : files) {
    if (!file.ends_with(".SQL")) continue;
    ASSERT_EQ(RunScript(copy, out / "original" / file, output), 0) << file << "\n" << output;
  }
  for (const char* table :
       {"\"advr.x\".\"x.t\"", "names.keywords", "names.blanks", "names.\"line\nfeed\"",
        "names.\"a/*b\"", "names.\"X/Y\"", "names.x_y"}) {
    std::string query = std::string("SELECT * FROM ") + table;
    std::string original = Rows(server.database, query);
    EXPECT_FALSE(original.empty()) << table;
    EXPECT_EQ(Rows(copy, query), original) << table;
  }
  ASSERT_TRUE(DbLogon(pgtest::kLoader, pgtest::kLoaderPassword, "pgcopy")) << AllMessages();
  exportAll(out / "copy");
  for (const std::string& file : files) {
    EXPECT_TRUE(ReadFile(out / "original" / file) == ReadFile(out / "copy" / file)) << file;
  }
  ::unsetenv("SOURCE_DATE_EPOCH");
}

TEST_F(PgExport, AReadOnlyRoleExportsATable) {
  Logon(pgtest::kReadOnly, pgtest::kReadOnlyPassword);
  EXPECT_TRUE(DbFoldsToLowerCase());
  job.csvFormat = 1;
  job.dateFormat = "YYYYMMDD";
  job.stringDelimiter = "\"";
  job.orderByClause = "id";
  TableResult result = Export("shop.person");
  ASSERT_TRUE(result.ok) << AllMessages();
  EXPECT_EQ(result.rows, 3);
  EXPECT_EQ(ReadFile(out / "person.CSV"),
            "id,name,born,note\r\n"
            "-.5,\"Åsa\",15821015,\r\n"
            "1,\"O'Neil\",19610302,\"line 1\\10line 2\"\r\n"
            "2.5,\"Smith\",,\"50% off\"\r\n");
  EXPECT_TRUE(messages.empty()) << AllMessages();
}

TEST_F(PgExport, AMissingTableIsReportedOnceWithOraclesText) {
  Logon(pgtest::kReader, pgtest::kReaderPassword);
  TableResult result = Export("secret.payroll");
  EXPECT_FALSE(result.ok);
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages[0].find("ORA-01031: insufficient privileges"), std::string::npos)
      << AllMessages();
  EXPECT_FALSE(fs::exists(out / "payroll.SQL"));
}

}  // namespace
