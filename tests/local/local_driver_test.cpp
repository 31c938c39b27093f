// The embedded driver against a real local database: logons, what a session may see and
// change, the dictionary, describe, the text of fetched values and Oracle's SQL.
#include "tests/local/local_fixture.h"

#include <fstream>

namespace local_test {
namespace {

class LogonTest : public LocalDatabase {
 protected:
  void SetUp() override {
    LocalDatabase::SetUp();
    AddUser("SHOP");
  }
  oci::Status TryLogon(const std::string& user, const std::string& password) {
    std::unique_ptr<oci::Session> session;
    return oci::LocalLogon({"local", folder}, user, password, session);
  }
};

TEST_F(LogonTest, RightPasswordLogsOnWithTheNameInAnyCase) {
  EXPECT_TRUE(TryLogon("SHOP", kPassword).ok());
  EXPECT_TRUE(TryLogon("shop", kPassword).ok());
}

TEST_F(LogonTest, WrongPasswordOrUnknownUserIs1017WithoutDetail) {
  for (auto [user, password] :
       {std::pair{"SHOP", "wrong"}, std::pair{"SHOP", "S3CRET PASS"},
        std::pair{"NOBODY", kPassword}, std::pair{"", kPassword}, std::pair{"SHOP", ""}}) {
    oci::Status status = TryLogon(user, password);
    EXPECT_EQ(status.code, 1017) << user << "/" << password;
    if (*password != '\0') {
      EXPECT_EQ(status.detail.find(password), std::string::npos);
    }
  }
}

TEST_F(LogonTest, PasswordIsStoredOnlyAsItsArgon2idHash) {
  std::ifstream in(oci::local::CatalogPath(folder), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find(kPassword), std::string::npos);
  EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(oci::local::CatalogPath(folder)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(oci::local::SchemaPath(folder, "SHOP")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LogonTest, MissingOrDamagedFilesGiveOracleErrors) {
  EXPECT_EQ(TryLogon("SHOP", kPassword).code, 0);
  {
    std::unique_ptr<oci::Session> session;
    EXPECT_EQ(oci::LocalLogon({"local", root + "/nowhere"}, "SHOP", kPassword, session).code,
              oci::local::kNoDatabase);
  }
  std::ofstream(oci::local::SchemaPath(folder, "SHOP"), std::ios::trunc) << "not a database file";
  oci::Status status = TryLogon("SHOP", kPassword);
  EXPECT_EQ(status.code, oci::local::kDamagedDatabase);
  EXPECT_NE(status.detail.find("SHOP.sqlite"), std::string::npos);

  std::ofstream(oci::local::CatalogPath(folder), std::ios::trunc)
      << std::string(4096, 'x');  // garbage where the catalog was
  EXPECT_EQ(TryLogon("SHOP", kPassword).code, oci::local::kDamagedDatabase);
  std::filesystem::remove(oci::local::CatalogPath(folder));
  EXPECT_EQ(TryLogon("SHOP", kPassword).code, oci::local::kNoDatabase);
}

TEST_F(LogonTest, AdministrationRefusesBadNames) {
  for (const char* name :
       {"", "1ABC", "A\"B", "A/B", "A.B", "MAIN", "temp", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE"}) {
    EXPECT_FALSE(oci::local::AddUser(folder, name, kPassword).ok()) << name;
  }
  EXPECT_EQ(oci::local::AddUser(folder, "shop", kPassword).code, 955);  // exists
  EXPECT_FALSE(oci::local::GrantRead(folder, "SHOP", "NOBODY").ok());
  EXPECT_FALSE(oci::local::CreateDatabase(folder).ok());  // not empty
}

class SessionTest : public LocalDatabase {
 protected:
  void SetUp() override {
    LocalDatabase::SetUp();
    for (const char* user : {"SHOP", "HR", "DEMO", "O'HARA"}) AddUser(user);
    Grant("DEMO", "SHOP");
    Grant("DEMO", "O'HARA");
    shop = Logon("SHOP");
    ASSERT_TRUE(shop);
    ASSERT_TRUE(Exec(*shop,
                     "CREATE TABLE PERSON (ID NUMBER, NAME VARCHAR2(20), BORN DATE, "
                     "HOME ROWID, NOTE VARCHAR2(40))")
                    .ok());
    ASSERT_TRUE(
        Exec(*shop, "INSERT INTO SHOP.PERSON (ID,NAME) VALUES (1,'O'||CHR(39)||'Neil')").ok());
    ASSERT_TRUE(Exec(*shop, "COMMIT").ok());
    auto hr = Logon("HR");
    ASSERT_TRUE(Exec(*hr, "CREATE TABLE EMP (ID NUMBER)").ok());
    auto ohara = Logon("O'HARA");
    ASSERT_TRUE(Exec(*ohara, "CREATE TABLE LETTERS (ID NUMBER)").ok());
  }
  std::unique_ptr<oci::Session> shop;
};

TEST_F(SessionTest, OwnSchemaIsWritableGrantedReadableOthersInvisible) {
  auto demo = Logon("DEMO");
  EXPECT_EQ(One(*demo, "SELECT NAME FROM SHOP.PERSON"), "O'Neil");
  EXPECT_EQ(One(*demo, "select name from shop.person p where p.id = 1"), "O'Neil");
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM \"O'HARA\".LETTERS"), "0");

  struct Case {
    const char* sql;
    int code;
    const char* detail;
  };
  const Case cases[] = {
      {"SELECT * FROM HR.EMP", 942, "HR.EMP"},
      {"SELECT * FROM \"HR\".EMP", 942, "HR.EMP"},
      {"SELECT * FROM SHOP.MISSING", 942, "SHOP.MISSING"},
      {"SELECT * FROM MISSING", 942, "MISSING"},
      {"SELECT * FROM \"Shop\".PERSON", 942, ""},  // quoted names keep their case
      {"INSERT INTO SHOP.PERSON (ID) VALUES (2)", 1031, ""},
      {"DELETE SHOP.PERSON", 1031, ""},
      {"DROP TABLE SHOP.PERSON", 1031, ""},
      {"ATTACH DATABASE '/tmp/x.sqlite' AS X", 1031, ""},
      {"DETACH DATABASE main", 1031, ""},
      {"PRAGMA writable_schema = 1", 1031, ""},
      {"PRAGMA table_info(PERSON)", 1031, ""},
      {"BEGIN", 1031, ""},
      {"VACUUM INTO '/tmp/copy.sqlite'", 1031, ""},
      {"SELECT * FROM \"SHOP\".\"PER\"\"SON\"", 942, ""},
      {"SELECT 'unterminated FROM DUAL", 911, ""},
      {"CREATE TEMP TABLE X (N NUMBER)", 1031, ""},
      {"CREATE VIRTUAL TABLE X USING fts4(a)", 1031, ""},
      {"SELECT fts3_tokenizer('simple') FROM DUAL", 1031, ""},
      {"SELECT load_extension('/tmp/x.so') FROM DUAL", 1031, ""},
      {"SELECT 1 FROM DUAL; SELECT 2 FROM DUAL", 933, ""},
      {"DELETE FROM T; DROP TABLE T", 933, ""},
      {"SELECT 1 FROM DUAL;", 911, ""},
      {"", 900, ""},
      {"SELECT NOPE FROM SHOP.PERSON", 904, "NOPE"},
      {"SELEC 1", 900, ""},
      {"SELECT (1 FROM DUAL", 907, ""},
      {"SELECT FROM DUAL", 936, ""},
  };
  for (const Case& c : cases) {
    Rows rows;
    oci::Status status = Query(*demo, c.sql, rows);
    EXPECT_EQ(status.code, c.code) << c.sql << " -> " << status.detail;
    if (*c.detail != '\0') {
      EXPECT_EQ(status.detail, c.detail) << c.sql;
    }
  }
  EXPECT_TRUE(Exec(*demo, "CREATE TABLE MINE (X NUMBER)").ok());
  EXPECT_TRUE(Exec(*demo, "INSERT INTO DEMO.MINE (X) VALUES (1)").ok());
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM mine"), "1");
}

TEST_F(SessionTest, DamagedGrantedSchemaIsAnOracleErrorAndStaysUnchanged) {
  std::string path = oci::local::SchemaPath(folder, "SHOP");
  shop.reset();
  std::string garbage(8192, '\x5a');
  std::ofstream(path, std::ios::binary | std::ios::trunc) << garbage;
  auto demo = Logon("DEMO");
  Rows rows;
  oci::Status status = Query(*demo, "SELECT * FROM SHOP.PERSON", rows);
  EXPECT_EQ(status.code, oci::local::kDamagedDatabase);
  EXPECT_NE(status.detail.find("SHOP.sqlite"), std::string::npos) << status.detail;
  EXPECT_EQ(Query(*demo, "SELECT table_name FROM all_tables WHERE owner = 'SHOP'", rows).code,
            oci::local::kDamagedDatabase);
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM \"O'HARA\".LETTERS"), "0");  // the rest still works
  // The owner condition opens that one schema only, so the damaged one is not read.
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM all_tables WHERE owner = 'O''HARA'"), "1");
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            garbage);
}

