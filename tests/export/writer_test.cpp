// The writers and the output buffer on their own: exact bytes for each case, and the two
// worked examples from hand-built column records against the golden files.
#include "export/csv_writer.h"
#include "export/export_job.h"
#include "export/names.h"
#include "export/output_file.h"
#include "export/sql_writer.h"
#include "export/table_export.h"
#include "export/table_writer.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using export_test::ReadFile;

// What a writer sends to a file, read back as bytes.
class Captured {
 public:
  Captured() : file(std::tmpfile()), out(fileno(file)) {}
  ~Captured() { std::fclose(file); }
  std::string Text() {
    out.Flush();
    std::string text;
    std::rewind(file);
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    return text;
  }
  std::FILE* file;
  OutputBuffer out;
};

ColumnInfo Column(const char* name, std::int16_t type) {
  ColumnInfo column;
  std::snprintf(column.name, sizeof column.name, "%s", name);
  column.nameLength = static_cast<std::int32_t>(std::strlen(name));
  column.dbType = type;
  return column;
}

void SetValue(ColumnInfo& column, std::string_view text) {
  column.indicator = 0;
  column.buffer.assign(text.begin(), text.end());
  column.buffer.push_back('\0');
  column.fetchedLength = static_cast<std::uint16_t>(text.size());
}
void SetNull(ColumnInfo& column) {
  column.indicator = -1;
  column.buffer.assign(1, '\0');
}

// ---- Output buffer ----

TEST(OutputBuffer, EveryLineFeedBecomesCrLfAndNothingElseChanges) {
  Captured captured;
  WriteLines(captured.out, std::string("a\nb\r\n\n") + '\0' + "\xff", "\r\n");
  captured.out.Put('x');
  WriteLines(captured.out, "\n", "\r\n");  // one byte, as a delimiter may be
  WriteLines(captured.out, ",", "\r\n");
  EXPECT_EQ(captured.Text(), std::string("a\r\nb\r\r\n\r\n") + '\0' + "\xffx\r\n,");
  EXPECT_EQ(captured.out.size(), 15u);
}

TEST(OutputBuffer, TextLargerThanTheBufferArrivesWhole) {
  Captured captured;
  std::string line(1000, 'q');
  line += '\n';
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    WriteLines(captured.out, line, "\r\n");
    captured.out.Write("12345", 5);
    expected += std::string(1000, 'q') + "\r\n12345";
  }
  captured.out.Write(std::string(200000, 'z'));
  expected += std::string(200000, 'z');
  EXPECT_EQ(captured.Text(), expected);
}

TEST(OutputBuffer, TheSinkKeepsLineFeedsAndAFormatMayChooseItsOwnLineEnd) {
  Captured captured;
  captured.out.Write("a\nb\n");
  WriteLines(captured.out, "c\nd", "\n");
  WriteLines(captured.out, "\n", "|\n");
  EXPECT_EQ(captured.Text(), "a\nb\nc\nd|\n");
}

TEST(OutputBuffer, AFullDiskIsSeenAndKept) {
  int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  OutputBuffer out(fd);
  out.Write(std::string(100000, 'x'));
  out.Write("more\n");
  EXPECT_FALSE(out.Flush());
  EXPECT_EQ(out.error(), ENOSPC);
  ::close(fd);
}

// ---- Output file ----

class OutputFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("morlin-output-" + std::to_string(::getpid()));
    fs::remove_all(folder);
  }
  void TearDown() override {
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder);
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path folder;
};

TEST_F(OutputFolder, CommitCreatesTheFolderAndReplacesAnEarlierFile) {
  OutputFile file;
  ASSERT_TRUE(file.Open((folder / "sub").string(), "T.SQL")) << file.failure();
  WriteLines(file.out(), "one\n", "\r\n");
  ASSERT_TRUE(file.Commit()) << file.failure();
  EXPECT_EQ(ReadFile(folder / "sub" / "T.SQL"), "one\r\n");

  OutputFile again;
  ASSERT_TRUE(again.Open((folder / "sub").string(), "T.SQL"));
  WriteLines(again.out(), "two\n", "\r\n");
  ASSERT_TRUE(again.Commit());
  EXPECT_EQ(ReadFile(folder / "sub" / "T.SQL"), "two\r\n");
  EXPECT_EQ(fs::status(folder / "sub" / "T.SQL").permissions() & fs::perms::owner_write,
            fs::perms::owner_write);
}

