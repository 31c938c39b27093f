// Schemas that one user owns and others read: what the owner stores reads the same in every
// session, names resolve as the server resolves them, and one user's crash or lock gives the
// others a clear answer.
#include "tests/local/local_fixture.h"

#include "oci/host_string.h"
#include "oci/local/local_host_string.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace local_test {
namespace {

// Checks what one user sees of a schema that another user owns, and what is reported when that
// schema is locked, damaged or left behind by a killed writer. SetUp gives A a table Q holding 1,
// and B a table Q holding 99 beside the two rows of T2, so the value read tells which schema a
// name led to. A may read B, while C starts with no tables and no grants. RunAs changes a schema
// in a short session of its own, and RunningScript supplies a writer in a separate process that
// can be killed or limited without touching the test.
class SharedSchemaTest : public LocalDatabase {
 protected:
  void SetUp() override {
    LocalDatabase::SetUp();
    for (const char* user : {"A", "B", "C"}) AddUser(user);
    // The reader comes first and the owner second: A may now read B, but not the other way round.
    Grant("A", "B");
    auto a = Logon("A");
    ASSERT_TRUE(Exec(*a, "CREATE TABLE Q (ID NUMBER)").ok());
    ASSERT_TRUE(Exec(*a, "INSERT INTO Q (ID) VALUES (1)").ok());
    // No COMMIT is run, so the inserted row reaches later sessions through the logoff, which
    // therefore has to succeed.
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

  static std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // A failed ASSERT in here returns from this helper alone; the calling test records the failure
  // and goes on.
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
  // These objects keep SQL text that names B. The text has to work in B's own session and also in
  // A's, where the same schema is attached under another name.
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
    // The insert gives no N, so the default 7 applies and the generated column yields 7 * 2 = 14.
    EXPECT_EQ(One(*session, "SELECT TWICE FROM B.KIDS"), "14");
    // The three are T2, Q and KIDS; the views and the index do not count as tables.
    EXPECT_EQ(One(*session, "SELECT count(*) FROM all_tables WHERE owner = 'B'"), "3");
  }
  EXPECT_EQ(One(*b, "SELECT count(*) FROM V"), "2");
  // A view over a schema the owner only reads could not read back in the owner's grantees.
  Grant("B", "C");
  RunAs("C", {"CREATE TABLE CT (ID NUMBER)"});
  auto b2 = Logon("B");
  // B may read C.CT by now, so the refusal concerns the view and not a missing grant.
  oci::Status status = Exec(*b2, "CREATE VIEW CV AS SELECT * FROM C.CT");
  EXPECT_EQ(status.code, 1031) << status.detail;
  EXPECT_EQ(status.detail, "view CV cannot reference objects in database C");
  EXPECT_EQ(One(*a, "SELECT count(*) FROM B.T2"), "2");
}

TEST_F(SharedSchemaTest, DictionaryAndOwnSchemaComeBeforeAttachedNames) {
  // B takes the names of dictionary tables and of DUAL for tables of its own. If one of them were
  // picked for an unqualified name in A's session, the checks below would see the forged row or an
  // empty table.
  RunAs("B", {"CREATE TABLE ALL_TABLES (OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128))",
              "INSERT INTO ALL_TABLES (OWNER, TABLE_NAME) VALUES ('A', 'FORGED')",
              "CREATE TABLE ALL_USERS (USERNAME VARCHAR2(128))", "CREATE TABLE ONLY_B (X NUMBER)",
              "CREATE TABLE DUAL (DUMMY VARCHAR2(1))"});
  auto a = Logon("A");
  EXPECT_EQ(One(*a, "SELECT count(*) FROM B.ALL_TABLES"), "1");  // attaches B
  EXPECT_EQ(One(*a, "SELECT table_name FROM all_tables WHERE owner = 'A'"), "Q");
  // T2 and Q from SetUp plus the four tables created above.
  EXPECT_EQ(One(*a, "SELECT count(*) FROM all_tables WHERE owner = 'B'"), "6");
  EXPECT_EQ(One(*a, "SELECT count(*) FROM ALL_USERS"), "3");
  EXPECT_EQ(One(*a, "SELECT DUMMY FROM DUAL"), "X");
  EXPECT_EQ(One(*a, "SELECT ID FROM Q"), "1");
  // Having B attached does not make its tables reachable without the prefix. The first ten
  // characters are compared, which covers the error code and leaves out the detail.
  EXPECT_EQ(One(*a, "SELECT count(*) FROM ONLY_B").value_or("").substr(0, 10), "<error 942");
  auto b = Logon("B");
  EXPECT_EQ(One(*b, "SELECT count(*) FROM all_tables WHERE table_name = 'FORGED'"), "0");
  EXPECT_EQ(One(*b, "SELECT OWNER FROM B.ALL_TABLES"), "A");  // its own table, by its name
}

TEST_F(SharedSchemaTest, AliasesAndCteNamesAreNotSchemas) {
  // C's Q stays empty, so the case run as C counts 0 if the alias A means C's own table; A's table
  // would count 1.
  RunAs("C", {"CREATE TABLE Q (ID NUMBER)"});
  struct Case {
    const char* name;
    const char* user;
    const char* sql;
    const char* expected;
  };
  // In the join of aliases the names are crossed: B stands for A's Q with ID 1, and A stands for
  // B's T2 with IDs 1 and 2, so the one match is 1. Cases that must fail expect the code and name
  // in the form One gives them.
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
    // A new session for each case, so that a schema attached by one case cannot help the next.
    auto session = Logon(c.user);
    // Reading B.Q first attaches B, so the internal name does exist in this session when the case
    // checks that a query cannot use it.
    if (std::string(c.name) == "attachment name") One(*session, "SELECT ID FROM B.Q");
    EXPECT_EQ(One(*session, c.sql), c.expected) << c.name << ": " << c.sql;
  }
}

