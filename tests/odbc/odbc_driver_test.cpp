// The ODBC driver on its own, through psqlODBC to the tests' PostgreSQL and MariaDB's ODBC
// driver to the tests' MariaDB: catalogue, describe, block fetch, dates, read-only.
#include "oci/odbc/odbc_driver.h"

#include "odbc_test_sources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace oci {
namespace {

namespace fs = std::filesystem;

class OdbcDriver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = fs::temp_directory_path() / ("morlin-odbc-driver-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ASSERT_FALSE(odbctest::WriteDataSources(folder).empty()) << "no MariaDB";
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  static std::unique_ptr<Session> Logon(const char* dsn) {
    std::unique_ptr<Session> session;
    bool pg = std::string(dsn).rfind("pg", 0) == 0;
    Status status =
        OdbcLogon({"odbc", std::string("DSN=") + dsn}, pg ? pgtest::kReader : "morlin_reader",
                  pg ? pgtest::kReaderPassword : "reader-secret", session);
    EXPECT_TRUE(status.ok()) << status.code << " " << status.detail;
    return session;
  }

  // The first column of every row; "NULL" for a NULL.
  static std::vector<std::string> Column(Session& session, const std::string& sql,
                                         Status* failure = nullptr) {
    std::vector<std::string> values;
    std::unique_ptr<Statement> statement;
    Status status = session.Prepare(sql, statement);
    if (status.ok()) status = statement->Execute();
    while (status.ok()) {
      status = statement->Fetch();
      if (!status.ok()) break;
      Field field = statement->Column(0);
      values.push_back(field.isNull ? "NULL" : std::string(field.data, field.size));
    }
    if (failure) *failure = status;
    EXPECT_TRUE(failure || status.code == 1403) << sql << ": " << status.detail;
    return values;
  }

  static inline fs::path folder;
};

TEST_F(OdbcDriver, TheCatalogueGivesSchemasAndTablesTheSessionMayRead) {
  auto pg = Logon("pgtest");
  ASSERT_TRUE(pg);
  EXPECT_EQ(Column(*pg, "SELECT username FROM all_users ORDER BY username"),
            (std::vector<std::string>{"O'Brien", "hr", "mixed", "shop"}));
  EXPECT_EQ(Column(*pg, "SELECT COUNT(*) FROM all_users"), std::vector<std::string>{"4"});
  EXPECT_EQ(
      Column(*pg, "SELECT table_name FROM all_tables WHERE owner = 'mixed' ORDER BY table_name"),
      (std::vector<std::string>{"Odd Name", "open_table"}));
  EXPECT_TRUE(Column(*pg, "SELECT table_name FROM all_tables WHERE owner = 'secret'").empty());
  EXPECT_EQ(pg->Dialect(), SqlDialect::PostgreSql);
  EXPECT_EQ(pg->Folding(), NameFolding::Lower);

  // MariaDB has no schemas: its databases are the users
  auto my = Logon("mytest");
  ASSERT_TRUE(my);
  EXPECT_EQ(Column(*my, "SELECT username FROM all_users ORDER BY username"),
            std::vector<std::string>{"morlin"});
  EXPECT_EQ(
      Column(*my, "SELECT table_name FROM all_tables WHERE owner = 'morlin' ORDER BY table_name"),
      (std::vector<std::string>{"keyed", "order", "unkeyed", "values"}));
  EXPECT_EQ(my->Dialect(), SqlDialect::MySql);
}

TEST_F(OdbcDriver, TypesMapToTheSixCodesAndEveryOtherToOneOutsideThem) {
  auto my = Logon("mytest");
  ASSERT_TRUE(my);
  std::unique_ptr<Statement> statement;
  ASSERT_TRUE(my->Prepare("SELECT * FROM \"morlin\".\"values\"", statement).ok());
  std::vector<ColumnDescription> columns;
  ASSERT_TRUE(statement->Describe(columns).ok());
  struct Expected {
    const char* name;
    int type;
    int size;  // -1: any
  };
  const Expected expected[] = {{"id", 2, 22}, {"select", 1, 160}, {"big", 2, 22},
                               {"d", 2, 22},  {"f", 2, 22},       {"day", 12, 7},
                               {"at", 12, 7}, {"c", 96, 16},      {"t", 8, -1}};
  ASSERT_EQ(columns.size(), std::size(expected));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].name, expected[i].name);
    EXPECT_EQ(columns[i].dbType, expected[i].type) << expected[i].name;
    if (expected[i].size >= 0) {
      EXPECT_EQ(columns[i].dbSize, expected[i].size) << expected[i].name;
    }
  }
  EXPECT_EQ(columns[0].nullOk, 0);

  auto pg = Logon("pgtest");
  ASSERT_TRUE(pg);
  // uuid and bytea; psqlODBC itself calls booleans and arrays varchar
  ASSERT_TRUE(pg->Prepare("SELECT u, by FROM shop.types", statement).ok());
  ASSERT_TRUE(statement->Describe(columns).ok());
  ASSERT_EQ(columns.size(), 2u);
  for (const ColumnDescription& column : columns) {
    for (int six : {1, 2, 8, 12, 96, 11}) EXPECT_NE(column.dbType, six) << column.name;
  }
}

