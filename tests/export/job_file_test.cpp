// Job files and command lines: what the desktop and morlin-export write must read back as
// the same job, through CLI11's reader and through a real shell.
#include "export/job_file.h"
#include "export/names.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One hard case for the round trip: the value is stored in a job, while the label appears just in
// the failure messages.
struct AwkwardValue {
  const char* what;
  std::string value;
};

// Every text option that accepts a value must carry it through the file unchanged. The entries aim
// at what a config reader might treat as syntax: comment signs, list commas, brackets, quotes at
// both ends, and blanks it might trim.
const AwkwardValue kAwkwardValues[] = {
    {"hash, not a comment", "NOTE = '#1' -- # tail"},
    {"apostrophes", "NAME = 'O''Neil'"},
    {"commas and blanks", "A, B DESC"},
    {"a tab", "\t"},
    {"a blank", " "},
    {"a double quote", "\""},
    {"an apostrophe", "'"},
    {"outer blanks", "  X = 1  "},
    {"brackets", "[A]"},
    {"empty", ""},
    {"a backslash before a quote", "A\\\"B"},
    {"UTF-8", "NAME = 'Müller'"},
    {"quoted at both ends", "\"A\" = \"B\""},
    {"both quotes and a blank", "\"A\" = 'B'"},
    {"quoted and nothing else", "'X'"},
};

TEST(JobFile, EveryTextOptionReadsBackAsWritten) {
  for (const AwkwardValue& row : kAwkwardValues) {
    for (const OptionField& field : OptionFields()) {
      // Flags hold no text, and the format is chosen below to suit the field under test.
      if (field.flag || std::string(field.name) == "format") continue;
      // A new job for each pair of value and option, so a failure points to a single option.
      JobFile job;
      job.user = "SCOTT";
      if (field.csvOnly) job.options.format = OutputFormat::Csv;
      // Numbers and the names of a choice take none of these.
      if (!field.set(job.options, row.value)) continue;
      std::string error;
      const std::string text = JobFileText(job, error);
      // JobFileText signals failure by an empty text and puts the reason in error, so there is
      // nothing to parse after that.
      ASSERT_FALSE(text.empty()) << row.what << ": " << error;
      JobFile back;
      ASSERT_TRUE(ParseJobFile(text, back, error)) << row.what << ": " << error << "\n" << text;
      EXPECT_EQ(field.get(back.options), row.value) << field.name << ", " << row.what << "\n"
                                                    << text;
    }
  }
}

TEST(JobFile, TheJobAroundTheOptionsReadsBack) {
  JobFile job;
  job.user = "scott";
  job.host = "//db.example:5433/shop";
  job.schema = "\"Mixed Case\"";
  // Five names must come back as five: the comma inside "a,b" must not split it in two, and the
  // quotes around "Q" belong to the entry and must survive.
  job.tables = {"EMP", "\"a,b\"", "\"it's\"", "\"Q\"", "DEPT"};
  job.options.format = OutputFormat::Csv;
  // One flag switched on, one off and addCommit left alone, so the file has to keep both states
  // apart.
  job.options.deleteFirst = true;
  job.options.showSelectInHeader = false;
  std::string error;
  const std::string text = JobFileText(job, error);
  ASSERT_FALSE(text.empty()) << error;
  // The word must not occur anywhere in the text, not even as an empty key.
  EXPECT_EQ(text.find("password"), std::string::npos);
  JobFile back;
  ASSERT_TRUE(ParseJobFile(text, back, error)) << error << "\n" << text;
  EXPECT_EQ(back.user, job.user);
  EXPECT_EQ(back.host, job.host);
  EXPECT_EQ(back.schema, job.schema);
  EXPECT_EQ(back.tables, job.tables) << text;
  EXPECT_EQ(back.options.format, OutputFormat::Csv);
  EXPECT_TRUE(back.options.deleteFirst);
  EXPECT_FALSE(back.options.addCommit);
  EXPECT_FALSE(back.options.showSelectInHeader);
}

TEST(JobFile, ValuesThatCannotReadBackAreRefusedNotMangled) {
  // A line break within the value and a lone carriage return. Either one makes the whole text
  // empty, not just the one option, and the error names the option as the file spells it, "where".
  for (const std::string& value : {std::string("A = 1\nOR B = 2"), std::string("\r")}) {
    JobFile job;
    job.options.whereClause = value;
    std::string error;
    EXPECT_EQ(JobFileText(job, error), "");
    EXPECT_EQ(error, "the value of where cannot be written to a job file");
  }
}

TEST(JobFile, ReadingSaysWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  // An unknown key, a choice outside its list and a flag with a word that is neither on nor off.
  // The message repeats the value without its quotes: format="xml" is reported as xml.
  const Case cases[] = {
      {"colour=\"red\"\n", "not an option of a job: colour"},
      {"format=\"xml\"\n", "format: not a value of this option: xml"},
      {"add-commit=maybe\n", "add-commit: not a value of this option: maybe"},
  };
  for (const Case& row : cases) {
    JobFile job;
    std::string error;
    EXPECT_FALSE(ParseJobFile(row.text, job, error)) << row.text;
    EXPECT_EQ(error, row.error);
  }
  // Comment lines; the options left out have the named format's defaults.
  JobFile job;
  // Set beforehand to show that parsing replaces what the job held: the text has no where line, so
  // this must end up empty.
  job.options.whereClause = "GONE";
  std::string error;
  // A bare add-commit means on. It stands before the format line on purpose: taking over the CSV
  // defaults must not undo an option read earlier.
  ASSERT_TRUE(ParseJobFile("# a job\n; another comment\nadd-commit\nformat=\"csv\"\n", job, error))
      << error;
  EXPECT_TRUE(job.options.addCommit);
  EXPECT_EQ(job.options.whereClause, "");
  EXPECT_EQ(job.options.dateFormat, DefaultOptions(OutputFormat::Csv).dateFormat);
  EXPECT_EQ(job.options.stringDelimiter, DefaultOptions(OutputFormat::Csv).stringDelimiter);
}

