// What a run that reads with several sessions needs of the PostgreSQL driver: one snapshot
// for all its sessions, and block ranges of a table that read back as one plain select.
#include "oci/pg/pg_driver.h"

#include "pg_test_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace oci {
namespace {

using pgtest::TestServer;

void Admin(const std::string& sql) {
  const pgtest::Server& server = TestServer();
  std::string output;
  ASSERT_EQ(pgtest::Psql(server, server.adminUser, server.adminPassword, sql, &output), 0)
      << output;
}

// A role and a schema of these tests' own, so that the other tests' catalogue stays theirs;
// made by whichever test comes first.
void MakeRoleAndSchema() {
  Admin(
      "DO $$ BEGIN CREATE ROLE morlin_parallel LOGIN PASSWORD 'parallel-secret';"
      " EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$;"
      "DO $$ BEGIN CREATE SCHEMA par;"
      " EXCEPTION WHEN duplicate_schema OR unique_violation THEN NULL; END $$;"
      "GRANT USAGE ON SCHEMA par TO morlin_parallel");
}

std::unique_ptr<Session> Reader() {
  std::unique_ptr<Session> session;
  Status status =
      PgLogon({"postgres", TestServer().Conninfo()}, "morlin_parallel", "parallel-secret", session);
  EXPECT_TRUE(status.ok()) << status.code << " " << status.detail;
  return session;
}

// The first column of every row; the error code in *code when given, else it must be none.
std::vector<std::string> Column(Session& session, const std::string& sql, int* code = nullptr) {
  std::vector<std::string> values;
  std::unique_ptr<Statement> statement;
  Status status = session.Prepare(sql, statement);
  if (status.ok()) status = statement->Execute();
  while (status.ok() && (status = statement->Fetch()).ok()) {
    Field field = statement->Column(0);
    values.emplace_back(field.isNull ? "<null>" : std::string(field.data, field.size));
  }
  if (code) *code = status.code == kOraNoDataFound ? 0 : status.code;
  if (!code) {
    EXPECT_EQ(status.code, kOraNoDataFound) << sql << ": " << status.detail;
  }
  return values;
}

class PgSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeRoleAndSchema();
    Admin(
        "DROP TABLE IF EXISTS par.snap_a, par.snap_b;"
        "CREATE TABLE par.snap_a(amount int); CREATE TABLE par.snap_b(amount int);"
        "INSERT INTO par.snap_a VALUES (100); INSERT INTO par.snap_b VALUES (0);"
        "GRANT SELECT ON par.snap_a, par.snap_b TO morlin_parallel");
  }
  void TearDown() override { Admin("DROP TABLE IF EXISTS par.snap_a, par.snap_b"); }

  static std::string Amounts(Session& session) {
    std::string a = Column(session, "SELECT amount FROM par.snap_a").at(0);
    std::string b = Column(session, "SELECT amount FROM par.snap_b").at(0);
    return a + "/" + b;
  }
};

// A writer commits after the snapshot: the run's session, its forks, made before and after
// the write, and a fork after a failed statement (which ends its transaction) read the
// moment of the snapshot; a session outside the run, and its forks, read the change.
TEST_F(PgSnapshotTest, EverySessionOfTheRunReadsTheOneMoment) {
  auto run = Reader();
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->BeginSnapshot().ok());
  std::unique_ptr<Session> early;
  ASSERT_TRUE(run->Fork(early).ok());
  Admin("UPDATE par.snap_a SET amount = 60; UPDATE par.snap_b SET amount = 40");
  std::unique_ptr<Session> late;
  Status forked = run->Fork(late);
  ASSERT_TRUE(forked.ok()) << forked.detail;

  EXPECT_EQ(Amounts(*run), "100/0");
  EXPECT_EQ(Amounts(*early), "100/0");
  EXPECT_EQ(Amounts(*late), "100/0");
  int code = 0;
  Column(*late, "SELECT amount FROM par.no_such_table", &code);
  EXPECT_EQ(code, kOraNoSuchTable);
  EXPECT_EQ(Amounts(*late), "100/0");
  Column(*run, "SELECT 1/0", &code);
  EXPECT_NE(code, 0);
  EXPECT_EQ(Amounts(*run), "100/0");

  // Without a snapshot, a session and its forks read what is committed.
  auto outside = Reader();
  std::unique_ptr<Session> outsideWorker;
  ASSERT_TRUE(outside->Fork(outsideWorker).ok());
  EXPECT_EQ(Amounts(*outside), "60/40");
  EXPECT_EQ(Amounts(*outsideWorker), "60/40");

  // The run's end ends its snapshot; the forks stand alone after it.
  EXPECT_TRUE(run->Logoff().ok());
  EXPECT_EQ(Amounts(*early), "100/0");
}

// Rows in the order of a plain select of the whole table, under condition when given.
std::vector<std::string> Ids(Session& session, const std::string& condition) {
  std::string sql = "SELECT id FROM par.ranged";
  if (!condition.empty()) sql += " WHERE " + condition;
  return Column(session, sql);
}

TEST(PgRangesTest, BlockRangesReadBackAsOnePlainSelect) {
  MakeRoleAndSchema();
  // Updates and deletes scatter the rows over the blocks, out of their id order.
  Admin(
      "DROP TABLE IF EXISTS par.ranged;"
      "CREATE TABLE par.ranged(id int, filler text) WITH (fillfactor = 50);"
      "INSERT INTO par.ranged SELECT i, repeat('x', 200) FROM generate_series(1, 5000) i;"
      "DELETE FROM par.ranged WHERE id % 7 = 0;"
      "UPDATE par.ranged SET filler = filler || 'y' WHERE id % 5 = 0;"
      "GRANT SELECT ON par.ranged TO morlin_parallel;"
      "DROP VIEW IF EXISTS par.ranged_view; CREATE VIEW par.ranged_view AS SELECT 1 AS id;"
      "GRANT SELECT ON par.ranged_view TO morlin_parallel");
  auto session = Reader();
  std::vector<std::string> whole = Ids(*session, "");
  ASSERT_EQ(whole.size(), 5000u - 5000u / 7);
  for (int pieces : {1, 2, 3, 8, 100000}) {
    SCOPED_TRACE(pieces);
    std::vector<std::string> conditions;
    Status status = session->Ranges("par.ranged", pieces, conditions);
    ASSERT_TRUE(status.ok()) << status.detail;
    ASSERT_LE(conditions.size(), static_cast<std::size_t>(pieces));
    if (pieces > 1) {
      EXPECT_GT(conditions.size(), 1u);
    }
    std::vector<std::string> joined;
    for (const std::string& condition : conditions) {
      std::vector<std::string> part = Ids(*session, condition);
      joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, whole);
    // A user's condition beside the range keeps the order too.
    std::vector<std::string> filtered;
    for (const std::string& condition : conditions) {
      std::string both = "id > 1000";
      if (!condition.empty()) both = "(" + both + ") AND " + condition;
      std::vector<std::string> part = Ids(*session, both);
      filtered.insert(filtered.end(), part.begin(), part.end());
    }
    EXPECT_EQ(filtered, Ids(*session, "id > 1000"));
  }

  std::vector<std::string> conditions;
  ASSERT_TRUE(session->Ranges("par.ranged_view", 4, conditions).ok());
  EXPECT_EQ(conditions, std::vector<std::string>{""});
  Status missing = session->Ranges("par.no_such_table", 4, conditions);
  EXPECT_EQ(missing.code, kOraNoSuchTable);
  Admin("DROP VIEW par.ranged_view; DROP TABLE par.ranged");
}

}  // namespace
}  // namespace oci