// Block boundaries must neither lose nor repeat a row.
TEST_F(OdbcDriver, RowsComeInBlocksInOrder) {
  auto pg = Logon("pgtest");
  ASSERT_TRUE(pg);
  std::vector<std::string> ids = Column(*pg, "SELECT id FROM shop.many ORDER BY id");
  ASSERT_EQ(ids.size(), 5000u);
  for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], std::to_string(i + 1));
}

// Blocks of many rows with long values in them, the session serving other statements between
// two blocks: every row keeps its own values, long ones whole, and dates that differ in their
// seconds alone are not taken for one another.
TEST_F(OdbcDriver, LongValuesAndDatesKeepTheirRowsAcrossBlocksAndOtherStatements) {
  const struct {
    const char* dsn;
    const char* sql;
    const char* other;
  } sources[] = {
      {"pgtest",
       "SELECT i, repeat('x', i % 3 * 20000), TO_CHAR(timestamp '2000-01-01 00:00:00' + "
       "(i % 50) * interval '1 second', 'YYYY-MM-DD HH24:MI:SS') FROM generate_series(1, 3000) i",
       "SELECT COUNT(*) FROM shop.many"},
      {"mytest",
       "SELECT seq, REPEAT('x', seq % 3 * 20000), TO_CHAR(TIMESTAMP '2000-01-01 00:00:00' + "
       "INTERVAL seq % 50 SECOND, 'YYYY-MM-DD HH24:MI:SS') FROM morlin.seq_1_to_3000",
       "SELECT COUNT(*) FROM morlin.`order`"},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.dsn);
    auto session = Logon(source.dsn);
    ASSERT_TRUE(session);
    std::unique_ptr<Statement> statement;
    Status status = session->Prepare(source.sql, statement);
    ASSERT_TRUE(status.ok()) << status.detail;
    ASSERT_TRUE(statement->Execute().ok());
    int row = 0;
    while ((status = statement->Fetch()).ok()) {
      ++row;
      ASSERT_EQ(std::string(statement->Column(0).data, statement->Column(0).size),
                std::to_string(row));
      Field text = statement->Column(1);
      ASSERT_EQ(text.size, static_cast<std::size_t>(row % 3 * 20000)) << row;
      ASSERT_EQ(std::string(text.data, text.size).find_first_not_of('x'), std::string::npos);
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "2000-01-01 00:00:%02d", row % 50);
      ASSERT_EQ(std::string(statement->Column(2).data, statement->Column(2).size), stamp) << row;
      if (row % 700 == 0) {
        ASSERT_EQ(Column(*session, source.other).size(), 1u);
      }
    }
    EXPECT_EQ(status.code, 1403) << status.detail;
    EXPECT_EQ(row, 3000);
  }
}

