// morlin-export as a user runs it: options, exit status, messages on standard error, the
// summary, and a write that fails half-way through a table.
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using export_test::Entries;
using export_test::ReadFile;

// Runs the export program as a separate process on a real database and judges it from outside:
// exit status, standard output and error, and the files in the output folder. The suite builds one
// database with its users and tables, and each test gets an output folder of its own. Most tests
// go through Export, which composes a shell command, captures both streams in files and returns
// them as this record. Tests that send signals start the program directly with fork and exec, so
// that they hold its process id. Database changes outlast the test that makes them, so tests
// needing more tables put them in schemas of their own.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The tables of SHOP are part of what the tests expect: a full export must give exactly ALPHA,
// HUGE, LARGE and PERSON. A table added to SHOP would break that list.
class ExportCommand : public ::testing::Test {
 protected:
  // std::system returns a wait status, not an exit code. -1 stands for a shell that did not exit
  // normally, and no exit code can equal it.
  static int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static void SetUpTestSuite() {
    ::setenv("MORLIN_TEST_WEAK_PASSWORD_HASH", "1", 1);
    // The process id keeps two runs of the suite at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("morlin-export-command-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    database = (folder / "db").string();
    ASSERT_EQ(Shell(MORLIN_DB_PROGRAM " create " + database), 0);
    ASSERT_EQ(Shell("echo shop-pw | " MORLIN_DB_PROGRAM " add-user " + database +
                    " SHOP --password-stdin"),
              0);
    // The stream is a temporary, closed at the end of the statement, so the script is complete on
    // disk before the run below reads it. PERSON gathers the awkward values: an apostrophe, a date
    // with a time, NULLs, a line feed, a fraction and a percent sign. LARGE is big enough to split
    // and to pass a size limit, HUGE to be caught while it is being written.
    std::ofstream(folder / "make.sql")
        << "CREATE TABLE PERSON (ID NUMBER, NAME VARCHAR2(20), BORN DATE, HOME ROWID, "
           "NOTE VARCHAR2(40));\n"
           "INSERT INTO PERSON VALUES (1, 'O''Neil', TO_DATE('1961-03-02 08:15:30', "
           "'YYYY-MM-DD HH24:MI:SS'), NULL, 'line 1' || CHR(10) || 'line 2');\n"
           "INSERT INTO PERSON VALUES (2.5, 'Smith', NULL, CHARTOROWID('0000000F.0000.0002'), "
           "'50% off');\n"
           "CREATE TABLE ALPHA (A NUMBER);\n"
           "INSERT INTO ALPHA VALUES (1);\n"
           "CREATE TABLE LARGE (N NUMBER, T VARCHAR2(100));\n"
           "INSERT INTO LARGE WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
           "WHERE i < 20000) SELECT i, 'a line of text for the row ' || i FROM c;\n"
           "CREATE TABLE HUGE (N NUMBER, T VARCHAR2(100));\n"
           "INSERT INTO HUGE WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
           "WHERE i < 300000) SELECT i, 'a line of text for the row ' || i FROM c;\n"
           "COMMIT;\n";
    ASSERT_EQ(Shell("echo shop-pw | " MORLIN_DB_PROGRAM " run " + database + " SHOP " +
                    (folder / "make.sql").string() + " --password-stdin"),
              0);
    // For the tests that start the program without a shell, and so have no pipe to pass the
    // password through.
    std::ofstream(folder / "password") << "shop-pw\n";
    // A schema SHOP may read that holds no table.
    ASSERT_EQ(Shell("echo empty-pw | " MORLIN_DB_PROGRAM " add-user " + database +
                    " EMPTY --password-stdin"),
              0);
    ASSERT_EQ(Shell(MORLIN_DB_PROGRAM " grant " + database + " SHOP EMPTY"), 0);
    // A user whose schema SHOP may not read.
    ASSERT_EQ(Shell("echo lonely-pw | " MORLIN_DB_PROGRAM " add-user " + database +
                    " LONELY --password-stdin"),
              0);
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  // The folder is removed and not made again, as the program creates it when it exports. Tests
  // that list it while a child is still starting make it themselves.
  void SetUp() override {
    out = folder /
          ("out-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(out);
  }

  // Runs morlin-export as user (whose password is its name in lower case with "-pw") with
  // the password on standard input; prefix runs before it in the same shell (a limit, a trap).
  Outcome Export(const std::string& arguments, const std::string& prefix = "",
                 const std::string& user = "SHOP") {
    // Each call overwrites these two files, so their content is read into the outcome before the
    // next run.
    fs::path stdoutFile = folder / "stdout", stderrFile = folder / "stderr";
    std::string password;
    // The cast to unsigned char is needed because tolower is undefined for negative values. SHOP
    // gives shop, and with the suffix shop-pw.
    for (char c : user) password += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The whole command is put between single quotes for bash, so neither arguments nor prefix may
    // contain one; they quote with double quotes. SOURCE_DATE_EPOCH gives the runs one fixed time,
    // as otherwise a date written into a file would differ from the golden one.
    std::string command = prefix + "echo " + password + "-pw | SOURCE_DATE_EPOCH=899456707 " +
                          MORLIN_EXPORT_PROGRAM " --user " + user + " --host " + database +
                          " --password-stdin --output-dir " + out.string() + " " + arguments +
                          " >" + stdoutFile.string() + " 2>" + stderrFile.string();
    Outcome outcome;
    // A pipeline ends with the status of its last command, so this is the export's status and not
    // that of echo.
    outcome.status = Shell("bash -c '" + command + "'");
    outcome.out = ReadFile(stdoutFile);
    outcome.err = ReadFile(stderrFile);
    return outcome;
  }

  static inline fs::path folder;
  static inline std::string database;
  fs::path out;
};

TEST_F(ExportCommand, TheWorkedExamplesByteForByte) {
  // The table is named in lower case on purpose: it must be found as PERSON and give PERSON.SQL.
  Outcome sql = Export("--table person --delete-first --add-commit");
  EXPECT_EQ(sql.status, 0) << sql.err;
  EXPECT_EQ(sql.err, "");
  EXPECT_EQ(ReadFile(out / "PERSON.SQL"), ReadFile(fs::path(GOLDEN_DIR) / "PERSON.SQL"));
  EXPECT_NE(sql.out.find("SHOP.PERSON"), std::string::npos) << sql.out;
  EXPECT_NE(sql.out.find(" 2 rows"), std::string::npos) << sql.out;

  Outcome csv = Export("--table PERSON --format csv");
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(ReadFile(out / "PERSON.CSV"), ReadFile(fs::path(GOLDEN_DIR) / "PERSON.CSV"));
}

TEST_F(ExportCommand, OptionsReachTheFiles) {
  // Each option leaves its mark on the one line: ID < 2 keeps the first person, YYYY cuts the date
  // to 1961, and the empty string delimiter leaves the texts bare. In the classic dialect the line
  // feed in NOTE is written as a backslash and its code, 10.
  Outcome outcome = Export(
      "--schema SHOP --table PERSON --format csv --field-delimiter \";\" --string-delimiter \"\" "
      "--date-format YYYY --where \"ID < 2\" --order-by \"ID DESC\"");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadFile(out / "PERSON.CSV"),
            "ID;NAME;BORN;HOME;NOTE\r\n1;O'Neil;1961;;line 1\\10line 2\r\n");

  Outcome plain = Export("--table PERSON --no-select-in-header --quiet");
  EXPECT_EQ(plain.status, 0) << plain.err;
  // With --quiet even the summary is left out, so standard output must be empty.
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(ReadFile(out / "PERSON.SQL").find("SQL Select CMD"), std::string::npos);
}

TEST_F(ExportCommand, AllTablesInNameOrderAndTablesInTheOrderGiven) {
  Outcome all = Export("--all-tables --format csv");
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(Entries(out),
            (std::vector<std::string>{"ALPHA.CSV", "HUGE.CSV", "LARGE.CSV", "PERSON.CSV"}));
  EXPECT_LT(all.out.find("SHOP.ALPHA"), all.out.find("SHOP.LARGE")) << all.out;
  EXPECT_LT(all.out.find("SHOP.LARGE"), all.out.find("SHOP.PERSON")) << all.out;

  // The reverse of name order, so sorting the given tables would be noticed.
  Outcome given = Export("--table PERSON --table ALPHA");
  EXPECT_LT(given.out.find("SHOP.PERSON"), given.out.find("SHOP.ALPHA")) << given.out;
}

// "X/Y" and X_Y both make X_Y: the second table of the run gets a file of its own, and the
// summary says which.
TEST_F(ExportCommand, TablesWhoseFileNamesMeetEachGetTheirOwnFile) {
  // In byte order "/" comes before "_", so X/Y is exported first and takes X_Y.SQL, and X_Y has to
  // move on to X_Y_2.SQL.
  std::ofstream(folder / "meet.sql") << "CREATE TABLE \"X/Y\" (N NUMBER);\n"
                                        "INSERT INTO \"X/Y\" VALUES (1);\n"
                                        "CREATE TABLE X_Y (N NUMBER);\n"
                                        "INSERT INTO X_Y VALUES (2);\n";
  ASSERT_EQ(
      Shell("echo meet-pw | " MORLIN_DB_PROGRAM " add-user " + database + " MEET --password-stdin"),
      0);
  ASSERT_EQ(Shell("echo meet-pw | " MORLIN_DB_PROGRAM " run " + database + " MEET " +
                  (folder / "meet.sql").string() + " --password-stdin"),
            0);
  ASSERT_EQ(Shell(MORLIN_DB_PROGRAM " grant " + database + " SHOP MEET"), 0);
  Outcome outcome = Export("--schema MEET --all-tables");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"X_Y.SQL", "X_Y_2.SQL"}));
  // The names of the files do not tell which table is inside; the INSERT statements do, with the
  // first name quoted because of its slash.
  EXPECT_NE(ReadFile(out / "X_Y.SQL").find("INSERT INTO MEET.\"X/Y\" (N) VALUES (1);"),
            std::string::npos);
  EXPECT_NE(ReadFile(out / "X_Y_2.SQL").find("INSERT INTO MEET.X_Y (N) VALUES (2);"),
            std::string::npos);
  EXPECT_NE(outcome.out.find((out / "X_Y_2.SQL").string()), std::string::npos) << outcome.out;
}

