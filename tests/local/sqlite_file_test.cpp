// A plain SQLite file through the call interface: its tables as MAIN's, each value with the
// type it holds, and the file left as it was.
#include "oci/local/sqlite_file_driver.h"

#include "oci/oci.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads in binary, so comparing two results shows a change in a single byte; a file that cannot be
// opened reads as an empty string.
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fetched column: its text and, from odefty, the type of its value.
struct Fetched {
  // Sized on construction, because odefin is handed data() and size() before a row arrives;
  // resizing after the define would leave the cursor writing to freed memory.
  std::vector<char> buffer = std::vector<char>(256);
  std::int16_t indicator = 0;
  std::uint16_t length = 0;
  std::int16_t type = 0;
  // The length bounds the text, not a terminator, and a negative indicator means NULL, so an empty
  // text gives "" while NULL gives "<NULL>".
  std::string text() const { return indicator < 0 ? "<NULL>" : std::string(buffer.data(), length); }
};

// Gives each test a temporary folder with a newly made app.db in it. Logging on is left to the
// test, since some change the file first or need another form of host string.
class SqliteFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morlin-sqlite-XXXXXX";
    // mkdtemp writes the folder's real name over the X's, hence a writable array and not a string
    // literal.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    file = folder / "app.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Column v has no declared type, so SQLite keeps each value as it was written: 2.0 stays a
    // real. DATE has numeric affinity, so -0.0 in d is stored as the integer 0, while 'soon'
    // cannot convert and stays text. The index and ANALYZE add schema entries that are not the
    // user's own tables, which the dictionary test relies on.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE mixed(k INTEGER PRIMARY KEY, v, d DATE NOT NULL);"
                           "INSERT INTO mixed VALUES (1, 42, '2024-02-29 13:45:00'),"
                           " (2, 2.0, 20240229), (3, 'it''s', 'soon'), (4, x'00ff', 1.5),"
                           " (5, NULL, ''), (6, '', -0.0);"
                           "CREATE TABLE other(x); CREATE INDEX other_x ON other(x);"
                           "INSERT INTO other VALUES (1); ANALYZE;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    oci::RegisterDriver(oci::SqliteFileDriver());
  }
  void TearDown() override {
    // A test that logs off by itself must clear loggedOn, or the area would be logged off twice.
    // The logoff goes before the folder is removed, while the file is still there.
    if (loggedOn) oci::ologof(&lda);
    fs::remove_all(folder);
  }

  // User and password are arbitrary here. A failed ASSERT leaves only this helper and not the
  // calling test; loggedOn then stays false and TearDown skips the logoff.
  void Logon(const std::string& host) {
    ASSERT_EQ(oci::olog(&lda, nullptr, "whoever", -1, "", -1, host.c_str(), -1, 0), 0)
        << ErrorText(lda.returnCode);
    loggedOn = true;
  }

  std::string ErrorText(int code) {
    char text[512];
    oci::oerhms(&lda, static_cast<std::uint16_t>(code), text, sizeof text);
    return text;
  }

  // The rows of a query as "text:type" per column, or the error's text.
  std::vector<std::string> Rows(const std::string& sql, int columns) {
    // Each step runs only if rc is still 0, so the first failure skips the rest and its code stays
    // in the cursor for the check at the end. A failing statement therefore gives its error text
    // as the last element, after whatever rows came before it.
    oci::OciArea cursor{};
    std::vector<std::string> rows;
    // Given its full size at once: the defines below keep the addresses of these elements, and a
    // vector that grew would move them.
    std::vector<Fetched> fetched(static_cast<std::size_t>(columns));
    EXPECT_EQ(oci::oopen(&cursor, &lda, nullptr, -1, -1, nullptr, -1), 0);
    // The 0 after the length turns deferral off, so an error in the statement already shows here.
    int rc = oci::oparse(&cursor, sql.c_str(), -1, 0, 2);
    for (int i = 0; rc == 0 && i < columns; ++i) {
      Fetched& f = fetched[static_cast<std::size_t>(i)];
      // Positions count from 1 in the call interface and from 0 in the vector.
      rc = oci::odefin(&cursor, i + 1, f.buffer.data(), static_cast<std::int32_t>(f.buffer.size()),
                       oci::kExtString, -1, &f.indicator, nullptr, -1, -1, &f.length, nullptr);
      if (rc == 0) rc = oci::odefty(&cursor, i + 1, &f.type);
    }
    if (rc == 0) rc = oci::oexec(&cursor);
    // Each fetch overwrites the same Fetched elements, so the row's text must be put together
    // before the next one.
    while (rc == 0 && (rc = oci::ofetch(&cursor)) == 0) {
      std::string row;
      for (const Fetched& f : fetched) {
        // The space depends on the row so far, not on the column's index. That works with an empty
        // first text too, because the colon and type make the row non-empty: "" of type 1 gives
        // ":1", and the next column follows after a space.
        row += (row.empty() ? "" : " ") + f.text() + ":" + std::to_string(f.type);
      }
      rows.push_back(row);
    }
    // Running out of rows is the normal end; any other code is reported as an extra row.
    if (cursor.returnCode != oci::kOraNoDataFound) rows.push_back(ErrorText(cursor.returnCode));
    oci::oclose(&cursor);
    return rows;
  }

  fs::path folder;
  fs::path file;
  oci::OciArea lda{};
  bool loggedOn = false;
};