TEST_F(SessionTest, DictionaryAnswersTheCatalogueStatements) {
  auto demo = Logon("DEMO");
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM all_users"), "4");
  Rows rows;
  ASSERT_TRUE(Query(*demo, "SELECT username FROM all_users ORDER BY username", rows).ok());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], "DEMO");
  EXPECT_EQ(rows[2][0], "O'HARA");

  EXPECT_EQ(One(*demo, "SELECT count(*) FROM all_tables WHERE owner = 'SHOP'"), "1");
  EXPECT_EQ(
      One(*demo, "SELECT table_name FROM all_tables WHERE owner = 'SHOP' ORDER BY table_name"),
      "PERSON");
  EXPECT_EQ(
      One(*demo, "SELECT table_name FROM all_tables WHERE owner = 'O''HARA' ORDER BY table_name"),
      "LETTERS");
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM all_tables WHERE owner = 'HR'"), "0");  // not granted
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM all_tables WHERE owner = 'shop'"), "0");
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM all_tables"), "2");
  EXPECT_EQ(One(*shop, "SELECT table_name FROM ALL_TABLES WHERE OWNER='SHOP'"), "PERSON");
  EXPECT_EQ(Exec(*demo, "DELETE FROM all_users").code, 1031);

  // The schemas granted whole, as Oracle 23ai's schema privileges are listed.
  ASSERT_TRUE(
      Query(*demo, "SELECT privilege, schema FROM session_schema_privs ORDER BY schema", rows)
          .ok());
  EXPECT_EQ(rows, (Rows{{"SELECT ANY TABLE", "O'HARA"}, {"SELECT ANY TABLE", "SHOP"}}));
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM session_schema_privs WHERE schema = 'HR'"), "0");
  EXPECT_EQ(One(*shop, "SELECT count(*) FROM SESSION_SCHEMA_PRIVS"), "0");
  EXPECT_EQ(Exec(*demo, "DELETE FROM session_schema_privs").code, 1031);
}