TEST_F(ExportCommand, AFailedTableIsReportedTheOthersAreExportedAndTheStatusIsOne) {
  // The missing table comes first, so that ALPHA shows the run going on after a failure.
  Outcome outcome = Export("--table NO_SUCH --table ALPHA");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("ORA-00942"), std::string::npos) << outcome.err;
  // The exact list also proves that the failed table left no empty file behind.
  EXPECT_EQ(Entries(out), std::vector<std::string>{"ALPHA.SQL"});
  EXPECT_NE(outcome.out.find("SHOP.NO_SUCH"), std::string::npos);
  EXPECT_NE(outcome.out.find("FAILED"), std::string::npos) << outcome.out;
}

// Several jobs write the files one job writes, byte for byte, in both formats, with and
// without a condition: tables at once, and one large table (HUGE) read in ranges at once.
TEST_F(ExportCommand, SeveralJobsWriteTheFilesOfOneByteForByte) {
  // Export writes to whatever out holds, so the test points it at two folders below this one in
  // turn.
  const fs::path base = out;
  for (std::string tables : {"--all-tables", "--table HUGE"}) {
    for (const char* format : {"sql", "csv"}) {
      // The condition keeps two rows of three, which leaves gaps in the row ids. Its comment would
      // swallow anything put behind it on the same line, such as the bounds of a range.
      for (const char* where : {"", "--where \"rowid % 3 <> 1 -- a comment\""}) {
        SCOPED_TRACE(tables + " " + format + " " + where);
        std::string arguments = tables + " --format " + format + " " + where;
        out = base / "one";
        Outcome one = Export(arguments + " --jobs 1");
        ASSERT_EQ(one.status, 0) << one.err;
        out = base / "many";
        Outcome many = Export(arguments + " --jobs 8");
        ASSERT_EQ(many.status, 0) << many.err;
        EXPECT_EQ(many.err, "");
        // Compared before the contents, because the loop walks the names of the first folder and
        // would not notice an extra file in the second.
        ASSERT_EQ(Entries(base / "many"), Entries(base / "one"));
        for (const std::string& name : Entries(base / "one")) {
          EXPECT_EQ(ReadFile(base / "many" / name), ReadFile(base / "one" / name)) << name;
        }
        // Cleared for each combination, or the files of the format before would still be in the
        // listings.
        fs::remove_all(base);
      }
    }
  }
}

