// What a run that reads with several sessions needs of the local database: one committed
// state for all its sessions, and rowid ranges of a table that read back as one select.
#include "local_fixture.h"

#include "oci/codes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace local_test {
namespace {

using oci::Session;
using oci::Status;

class LocalParallel : public LocalDatabase {
 protected:
  // The stock shell on a schema's file, failing at once where a lock is held; its exit status.
  int Shell(const std::string& schema, const std::string& sql) {
    std::string command = "sqlite3 -bail -cmd '.timeout 0' '" + folder + "/" + schema +
                          ".sqlite' \"" + sql + "\" >/dev/null 2>&1";
    return std::system(command.c_str());
  }

  static std::string Amounts(Session& session) {
    return One(session, "SELECT AMOUNT FROM ACCT_A").value_or("<null>") + "/" +
           One(session, "SELECT AMOUNT FROM BOB.ACCT_B").value_or("<null>");
  }

  static std::vector<std::string> Ids(Session& session, const std::string& table,
                                      const std::string& condition) {
    std::string sql = "SELECT ID FROM " + table;
    if (!condition.empty()) sql += " WHERE " + condition;
    Rows rows;
    Status status = Query(session, sql, rows);
    EXPECT_TRUE(status.ok()) << sql << ": " << status.detail;
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row[0].value_or("<null>"));
    return ids;
  }
};

// A writer moves an amount between two schemas in one transaction while a run holds its
// snapshot: it cannot commit, and every session of the run, forked before or after, reads
// the state of the snapshot. Once the run has logged off, the writer commits.
TEST_F(LocalParallel, ASnapshotKeepsEverySessionOfTheRunAtOneState) {
  AddUser("ALICE");
  AddUser("BOB");
  Grant("ALICE", "BOB");
  ASSERT_EQ(Shell("ALICE", "CREATE TABLE ACCT_A(AMOUNT INTEGER); INSERT INTO ACCT_A VALUES(100)"),
            0);
  ASSERT_EQ(Shell("BOB", "CREATE TABLE ACCT_B(AMOUNT INTEGER); INSERT INTO ACCT_B VALUES(0)"), 0);
  const std::string move = "ATTACH '" + folder +
                           "/BOB.sqlite' AS bob; BEGIN; UPDATE ACCT_A SET AMOUNT = AMOUNT - 40;"
                           " UPDATE bob.ACCT_B SET AMOUNT = AMOUNT + 40; COMMIT";

  auto run = Logon("ALICE");
  ASSERT_TRUE(run);
  Status begun = run->BeginSnapshot();
  ASSERT_TRUE(begun.ok()) << begun.detail;
  std::unique_ptr<Session> early;
  ASSERT_TRUE(run->Fork(early).ok());
  EXPECT_EQ(Amounts(*run), "100/0");
  EXPECT_NE(Shell("ALICE", move), 0);
  std::unique_ptr<Session> late;
  ASSERT_TRUE(run->Fork(late).ok());
  EXPECT_EQ(Amounts(*early), "100/0");
  EXPECT_EQ(Amounts(*late), "100/0");
  EXPECT_EQ(Amounts(*run), "100/0");

  ASSERT_TRUE(run->Logoff().ok());
  EXPECT_EQ(Shell("ALICE", move), 0);
  EXPECT_EQ(Amounts(*late), "60/40");
}

// In WAL mode a reader holds no writer back: the run is told, rather than promised a state.
TEST_F(LocalParallel, ASchemaInWalModeHasNoSnapshot) {
  AddUser("ALICE");
  ASSERT_EQ(Shell("ALICE", "PRAGMA journal_mode=WAL"), 0);
  auto run = Logon("ALICE");
  Status begun = run->BeginSnapshot();
  EXPECT_EQ(begun.code, oci::kOraUnimplemented);
  EXPECT_NE(begun.detail.find("WAL"), std::string::npos) << begun.detail;
  EXPECT_EQ(One(*run, "SELECT count(*) FROM all_tables"), "0");
}

TEST_F(LocalParallel, RowidRangesReadBackAsOnePlainSelect) {
  AddUser("ALICE");
  AddUser("BOB");
  Grant("ALICE", "BOB");
  // Rowids below zero, with gaps, and one near the top of their range.
  ASSERT_EQ(Shell("BOB",
                  "CREATE TABLE SPARSE(ID INTEGER);"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                  " INSERT INTO SPARSE(rowid, ID) SELECT i * 3 - 1500, i FROM n;"
                  "DELETE FROM SPARSE WHERE ID % 7 = 0;"
                  "INSERT INTO SPARSE(rowid, ID) VALUES (9223372036854775807, 0);"
                  "CREATE TABLE NOROWID(ID INTEGER PRIMARY KEY) WITHOUT ROWID;"
                  "CREATE VIEW SPARSE_VIEW AS SELECT ID FROM SPARSE;"
                  "CREATE TABLE EMPTY(ID INTEGER)"),
            0);
  auto session = Logon("ALICE");
  std::vector<std::string> whole = Ids(*session, "BOB.SPARSE", "");
  ASSERT_EQ(whole.size(), 3000u - 3000u / 7 + 1);
  for (int pieces : {1, 2, 3, 8, 64}) {
    SCOPED_TRACE(pieces);
    std::vector<std::string> conditions;
    Status status = session->Ranges("BOB.SPARSE", pieces, conditions);
    ASSERT_TRUE(status.ok()) << status.detail;
    ASSERT_LE(conditions.size(), static_cast<std::size_t>(pieces));
    if (pieces > 1) {
      EXPECT_GT(conditions.size(), 1u);
    }
    std::vector<std::string> joined;
    for (const std::string& condition : conditions) {
      std::string both = "ID > 10";
      if (!condition.empty()) both += " AND " + condition;
      std::vector<std::string> part = Ids(*session, "BOB.SPARSE", both);
      joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, Ids(*session, "BOB.SPARSE", "ID > 10"));
  }

  for (const char* table : {"BOB.NOROWID", "BOB.SPARSE_VIEW", "BOB.EMPTY"}) {
    std::vector<std::string> conditions;
    Status status = session->Ranges(table, 4, conditions);
    EXPECT_TRUE(status.ok()) << table << ": " << status.detail;
    EXPECT_EQ(conditions, std::vector<std::string>{""}) << table;
  }
  std::vector<std::string> conditions;
  EXPECT_EQ(session->Ranges("BOB.MISSING", 4, conditions).code, oci::kOraNoSuchTable);
}

}  // namespace
}  // namespace local_test