TEST_F(SqliteFile, ValuesComeWithTheTypeTheyHold) {
  // Taken before the logon, so that a write made by merely opening the file would show as well.
  const std::string before = FileBytes(file);
  Logon(file.string());
  // 2 integer, 101 real (kept a real by its ".0"), 1 text, 113 blob in hex; a column
  // declared DATE gives what it stores. An empty text is a value, not NULL.
  const std::vector<std::string> expected = {
      "1:2 42:2 2024-02-29 13:45:00:1", "2:2 2.0:101 20240229:2", "3:2 it's:1 soon:1",
      "4:2 00FF:113 1.5:101",           "5:2 <NULL>:58 :1",       "6:2 :1 0:2",
  };
  EXPECT_EQ(Rows("SELECT * FROM MAIN.mixed ORDER BY k", 3), expected);

  oci::OciArea cursor{};
  ASSERT_EQ(oci::oopen(&cursor, &lda, nullptr, -1, -1, nullptr, -1), 0);
  ASSERT_EQ(oci::oparse(&cursor, "SELECT * FROM MAIN.\"mixed\"", -1, 0, 2), 0);
  std::int16_t types[3] = {};
  std::int16_t nullOk[3] = {};
  // Describes without executing. A column's type can change from row to row, so all three are
  // described as ANYDATA and the real type comes with each value.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(oci::odescr(&cursor, i + 1, nullptr, &types[i], nullptr, nullptr, nullptr, nullptr,
                          nullptr, &nullOk[i]),
              0);
    EXPECT_EQ(types[i], oci::kTypeAnyData);
  }
  // Column v has no constraint and may be NULL; d is declared NOT NULL.
  EXPECT_EQ(nullOk[1], 1);
  EXPECT_EQ(nullOk[2], 0);
  oci::oclose(&cursor);

  // Logs off before comparing, so that anything written while closing counts too.
  ASSERT_EQ(oci::ologof(&lda), 0);
  loggedOn = false;
  EXPECT_EQ(FileBytes(file), before);
  // One entry means app.db alone: no journal, WAL or shared-memory file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A long query is read ahead on a thread of its own: its rows come in order and whole, with
// other statements of the same logon run between them.
TEST_F(SqliteFile, ALongQueryGoesOnAroundOtherStatements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE long(n);"
                         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c"
                         " WHERE i < 5000) INSERT INTO long SELECT i FROM c;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  Logon(file.string());
  oci::OciArea cursor{};
  Fetched n;
  ASSERT_EQ(oci::oopen(&cursor, &lda, nullptr, -1, -1, nullptr, -1), 0);
  ASSERT_EQ(oci::oparse(&cursor, "SELECT n FROM long ORDER BY n", -1, 0, 2), 0);
  ASSERT_EQ(oci::odefin(&cursor, 1, n.buffer.data(), 256, oci::kExtString, -1, &n.indicator,
                        nullptr, -1, -1, &n.length, nullptr),
            0);
  ASSERT_EQ(oci::oexec(&cursor), 0);
  long expected = 0;
  while (oci::ofetch(&cursor) == 0) {
    // Compares with 1, 2, 3 and so on, so a lost, repeated or swapped row fails at the first
    // difference.
    ASSERT_EQ(n.text(), std::to_string(++expected));
    // Five times, at rows 1000 to 5000, a second cursor on the same logon runs to its end while
    // the first is still open. The rows above 4000 are 4001 to 5000, hence 1000.
    if (expected % 1000 == 0) {
      EXPECT_EQ(Rows("SELECT count(*) FROM long WHERE n > 4000", 1),
                std::vector<std::string>{"1000:2"});
    }
  }
  // The loop stops on any non-zero code, so the end of data has to be told from a failure.
  EXPECT_EQ(cursor.returnCode, oci::kOraNoDataFound);
  EXPECT_EQ(expected, 5000);
  oci::oclose(&cursor);
}

