// The table export against a real local database in a temporary folder: the worked examples
// byte for byte, each sound behaviour, and bad input. Messages are recorded as the user would
// see them.
#include "export/table_export.h"

#include "db/db.h"
#include "export/export_job.h"
#include "export/export_options.h"
#include "export/formats.h"
#include "export/names.h"
#include "export/table_writer.h"
#include "oci/drivers.h"

#include "test_files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using export_test::Entries;
using export_test::ReadFile;

class RecordedProgress : public RowProgress, public StatusText {
 public:
  void SetRange(std::int32_t lower, std::int32_t upper) override {
    rangeLower = lower;
    rangeUpper = upper;
  }
  void SetStep(std::int32_t value) override { step = value; }
  void StepIt() override { ++steps; }
  void SetText(const std::string& text) override { texts.push_back(text); }

  std::int32_t rangeLower = -1;
  std::int32_t rangeUpper = -1;
  std::int32_t step = 0;
  std::int64_t steps = 0;
  std::vector<std::string> texts;
};

class TableExport : public ::testing::Test {
 protected:
  static void Run(const std::string& arguments, const std::string& password) {
    std::string command = "printf '%s\\n' '" + password + "' | " MORLIN_DB_PROGRAM " " + arguments +
                          " --password-stdin";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void RunScript(const std::string& user, const std::string& password,
                        const std::string& script) {
    fs::path file = folder / "script.sql";
    std::ofstream(file, std::ios::binary) << script;
    Run("run " + database + " " + user + " " + file.string(), password);
  }

  static void SetUpTestSuite() {
    ::setenv("MORLIN_TEST_WEAK_PASSWORD_HASH", "1", 1);
    oci::RegisterBuiltinDrivers();
    folder = fs::temp_directory_path() / ("morlin-export-test-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    database = (folder / "db").string();
    ASSERT_EQ(std::system((MORLIN_DB_PROGRAM " create " + database).c_str()), 0);
    Run("add-user " + database + " SHOP", "shop-pw");
    RunScript("SHOP", "shop-pw",
              "CREATE TABLE PERSON (ID NUMBER, NAME VARCHAR2(20), BORN DATE, HOME ROWID, "
              "NOTE VARCHAR2(40));\n"
              "INSERT INTO PERSON VALUES (1, 'O''Neil', TO_DATE('1961-03-02 08:15:30', "
              "'YYYY-MM-DD HH24:MI:SS'), NULL, 'line 1' || CHR(10) || 'line 2');\n"
              "INSERT INTO PERSON VALUES (2.5, 'Smith', NULL, CHARTOROWID('0000000F.0000.0002'), "
              "'50% off');\n"
              "CREATE TABLE EMPTY_ONE (A NUMBER, B VARCHAR2(5));\n"
              "CREATE TABLE MANY (N NUMBER);\n"
              "INSERT INTO MANY WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
              "WHERE i < 70000) SELECT i FROM c;\n"
              "CREATE TABLE TWENTY_FIVE (N NUMBER);\n"
              "INSERT INTO TWENTY_FIVE SELECT N FROM MANY WHERE N <= 25;\n"
              // longer than any define buffer, and NUL bytes inside and alone
              "CREATE TABLE BIG (ID NUMBER, TEXT LONG, V VARCHAR2(10));\n"
              "INSERT INTO BIG VALUES (1, 'short', 'a' || CHR(0) || 'b');\n"
              "INSERT INTO BIG WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
              "WHERE i < 170000) SELECT 2, group_concat(i, ','), CHR(0) FROM c;\n"
              "CREATE TABLE BAD_DATE (ID NUMBER, BORN DATE);\n"
              "INSERT INTO BAD_DATE VALUES (1, TO_DATE('2000-01-01', 'YYYY-MM-DD'));\n"
              "INSERT INTO BAD_DATE VALUES (2, TO_DATE('2000-01-02', 'YYYY-MM-DD'));\n"
              "CREATE TABLE \"my table\" (\"my-col\" VARCHAR2(10), \"Q\"\"T\" NUMBER, X CHAR(4));\n"
              "INSERT INTO \"my table\" VALUES ('a b', 7, 'x');\n"
              "CREATE TABLE \"a/b\" (X NUMBER);\n"
              "INSERT INTO \"a/b\" VALUES (1);\n"
              "CREATE TABLE OTHER_TYPES (ID NUMBER, C CLOB, T TIMESTAMP);\n"
              "INSERT INTO OTHER_TYPES VALUES (1, 'clob '' text', '2001-02-03 04:05:06');\n"
              "COMMIT;\n");
    std::string wide = "CREATE TABLE WIDE (";
    std::string values = "INSERT INTO WIDE VALUES (";
    for (int i = 1; i <= 1200; ++i) {
      wide += (i > 1 ? ", C" : "C") + std::to_string(i) + " NUMBER";
      values += (i > 1 ? ", " : "") + std::to_string(i);
    }
    RunScript("SHOP", "shop-pw", wide + ");\n" + values + ");\nCOMMIT;\n");
    // A stored date that no longer reads, as a damaged file or another writer could leave it:
    // its row fails when it is fetched, after the file was begun.
    ASSERT_EQ(Sqlite(fs::path(database) / "SHOP.sqlite",
                     "UPDATE BAD_DATE SET BORN = 'garbage' WHERE ID = 2"),
              "");
  }

  // Runs sql on a schema file with SQLite itself; its rows as "a|b\n" lines, or the error.
  static std::string Sqlite(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string rows;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) rows = "cannot open";
    // Damage is done past the column checks, whose function only the driver has.
    if (rows.empty())
      sqlite3_exec(db, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    if (rows.empty() && sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      rows = sqlite3_errmsg(db);
    }
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
        rows += (i > 0 ? "|" : "") +
                std::string(bytes ? bytes : "", sqlite3_column_bytes(statement, i));
      }
      rows += "\n";
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  void SetUp() override {
    ::setenv("SOURCE_DATE_EPOCH", "899456707", 1);
    out = folder /
          ("out-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(out);
    messages.clear();
    DbSetMessageFunction([this](const std::string& text) { messages.push_back(text); });
    ASSERT_TRUE(DbLogon("SHOP", "shop-pw", database.c_str()));
    job.outputFolder = out.string();
    job.rowProgress = &progress;
    job.rowStatusText = &progress;
  }
  void TearDown() override {
    DbLogoff();
    DbSetMessageFunction(nullptr);
    ::unsetenv("SOURCE_DATE_EPOCH");
  }

  TableResult Export(const std::string& table) {
    job.tableName = table;
    return ExportTable(job);
  }
  std::string AllMessages() const {
    std::string all;
    for (const std::string& message : messages) all += message + "\n---\n";
    return all;
  }

  static inline fs::path folder;
  static inline std::string database;
  fs::path out;
  ExportJob job;
  RecordedProgress progress;
  std::vector<std::string> messages;
};

TEST_F(TableExport, TheWorkedExampleAsSqlScript) {
  job.deleteFirst = 1;
  job.addCommit = 1;
  TableResult result = Export("SHOP.PERSON");
  EXPECT_TRUE(result.ok) << AllMessages();
  EXPECT_EQ(result.rows, 2);
  EXPECT_EQ(ReadFile(out / "PERSON.SQL"), ReadFile(fs::path(GOLDEN_DIR) / "PERSON.SQL"));
  EXPECT_EQ(result.bytes, fs::file_size(out / "PERSON.SQL"));
  EXPECT_EQ(Entries(out), std::vector<std::string>{"PERSON.SQL"});
}

TEST_F(TableExport, TheWorkedExampleAsCsvFile) {
  job.csvFormat = 1;
  job.dateFormat = "YYYYMMDD";
  job.stringDelimiter = "\"";
  TableResult result = Export("SHOP.PERSON");
  EXPECT_TRUE(result.ok) << AllMessages();
  EXPECT_EQ(ReadFile(out / "PERSON.CSV"), ReadFile(fs::path(GOLDEN_DIR) / "PERSON.CSV"));
}

TEST_F(TableExport, AnEmptyTableAndAConditionNoRowMeets) {
  job.addCommit = 1;
  ASSERT_TRUE(Export("SHOP.EMPTY_ONE").ok) << AllMessages();
  std::string script = ReadFile(out / "EMPTY_ONE.SQL");
  EXPECT_NE(script.find(" * Number of rows:   '0'\r\n"), std::string::npos);
  EXPECT_NE(
      script.find("*/\r\n\r\n/* Insert into table */\r\n\r\n/* Commit changes */\r\nCOMMIT;\r\n"),
      std::string::npos)
      << script;

  job.csvFormat = 1;
  job.whereClause = "ID > 100";
  ASSERT_TRUE(Export("SHOP.PERSON").ok) << AllMessages();
  EXPECT_EQ(ReadFile(out / "PERSON.CSV"), "ID,NAME,BORN,HOME,NOTE\r\n");
  EXPECT_EQ(job.rowCount, 0);
}

TEST_F(TableExport, StatusLineEveryTenthRow) {
  ASSERT_TRUE(Export("SHOP.TWENTY_FIVE").ok) << AllMessages();
  EXPECT_EQ(progress.texts, (std::vector<std::string>{"Exporting row 10 of 25 rows  ->   40%",
                                                      "Exporting row 20 of 25 rows  ->   80%"}));
  EXPECT_EQ(progress.steps, 25);
  EXPECT_EQ(progress.step, 1);
}

// Sound behaviour 5: the bar gets the whole count, not its low 16 bits.
TEST_F(TableExport, ProgressRangeTakesTheFullRowCount) {
  job.csvFormat = 1;
  ASSERT_TRUE(Export("SHOP.MANY").ok) << AllMessages();
  EXPECT_EQ(progress.rangeLower, 0);
  EXPECT_EQ(progress.rangeUpper, 70000);
  EXPECT_EQ(progress.steps, 70000);
  EXPECT_EQ(job.rowCount, 70000);
}

// Sound behaviours 1 and 8: a fetch that fails after the file was begun is reported, and
// the table's earlier file stays as it was, with no partial file beside it.
TEST_F(TableExport, AFailedFetchIsReportedAndLeavesTheEarlierFile) {
  fs::create_directories(out);
  std::ofstream(out / "BAD_DATE.SQL") << "earlier";
  TableResult result = Export("SHOP.BAD_DATE");
  EXPECT_FALSE(result.ok);
  ASSERT_EQ(messages.size(), 1u) << AllMessages();
  EXPECT_NE(messages[0].find("OFETCH"), std::string::npos) << messages[0];
  EXPECT_EQ(ReadFile(out / "BAD_DATE.SQL"), "earlier");
  EXPECT_EQ(Entries(out), std::vector<std::string>{"BAD_DATE.SQL"});
  EXPECT_TRUE(DbIsConnected());
  EXPECT_TRUE(Export("SHOP.PERSON").ok) << "the logon stays for the next table";
}

// A value longer than its define buffer (a LONG of a megabyte) is read whole, and a NUL byte
// is part of a value, not its end; the script runs back into an empty copy with every byte.
TEST_F(TableExport, LongValuesAndNulBytesComeBackWhole) {
  std::string numbers = "1";
  for (int i = 2; i <= 170000; ++i) numbers += "," + std::to_string(i);
  ASSERT_GT(numbers.size(), std::size_t{1} << 20);

  job.csvFormat = 1;
  job.stringDelimiter = "\"";
  job.orderByClause = "ID";
  ASSERT_TRUE(Export("SHOP.BIG").ok) << AllMessages();
  EXPECT_EQ(ReadFile(out / "BIG.CSV"),
            "ID,TEXT,V\r\n"
            "1,\"short\",\"a\\0b\"\r\n"
            "2,\"" +
                numbers + "\",\"\\0\"\r\n");

  job.csvFormat = 0;
  ASSERT_TRUE(Export("SHOP.BIG").ok) << AllMessages();
  std::string script = ReadFile(out / "BIG.SQL");
  EXPECT_NE(script.find("VALUES (1,'short','a'||CHR(0)||'b');\r\n"), std::string::npos);
  EXPECT_NE(script.find("VALUES (2,'" + numbers + "',CHR(0));\r\n"), std::string::npos);

  std::string copy = (folder / ("copy-" + std::to_string(::getpid()))).string();
  fs::remove_all(copy);
  ASSERT_EQ(std::system((MORLIN_DB_PROGRAM " create " + copy + " >/dev/null").c_str()), 0);
  Run("add-user " + copy + " SHOP", "shop-pw");
  std::ofstream(folder / "copy.sql", std::ios::binary)
      << "CREATE TABLE BIG (ID NUMBER, TEXT LONG, V VARCHAR2(10));\n";
  Run("run " + copy + " SHOP " + (folder / "copy.sql").string(), "shop-pw");
  Run("run " + copy + " SHOP " + (out / "BIG.SQL").string(), "shop-pw");
  const std::string rows = "SELECT ID, TEXT, V, length(CAST(V AS BLOB)) FROM BIG ORDER BY ID";
  std::string original = Sqlite(fs::path(database) / "SHOP.sqlite", rows);
  EXPECT_EQ(original, "1|short|" + std::string("a\0b", 3) + "|3\n2|" + numbers + "|" +
                          std::string(1, '\0') + "|1\n");
  EXPECT_TRUE(Sqlite(fs::path(copy) / "SHOP.sqlite", rows) == original);
  fs::remove_all(copy);
}

// Sound behaviour 2: a file that cannot be made is reported with its name and the reason,
// and the next table is still exported.
TEST_F(TableExport, AFolderThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  fs::create_directories(out);
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
  std::string target = out.string();
  if (::access(target.c_str(), W_OK) == 0) target = "/sys";  // root writes anywhere
  job.outputFolder = target;
  EXPECT_FALSE(Export("SHOP.PERSON").ok);
  ASSERT_EQ(messages.size(), 1u) << AllMessages();
  EXPECT_EQ(messages[0], "Cannot create file '" + target + "/PERSON.SQL': Permission denied");
  fs::permissions(out, fs::perms::owner_all);
  job.outputFolder = out.string();
  EXPECT_TRUE(Export("SHOP.PERSON").ok) << AllMessages();
}

// Sound behaviour 3: the table's name cannot lead the file out of its folder.
TEST_F(TableExport, ASlashInATableNameStaysInTheFolder) {
  ASSERT_TRUE(Export("SHOP.a/b").ok) << AllMessages();
  EXPECT_EQ(Entries(out), std::vector<std::string>{"a_b.SQL"});
}

// Sound behaviour 4: names that are not plain are quoted in the statements and the script,
// and the script runs back.
TEST_F(TableExport, NamesThatAreNotPlainAreQuotedAndTheScriptRunsBack) {
  job.deleteFirst = 1;
  ASSERT_TRUE(Export("SHOP.my table").ok) << AllMessages();
  std::string script = ReadFile(out / "my table.SQL");
  EXPECT_NE(script.find(" * Export of table:  'SHOP.\"my table\"'\r\n"), std::string::npos);
  EXPECT_NE(script.find("DELETE SHOP.\"my table\";\r\n"), std::string::npos);
  EXPECT_NE(script.find("INSERT INTO SHOP.\"my table\" (\"my-col\",\"Q\"\"T\",X) VALUES "
                        "('a b',7,'x   ');\r\n"),
            std::string::npos)
      << script;
  Run("run " + database + " SHOP '" + (out / "my table.SQL").string() + "'", "shop-pw");
  ASSERT_TRUE(Export("SHOP.my table").ok) << AllMessages();
  EXPECT_EQ(ReadFile(out / "my table.SQL"), script) << "the same row after the run";

  job.csvFormat = 1;
  job.stringDelimiter = "\"";
  ASSERT_TRUE(Export("SHOP.my table").ok) << AllMessages();
  EXPECT_EQ(ReadFile(out / "my table.CSV"), "my-col,Q\"T,X\r\n\"a b\",7,\"x\"\r\n");
}

// Names that a bare or translated spelling would change: keywords that Oracle reads as values
// or refuses, a trailing blank beside the name without it, line feeds, a full stop, a comment
// mark, and two tables whose file names meet. Both formats are written, the scripts run into
// an empty copy of the tables, and the copy exports to the same bytes.
TEST_F(TableExport, AwkwardNamesComeBackThroughAnEmptyCopy) {
  const std::string tables =
      "CREATE TABLE KEYWORDS (\"SYSDATE\" VARCHAR2(20), \"CURRENT_DATE\" VARCHAR2(20), "
      "\"ORDER\" NUMBER, \"DATE\" DATE, \"SELECT\" VARCHAR2(5), \"GROUP\" VARCHAR2(5), "
      "\"USER\" VARCHAR2(5), \"ROWNUM\" NUMBER, \"KEY\" VARCHAR2(5));\n"
      "CREATE TABLE BLANKS (\"C \" VARCHAR2(9), \"C\" VARCHAR2(9));\n"
      "CREATE TABLE \"LINE\nFEED\" (\"A\nB\" VARCHAR2(9));\n"
      "CREATE TABLE \"X.T\" (N NUMBER);\n"
      "CREATE TABLE \"A/*B\" (\"C*/\" NUMBER);\n"
      "CREATE TABLE \"X/Y\" (N NUMBER);\n"
      "CREATE TABLE X_Y (N NUMBER);\n";
  RunScript("SHOP", "shop-pw",
            tables +
                "INSERT INTO KEYWORDS VALUES ('stored sysdate', 'stored date', 7, "
                "TO_DATE('2001-02-03', 'YYYY-MM-DD'), 'sel', 'grp', 'usr', 42, 'k');\n"
                "INSERT INTO BLANKS VALUES ('blank', 'plain');\n"
                "INSERT INTO \"LINE\nFEED\" VALUES ('lf');\n"
                "INSERT INTO \"X.T\" VALUES (3);\n"
                "INSERT INTO \"A/*B\" VALUES (4);\n"
                "INSERT INTO \"X/Y\" VALUES (1);\n"
                "INSERT INTO X_Y VALUES (2);\n"
                "COMMIT;\n");
  std::string copy = (folder / "awkward-copy").string();
  ASSERT_EQ(std::system((MORLIN_DB_PROGRAM " create " + copy).c_str()), 0);
  Run("add-user " + copy + " SHOP", "shop-pw");
  fs::path ddl = folder / "awkward-tables.sql";
  std::ofstream(ddl, std::ios::binary) << tables;
  Run("run " + copy + " SHOP " + ddl.string(), "shop-pw");

  const std::vector<std::string> names = {"KEYWORDS", "BLANKS", "LINE\nFEED", "X.T",
                                          "A/*B",     "X/Y",    "X_Y"};
  auto exportAll = [&](const fs::path& into) {
    for (int csv : {0, 1}) {
      ExportJob run;
      run.outputFolder = into.string();
      run.csvFormat = csv;
      run.stringDelimiter = "\"";
      for (const std::string& name : names) run.tableNames.push_back(JoinTableName("SHOP", name));
      for (const std::string& table : run.tableNames) {
        run.tableName = table;
        EXPECT_TRUE(ExportTable(run).ok) << table << ": " << AllMessages();
      }
    }
  };
  exportAll(out / "original");
  const std::vector<std::string> files = {
      "A__B.CSV",     "A__B.SQL",      "BLANKS.CSV",    "BLANKS.SQL", "KEYWORDS.CSV",
      "KEYWORDS.SQL", "LINE_FEED.CSV", "LINE_FEED.SQL", "X.T.CSV",    "X.T.SQL",
      "X_Y.CSV",      "X_Y.SQL",       "X_Y_2.CSV",     "X_Y_2.SQL"};
  ASSERT_EQ(Entries(out / "original"), files);

  std::string keywords = ReadFile(out / "original" / "KEYWORDS.SQL");
  EXPECT_NE(keywords.find("INSERT INTO SHOP.KEYWORDS (\"SYSDATE\",\"CURRENT_DATE\",\"ORDER\","
                          "\"DATE\",\"SELECT\",\"GROUP\",\"USER\",\"ROWNUM\",\"KEY\") VALUES "
                          "('stored sysdate','stored date',7,TO_DATE('2451944;00000','J;SSSSS'),"
                          "'sel','grp','usr',42,'k');\r\n"),
            std::string::npos)
      << keywords;
  EXPECT_NE(ReadFile(out / "original" / "BLANKS.CSV").find("C ,C\r\n\"blank\",\"plain\"\r\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(out / "original" / "LINE_FEED.SQL")
                .find("INSERT INTO SHOP.\"LINE\nFEED\" (\"A\nB\") VALUES ('lf');\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile(out / "original" / "X_Y.SQL").find("INSERT INTO SHOP.X_Y "), std::string::npos)
      << "X/Y keeps its own file";

  for (const std::string& file : files) {
    if (file.ends_with(".SQL")) {
      Run("run " + copy + " SHOP '" + (out / "original" / file).string() + "'", "shop-pw");
    }
  }
  DbLogoff();
  ASSERT_TRUE(DbLogon("SHOP", "shop-pw", copy.c_str()));
  exportAll(out / "copy");
  for (const std::string& file : files) {
    EXPECT_TRUE(ReadFile(out / "original" / file) == ReadFile(out / "copy" / file)) << file;
  }
}

// Sound behaviour 6: columns of other types are read as text and written as strings.
TEST_F(TableExport, ColumnsOfOtherTypesAreExportedAsText) {
  ASSERT_TRUE(Export("SHOP.OTHER_TYPES").ok) << AllMessages();
  std::string script = ReadFile(out / "OTHER_TYPES.SQL");
  EXPECT_NE(script.find("INSERT INTO SHOP.OTHER_TYPES (ID,C,T) VALUES "
                        "(1,'clob '||CHR(39)||' text','2001-02-03 04:05:06');\r\n"),
            std::string::npos)
      << script;
}

// Sound behaviour 7: a describe that fails for any reason but the end of the select list is
// reported, and no column comes of it.
TEST_F(TableExport, AFailedDescribeIsReportedAndEndsTheDescription) {
  std::vector<ColumnInfo> columns;
  EXPECT_EQ(DescribeTable("SHOP.NO_SUCH_TABLE", columns), 0);
  ASSERT_EQ(messages.size(), 1u) << AllMessages();
  EXPECT_NE(messages[0].find("ORA-00942"), std::string::npos) << messages[0];
  EXPECT_TRUE(columns.empty());
}

// Sound behaviour 9: every column, past a thousand.
TEST_F(TableExport, EveryColumnOfAWideTable) {
  job.csvFormat = 1;
  ASSERT_TRUE(Export("SHOP.WIDE").ok) << AllMessages();
  std::string csv = ReadFile(out / "WIDE.CSV");
  std::string header = csv.substr(0, csv.find("\r\n"));
  EXPECT_EQ(std::count(header.begin(), header.end(), ','), 1199);
  EXPECT_NE(csv.find(",1199,1200\r\n"), std::string::npos);
}

TEST_F(TableExport, BadInputIsReportedAndNothingIsWritten) {
  struct Case {
    const char* name;
    const char* table;
    const char* where;
    const char* dateFormat;
    const char* error;
  };
  const Case cases[] = {
      {"missing table", "SHOP.NO_SUCH_TABLE", "", "J;SSSSS", "ORA-00942"},
      {"WHERE that does not parse", "SHOP.PERSON", "ID >", "J;SSSSS", "ORA-"},
      {"date format that is not one", "SHOP.PERSON", "", "XYZZY", "ORA-01821"},
  };
  for (const Case& c : cases) {
    messages.clear();
    job.whereClause = c.where;
    job.dateFormat = c.dateFormat;
    TableResult result = Export(c.table);
    EXPECT_FALSE(result.ok) << c.name;
    ASSERT_EQ(messages.size(), 1u) << c.name << "\n" << AllMessages();
    EXPECT_EQ(messages[0].rfind("ORACLE Error", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(c.error), std::string::npos) << c.name << ": " << messages[0];
    EXPECT_EQ(Entries(out), std::vector<std::string>{}) << c.name;
    EXPECT_TRUE(DbIsConnected()) << c.name;
  }
  job.whereClause.clear();
  job.dateFormat = "J;SSSSS";
  EXPECT_TRUE(Export("SHOP.PERSON").ok) << "the next table is exported: " << AllMessages();
}

// An empty model would turn every date into NULL; a table without dates does not need one.
TEST_F(TableExport, AnEmptyDateFormatIsRefusedWhereThereAreDates) {
  job.dateFormat = "";
  EXPECT_FALSE(Export("SHOP.PERSON").ok);
  ASSERT_EQ(messages.size(), 1u) << AllMessages();
  EXPECT_EQ(messages[0],
            "Table 'SHOP.PERSON' has DATE columns and the date format is empty: no date could be "
            "written.");
  EXPECT_EQ(Entries(out), std::vector<std::string>{});
  EXPECT_TRUE(Export("SHOP.MANY").ok) << AllMessages();
}

// ---- The seams: a format of the test's own, and a run that stops within a table ----

// One line of tab-separated values per row, "\N" for NULL, LF line ends, and a trailer with
// the count of rows, so that End is seen too. Nothing of the engine knows it.
class TsvWriter : public TableWriter {
 public:
  void Begin(const TableHead& head, OutputBuffer& out) override {
    for (std::int32_t i = 0; i < head.count; ++i) {
      if (i > 0) out.Put('\t');
      out.Write(head.columns[i].name);
    }
    out.Put('\n');
  }
  void Row(const ColumnInfo* columns, std::int32_t count, OutputBuffer& out) override {
    for (std::int32_t i = 0; i < count; ++i) {
      if (i > 0) out.Put('\t');
      out.Write(columns[i].indicator < 0 ? std::string_view("\\N") : columns[i].value());
    }
    out.Put('\n');
    ++rows;
  }
  void End(OutputBuffer& out) override { out.Write("# " + std::to_string(rows) + " rows\n"); }

 private:
  int rows = 0;
};

constexpr auto kTsv = static_cast<OutputFormat>(7);

TEST_F(TableExport, AFormatRegisteredFromOutsideTheEngineExportsATable) {
  RegisterFormat(
      {kTsv, "tsv", ".TSV", [] { return std::make_unique<TsvWriter>(); }, "YYYY-MM-DD", ""});
  ASSERT_NE(FindFormat("tsv"), nullptr);
  ExportOptions options = DefaultOptions(kTsv);
  EXPECT_EQ(options.dateFormat, "YYYY-MM-DD");
  options.orderByClause = "1";
  options.outputFolder = out.string();
  ExportJob tsvJob = MakeExportJob(options);
  tsvJob.tableNames = {"SHOP.PERSON", "SHOP.EMPTY_ONE"};

  ExportRun run = ExportTables(tsvJob, nullptr, {});
  EXPECT_EQ(run.failed, 0) << AllMessages();
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"EMPTY_ONE.TSV", "PERSON.TSV"}));
  EXPECT_EQ(ReadFile(out / "PERSON.TSV"),
            "ID\tNAME\tBORN\tHOME\tNOTE\n"
            "1\tO'Neil\t1961-03-02\t\\N\tline 1\nline 2\n"
            "2.5\tSmith\t\\N\t0000000F.0000.0002\t50% off\n"
            "# 2 rows\n");
  EXPECT_EQ(ReadFile(out / "EMPTY_ONE.TSV"), "A\tB\n# 0 rows\n");
}

// Never stops before a table; stops the table in hand when asked the second time within it.
class StopWithinTable : public CancelCheck {
 public:
  bool Cancelled() override {
    ++tableAsks;
    return false;
  }
  bool CancelledWithinTable() override { return ++rowAsks == 2; }

  int tableAsks = 0;
  int rowAsks = 0;
};

TEST_F(TableExport, ARunStoppedWithinALargeTableLeavesNoFileAndBeginsNoOtherTable) {
  fs::create_directories(out);
  std::ofstream(out / "MANY.SQL") << "earlier";
  job.tableNames = {"SHOP.MANY", "SHOP.PERSON"};
  StopWithinTable cancel;
  std::vector<std::int32_t> started;
  TableEvents events;
  events.starting = [&](std::int32_t index) { started.push_back(index); };

  ExportRun run = ExportTables(job, &cancel, events);
  EXPECT_TRUE(run.cancelled);
  ASSERT_EQ(run.tables.size(), 1u);
  EXPECT_TRUE(run.tables[0].cancelled);
  EXPECT_FALSE(run.tables[0].ok);
  EXPECT_EQ(run.failed, 1);
  EXPECT_EQ(started, std::vector<std::int32_t>{0});
  EXPECT_EQ(cancel.tableAsks, 1);
  EXPECT_EQ(cancel.rowAsks, 2);
  EXPECT_LT(progress.steps, 70000);
  EXPECT_TRUE(messages.empty()) << AllMessages();
  EXPECT_EQ(Entries(out), std::vector<std::string>{"MANY.SQL"});
  EXPECT_EQ(ReadFile(out / "MANY.SQL"), "earlier");
  EXPECT_EQ(job.cancel, nullptr) << "the job must not keep the caller's check";
}

// Stops every table in hand at its first check between rows.
class StopAtOnce : public CancelCheck {
 public:
  bool Cancelled() override { return false; }
  bool CancelledWithinTable() override { return true; }
};

// A table read in ranges at once, stopped: neither its file nor any of its parts is left, and
// the small table beside it is written.
TEST_F(TableExport, ARunStoppedWithinATableReadInRangesLeavesNoPart) {
  RunScript("SHOP", "shop-pw",
            "CREATE TABLE SPLIT (N NUMBER);\n"
            "INSERT INTO SPLIT WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
            "WHERE i < 200000) SELECT i FROM c;\n"
            "COMMIT;\n");
  fs::create_directories(out);
  job.tableNames = {"SHOP.SPLIT", "SHOP.PERSON"};
  job.jobs = 4;
  StopAtOnce cancel;
  ExportRun run = ExportTables(job, &cancel, {});
  EXPECT_TRUE(run.cancelled);
  ASSERT_EQ(run.tables.size(), 2u);
  EXPECT_TRUE(run.tables[0].cancelled);
  EXPECT_LT(run.tables[0].rows, 200000);
  EXPECT_TRUE(run.tables[1].ok) << AllMessages();
  EXPECT_TRUE(messages.empty()) << AllMessages();
  EXPECT_EQ(Entries(out), std::vector<std::string>{"PERSON.SQL"});
}

}  // namespace