TEST(TypedNames, FoldingReadsTheSpellingBackAsTheExactName) {
  const std::array<oci::NameFolding, 2> foldings = {oci::NameFolding::Upper,
                                                    oci::NameFolding::Lower};
  for (oci::NameFolding folding : foldings) {
    // The name "Q" includes its own quotes. Typed as it stands it would be read as a quoted Q, so
    // TypedName has to quote it again.
    for (const std::string exact : {"EMP", "emp", "Emp", "O'HARE", "a\"b", "\"Q\"", "", "\""}) {
      const std::string typed = TypedName(exact, folding);
      EXPECT_EQ(FoldTypedName(typed, folding), exact) << typed;
    }
  }
  // The everyday names stay bare.
  EXPECT_EQ(TypedName("EMP", oci::NameFolding::Upper), "EMP");
  EXPECT_EQ(TypedName("emp", oci::NameFolding::Lower), "emp");
  // Unquoted, emp would fold to EMP under Upper and name something else, so the quotes are needed
  // here but not under Lower.
  EXPECT_EQ(TypedName("emp", oci::NameFolding::Upper), "\"emp\"");
}

// An empty value is a word of its own: CLI11 takes the next word for "--host=".
TEST(JobArguments, EmptyValuesStandAloneAndDefaultsAreLeftOut) {
  JobFile job;
  job.options = DefaultOptions(OutputFormat::Csv);
  job.user = "DEMO";
  job.tables = {"PERSON"};
  job.options.stringDelimiter = "";
  job.options.addCommit = true;
  job.options.outputFolder = "/tmp/out";
  // The order counts too: logon, tables, format, then the options that differ from the CSV
  // defaults. The host was never set yet still appears as an empty word, a flag is a word without
  // a value, and no schema is written.
  EXPECT_EQ(JobArguments(job),
            (std::vector<std::string>{"--user=DEMO", "--host", "", "--table=PERSON", "--format=csv",
                                      "--add-commit", "--string-delimiter", "",
                                      "--output-dir=/tmp/out"}));
}

// Each option of the run's choices that morlin-export offers has its row in the table, so that
// the desktop's job files and command lines carry it too; the rest say who logs on, what is
// exported and how the command behaves.
TEST(OptionFields, CoverEveryExportOptionOfTheCommand) {
  // The macro must be a string literal, because it is joined to " --help" at compile time.
  FILE* pipe = ::popen(MORLIN_EXPORT_PROGRAM " --help", "r");
  ASSERT_NE(pipe, nullptr);
  std::string help;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) help.append(buffer, got);
  ::pclose(pipe);
  // A new option of the command must either get a row in OptionFields() or be listed here,
  // otherwise the comparison at the end fails.
  const std::set<std::string> notOptionsOfTheRun = {
      "help",       "user",  "host", "password-stdin", "password-file", "schema", "table",
      "all-tables", "quiet", "job",  "save-job",       "query"};
  std::set<std::string> offered;
  std::istringstream lines(help);
  // Takes the long name from the start of an indented help line, after an optional short form: "
  // -q,--quiet" gives quiet. Options mentioned later in a description are not picked up.
  const std::regex option(R"(^\s+(?:-\w,)?--([a-z][a-z0-9-]*))");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, option) && !notOptionsOfTheRun.count(match[1])) {
      offered.insert(match[1]);
    }
  }
  std::set<std::string> inTable;
  for (const OptionField& field : OptionFields()) inTable.insert(field.name);
  // Comparing whole sets catches both directions: an option without a row, and a row the command
  // no longer offers.
  EXPECT_EQ(inTable, offered) << help;
}

// What sh makes of word, through printf as the one argument.
std::string ThroughTheShell(const std::string& word) {
  // The bar marks where an argument ends. printf repeats its format for further arguments, so a
  // word that got split shows: two words left unquoted would give "two|words|".
  const std::string command = "printf '%s|' " + ShellQuote(word);
  FILE* pipe = ::popen(command.c_str(), "r");
  // This has no bar at the end, so it can't equal an expected result and the test fails.
  if (!pipe) return "(no shell)";
  std::string out;
  char buffer[256];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

TEST(ShellQuote, TheShellReadsEachWordBackWhole) {
  // Left bare, $HOME would be expanded, `id` would be run and * could turn into file names.
  for (const std::string word :
       {"plain", "", "two words", "it's", "$HOME", "`id`", "a\\b", "\"q\"", "*", "--where=A = 'x'",
        "tab\there", "line\nfeed", "!bang", "~user", "Müller"}) {
    EXPECT_EQ(ThroughTheShell(word), word + "|") << ShellQuote(word);
  }
  // Dashes and the equals sign alone do not call for quotes, which keeps ordinary command lines
  // readable.
  EXPECT_EQ(ShellQuote("--user=SCOTT"), "--user=SCOTT");
}

}  // namespace
