// The files of a run as people keep them, read back by their real consumers: compressed files
// by gzip and zstd, parts of a split table each run back by morlin-db, patterned names that
// stay in the folder, a query's rows as a table, MANIFEST.json by python3 against sha256sum,
// and --verify against a file changed before it was read back.
#include "export/table_export.h"

#include "db/db.h"
#include "export/export_job.h"
#include "export/export_options.h"
#include "export/names.h"
#include "oci/drivers.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using export_test::Entries;
using export_test::ReadFile;

// The wait status is unpacked so that callers compare plain exit codes; a shell that could not be
// started or was ended by a signal gives -1, which no exit code equals. For a pipe the code is the
// last command's, so in "echo shop-pw | ..." a failing morlin-db is what counts.
int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The command's standard output.
std::string Output(const std::string& command, const fs::path& scratch) {
  // The same file is overwritten by each call, so it is read before the next. A failed command is
  // only recorded, since a function that returns a value cannot use ASSERT, and whatever it
  // printed is still returned. The redirection is put last, so in a pipe or list it takes only the
  // last command's output.
  fs::path file = scratch / "output";
  EXPECT_EQ(Shell(command + " >" + file.string()), 0) << command;
  return ReadFile(file);
}

// The folder and the filled database are made once and shared, so tests must not change its rows:
// scripts are run back only into a copy from EmptyCopy. The output folder and the collected
// messages belong to one test.
class OutputFiles : public ::testing::Test {
 protected:
  // A failed ASSERT here returns from this helper only; the caller goes on with the failure
  // recorded. The paths stand unquoted in the command, so they must hold no blanks or shell
  // characters.
  static void Script(const std::string& db, const std::string& script) {
    fs::path file = folder / "script.sql";
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before morlin-db opens it.
    std::ofstream(file, std::ios::binary) << script;
    ASSERT_EQ(Shell("echo shop-pw | " MORLIN_DB_PROGRAM " run " + db + " SHOP " + file.string() +
                    " --password-stdin"),
              0);
  }
  // A database whose user SHOP has the tables of the test's, empty, for scripts to run back.
  static std::string EmptyCopy(const std::string& name) {
    // Needs the folder to be set already. An earlier database of this name is removed first, and
    // the user is added before the script runs because the script logs on as SHOP.
    std::string db = (folder / name).string();
    fs::remove_all(db);
    EXPECT_EQ(Shell(MORLIN_DB_PROGRAM " create " + db), 0);
    EXPECT_EQ(
        Shell("echo shop-pw | " MORLIN_DB_PROGRAM " add-user " + db + " SHOP --password-stdin"), 0);
    Script(db, kTables + std::string("COMMIT;\n"));
    return db;
  }

  // The source database and its copies are both built from this text, so an exported INSERT finds
  // the same columns where it is run back. A column changed here changes the expected files and
  // messages below.
  static constexpr const char* kTables =
      "CREATE TABLE PERSON (ID NUMBER, NAME VARCHAR2(20), BORN DATE, HOME ROWID, "
      "NOTE VARCHAR2(40));\n"
      "CREATE TABLE MANY (N NUMBER, T VARCHAR2(40));\n"
      "CREATE TABLE AWKWARD (ID NUMBER, T LONG, C CHAR(4), V VARCHAR2(30));\n"
      "CREATE TABLE BACKSLASH (V VARCHAR2(10));\n";

