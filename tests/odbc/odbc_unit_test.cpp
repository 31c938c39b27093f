// The ODBC driver's text work: host strings, the connection string, statement rewriting.
#include "oci/odbc/odbc_connect.h"
#include "oci/odbc/odbc_host_string.h"
#include "oci/odbc/odbc_sql.h"

#include <gtest/gtest.h>

namespace {

using namespace oci;

TEST(OdbcHostString, NamesADataSourceAndRefusesNamesThatCouldAddAttributes) {
  HostTarget target;
  ASSERT_TRUE(OdbcHostString("odbc:sales", target));
  EXPECT_EQ(target.driver, "odbc");
  EXPECT_EQ(target.location, "DSN=sales");
  ASSERT_TRUE(OdbcHostString("ODBC:Sales DB", target));
  EXPECT_EQ(target.location, "DSN=Sales DB");
  for (const char* host : {"odbc:", "odbc:x;UID=root", "odbc:{x}", "odbc:a=b", "sqlite:x"}) {
    EXPECT_FALSE(OdbcHostString(host, target)) << host;
  }
}

// Whatever the alias or odbc.ini says, the logon's user and password are the ones sent.
TEST(OdbcConnectionString, TheLogonsUserAndPasswordAloneCount) {
  struct Case {
    const char* name;
    const char* location;
    const char* user;
    const char* password;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", "DSN=x", "scott", "tiger", "DSN=x;UID=scott;PWD=tiger;"},
      {"every alias of user and password removed",
       "Driver=MariaDB;uid=root;PWD=;User=root;Password={a;b};USER_NAME=x;Database=d", "u", "p",
       "Driver=MariaDB;Database=d;UID=u;PWD=p;"},
      {"SAVEFILE would write the password out", "DSN=x;SaveFile=/tmp/f.dsn", "u", "p",
       "DSN=x;UID=u;PWD=p;"},
      {"values that need braces get them", "DSN=x", "u", "a;PWD=b}",
       "DSN=x;UID=u;PWD={a;PWD=b}}};"},
      {"a braced value holding a semicolon stays whole", "Driver={My; Driver};Server=s", "u", "p",
       "Driver={My; Driver};Server=s;UID=u;PWD=p;"},
  };
  for (const Case& c : cases) {
    std::string connection;
    ASSERT_TRUE(OdbcConnectionString(c.location, c.user, c.password, connection).ok()) << c.name;
    EXPECT_EQ(connection, c.expected) << c.name;
  }
  std::string connection;
  EXPECT_EQ(OdbcConnectionString("Driver={open", "u", "p", connection).code, 12154);
  EXPECT_EQ(OdbcConnectionString("DSN=x;junk", "u", "p", connection).code, 12154);
}

TEST(OdbcConnectionString, DriversThatHoldWholeResultsAreToldToStreamUnlessTheStringSays) {
  const struct {
    const char* driver;
    const char* location;
    const char* told;
  } cases[] = {
      {"psqlodbcw.so", "DSN=pg", "UseDeclareFetch=1;Fetch=2000;"},
      {"psqlodbca.so", "DSN=pg;use_declare_fetch=0", "Fetch=2000;"},
      {"PSQLODBC35W.DLL", "Driver=PostgreSQL;FETCH = 500;Server=h", "UseDeclareFetch=1;"},
      {"psqlodbcw.so", "DSN=pg;Fetch=100;UseDeclareFetch=1", ""},
      // a value in braces may hold what looks like a key
      {"psqlodbcw.so", "DSN=pg;Options={x;Fetch=1}", "UseDeclareFetch=1;Fetch=2000;"},
      {"libsqlite3odbc-0.9998.so", "DSN=file", "StepAPI=1;"},
      {"libsqlite3odbc.so", "DSN=file;stepapi=0", ""},
      {"libmaodbc.so", "DSN=my", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StreamingAttributes(c.driver, c.location), c.told) << c.driver << " " << c.location;
  }
}

TEST(OdbcErrors, SqlStatesAndNativeErrorsGiveOracleNumbers) {
  struct Case {
    const char* state;
    int native;
    const char* message;
    bool connecting;
    int code;
  };
  const Case cases[] = {
      {"28000", 1045, "Access denied for user 'x'", true, 1017},
      {"08001", 0, "FATAL:  password authentication failed for user \"x\"", true, 1017},
      {"08001", 0, "could not connect to server", true, 12541},
      {"IM002", 0, "Data source name not found", true, 12154},
      {"42S02", 1146, "Table 'm.x' doesn't exist", false, 942},
      {"HY000", 1146, "Table 'm.x' doesn't exist", false, 942},
      {"42P01", 7, "relation \"x\" does not exist", false, 942},
      {"42S22", 1054, "Unknown column", false, 904},
      {"42000", 0, "syntax error", false, 900},
      {"08S01", 2013, "Lost connection", false, 3113},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OracleCodeForOdbcState(c.state, c.native, c.message, c.connecting), c.code)
        << c.state << " " << c.message;
  }
}

