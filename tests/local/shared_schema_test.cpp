// Schemas that one user owns and others read: what the owner stores reads the same in every
// session, names resolve as the server resolves them, and one user's crash or lock gives the
// others a clear answer.
#include "tests/local/local_fixture.h"

namespace local_test {
namespace {

class SharedSchemaTest : public LocalDatabase {
 protected:
  void SetUp() override {
    LocalDatabase::SetUp();
    for (const char* user : {"A", "B", "C"}) AddUser(user);
    Grant("A", "B");
    auto a = Logon("A");
    ASSERT_TRUE(Exec(*a, "CREATE TABLE Q (ID NUMBER)").ok());
    ASSERT_TRUE(Exec(*a, "INSERT INTO Q (ID) VALUES (1)").ok());
    ASSERT_TRUE(a->Logoff().ok());
    auto b = Logon("B");
    for (const char* sql : {"CREATE TABLE T2 (ID NUMBER, NAME VARCHAR2(10))",
                            "INSERT INTO B.T2 (ID, NAME) VALUES (1, 'one')",
                            "INSERT INTO T2 (ID, NAME) VALUES (2, 'two')",
                            "CREATE TABLE Q (ID NUMBER)", "INSERT INTO Q (ID) VALUES (99)"}) {
      ASSERT_TRUE(Exec(*b, sql).ok()) << sql;
    }
    ASSERT_TRUE(b->Logoff().ok());
  }