TEST_F(OutputFolder, AnAbandonedFileLeavesTheEarlierOneAndNoTemporaryFile) {
  fs::create_directories(folder);
  std::ofstream(folder / "T.CSV") << "earlier";
  {
    OutputFile file;
    ASSERT_TRUE(file.Open(folder.string(), "T.CSV"));
    file.out().Write("half of it");
    file.out().Flush();
    EXPECT_EQ(Entries().size(), 2u) << "the temporary file lies beside the real one";
    file.Abandon();
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.CSV"});
  EXPECT_EQ(ReadFile(folder / "T.CSV"), "earlier");
}

TEST_F(OutputFolder, AFolderThatCannotBeWrittenIsReportedWithTheFileAndTheReason) {
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  std::string target = folder.string();
  // Root writes into any folder; /sys refuses everyone.
  if (::access(target.c_str(), W_OK) == 0) target = "/sys";
  OutputFile file;
  EXPECT_FALSE(file.Open(target, "T.SQL"));
  EXPECT_EQ(file.failure(), "Cannot create file '" + target + "/T.SQL': Permission denied");
}

TEST_F(OutputFolder, AFolderThatIsAFileIsReported) {
  fs::create_directories(folder);
  std::ofstream(folder / "plain") << "x";
  OutputFile file;
  EXPECT_FALSE(file.Open((folder / "plain").string(), "T.SQL"));
  EXPECT_EQ(file.failure().rfind("Cannot create folder '" + (folder / "plain").string() + "': ", 0),
            0u)
      << file.failure();
}

// ---- Names ----

const NameRules kOracle{oci::NameFolding::Upper, oci::SqlDialect::Oracle};
const NameRules kPostgreSql{oci::NameFolding::Lower, oci::SqlDialect::PostgreSql};

struct NameCase {
  const char* name;
  NameRules rules;
  const char* quoted;
};

TEST(Names, PlainNamesStayBareAndOthersAreQuoted) {
  const NameCase cases[] = {
      {"PERSON", kOracle, "PERSON"},
      {"P_1", kOracle, "P_1"},
      {"person", kOracle, "\"person\""},
      {"person", kPostgreSql, "person"},
      {"PERSON", kPostgreSql, "\"PERSON\""},
      {"Person", kPostgreSql, "\"Person\""},
      {"1ST", kOracle, "\"1ST\""},
      {"_X", kOracle, "\"_X\""},
      {"MY COL", kOracle, "\"MY COL\""},
      {"C ", kOracle, "\"C \""},
      {"A\nB", kOracle, "\"A\nB\""},
      {"A\"B", kOracle, "\"A\"\"B\""},
      {"A$B", kOracle, "\"A$B\""},
      {"\xc3\x84", kOracle, "\"\xc3\x84\""},
      {"", kOracle, "\"\""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(QuoteName(c.name, c.rules), c.quoted) << c.name;
  }
}

TEST(Names, KeywordsOfTheDialectAreQuoted) {
  const NameCase cases[] = {
      // Oracle reads these as values: bare, the export would hold today's date or the user.
      {"SYSDATE", kOracle, "\"SYSDATE\""},
      {"CURRENT_DATE", kOracle, "\"CURRENT_DATE\""},
      {"USER", kOracle, "\"USER\""},
      {"ROWNUM", kOracle, "\"ROWNUM\""},
      {"SYSTIMESTAMP", kOracle, "\"SYSTIMESTAMP\""},
      // Reserved words of Oracle, and keywords of SQLite under the local database.
      {"ORDER", kOracle, "\"ORDER\""},
      {"DATE", kOracle, "\"DATE\""},
      {"MINUS", kOracle, "\"MINUS\""},
      {"KEY", kOracle, "\"KEY\""},
      {"REGEXP", kOracle, "\"REGEXP\""},
      {"SYSDATE_2", kOracle, "SYSDATE_2"},
      {"NAME", kOracle, "NAME"},
      // PostgreSQL: every category but unreserved.
      {"user", kPostgreSql, "\"user\""},
      {"current_date", kPostgreSql, "\"current_date\""},
      {"order", kPostgreSql, "\"order\""},
      {"between", kPostgreSql, "\"between\""},
      {"varchar", kPostgreSql, "\"varchar\""},
      {"name", kPostgreSql, "name"},
      {"sysdate", kPostgreSql, "sysdate"},
      {"key", kPostgreSql, "key"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(QuoteName(c.name, c.rules), c.quoted) << c.name;
  }
}

TEST(Names, SchemaAndTableStayApart) {
  EXPECT_EQ(QuoteTableName("SHOP.PERSON", kOracle), "SHOP.PERSON");
  EXPECT_EQ(QuoteTableName("SHOP.my table", kOracle), "SHOP.\"my table\"");
  EXPECT_EQ(QuoteTableName("SHOP.A.B", kOracle), "SHOP.\"A.B\"");
  EXPECT_EQ(QuoteTableName("shop.person", kPostgreSql), "shop.person");
  EXPECT_EQ(QuoteTableName("PERSON", kOracle), "PERSON");
  EXPECT_EQ(QuoteTableName("SHOP.ORDER", kOracle), "SHOP.\"ORDER\"");

  struct Case {
    const char* schema;
    const char* table;
    const char* joined;
    const char* quoted;
  };
  const Case cases[] = {
      {"SHOP", "PERSON", "SHOP.PERSON", "SHOP.PERSON"},
      {"O'HARA", "T", "O'HARA.T", "\"O'HARA\".T"},
      {"advr.x", "x.t", "\"advr.x\".\"x.t\"", "\"advr.x\".\"x.t\""},
      {"advr.x", "T", "\"advr.x\".T", "\"advr.x\".T"},
      {"A", "x.t", "A.\"x.t\"", "A.\"x.t\""},
      {"\"Q\"", "\"T", "\"\"\"Q\"\"\".\"\"\"T\"", "\"\"\"Q\"\"\".\"\"\"T\""},
      {"A\"B", "C\"", "A\"B.C\"", "\"A\"\"B\".\"C\"\"\""},
      {"S", "\"a\".\"b\"", "S.\"\"\"a\"\".\"\"b\"\"\"", "S.\"\"\"a\"\".\"\"b\"\"\""},
  };
  for (const Case& c : cases) {
    std::string joined = JoinTableName(c.schema, c.table);
    EXPECT_EQ(joined, c.joined);
    TableNameParts parts = SplitTableName(joined);
    EXPECT_EQ(parts.schema, c.schema) << joined;
    EXPECT_EQ(parts.table, c.table) << joined;
    EXPECT_EQ(QuoteTableName(joined, kOracle), c.quoted);
  }
}

TEST(Names, FileNamesStayInTheirFolder) {
  struct Case {
    const char* table;
    int csv;
    const char* file;
  };
  const Case cases[] = {
      {"SHOP.PERSON", 0, "PERSON.SQL"},
      {"SHOP.PERSON", 1, "PERSON.CSV"},
      {"A.B.C", 0, "B.C.SQL"},
      {"\"advr.x\".\"x.t\"", 0, "x.t.SQL"},
      {"PERSON", 0, "PERSON.SQL"},
      {"SHOP.../../etc/x", 0, ".._.._etc_x.SQL"},
      {"SHOP...", 0, "...SQL"},
      {"SHOP.a\\b:c*d?e\"f<g>h|i", 1, "a_b_c_d_e_f_g_h_i.CSV"},
      {"SHOP.tab\there\nnew\x7f", 0, "tab_here_new_.SQL"},
      {"SHOP.\xc3\xa9t\xc3\xa9", 0, "\xc3\xa9t\xc3\xa9.SQL"},
  };
  for (const Case& c : cases) {
    ExportJob job;
    job.tableName = c.table;
    job.csvFormat = c.csv;
    EXPECT_EQ(TableFileName(job), c.file) << c.table;
  }
}

TEST(Names, EachTableOfARunGetsItsOwnFile) {
  ExportJob job;
  const std::pair<const char*, const char*> claims[] = {
      {"S.X/Y", "X_Y.SQL"},   {"S.X_Y", "X_Y_2.SQL"},     {"S.x_y", "x_y_3.SQL"},
      {"T.X_Y", "X_Y_4.SQL"}, {"S.X_Y_2", "X_Y_2_2.SQL"}, {"S.OTHER", "OTHER.SQL"},
  };
  for (const auto& [table, file] : claims) {
    job.tableName = table;
    EXPECT_EQ(ClaimTableFileName(job), file) << table;
  }
}

// ---- Export job ----

TEST(ExportJob, StartsWithTheDefaults) {
  ExportJob job;
  EXPECT_EQ(job.dateFormat, "J;SSSSS");
  EXPECT_EQ(job.fieldDelimiter, ",");
  EXPECT_EQ(job.stringDelimiter, "");
  EXPECT_EQ(job.deleteFirst, 0);
  EXPECT_EQ(job.addCommit, 0);
  EXPECT_EQ(job.csvFormat, 0);
  EXPECT_TRUE(job.showSelectInHeader);
  EXPECT_EQ(job.tableCount(), 0);
  EXPECT_EQ(job.rowCount, 0);
  EXPECT_EQ(job.rowProgress, nullptr);
  EXPECT_EQ(job.rowStatusText, nullptr);
}

TEST(ExportJob, AssignmentMakesAnIndependentCopy) {
  ExportJob source;
  source.tableNames = {"S.A", "S.B", "S.C", "S.D", "S.E"};
  source.whereClause = "ID > 1";
  source.showSelectInHeader = false;
  source.csvFormat = 1;
  ExportJob copy;
  copy.tableNames = {"X.Y", "X.Z"};
  copy = source;
  EXPECT_EQ(copy.tableNames, source.tableNames);
  EXPECT_EQ(copy.tableCount(), 5);
  EXPECT_FALSE(copy.showSelectInHeader);
  source.tableNames[0] = "changed";
  copy.tableNames.push_back("S.F");
  EXPECT_EQ(copy.tableNames[0], "S.A");
  EXPECT_EQ(source.tableCount(), 5);

  ExportJob empty;
  copy = empty;
  EXPECT_EQ(copy.tableCount(), 0);
  ExportJob& same = copy;
  copy = same;
  EXPECT_EQ(copy.dateFormat, "J;SSSSS");
}

// ---- SQL strings ----

TEST(SqlString, PlainRunsAreQuotedAndOtherBytesAreCharacterCalls) {
  struct Case {
    std::string text;
    const char* written;
  };
  const Case cases[] = {
      {"abc", "'abc'"},
      {"O'Neil", "'O'||CHR(39)||'Neil'"},
      {"line 1\nline 2", "'line 1'||CHR(10)||'line 2'"},
      {"(x)", "CHR(40)||'x'||CHR(41)"},
      {"$", "CHR(36)"},
      {"50% off", "'50'||CHR(37)||' off'"},
      {"", "NULL"},
      {"\n", "CHR(10)"},
      {"ab\r\n", "'ab'||CHR(13)||CHR(10)"},
      {"AB   ", "'AB   '"},
      {"\x80\xff", "CHR(128)||CHR(255)"},
      {"a{|}~\x7f", "'a'||CHR(123)||CHR(124)||CHR(125)||CHR(126)||CHR(127)"},
      {"\"&+", "CHR(34)||CHR(38)||CHR(43)"},
      {" !#*,z", "' !#*,z'"},
  };
  for (const Case& c : cases) {
    Captured captured;
    WriteSqlString(c.text.data(), c.text.size(), captured.out);
    EXPECT_EQ(captured.Text(), c.written) << c.text;
  }
}

TEST(PgString, OneEscapeStringLiteralWithOnlyBackslashApostropheAndControlBytesEscaped) {
  struct Case {
    std::string text;
    const char* written;
  };
  const Case cases[] = {
      {"abc", "E'abc'"},
      {"", "E''"},
      {"O'Neil", "E'O\\'Neil'"},
      {"a\\b\\", "E'a\\\\b\\\\'"},
      {"line 1\nline 2\r\tx", "E'line 1\\nline 2\\r\\tx'"},
      {"\x01\x1f\x7f", "E'\\x01\\x1F\\x7F'"},
      {std::string("\x01") + "F", "E'\\x01F'"},  // two digits: F is no part of the escape
      {"\xc3\x85sa \xe2\x9c\x93", "E'\xc3\x85sa \xe2\x9c\x93'"},
      {"\x80\xff", "E'\x80\xff'"},
      {"{\"k\": 1} $1 %s || +(~)", "E'{\"k\": 1} $1 %s || +(~)'"},
      {"AB   ", "E'AB   '"},
  };
  for (const Case& c : cases) {
    Captured captured;
    WritePgString(c.text.data(), c.text.size(), captured.out);
    EXPECT_EQ(captured.Text(), c.written) << c.text;
  }
}

TEST(SqlString, ThePlainBytesAreExactlyTheListedOnes) {
  for (int c = 0; c < 256; ++c) {
    bool expected = c == ' ' || c == '!' || c == '#' || c == '*' || (c >= ',' && c <= 'z');
    EXPECT_EQ(IsPlainSqlChar(static_cast<unsigned char>(c)), expected) << c;
  }
}

// ---- SQL script pieces ----

class SqlScript : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("SOURCE_DATE_EPOCH", "899456707", 1); }
  void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }
};

