// The PostgreSQL driver through its Session and Statement interfaces, against the tests'
// private server.
#include "oci/pg/pg_driver.h"

#include "pg_test_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oci {
namespace {

using pgtest::TestServer;

std::unique_ptr<Session> Logon(const std::string& user, const std::string& password) {
  std::unique_ptr<Session> session;
  Status status = PgLogon({"postgres", TestServer().Conninfo()}, user, password, session);
  EXPECT_TRUE(status.ok()) << status.code << " " << status.detail;
  return session;
}

std::unique_ptr<Session> Reader() { return Logon(pgtest::kReader, pgtest::kReaderPassword); }

// All rows of a query as texts, NULL as "<null>"; the error code, if any, in *code.
std::vector<std::vector<std::string>> Rows(Session& session, const std::string& sql,
                                           int* code = nullptr) {
  std::vector<std::vector<std::string>> rows;
  std::unique_ptr<Statement> statement;
  Status status = session.Prepare(sql, statement);
  if (status.ok()) status = statement->Execute();
  std::vector<ColumnDescription> columns;
  if (status.ok()) status = statement->Describe(columns);
  while (status.ok() && (status = statement->Fetch()).ok()) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      Field field = statement->Column(static_cast<int>(i));
      row.push_back(field.isNull ? "<null>" : std::string(field.data, field.size));
    }
    rows.push_back(row);
  }
  if (code) *code = status.code == 1403 ? 0 : status.code;
  if (!code) {
    EXPECT_EQ(status.code, 1403) << sql << ": " << status.detail;
  }
  return rows;
}

std::vector<std::string> Column(Session& session, const std::string& sql) {
  std::vector<std::string> values;
  for (const auto& row : Rows(session, sql)) values.push_back(row.at(0));
  return values;
}

Status PrepareAndRun(Session& session, const std::string& sql) {
  std::unique_ptr<Statement> statement;
  Status status = session.Prepare(sql, statement);
  if (status.ok()) status = statement->Execute();
  while (status.ok()) status = statement->Fetch();
  return status.code == 1403 ? Ok() : status;
}

struct LogonCase {
  const char* name;
  std::string conninfo;
  std::string user;
  std::string password;
  int code;
  const char* words;  // part of the server's or libpq's own message in the detail
};

TEST(PgLogonTest, RefusedLogonsGiveOraclesNumbersAndTheServersWords) {
  const pgtest::Server& server = TestServer();
  const LogonCase cases[] = {
      {"wrong password", server.Conninfo(), pgtest::kReader, "wrong", 1017,
       "password authentication failed"},
      {"no password", server.Conninfo(), pgtest::kReader, "", 1017, "needs a user name and a"},
      {"no user", server.Conninfo(), "", pgtest::kReaderPassword, 1017, "needs a user name and a"},
      {"unknown user", server.Conninfo(), "nobody_here", "x", 1017, "authentication failed"},
      {"no server on the socket", "host=/nonexistent port=5432 dbname=morlin", pgtest::kReader, "x",
       12541, "No such file or directory"},
      {"closed port", "host=127.0.0.1 port=1 dbname=morlin", pgtest::kReader, "x", 12541,
       "Connection refused"},
      {"unknown database", "host='" + server.host + "' port=" + server.port + " dbname=nodb",
       pgtest::kReader, pgtest::kReaderPassword, 12154, "does not exist"},
      {"bad conninfo", "host=x nonsense=1", pgtest::kReader, "x", 12154,
       "invalid connection option"},
  };
  for (const LogonCase& c : cases) {
    std::unique_ptr<Session> session;
    Status status = PgLogon({"postgres", c.conninfo}, c.user, c.password, session);
    EXPECT_EQ(status.code, c.code) << c.name << ": " << status.detail;
    EXPECT_NE(status.detail.find(c.words), std::string::npos) << c.name << ": " << status.detail;
    EXPECT_EQ(session, nullptr) << c.name;
  }
}

