// morlin-db as a user runs it: scripts run back, failures with their line, the demo.
#include "tests/local/local_fixture.h"

#include "export/output_file.h"
#include "export/sql_writer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace local_test {
namespace {

// Starts morlin-db through the shell and compares its exit status, output and error text, then
// reads the database back through a session to see what was really stored. Run feeds standard
// input from a file and catches both outputs in files under root; RunScript adds the folder, user
// and script file on top of it. These files have fixed names, so runs follow one another and each
// overwrites what the last one left. The database used is the one folder names at the moment of
// the call, which lets a test move on to a second database halfway.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class MorlinDbTest : public LocalDatabase {
 protected:
  // Runs morlin-db with arguments (shell words) and the given standard input.
  Outcome Run(const std::string& arguments, const std::string& input = kPassword) {
    // The unnamed stream closes at the end of its statement, so the input is complete on disk
    // before the shell opens it. The added newline ends the password line.
    std::string in = root + "/stdin";
    std::ofstream(in, std::ios::binary) << input << "\n";
    std::string command = std::string(MORLIN_DB_PROGRAM) + " " + arguments + " <" + in + " >" +
                          root + "/stdout 2>" + root + "/stderr";
    int status = std::system(command.c_str());
    Outcome outcome;
    // std::system gives a wait status, not the exit code itself, so the code has to be taken out
    // of it. A shell that was ended by a signal or could not be started gives -1, which matches no
    // expected code.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = Slurp(root + "/stdout");
    outcome.err = Slurp(root + "/stderr");
    return outcome;
  }
  // Binary mode keeps line ends as written. A file that cannot be opened reads as an empty string,
  // with no failure of its own.
  static std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  std::string Script(const std::string& name, const std::string& text) {
    std::string path = root + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Leaves Run's input at its default, so the user has to exist with kPassword as the password.
  Outcome RunScript(const std::string& user, const std::string& text) {
    return Run("run " + folder + " " + user + " " + Script("script.sql", text) +
               " --password-stdin");
  }
};

// What the SQL writer produces for the worked example, CR LF line ends included.
constexpr const char* kExportedScript =
    "/*\r\n * Morlin - Tessary Version 1.0.0\r\n * notice\r\n * \r\n *\r\n */\r\n\r\n"
    "/* Delete table */\r\nDELETE SHOP.PERSON;\r\n\r\n/* Insert into table */\r\n"
    "INSERT INTO SHOP.PERSON (ID,NAME,BORN,HOME,NOTE) VALUES (1,'O'||CHR(39)||'Neil',"
    "TO_DATE('2437361;29730','J;SSSSS'),NULL,'line 1'||CHR(10)||'line 2');\r\n"
    "INSERT INTO SHOP.PERSON (ID,NAME,BORN,HOME,NOTE) VALUES (2.5,'Smith',NULL,"
    "CHARTOROWID('0000000F.0000.0002'),'50'||CHR(37)||' off');\r\n\r\n"
    "/* Commit changes */\r\nCOMMIT;\r\n";

TEST_F(MorlinDbTest, RunsAnExportedScriptBack) {
  AddUser("SHOP");
  // Row 99 is there to be removed by the exported DELETE; if it stayed, the query below would
  // return a third row.
  Outcome made =
      RunScript("SHOP",
                "CREATE TABLE PERSON (ID NUMBER, NAME VARCHAR2(20), BORN DATE, HOME ROWID,\n"
                "  NOTE VARCHAR2(40)); -- the worked example's table\n"
                "INSERT INTO PERSON (ID) VALUES (99);\nCOMMIT;\n");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The user was added as SHOP and logs on here as shop, so the case of the name must not matter.
  Outcome outcome = RunScript("shop", kExportedScript);
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");

  auto shop = Logon("SHOP");
  Rows rows;
  ASSERT_TRUE(
      Query(*shop,
            "SELECT ID,NAME,TO_CHAR(BORN,'J;SSSSS'),ROWIDTOCHAR(HOME),NOTE FROM SHOP.PERSON "
            "ORDER BY ID",
            rows)
          .ok());
  // The CHR pieces come back as plain characters: 39 as the apostrophe, 10 as the newline, 37 as
  // the percent sign. The date is a Julian day and the seconds since midnight, 29730 being
  // 08:15:30.
  Rows expected = {{"1", "O'Neil", "2437361;29730", std::nullopt, "line 1\nline 2"},
                   {"2.5", "Smith", std::nullopt, "0000000F.0000.0002", "50% off"}};
  EXPECT_EQ(rows, expected);
}

TEST_F(MorlinDbTest, FailureStopsWithItsLineAndKeepsNothingUncommitted) {
  AddUser("SHOP");
  ASSERT_EQ(RunScript("SHOP",
                      "CREATE TABLE T (N NUMBER, S VARCHAR2(10));\n"
                      "INSERT INTO T (N) VALUES (1);\nCOMMIT;\n")
                .exitCode,
            0);
  // The semicolons inside the string and inside the comment must not end a statement, and the
  // two-line comment must still count as two lines.
  Outcome outcome = RunScript("SHOP",
                              "DELETE T;\n"
                              "INSERT INTO T (N,S) VALUES (2,'a;b');\n"
                              "/* a comment; with a semicolon\n   over two lines */\n"
                              "INSERT INTO T (N) VALUES (3);\n"
                              "INSERT INTO\n  NOWHERE (N) VALUES (4);\n"
                              "INSERT INTO T (N) VALUES (5);\nCOMMIT;\n");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "line 6: ORA-00942: table or view does not exist: NOWHERE\n");
  auto shop = Logon("SHOP");
  Rows rows;
  ASSERT_TRUE(Query(*shop, "SELECT N FROM T", rows).ok());
  // The DELETE and the rows 2 and 3 are undone, and the script stops before row 5 and its COMMIT,
  // so the row committed earlier is what remains.
  EXPECT_EQ(rows, (Rows{{"1"}}));