TEST_F(SessionTest, ThirtySchemasInOneSession) {
  constexpr int kSchemas = 30;
  for (int i = 0; i < kSchemas; ++i) {
    std::string user = "S" + std::to_string(i);
    AddUser(user);
    Grant("DEMO", user);
    auto owner = Logon(user);
    ASSERT_TRUE(Exec(*owner, "CREATE TABLE T (N NUMBER)").ok());
    ASSERT_TRUE(Exec(*owner, "INSERT INTO T (N) VALUES (" + std::to_string(i) + ")").ok());
    ASSERT_TRUE(owner->Logoff().ok());
  }
  auto demo = Logon("DEMO");
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kSchemas; ++i) {
      EXPECT_EQ(One(*demo, "SELECT N FROM S" + std::to_string(i) + ".T"), std::to_string(i));
    }
  }
  // Statements that stay open keep their schemas attached while others come and go.
  std::unique_ptr<oci::Statement> open;
  ASSERT_TRUE(demo->Prepare("SELECT N FROM S0.T", open).ok());
  for (int i = 1; i < kSchemas; ++i) One(*demo, "SELECT N FROM S" + std::to_string(i) + ".T");
  ASSERT_TRUE(open->Execute().ok());
  ASSERT_TRUE(open->Fetch().ok());
  EXPECT_EQ(std::string(open->Column(0).data, open->Column(0).size), "0");
  // The thirty schemas, SHOP.PERSON and O'HARA.LETTERS.
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM all_tables"), std::to_string(kSchemas + 2));
}