TEST_F(OdbcDriver, DatesAreFormattedWithOraclesModelsAndOtherToCharIsTheSources) {
  auto pg = Logon("pgtest");
  ASSERT_TRUE(pg);
  EXPECT_EQ(Column(*pg, "SELECT TO_CHAR(born, 'DD MON YYYY J') FROM shop.person ORDER BY id"),
            (std::vector<std::string>{"15 OCT 1582 2299161", "02 MAR 1961 2437361", "NULL"}));
  EXPECT_EQ(Column(*pg, "SELECT TO_CHAR(id, 'FM9') FROM hr.emp ORDER BY id"),
            (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(*pg, "SELECT born FROM shop.person WHERE id = 1"),
            std::vector<std::string>{"1961-03-02 00:00:00"});
  Status failure;
  Column(*pg, "SELECT TO_CHAR(born, 'ZZ') FROM shop.person", &failure);
  EXPECT_EQ(failure.code, 1821);
}

TEST_F(OdbcDriver, OnlyQueriesAreSentToTheSource) {
  auto my = Logon("mytest");
  ASSERT_TRUE(my);
  std::unique_ptr<Statement> statement;
  EXPECT_EQ(my->Prepare("DELETE FROM `order`", statement).code, 1031);
  EXPECT_EQ(my->Prepare("SELECT 1; DELETE FROM `order`", statement).code, 933);
  EXPECT_EQ(Column(*my, "SELECT COUNT(*) FROM \"morlin\".\"order\""),
            std::vector<std::string>{"2"});
  Status failure;
  Column(*my, "SELECT \"nosuch\" FROM \"morlin\".\"order\"", &failure);
  EXPECT_EQ(failure.code, 904) << failure.detail;
  // MariaDB's driver stays read-write whatever it is asked: the server is told itself
  EXPECT_EQ(Column(*my, "SELECT @@tx_read_only"), std::vector<std::string>{"1"});
}

// psqlODBC holds a whole result in memory unless told to read it through a cursor: it is
// told, for a data source that says nothing of it too.
TEST_F(OdbcDriver, PsqlOdbcReadsThroughACursorWhateverTheDataSourceSays) {
  for (const char* dsn : {"pgtest", "pgplain"}) {
    SCOPED_TRACE(dsn);
    auto pg = Logon(dsn);
    ASSERT_TRUE(pg);
    std::unique_ptr<Statement> statement;
    ASSERT_TRUE(pg->Prepare("SELECT id FROM shop.many", statement).ok());
    ASSERT_TRUE(statement->Execute().ok());
    ASSERT_TRUE(statement->Fetch().ok());
    // the question, read through a cursor too, does not spell the read's table
    EXPECT_EQ(
        Column(*pg, "SELECT COUNT(*) FROM pg_cursors WHERE statement LIKE '%shop' || '.many%'"),
        std::vector<std::string>{"1"});
  }
}

// SQLite's driver reads a whole result into memory unless told to step through it: it is
// told, and so keeps the file's read lock while rows are left, which a writer runs into.
TEST_F(OdbcDriver, SqlitesDriverStepsThroughItsRows) {
  const fs::path file = folder / "steps.db";
  ASSERT_EQ(
      pgtest::Shell("sqlite3 " + pgtest::ShellQuote(file.string()) +
                    " 'CREATE TABLE t (i integer); WITH RECURSIVE c(i) AS (SELECT 1 UNION"
                    " ALL SELECT i + 1 FROM c WHERE i < 5000) INSERT INTO t SELECT i FROM c'"),
      0);
  std::ofstream(folder / "odbcinst.ini", std::ios::app)
      << "[SQLite3]\nDriver=" MORLIN_ODBC_DRIVERS "/libsqlite3odbc.so\n";
  std::ofstream(folder / "odbc.ini", std::ios::app)
      << "[sqsteps]\nDriver=SQLite3\nDatabase=" << file.string() << "\n";
  std::unique_ptr<Session> session;
  ASSERT_TRUE(OdbcLogon({"odbc", "DSN=sqsteps"}, "anyone", "", session).ok());
  const std::string write =
      "sqlite3 " + pgtest::ShellQuote(file.string()) + " 'INSERT INTO t VALUES (0)' 2>&1";
  std::unique_ptr<Statement> statement;
  ASSERT_TRUE(session->Prepare("SELECT i FROM t", statement).ok());
  ASSERT_TRUE(statement->Execute().ok());
  ASSERT_TRUE(statement->Fetch().ok());
  std::string output;
  EXPECT_NE(pgtest::Shell(write, &output), 0) << "the rows were all read at once";
  EXPECT_NE(output.find("locked"), std::string::npos) << output;
  int rows = 1;
  while (statement->Fetch().ok()) ++rows;
  EXPECT_EQ(rows, 5000);
  EXPECT_EQ(pgtest::Shell(write, &output), 0) << output;
}

// Values longer than their buffers, several in one row and in rows of one block: psqlODBC
// gives them again whole. MariaDB's driver gives a later row of a block the rest of an
// earlier row's value: such a value is refused as a feature the driver lacks (3001), never
// cut or taken from another row.
TEST_F(OdbcDriver, ValuesLongerThanTheirBuffersComeBackWholeOrNotAtAll) {
  const struct {
    const char* dsn;
    const char* sql;
    bool whole;  // every row comes whole
  } sources[] = {
      {"pgtest",
       "SELECT i, repeat(chr(64 + i), 70000 + i) || 'é', repeat('y', i * 50000)"
       " FROM generate_series(1, 5) i",
       true},
      {"mytest",
       "SELECT seq, CONCAT(REPEAT(CHAR(64 + seq), 70000 + seq), 'é'), REPEAT('y', seq * 50000)"
       " FROM morlin.seq_1_to_5",
       false},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.dsn);
    auto session = Logon(source.dsn);
    ASSERT_TRUE(session);
    std::unique_ptr<Statement> statement;
    Status status = session->Prepare(source.sql, statement);
    ASSERT_TRUE(status.ok()) << status.detail;
    ASSERT_TRUE(statement->Execute().ok());
    int row = 0;
    while ((status = statement->Fetch()).ok()) {
      ++row;
      Field first = statement->Column(1);
      Field second = statement->Column(2);
      // compared as truth values: a failure would print megabytes
      EXPECT_TRUE(std::string(first.data, first.size) ==
                  std::string(70000 + row, static_cast<char>(64 + row)) + "é")
          << "row " << row << ": " << first.size << " bytes";
      EXPECT_TRUE(std::string(second.data, second.size) == std::string(row * 50000, 'y'))
          << "row " << row << ": " << second.size << " bytes";
    }
    if (source.whole) {
      EXPECT_EQ(status.code, 1403) << status.detail;
      EXPECT_EQ(row, 5);
    } else if (status.code != 1403) {
      EXPECT_EQ(status.code, kOraUnimplemented) << status.detail;
    }
  }
}