  // What was committed before the failure stays.
  outcome = RunScript("SHOP",
                      "INSERT INTO T (N) VALUES (7);\nCOMMIT;\nINSERT INTO T (N) VALUES (8);\n"
                      "SELEC 1;\n");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err.substr(0, 18), "line 4: ORA-00900:");
  ASSERT_TRUE(Query(*shop, "SELECT N FROM T ORDER BY N", rows).ok());
  EXPECT_EQ(rows, (Rows{{"1"}, {"7"}}));
}

// Exit status 2 stands for a command line that cannot be understood, 1 for a command that was
// understood but failed, and 0 for success, help included.
TEST_F(MorlinDbTest, UsageAndLogonErrors) {
  EXPECT_EQ(Run("").exitCode, 2);
  EXPECT_EQ(Run("frobnicate").exitCode, 2);
  EXPECT_EQ(Run("run --help").exitCode, 0);
  AddUser("SHOP");
  Outcome wrong = Run("run " + folder + " SHOP " + Script("s.sql", "COMMIT;") + " --password-stdin",
                      "not the password");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.err.find("ORA-01017"), std::string::npos);
  // The rejected password must not be repeated in the error text.
  EXPECT_EQ(wrong.err.find("not the password"), std::string::npos);
  Outcome added = Run("add-user " + folder + " hr --password-stdin", "hr password");
  EXPECT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(Run("grant " + folder + " HR SHOP").exitCode, 0);
  EXPECT_EQ(Run("grant " + folder + " HR NOBODY").exitCode, 1);
  EXPECT_EQ(Run("create " + folder).exitCode, 1);  // already a database
}