TEST_F(SessionTest, DescribeGivesOracleCodesAndSizesFromDeclaredTypes) {
  struct Case {
    const char* type;
    int code;
    int size;
  };
  const Case cases[] = {
      {"VARCHAR2(20)", 1, 20},
      {"VARCHAR2(30 CHAR)", 1, 30},
      {"NUMBER", 2, 22},
      {"NUMBER(10,2)", 2, 22},
      {"INTEGER", 2, 22},
      {"FLOAT", 2, 22},
      {"LONG", 8, 0},
      {"ROWID", 11, 6},
      {"DATE", 12, 7},
      {"CHAR(3)", 96, 3},
      {"CHAR", 96, 1},
      {"CLOB", 112, 4000},
      {"BLOB", 113, 4000},
      {"RAW(16)", 23, 16},
      {"TIMESTAMP", 180, 11},
      {"TIMESTAMP(6)", 180, 11},
      {"TIMESTAMP WITH TIME ZONE", 181, 13},
  };
  std::string create = "CREATE TABLE TYPES (";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    create += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].type;
  }
  ASSERT_TRUE(Exec(*shop, create + ")").ok());
  Rows rows;
  std::vector<oci::ColumnDescription> columns;
  ASSERT_TRUE(Query(*shop, "SELECT * FROM SHOP.TYPES", rows, &columns).ok());
  ASSERT_EQ(columns.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(columns[i].name, "C" + std::to_string(i));  // bare names fold upper
    EXPECT_EQ(columns[i].dbType, cases[i].code) << cases[i].type;
    EXPECT_EQ(columns[i].dbSize, cases[i].size) << cases[i].type;
  }
  EXPECT_EQ(columns[3].precision, 10);
  EXPECT_EQ(columns[3].scale, 2);

  ASSERT_TRUE(Query(*shop,
                    "SELECT ID,NAME,TO_CHAR(BORN,'J;SSSSS'),ROWIDTOCHAR(HOME),NOTE, count(*) "
                    "FROM SHOP.PERSON",
                    rows, &columns)
                  .ok());
  const char* names[] = {"ID",   "NAME",    "TO_CHAR(BORN,'J;SSSSS')", "ROWIDTOCHAR(HOME)",
                         "NOTE", "COUNT(*)"};
  const int codes[] = {2, 1, 1, 1, 1, 2};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(columns[i].name, names[i]);
    EXPECT_EQ(columns[i].dbType, codes[i]) << names[i];
  }

  // A quoted name keeps its blanks: the export names the column in its statements.
  ASSERT_TRUE(Exec(*shop, "CREATE TABLE SPACED (\"my col\" VARCHAR2(10))").ok());
  ASSERT_TRUE(Exec(*shop, "INSERT INTO SPACED VALUES ('kept')").ok());
  ASSERT_TRUE(Query(*shop, "SELECT \"my col\" FROM SPACED", rows, &columns).ok());
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0].name, "my col");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "kept");
}

