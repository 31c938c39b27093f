// What a run that reads with several sessions needs of the PostgreSQL driver: one snapshot
// for all its sessions, and block ranges of a table that read back as one plain select.
#include "oci/pg/pg_driver.h"

#include "db/db.h"
#include "export/export_options.h"
#include "export/table_export.h"
#include "oci/drivers.h"
#include "pg_test_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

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
// made by whichever test comes first. The tests run at once in processes of their own, and two
// grants on one schema at once fail ("tuple concurrently updated"): the lock takes them in turn.
void MakeRoleAndSchema() {
  Admin(
      "BEGIN; SELECT pg_advisory_xact_lock(hashtext('morlin_parallel'));"
      "DO $$ BEGIN CREATE ROLE morlin_parallel LOGIN PASSWORD 'parallel-secret';"
      " EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$;"
      "DO $$ BEGIN CREATE SCHEMA par;"
      " EXCEPTION WHEN duplicate_schema OR unique_violation THEN NULL; END $$;"
      "GRANT USAGE ON SCHEMA par TO morlin_parallel; COMMIT");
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
  // Updates and deletes scatter the rows over the blocks, out of their id order; the
  // fillfactor spreads them over blocks enough to be worth reading in ranges.
  Admin(
      "DROP TABLE IF EXISTS par.ranged;"
      "CREATE TABLE par.ranged(id int, filler text) WITH (fillfactor = 10);"
      "INSERT INTO par.ranged SELECT i, repeat('x', 200) FROM generate_series(1, 5000) i;"
      "DELETE FROM par.ranged WHERE id % 7 = 0;"
      "UPDATE par.ranged SET filler = filler || 'y' WHERE id % 5 = 0;"
      "GRANT SELECT ON par.ranged TO morlin_parallel;"
      "DROP VIEW IF EXISTS par.ranged_view; CREATE VIEW par.ranged_view AS SELECT 1 AS id;"
      "DROP TABLE IF EXISTS par.ranged_small;"
      "CREATE TABLE par.ranged_small AS SELECT g AS id FROM generate_series(1, 20000) g;"
      "GRANT SELECT ON par.ranged_view, par.ranged_small TO morlin_parallel");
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

  // A view, and a table of a few blocks, which one session reads before more could log on.
  for (const char* table : {"par.ranged_view", "par.ranged_small"}) {
    std::vector<std::string> conditions;
    ASSERT_TRUE(session->Ranges(table, 4, conditions).ok()) << table;
    EXPECT_EQ(conditions, std::vector<std::string>{""}) << table;
  }
  std::vector<std::string> conditions;
  Status missing = session->Ranges("par.no_such_table", 4, conditions);
  EXPECT_EQ(missing.code, kOraNoSuchTable);
  Admin("DROP VIEW par.ranged_view; DROP TABLE par.ranged, par.ranged_small");
}

}  // namespace
}  // namespace oci

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The engine on the tests' server, with the messages it shows recorded.
class PgParallelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    oci::RegisterBuiltinDrivers();
    // The same export timestamp in every file of the test.
    ::setenv("SOURCE_DATE_EPOCH", "899456707", 1);
    folder = fs::temp_directory_path() /
             ("morlin-pg-parallel-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    oci::MakeRoleAndSchema();
    DbSetMessageFunction([this](const std::string& text) { messages.push_back(text); });
  }
  void TearDown() override {
    DbLogoff();
    DbSetMessageFunction(nullptr);
    fs::remove_all(folder);
  }

  void Logon(const char* user, const char* password) {
    ASSERT_TRUE(DbLogon(user, password, ConninfoHost().c_str())) << AllMessages();
  }
  // The server as a hosts-file alias, since a conninfo is no host string.
  std::string ConninfoHost() {
    std::ofstream(folder / "hosts")
        << "[pgtest]\ndriver=postgres\nconninfo=" << pgtest::TestServer().Conninfo() << "\n";
    ::setenv("MORLIN_HOSTS", (folder / "hosts").c_str(), 1);
    return "pgtest";
  }

  // Runs the tables with jobs into folder/name; the run.
  ExportRun Run(const std::string& name, int jobs, std::vector<std::string> tables,
                ExportOptions options = {}) {
    options.outputFolder = (folder / name).string();
    fs::create_directories(options.outputFolder);
    options.jobs = jobs;
    ExportJob job = MakeExportJob(options);
    job.tableNames = std::move(tables);
    return ExportTables(job, nullptr, {});
  }

  std::string AllMessages() const {
    std::string all;
    for (const std::string& message : messages) all += message + "\n";
    return all;
  }

  fs::path folder;
  std::vector<std::string> messages;
};