// Values the export writes as long CHR chains: read from one database, written by the SQL
// writer, run back into another one with morlin-db and read there byte for byte.
TEST_F(MorlinDbTest, LongChainsRunBackByteForByte) {
  const std::string table = "CREATE TABLE LV (ID NUMBER, L LONG, V VARCHAR2(4000));\nCOMMIT;\n";
  AddUser("SHOP");
  ASSERT_EQ(RunScript("SHOP", table).exitCode, 0);
  std::string controls;
  // Cycles through the codes 1 to 31 for 1,048,576 bytes: i = 30 gives 31 and i = 31 starts again
  // at 1, so no zero byte occurs.
  for (std::size_t i = 0; i < (1u << 20); ++i) controls += static_cast<char>(1 + i % 31);
  std::string letters;
  // The letter takes two bytes in UTF-8, so 2000 of them fill the 4000 of column V exactly.
  for (int i = 0; i < 2000; ++i) letters += "Ж";
  {
    auto shop = Logon("SHOP");
    ASSERT_TRUE(Exec(*shop, "INSERT INTO LV (ID, V) VALUES (1, '" + letters + "')").ok());
    ASSERT_TRUE(Exec(*shop, "CREATE TABLE C (X LONG)").ok());
    // The control characters come in through the session's own functions.
    ASSERT_TRUE(Exec(*shop,
                     "INSERT INTO C (X) VALUES (CHR(1)||CHR(2)||CHR(3)||CHR(4)||CHR(5)||CHR(6)||"
                     "CHR(7)||CHR(8)||CHR(9)||CHR(10)||CHR(11)||CHR(12)||CHR(13)||CHR(14)||"
                     "CHR(15)||CHR(16)||CHR(17)||CHR(18)||CHR(19)||CHR(20)||CHR(21)||CHR(22)||"
                     "CHR(23)||CHR(24)||CHR(25)||CHR(26)||CHR(27)||CHR(28)||CHR(29)||CHR(30)||"
                     "CHR(31))")
                    .ok());
    // hex gives 33,826 pairs of zeros, and each pair is replaced by the 31 characters in C. That
    // makes 1,048,606 characters, which substr cuts to 1,048,576; one pair fewer would end one
    // character short.
    ASSERT_TRUE(Exec(*shop,
                     "UPDATE LV SET L = (SELECT substr(replace(hex(zeroblob(33826)), "
                     "'00', X), 1, 1048576) FROM C)")
                    .ok());
    ASSERT_EQ(One(*shop, "SELECT L FROM LV"), controls);
    ASSERT_TRUE(Exec(*shop, "COMMIT").ok());
  }
  std::string script = root + "/LV.SQL";
  {
    auto shop = Logon("SHOP");
    std::unique_ptr<oci::Statement> select;
    ASSERT_TRUE(shop->Prepare("SELECT ID, L, V FROM LV", select).ok());
    ASSERT_TRUE(select->Execute().ok());
    ASSERT_TRUE(select->Fetch().ok());
    int fd = ::open(script.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    OutputBuffer out(fd);
    out.Write("INSERT INTO LV (ID,L,V) VALUES (1,");
    // Columns count from 0, so 1 and 2 are L and V; the ID is already written as a literal.
    for (int column : {1, 2}) {
      oci::Field field = select->Column(column);
      WriteSqlString(field.data, field.size, out);
      out.Write(column == 1 ? "," : ");\n");
    }
    // Flush comes before close, since what is still in the buffer would otherwise not reach the
    // file.
    EXPECT_TRUE(out.Flush());
    ::close(fd);
  }
  // From here on AddUser, Logon and RunScript work on the second database, which needs its own
  // user and table.
  folder = root + "/second";
  ASSERT_TRUE(oci::local::CreateDatabase(folder).ok());
  AddUser("SHOP");
  ASSERT_EQ(RunScript("SHOP", table).exitCode, 0);
  // The script holds one INSERT and no COMMIT, yet a new session must find the row: a run that
  // succeeds commits at its end.
  Outcome outcome = Run("run " + folder + " SHOP " + script + " --password-stdin");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err.substr(0, 300);
  auto second = Logon("SHOP");
  Rows rows;
  ASSERT_TRUE(Query(*second, "SELECT L, V FROM LV", rows).ok());
  ASSERT_EQ(rows.size(), 1u);
  // Compared inside EXPECT_TRUE so that a mismatch does not print the megabyte of control
  // characters.
  EXPECT_TRUE(rows[0][0] == controls);
  EXPECT_TRUE(rows[0][1] == letters);
}

TEST_F(MorlinDbTest, DemoDatabaseIsReadableByDemo) {
  std::string demoFolder = root + "/demo";
  Outcome outcome = Run("demo " + demoFolder + " --password-stdin");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  std::unique_ptr<oci::Session> demo;
  ASSERT_TRUE(oci::LocalLogon({"local", demoFolder}, "DEMO", kPassword, demo).ok());
  EXPECT_EQ(One(*demo, "SELECT COUNT(*) FROM SHOP.BIG"), "200000");
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM all_users"), "4");
  EXPECT_EQ(One(*demo, "SELECT count(*) FROM all_tables WHERE owner = 'O''HARA'"), "1");
  // The leading zeros show that the value stays text and is not turned into the number 123.
  EXPECT_EQ(One(*demo, "SELECT BODY FROM SHOP.NOTES WHERE ID = 1"), "00123");
  // The trailing blanks belong to the value and must survive the fetch.
  EXPECT_EQ(One(*demo, "SELECT CODE FROM SHOP.CODES WHERE RANK = 2"), "BB   ");
  EXPECT_EQ(One(*demo, "SELECT TO_CHAR(BORN,'SYYYY-MM-DD') FROM SHOP.PERSON WHERE ID = -6.25"),
            "-4712-01-01");
  EXPECT_EQ(One(*demo, "SELECT length(BYTES) FROM SHOP.ALL_BYTES"), "255");
  Rows rows;
  std::vector<oci::ColumnDescription> columns;
  ASSERT_TRUE(Query(*demo, "SELECT * FROM SHOP.EVENTS", rows, &columns).ok());
  EXPECT_EQ(columns[1].dbType, 180);
  EXPECT_EQ(columns[2].dbType, 112);
  EXPECT_EQ(rows[1][2], "00042");
}

}  // namespace
}  // namespace local_test