  void RunAs(const std::string& user, std::initializer_list<const char*> statements) {
    auto session = Logon(user);
    for (const char* sql : statements) {
      oci::Status status = Exec(*session, sql);
      ASSERT_TRUE(status.ok()) << sql << ": " << status.code << " " << status.detail;
    }
    ASSERT_TRUE(session->Logoff().ok());
  }
};

TEST_F(SharedSchemaTest, ObjectsStoredWithSqlTextReadTheSameForOwnerAndGrantee) {
  RunAs("B", {"CREATE VIEW V AS SELECT * FROM B.T2",
              "CREATE VIEW B.W (N) AS SELECT B.T2.NAME FROM B.T2 WHERE B.T2.ID > 1",
              "CREATE UNIQUE INDEX B.T2_ID ON B.T2 (ID)",
              "CREATE TABLE KIDS (ID NUMBER REFERENCES B.T2 (ID), N NUMBER DEFAULT 7 "
              "CHECK (N > 0), TWICE NUMBER GENERATED ALWAYS AS (NVL(N, 0) * 2))",
              "INSERT INTO KIDS (ID) VALUES (1)"});
  auto b = Logon("B");
  auto a = Logon("A");
  for (oci::Session* session : {b.get(), a.get()}) {
    EXPECT_EQ(One(*session, "SELECT count(*) FROM B.V"), "2");
    EXPECT_EQ(One(*session, "SELECT N FROM B.W"), "two");
    EXPECT_EQ(One(*session, "SELECT NAME FROM B.T2 WHERE ID = 2"), "two");
    EXPECT_EQ(One(*session, "SELECT TWICE FROM B.KIDS"), "14");
    EXPECT_EQ(One(*session, "SELECT count(*) FROM all_tables WHERE owner = 'B'"), "3");
  }
  EXPECT_EQ(One(*b, "SELECT count(*) FROM V"), "2");
  // A view over a schema the owner only reads could not read back in the owner's grantees.
  Grant("B", "C");
  RunAs("C", {"CREATE TABLE CT (ID NUMBER)"});
  auto b2 = Logon("B");
  EXPECT_NE(Exec(*b2, "CREATE VIEW CV AS SELECT * FROM C.CT").code, 0);
  EXPECT_EQ(One(*a, "SELECT count(*) FROM B.T2"), "2");
}

TEST_F(SharedSchemaTest, DictionaryAndOwnSchemaComeBeforeAttachedNames) {
  RunAs("B", {"CREATE TABLE ALL_TABLES (OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128))",
              "INSERT INTO ALL_TABLES (OWNER, TABLE_NAME) VALUES ('A', 'FORGED')",
              "CREATE TABLE ALL_USERS (USERNAME VARCHAR2(128))", "CREATE TABLE ONLY_B (X NUMBER)",
              "CREATE TABLE DUAL (DUMMY VARCHAR2(1))"});
  auto a = Logon("A");
  EXPECT_EQ(One(*a, "SELECT count(*) FROM B.ALL_TABLES"), "1");  // attaches B
  EXPECT_EQ(One(*a, "SELECT table_name FROM all_tables WHERE owner = 'A'"), "Q");
  EXPECT_EQ(One(*a, "SELECT count(*) FROM all_tables WHERE owner = 'B'"), "6");
  EXPECT_EQ(One(*a, "SELECT count(*) FROM ALL_USERS"), "3");
  EXPECT_EQ(One(*a, "SELECT DUMMY FROM DUAL"), "X");
  EXPECT_EQ(One(*a, "SELECT ID FROM Q"), "1");
  EXPECT_EQ(One(*a, "SELECT count(*) FROM ONLY_B").value_or("").substr(0, 10), "<error 942");
  auto b = Logon("B");
  EXPECT_EQ(One(*b, "SELECT count(*) FROM all_tables WHERE table_name = 'FORGED'"), "0");
  EXPECT_EQ(One(*b, "SELECT OWNER FROM B.ALL_TABLES"), "A");  // its own table, by its name
}

TEST_F(SharedSchemaTest, AliasesAndCteNamesAreNotSchemas) {
  RunAs("C", {"CREATE TABLE Q (ID NUMBER)"});
  struct Case {
    const char* name;
    const char* user;
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      {"alias is the session's user", "A", "SELECT A.ID FROM Q A", "1"},
      {"alias is a granted user", "A", "SELECT B.ID FROM Q B WHERE B.ID = 1", "1"},
      {"alias is an ungranted user", "A", "SELECT C.ID FROM Q C", "1"},
      {"alias named by another user", "C", "SELECT count(A.ID) FROM Q A", "0"},
      {"alias star", "A", "SELECT A.* FROM Q A", "1"},
      {"join of aliases", "A", "SELECT A.ID FROM A.Q B JOIN B.T2 A ON B.ID = A.ID", "1"},
      {"list of aliases", "A", "SELECT count(*) FROM B.T2 A, Q B WHERE A.ID = B.ID", "1"},
      {"CTE named like a user", "A", "WITH B AS (SELECT ID FROM Q) SELECT B.ID FROM B", "1"},
      {"CTE named like a granted table", "A",
       "WITH T2 AS (SELECT 5 ID FROM DUAL) SELECT ID FROM T2", "5"},
      {"three parts name a schema", "A", "SELECT B.T2.NAME FROM B.T2 WHERE B.T2.ID = 2", "two"},
      {"own schema in three parts", "A", "SELECT A.Q.ID FROM A.Q", "1"},
      {"subquery with an alias", "A",
       "SELECT ID FROM Q WHERE ID IN (SELECT B.ID FROM B.T2 B WHERE B.ID < 2)", "1"},
      {"not a user", "A", "SELECT * FROM NOBODY.Q", "<error 942: NOBODY.Q>"},
      {"attachment name", "A", "SELECT ID FROM \"ora$B\".Q", "<error 942: ora$B.Q>"},
      {"ungranted schema", "A", "SELECT ID FROM C.Q", "<error 942: C.Q>"},
  };
  for (const Case& c : cases) {
    auto session = Logon(c.user);
    if (std::string(c.name) == "attachment name") One(*session, "SELECT ID FROM B.Q");
    EXPECT_EQ(One(*session, c.sql), c.expected) << c.name << ": " << c.sql;
  }
}

}  // namespace
}  // namespace local_test