TEST_F(PgParallelRun, SeveralJobsWriteTheFilesOfOneByteForByte) {
  Logon(pgtest::kReader, pgtest::kReaderPassword);
  const std::vector<std::string> tables = {"shop.person", "shop.texts", "shop.many", "hr.emp",
                                           "shop.others"};
  for (OutputFormat format : {OutputFormat::Sql, OutputFormat::Csv}) {
    for (const char* where : {"", "id % 3 <> 1"}) {
      ExportOptions options = DefaultOptions(format);
      options.whereClause = where;
      std::string name = std::to_string(static_cast<int>(format)) + (*where ? "w" : "");
      ExportRun one = Run(name + "-1", 1, tables, options);
      ExportRun many = Run(name + "-8", 8, tables, options);
      ASSERT_EQ(one.failed, 0) << AllMessages();
      ASSERT_EQ(many.failed, 0) << AllMessages();
      ASSERT_EQ(many.tables.size(), tables.size());
      for (std::size_t i = 0; i < tables.size(); ++i) {
        EXPECT_EQ(many.tables[i].rows, one.tables[i].rows) << tables[i];
        std::string file = fs::path(one.tables[i].path).filename().string();
        EXPECT_EQ(ReadFile(folder / (name + "-8") / file), ReadFile(one.tables[i].path)) << file;
      }
    }
  }
  EXPECT_TRUE(messages.empty()) << AllMessages();
}

// A table large enough to be read in block ranges by several sessions at once, its rows
// scattered over the blocks by updates and deletes: the file of one select, byte for byte.
TEST_F(PgParallelRun, ALargeTableReadInRangesWritesTheFileOfOneSelect) {
  oci::Admin(
      "DROP TABLE IF EXISTS par.big;"
      "CREATE TABLE par.big AS SELECT g AS id, 'row ' || g AS label, g * 0.5 AS half"
      " FROM generate_series(1, 200000) g;"
      "DELETE FROM par.big WHERE id % 11 = 0; UPDATE par.big SET label = label || '!'"
      " WHERE id % 13 = 0; GRANT SELECT ON par.big TO morlin_parallel");
  Logon("morlin_parallel", "parallel-secret");
  for (OutputFormat format : {OutputFormat::Sql, OutputFormat::Csv}) {
    for (const char* where : {"", "id % 3 <> 1 -- a comment"}) {
      ExportOptions options = DefaultOptions(format);
      options.whereClause = where;
      std::string name = std::to_string(static_cast<int>(format)) + (*where ? "w" : "");
      ExportRun one = Run(name + "-1", 1, {"par.big"}, options);
      ExportRun many = Run(name + "-8", 8, {"par.big"}, options);
      ASSERT_EQ(one.failed + many.failed, 0) << AllMessages();
      EXPECT_EQ(many.tables[0].rows, one.tables[0].rows);
      EXPECT_TRUE(ReadFile(many.tables[0].path) == ReadFile(one.tables[0].path)) << name;
      EXPECT_EQ(
          std::distance(fs::directory_iterator(folder / (name + "-8")), fs::directory_iterator()),
          1)
          << "the file alone, no part left";
    }
  }
  oci::Admin("DROP TABLE par.big");
}

// Sum of the second field of every line of a CSV file but its first.
long long SumOfSecondField(const std::string& csv) {
  long long total = 0;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) total += std::stoll(line.substr(line.find(',') + 1));
  return total;
}

// A writer moves amounts between two tables in one transaction after another during runs
// of 1 and 8 jobs: every run's files hold the invariant sum.
TEST_F(PgParallelRun, AConcurrentWritersMoveIsSeenWholeOrNotAtAll) {
  oci::Admin(
      "DROP TABLE IF EXISTS par.acct_a, par.acct_b;"
      "CREATE TABLE par.acct_a AS SELECT g AS id, 100 AS amount FROM generate_series(1, 20000) g;"
      "CREATE TABLE par.acct_b AS SELECT g AS id, 0 AS amount FROM generate_series(1, 20000) g;"
      "GRANT SELECT ON par.acct_a, par.acct_b TO morlin_parallel");
  const pgtest::Server& server = pgtest::TestServer();
  // One session that commits a move after another until it is told to stop.
  oci::Admin(
      "DROP TABLE IF EXISTS par.writer_stop; CREATE TABLE par.writer_stop(stop boolean);"
      "INSERT INTO par.writer_stop VALUES (false)");
  std::string moves;
  std::thread writer([&] {
    pgtest::Psql(server, server.adminUser, server.adminPassword,
                 "DO $$ DECLARE n integer := 0; BEGIN"
                 " WHILE NOT (SELECT stop FROM par.writer_stop) LOOP"
                 "  UPDATE par.acct_a SET amount = amount - 1 WHERE id = n % 20000 + 1;"
                 "  UPDATE par.acct_b SET amount = amount + 1 WHERE id = n % 20000 + 1;"
                 "  COMMIT; n := n + 1;"
                 " END LOOP; RAISE NOTICE 'moves %', n; END $$",
                 &moves);
  });
  Logon("morlin_parallel", "parallel-secret");
  ExportOptions options = DefaultOptions(OutputFormat::Csv);
  for (int run = 0; run < 6; ++run) {
    std::string name = std::to_string(run);
    ExportRun exported = Run(name, run % 2 == 0 ? 1 : 8, {"par.acct_a", "par.acct_b"}, options);
    ASSERT_EQ(exported.failed, 0) << AllMessages();
    EXPECT_EQ(SumOfSecondField(ReadFile(exported.tables[0].path)) +
                  SumOfSecondField(ReadFile(exported.tables[1].path)),
              2000000)
        << run;
  }
  oci::Admin("UPDATE par.writer_stop SET stop = true");
  writer.join();
  EXPECT_EQ(moves.find("moves 0\n"), std::string::npos) << moves;
  oci::Admin("DROP TABLE par.acct_a, par.acct_b, par.writer_stop");
}