// A condition the database answers from an index gives the index's order, which no range
// follows: the table is read in one piece, and the file is still the one job's.
TEST_F(ExportCommand, AConditionOnAnIndexKeepsTheOrderOfOneSelect) {
  ASSERT_EQ(
      Shell("echo idx-pw | " MORLIN_DB_PROGRAM " add-user " + database + " IDX --password-stdin"),
      0);
  ASSERT_EQ(Shell(MORLIN_DB_PROGRAM " grant " + database + " SHOP IDX"), 0);
  // N runs against the row order: the first row holds 150000 and the last 1. With N > 10, an index
  // scan starts at 11 while a scan by row id starts at 150000, so pieces joined by row id would be
  // plainly in another order.
  ASSERT_EQ(
      Shell("sqlite3 " + database +
            "/IDX.sqlite \"CREATE TABLE DOWN(N INTEGER, T TEXT);"
            " WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 150000)"
            " INSERT INTO DOWN SELECT 150001 - i, 'row ' || i FROM c;"
            " CREATE INDEX DOWN_N ON DOWN(N);\""),
      0);
  const fs::path base = out;
  out = base / "one";
  Outcome one = Export("--schema IDX --table DOWN --format csv --where \"N > 10\" --jobs 1");
  ASSERT_EQ(one.status, 0) << one.err;
  out = base / "many";
  Outcome many = Export("--schema IDX --table DOWN --format csv --where \"N > 10\" --jobs 8");
  ASSERT_EQ(many.status, 0) << many.err;
  // Compared with == inside EXPECT_TRUE, so that a mismatch does not print two files of about
  // 150000 lines.
  EXPECT_TRUE(ReadFile(base / "many" / "DOWN.CSV") == ReadFile(base / "one" / "DOWN.CSV"));
}

