// The export engine against the tests' PostgreSQL server: a SQL script that psql runs
// unchanged into an empty copy of the table gives the same rows; a read-only role exports.
#include "export/table_export.h"

#include "db/db.h"
#include "export/export_job.h"
#include "oci/drivers.h"
#include "pg_test_server.h"

#include <gtest/gtest.h>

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
    "CREATE TABLE mixed.\"Odd Name\" (\"Col A\" integer, \"it's\" text);"
    "CREATE SCHEMA sizes;"
    "CREATE TABLE sizes.large (id integer, t text, b bytea, j jsonb);";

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

// Values far larger than the define buffers (10 MB of text, 1 MB of bytea, 200 KB of jsonb)
// are read whole and psql stores them back byte for byte.
TEST_F(PgExport, LargeValuesRoundTripWhole) {
  Logon(pgtest::kLoader, pgtest::kLoaderPassword);
  std::string copy = EmptyCopy();
  job.orderByClause = "id";
  ASSERT_TRUE(Export("sizes.large").ok) << AllMessages();
  EXPECT_GT(fs::file_size(out / "large.SQL"), std::uintmax_t{10} << 20);
  std::string output;
  ASSERT_EQ(RunScript(copy, out / "large.SQL", output), 0) << output.substr(0, 2000);
  const std::string query =
      "SELECT id, md5(t), octet_length(t), md5(b), octet_length(b), md5(j::text), "
      "octet_length(j::text) FROM sizes.large ORDER BY id";
  std::string original = Rows(TestServer().database, query);
  EXPECT_NE(original.find("\t10888895\t"), std::string::npos) << original;
  EXPECT_NE(original.find("\t1048576\t"), std::string::npos) << original;
  EXPECT_EQ(Rows(copy, query), original);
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