// libpq fills what a logon leaves empty from its environment, a service file or a password
// file; each of them knows a user and password that would get in here.
TEST(PgLogonTest, TheEnvironmentNeverSuppliesTheUserOrThePassword) {
  const std::string dir = ::testing::TempDir() + "morlin-pg-environment";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/services")
      << "[reader]\nuser=" << pgtest::kReader << "\npassword=" << pgtest::kReaderPassword << "\n";
  std::string passFile = dir + "/pgpass";
  std::ofstream(passFile) << "*:*:*:" << pgtest::kReader << ":" << pgtest::kReaderPassword << "\n";
  std::filesystem::permissions(
      passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct Variables {
    const char* name;
    std::vector<std::pair<const char*, std::string>> set;
  };
  const Variables cases[] = {
      {"PGUSER and PGPASSWORD",
       {{"PGUSER", pgtest::kReader}, {"PGPASSWORD", pgtest::kReaderPassword}}},
      {"PGSERVICE", {{"PGSERVICEFILE", dir + "/services"}, {"PGSERVICE", "reader"}}},
      {"PGPASSFILE", {{"PGUSER", pgtest::kReader}, {"PGPASSFILE", passFile}}},
  };
  for (const Variables& c : cases) {
    for (const auto& [name, value] : c.set) ::setenv(name, value.c_str(), 1);
    for (const auto& [user, password] :
         {std::pair<std::string, std::string>{"", ""}, {pgtest::kReader, ""}}) {
      std::unique_ptr<Session> session;
      Status status = PgLogon({"postgres", TestServer().Conninfo()}, user, password, session);
      EXPECT_EQ(status.code, 1017) << c.name << ", user '" << user << "': " << status.detail;
      EXPECT_EQ(session, nullptr) << c.name;
    }
    for (const auto& variable : c.set) ::unsetenv(variable.first);
  }
  std::filesystem::remove_all(dir);
}

TEST(PgLogonTest, TheLogonsUserWinsOverTheConninfos) {
  std::unique_ptr<Session> session;
  Status status = PgLogon({"postgres", TestServer().Conninfo() + " user=morlin_ro password=x"},
                          pgtest::kReader, pgtest::kReaderPassword, session);
  ASSERT_TRUE(status.ok()) << status.detail;
  EXPECT_EQ(Column(*session, "SELECT current_user"), std::vector<std::string>{"morlin_reader"});
  EXPECT_EQ(session->Folding(), NameFolding::Lower);
  EXPECT_TRUE(session->Logoff().ok());
}

TEST(PgDescribeTest, TypesMapToOraclesCodesAndSizes) {
  auto session = Reader();
  std::unique_ptr<Statement> statement;
  ASSERT_TRUE(session->Prepare("SELECT * FROM shop.types", statement).ok());
  std::vector<ColumnDescription> columns;
  ASSERT_TRUE(statement->Describe(columns).ok());
  struct Expected {
    const char* name;
    int dbType;
    int dbSize;
  };
  const Expected expected[] = {
      {"v", 1, 80},    {"c", 96, 20},   {"n", 2, 22},   {"i", 2, 22},  {"b", 2, 22},
      {"s", 2, 22},    {"f", 2, 22},    {"r", 2, 22},   {"t", 8, 0},   {"d", 12, 7},
      {"ts", 180, 11}, {"tz", 181, 13}, {"bo", 252, 0}, {"u", 112, 0}, {"j", 112, 0},
      {"by", 23, 0},   {"a", 112, 0},   {"vx", 8, 0},   {"nx", 2, 22},
  };
  ASSERT_EQ(columns.size(), std::size(expected));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].name, expected[i].name);
    EXPECT_EQ(columns[i].dbType, expected[i].dbType) << expected[i].name;
    EXPECT_EQ(columns[i].dbSize, expected[i].dbSize) << expected[i].name;
  }
  EXPECT_EQ(columns[0].displaySize, 20);
  EXPECT_EQ(columns[2].precision, 10);
  EXPECT_EQ(columns[2].scale, 2);
  EXPECT_EQ(columns[0].nullOk, 1);

  ASSERT_TRUE(session->Prepare("SELECT id, v FROM shop.texts", statement).ok());
  ASSERT_TRUE(statement->Describe(columns).ok());
  EXPECT_EQ(columns[0].nullOk, 0);  // id is NOT NULL
  EXPECT_EQ(columns[1].nullOk, 1);
}