// A writer moves amounts between two tables, one transaction at a time, while runs of
// several jobs read them: every run's two files hold the same sum.
TEST_F(ExportCommand, AConcurrentWritersMoveIsSeenWholeOrNotAtAll) {
  ASSERT_EQ(
      Shell("echo bank-pw | " MORLIN_DB_PROGRAM " add-user " + database + " BANK --password-stdin"),
      0);
  ASSERT_EQ(Shell(MORLIN_DB_PROGRAM " grant " + database + " SHOP BANK"), 0);
  const std::string bank = database + "/BANK.sqlite";
  // 20000 accounts of 100 in one table and of 0 in the other: the total is 2000000, and every move
  // keeps it.
  ASSERT_EQ(Shell("sqlite3 " + bank +
                  " \"CREATE TABLE ACCT_A(ID INTEGER, AMOUNT INTEGER);"
                  " CREATE TABLE ACCT_B(ID INTEGER, AMOUNT INTEGER);"
                  " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
                  " INSERT INTO ACCT_A SELECT i, 100 FROM n;"
                  " INSERT INTO ACCT_B SELECT ID, 0 FROM ACCT_A;\""),
            0);
  const fs::path stopFile = folder / "stop-writer";
  // One pass moves 1 in each of the 20000 accounts, so a run that saw the two tables on different
  // sides of a move would be off by 20000 or a multiple of it. A pass that meets a lock gives up
  // after a millisecond, and the loop tries again until the stop file exists.
  std::string writer = "while [ ! -e " + stopFile.string() + " ]; do sqlite3 -cmd '.timeout 1' " +
                       bank +
                       " 'BEGIN; UPDATE ACCT_A SET AMOUNT = AMOUNT - 1;"
                       " UPDATE ACCT_B SET AMOUNT = AMOUNT + 1; COMMIT;' >/dev/null 2>&1; done";
  // The loop runs in the background, and its process id is kept in a file because the end of the
  // test has to wait for it.
  ASSERT_EQ(
      Shell("(" + writer + ") >/dev/null 2>&1 & echo $! > " + (folder / "writer.pid").string()), 0);
  // Takes the number behind the first comma: "17,93" adds 93. stoll stops at the carriage return
  // that getline leaves on the line.
  auto sum = [](const std::string& csv) {
    long long total = 0;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the column names
    while (std::getline(lines, line)) total += std::stoll(line.substr(line.find(',') + 1));
    return total;
  };
  const fs::path base = out;
  for (int run = 0; run < 6; ++run) {
    out = base / std::to_string(run);
    // Even runs use one job and odd ones eight, so both ways of reading meet the writer.
    Outcome outcome = Export(std::string("--schema BANK --all-tables --format csv --jobs ") +
                             (run % 2 == 0 ? "1" : "8"));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(sum(ReadFile(out / "ACCT_A.CSV")) + sum(ReadFile(out / "ACCT_B.CSV")), 2000000)
        << run;
  }
  // The stop file ends the loop after its current pass. The wait matters because the database
  // folder is removed at the end of the suite, and the writer must not be using it then.
  std::ofstream(stopFile).put('\n');
  Shell("while kill -0 $(cat " + (folder / "writer.pid").string() +
        ") 2>/dev/null; do sleep 0.05; done");
}

// A file that grows past the limit fails with "File too large": reported with its name, no
// part of it left, and the small table after it still exported.
TEST_F(ExportCommand, AWriteThatFailsHalfWayLeavesNoFile) {
  // bash counts this limit in units of 1024 bytes, so a file may grow to 64 KiB, far less than
  // LARGE needs. The signal for passing it is ignored, and an ignored signal stays ignored in the
  // programs bash starts: the write then returns an error instead of the process being killed.
  Outcome outcome = Export("--table LARGE --table ALPHA", "trap \"\" XFSZ; ulimit -f 64; ");
  EXPECT_EQ(outcome.status, 1);
  // The message must give the final name of the file, not that of the temporary one being written.
  EXPECT_NE(
      outcome.err.find("Cannot write file '" + (out / "LARGE.SQL").string() + "': File too large"),
      std::string::npos)
      << outcome.err;
  EXPECT_EQ(Entries(out), std::vector<std::string>{"ALPHA.SQL"});
}