TEST_F(SqlScript, TimestampIsTheFixedInstantWhenOneIsSet) {
  char buffer[25];
  EXPECT_STREQ(FormatTimestamp(buffer), "Fri Jul 03 09:05:07 1998");
  ::setenv("SOURCE_DATE_EPOCH", "0", 1);
  EXPECT_STREQ(FormatTimestamp(buffer), "Thu Jan 01 00:00:00 1970");
  ::setenv("SOURCE_DATE_EPOCH", "not a number", 1);
  EXPECT_EQ(std::strlen(FormatTimestamp(buffer)), 24u) << "the local time instead";
}

TEST_F(SqlScript, HeaderWithoutOptionsOrSelect) {
  ExportJob job;
  job.tableName = "SHOP.PERSON";
  job.rowCount = 70000;
  job.showSelectInHeader = false;
  Captured captured;
  WriteSqlHeader(job, "SHOP.PERSON", "SELECT ID FROM SHOP.PERSON", captured.out);
  WriteInsertComment(captured.out);
  std::string text = captured.Text();
  EXPECT_NE(text.find(" * Number of rows:   '70000'\r\n"), std::string::npos);
  EXPECT_NE(text.find(" * Options:          ''\r\n *\r\n */\r\n\r\n/* Insert into table */\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("SQL Select CMD"), std::string::npos);
}

// PostgreSQL nests comments: a "/*" left in the header would swallow the whole script.
TEST_F(SqlScript, ACommentMarkInANameOrClauseCannotEndOrNestTheHeader) {
  ExportJob job;
  Captured captured;
  WriteSqlHeader(job, "SHOP.\"x*/DROP TABLE y;/*\"", "SELECT 1 FROM T WHERE A='*/' OR B='/*/'",
                 captured.out);
  std::string text = captured.Text();
  EXPECT_NE(text.find("'SHOP.\"x* /DROP TABLE y;/ *\"'"), std::string::npos) << text;
  EXPECT_NE(text.find("WHERE A='* /' OR B='/ * /''"), std::string::npos) << text;
  EXPECT_EQ(text.find("*/"), text.rfind(" */\r\n\r\n") + 1) << "one comment end only";
  EXPECT_EQ(text.rfind("/*"), 0u) << "one comment start only";
}

TEST_F(SqlScript, ValuesThatAreNotWhatTheirTypeSaysCannotAddStatements) {
  ExportJob job;
  job.dateFormat = "DD-MM-YYYY \"o'clock\"";
  std::vector<ColumnInfo> columns = {Column("N", 2), Column("R", 11), Column("D", 12)};
  SetValue(columns[0], "1);DROP TABLE X;--");
  SetValue(columns[1], "x')||'");
  SetValue(columns[2], "01-02-2003 o'clock");
  std::string head = BuildInsertHead("S.T", columns.data(), 3, kOracle);
  Captured captured;
  WriteInsert(job, head, columns.data(), 3, captured.out);
  EXPECT_EQ(captured.Text(),
            "INSERT INTO S.T (N,R,D) VALUES ('1'||CHR(41)||';DROP TABLE X;--',"
            "CHARTOROWID('x'')||'''),"
            "TO_DATE('01-02-2003 o''clock','DD-MM-YYYY \"o''clock\"'));\r\n");
}

TEST_F(SqlScript, LineFeedsInNamesStayWhileFormatsAndDatesGoOutAsCrLf) {
  ExportJob job;
  job.dateFormat = "YYYY\"\n\"MM";
  std::vector<ColumnInfo> columns = {Column("A\nB", 1), Column("D", 12)};
  SetValue(columns[0], "x");
  SetValue(columns[1], "2003\n02");
  std::string head = BuildInsertHead("S.T", columns.data(), 2, kOracle);
  Captured captured;
  WriteInsert(job, head, columns.data(), 2, captured.out);
  EXPECT_EQ(
      captured.Text(),
      "INSERT INTO S.T (\"A\nB\",D) VALUES ('x',TO_DATE('2003\r\n02','YYYY\"\r\n\"MM'));\r\n");
}

TEST_F(SqlScript, OnlyNumberLiteralsGoOutBare) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"-.5", "-.5"},
      {"12", "12"},
      {"1.0000000000000000000000000000000000E+40", "1.0000000000000000000000000000000000E+40"},
      {"-1.5E-130", "-1.5E-130"},
      {"1-1", "'1-1'"},
      {"-", "'-'"},
      {".", "'.'"},
      {"1E", "'1E'"},
      {"NaN", "'NaN'"},
      {"1 ", "'1 '"},
  };
  ExportJob job;
  for (const Case& c : cases) {
    std::vector<ColumnInfo> columns = {Column("A", 2), Column("B", 2)};
    SetValue(columns[0], c.text);
    SetNull(columns[1]);
    Captured captured;
    WriteInsert(job, "I (", columns.data(), 2, captured.out);
    EXPECT_EQ(captured.Text(), std::string("I (") + c.written + ",NULL);\r\n") << c.text;
  }
}