TEST(PgDescribeTest, DescribeDoesNotRunTheQuery) {
  auto session = Reader();
  std::unique_ptr<Statement> statement;
  // 1/0 would fail at once if the describe ran it
  ASSERT_TRUE(session->Prepare("SELECT 1/0 AS x FROM shop.many", statement).ok());
  std::vector<ColumnDescription> columns;
  ASSERT_TRUE(statement->Describe(columns).ok());
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(statement->Execute().code, 1476);
}

TEST(PgFetchTest, ValuesComeInOraclesTextForms) {
  auto session = Reader();
  auto rows = Rows(*session, "SELECT * FROM shop.types");
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<std::string> expected = {"abc",
                                             "ab   ",
                                             "1.5",
                                             "42",
                                             "9007199254740993",
                                             "-7",
                                             "150000000000000000000",
                                             ".25",
                                             "long text",
                                             "2000-01-01 00:00:00",
                                             "2000-01-01 12:34:56",
                                             "2000-01-01 12:34:56+00",
                                             "t",
                                             "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11",
                                             "{\"k\": 1}",
                                             "\\x00ff",
                                             "{1,2}",
                                             "free",
                                             ".5"};
  EXPECT_EQ(rows[0], expected);
  EXPECT_EQ(rows[1], std::vector<std::string>(expected.size(), "<null>"));
}

struct FormatCase {
  const char* format;
  const char* expected;
};

TEST(PgFetchTest, ToCharOfADateHoldsOraclesMeaning) {
  auto session = Reader();
  const FormatCase cases[] = {
      {"J;SSSSS", "2437361;00000"},
      {"YYYYMMDD", "19610302"},
      {"DD-MON-YYYY", "02-MAR-1961"},
      {"YYYY-MM-DD HH24:MI:SS", "1961-03-02 00:00:00"},
      {"Day, DD Month YYYY", "Thursday , 02 March     1961"},
      {"RR", "61"},
      {"DDSPTH", "SECOND"},
  };
  for (const FormatCase& c : cases) {
    std::string sql =
        std::string("SELECT TO_CHAR(born,'") + c.format + "') FROM shop.person WHERE id = 1";
    EXPECT_EQ(Column(*session, sql), std::vector<std::string>{c.expected}) << c.format;
  }
  // the time of a timestamp, and Oracle's default format without one
  EXPECT_EQ(Column(*session, "SELECT TO_CHAR(ts, 'J;SSSSS') FROM shop.types WHERE i = 42"),
            std::vector<std::string>{"2451545;45296"});
  EXPECT_EQ(Column(*session, "SELECT TO_CHAR(d) FROM shop.types WHERE i = 42"),
            std::vector<std::string>{"01-JAN-00"});
  // not a date: PostgreSQL's own to_char
  EXPECT_EQ(Column(*session, "SELECT TO_CHAR(i, '000') FROM shop.types WHERE i = 42"),
            std::vector<std::string>{" 042"});
  // a format Oracle does not know fails as in Oracle
  std::unique_ptr<Statement> statement;
  EXPECT_EQ(session->Prepare("SELECT TO_CHAR(born,'ZZ') FROM shop.person", statement).code, 1821);
}

TEST(PgFetchTest, TheExportsDataStatementRuns) {
  auto session = Reader();
  auto rows = Rows(*session,
                   "SELECT id,name,TO_CHAR(born,'J;SSSSS'),ROWIDTOCHAR(name),note FROM shop.person"
                   " WHERE id < 10 ORDER BY id");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"-.5", "Åsa", "2299161;00000", "Åsa", "<null>"}));
  EXPECT_EQ(rows[1],
            (std::vector<std::string>{"1", "O'Neil", "2437361;00000", "O'Neil", "line 1\nline 2"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"2.5", "Smith", "<null>", "Smith", "50% off"}));
}