TEST_F(SharedSchemaTest, AliasPathWithALeadingDoubleSlashWorksLikeOneSlash) {
  std::string hosts = root + "/hosts";
  // folder begins with a slash, so the one written before it makes the path start with two.
  std::ofstream(hosts) << "[twoslash]\ndriver=local\npath=/" << folder << "\n";
  ::setenv("MORLIN_HOSTS", hosts.c_str(), 1);
  oci::RegisterDriver(oci::LocalDriver());
  oci::HostTarget target;
  oci::Status status = oci::ResolveHostString("twoslash", target);
  ::unsetenv("MORLIN_HOSTS");
  // Checked after MORLIN_HOSTS is cleared, because a failed ASSERT returns at once and would leave
  // the variable set for later tests.
  ASSERT_TRUE(status.ok()) << status.detail;
  ASSERT_EQ(target.location, "/" + folder);
  std::unique_ptr<oci::Session> a;
  ASSERT_TRUE(oci::LocalLogon(target, "A", kPassword, a).ok());
  EXPECT_EQ(One(*a, "SELECT NAME FROM B.T2 WHERE ID = 2"), "two");
  EXPECT_EQ(One(*a, "SELECT count(*) FROM all_tables WHERE owner = 'B'"), "2");
}

// morlin-db run as user B on a script, with its output read as it comes.
class RunningScript {
 public:
  RunningScript(const std::string& root, const std::string& folder, const std::string& text,
                rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::string script = root + "/running.sql";
    std::string password = root + "/password";
    std::ofstream(script, std::ios::binary) << text;
    std::ofstream(password, std::ios::binary) << kPassword << "\n";
    int out[2];
    // Without a pipe both members stay -1: FirstLine then returns false and the destructor has
    // nothing to end or close.
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      std::freopen(password.c_str(), "r", stdin);
      // The limit and the ignored signal both carry over into the program started by execl. Being
      // set in the child, they leave the test's own writes alone.
      if (fileSizeLimit != RLIM_INFINITY) {
        rlimit limit{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
      }
      std::string err = root + "/running.err";
      std::freopen(err.c_str(), "w", stderr);
      ::execl(MORLIN_DB_PROGRAM, MORLIN_DB_PROGRAM, "run", folder.c_str(), "B", script.c_str(),
              "--password-stdin", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its copy of the write end, so reading meets end of file once the child
    // is gone; with that copy open, FirstLine could wait forever.
    out_ = out[0];
  }
  ~RunningScript() {
    // Wait sets pid_ back to -1, so a child already collected is not signalled again under a
    // number that may belong to another process.
    if (pid_ > 0) Kill();
    if (out_ >= 0) ::close(out_);
  }
  RunningScript(const RunningScript&) = delete;
  RunningScript& operator=(const RunningScript&) = delete;

  // Blocks until the script has printed a first line; false when it ended without one.
  bool FirstLine() {
    char c = 0;
    // Reads byte by byte and stops at the first newline. The rest is left in the pipe, and a
    // script that prints without end blocks when it is full, still inside its transaction.
    while (::read(out_, &c, 1) == 1) {
      if (c == '\n') return true;
    }
    return false;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    // Waiting makes sure the process is gone and its file locks are released before the caller
    // looks at the database.
    Wait();
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Rows enough to fill SQLite's page cache, so that the transaction writes into the file
// before it commits, and a query that runs until it is stopped.
constexpr const char* kKilledRun =
    "UPDATE T2 SET NAME = 'changed';\n"
    "INSERT INTO BIG (ID, PAD) WITH RECURSIVE N (I) AS (SELECT 2 FROM DUAL UNION ALL "
    "SELECT I + 1 FROM N WHERE I < 20000) SELECT I, substr(hex(zeroblob(450)), 1, 900) FROM N;\n"
    "WITH RECURSIVE N (I) AS (SELECT 1 FROM DUAL UNION ALL SELECT I + 1 FROM N) "
    "SELECT I FROM N;\n";

TEST_F(SharedSchemaTest, GranteeReadsTheSchemaAsItWasBeforeAKilledWriter) {
  RunAs("B", {"CREATE TABLE BIG (ID NUMBER, PAD VARCHAR2(1000))",
              "INSERT INTO BIG (ID, PAD) VALUES (1, 'first')"});
  // SQLite keeps the original pages in this file while a transaction changes the database. One
  // left by a dead writer makes the next reader put those pages back and remove it.
  std::string journal = oci::local::SchemaPath(folder, "B") + "-journal";
  // The first reader after the crash may come through a table or through the dictionary,
  // in a new session or in one that had the schema attached before.
  struct Case {
    const char* firstRead;
    bool attachedBefore;
  };
  for (Case c : {Case{"SELECT count(*) FROM B.BIG", false},
                 Case{"SELECT count(*) FROM all_tables WHERE owner = 'B'", false},
                 Case{"SELECT count(*) FROM B.BIG", true}}) {
    std::unique_ptr<oci::Session> a;
    if (c.attachedBefore) {
      a = Logon("A");
      ASSERT_EQ(One(*a, "SELECT count(*) FROM B.BIG"), "1");
    }
    {
      RunningScript run(root, folder, kKilledRun);
      // The UPDATE and INSERT print nothing, so a first line means the endless query has begun:
      // both changes are made and not committed when the kill comes.
      ASSERT_TRUE(run.FirstLine()) << Slurp(root + "/running.err");
      run.Kill();
    }
    // Without a journal left over there would be nothing to recover, and the reads below would
    // prove nothing.
    ASSERT_TRUE(std::filesystem::exists(journal)) << "the killed run left no journal";
    if (!c.attachedBefore) a = Logon("A");
    // This read has to come first, as it is the one that triggers the recovery; the reads after it
    // check the state it restored.
    EXPECT_NE(One(*a, c.firstRead).value_or("").substr(0, 6), "<error") << c.firstRead;
    // One row, where the killed run would have made 20,000 with its IDs 2 to 20000.
    EXPECT_EQ(One(*a, "SELECT count(*) FROM B.BIG"), "1");
    EXPECT_EQ(One(*a, "SELECT NAME FROM B.T2 WHERE ID = 1"), "one");
    EXPECT_EQ(One(*a, "SELECT count(*) FROM all_tables WHERE owner = 'B'"), "3");
    // The recovery was done from A's session, although A may do no more than read B. With the
    // journal gone, the next round starts from the same state.
    EXPECT_FALSE(std::filesystem::exists(journal));
  }
  auto b = Logon("B");
  EXPECT_EQ(One(*b, "SELECT max(PAD) FROM BIG"), "first");
}

TEST_F(SharedSchemaTest, LockedSchemaIs54OwnOrGranted) {
  // B logs on before the lock is taken, since a logon during it is refused, as the second one
  // below shows.
  auto b = Logon("B");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(oci::local::SchemaPath(folder, "B").c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // A can still log on, because the lock is on B's file; A meets it when a query reaches into B.
  auto a = Logon("A");
  std::unique_ptr<oci::Session> again;
  EXPECT_EQ(oci::LocalLogon({"local", folder}, "B", kPassword, again).code, 54);
  for (const char* sql :
       {"SELECT count(*) FROM B.T2", "SELECT count(*) FROM all_tables WHERE owner = 'B'"}) {
    Rows rows;
    oci::Status status = Query(*a, sql, rows);
    EXPECT_EQ(status.code, 54) << sql << ": " << status.detail;
    EXPECT_NE(status.detail.find("B.sqlite"), std::string::npos) << status.detail;
  }
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  // Both sessions opened earlier read normally once the lock is gone, with no new logon.
  EXPECT_EQ(One(*a, "SELECT count(*) FROM B.T2"), "2");
  EXPECT_EQ(One(*b, "SELECT count(*) FROM T2"), "2");
}

TEST_F(SharedSchemaTest, DamagedFileAndFailedWriteSaySoInTheDetail) {
  RunAs("B", {"CREATE TABLE BIG (ID NUMBER, PAD VARCHAR2(1000))"});
  {
    RunningScript run(root, folder,
                      "INSERT INTO BIG (ID, PAD) WITH RECURSIVE N (I) AS (SELECT 1 FROM DUAL "
                      "UNION ALL SELECT I + 1 FROM N WHERE I < 2000) SELECT I, "
                      "substr(hex(zeroblob(450)), 1, 900) FROM N;\n",
                      100 * 1024 + 512);
    // The rows need about 1.8 million bytes and the limit is 102,912, so the insert cannot finish.
    // Waiting without reading the pipe is possible because an INSERT prints nothing.
    EXPECT_NE(run.Wait(), 0);
  }
  EXPECT_NE(Slurp(root + "/running.err").find("(File too large)"), std::string::npos)
      << Slurp(root + "/running.err");

  // 200 rows of 900 characters take at least 180,000 bytes, so the file reaches past the range
  // overwritten below.
  RunAs("B", {"INSERT INTO BIG (ID, PAD) WITH RECURSIVE N (I) AS (SELECT 1 FROM DUAL UNION ALL "
              "SELECT I + 1 FROM N WHERE I < 200) SELECT I, substr(hex(zeroblob(450)), 1, 900) "
              "FROM N"});
  {
    // Garbage over the pages behind the first few: the file opens, its rows do not read.
    std::fstream file(oci::local::SchemaPath(folder, "B"),
                      std::ios::binary | std::ios::in | std::ios::out);
    // Overwrites bytes 65,536 to 131,071 and leaves the start of the file intact, which is why the
    // logons below still succeed.
    file.seekp(4 * 16384);
    file << std::string(4 * 16384, '\x5a');
  }
  for (const char* user : {"B", "A"}) {
    auto session = Logon(user);
    Rows rows;
    // The maximum length needs every row of BIG, so the query is bound to run into the overwritten
    // part.
    oci::Status status = Query(*session, "SELECT max(length(PAD)) FROM B.BIG", rows);
    EXPECT_EQ(status.code, oci::local::kDamagedDatabase) << user;
    EXPECT_NE(status.detail.find("database disk image is malformed"), std::string::npos)
        << user << ": " << status.detail;
  }
}

}  // namespace
}  // namespace local_test