// Interrupted while a table is written: its temporary file goes with the program.
TEST_F(ExportCommand, AnInterruptLeavesNoPartialFile) {
  // Made here because the loop below lists the folder before the child may have got so far.
  fs::create_directories(out);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // exec replaces the child, so its process id is the export's own and the signal reaches it with
  // no shell in between. If exec fails, the child must leave through _exit, or it would go on
  // running the tests as a second process.
  if (child == 0) {
    ::execl(MORLIN_EXPORT_PROGRAM, MORLIN_EXPORT_PROGRAM, "--user", "SHOP", "--host",
            database.c_str(), "--password-file", (folder / "password").c_str(), "--table", "HUGE",
            "--quiet", "--output-dir", out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool seen = false;
  // Looks about once a millisecond and gives up after 20000 looks, some 20 seconds at least.
  for (int i = 0; i < 20000 && !seen; ++i) {
    for (const std::string& name : Entries(out))
      seen = seen || name.find(".tmp-") != std::string::npos;
    if (!seen) ::usleep(1000);
  }
  ::kill(child, SIGINT);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Asserted after the kill and the wait, so that a failure here does not leave the child running.
  ASSERT_TRUE(seen) << "the temporary file never appeared";
  // The process must end by the signal itself: a caller can then tell an interrupt from an
  // ordinary error status.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(Entries(out), std::vector<std::string>{});
}

// Two tables written at once, both interrupted: neither temporary file is left.
TEST_F(ExportCommand, AnInterruptOfSeveralJobsLeavesNoPartialFile) {
  fs::create_directories(out);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(MORLIN_EXPORT_PROGRAM, MORLIN_EXPORT_PROGRAM, "--user", "SHOP", "--host",
            database.c_str(), "--password-file", (folder / "password").c_str(), "--table", "HUGE",
            "--table", "HUGE", "--jobs", "2", "--quiet", "--output-dir", out.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::size_t seen = 0;
  for (int i = 0; i < 20000 && seen < 2; ++i) {
    // Counted afresh at each look, because both files must be there at the same moment; adding up
    // over the looks would count one file twice.
    seen = 0;
    for (const std::string& name : Entries(out)) seen += name.find(".tmp-") != std::string::npos;
    if (seen < 2) ::usleep(1000);
  }
  ::kill(child, SIGINT);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(seen, 2u) << "the temporary files never appeared";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(Entries(out), std::vector<std::string>{});
}

// A comment at the end of the condition must not take in the ORDER BY that follows, nor
// change what the count sees.
TEST_F(ExportCommand, AConditionEndingInALineCommentKeepsTheOrdering) {
  // If the comment took in the ORDER BY, the rows would come in table order, 1 before 2.5; the
  // expected file has 2.5 first.
  Outcome csv = Export(
      "--table PERSON --format csv --where \"ID > 0 -- every row\" "
      "--order-by \"ID DESC\" --date-format YYYY");
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(ReadFile(out / "PERSON.CSV"),
            "ID,NAME,BORN,HOME,NOTE\r\n2.5,\"Smith\",,0000000F.0000.0002,\"50% off\"\r\n"
            "1,\"O'Neil\",1961,,\"line 1\\10line 2\"\r\n");

  Outcome sql = Export("--table PERSON --where \"ID < 2 -- the first\" --order-by ID");
  EXPECT_EQ(sql.status, 0) << sql.err;
  std::string script = ReadFile(out / "PERSON.SQL");
  // The count runs with the same condition: one of the two persons has an ID below 2.
  EXPECT_NE(script.find(" * Number of rows:   '1'"), std::string::npos) << script;
  // The line break after the comment is what keeps the ORDER BY alive, and the script's header
  // shows it.
  EXPECT_NE(script.find("WHERE ID < 2 -- the first\r\n ORDER BY ID'"), std::string::npos) << script;

  // A comment that is never closed would hide the ORDER BY as well: refused, as Oracle does.
  Outcome open = Export("--table PERSON --where \"ID > 0 /* every row\" --order-by \"ID DESC\"");
  // Status 1 and not 2: the command line is well formed, it is the statement that is refused.
  EXPECT_EQ(open.status, 1);
  EXPECT_NE(open.err.find("ORA-01742: comment not properly terminated"), std::string::npos)
      << open.err;
}

struct StatusCase {
  const char* name;
  const char* user;
  const char* arguments;
  int status;
  // Looked for as a part of the error output, so the text around it may vary.
  const char* message;  // on standard error, or "" for none
};

// Nothing that lost data or found nothing to look at is a success.
TEST_F(ExportCommand, ExitStatusesOfSchemasAndOptions) {
  // 0 is success, 1 an export that could not be done and 2 a wrong command line. A schema that is
  // missing and one that is not granted get the same wording. An empty schema is a success whether
  // it is one's own or granted.
  const StatusCase cases[] = {
      {"missing schema", "SHOP", "--schema NOSUCH --all-tables", 1,
       "schema NOSUCH does not exist or is not visible"},
      {"existing schema not granted", "SHOP", "--schema LONELY --all-tables", 1,
       "schema LONELY does not exist or is not visible"},
      {"granted empty schema", "SHOP", "--schema EMPTY --all-tables", 0, ""},
      {"own empty schema", "EMPTY", "--all-tables", 0, ""},
      {"own schema", "SHOP", "--all-tables --format csv", 0, ""},
      {"empty date format", "SHOP", "--table PERSON --date-format \"\"", 2,
       "--date-format: the format model may not be empty"},
  };
  for (const StatusCase& c : cases) {
    Outcome outcome = Export(c.arguments, "", c.user);
    EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.err;
    // With no message expected, standard error must be empty, so that a stray warning fails the
    // case too.
    if (*c.message == '\0') {
      EXPECT_EQ(outcome.err, "") << c.name;
    } else {
      EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.name << ": " << outcome.err;
    }
  }
  // The success still has to say that there was nothing to export.
  EXPECT_NE(Export("--schema EMPTY --all-tables").out.find("No tables in schema EMPTY"),
            std::string::npos);
  // An empty user name would be filled in from the environment by a driver's client library.
  EXPECT_EQ(Shell("echo shop-pw | " MORLIN_EXPORT_PROGRAM " --user \"\" --host " + database +
                  " --password-stdin --table PERSON --output-dir " + out.string() + " 2>/dev/null"),
            2);
}

// A run killed outright leaves its temporary file; the next export into the folder removes
// it, but never the file of a run that is still alive, even one that is stopped.
TEST_F(ExportCommand, TemporaryFilesOfKilledRunsAreRemovedThoseOfLiveOnesKept) {
  fs::create_directories(out);
  // One job, so that each run has one temporary file, not a part per range.
  auto startHuge = [&] {
    // A failed fork returns -1 to the caller, whose ASSERT_GT stops the test before a signal is
    // sent to that number.
    pid_t child = ::fork();
    if (child == 0) {
      ::execl(MORLIN_EXPORT_PROGRAM, MORLIN_EXPORT_PROGRAM, "--user", "SHOP", "--host",
              database.c_str(), "--password-file", (folder / "password").c_str(), "--table", "HUGE",
              "--jobs", "1", "--quiet", "--output-dir", out.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return child;
  };
  // Stopped once its header is written: the file is made, locked and in use.
  auto stopWhenWriting = [&](pid_t child, const std::string& other) {
    // Returns the name of the temporary file once it has content, or an empty string when the
    // looks run out. The name in other is passed over, so that the second call does not take the
    // killed run's leftover for the live run's file.
    for (int i = 0; i < 20000; ++i) {
      for (const std::string& name : Entries(out)) {
        // The file can vanish between the listing and the size query. file_size then returns the
        // largest value, which is above 0, so the error code has to be tested as well.
        std::error_code gone;
        if (name != other && name.rfind(".HUGE.SQL.tmp-", 0) == 0 &&
            fs::file_size(out / name, gone) > 0 && !gone) {
          ::kill(child, SIGSTOP);
          return name;
        }
      }
      ::usleep(1000);
    }
    return std::string();
  };

  pid_t killed = startHuge();
  ASSERT_GT(killed, 0);
  // The run is stopped in the middle of its table and then killed. SIGKILL cannot be caught, so
  // the program has no chance to clean up after itself.
  std::string stale = stopWhenWriting(killed, "");
  ::kill(killed, SIGKILL);
  int status = 0;
  ::waitpid(killed, &status, 0);
  // Checked after the wait, so that the child is gone even if no file was ever seen.
  ASSERT_NE(stale, "") << "the temporary file never appeared";
  ASSERT_TRUE(fs::exists(out / stale));

  pid_t live = startHuge();
  ASSERT_GT(live, 0);
  std::string inUse = stopWhenWriting(live, stale);
  ASSERT_NE(inUse, "");
  // Runs while the other export is stopped but alive, so a rule that took an idle file for an
  // abandoned one would delete the wrong one.
  Outcome next = Export("--table ALPHA");
  EXPECT_EQ(next.status, 0) << next.err;
  std::vector<std::string> entries = Entries(out);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), stale), 0) << "left by the killed run";
  EXPECT_EQ(std::count(entries.begin(), entries.end(), inUse), 1) << "the live run's";

  ::kill(live, SIGCONT);
  ::waitpid(live, &status, 0);
  // Once continued, the stopped run must finish normally and put HUGE.SQL in place, which shows
  // that its temporary file was not touched.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"ALPHA.SQL", "HUGE.SQL"}));
}

TEST_F(ExportCommand, UsageErrorsAndHelp) {
  // Each of these must be refused as usage, status 2: nothing to export, two choices that exclude
  // each other, an unknown format or target, or a number out of range.
  EXPECT_EQ(Export("").status, 2) << "no table named";
  EXPECT_EQ(Export("--table A --all-tables").status, 2);
  EXPECT_EQ(Export("--table A --format xml").status, 2);
  EXPECT_EQ(Export("--table A --target oracle8").status, 2);
  EXPECT_EQ(Export("--table A --rows-per-insert 0").status, 2);
  EXPECT_EQ(Export("--table A --commit-every -1").status, 2);
  // A wrong password gives 1, unlike the usage errors above, because the options themselves are in
  // order.
  EXPECT_EQ(Shell("echo wrong | " MORLIN_EXPORT_PROGRAM " --user SHOP --host " + database +
                  " --password-stdin --table PERSON --output-dir " + out.string() +
                  " 2>/dev/null >/dev/null"),
            1)
      << "a failed logon";
  EXPECT_EQ(Shell(MORLIN_EXPORT_PROGRAM " --user SHOP --host " + database + " --password-file " +
                  (folder / "password").string() + " --table ALPHA " + "--quiet --output-dir " +
                  out.string()),
            0);
  EXPECT_TRUE(fs::exists(out / "ALPHA.SQL"));

  fs::path helpFile = folder / "help";
  EXPECT_EQ(Shell(MORLIN_EXPORT_PROGRAM " --help >" + helpFile.string()), 0);
  std::string text = ReadFile(helpFile);
  // Options are listed by hand, so a new one has to be added here for its help text to be checked.
  for (const char* option : {"--user",
                             "--host",
                             "--password-stdin",
                             "--password-file",
                             "--schema",
                             "--table",
                             "--all-tables",
                             "--format",
                             "--delete-first",
                             "--add-commit",
                             "--where",
                             "--order-by",
                             "--date-format",
                             "--field-delimiter",
                             "--string-delimiter",
                             "--no-select-in-header",
                             "--output-dir",
                             "--quiet",
                             "--compress",
                             "--file-name",
                             "--split-rows",
                             "--split-bytes",
                             "--query",
                             "--manifest",
                             "--verify",
                             "--target",
                             "--rows-per-insert",
                             "--commit-every"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
}

// The file options as written on the command line: a query alone, sizes with their units, a
// compression named in any case, and the usage errors of each.
TEST_F(ExportCommand, TheFileOptionsReachTheFiles) {
  // A query has no schema, so {schema} is empty and its file name starts with the dot; its name is
  // put in upper case like a table's. N > 19998 leaves the rows 19999 and 20000, the 2 in the
  // manifest. Neither file reaches 15000 rows, but splitting still numbers the single part 1.
  Outcome files = Export(
      "--query \"recent=SELECT N FROM LARGE WHERE N > 19998\" --table ALPHA --compress ZSTD "
      "--manifest --verify --split-rows 15000 --file-name \"{schema}.{table}.{part}{ext}\"");
  EXPECT_EQ(files.status, 0) << files.err;
  EXPECT_EQ(Entries(out), (std::vector<std::string>{".RECENT.1.SQL.zst", "MANIFEST.json",
                                                    "SHOP.ALPHA.1.SQL.zst"}));
  EXPECT_NE(ReadFile(out / "MANIFEST.json").find("\"table\": \"RECENT\", \"part\": 1, \"rows\": 2"),
            std::string::npos);

  fs::remove_all(out);
  // A row takes at most 42 bytes here, so the table stays below 840000 bytes plus the header, more
  // than one part of 524288 and less than two.
  Outcome parts = Export("--table LARGE --format csv --split-bytes 512K --quiet");
  EXPECT_EQ(parts.status, 0) << parts.err;
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"LARGE_1.CSV", "LARGE_2.CSV"}));
  // A part ends after the row that reaches the limit, not before it: the file is at least as large
  // as asked, and less than one more row's length of 100 bytes above it.
  EXPECT_GE(fs::file_size(out / "LARGE_1.CSV"), 512u * 1024);
  EXPECT_LT(fs::file_size(out / "LARGE_1.CSV"), 512u * 1024 + 100);

  // A query needs a name, an equals sign and a statement; the first three each lack one of them.
  for (const char* wrong :
       {"--query recent", "--query \"=SELECT 1\"", "--query recent=", "--table A --compress rar",
        "--table A --split-rows -1", "--table A --split-bytes lots"}) {
    Outcome outcome = Export(wrong);
    EXPECT_EQ(outcome.status, 2) << wrong << outcome.err;
  }
}

// The CSV that other tools read and JSON Lines, each with its own date default, and the
// choices that cannot work refused before anything is read.
TEST_F(ExportCommand, Rfc4180AndJsonLinesFilesAndTheirUsageErrors) {
  // Against the classic format, O'Neil stays bare, the date keeps its time, and the line feed is
  // written as itself inside quotes, not as a code.
  Outcome csv = Export("--table PERSON --format csv --csv-dialect rfc4180");
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(ReadFile(out / "PERSON.CSV"),
            "ID,NAME,BORN,HOME,NOTE\r\n"
            "1,O'Neil,1961-03-02 08:15:30,,\"line 1\nline 2\"\r\n"
            "2.5,Smith,,0000000F.0000.0002,50% off\r\n");

  // No person has an ID above 3 and the header is off, so the mark is all that remains: it must be
  // written even when no row follows.
  Outcome marked = Export(
      "--table PERSON --format csv --csv-dialect rfc4180 --null \"\\N\" --no-header --bom "
      "--encoding utf-8 --where \"ID > 3\"");
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(ReadFile(out / "PERSON.CSV"), "\xEF\xBB\xBF");

  // The missing date shows the NULL text. Bash keeps a backslash before N inside double quotes, so
  // the program receives both characters.
  Outcome nulls = Export(
      "--table PERSON --format csv --csv-dialect rfc4180 --null \"\\N\" "
      "--no-header --where \"ID = 2.5\" --date-format YYYY");
  EXPECT_EQ(nulls.status, 0) << nulls.err;
  EXPECT_EQ(ReadFile(out / "PERSON.CSV"), "2.5,Smith,\\N,0000000F.0000.0002,50% off\r\n");

  // The line feed is escaped, so each record stays on one line of the file.
  Outcome jsonl = Export("--table PERSON --format jsonl");
  EXPECT_EQ(jsonl.status, 0) << jsonl.err;
  EXPECT_EQ(ReadFile(out / "PERSON.JSONL"),
            "{\"ID\":1,\"NAME\":\"O'Neil\",\"BORN\":\"1961-03-02T08:15:30\",\"HOME\":null,"
            "\"NOTE\":\"line 1\\nline 2\"}\n"
            "{\"ID\":2.5,\"NAME\":\"Smith\",\"BORN\":null,\"HOME\":\"0000000F.0000.0002\","
            "\"NOTE\":\"50% off\"}\n");

  struct Usage {
    const char* options;
    const char* message;
  };
  // Emptied so that the check after the loop sees files from the refused runs alone.
  fs::remove_all(out);
  const Usage usages[] = {
      {"--format sql --bom", "morlin-export: --bom: only for --format csv\n"},
      {"--format jsonl --csv-dialect rfc4180",
       "morlin-export: --csv-dialect: only for --format csv\n"},
      {"--format csv --quote-all",
       "morlin-export: Quoting every string needs the RFC 4180 dialect.\n"},
      {"--format csv --csv-dialect rfc4180 --string-delimiter \"\"",
       "morlin-export: RFC 4180 CSV needs a string delimiter of one character: the quote.\n"},
      {"--format csv --encoding UTF-16",
       "morlin-export: The encoding 'UTF-16' does not keep ASCII as it is, so the delimiters "
       "and line ends would not be in it.\n"},
  };
  for (const Usage& usage : usages) {
    Outcome outcome = Export(std::string("--table PERSON ") + usage.options);
    EXPECT_EQ(outcome.status, 2) << usage.options;
    // Compared whole, with the program's name and the line end, so a second message or added help
    // text would fail.
    EXPECT_EQ(outcome.err, usage.message) << usage.options;
  }
  EXPECT_EQ(Entries(out), std::vector<std::string>{}) << "a usage error writes nothing";

  // The read-back check knows the classic CSV only: an RFC 4180 file is refused, not passed
  // unread or failed on values it would misread.
  for (const char* options :
       {"--format csv --csv-dialect rfc4180 --verify", "--target postgres --verify"}) {
    // Status 1 and no file at all: the refusal must not leave behind an export that looks
    // verified.
    Outcome verified = Export(std::string("--table PERSON ") + options);
    EXPECT_EQ(verified.status, 1) << options;
    EXPECT_NE(verified.err.find("cannot be read back to verify them"), std::string::npos)
        << options << ": " << verified.err;
  }
  EXPECT_EQ(Entries(out), std::vector<std::string>{});
}

// A job saved by one run and read by the next writes the same files; what the command line
// gives as well wins; a job file with a name that is no option is a usage error.
TEST_F(ExportCommand, SavedJobsRunAgain) {
  const fs::path job = folder / "saved.job";
  // The values are chosen to be hard to store: a delimiter that is special to the shell, and a
  // condition holding both -- and #, which a careless reader of the job file could take for the
  // start of a comment.
  Outcome saved = Export(
      "--table person --table ALPHA --format csv --field-delimiter \\| "
      "--date-format YYYY --where \"1 = 1 -- # all\" --save-job " +
      job.string());
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::string text = ReadFile(job);
  // The saved job must not hold the password, since it is an ordinary file that stays behind.
  EXPECT_EQ(text.find("shop-pw"), std::string::npos) << text;
  const fs::path first = folder / "out-first-run";
  fs::remove_all(first);
  // The first result is moved aside because both runs write to the same folder; the second must
  // make every file anew.
  fs::rename(out, first);

  Outcome again = Export("--job " + job.string());
  ASSERT_EQ(again.status, 0) << again.err;
  ASSERT_EQ(Entries(out), Entries(first));
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"ALPHA.CSV", "PERSON.CSV"}));
  for (const std::string& name : Entries(out)) {
    EXPECT_EQ(ReadFile(out / name), ReadFile(first / name)) << name;
  }
  // Two runs could agree and both be wrong, so this checks that the saved delimiter and date
  // format really took effect.
  EXPECT_NE(ReadFile(out / "PERSON.CSV").find("1|\"O'Neil\"|1961|"), std::string::npos);

  fs::remove_all(out);
  // The table on the command line replaces the saved list and is not added to it, so PERSON is no
  // longer exported.
  Outcome overridden = Export("--job " + job.string() + " --format sql --table alpha");
  ASSERT_EQ(overridden.status, 0) << overridden.err;
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"ALPHA.SQL"}));

  std::ofstream(folder / "odd.job") << "table=\"ALPHA\"\ncolour=\"red\"\n";
  Outcome odd = Export("--job " + (folder / "odd.job").string());
  EXPECT_EQ(odd.status, 2);
  // The message must name the unknown option, or the user could not find it in the job file.
  EXPECT_NE(odd.err.find("colour"), std::string::npos) << odd.err;
}

