// The driver's rewriting of the tool's statements and its value conversions, without a server.
#include "oci/pg/pg_sql.h"
#include "oci/pg/pg_values.h"

#include <gtest/gtest.h>

#include <string>

namespace oci {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct UnchangedCase {
  const char* name;
  const char* sql;
};

// Nothing in literals, quoted names, comments or qualified names is touched.
TEST(PgRewriteTest, LeavesWhatIsNotTheToolsOwn) {
  const UnchangedCase cases[] = {
      {"literal", "SELECT 'all_users ROWIDTOCHAR(x)' FROM t"},
      {"quoted name", "SELECT \"all_users\" FROM \"all_tables\""},
      {"comment", "SELECT 1 /* all_users */ -- all_tables\n FROM t"},
      {"nested comment", "SELECT 1 /* a /* all_users */ all_tables */ FROM t"},
      {"other schema", "SELECT * FROM shop.all_users"},
      {"dollar quoted", "SELECT $x$ all_users $x$"},
      {"escape string", "SELECT E'it\\'s all_users' FROM t"},
      {"to_char in an expression", "SELECT TO_CHAR(d,'J') || 'x' FROM t"},
      {"to_char of three arguments", "SELECT to_char(d, 'J', 'x') FROM t"},
      {"to_char with a computed format", "SELECT to_char(d, f) FROM t"},
      {"to_char outside the select list", "SELECT id FROM t WHERE TO_CHAR(d,'YYYY') = '1961'"},
  };
  for (const UnchangedCase& c : cases) {
    PgRewrite rewrite = RewriteSql(c.sql);
    EXPECT_EQ(rewrite.sql, c.sql) << c.name;
    EXPECT_TRUE(rewrite.dateItems.empty()) << c.name;
  }
}

TEST(PgRewriteTest, DictionaryViewsBecomeCatalogueQueries) {
  PgRewrite users = RewriteSql("SELECT username FROM all_users ORDER BY username");
  EXPECT_TRUE(Contains(users.sql, "pg_catalog.pg_namespace")) << users.sql;
  EXPECT_TRUE(Contains(users.sql, ") AS all_users ORDER BY username")) << users.sql;
  EXPECT_EQ(users.sql.rfind("SELECT username FROM (SELECT", 0), 0u) << users.sql;

  PgRewrite count = RewriteSql("SELECT count(*) FROM all_users");
  EXPECT_TRUE(Contains(count.sql, ") AS all_users")) << count.sql;

  PgRewrite tables =
      RewriteSql("SELECT table_name FROM ALL_TABLES WHERE owner = 'shop' ORDER BY table_name");
  EXPECT_TRUE(Contains(tables.sql, "has_table_privilege")) << tables.sql;
  EXPECT_TRUE(Contains(tables.sql, ") AS all_tables WHERE owner = 'shop' ORDER BY table_name"))
      << tables.sql;

  PgRewrite aliased = RewriteSql("SELECT t.owner FROM sys.all_tables t");
  EXPECT_EQ(aliased.sql.find("sys."), std::string::npos) << aliased.sql;
  EXPECT_TRUE(Contains(aliased.sql, ") t")) << aliased.sql;
  EXPECT_FALSE(Contains(aliased.sql, "AS all_tables")) << aliased.sql;
}

TEST(PgRewriteTest, RowidFunctionsBecomeText) {
  EXPECT_EQ(RewriteSql("SELECT ROWIDTOCHAR(home),x FROM t").sql, "SELECT (home)::text,x FROM t");
  EXPECT_EQ(RewriteSql("SELECT rowidtochar ( f(a, b) ) FROM t").sql,
            "SELECT  ( f(a, b) )::text FROM t");
}

TEST(PgRewriteTest, DateItemsOfTheSelectListAreFormattedByTheDriver) {
  PgRewrite rewrite = RewriteSql(
      "SELECT ID,NAME,TO_CHAR(BORN,'J;SSSSS'),ROWIDTOCHAR(HOME),to_char(d , 'DD''\"x\"') AS dd,"
      "TO_CHAR(e) FROM SHOP.PERSON WHERE TO_CHAR(BORN,'YYYY') > '1900' ORDER BY 1");
  EXPECT_EQ(rewrite.sql,
            "SELECT ID,NAME,(BORN),(HOME)::text,(d ) AS dd,(e) FROM SHOP.PERSON"
            " WHERE TO_CHAR(BORN,'YYYY') > '1900' ORDER BY 1");
  ASSERT_EQ(rewrite.dateItems.size(), 3u);
  EXPECT_EQ(rewrite.dateItems[0].column, 2);
  EXPECT_EQ(rewrite.dateItems[0].format, "J;SSSSS");
  EXPECT_EQ(rewrite.dateItems[0].item, "TO_CHAR(BORN,'J;SSSSS')");
  EXPECT_EQ(rewrite.dateItems[1].column, 4);
  EXPECT_EQ(rewrite.dateItems[1].format, "DD'\"x\"");
  EXPECT_EQ(rewrite.dateItems[2].column, 5);
  EXPECT_EQ(rewrite.dateItems[2].format, "DD-MON-RR");
  EXPECT_TRUE(rewrite.isQuery);

  // a column found not to be a date keeps PostgreSQL's to_char
  PgRewrite kept = RewriteSql("SELECT TO_CHAR(n,'999'),TO_CHAR(d,'J') FROM t", {0});
  EXPECT_EQ(kept.sql, "SELECT TO_CHAR(n,'999'),(d) FROM t");
  ASSERT_EQ(kept.dateItems.size(), 1u);
  EXPECT_EQ(kept.dateItems[0].column, 1);

  // after a star the positions are unknown
  EXPECT_TRUE(RewriteSql("SELECT *, TO_CHAR(d,'J') FROM t").dateItems.empty());
}

TEST(PgRewriteTest, SeveralStatementsAreSeen) {
  EXPECT_TRUE(RewriteSql("SELECT 1; DELETE FROM t").severalStatements);
  EXPECT_TRUE(RewriteSql("SELECT 1 FROM t WHERE 1=1;SELECT 2").severalStatements);
  EXPECT_FALSE(RewriteSql("SELECT 1;").severalStatements);
  EXPECT_FALSE(RewriteSql("SELECT ';x' FROM t -- ; y").severalStatements);
  EXPECT_FALSE(RewriteSql("DELETE FROM t").isQuery);
}

struct FromCase {
  const char* sql;
  const char* table;  // the one table read, as written; "" when none
  const char* only;   // the statement that reads only that table's own rows
};

TEST(PgRewriteTest, TheOneTableOfAQueryCanBeReadAlone) {
  const FromCase cases[] = {
      {"SELECT COUNT(*) FROM shop.person WHERE id > 1", "shop.person",
       "SELECT COUNT(*) FROM ONLY shop.person WHERE id > 1"},
      {"SELECT * FROM mixed.\"Odd Name\"", "mixed.\"Odd Name\"",
       "SELECT * FROM ONLY mixed.\"Odd Name\""},
      {"SELECT EXTRACT(year FROM d), TO_CHAR(d,'J') FROM t ORDER BY 1", "t",
       "SELECT EXTRACT(year FROM d), (d) FROM ONLY t ORDER BY 1"},
      {"SELECT a FROM t;", "t", "SELECT a FROM ONLY t;"},
      // other shapes are the user's own and stay as written
      {"SELECT a FROM t, u", "", nullptr},
      {"SELECT a FROM t JOIN u ON true", "", nullptr},
      {"SELECT a FROM t x WHERE true", "", nullptr},
      {"SELECT a FROM ONLY t", "", nullptr},
      {"SELECT a FROM (SELECT 1 AS a) s", "", nullptr},
      {"SELECT owner FROM all_tables WHERE owner = 'X'", "", nullptr},
      {"SELECT a FROM f(1)", "", nullptr},
  };
  for (const FromCase& c : cases) {
    EXPECT_EQ(RewriteSql(c.sql).fromTable, c.table) << c.sql;
    PgRewrite only = RewriteSql(c.sql, {}, PgFromTable::Only);
    EXPECT_EQ(only.sql, c.only ? c.only : RewriteSql(c.sql).sql) << c.sql;
  }
}

struct NumberCase {
  const char* text;
  const char* expected;
};

TEST(PgValuesTest, NumbersInOraclesText) {
  const NumberCase cases[] = {
      {"1.50", "1.5"},
      {"0.5", ".5"},
      {"-0.50", "-.5"},
      {"100", "100"},
      {"0", "0"},
      {"0.000", "0"},
      {"1.5e+20", "150000000000000000000"},
      // more digits than a NUMBER holds: the exact text stays
      {"1234567890123456789012345678901234567890.5", "1234567890123456789012345678901234567890.5"},
  };
  for (const NumberCase& c : cases) {
    std::string out;
    ASSERT_TRUE(NumberFromPg(c.text, out).ok()) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
  // PostgreSQL's special values keep their text, which it reads back
  for (const char* text : {"NaN", "Infinity", "-Infinity"}) {
    std::string out;
    ASSERT_TRUE(NumberFromPg(text, out).ok()) << text;
    EXPECT_EQ(out, text);
  }
  std::string out;
  EXPECT_EQ(NumberFromPg("nan", out).code, 1722);
}

struct DateCase {
  const char* text;
  int code;
  const char* storage;
  const char* formatted;  // PostgreSQL's to_char(date, 'J|DDD|D|WW|Day') of the same day
};

// Days are counted as PostgreSQL counts them, in the proleptic Gregorian calendar, so a
// script replayed into PostgreSQL gives the same day with any model, J included.
TEST(PgValuesTest, DatesKeepPostgreSqlsCalendar) {
  const DateCase cases[] = {
      {"1961-03-02", 0, "1961-03-02 00:00:00", "2437361|061|5|09|Thursday "},
      {"2000-01-01 12:34:56.789", 0, "2000-01-01 12:34:56", "2451545|001|7|01|Saturday "},
      {"1582-10-15", 0, "1582-10-15 00:00:00", "2299161|288|6|42|Friday   "},
      // before the reform: no Julian dates, no lost ten days
      {"1582-10-04", 0, "1582-10-04 00:00:00", "2299150|277|2|40|Monday   "},
      {"1600-02-29", 0, "1600-02-29 00:00:00", "2305507|060|3|09|Tuesday  "},
      {"0001-12-31", 0, "0001-12-31 00:00:00", "1721790|365|2|53|Monday   "},
      {"0001-12-31 BC", 0, "-0001-12-31 00:00:00", "1721425|366|1|53|Sunday   "},
      {"0044-03-15 BC", 0, "-0044-03-15 00:00:00", "1705428|074|6|11|Friday   "},
      {"10000-01-01", 0, "10000-01-01 00:00:00", "5373485|001|7|01|Saturday "},
      {"12345-06-07", 0, "12345-06-07 00:00:00", "6230136|158|5|23|Thursday "},
      {"4714-11-24 BC", 0, "-4714-11-24 00:00:00", nullptr},
      {"infinity", 1858, nullptr, nullptr},  // the driver passes it on as it is
      {"yesterday", 1858, nullptr, nullptr},
      {"2000-13-01", 1858, nullptr, nullptr},
      {"2001-02-29", 1858, nullptr, nullptr},
  };
  for (const DateCase& c : cases) {
    OracleDate date;
    Status status = DateFromPg(c.text, date);
    EXPECT_EQ(status.code, c.code) << c.text << " " << status.detail;
    if (!status.ok()) continue;
    EXPECT_EQ(StorageText(date), c.storage) << c.text;
    std::string text;
    ASSERT_TRUE(FormatDate(date, "J|DDD|D|WW|Day", text, DateCalendar::Gregorian).ok()) << c.text;
    if (c.formatted) {
      EXPECT_EQ(text, c.formatted) << c.text;
    }
  }
  // the fixed-width path of the export's model holds an eighth digit of J, and a fifth of
  // the year
  OracleDate late;
  ASSERT_TRUE(DateFromPg("27000-01-01", late).ok());
  std::string text;
  ASSERT_TRUE(FormatDate(late, "J;SSSSS", text, DateCalendar::Gregorian).ok());
  EXPECT_EQ(text, "11582608;00000");
  ASSERT_TRUE(FormatDate(late, "YYYYMMDD", text, DateCalendar::Gregorian).ok());
  EXPECT_EQ(text, "270000101");
  // Oracle's calendar stays the local database's
  EXPECT_EQ(FormatDate(late, "J", text).code, 1841);
  ASSERT_TRUE(DateFromPg("1582-10-04", late).ok());
  ASSERT_TRUE(FormatDate(late, "J", text).ok());
  EXPECT_EQ(text, "2299160");
}

struct TypeCase {
  const char* name;
  unsigned oid;
  int typmod;
  int dbType;
  int dbSize;
};

TEST(PgValuesTest, TypesMapToOraclesCodes) {
  const TypeCase cases[] = {
      {"varchar(20)", 1043, 24, 1, 80},  // bytes: four for each UTF-8 character
      {"bpchar(5)", 1042, 9, 96, 20},
      {"varchar", 1043, -1, 8, 0},
      {"numeric(10,2)", 1700, (10 << 16 | 2) + 4, 2, 22},
      {"numeric", 1700, -1, 2, 22},
      {"int4", 23, -1, 2, 22},
      {"float8", 701, -1, 2, 22},
      {"text", 25, -1, 8, 0},
      {"date", 1082, -1, 12, 7},
      {"timestamp", 1114, -1, 180, 11},
      {"timestamptz", 1184, -1, 181, 13},
      {"bool", 16, -1, 252, 0},
      {"uuid", 2950, -1, 112, 0},
      {"int4[]", 1007, -1, 112, 0},
  };
  for (const TypeCase& c : cases) {
    PgColumnType type = DescribePgType(c.oid, c.typmod, 4);
    EXPECT_EQ(type.description.dbType, c.dbType) << c.name;
    EXPECT_EQ(type.description.dbSize, c.dbSize) << c.name;
  }
  PgColumnType numeric = DescribePgType(1700, (10 << 16 | 2) + 4, 4);
  EXPECT_EQ(numeric.description.precision, 10);
  EXPECT_EQ(numeric.description.scale, 2);
  EXPECT_EQ(DescribePgType(1043, 24, 1).description.dbSize, 20);  // single-byte encoding
}

}  // namespace
}  // namespace oci