// The server ends one worker's session in the middle of its table: that table fails with one
// report, and the others are written.
TEST_F(PgParallelRun, AWorkerWhoseSessionIsKilledFailsItsTableAlone) {
  oci::Admin(
      "DROP VIEW IF EXISTS par.slow; DROP TABLE IF EXISTS par.quick, par.quick2;"
      "CREATE TABLE par.quick AS SELECT g AS id FROM generate_series(1, 100) g;"
      "CREATE TABLE par.quick2 AS SELECT g AS id FROM generate_series(1, 100) g;"
      "CREATE VIEW par.slow AS SELECT g AS id, pg_sleep(0.001) IS NULL AS slept"
      " FROM generate_series(1, 100000) g;"
      "GRANT SELECT ON par.quick, par.quick2, par.slow TO morlin_parallel");
  const pgtest::Server& server = pgtest::TestServer();
  std::thread killer([&] {
    // The session that sleeps in the slow table's rows, once it is seen there.
    for (;;) {
      std::string output;
      pgtest::Psql(server, server.adminUser, server.adminPassword,
                   "SELECT 'ended ' || count(pg_terminate_backend(pid)) FROM pg_stat_activity"
                   " WHERE usename = 'morlin_parallel' AND wait_event = 'PgSleep'",
                   &output);
      if (output.find("ended 1") != std::string::npos) return;
      ::usleep(20000);
    }
  });
  Logon("morlin_parallel", "parallel-secret");
  ExportRun run = Run("killed", 4, {"par.quick", "par.slow", "par.quick2"});
  killer.join();
  EXPECT_EQ(run.failed, 1) << AllMessages();
  ASSERT_EQ(run.tables.size(), 3u);
  EXPECT_TRUE(run.tables[0].ok);
  EXPECT_FALSE(run.tables[1].ok);
  EXPECT_TRUE(run.tables[2].ok);
  ASSERT_EQ(messages.size(), 1u) << AllMessages();
  EXPECT_NE(messages[0].find("ORA-03113"), std::string::npos) << messages[0];
  EXPECT_FALSE(fs::exists(run.tables[1].path));
  oci::Admin("DROP VIEW par.slow; DROP TABLE par.quick, par.quick2");
}

// The server gives the role fewer sessions than the ranges of a large table ask for: the
// sessions it gives read the ranges of those refused, and the file is that of --jobs 1.
TEST_F(PgParallelRun, ATableReadInRangesMakesDoWithTheSessionsTheServerGives) {
  oci::Admin(
      "BEGIN; SELECT pg_advisory_xact_lock(hashtext('morlin_parallel'));"
      "DO $$ BEGIN CREATE ROLE morlin_few LOGIN PASSWORD 'few-secret' CONNECTION LIMIT 4;"
      " EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$;"
      "GRANT USAGE ON SCHEMA par TO morlin_few; DROP TABLE IF EXISTS par.wide;"
      "CREATE TABLE par.wide AS SELECT g AS id FROM generate_series(1, 150000) g;"
      "GRANT SELECT ON par.wide TO morlin_few; COMMIT");
  Logon("morlin_few", "few-secret");
  ExportRun one = Run("one", 1, {"par.wide"});
  ExportRun many = Run("many", 8, {"par.wide"});
  ASSERT_EQ(one.failed + many.failed, 0) << AllMessages();
  EXPECT_TRUE(messages.empty()) << AllMessages();
  EXPECT_EQ(many.tables[0].rows, 150000);
  EXPECT_TRUE(ReadFile(many.tables[0].path) == ReadFile(one.tables[0].path));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "many"), fs::directory_iterator()), 1)
      << "the file alone, no part left";
  oci::Admin("DROP TABLE par.wide");
}

}  // namespace