// A MariaDB table with an integer key comes in chunks, each a select of its own, and every
// chunk reads the moment of the first: rows another session changes meanwhile come as they
// were.
TEST_F(OdbcDriver, AKeyedMariaDbTableComesInChunksThatReadOneMoment) {
  const std::string socket = odbctest::MariaDbServer()["MORLIN_MARIADB_SOCKET"];
  auto admin = [&](const std::string& sql) {
    std::string output;
    EXPECT_EQ(pgtest::Shell("mariadb --no-defaults --socket=" + pgtest::ShellQuote(socket) +
                                " -uroot -e " + pgtest::ShellQuote(sql) + " 2>&1",
                            &output),
              0)
        << output;
  };
  admin(
      "DROP TABLE IF EXISTS morlin.moving;"
      "CREATE TABLE morlin.moving (id bigint PRIMARY KEY, v varchar(10));"
      "INSERT INTO morlin.moving SELECT seq, 'before' FROM morlin.seq_1_to_5000");
  auto session = Logon("mytest");
  ASSERT_TRUE(session);
  const std::string selects =
      "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS"
      " WHERE VARIABLE_NAME = 'COM_STMT_EXECUTE'";
  const long before = std::stol(Column(*session, selects).at(0));
  std::unique_ptr<Statement> statement;
  Status status = session->Prepare("SELECT \"v\" FROM \"morlin\".\"moving\"", statement);
  ASSERT_TRUE(status.ok()) << status.detail;
  std::vector<ColumnDescription> columns;
  ASSERT_TRUE(statement->Describe(columns).ok());
  EXPECT_EQ(columns.size(), 1u);  // the key added for the chunks to follow is not shown
  ASSERT_TRUE(statement->Execute().ok());
  ASSERT_TRUE(statement->Fetch().ok());
  admin("UPDATE morlin.moving SET v = 'after'; DELETE FROM morlin.moving WHERE id % 7 = 0");
  long rows = 1;
  while ((status = statement->Fetch()).ok()) {
    ++rows;
    Field v = statement->Column(0);
    ASSERT_EQ(std::string(v.data, v.size), "before") << "row " << rows;
    ASSERT_TRUE(statement->Column(1).isNull);
  }
  EXPECT_EQ(status.code, 1403) << status.detail;
  EXPECT_EQ(rows, 5000);
  // the session reads the source as it is now once the read is done; two selects or more
  // made the read, besides the one that asks
  EXPECT_EQ(Column(*session, "SELECT COUNT(*) FROM morlin.moving WHERE v = 'after'").at(0), "4286");
  EXPECT_GE(std::stol(Column(*session, selects).at(0)) - before, 2 + 2);
  admin("DROP TABLE morlin.moving");
}

}  // namespace
}  // namespace oci