TEST_F(SqlScript, APostgreSqlScriptDeletesWithFromAndWritesEachStringAsOneLiteral) {
  ExportJob job;
  job.sqlDialect = oci::SqlDialect::PostgreSql;
  std::vector<ColumnInfo> columns = {Column("N", 2),  Column("X", 2),  Column("V", 1),
                                     Column("E", 1),  Column("D", 12), Column("L", 8),
                                     Column("C", 96), Column("Z", 181)};
  SetValue(columns[0], "-.5");
  SetValue(columns[1], "NaN");
  SetNull(columns[2]);
  SetValue(columns[3], "");
  SetValue(columns[4], "2437361;29730");
  SetValue(columns[5], "it's\n");
  SetValue(columns[6], "\xc3\xa9  ");
  SetValue(columns[7], "2000-01-01 12:34:56+00");
  Captured captured;
  WriteDeleteBlock(job, "shop.person", captured.out);
  WriteInsert(job, "I (", columns.data(), 8, captured.out);
  EXPECT_EQ(captured.Text(),
            "/* Delete table */\r\nDELETE FROM shop.person;\r\n\r\n"
            "I (-.5,E'NaN',NULL,E'',TO_DATE('2437361;29730','J;SSSSS'),E'it\\'s\\n',"
            "E'\xc3\xa9  ',E'2000-01-01 12:34:56+00');\r\n");
}

