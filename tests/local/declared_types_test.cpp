// The local database keeps only values its columns' declared types hold, with the server's
// errors, and takes the server's limits on types and names when a table is defined.
#include "tests/local/local_fixture.h"

#include <sqlite3.h>

namespace local_test {
namespace {

class DeclaredTypesTest : public LocalDatabase {
 protected:
  void SetUp() override {
    LocalDatabase::SetUp();
    AddUser("SHOP");
    shop = Logon("SHOP");
    ASSERT_NE(shop, nullptr);
  }
  std::unique_ptr<oci::Session> shop;
};

TEST_F(DeclaredTypesTest, InsertAndUpdateRefuseValuesThatDoNotFit) {
  ASSERT_TRUE(Exec(*shop,
                   "CREATE TABLE T (ID NUMBER, A VARCHAR2(5), B CHAR(2), C VARCHAR2(20), "
                   "N NUMBER(5,2), D DATE, R ROWID, F FLOAT, S VARCHAR2(3 CHAR))")
                  .ok());
  ASSERT_TRUE(Exec(*shop, "INSERT INTO T (ID, A) VALUES (1, 'abc')").ok());
  struct Case {
    const char* name;
    const char* statement;
    int code;  // 0: taken
    const char* text;
  };
  const Case cases[] = {
      {"text of the size", "INSERT INTO T (A, B) VALUES ('12345', 'AZ')", 0, ""},
      {"text one byte over", "INSERT INTO T (A) VALUES ('123456')", 12899,
       "ORA-12899: value too large for column \"SHOP\".\"T\".\"A\" (actual: 6, maximum: 5)"},
      {"char one byte over", "INSERT INTO T (B) VALUES ('AZE')", 12899,
       "ORA-12899: value too large for column \"SHOP\".\"T\".\"B\" (actual: 3, maximum: 2)"},
      {"sizes are bytes", "INSERT INTO T (C) VALUES ('ЖЖЖЖЖЖЖЖЖЖЖ')", 12899,
       "ORA-12899: value too large for column \"SHOP\".\"T\".\"C\" (actual: 22, maximum: 20)"},
      {"ten two-byte letters fit", "INSERT INTO T (C) VALUES ('ЖЖЖЖЖЖЖЖЖЖ')", 0, ""},
      {"sizes in characters", "INSERT INTO T (S) VALUES ('ЖЖЖ')", 0, ""},
      {"one character over", "INSERT INTO T (S) VALUES ('ЖЖЖЖ')", 12899,
       "ORA-12899: value too large for column \"SHOP\".\"T\".\"S\" (actual: 4, maximum: 3)"},
      {"a number's text counts", "INSERT INTO T (A) VALUES (123456)", 12899, nullptr},
      {"update too", "UPDATE T SET A = A || 'xyz' WHERE ID = 1", 12899, nullptr},
      {"insert select too", "INSERT INTO T (A) SELECT A || A FROM T WHERE ID = 1", 12899, nullptr},
      {"number text", "INSERT INTO T (N) VALUES ('00123')", 0, ""},
      {"not a number", "INSERT INTO T (N) VALUES ('abc')", 1722, "ORA-01722: invalid number: abc"},
      {"not a number in FLOAT", "INSERT INTO T (F) VALUES ('1,5')", 1722, nullptr},
      {"largest of NUMBER(5,2)", "INSERT INTO T (N) VALUES (999.99)", 0, ""},
      {"past the precision", "INSERT INTO T (N) VALUES (1000)", 1438,
       "ORA-01438: value larger than specified precision allowed for this column: "
       "\"SHOP\".\"T\".\"N\""},
      {"a date", "INSERT INTO T (D) VALUES (TO_DATE('2020-02-29', 'YYYY-MM-DD'))", 0, ""},
      {"text for a date", "INSERT INTO T (D) VALUES ('abc')", 1858, nullptr},
      {"year 0", "INSERT INTO T (D) VALUES ('0000-01-01 00:00:00')", 1841, nullptr},
      {"a ROWID", "INSERT INTO T (R) VALUES (CHARTOROWID('0000000F.0000.0002'))", 0, ""},
      {"not a ROWID", "INSERT INTO T (R) VALUES ('0001')", 1410, "ORA-01410: invalid ROWID: 0001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oci::Status status = Exec(*shop, c.statement);
    EXPECT_EQ(status.code, c.code) << status.detail;
    if (c.text != nullptr && c.code != 0) {
      EXPECT_EQ(oci::OracleErrorText(status.code, status.detail), c.text);
    }
  }
  // A refused statement leaves nothing behind, the others keep their rows.
  EXPECT_EQ(One(*shop, "SELECT COUNT(*) FROM T"), "8");
  EXPECT_EQ(One(*shop, "SELECT A FROM T WHERE ID = 1"), "abc");
}

TEST_F(DeclaredTypesTest, DefinitionsTakeTheServersLimits) {
  const std::string name128(128, 'N');
  const std::string cyrillic64 = [] {
    std::string name;
    for (int i = 0; i < 64; ++i) name += "Ж";
    return name;
  }();
  struct Case {
    std::string statement;
    int code;
  };
  const Case cases[] = {
      {"CREATE TABLE L1 (A CHAR(2000), B VARCHAR2(4000), C NUMBER(38), D NUMBER(38,-84))", 0},
      {"CREATE TABLE L2 (A CHAR(2001))", 910},
      {"CREATE TABLE L2 (A NCHAR(2000000000))", 910},
      {"CREATE TABLE L2 (A VARCHAR2(4001 BYTE))", 910},
      {"CREATE TABLE L2 (A VARCHAR2(99999999999999999999999))", 910},
      {"CREATE TABLE L2 (A RAW(2001))", 910},
      {"CREATE TABLE L2 (A VARCHAR2(0))", 1723},
      {"CREATE TABLE L2 (A NUMBER(39))", 1727},
      {"CREATE TABLE L2 (A NUMBER(0))", 1727},
      {"CREATE TABLE L2 (A NUMBER(10,128))", 1728},
      {"CREATE TABLE L2 (A FLOAT(127))", 1724},
      {"ALTER TABLE L1 ADD (E VARCHAR2(4001))", 910},
      {"ALTER TABLE L1 ADD (E VARCHAR2(3))", 0},
      {"CREATE TABLE " + name128 + " (" + name128 + " NUMBER)", 0},
      {"CREATE TABLE \"" + cyrillic64 + "\" (A NUMBER)", 0},
      {"CREATE TABLE " + name128 + "X (A NUMBER)", 972},
      {"CREATE TABLE L2 (\"" + cyrillic64 + "Ж\" NUMBER)", 972},
      {"ALTER TABLE L1 ADD " + name128 + "X NUMBER", 972},
  };
  for (const Case& c : cases) {
    oci::Status status = Exec(*shop, c.statement);
    EXPECT_EQ(status.code, c.code) << c.statement.substr(0, 80) << ": " << status.detail;
  }
  // The limits of a type hold for the values of its columns too.
  EXPECT_TRUE(Exec(*shop, "INSERT INTO L1 (B) VALUES ('" + std::string(4000, 'x') + "')").ok());
  EXPECT_EQ(Exec(*shop, "INSERT INTO L1 (A) VALUES ('" + std::string(2001, 'x') + "')").code,
            12899);
  EXPECT_EQ(Exec(*shop, "INSERT INTO L1 (E) VALUES ('abcd')").code, 12899);
  Rows rows;
  ASSERT_TRUE(Query(*shop, "SELECT TABLE_NAME FROM ALL_TABLES ORDER BY 1", rows).ok());
  EXPECT_EQ(rows.size(), 3u);
}

// A table that an older morlin-db made has no checks: it is read and written as before.
TEST_F(DeclaredTypesTest, TablesMadeBeforeTheChecksStillWork) {
  shop.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(oci::local::SchemaPath(folder, "SHOP").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE OLD (ID NUMBER, A VARCHAR2(5), D DATE TEXT);"
                         "INSERT INTO OLD VALUES (1, 'too long', '2001-02-03 04:05:06')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  shop = Logon("SHOP");
  ASSERT_TRUE(Exec(*shop, "INSERT INTO OLD (ID, A) VALUES (2, 'abcdef')").ok());
  ASSERT_TRUE(Exec(*shop, "UPDATE OLD SET A = 'x' WHERE ID = 2").ok());
  Rows rows;
  ASSERT_TRUE(Query(*shop, "SELECT A, TO_CHAR(D, 'YYYY') FROM OLD ORDER BY ID", rows).ok());
  EXPECT_EQ(rows, (Rows{{"too long", "2001"}, {"x", std::nullopt}}));
}

}  // namespace
}  // namespace local_test