TEST_F(SessionTest, TextKeepsItsBytesAndNumbersTheirOracleForm) {
  ASSERT_TRUE(Exec(*shop,
                   "CREATE TABLE V (ID NUMBER, C CHAR(5), L LONG, R ROWID, V VARCHAR2(300), "
                   "N NUMBER, D DATE)")
                  .ok());
  struct Case {
    const char* column;
    const char* literal;
    Value fetched;
  };
  const Case cases[] = {
      {"C", "'AB'", "AB   "},
      {"C", "'ABCDE'", "ABCDE"},
      {"L", "'00123'", "00123"},
      {"L", "'1e5'", "1e5"},
      {"L", "' 12 '", " 12 "},
      {"R", "'000000000000000012'", "000000000000000012"},
      {"V", "'trailing  '", "trailing  "},
      {"V", "''", std::nullopt},
      {"N", "0.5", ".5"},
      {"N", "-2.25", "-2.25"},
      {"N", "100.0", "100"},
      {"N", "'00123'", "123"},
      {"N", "-0.5", "-.5"},
      {"N", "12345678901234", "12345678901234"},
      {"D", "TO_DATE('2437361;29730','J;SSSSS')", "02-MAR-61"},
  };
  int id = 0;
  for (const Case& c : cases) {
    ++id;
    std::string insert = std::string("INSERT INTO V (ID,") + c.column + ") VALUES (" +
                         std::to_string(id) + "," + c.literal + ")";
    ASSERT_TRUE(Exec(*shop, insert).ok()) << insert;
    EXPECT_EQ(
        One(*shop, std::string("SELECT ") + c.column + " FROM V WHERE ID = " + std::to_string(id)),
        c.fetched)
        << c.column << " " << c.literal;
  }
}

TEST_F(SessionTest, TablesMadeOtherWaysKeepTextToo) {
  ASSERT_TRUE(Exec(*shop, "CREATE TABLE W (ID NUMBER)").ok());
  ASSERT_TRUE(Exec(*shop, "ALTER TABLE W ADD (L LONG)").ok());
  ASSERT_TRUE(Exec(*shop, "alter table w add r rowid not null default '000000000000000000'").ok());
  ASSERT_TRUE(Exec(*shop, "INSERT INTO W (ID,L,R) VALUES (1,'007','000000000000000012')").ok());
  ASSERT_TRUE(Exec(*shop, "CREATE TABLE W2 AS SELECT * FROM W").ok());
  Rows rows;
  std::vector<oci::ColumnDescription> columns;
  ASSERT_TRUE(Query(*shop, "SELECT L, R FROM W", rows, &columns).ok());
  EXPECT_EQ(rows, (Rows{{"007", "000000000000000012"}}));
  EXPECT_EQ(columns[0].dbType, 8);
  EXPECT_EQ(columns[1].dbType, 11);
  EXPECT_EQ(columns[1].nullOk, 0);
  ASSERT_TRUE(Query(*shop, "SELECT L, R FROM W2", rows).ok());
  EXPECT_EQ(rows, (Rows{{"007", "000000000000000012"}}));
}

TEST_F(SessionTest, EveryByteFrom1To255RoundTrips) {
  ASSERT_TRUE(Exec(*shop, "CREATE TABLE B (ID NUMBER, V VARCHAR2(300), L LONG)").ok());
  std::string expected;
  std::string value;
  for (int n = 1; n <= 255; ++n) {
    expected += static_cast<char>(n);
    value += (n > 1 ? "||CHR(" : "CHR(") + std::to_string(n) + ")";
  }
  ASSERT_TRUE(Exec(*shop, "INSERT INTO B (ID,V,L) VALUES (1," + value + "," + value + ")").ok());
  Rows rows;
  ASSERT_TRUE(Query(*shop, "SELECT V, L FROM B", rows).ok());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], expected);
  EXPECT_EQ(rows[0][1], expected);
}