TEST_F(SqliteFile, TheDictionaryListsTheFilesTablesAsMain) {
  // The host string may also carry the prefix "sqlite:" before the path.
  Logon("sqlite:" + file.string());
  EXPECT_EQ(Rows("SELECT username FROM all_users ORDER BY username", 1),
            std::vector<std::string>{"MAIN:1"});
  // Neither the index other_x nor the statistics table made by ANALYZE is listed, and the names
  // keep their lower case.
  EXPECT_EQ(
      Rows("SELECT table_name FROM sys.all_tables WHERE owner = 'MAIN' ORDER BY table_name", 1),
      (std::vector<std::string>{"mixed:1", "other:1"}));
  // An owner that does not exist gives a count of 0, not an error.
  EXPECT_EQ(Rows("SELECT count(*) FROM all_tables WHERE owner = 'SCOTT'", 1),
            std::vector<std::string>{"0:2"});
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM MAIN.mixed WHERE k > 2", 1),
            std::vector<std::string>{"4:2"});
}

TEST_F(SqliteFile, OnlyReadsAreLetThrough) {
  const std::string before = FileBytes(file);
  Logon(file.string());
  struct Case {
    const char* sql;
    const char* error;
  };
  const Case cases[] = {
      {"DELETE FROM mixed", "ORA-01031: insufficient privileges"},
      {"UPDATE mixed SET v = 1", "ORA-01031: insufficient privileges"},
      {"CREATE TABLE t(x)", "ORA-01031: insufficient privileges"},
      {"PRAGMA journal_mode=WAL", "ORA-01031: insufficient privileges"},
      {"ATTACH DATABASE '/tmp/x.db' AS x", "ORA-01031: insufficient privileges"},
      {"SELECT load_extension('x')", "ORA-01031: insufficient privileges"},
      {"SELECT 1; DELETE FROM mixed", "ORA-00933: SQL command not properly ended"},
      {"SELECT * FROM MAIN.missing", "ORA-00942: table or view does not exist"},
      {"SELECT absent FROM mixed", "ORA-00904: \"absent\": invalid identifier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    std::vector<std::string> rows = Rows(c.sql, 1);
    // A single element means the error came with no row before it. For "SELECT 1; DELETE FROM
    // mixed" this shows that the first statement did not run on its own either.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].starts_with(c.error)) << rows[0];
  }
  oci::ologof(&lda);
  loggedOn = false;
  EXPECT_EQ(FileBytes(file), before);
}

// The sessions of a run: one that holds the snapshot, and those forked from it.
class SqliteFileRun : public SqliteFile {
 protected:
  // The base SetUp must go first, since it creates the file that Shell works on.
  void SetUp() override {
    SqliteFile::SetUp();
    ASSERT_EQ(Shell("CREATE TABLE acct_a(amount INTEGER); INSERT INTO acct_a VALUES (100);"
                    "CREATE TABLE acct_b(amount INTEGER); INSERT INTO acct_b VALUES (0);"),
              0);
  }

  // The stock shell on the file, failing at once where a lock is held; its exit status.
  int Shell(const std::string& sql) {
    // With a timeout of 0 the shell reports a lock instead of waiting for it, and -bail turns the
    // first error into a non-zero status. The SQL stands in double quotes on the command line, so
    // it must not contain a double quote, a dollar sign or a backquote.
    return std::system(
        ("sqlite3 -bail -cmd '.timeout 0' '" + file.string() + "' \"" + sql + "\" >/dev/null 2>&1")
            .c_str());
  }

  // Calls the driver's logon directly, because the tests need BeginSnapshot, Fork and Ranges on
  // the session itself.
  std::unique_ptr<oci::Session> Run() {
    std::unique_ptr<oci::Session> session;
    oci::Status status = oci::SqliteFileLogon({"sqlite", file.string()}, "anyone", "", session);
    EXPECT_TRUE(status.ok()) << status.detail;
    return session;
  }

  // The first column of every row, or the error's number and words.
  static std::vector<std::string> Values(oci::Session& session, const std::string& sql) {
    // A failure in Prepare, Execute or Fetch falls through to the same check at the end, so a
    // refused statement gives one element such as "1031 ...".
    std::vector<std::string> values;
    std::unique_ptr<oci::Statement> statement;
    oci::Status status = session.Prepare(sql, statement);
    if (status.ok()) status = statement->Execute();
    while (status.ok() && (status = statement->Fetch()).ok()) {
      oci::Field field = statement->Column(0);
      values.push_back(field.isNull ? "<NULL>" : std::string(field.data, field.size));
    }
    if (status.code != oci::kOraNoDataFound) {
      values.push_back(std::to_string(status.code) + " " + status.detail);
    }
    return values;
  }

  // Uses two separate statements on purpose: a commit between them would show unless the session
  // is held to one state. Each table has one row, so element 0 is there, as a value or as an
  // error.
  static std::string Amounts(oci::Session& session) {
    return Values(session, "SELECT amount FROM acct_a")[0] + "/" +
           Values(session, "SELECT amount FROM acct_b")[0];
  }

  // Moves 40 from one table to the other, so the sum stays 100. "100/0" and "60/40" are whole
  // states; "60/0" or "100/40" would be a mix of two.
  static constexpr const char* kMove =
      "BEGIN; UPDATE acct_a SET amount = amount - 40; UPDATE acct_b SET amount = amount + 40;"
      " COMMIT;";
};

// A writer cannot commit while the run holds its snapshot, so every session of the run,
// forked before or after the writer tried, reads one state; after the run, the writer commits.
TEST_F(SqliteFileRun, ASnapshotKeepsEverySessionAtOneStateInRollbackMode) {
  auto run = Run();
  oci::Status begun = run->BeginSnapshot();
  ASSERT_TRUE(begun.ok()) << begun.detail;
  std::unique_ptr<oci::Session> early;
  ASSERT_TRUE(run->Fork(early).ok());
  EXPECT_EQ(Amounts(*run), "100/0");
  EXPECT_NE(Shell(kMove), 0);
  std::unique_ptr<oci::Session> late;
  ASSERT_TRUE(run->Fork(late).ok());
  EXPECT_EQ(Amounts(*early), "100/0");
  EXPECT_EQ(Amounts(*late), "100/0");
  // A forked session is as read-only as the logon.
  EXPECT_EQ(Values(*late, "DELETE FROM acct_a")[0].substr(0, 4), "1031");

  // Ending the run frees the writer even though early and late are still open. Late then reads
  // 60/40, so a forked session does not keep the old state by itself.
  ASSERT_TRUE(run->Logoff().ok());
  EXPECT_EQ(Shell(kMove), 0);
  EXPECT_EQ(Amounts(*late), "60/40");
}

// In WAL mode a reader holds no writer back: the run is told, and its sessions still read.
TEST_F(SqliteFileRun, AFileInWalModeHasNoSnapshot) {
  // The journal mode is stored in the file, so it holds for the sessions opened afterwards.
  ASSERT_EQ(Shell("PRAGMA journal_mode=WAL"), 0);
  auto run = Run();
  oci::Status begun = run->BeginSnapshot();
  EXPECT_EQ(begun.code, oci::kOraUnimplemented);
  EXPECT_NE(begun.detail.find("WAL mode"), std::string::npos) << begun.detail;
  std::unique_ptr<oci::Session> worker;
  ASSERT_TRUE(run->Fork(worker).ok());
  // The commit succeeds with both sessions open, and the worker reads the state after it.
  EXPECT_EQ(Shell(kMove), 0);
  EXPECT_EQ(Amounts(*worker), "60/40");
}

// Ranges splits a table into conditions on its rowids. Run one after another, the pieces must give
// the same rows in the same order as the undivided select.
TEST_F(SqliteFileRun, RowidRangesReadBackAsOnePlainSelect) {
  // Rowids below zero, with gaps, and one at the top of their range; a column that takes the
  // name rowid, with values in the opposite order; tables that are read whole.
  ASSERT_EQ(Shell("CREATE TABLE sparse(id INTEGER);"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                  " INSERT INTO sparse(rowid, id) SELECT i * 3 - 1500, i FROM n;"
                  "DELETE FROM sparse WHERE id % 7 = 0;"
                  "INSERT INTO sparse(rowid, id) VALUES (9223372036854775807, 0);"
                  "CREATE TABLE shadow(id INTEGER, rowid INTEGER);"
                  "INSERT INTO shadow(_rowid_, id, rowid)"
                  " SELECT id * 100, id, 4000 - id FROM sparse WHERE id > 0;"
                  "CREATE TABLE hidden(id, rowid, oid, _rowid_);"
                  "INSERT INTO hidden SELECT id, 1, 2, 3 FROM sparse;"
                  "CREATE TABLE norowid(id INTEGER PRIMARY KEY) WITHOUT ROWID;"
                  "INSERT INTO norowid SELECT id FROM sparse;"
                  "CREATE VIEW sparse_view AS SELECT id FROM sparse;"
                  "CREATE TABLE empty(id INTEGER)"),
            0);
  auto session = Run();
  for (const char* table : {"sparse", "shadow"}) {
    const std::string select = std::string("SELECT id FROM ") + table + " WHERE id > 10";
    const std::vector<std::string> whole = Values(*session, select);
    // Makes sure there is enough to split: of 3000 ids the multiples of 7 are deleted, leaving
    // 2572, and id > 10 leaves 2563 of those.
    ASSERT_GT(whole.size(), 2000u) << table;
    for (int pieces : {1, 2, 3, 8, 64}) {
      SCOPED_TRACE(std::string(table) + " in " + std::to_string(pieces));
      std::vector<std::string> conditions;
      oci::Status status = session->Ranges(table, pieces, conditions);
      ASSERT_TRUE(status.ok()) << status.detail;
      // The number of pieces is an upper limit. Fewer are allowed, but from two pieces on the
      // table must really be split.
      ASSERT_LE(conditions.size(), static_cast<std::size_t>(pieces));
      if (pieces > 1) {
        EXPECT_GT(conditions.size(), 1u);
      }
      std::vector<std::string> joined;
      for (const std::string& condition : conditions) {
        // An empty condition stands for the whole table and cannot follow an AND.
        std::vector<std::string> part =
            Values(*session, condition.empty() ? select : select + " AND " + condition);
        joined.insert(joined.end(), part.begin(), part.end());
      }
      // A gap between ranges would lose rows, an overlap would repeat them, and ranges out of
      // order would swap them; comparing the joined list catches all three.
      EXPECT_EQ(joined, whole);
    }
  }
  // These cannot be split by rowid: hidden has columns under all three names of the rowid, norowid
  // has none, sparse_view is a view and empty has no rows. Each gives one empty condition, a
  // single whole read, and not an error.
  for (const char* table : {"hidden", "norowid", "sparse_view", "empty"}) {
    std::vector<std::string> conditions;
    oci::Status status = session->Ranges(table, 4, conditions);
    EXPECT_TRUE(status.ok()) << table << ": " << status.detail;
    EXPECT_EQ(conditions, std::vector<std::string>{""}) << table;
  }
  std::vector<std::string> conditions;
  EXPECT_EQ(session->Ranges("missing", 4, conditions).code, oci::kOraNoSuchTable);
}

TEST_F(SqliteFile, AFileThatIsNoDatabaseFailsTheLogonOnce) {
  const fs::path text = folder / "notes.txt";
  // The temporary stream is destroyed at the end of the statement, which writes the text out
  // before the logon opens the file.
  std::ofstream(text) << "these are notes, not a database\n";
  EXPECT_NE(oci::olog(&lda, nullptr, "u", -1, "", -1, text.c_str(), -1, 0), 0);
  // The logon area keeps the code, and its text names both the reason and the file.
  EXPECT_EQ(lda.returnCode, 3113);
  EXPECT_NE(ErrorText(3113).find("file is not a database"), std::string::npos) << ErrorText(3113);
  EXPECT_NE(ErrorText(3113).find("notes.txt"), std::string::npos);
  EXPECT_EQ(FileBytes(text), "these are notes, not a database\n");
}

}  // namespace
