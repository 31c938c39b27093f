// The export engine against the tests' PostgreSQL server: a SQL script that psql runs
// unchanged into an empty copy of the table gives the same rows; a read-only role exports.
#include "export/table_export.h"

#include "db/db.h"
#include "export/export_job.h"
#include "export/export_options.h"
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
    "CREATE TABLE mixed.\"Odd Name\" (\"Col A\" integer, \"it's\" text);"
    "CREATE SCHEMA sizes;"
    "CREATE TABLE sizes.large (id integer, t text, b bytea, j jsonb);";

constexpr const char* kSpecialTables =
    "CREATE SCHEMA specials;"
    "CREATE TABLE specials.days (id integer, d date);"
    "CREATE TABLE specials.numbers (id integer, n numeric, f double precision, r real);"
    "CREATE TABLE specials.parent (id integer, label text);"
    "CREATE TABLE specials.child (extra integer) INHERITS (specials.parent);"
    "CREATE TABLE specials.parted (id integer, label text) PARTITION BY RANGE (id);"
    "CREATE TABLE specials.parted_low PARTITION OF specials.parted FOR VALUES FROM (0) TO (10);"
    "CREATE TABLE specials.parted_high PARTITION OF specials.parted"
    " FOR VALUES FROM (10) TO (100);";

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
  std::string EmptyCopy(const char* tables = kCopyTables) {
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
    EXPECT_EQ(Psql(copy, pgtest::kLoader, pgtest::kLoaderPassword, tables, &output), 0) << output;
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

// What PostgreSQL holds and Oracle's DATE and NUMBER do not: days before the Gregorian
// reform counted as PostgreSQL counts them, BC, endless and late dates, NaN and infinities.
TEST_F(PgExport, PostgreSqlsOwnDatesAndSpecialNumbersRoundTrip) {
  Logon(pgtest::kLoader, pgtest::kLoaderPassword);
  std::string copy = EmptyCopy(kSpecialTables);
  const std::string days = "SELECT * FROM specials.days ORDER BY id";
  for (const char* format : {"J;SSSSS", "YYYY-MM-DD BC", "SSSSS J"}) {
    job.dateFormat = format;
    job.deleteFirst = 1;
    ASSERT_TRUE(Export("specials.days").ok) << format << "\n" << AllMessages();
    std::string output;
    ASSERT_EQ(RunScript(copy, out / "days.SQL", output), 0) << format << "\n" << output;
    EXPECT_EQ(Rows(copy, days), Rows(TestServer().database, days)) << format;
  }
  ASSERT_TRUE(Export("specials.numbers").ok) << AllMessages();
  std::string output;
  ASSERT_EQ(RunScript(copy, out / "numbers.SQL", output), 0) << output;
  const std::string numbers = "SELECT * FROM specials.numbers ORDER BY id";
  EXPECT_EQ(Rows(copy, numbers), Rows(TestServer().database, numbers));
  EXPECT_EQ(Rows(copy, numbers),
            "1\tNaN\tNaN\tNaN\n2\tInfinity\tInfinity\tInfinity\n"
            "3\t-Infinity\t-Infinity\t-Infinity\n4\t-2.25\t1.5\t0.5\n");

  job.csvFormat = 1;
  job.dateFormat = "YYYY-MM-DD BC";
  job.orderByClause = "id";
  ASSERT_TRUE(Export("specials.days").ok) << AllMessages();
  EXPECT_EQ(ReadFile(out / "days.CSV"),
            "id,d\r\n"
            "1,1582-10-04 AD\r\n2,0001-12-31 AD\r\n3,0044-03-15 BC\r\n4,0001-01-01 BC\r\n"
            "5,infinity\r\n6,-infinity\r\n7,12345-06-07 AD\r\n8,1582-10-15 AD\r\n9,\r\n");
  ASSERT_TRUE(Export("specials.numbers").ok) << AllMessages();
  EXPECT_EQ(ReadFile(out / "numbers.CSV"),
            "id,n,f,r\r\n1,NaN,NaN,NaN\r\n2,Infinity,Infinity,Infinity\r\n"
            "3,-Infinity,-Infinity,-Infinity\r\n4,-2.25,1.5,.5\r\n");
  EXPECT_TRUE(messages.empty()) << AllMessages();
}

// The schema's tables as the export's table list gives them.
std::vector<std::string> SchemaTables(const std::string& schema) {
  std::vector<std::string> tables;
  std::string statement =
      "SELECT table_name FROM all_tables WHERE owner = '" + schema + "' ORDER BY table_name";
  DbCursor cursor{};
  DbOpenCursor(&cursor);
  char name[256];
  std::int16_t indicator = 0;
  DbParse(&cursor, statement.c_str());
  DbDefine(&cursor, 1, name, sizeof name, 5, &indicator);
  EXPECT_TRUE(DbExecute(&cursor, false));
  while (DbFetch(&cursor)) tables.push_back(name);
  DbCloseCursor(&cursor);
  return tables;
}

// Each row is in exactly one file: a parent's file holds its own rows, not its children's,
// which have files of their own; a partitioned table is offered once, with all its rows,
// and its partitions are not offered beside it.
TEST_F(PgExport, EveryRowOfAnInheritanceTreeOrAPartitionedTableIsExportedOnce) {
  Logon(pgtest::kLoader, pgtest::kLoaderPassword);
  std::vector<std::string> tables = SchemaTables("specials");
  EXPECT_EQ(tables, (std::vector<std::string>{"child", "days", "numbers", "parent", "parted"}));
  std::string copy = EmptyCopy(kSpecialTables);
  for (const char* table : {"parent", "child", "parted"}) {
    TableResult result = Export(std::string("specials.") + table);
    ASSERT_TRUE(result.ok) << table << "\n" << AllMessages();
    EXPECT_EQ(result.rows, std::string(table) == "parted" ? 2 : 1) << table;
    std::string output;
    ASSERT_EQ(RunScript(copy, out / (std::string(table) + ".SQL"), output), 0) << output;
  }
  EXPECT_NE(ReadFile(out / "parent.SQL").find("Number of rows:   '1'"), std::string::npos);
  for (const char* query :
       {"SELECT * FROM specials.parent ORDER BY id", "SELECT * FROM specials.child ORDER BY id",
        "SELECT tableoid::regclass, * FROM specials.parted ORDER BY id"}) {
    EXPECT_EQ(Rows(copy, query), Rows(TestServer().database, query)) << query;
  }
}

// READ ONLY does not cover large objects: whatever a condition calls is rolled back.
TEST_F(PgExport, LargeObjectCallsInAConditionLeaveEveryLargeObjectAsItWas) {
  const pgtest::Server& server = TestServer();
  const std::string state =
      "SELECT string_agg(m.oid::text || '=' || encode(lo_get(m.oid), 'escape'), ',' ORDER BY"
      " m.oid) FROM pg_largeobject_metadata m";
  std::string before;
  ASSERT_EQ(Psql(server, server.adminUser, server.adminPassword, state, &before), 0) << before;
  ASSERT_NE(before.find("4242=original"), std::string::npos) << before;
  Logon(pgtest::kLoader, pgtest::kLoaderPassword);
  for (const char* condition : {"lo_put(4242, 0, 'X'::bytea) IS NULL",
                                "lo_from_bytea(0, 'new'::bytea) > 0", "lo_unlink(4242) = 1"}) {
    job.whereClause = condition;
    Export("specials.parent");
    std::string after;
    ASSERT_EQ(Psql(server, server.adminUser, server.adminPassword, state, &after), 0) << after;
    EXPECT_EQ(after, before) << condition;
  }
}

// PostgreSQL reads a "--" comment to the end of the statement as well.
TEST_F(PgExport, AConditionEndingInALineCommentKeepsTheOrdering) {
  Logon(pgtest::kReader, pgtest::kReaderPassword);
  job.csvFormat = 1;
  job.dateFormat = "YYYYMMDD";
  job.stringDelimiter = "\"";
  job.whereClause = "id < 2 -- not Smith";
  job.orderByClause = "id DESC";
  TableResult result = Export("shop.person");
  ASSERT_TRUE(result.ok) << AllMessages();
  EXPECT_EQ(job.rowCount, 2);
  EXPECT_EQ(ReadFile(out / "person.CSV"),
            "id,name,born,note\r\n"
            "1,\"O'Neil\",19610302,\"line 1\\10line 2\"\r\n"
            "-.5,\"Åsa\",15821015,\r\n");
}

// morlin-export --all-tables: a schema that is not there, or that the role may not look
// into, is a failure; one it may look into that holds no table is not.
TEST_F(PgExport, AllTablesOfASchemaTheRoleCannotSeeFail) {
  std::ofstream(out / "password") << pgtest::kReaderPassword << "\n";
  struct Case {
    const char* schema;
    int status;
  };
  for (const Case& c :
       {Case{"no_such", 1}, Case{"secret", 1}, Case{"empty_schema", 0}, Case{"hr", 0}}) {
    std::string output;
    int status = pgtest::Shell(std::string(MORLIN_EXPORT_PROGRAM) + " --user " + pgtest::kReader +
                                   " --host pgtest --password-file " +
                                   pgtest::ShellQuote((out / "password").string()) + " --schema " +
                                   c.schema + " --all-tables --quiet --output-dir " +
                                   pgtest::ShellQuote((out / c.schema).string()) + " 2>&1",
                               &output);
    EXPECT_EQ(status, c.status) << c.schema << ": " << output;
    if (c.status != 0) {
      EXPECT_NE(output.find("does not exist or is not visible"), std::string::npos) << output;
    }
  }
}

// ---- Files other tools read back ----

// What CSV readers trip on, alone and inside other text: quotes, delimiters, line ends, tabs,
// backslashes, outer blanks, the NULL texts of the readers, and every character from 1 to 255
// alone, between letters and all in one value; NULL and the empty string.
std::string AwkwardTable(const std::string& schema) {
  return "CREATE SCHEMA " + schema + "; CREATE TABLE " + schema +
         ".awkward (id integer, v text);"
         "INSERT INTO " +
         schema +
         ".awkward VALUES (1, 'say \"hi\"'), (2, 'a,b'),"
         " (3, E'cr\\rhere'), (4, E'lf\\nhere'), (5, E'crlf\\r\\n'), (6, E'tab\\there'),"
         " (7, E'back\\\\slash\\\\'), (8, 'trailing  '), (9, '  leading'), (10, NULL), (11, ''),"
         " (12, ' '), (13, 'NULL'), (14, E'\\\\N'), (15, 'ארה\"ב'), (16, '\"'), (17, ','),"
         " (18, '\"\"'), (19, 'null'), (20, 'NA');"
         "INSERT INTO " +
         schema +
         ".awkward SELECT 1000 + b, chr(b) FROM generate_series(1, 255) b;"
         "INSERT INTO " +
         schema +
         ".awkward SELECT 2000 + b, 'x' || chr(b) || 'y'"
         " FROM generate_series(1, 255) b;"
         "INSERT INTO " +
         schema +
         ".awkward SELECT 3000, string_agg(chr(b), '' ORDER BY b)"
         " FROM generate_series(1, 255) b;"
         "GRANT USAGE ON SCHEMA " +
         schema +
         " TO morlin_loader;"
         "GRANT SELECT ON " +
         schema + ".awkward TO morlin_loader;";
}

class PgReadBack : public PgExport {
 protected:
  // The test's own copy of the awkward table (tag tells the copies of one test apart),
  // exported with options into the test's folder; the rows as PostgreSQL gives them, a JSON
  // array of [id, v], in the file it returns.
  fs::path ExportAwkward(ExportOptions options, const std::string& tag = "") {
    schema = "readback_" + std::to_string(::getpid()) + tag;
    for (char c : std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
      schema += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const pgtest::Server& server = TestServer();
    std::string output;
    EXPECT_EQ(Psql(server, server.adminUser, server.adminPassword, AwkwardTable(schema), &output),
              0)
        << output;
    EXPECT_EQ(
        Psql(server, pgtest::kLoader, pgtest::kLoaderPassword,
             "SELECT json_agg(json_build_array(id, v) ORDER BY id) FROM " + schema + ".awkward",
             &output),
        0)
        << output;
    std::ofstream(out / "expected.json", std::ios::binary) << output;
    // The loader's, whom no test of what the reader may see counts.
    Logon(pgtest::kLoader, pgtest::kLoaderPassword);
    options.outputFolder = out.string();
    options.orderByClause = "id";
    ExportJob made = MakeExportJob(options);
    made.tableName = schema + ".awkward";
    result = ExportTable(made);
    return out / "expected.json";
  }

  static int ReadBack(const std::string& kind, const fs::path& file, const fs::path& expected,
                      const std::string& extra, std::string& output) {
    return pgtest::Shell(std::string(MORLIN_PYTHON) + " " + pgtest::ShellQuote(READ_BACK_SCRIPT) +
                             " " + kind + " " + pgtest::ShellQuote(file.string()) + " " +
                             pgtest::ShellQuote(expected.string()) + extra + " 2>&1",
                         &output);
  }

  std::string schema;
  TableResult result;  // of the last ExportAwkward
};

// Each reader gets back every value; PostgreSQL's COPY, which sees the quoting, tells NULL from
// the empty string and from the NULL text as well.
TEST_F(PgReadBack, Rfc4180CsvReadsBackExactlyInEveryConsumer) {
  struct Case {
    const char* name;
    bool quoteAll;
    const char* nullText;  // null: none
  };
  std::string copy =
      EmptyCopy("CREATE SCHEMA loaded; CREATE TABLE loaded.awkward (id integer, v text);");
  int tag = 0;
  for (const Case& c : {Case{"needed quotes, empty NULL", false, nullptr},
                        Case{"every string quoted, NULL as the text NULL", true, "NULL"}}) {
    SCOPED_TRACE(c.name);
    ++tag;
    ExportOptions options = DefaultOptions(OutputFormat::Csv);
    options.csvDialect = CsvDialect::Rfc4180;
    options.quoteAll = c.quoteAll;
    if (c.nullText) options.nullText = c.nullText;
    fs::path expected = ExportAwkward(options, std::to_string(tag));
    ASSERT_TRUE(result.ok) << AllMessages();
    fs::path file = out / "awkward.CSV";
    std::string output;
    EXPECT_EQ(ReadBack("csv", file, expected,
                       c.nullText ? " " + pgtest::ShellQuote(c.nullText) : std::string(), output),
              0)
        << output;

    pgtest::Server server = TestServer();
    server.database = copy;
    std::string null = c.nullText ? std::string(" NULL '") + c.nullText + "'" : "";
    ASSERT_EQ(Psql(server, pgtest::kLoader, pgtest::kLoaderPassword,
                   "\\copy loaded.awkward FROM " + pgtest::ShellQuote(file.string()) +
                       " CSV HEADER" + null,
                   &output),
              0)
        << output;
    EXPECT_EQ(Rows(copy, "SELECT * FROM loaded.awkward ORDER BY id"),
              Rows(TestServer().database, "SELECT * FROM " + schema + ".awkward ORDER BY id"));
    EXPECT_EQ(
        Psql(server, pgtest::kLoader, pgtest::kLoaderPassword, "TRUNCATE loaded.awkward", &output),
        0)
        << output;
    DbLogoff();
    fs::remove_all(out);
    fs::create_directories(out);
  }
}

TEST_F(PgReadBack, JsonLinesReadBackExactlyLineByLine) {
  fs::path expected = ExportAwkward(DefaultOptions(OutputFormat::Jsonl));
  ASSERT_TRUE(result.ok) << AllMessages();
  std::string output;
  EXPECT_EQ(ReadBack("jsonl", out / "awkward.JSONL", expected, "", output), 0) << output;
}

// Latin-1 holds every character up to 255, so their rows are written; ASCII stops at the
// Hebrew of row 15, which fails the table without a file, after the rows before it were converted.
TEST_F(PgReadBack, AValueThatCannotBeConvertedFailsTheTableAndLeavesNoFile) {
  ExportOptions options = DefaultOptions(OutputFormat::Csv);
  options.csvDialect = CsvDialect::Rfc4180;
  options.encoding = "ISO-8859-1";
  options.whereClause = "id >= 1000";
  ExportAwkward(options, "latin1");
  ASSERT_TRUE(result.ok) << AllMessages();
  std::string latin1 = ReadFile(out / "awkward.CSV");
  EXPECT_NE(latin1.find("\r\n1233,\xE9\r\n"), std::string::npos) << "chr(233) as one byte";
  DbLogoff();

  fs::remove_all(out);
  fs::create_directories(out);
  options.encoding = "ASCII";
  options.whereClause.clear();
  ExportAwkward(options, "ascii");
  EXPECT_FALSE(result.ok);
  ASSERT_EQ(messages.size(), 1u) << AllMessages();
  EXPECT_EQ(messages[0].rfind("Table '" + schema +
                                  ".awkward', row 15, column v: the text cannot "
                                  "be written in ASCII: at byte 1 (0xD7)",
                              0),
            0u)
      << messages[0];
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(out)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"expected.json"}) << "no file, no temporary file";
}

}  // namespace