TEST_F(SessionTest, OracleFunctionsAndDateFormats) {
  struct Case {
    const char* expression;
    Value result;
  };
  const Case cases[] = {
      {"TO_CHAR(TO_DATE('2437361;29730','J;SSSSS'),'J;SSSSS')", "2437361;29730"},
      {"TO_CHAR(TO_DATE('1998-07-03 09:05:07','YYYY-MM-DD HH24:MI:SS'),'Dy Mon DD HH24:MI:SS "
       "YYYY')",
       "Fri Jul 03 09:05:07 1998"},
      {"TO_CHAR(TO_DATE('1582-10-04','YYYY-MM-DD'),'J')", "2299160"},
      {"TO_CHAR(TO_DATE('15-10-1582','DD-MM-YYYY'),'J')", "2299161"},
      {"TO_CHAR(TO_DATE('-4712-01-01','SYYYY-MM-DD'),'SYYYY-MM-DD J')", "-4712-01-01 0000001"},
      {"TO_CHAR(1234.5,'9,999.99')", " 1,234.50"},
      {"TO_CHAR(-5,'999')", "  -5"},
      {"TO_CHAR(0.5)", ".5"},
      {"TO_CHAR(3,'FM0009')", "0003"},
      {"TO_NUMBER('0012.50')", "12.5"},
      {"CHR(65)||CHR(321)", "AA"},
      {"NVL(NULL,'x')", "x"},
      {"NVL('','x')", "x"},
      {"'a'||''||'b'", "ab"},
      {"DECODE(2,1,'one',2,'two','many')", "two"},
      {"ROWIDTOCHAR(CHARTOROWID('0000000F.0000.0002'))", "0000000F.0000.0002"},
      {"ROWIDTOCHAR('09afAF0a.bcde.0f9A')", "09afAF0a.bcde.0f9A"},
      {"hex(TO_CHAR(TO_DATE('2000-01-01','YYYY-MM-DD'),'YYYY\"'||CHR(0)||'\"MM'))",
       "32303030003031"},
      {"length(TO_CHAR(SYSDATE,'YYYY-MM-DD HH24:MI:SS'))", "19"},
      {"TO_CHAR(TO_DATE('2000-01-01','YYYY-MM-DD') + 31,'YYYY-MM-DD')", "2000-02-01"},
      {"TO_CHAR(TO_DATE('1582-10-04','YYYY-MM-DD') + 1,'YYYY-MM-DD')", "1582-10-15"},
      {"TO_CHAR(TO_DATE('2000-01-01','YYYY-MM-DD') - 0.5,'YYYY-MM-DD HH24:MI')",
       "1999-12-31 12:00"},
      {"TO_DATE('2000-03-01','YYYY-MM-DD') - TO_DATE('2000-02-01','YYYY-MM-DD')", "29"},
      {"TO_CHAR(1.5 + 2 * 3)", "7.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(One(*shop, std::string("SELECT ") + c.expression + " FROM DUAL"), c.result)
        << c.expression;
  }
  struct Error {
    const char* expression;
    int code;
  };
  const Error errors[] = {
      {"TO_CHAR(TO_DATE('2000-01-01','YYYY-MM-DD'),'YYYY-QQQ-XX')", 1821},
      {"TO_DATE('2000-13-01','YYYY-MM-DD')", 1843},
      {"TO_DATE('1582-10-10','YYYY-MM-DD')", 1839},
      {"TO_NUMBER('12a')", 1722},
      {"CHARTOROWID('not a rowid')", 1410},
      {"ROWIDTOCHAR('0000000G.0000.0002')", 1410},
      {"ROWIDTOCHAR('0000000F.0000.000:')", 1410},
  };
  for (const Error& e : errors) {
    Rows rows;
    oci::Status status = Query(*shop, std::string("SELECT ") + e.expression + " FROM DUAL", rows);
    EXPECT_EQ(status.code, e.code) << e.expression << ": " << status.detail;
  }
}

TEST_F(SessionTest, DeleteWithoutFromAndTransactions) {
  ASSERT_TRUE(Exec(*shop, "DELETE SHOP.PERSON").ok());
  EXPECT_EQ(One(*shop, "SELECT count(*) FROM PERSON"), "0");
  ASSERT_TRUE(Exec(*shop, "ROLLBACK").ok());
  EXPECT_EQ(One(*shop, "SELECT count(*) FROM PERSON"), "1");

  // A definition commits what came before it, as in Oracle.
  ASSERT_TRUE(Exec(*shop, "INSERT INTO PERSON (ID) VALUES (2)").ok());
  ASSERT_TRUE(Exec(*shop, "CREATE TABLE AFTER_INSERT (N NUMBER)").ok());
  ASSERT_TRUE(Exec(*shop, "ROLLBACK").ok());
  EXPECT_EQ(One(*shop, "SELECT count(*) FROM PERSON"), "2");
  ASSERT_TRUE(Exec(*shop, "DELETE PERSON WHERE ID = 2").ok());
  ASSERT_TRUE(Exec(*shop, "COMMIT").ok());

  ASSERT_TRUE(Exec(*shop, "WITH N(I) AS (SELECT 5) INSERT INTO PERSON (ID) SELECT I FROM N").ok());
  ASSERT_TRUE(Exec(*shop, "ROLLBACK").ok());
  EXPECT_EQ(One(*shop, "SELECT count(*) FROM PERSON"), "1");

  ASSERT_TRUE(Exec(*shop, "DELETE PERSON").ok());
  auto other = Logon("SHOP");
  EXPECT_EQ(One(*other, "SELECT count(*) FROM PERSON"), "1");  // not committed yet
  shop.reset();                                                // ended without log off
  EXPECT_EQ(One(*other, "SELECT count(*) FROM PERSON"), "1");

  shop = Logon("SHOP");
  ASSERT_TRUE(Exec(*shop, "DELETE PERSON").ok());
  ASSERT_TRUE(shop->Logoff().ok());  // a normal log off commits
  EXPECT_EQ(One(*other, "SELECT count(*) FROM PERSON"), "0");
  std::unique_ptr<oci::Statement> statement;
  EXPECT_EQ(shop->Prepare("SELECT 1 FROM DUAL", statement).code, 3114);
}

// The statement of many rows that scripts for Oracle use; only the form that names one table
// and its columns in every INTO is taken.
TEST_F(SessionTest, InsertAllOfOneTableAddsEveryRow) {
  ASSERT_TRUE(Exec(*shop,
                   "INSERT ALL\r\nINTO SHOP.PERSON (ID,NAME) VALUES (2,'a'||CHR(10)||'b')\r\n"
                   "INTO SHOP.PERSON (ID,NAME) VALUES (3,'')\r\nSELECT 1 FROM DUAL")
                  .ok());
  EXPECT_EQ(One(*shop, "SELECT count(*) FROM PERSON WHERE NAME IS NULL AND ID = 3"), "1");
  EXPECT_EQ(One(*shop, "SELECT NAME FROM PERSON WHERE ID = 2"), "a\nb");
  struct Case {
    const char* name;
    const char* sql;
    int code;
  };
  const Case refused[] = {
      {"other columns",
       "INSERT ALL INTO PERSON (ID) VALUES (4) INTO PERSON (NAME) VALUES ('x')"
       " SELECT 1 FROM DUAL",
       933},
      {"other table",
       "INSERT ALL INTO PERSON (ID) VALUES (4) INTO AFTER (ID) VALUES (5)"
       " SELECT 1 FROM DUAL",
       933},
      {"a query of rows", "INSERT ALL INTO PERSON (ID) VALUES (4) SELECT ID FROM PERSON", 933},
      {"a schema it may not see", "INSERT ALL INTO HR.EMP (ID) VALUES (4) SELECT 1 FROM DUAL", 942},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(Exec(*shop, c.sql).code, c.code) << c.name;
  }
  EXPECT_EQ(One(*shop, "SELECT count(*) FROM PERSON"), "3");
}

}  // namespace
}  // namespace local_test