// The worked example: the table's five columns as describe gives them, its two rows as the
// fetch fills the buffers.
std::vector<ColumnInfo> PersonColumns() {
  std::vector<ColumnInfo> columns = {Column("ID", 2), Column("NAME", 1), Column("BORN", 12),
                                     Column("HOME", 11), Column("NOTE", 1)};
  return columns;
}

void FillPersonRow(std::vector<ColumnInfo>& columns, int row, bool csvDates) {
  if (row == 1) {
    SetValue(columns[0], "1");
    SetValue(columns[1], "O'Neil");
    SetValue(columns[2], csvDates ? "19610302" : "2437361;29730");
    SetNull(columns[3]);
    SetValue(columns[4], "line 1\nline 2");
  } else {
    SetValue(columns[0], "2.5");
    SetValue(columns[1], "Smith");
    SetNull(columns[2]);
    SetValue(columns[3], "0000000F.0000.0002");
    SetValue(columns[4], "50% off");
  }
}

TEST_F(SqlScript, TheWorkedExampleFromItsPieces) {
  ExportJob job;
  job.tableName = "SHOP.PERSON";
  job.deleteFirst = 1;
  job.addCommit = 1;
  job.rowCount = 2;
  std::vector<ColumnInfo> columns = PersonColumns();
  std::string select = BuildSelect(job, "SHOP.PERSON", columns.data(), 5, kOracle);
  Captured captured;
  WriteSqlHeader(job, "SHOP.PERSON", select, captured.out);
  WriteDeleteBlock(job, "SHOP.PERSON", captured.out);
  WriteInsertComment(captured.out);
  std::string head = BuildInsertHead("SHOP.PERSON", columns.data(), 5, kOracle);
  for (int row = 1; row <= 2; ++row) {
    FillPersonRow(columns, row, false);
    WriteInsert(job, head, columns.data(), 5, captured.out);
  }
  WriteCommitBlock(captured.out);
  EXPECT_EQ(captured.Text(), ReadFile(fs::path(GOLDEN_DIR) / "PERSON.SQL"));
}

// ---- CSV ----

TEST(Csv, TheWorkedExampleFromItsPieces) {
  ExportJob job;
  job.stringDelimiter = "\"";
  std::vector<ColumnInfo> columns = PersonColumns();
  Captured captured;
  WriteCsvHeader(job, columns.data(), 5, captured.out);
  for (int row = 1; row <= 2; ++row) {
    FillPersonRow(columns, row, true);
    WriteCsvRow(job, columns.data(), 5, captured.out);
  }
  EXPECT_EQ(captured.Text(), ReadFile(fs::path(GOLDEN_DIR) / "PERSON.CSV"));
}

TEST(Csv, StringValues) {
  struct Case {
    const char* name;
    std::string value;
    const char* stringDelimiter;
    const char* written;
  };
  const Case cases[] = {
      {"trailing blanks go", "AB   ", "\"", "\"AB\""},
      {"leading blanks stay", "  AB", "\"", "\"  AB\""},
      {"blanks only are nothing", "   ", "\"", ""},
      {"empty is nothing", "", "\"", ""},
      {"comma kept inside", "a,b", "\"", "\"a,b\""},
      {"no delimiter: bare", "a,b", "", "a,b"},
      {"delimiter not doubled", "say \"hi\"", "\"", "\"say \"hi\"\""},
      {"control bytes in decimal", "a\tb\rc\nd\x01", "'", "'a\\9b\\13c\\10d\\1'"},
      {"high bytes as they are", "\x80\xff\\", "'", "'\x80\xff\\'"},
      // values are looked at eight bytes at a time
      {"control bytes in long values", "12345678\x1f" "abcdefg\n" "\x80\x9f\xc3\xa9\x20\x7f!?\t",
       "'", "'12345678\\31abcdefg\\10\x80\x9f\xc3\xa9 \x7f!?\\9'"},
      {"high bytes of a whole word", "\xe2\x82\xac\xe2\x82\xac\xff\xa0\xe2\x82\xac", "'",
       "'\xe2\x82\xac\xe2\x82\xac\xff\xa0\xe2\x82\xac'"},
      {"long delimiter", "x", "<>", "<>x<>"},
  };
  for (const Case& c : cases) {
    ExportJob job;
    job.stringDelimiter = c.stringDelimiter;
    Captured captured;
    WriteCsvString(job, c.value, captured.out);
    EXPECT_EQ(captured.Text(), c.written) << c.name;
  }
}