// The newer options go into a saved job and come back: the files of the second run are the
// first run's, byte for byte.
TEST_F(ExportCommand, SavedJobsKeepTheFileSqlAndCsvOptions) {
  // Each run groups options that may be used together, so that all of them pass through the job
  // file. The braces of the file name need no quotes: without a comma or a range, bash leaves them
  // as they are.
  const std::string runs[] = {
      "--table PERSON --format csv --csv-dialect rfc4180 --null NULL --quote-all --no-header "
      "--bom --compress gzip --file-name {schema}-{table}{ext} --manifest",
      "--table PERSON --table LARGE --target postgres --rows-per-insert 3 --commit-every 2 "
      "--split-rows 5000",
      "--query \"few=SELECT ID FROM PERSON\" --format jsonl --compress zstd",
      "--table LARGE --verify --split-bytes 64K",
  };
  for (const std::string& run : runs) {
    const fs::path job = folder / "newer.job";
    // Needed for each run, as the files of the one before would otherwise be moved aside with the
    // new ones and fail the comparison.
    fs::remove_all(out);
    Outcome saved = Export(run + " --save-job " + job.string());
    ASSERT_EQ(saved.status, 0) << run << "\n" << saved.err;
    const fs::path first = folder / "out-newer-first";
    fs::remove_all(first);
    fs::rename(out, first);
    Outcome again = Export("--job " + job.string());
    ASSERT_EQ(again.status, 0) << run << "\n" << again.err << ReadFile(job);
    // Equal lists cover the compression suffixes, the part numbers and the naming pattern before
    // any content is compared.
    ASSERT_EQ(Entries(out), Entries(first)) << run << "\n" << ReadFile(job);
    for (const std::string& name : Entries(out)) {
      // The manifest holds the run's start time.
      if (name == "MANIFEST.json") continue;
      EXPECT_EQ(ReadFile(out / name), ReadFile(first / name)) << run << ": " << name;
    }
  }
}

}  // namespace