  static void SetUpTestSuite() {
    ::setenv("MORLIN_TEST_WEAK_PASSWORD_HASH", "1", 1);
    oci::RegisterBuiltinDrivers();
    // The process id keeps test processes running at the same time apart; whatever an earlier
    // process with the same id left behind is removed.
    folder = fs::temp_directory_path() / ("morlin-output-files-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    database = EmptyCopy("db");
    // Tests count on these rows: MANY holds N from 1 to 25, PERSON and AWKWARD two rows each,
    // BACKSLASH one. The long AWKWARD text joins the numbers 1 to 30000 with commas: 138,894
    // digits and 29,999 commas, 168,893 characters.
    Script(database,
           "INSERT INTO PERSON VALUES (1, 'O''Neil', TO_DATE('1961-03-02 08:15:30', "
           "'YYYY-MM-DD HH24:MI:SS'), NULL, 'line 1' || CHR(10) || 'line 2');\n"
           "INSERT INTO PERSON VALUES (2.5, 'Smith', NULL, CHARTOROWID('0000000F.0000.0002'), "
           "'a,b \"c\" ');\n"
           "INSERT INTO MANY WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
           "WHERE i < 25) SELECT i, 'row ' || i FROM c;\n"
           // longer than any define buffer, NUL and control bytes, quotes, trailing blanks
           "INSERT INTO AWKWARD VALUES (1, 'a' || CHR(0) || 'b' || CHR(9) || '''q''', 'x', "
           "' ' || CHR(13) || CHR(10));\n"
           // the classic CSV writes byte 1 as this text: a file that cannot be read back
           "INSERT INTO BACKSLASH VALUES ('C:\\1');\n"
           "INSERT INTO AWKWARD WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
           "WHERE i < 30000) SELECT 2, group_concat(i, ','), NULL, '' FROM c;\n"
           "COMMIT;\n");
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  void SetUp() override {
    ::setenv("SOURCE_DATE_EPOCH", "899456707", 1);
    // Named after the running test and removed but not created, so each test starts without old
    // files and the run has to make the folder itself.
    out = folder /
          ("out-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(out);
    messages.clear();
    // Set before the logon, so that a message given there is collected too. The function holds
    // this fixture's pointer, so it must not outlive the test.
    DbSetMessageFunction([this](const std::string& text) { messages.push_back(text); });
    ASSERT_TRUE(DbLogon("SHOP", "shop-pw", database.c_str()));
  }
  void TearDown() override {
    // Logging off comes first, while a message can still be collected; then the function is taken
    // away before the fixture it points to is destroyed.
    DbLogoff();
    DbSetMessageFunction(nullptr);
    ::unsetenv("SOURCE_DATE_EPOCH");
  }

  // Works on a copy of the options, so a test can reuse its own. The tables are set on the
  // finished job; an empty list leaves only the queries of the options to export.
  ExportJob Job(const ExportOptions& options, std::vector<std::string> tables) {
    ExportOptions withFolder = options;
    withFolder.outputFolder = out.string();
    ExportJob job = MakeExportJob(withFolder);
    job.tableNames = std::move(tables);
    return job;
  }
  // Takes the job as the test left it, so fields set after Job(), such as another output folder or
  // beforeReadBack, take effect.
  ExportRun Run(ExportJob& job) { return ExportTables(job, nullptr, {}); }
  std::string AllMessages() const {
    std::string all;
    for (const std::string& message : messages) all += message + "\n---\n";
    return all;
  }

  static inline fs::path folder;
  static inline std::string database;
  fs::path out;
  std::vector<std::string> messages;
};

TEST_F(OutputFiles, CompressedFilesDecompressToThePlainFilesBytes) {
  struct Case {
    Compression compression;
    const char* extension;
    const char* decompress;
  };
  const Case cases[] = {{Compression::Gzip, ".gz", "gzip -dc "},
                        {Compression::Zstd, ".zst", "zstd -qdc "}};
  for (OutputFormat format : {OutputFormat::Sql, OutputFormat::Csv}) {
    // The plain files are written first into the same folder and serve as the reference for both
    // compressions; the added extension keeps the compressed ones from replacing them.
    ExportJob plain = Job(DefaultOptions(format), {"SHOP.AWKWARD", "SHOP.PERSON"});
    ASSERT_EQ(Run(plain).failed, 0) << AllMessages();
    for (const Case& c : cases) {
      ExportOptions options = DefaultOptions(format);
      options.compression = c.compression;
      ExportJob job = Job(options, {"SHOP.AWKWARD", "SHOP.PERSON"});
      ExportRun run = Run(job);
      ASSERT_EQ(run.failed, 0) << AllMessages();
      for (const TableResult& table : run.tables) {
        std::string packed = table.path;
        // The plain file's path is the packed one less its extension: "AWKWARD.SQL.gz" without its
        // last 3 characters is "AWKWARD.SQL".
        std::string unpacked = packed.substr(0, packed.size() - std::strlen(c.extension));
        ASSERT_EQ(packed.substr(unpacked.size()), c.extension);
        EXPECT_EQ(table.bytes, fs::file_size(packed));
        // Only the table with the long text must shrink. A file of two short rows may gain more
        // from the compressed format's own framing than it saves.
        if (table.table == "SHOP.AWKWARD") {
          EXPECT_LT(table.bytes, fs::file_size(unpacked));
        }
        EXPECT_EQ(Output(c.decompress + packed, folder), ReadFile(unpacked)) << packed;
      }
    }
  }
  // Only the files themselves: no temporary file is left behind.
  EXPECT_EQ(Entries(out), (std::vector<std::string>{
                              "AWKWARD.CSV", "AWKWARD.CSV.gz", "AWKWARD.CSV.zst", "AWKWARD.SQL",
                              "AWKWARD.SQL.gz", "AWKWARD.SQL.zst", "PERSON.CSV", "PERSON.CSV.gz",
                              "PERSON.CSV.zst", "PERSON.SQL", "PERSON.SQL.gz", "PERSON.SQL.zst"}));
}

TEST_F(OutputFiles, EveryPartOfASplitTableIsAWholeFileThatLoads) {
  ExportOptions options = DefaultOptions();
  // The 25 rows of MANY at 10 to a file give parts of 10, 10 and 5.
  options.splitRows = 10;
  options.compression = Compression::Gzip;
  ExportJob job = Job(options, {"SHOP.MANY"});
  ExportRun run = Run(job);
  ASSERT_EQ(run.failed, 0) << AllMessages();
  EXPECT_EQ(Entries(out),
            (std::vector<std::string>{"MANY_1.SQL.gz", "MANY_2.SQL.gz", "MANY_3.SQL.gz"}));
  ASSERT_EQ(run.tables[0].files.size(), 3u);
  EXPECT_EQ(run.tables[0].files[2].rows, 5);
  // Each part on its own into an empty copy: every row once.
  std::string copy = EmptyCopy("split-copy");
  // The parts add up in one copy and nothing empties the table between them, so a row written to
  // two parts would be stored twice and show in the counts below.
  for (const FileResult& part : run.tables[0].files) {
    fs::path script = folder / "part.sql";
    ASSERT_EQ(Shell("gzip -dc " + part.path + " >" + script.string()), 0);
    ASSERT_EQ(ReadFile(script).rfind("/*\r\n * Morlin", 0), 0u) << "each part has the header";
    ASSERT_EQ(Shell("echo shop-pw | " MORLIN_DB_PROGRAM " run " + copy + " SHOP " +
                    script.string() + " --password-stdin >/dev/null"),
              0)
        << part.path;
  }
  // Equal total and distinct counts rule out a repeated row, and 325 is the sum of 1 to 25, so no
  // number was replaced by another.
  EXPECT_EQ(Output("sqlite3 " + copy +
                       "/SHOP.sqlite 'SELECT COUNT(*), COUNT(DISTINCT N), "
                       "SUM(N) FROM MANY'",
                   folder),
            "25|25|325\n");

  // By size: each CSV part has the header line, ends where it passed the size, and the parts
  // hold every row in order.
  fs::remove_all(out);
  // The compressed parts are cleared away first. The header "N,T\r\n" takes 5 bytes and a row such
  // as 1,"row 1" takes 11 with its line end, so five rows bring the first part to exactly 60.
  ExportOptions bySize = DefaultOptions(OutputFormat::Csv);
  bySize.splitBytes = 60;
  ExportJob sized = Job(bySize, {"SHOP.MANY"});
  run = Run(sized);
  ASSERT_EQ(run.failed, 0) << AllMessages();
  ASSERT_GT(run.tables[0].files.size(), 2u);
  std::string rows;
  for (const FileResult& part : run.tables[0].files) {
    std::string text = ReadFile(part.path);
    ASSERT_EQ(text.rfind("N,T\r\n", 0), 0u) << part.path;
    // The part ended with the first row that took it to the size, not later.
    std::size_t lastRow = text.rfind("\r\n", text.size() - 3);
    // The search starts before the part's own closing line end, so it finds the one ahead of the
    // last row, or the header's if there is only one row. In the first part the fifth row starts
    // at byte 49 and passes; a sixth would start at byte 60 and fail.
    EXPECT_LT(lastRow + 2, 60u) << part.path;
    // Drops the 5 bytes of the header line, so that the joined parts can be compared with one
    // unbroken list of rows.
    rows += text.substr(5);
  }
  std::string expected;
  for (int i = 1; i <= 25; ++i)
    expected += std::to_string(i) + ",\"row " + std::to_string(i) + "\"\r\n";
  EXPECT_EQ(rows, expected);
}

TEST_F(OutputFiles, PatternsFillTheirPlaceholdersAndNeverLeaveTheFolder) {
  struct Case {
    const char* name;
    const char* pattern;
    const char* table;
    bool split;
    const char* file;
  };
  // Slashes become underscores, whether they come from the pattern or a name, and a result of dots
  // alone or of nothing becomes underscores too. A split table whose pattern lacks {part} gets its
  // number before {ext}, or at the very end when there is no {ext}.
  const Case cases[] = {
      {"default", "", "SHOP.PERSON", false, "PERSON.SQL"},
      {"default split", "", "SHOP.PERSON", true, "PERSON_1.SQL"},
      {"all four", "{schema}-{table}-{part}{ext}", "SHOP.PERSON", true, "SHOP-PERSON-1.SQL"},
      {"a whole table is part 1", "{table}-{part}{ext}", "SHOP.PERSON", false, "PERSON-1.SQL"},
      {"split without part", "{table}.txt", "SHOP.PERSON", true, "PERSON.txt_1"},
      {"split before ext", "x{table}{ext}", "SHOP.PERSON", true, "xPERSON_1.SQL"},
      {"parent folders", "../../{table}{ext}", "SHOP.PERSON", false, ".._.._PERSON.SQL"},
      {"absolute", "/tmp/{table}", "SHOP.PERSON", false, "_tmp_PERSON"},
      {"slash in the schema", "{schema}/{table}", "\"a/b\".T", false, "a_b_T"},
      {"dot dot table", "{table}", "SHOP.\"..\"", false, "__"},
      {"dot table", "{table}", "SHOP.\".\"", false, "_"},
      {"empty result", "{schema}", "T", false, "_"},
      {"unknown placeholder kept", "{table}{date}", "SHOP.T", false, "T{date}"},
  };
  for (const Case& c : cases) {
    ExportJob job;
    job.fileNamePattern = c.pattern;
    job.tableName = c.table;
    job.splitRows = c.split ? 10 : 0;
    std::string stem = SplitTableName(c.table).table;
    // Part number 0 means a table that is not split; {part} still gives 1 for it, while no number
    // is added to a pattern without {part}.
    EXPECT_EQ(PatternFileName(job, SafeFileName(stem), c.split ? 1 : 0), c.file) << c.name;
  }

  // End to end: the file is in the folder and nothing lands above it; a pattern without
  // {table} cannot tell two tables apart, so the second is refused, not written over the first.
  fs::create_directories(out / "inner");
  ExportOptions options = DefaultOptions();
  options.fileNamePattern = "../{schema}{ext}";
  options.compression = Compression::Zstd;
  ExportJob job = Job(options, {"SHOP.PERSON", "SHOP.MANY"});
  // The run writes one level below the test's folder, so a file that followed the ".." would land
  // in that folder and show in its listing.
  job.outputFolder = (out / "inner").string();
  ExportRun run = Run(job);
  EXPECT_EQ(run.failed, 1);
  EXPECT_EQ(Entries(out / "inner"), std::vector<std::string>{".._SHOP.SQL.zst"});
  EXPECT_EQ(Entries(out), std::vector<std::string>{"inner"});
  ASSERT_EQ(messages.size(), 1u) << AllMessages();
  EXPECT_EQ(messages[0],
            "Table 'SHOP.MANY': the file name pattern '../{schema}{ext}' gives it the file of "
            "another table; put {table} in it.");
}

TEST_F(OutputFiles, AQuerysRowsAreExportedAsTheTableOfItsName) {
  ExportOptions options = DefaultOptions(OutputFormat::Sql);
  // Its own condition and ordering; the run's are for tables. The comment at its end must not
  // take in what the export adds after it.
  options.whereClause = "1 = 0";
  // A condition of 1 = 0 applied to the queries would leave RECENT empty instead of with its three
  // rows, 25, 24 and 23. The semicolon after "newest first" is inside the comment, so it does not
  // end the statement.
  options.queries = {
      {"RECENT", "SELECT N, T AS LABEL FROM MANY WHERE N > 22 ORDER BY N DESC -- newest first;"},
      {"BROKEN", "SELECT X FROM NOWHERE"}};
  ExportJob job = Job(options, {});
  ExportRun run = Run(job);
  // The broken query fails alone: it leaves no file and one message, and the query before it keeps
  // its result.
  EXPECT_EQ(run.failed, 1);
  ASSERT_EQ(run.tables.size(), 2u);
  EXPECT_TRUE(run.tables[0].ok) << AllMessages();
  EXPECT_EQ(run.tables[0].rows, 3);
  EXPECT_EQ(Entries(out), std::vector<std::string>{"RECENT.SQL"});
  std::string script = ReadFile(out / "RECENT.SQL");
  EXPECT_NE(script.find(" * Export of table:  'RECENT'"), std::string::npos) << script;
  EXPECT_NE(script.find("INSERT INTO RECENT (N,LABEL) VALUES (25,'row 25');\r\n"
                        "INSERT INTO RECENT (N,LABEL) VALUES (24,'row 24');\r\n"
                        "INSERT INTO RECENT (N,LABEL) VALUES (23,'row 23');\r\n"),
            std::string::npos)
      << script;
  ASSERT_EQ(messages.size(), 1u) << AllMessages();
  EXPECT_NE(messages[0].find("NOWHERE"), std::string::npos) << messages[0];
}

TEST_F(OutputFiles, TheManifestListsEveryFileWithItsSha256) {
  ExportOptions options = DefaultOptions(OutputFormat::Csv);
  options.manifest = true;
  options.splitRows = 20;
  options.compression = Compression::Gzip;
  // The quote in the name has to be escaped in the JSON and replaced in the file name, which
  // becomes Q_1.
  options.queries = {{"Q\"1", "SELECT N FROM MANY WHERE N < 3"}};
  ExportJob job = Job(options, {"SHOP.MANY", "SHOP.PERSON", "SHOP.MISSING"});
  ExportRun run = Run(job);
  EXPECT_EQ(run.failed, 1) << AllMessages();
  // python3's json reads it; sha256sum agrees with each listed digest, the disk with each size.
  fs::path check = folder / "check.py";
  std::ofstream(check)
      << "import json, sys\n"
         "m = json.load(open(sys.argv[1] + '/MANIFEST.json'))\n"
         "assert m['started'].endswith('Z'), m['started']\n"
         "assert m['options']['compression'] == 'gzip'\n"
         "assert m['options']['splitRows'] == 20\n"
         "assert m['options']['queries'][0]['name'] == 'Q\"1'\n"
         "with open(sys.argv[1] + '/../sums', 'w') as sums:\n"
         "    for f in m['files']:\n"
         "        sums.write(f['sha256'] + '  ' + f['file'] + '\\n')\n"
         "        print(f['file'], f['table'], f['part'], f['rows'], f['bytes'])\n";
  // A failed assert in the script gives a non-zero exit code, which Output reports. The script
  // also writes the digests beside the output folder, not in it, for the sha256sum check below.
  std::string listed = Output("python3 " + check.string() + " " + out.string(), folder);
  auto line = [&](const std::string& file, const std::string& table, int part, int rows) {
    return file + " " + table + " " + std::to_string(part) + " " + std::to_string(rows) + " " +
           std::to_string(fs::file_size(out / file)) + "\n";
  };
  // Files come in the order of the tables asked for, then the query's. The missing table has no
  // entry, and with splitting on, even a table that fits in one file is numbered part 1.
  EXPECT_EQ(listed,
            line("MANY_1.CSV.gz", "SHOP.MANY", 1, 20) + line("MANY_2.CSV.gz", "SHOP.MANY", 2, 5) +
                line("PERSON_1.CSV.gz", "SHOP.PERSON", 1, 2) + line("Q_1_1.CSV.gz", "Q\"1", 1, 2));
  // The manifest gives bare file names, so sha256sum has to run inside the output folder.
  EXPECT_EQ(Shell("cd " + out.string() + " && sha256sum --quiet -c ../sums"), 0);
}

TEST_F(OutputFiles, VerifyReadsEveryFileBackAndFailsOneThatWasChanged) {
  // Awkward values read back as fetched in both formats, compressed or not.
  for (OutputFormat format : {OutputFormat::Sql, OutputFormat::Csv}) {
    for (Compression compression : {Compression::None, Compression::Zstd}) {
      ExportOptions options = DefaultOptions(format);
      options.verify = true;
      options.compression = compression;
      // One row to a file, so each of the two rows of a table is read back from a part of its own.
      options.splitRows = 1;
      ExportJob job = Job(options, {"SHOP.AWKWARD", "SHOP.PERSON"});
      ExportRun run = Run(job);
      EXPECT_EQ(run.failed, 0) << AllMessages();
    }
  }
  // Stops here if a run above gave a message, because the next check counts on exactly one.
  ASSERT_TRUE(messages.empty()) << AllMessages();
  for (OutputFormat format : {OutputFormat::Sql, OutputFormat::Csv}) {
    ExportOptions options = DefaultOptions(format);
    options.verify = true;
    ExportJob job = Job(options, {"SHOP.BACKSLASH"});
    // The same value passes as SQL and fails as CSV, so the one message expected below can only be
    // the CSV run's.
    EXPECT_EQ(Run(job).failed, format == OutputFormat::Csv ? 1 : 0) << AllMessages();
  }
  ASSERT_EQ(messages.size(), 1u) << AllMessages();
  EXPECT_EQ(messages[0], "Table 'SHOP.BACKSLASH': file '" + (out / "BACKSLASH.CSV").string() +
                             "' reads back 1 rows that differ from the 1 rows fetched.");
  EXPECT_TRUE(fs::exists(out / "BACKSLASH.SQL"));
  EXPECT_FALSE(fs::exists(out / "BACKSLASH.CSV"));

  struct Change {
    const char* name;
    OutputFormat format;
    std::string from;
    std::string to;
  };
  // The three cases differ in what gives them away: a changed value and a lost text keep the row
  // count, while a removed line lowers it. Row 17 is in the second part, which holds rows 11 to
  // 20.
  const Change changes[] = {
      {"a value", OutputFormat::Sql, "'row 17'", "'row 18'"},
      {"a NULL", OutputFormat::Csv, "17,\"row 17\"", "17,"},
      {"a row lost", OutputFormat::Csv, "17,\"row 17\"\r\n", ""},
  };
  for (const Change& change : changes) {
    fs::remove_all(out);
    fs::create_directories(out);
    // Stands for a file of an earlier run. Its name differs from those of the numbered parts, so a
    // failed run that clears its own parts must leave it alone.
    std::ofstream(out / "MANY.SQL") << "earlier";
    messages.clear();
    ExportOptions options = DefaultOptions(change.format);
    options.verify = true;
    options.compression = Compression::Gzip;
    // The change is in the second part: the first, already whole, goes with it.
    options.splitRows = 10;
    ExportJob job = Job(options, {"SHOP.MANY", "SHOP.PERSON"});
    std::string changed;
    // Between writing and reading back: the file decompressed, changed and compressed again.
    job.beforeReadBack = [&](const std::string& path) {
      // The hook is called for other files as well; those, PERSON's among them, pass through
      // unchanged.
      if (path.find("MANY_2") == std::string::npos) return;
      fs::path plain = folder / "plain";
      // A failed ASSERT leaves only this lambda, not the test. The path is therefore noted as the
      // last step, and an empty one after the run shows that the change was never completed.
      ASSERT_EQ(Shell("gzip -dc " + path + " >" + plain.string()), 0);
      std::string text = ReadFile(plain);
      std::size_t at = text.find(change.from);
      ASSERT_NE(at, std::string::npos) << change.name;
      text.replace(at, change.from.size(), change.to);
      std::ofstream(plain, std::ios::binary | std::ios::trunc) << text;
      ASSERT_EQ(Shell("gzip -c " + plain.string() + " >" + path), 0);
      changed = path;
    };
    ExportRun run = Run(job);
    EXPECT_FALSE(changed.empty()) << change.name;
    EXPECT_EQ(run.failed, 1) << change.name;
    EXPECT_FALSE(run.tables[0].ok) << change.name;
    EXPECT_TRUE(run.tables[1].ok) << change.name << AllMessages();
    ASSERT_EQ(messages.size(), 1u) << change.name << AllMessages();
    // Only the beginning is compared, since what follows the file name depends on the kind of
    // change.
    EXPECT_EQ(messages[0].rfind("Table 'SHOP.MANY': file '" + (out / "MANY_2").string(), 0), 0u)
        << messages[0];
    // The changed file is gone and an earlier file of the table is kept.
    std::string ext = change.format == OutputFormat::Sql ? ".SQL" : ".CSV";
    // No part of MANY is left, not even the untouched first one, so a half-exported table cannot
    // be taken for a whole one. PERSON's two rows fit in one part, still numbered 1.
    EXPECT_EQ(Entries(out), (std::vector<std::string>{"MANY.SQL", "PERSON_1" + ext + ".gz"}))
        << change.name;
    EXPECT_EQ(ReadFile(out / "MANY.SQL"), "earlier");
  }
}

}  // namespace