TEST(Csv, RowsWithEmptyFieldsAndOtherDelimiters) {
  ExportJob job;
  job.stringDelimiter = "'";
  job.fieldDelimiter = "";
  std::vector<ColumnInfo> columns = {Column("A", 1), Column("B", 96), Column("C", 2),
                                     Column("D", 112)};
  SetValue(columns[0], "x");
  SetValue(columns[1], "y  ");
  SetValue(columns[2], "3");
  SetValue(columns[3], "clob text ");
  Captured run;
  WriteCsvHeader(job, columns.data(), 4, run.out);
  WriteCsvRow(job, columns.data(), 4, run.out);
  EXPECT_EQ(run.Text(), "ABCD\r\n'x''y'3'clob text'\r\n");

  job.fieldDelimiter = ";";
  SetNull(columns[0]);
  SetValue(columns[1], "   ");
  SetValue(columns[3], "");
  Captured empty;
  WriteCsvRow(job, columns.data(), 4, empty.out);
  EXPECT_EQ(empty.Text(), ";;3;\r\n");
}

TEST(TrimTrailingBlanks, RemovesOnlyTrailingBlanks) {
  char a[] = "  AB  ";
  EXPECT_STREQ(TrimTrailingBlanks(a), "  AB");
  char b[] = "    ";
  EXPECT_STREQ(TrimTrailingBlanks(b), "");
  char c[] = "A\t ";
  EXPECT_STREQ(TrimTrailingBlanks(c), "A\t");
}

// ---- Statements and status line ----

TEST(BuildSelect, ItemsByTypeWithClausesAndQuotedNames) {
  ExportJob job;
  job.whereClause = "ID > 1";
  job.orderByClause = "ID DESC";
  job.dateFormat = "YYYY'MM";
  std::vector<ColumnInfo> columns = {Column("ID", 2), Column("my date", 12), Column("R", 11),
                                     Column("C", 113)};
  EXPECT_EQ(BuildSelect(job, "S.T", columns.data(), 4, kOracle),
            "SELECT ID,TO_CHAR(\"my date\",'YYYY''MM'),ROWIDTOCHAR(R),C FROM S.T WHERE ID > 1 "
            "ORDER BY ID DESC");
}

TEST(RowStatus, TextOfTheStatusLine) {
  EXPECT_EQ(RowStatus(10, 25), "Exporting row 10 of 25 rows  ->   40%");
  EXPECT_EQ(RowStatus(20, 3), "Exporting row 20 of 3 rows  ->  667%");
  EXPECT_EQ(RowStatus(3000000000LL, 2147483647),
            "Exporting row 3000000000 of 2147483647 rows  ->  140%");
  EXPECT_EQ(RowStatus(10, 0), "Exporting row 10 of 0 rows  ->  100%");
}

// ---- Scripts in the SQL of other sources ----

// Each dialect's own quoting of names and strings and its form of a date; a value's line feed
// stays one byte wherever the dialect's string keeps it.
TEST(DialectScript, NamesStringsAndDatesInTheSourcesOwnSql) {
  struct Case {
    const char* name;
    oci::SqlDialect dialect;
    const char* expected;
  };
  const Case cases[] = {
      {"MariaDB and MySQL", oci::SqlDialect::MySql,
       "DELETE FROM `s`.`T.x`;\r\n\r\n"
       "INSERT INTO `s`.`T.x` (`a``b`,`id`,`D`) VALUES "
       "('it\\'s \\\\ \\n\\r\\Z',1,'2003-02-01 00:00:00');\r\n"
       "INSERT INTO `s`.`T.x` (`a``b`,`id`,`D`) VALUES ('',2,NULL);\r\n"},
      {"standard SQL", oci::SqlDialect::Standard,
       "DELETE FROM s.\"T.x\";\r\n\r\n"
       "INSERT INTO s.\"T.x\" (\"a`b\",\"id\",D) VALUES "
       "('it''s \\ \n\r\x1a',1,TIMESTAMP '2003-02-01 00:00:00');\r\n"
       "INSERT INTO s.\"T.x\" (\"a`b\",\"id\",D) VALUES ('',2,NULL);\r\n"},
  };
  for (const Case& c : cases) {
    ExportJob job;
    job.sqlDialect = c.dialect;
    job.dateFormat = "DD.MM.YYYY";
    std::vector<ColumnInfo> columns = {Column("a`b", 1), Column("id", 2), Column("D", 12)};
    std::string head = BuildInsertHead("s.\"T.x\"", columns.data(), 3,
                                       NameRules{oci::NameFolding::Upper, c.dialect});
    Captured captured;
    OutputBuffer& out = captured.out;
    WriteDeleteBlock(job, "s.\"T.x\"", out);
    SetValue(columns[0], "it's \\ \n\r\x1a");
    SetValue(columns[1], "1");
    SetValue(columns[2], "01.02.2003");
    WriteInsert(job, head, columns.data(), 3, out);
    SetValue(columns[0], "");
    SetValue(columns[1], "2");
    SetNull(columns[2]);
    WriteInsert(job, head, columns.data(), 3, out);
    std::string text = captured.Text();
    EXPECT_EQ(text.substr(text.find("DELETE")), std::string(c.expected)) << c.name;
  }
}

// A MariaDB string is looked at eight bytes at a time: escapes on both sides of a word's end,
// and a tab, which a word's test takes for a byte to look at but MariaDB reads as it is.
TEST(DialectScript, MySqlStringsKeepEveryByteOfLongValues) {
  ExportJob job;
  job.sqlDialect = oci::SqlDialect::MySql;
  std::vector<ColumnInfo> columns = {Column("a", 1)};
  std::string head =
      BuildInsertHead("t", columns.data(), 1, NameRules{oci::NameFolding::Upper, job.sqlDialect});
  Captured captured;
  SetValue(columns[0], std::string("tab\there 1234567'\\abcdefgh\xc3\xa9\x1a", 29) +
                           std::string(1, '\0') + "\n\rend");
  WriteInsert(job, head, columns.data(), 1, captured.out);
  EXPECT_EQ(captured.Text(),
            "INSERT INTO `t` (`a`) VALUES ('tab\there 1234567\\'\\\\abcdefgh\xc3\xa9\\Z"
            "\\0\\n\\rend');\r\n");
}