TEST(PgFetchTest, RowsStreamInBatchesAndEndWith1403) {
  auto session = Reader();
  std::unique_ptr<Statement> statement;
  ASSERT_TRUE(session->Prepare("SELECT id, label FROM shop.many ORDER BY id", statement).ok());
  ASSERT_TRUE(statement->Execute().ok());
  int rows = 0;
  Status status;
  while ((status = statement->Fetch()).ok()) {
    ++rows;
    ASSERT_EQ(std::string(statement->Column(0).data), std::to_string(rows));
  }
  EXPECT_EQ(status.code, 1403);
  EXPECT_EQ(rows, 5000);
  EXPECT_EQ(statement->Fetch().code, 1403);  // and stays at the end
  // a second execute starts again
  ASSERT_TRUE(statement->Execute().ok());
  ASSERT_TRUE(statement->Fetch().ok());
  EXPECT_EQ(std::string(statement->Column(1).data), "row 1");
  EXPECT_TRUE(statement->Column(2).isNull);  // past the select list
}

TEST(PgFetchTest, AFailureInALaterBatchEndsTheFetch) {
  auto session = Reader();
  std::unique_ptr<Statement> statement;
  ASSERT_TRUE(session->Prepare("SELECT 1 / (id - 3000) FROM shop.many", statement).ok());
  ASSERT_TRUE(statement->Execute().ok());
  int rows = 0;
  Status status;
  while ((status = statement->Fetch()).ok()) ++rows;
  EXPECT_EQ(status.code, 1476) << status.detail;
  EXPECT_LT(rows, 3000);
  EXPECT_EQ(statement->Fetch().code, 1002);
  // the session goes on, and so does the statement when run again
  EXPECT_EQ(Column(*session, "SELECT count(*) FROM shop.many"), std::vector<std::string>{"5000"});
  status = statement->Execute();
  EXPECT_TRUE(status.ok()) << status.code << " " << status.detail;
}

TEST(PgFetchTest, TwoCursorsInterleave) {
  auto session = Reader();
  std::unique_ptr<Statement> a, b;
  ASSERT_TRUE(session->Prepare("SELECT id FROM shop.many ORDER BY id", a).ok());
  ASSERT_TRUE(session->Prepare("SELECT id FROM shop.many ORDER BY id DESC", b).ok());
  ASSERT_TRUE(a->Execute().ok());
  ASSERT_TRUE(b->Execute().ok());
  for (int i = 1; i <= 2500; ++i) {
    ASSERT_TRUE(a->Fetch().ok());
    ASSERT_TRUE(b->Fetch().ok());
  }
  EXPECT_EQ(std::string(a->Column(0).data), "2500");
  EXPECT_EQ(std::string(b->Column(0).data), "2501");
}

TEST(PgCatalogueTest, SchemasAndTablesTheRoleMayRead) {
  auto session = Reader();
  EXPECT_EQ(Column(*session, "SELECT username FROM all_users ORDER BY username"),
            (std::vector<std::string>{"O'Brien", "hr", "mixed", "shop"}));
  EXPECT_EQ(Column(*session, "SELECT count(*) FROM all_users"), std::vector<std::string>{"4"});
  EXPECT_EQ(Column(*session,
                   "SELECT table_name FROM all_tables WHERE owner = 'mixed' ORDER BY "
                   "table_name"),
            (std::vector<std::string>{"Odd Name", "open_table"}));
  EXPECT_EQ(Column(*session, "SELECT count(*) FROM all_tables WHERE owner = 'shop'"),
            std::vector<std::string>{"5"});
  EXPECT_TRUE(Column(*session, "SELECT table_name FROM all_tables WHERE owner = 'secret'").empty());
  EXPECT_EQ(Column(*session, "SELECT table_name FROM all_tables WHERE owner = 'O''Brien'"),
            std::vector<std::string>{"t"});

  auto readOnly = Logon(pgtest::kReadOnly, pgtest::kReadOnlyPassword);
  EXPECT_EQ(Column(*readOnly, "SELECT username FROM all_users ORDER BY username"),
            std::vector<std::string>{"shop"});
}