TEST(OdbcRewrite, NamesTakeTheSourcesQuotesAndDateItemsTheirExpression) {
  OdbcRewrite r = RewriteForOdbc(
      "SELECT \"id\",TO_CHAR(\"day\",'YYYY-MM-DD'),ROWIDTOCHAR(r),'a\"b' FROM \"my\"\"db\".t "
      "WHERE x = 'it''s \"here\"'",
      '`');
  EXPECT_EQ(r.sql, "SELECT `id`,(`day`),(r),'a\"b' FROM `my\"db`.t WHERE x = 'it''s \"here\"'");
  ASSERT_EQ(r.dateItems.size(), 1u);
  EXPECT_EQ(r.dateItems[0].column, 1);
  EXPECT_EQ(r.dateItems[0].format, "YYYY-MM-DD");
  EXPECT_TRUE(r.isQuery);
  EXPECT_FALSE(r.severalStatements);

  // a column that is no date keeps the source's TO_CHAR
  EXPECT_EQ(RewriteForOdbc("SELECT TO_CHAR(n,'999') FROM t", '"', {0}).sql,
            "SELECT TO_CHAR(n,'999') FROM t");
  EXPECT_TRUE(RewriteForOdbc("SELECT 1; DROP TABLE t", '"').severalStatements);
  EXPECT_FALSE(RewriteForOdbc("SELECT 1;", '"').severalStatements);
  EXPECT_FALSE(RewriteForOdbc("DELETE FROM t", '"').isQuery);
  // MySQL reads backslash escapes: the quote after one does not end the string
  EXPECT_EQ(RewriteForOdbc("SELECT a FROM t WHERE v = 'x\\' \"y\"'", '`').sql,
            "SELECT a FROM t WHERE v = 'x\\' \"y\"'");
}

// Only the engine's plain read of a table's rows is read in chunks: nothing that aggregates,
// joins, orders or limits.
TEST(OdbcTableRead, OnlyAPlainReadOfOneTableIsFound) {
  TableRead read = FindTableRead(
      "SELECT \"id\",TO_CHAR(\"day\",'YYYY-MM-DD'),\"v\" FROM \"my\"\"db\".\"t\" "
      "WHERE x = 1 OR y = (2)");
  ASSERT_TRUE(read.found);
  EXPECT_EQ(read.owner, "my\"db");
  EXPECT_EQ(read.table, "t");
  EXPECT_EQ(ChunkOfTableRead(read, "i\"d", false, "-5", 10),
            "SELECT \"id\",TO_CHAR(\"day\",'YYYY-MM-DD'),\"v\",\"i\"\"d\" FROM \"my\"\"db\".\"t\" "
            "WHERE (x = 1 OR y = (2)) AND \"i\"\"d\" > -5 ORDER BY \"i\"\"d\" LIMIT 10");
  EXPECT_EQ(read.names, (std::vector<std::string>{"id", "", "v"}));
  EXPECT_EQ(ChunkOfTableRead(read, "id", true, "7", 5),
            "SELECT \"id\",TO_CHAR(\"day\",'YYYY-MM-DD'),\"v\" FROM \"my\"\"db\".\"t\" "
            "WHERE (x = 1 OR y = (2)) AND \"id\" > 7 ORDER BY \"id\" LIMIT 5");
  read = FindTableRead("SELECT a FROM T");
  ASSERT_TRUE(read.found);
  EXPECT_EQ(read.owner, "");
  EXPECT_EQ(read.table, "T");
  EXPECT_EQ(ChunkOfTableRead(read, "k", false, "", 1000),
            "SELECT a,\"k\" FROM T ORDER BY \"k\" LIMIT 1000");

  for (const char* sql : {
           "SELECT COUNT(*) FROM t",
           "SELECT DISTINCT a FROM t",
           "SELECT * FROM t",
           "SELECT a b FROM t",
           "SELECT a FROM t ORDER BY a",
           "SELECT a FROM t WHERE b IN (SELECT c FROM u) GROUP BY a",
           "SELECT a FROM t WHERE b = 1 LIMIT 5",
           "SELECT a FROM t, u",
           "SELECT a FROM t JOIN u ON t.a = u.a",
           "SELECT a FROM (SELECT a FROM t) q",
           "SELECT a FROM t WHERE b = 1;",
           "SELECT TO_CHAR(a + 1) FROM t",
           "SELECT TO_CHAR(SUM(a)) FROM t",
       }) {
    EXPECT_FALSE(FindTableRead(sql).found) << sql;
  }
}

}  // namespace