// ---- Scripts for another database ----

// The script after its header, written by the SQL writer for rows of values (nullptr: NULL).
std::string ScriptBody(const ExportJob& job, const NameRules& source,
                       std::vector<ColumnInfo>& columns,
                       const std::vector<std::vector<const char*>>& rows) {
  Captured captured;
  SqlTableWriter writer;
  auto count = static_cast<std::int32_t>(columns.size());
  std::string quoted = QuoteTableName(job.tableName, source);
  const TableHead head{job, quoted, "SELECT", columns.data(), count, source};
  writer.Begin(head, captured.out);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      columns[i].whole = false;
      if (row[i] == nullptr) {
        SetNull(columns[i]);
        continue;
      }
      SetValue(columns[i], row[i]);
      // Longer than a fetch buffer: read whole, as the engine reads it.
      if (std::strlen(row[i]) > 0xFFFF) {
        columns[i].whole = true;
        columns[i].wholeValue = row[i];
      }
    }
    writer.Row(columns.data(), count, captured.out);
  }
  writer.End(captured.out);
  std::string text = captured.Text();
  return text.substr(text.find(" */\r\n\r\n") + 7);
}

ExportJob TargetJob(oci::SqlDialect target) {
  ExportJob job;
  job.tableName = "SCOTT.ITEMS";
  job.target = target;
  job.sqlDialect = target;
  job.dateFormat = "YYYY-MM-DD HH24:MI:SS";
  return job;
}

// From the local database: its upper-case names in the target's case, a keyword and a mixed
// name quoted, no schema; apostrophes, a backslash, CR LF and UTF-8 in the target's strings;
// the date as its literal; a ROWID as text where there is no CHARTOROWID.
TEST(TargetScript, NamesStringsDatesAndRowidsInTheTargetsSql) {
  struct Case {
    const char* name;
    oci::SqlDialect target;
    const char* expected;
  };
  const Case cases[] = {
      {"oracle", oci::SqlDialect::Oracle,
       "INSERT INTO ITEMS (ID,NAME,\"select\",\"Mixed\",BORN,RID) VALUES (1,'Zo\xC3\xAB "
       "'||CHR(39)||'q'||CHR(39)||' \\'||CHR(13)||CHR(10),'x',NULL,TO_DATE('2003-02-01 "
       "04:05:06','YYYY-MM-DD HH24:MI:SS'),CHARTOROWID('AAAB'));\r\n"},
      {"postgres", oci::SqlDialect::PostgreSql,
       "INSERT INTO items (id,name,\"select\",\"Mixed\",born,rid) VALUES (1,E'Zo\xC3\xAB \\'q\\' "
       "\\\\\\r\\n',E'x',E'',TIMESTAMP '2003-02-01 04:05:06',E'AAAB');\r\n"},
      {"sqlite", oci::SqlDialect::Sqlite,
       "INSERT INTO ITEMS (ID,NAME,\"select\",\"Mixed\",BORN,RID) VALUES "
       "(1,CAST(X'5A6FC3AB20277127205C0D0A' AS TEXT),'x','','2003-02-01 04:05:06','AAAB');\r\n"},
      {"mysql", oci::SqlDialect::MySql,
       "INSERT INTO `ITEMS` (`ID`,`NAME`,`select`,`Mixed`,`BORN`,`RID`) VALUES (1,'Zo\xC3\xAB "
       "\\'q\\' \\\\\\r\\n','x','','2003-02-01 04:05:06','AAAB');\r\n"},
      {"standard", oci::SqlDialect::Standard,
       "INSERT INTO ITEMS (ID,NAME,\"select\",\"Mixed\",BORN,RID) VALUES (1,'Zo\xC3\xAB ''q'' "
       "\\\r\n','x','',TIMESTAMP '2003-02-01 04:05:06','AAAB');\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<ColumnInfo> columns = {Column("ID", 2),    Column("NAME", 1),  Column("select", 1),
                                       Column("Mixed", 1), Column("BORN", 12), Column("RID", 11)};
    std::string body =
        ScriptBody(TargetJob(c.target), kOracle, columns,
                   {{"1", "Zo\xC3\xAB 'q' \\\r\n", "x", "", "2003-02-01 04:05:06", "AAAB"}});
    EXPECT_EQ(body, std::string("/* Insert into table */\r\n") + c.expected) << c.name;
  }
}

// A table's dates repeat: each text keeps the literal it first gave, also a text that reads
// back as no date, which stays a string.
TEST(TargetScript, RepeatedDatesKeepTheirLiterals) {
  std::vector<ColumnInfo> columns = {Column("BORN", 12)};
  std::string body = ScriptBody(TargetJob(oci::SqlDialect::Standard), kOracle, columns,
                                {{"2003-02-01 04:05:06"},
                                 {"it's no date"},
                                 {"1999-12-31 23:59:59"},
                                 {"2003-02-01 04:05:06"},
                                 {"it's no date"}});
  EXPECT_EQ(body,
            "/* Insert into table */\r\n"
            "INSERT INTO ITEMS (BORN) VALUES (TIMESTAMP '2003-02-01 04:05:06');\r\n"
            "INSERT INTO ITEMS (BORN) VALUES ('it''s no date');\r\n"
            "INSERT INTO ITEMS (BORN) VALUES (TIMESTAMP '1999-12-31 23:59:59');\r\n"
            "INSERT INTO ITEMS (BORN) VALUES (TIMESTAMP '2003-02-01 04:05:06');\r\n"
            "INSERT INTO ITEMS (BORN) VALUES ('it''s no date');\r\n");
}