struct ErrorCase {
  const char* name;
  const char* sql;
  int code;
  const char* detail;
};

TEST(PgErrorTest, ServerErrorsMapToOracleNumbers) {
  auto session = Reader();
  const ErrorCase cases[] = {
      {"missing table", "SELECT * FROM shop.nosuch", 942,
       "relation \"shop.nosuch\" does not exist"},
      {"missing schema", "SELECT * FROM nosuch.t", 942, "nosuch"},
      {"missing column", "SELECT nosuch FROM shop.person", 904, "nosuch"},
      {"not a statement", "SELEKT 1", 900, "syntax error"},
      {"trailing words", "SELECT 1 FROM shop.person x y z", 933, "syntax error"},
      {"ends early", "SELECT * FROM shop.person WHERE", 921, "end of input"},
      {"closed schema", "SELECT * FROM secret.payroll", 1031, "permission denied"},
      {"two statements", "SELECT 1; DELETE FROM shop.person", 933, ""},
      {"a write", "DELETE FROM shop.person", 1031, "read-only transaction"},
      {"a write disguised as a query", "SELECT pg_catalog.nextval('shop.counter')", 1031, ""},
      {"invalid number", "SELECT 'x'::integer", 1722, "invalid input syntax"},
      {"division by zero", "SELECT 1/0 FROM shop.person", 1476, "division by zero"},
  };
  for (const ErrorCase& c : cases) {
    Status status = PrepareAndRun(*session, c.sql);
    EXPECT_EQ(status.code, c.code) << c.name << ": " << status.detail;
    EXPECT_NE(status.detail.find(c.detail), std::string::npos) << c.name << ": " << status.detail;
  }
  // the session goes on after every one of them
  EXPECT_EQ(Column(*session, "SELECT count(*) FROM shop.person"), std::vector<std::string>{"3"});
}

TEST(PgErrorTest, AStatementAfterLogoffGives3114) {
  auto session = Reader();
  std::unique_ptr<Statement> statement, fetching;
  ASSERT_TRUE(session->Prepare("SELECT id FROM shop.many", statement).ok());
  // one whose next batch is on its way
  ASSERT_TRUE(session->Prepare("SELECT id FROM shop.many", fetching).ok());
  ASSERT_TRUE(fetching->Execute().ok());
  ASSERT_TRUE(session->Logoff().ok());
  EXPECT_EQ(statement->Execute().code, 3114);
  Status status;
  while ((status = fetching->Fetch()).ok()) {
  }
  EXPECT_EQ(status.code, 3114);
  EXPECT_EQ(session->Prepare("SELECT 1", statement).code, 3114);
}

TEST(PgReadOnlyTest, TheDriverNeverWrites) {
  // with the SELECT privilege only and a read-only default, everything the tool does works
  auto session = Logon(pgtest::kReadOnly, pgtest::kReadOnlyPassword);
  EXPECT_EQ(Rows(*session, "SELECT id,name,TO_CHAR(born,'J;SSSSS'),note FROM shop.person").size(),
            3u);
  // the role's own DateStyle orders the input, whatever the driver reads
  EXPECT_EQ(Column(*session, "SELECT name FROM shop.person WHERE born = '02/03/1961'"),
            std::vector<std::string>{"O'Neil"});
  // the loader could write, but not through the driver
  auto loader = Logon(pgtest::kLoader, pgtest::kLoaderPassword);
  EXPECT_EQ(PrepareAndRun(*loader, "CREATE TABLE scratch.x (id integer)").code, 1031);
  EXPECT_EQ(PrepareAndRun(*loader, "SET default_transaction_read_only = off").code, 0);
  EXPECT_EQ(PrepareAndRun(*loader, "CREATE TABLE scratch.x (id integer)").code, 1031)
      << "a session's own SET must not open it for writing";
}

}  // namespace
}  // namespace oci