// A name in the case its source folds bare names to goes to the target's case; any other keeps
// its bytes, and the target's keywords are quoted.
TEST(TargetScript, NamesAreRefoldedFromTheSourcesCaseToTheTargets) {
  struct Case {
    const char* name;
    const NameRules& source;
    oci::SqlDialect target;
    const char* expected;
  };
  const Case cases[] = {
      {"ORDER_NO", kOracle, oci::SqlDialect::PostgreSql, "order_no"},
      {"USER", kOracle, oci::SqlDialect::PostgreSql, "\"user\""},
      {"Mixed", kOracle, oci::SqlDialect::PostgreSql, "\"Mixed\""},
      {"order_no", kPostgreSql, oci::SqlDialect::Oracle, "ORDER_NO"},
      {"order", kPostgreSql, oci::SqlDialect::Oracle, "\"ORDER\""},
      {"n\xC3\xA9", kPostgreSql, oci::SqlDialect::Oracle, "\"n\xC3\xA9\""},
      {"id", kPostgreSql, oci::SqlDialect::Sqlite, "id"},
      {"ID", kOracle, oci::SqlDialect::Sqlite, "ID"},
      {"id", kPostgreSql, oci::SqlDialect::MySql, "`id`"},
  };
  for (const Case& c : cases) {
    std::vector<ColumnInfo> columns = {Column(c.name, 1)};
    std::string head = BuildScriptInsertHead("T", columns.data(), 1, c.source,
                                             TargetNameRules(c.target, c.source));
    EXPECT_EQ(head.substr(head.find('(') + 1, head.find(')') - head.find('(') - 1), c.expected)
        << c.name;
  }
}

// Rows per INSERT, and a COMMIT after every third row that also ends the statement in hand;
// where each statement would commit by itself, BEGIN opens each run of rows.
TEST(TargetScript, RowsPerInsertAndCommitEvery) {
  struct Case {
    const char* name;
    oci::SqlDialect dialect;
    bool target;
    const char* expected;
  };
  const Case cases[] = {
      {"INSERT ALL for Oracle and the local database", oci::SqlDialect::Oracle, false,
       "/* Insert into table */\r\n"
       "INSERT ALL\r\nINTO SCOTT.ITEMS (N) VALUES (1)\r\nINTO SCOTT.ITEMS (N) VALUES (2)\r\n"
       "SELECT 1 FROM DUAL;\r\n"
       "INSERT ALL\r\nINTO SCOTT.ITEMS (N) VALUES (3)\r\nSELECT 1 FROM DUAL;\r\n"
       "COMMIT;\r\n"
       "INSERT ALL\r\nINTO SCOTT.ITEMS (N) VALUES (4)\r\nINTO SCOTT.ITEMS (N) VALUES (NULL)\r\n"
       "SELECT 1 FROM DUAL;\r\n"
       "COMMIT;\r\n"},
      {"VALUES lists in transactions for PostgreSQL", oci::SqlDialect::PostgreSql, true,
       "BEGIN;\r\n/* Insert into table */\r\n"
       "INSERT INTO items (n) VALUES (1),\r\n(2);\r\n"
       "INSERT INTO items (n) VALUES (3);\r\n"
       "COMMIT;\r\nBEGIN;\r\n"
       "INSERT INTO items (n) VALUES (4),\r\n(NULL);\r\n"
       "COMMIT;\r\n"},
  };
  for (const Case& c : cases) {
    ExportJob job = TargetJob(c.dialect);
    if (!c.target) job.target.reset();
    job.rowsPerInsert = 2;
    job.commitEvery = 3;
    std::vector<ColumnInfo> columns = {Column("N", 2)};
    EXPECT_EQ(ScriptBody(job, kOracle, columns, {{"1"}, {"2"}, {"3"}, {"4"}, {nullptr}}),
              c.expected)
        << c.name;
  }
}

// However many rows an INSERT may take, no statement grows past the byte cap, and no INSERT
// ALL has more than 1000 columns in its INTO clauses.
TEST(TargetScript, StatementsOfManyRowsStopShortOfTheTargetsLimits) {
  ExportJob job = TargetJob(oci::SqlDialect::Standard);
  job.rowsPerInsert = 1000;
  std::vector<ColumnInfo> wide = {Column("N", 2), Column("T", 1)};
  const std::string value(100000, 'v');
  std::vector<std::vector<const char*>> rows(40, {"7", value.c_str()});
  std::string body = ScriptBody(job, kOracle, wide, rows);
  std::size_t statements = 0;
  std::size_t values = 0;
  for (std::size_t start = body.find("INSERT"); start != std::string::npos;
       start = body.find("INSERT", start + 1)) {
    std::size_t end = body.find(";\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end + 1 - start, kMaxStatementBytes);
    ++statements;
  }
  for (std::size_t at = body.find("(7,"); at != std::string::npos; at = body.find("(7,", at + 1)) {
    ++values;
  }
  EXPECT_EQ(values, 40u);
  EXPECT_GT(statements, 4u);
  EXPECT_LT(statements, 40u);

  ExportJob oracle = TargetJob(oci::SqlDialect::Oracle);
  oracle.rowsPerInsert = 10;
  std::vector<ColumnInfo> columns;
  for (int i = 0; i < 250; ++i) columns.push_back(Column(("C" + std::to_string(i)).c_str(), 2));
  std::vector<std::vector<const char*>> tenRows(10, std::vector<const char*>(250, "1"));
  std::string allBody = ScriptBody(oracle, kOracle, columns, tenRows);
  std::size_t inserts = 0;
  for (std::size_t at = allBody.find("INSERT ALL"); at != std::string::npos;
       at = allBody.find("INSERT ALL", at + 1)) {
    ++inserts;
  }
  EXPECT_EQ(inserts, 3u) << "four rows of 250 columns each, then two";
}

}  // namespace
