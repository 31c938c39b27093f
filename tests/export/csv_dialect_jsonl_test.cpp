// The CSV that other tools read back and the JSON Lines file, from hand-built column records:
// exact bytes for each case, the options that cannot work refused, a value that cannot be
// converted failing its table, and the bytes that are not UTF-8 read back by Python.
#include "db/db.h"
#include "export/csv_writer.h"
#include "export/export_job.h"
#include "export/export_options.h"
#include "export/jsonl_writer.h"
#include "export/names.h"
#include "export/output_file.h"
#include "export/table_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// Runs the CSV and JSON Lines writers on column records filled by hand, with no database, and
// compares the bytes they produce. Small tests call one field function on an output buffer over a
// temporary file; larger ones go through WriteTable, which drives a writer through Begin, one Row
// for each record and End, in that order. Options are checked apart from writing, and one test
// hands the finished file to Python. Text must flush the buffer before it reads the file, so the
// content is complete at the moment it is asked for.
class Captured {
 public:
  Captured() : file(std::tmpfile()), out(fileno(file)) {}
  ~Captured() { std::fclose(file); }
  std::string Text() {
    // The buffer writes to the descriptor while the bytes are read back through the stdio stream,
    // so what is still buffered must go out first, and the stream must then start from the
    // beginning.
    out.Flush();
    std::string text;
    std::rewind(file);
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    return text;
  }
  // Declared before out because members are initialised in declaration order, and out is built
  // from this stream's descriptor.
  std::FILE* file;
  OutputBuffer out;
};

// The name must fit column.name with its ending zero: nameLength is measured on the argument, not
// on the stored copy.
ColumnInfo Column(const char* name, std::int16_t type) {
  ColumnInfo column;
  std::snprintf(column.name, sizeof column.name, "%s", name);
  column.nameLength = static_cast<std::int32_t>(std::strlen(name));
  column.dbType = type;
  return column;
}

// Imitates a fetched value: indicator 0, the bytes, and an ending zero that fetchedLength does not
// count. An empty string therefore has indicator 0 and length 0, which keeps it apart from NULL.
// The length is stored in 16 bits, so a text may have at most 65535 bytes.
void SetValue(ColumnInfo& column, std::string_view text) {
  column.indicator = 0;
  column.buffer.assign(text.begin(), text.end());
  column.buffer.push_back('\0');
  column.fetchedLength = static_cast<std::uint16_t>(text.size());
}
// The indicator alone marks NULL. fetchedLength keeps the value of the row before, so a writer has
// to look at the indicator first.
void SetNull(ColumnInfo& column) {
  column.indicator = -1;
  column.buffer.assign(1, '\0');
}

// A value for each column, nullopt for NULL.
using Row = std::vector<std::optional<std::string>>;

// The file that writer makes of the rows for job.
std::string WriteTable(TableWriter& writer, const ExportJob& job, std::vector<ColumnInfo> columns,
                       const std::vector<Row>& rows) {
  Captured captured;
  NameRules rules;
  // The head gets a pointer into columns, so the vector must not grow from here on; the loop
  // replaces the contents of its elements and nothing else. Each row needs at least as many values
  // as there are columns.
  const TableHead head{
      job, "T", "SELECT", columns.data(), static_cast<std::int32_t>(columns.size()), rules};
  writer.Begin(head, captured.out);
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (row[i]) {
        SetValue(columns[i], *row[i]);
      } else {
        SetNull(columns[i]);
      }
    }
    // Later rows are handed over even when an earlier one could not be converted, so it is the
    // writer itself that must stop writing.
    writer.Row(columns.data(), static_cast<std::int32_t>(columns.size()), captured.out);
  }
  writer.End(captured.out);
  return captured.Text();
}

ExportJob Rfc4180Job() {
  ExportOptions options = DefaultOptions(OutputFormat::Csv);
  // Set before MakeExportJob, so that whatever the job derives from the options already follows
  // this dialect.
  options.csvDialect = CsvDialect::Rfc4180;
  ExportJob job = MakeExportJob(options);
  // This is the name that conversion messages quote; the "T" in WriteTable's head is separate.
  job.tableName = "S.T";
  return job;
}

// Messages shown while the object lives.
class Messages {
 public:
  // The function keeps a pointer to this object, so the destructor has to take it away again. One
  // object at a time: a second would replace the first one's function, and its end would leave
  // none set.
  Messages() {
    DbSetMessageFunction([this](const std::string& text) { shown.push_back(text); });
  }
  ~Messages() { DbSetMessageFunction(nullptr); }
  std::vector<std::string> shown;
};

// ---- RFC 4180 CSV ----

TEST(Rfc4180, AFieldIsQuotedWhereAReaderWouldMisreadIt) {
  struct Case {
    const char* name;
    std::string text;
    const char* delimiter;
    bool quoted;
    std::string written;
  };
  // Quotes appear for a delimiter, a quote, CR, LF or an outer blank or tab, and nothing else
  // here. A delimiter counts as a whole: with ";;" the text a;;b is quoted and a;b is not. An
  // inner quote is doubled, so the 8 bytes of say "hi" become 12: two more inside and two around.
  const Case cases[] = {
      {"plain stays bare", "abc", ",", false, "abc"},
      {"the delimiter", "a,b", ",", false, "\"a,b\""},
      {"a delimiter of two bytes", "a;;b", ";;", false, "\"a;;b\""},
      {"half of it is no delimiter", "a;b", ";;", false, "a;b"},
      {"the quote, doubled", "say \"hi\"", ",", false, "\"say \"\"hi\"\"\""},
      {"CR", "a\rb", ",", false, "\"a\rb\""},
      {"LF, which stays LF", "a\nb", ",", false, "\"a\nb\""},
      {"leading blank", " a", ",", false, "\" a\""},
      {"trailing blanks, kept", "a  ", ",", false, "\"a  \""},
      {"leading tab", "\ta", ",", false, "\"\ta\""},
      {"inner tab, backslash and high bytes as they are", "a\tb\\\x01\xff", ",", false,
       "a\tb\\\x01\xff"},
      {"asked for", "abc", ",", true, "\"abc\""},
      {"empty and asked for", "", ",", true, "\"\""},
  };
  for (const Case& c : cases) {
    Captured captured;
    WriteRfc4180Field(c.text, c.delimiter, '"', c.quoted, captured.out);
    EXPECT_EQ(captured.Text(), c.written) << c.name;
  }
}

TEST(Rfc4180, NullEmptyStringsHeaderAndByteOrderMark) {
  // The second column's name holds the delimiter, so the header line has to follow the same
  // quoting rule as the values.
  std::vector<ColumnInfo> columns = {Column("ID", 2), Column("a,b", 1), Column("D", 12),
                                     Column("C", 96)};
  // The pairs that are easily confused: an empty string above a NULL in the second column, and in
  // the last column the text NULL, which collides with the NULL text of one case.
  const std::vector<Row> rows = {
      {"1", "", "2024-01-02 03:04:05", "x  "},
      {"-.5", std::nullopt, std::nullopt, "NULL"},
  };
  struct Case {
    const char* name;
    bool quoteAll;
    std::optional<std::string> nullText;
    bool header;
    bool bom;
    std::string file;
  };
  // Without a NULL text, nothing between two commas is NULL and "" is the empty string. With the
  // NULL text NULL, the bare word is NULL and the quoted one is the string. quoteAll reaches the
  // header and the string columns, but leaves -.5 and the date bare. Without a header the byte
  // order mark stands directly before the first row.
  const Case cases[] = {
      {"NULL empty, the empty string quoted", false, std::nullopt, true, false,
       "ID,\"a,b\",D,C\r\n1,\"\",2024-01-02 03:04:05,\"x  \"\r\n-.5,,,NULL\r\n"},
      {"a NULL text, and a string that reads as it quoted", false, "NULL", true, false,
       "ID,\"a,b\",D,C\r\n1,\"\",2024-01-02 03:04:05,\"x  \"\r\n-.5,NULL,NULL,\"NULL\"\r\n"},
      {"every string quoted, numbers and dates not", true, std::nullopt, true, false,
       "\"ID\",\"a,b\",\"D\",\"C\"\r\n1,\"\",2024-01-02 03:04:05,\"x  \"\r\n-.5,,,\"NULL\"\r\n"},
      {"no header, a byte order mark", false, std::nullopt, false, true,
       "\xEF\xBB\xBF"
       "1,\"\",2024-01-02 03:04:05,\"x  \"\r\n-.5,,,NULL\r\n"},
  };
  for (const Case& c : cases) {
    ExportJob job = Rfc4180Job();
    job.quoteAll = c.quoteAll;
    job.nullText = c.nullText;
    job.header = c.header;
    job.bom = c.bom;
    CsvTableWriter writer;
    EXPECT_EQ(WriteTable(writer, job, columns, rows), c.file) << c.name;
  }
}

TEST(Rfc4180, TheDefaultDateHasTheTimeAndTheClassicDefaultsStay) {
  EXPECT_EQ(DefaultDateFormat(OutputFormat::Csv, CsvDialect::Rfc4180), "YYYY-MM-DD HH24:MI:SS");
  EXPECT_EQ(DefaultDateFormat(OutputFormat::Csv), "YYYYMMDD");
  // The dialect counts for CSV alone: SQL keeps its own date format even when RFC 4180 is passed.
  EXPECT_EQ(DefaultDateFormat(OutputFormat::Sql, CsvDialect::Rfc4180), "J;SSSSS");
  ExportJob job = MakeExportJob(DefaultOptions(OutputFormat::Csv));
  EXPECT_EQ(job.csvDialect, CsvDialect::Classic);
  EXPECT_TRUE(job.header);
  EXPECT_FALSE(job.bom);
  // No value means that no NULL text was asked for, which differs from a NULL text that is set.
  EXPECT_FALSE(job.nullText.has_value());
  EXPECT_TRUE(job.encoding.empty());
}

TEST(CsvOptions, ChoicesThatCannotWorkAreRefused) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(ExportOptions&);
    const char* problem;  // "" for none
  };
  // The first case is the control: the starting options have no problem, so each refusal below
  // comes from its one change. A NULL text that needed quotes would read as a string. UTF-16LE
  // spends two bytes on an ASCII character, so one-byte delimiters and line ends would not belong
  // to it. The last case empties the quote, which CSV refuses, and passes because the format is
  // SQL.
  const Case cases[] = {
      {"RFC 4180 as it starts", [](ExportOptions&) {}, ""},
      {"quote-all in the classic dialect",
       [](ExportOptions& o) {
         o.csvDialect = CsvDialect::Classic;
         o.quoteAll = true;
       },
       "Quoting every string needs the RFC 4180 dialect."},
      {"a NULL text in the classic dialect",
       [](ExportOptions& o) {
         o.csvDialect = CsvDialect::Classic;
         o.nullText = "N";
       },
       "A NULL text needs the RFC 4180 dialect."},
      {"no quote", [](ExportOptions& o) { o.stringDelimiter = ""; },
       "RFC 4180 CSV needs a string delimiter of one character: the quote."},
      {"a quote of two", [](ExportOptions& o) { o.stringDelimiter = "''"; },
       "RFC 4180 CSV needs a string delimiter of one character: the quote."},
      {"no field delimiter", [](ExportOptions& o) { o.fieldDelimiter = ""; },
       "RFC 4180 CSV needs a field delimiter that holds no quote and no line end."},
      {"a NULL text that would be quoted", [](ExportOptions& o) { o.nullText = "a,b"; },
       "The NULL text may hold no quote, field delimiter, line end or outer blank."},
      {"a NULL text with a trailing blank", [](ExportOptions& o) { o.nullText = "N "; },
       "The NULL text may hold no quote, field delimiter, line end or outer blank."},
      {"an encoding iconv does not know", [](ExportOptions& o) { o.encoding = "NO-SUCH-CODE"; },
       "The encoding 'NO-SUCH-CODE' is not known to iconv."},
      {"an encoding that is not ASCII's", [](ExportOptions& o) { o.encoding = "UTF-16LE"; },
       "The encoding 'UTF-16LE' does not keep ASCII as it is, so the delimiters and line ends "
       "would not be in it."},
      {"a byte order mark in Latin-1",
       [](ExportOptions& o) {
         o.bom = true;
         o.encoding = "ISO-8859-1";
       },
       "A UTF-8 byte order mark needs the file in UTF-8."},
      {"a byte order mark in utf8",
       [](ExportOptions& o) {
         o.bom = true;
         o.encoding = "utf8";
       },
       ""},
      {"other formats are not asked",
       [](ExportOptions& o) {
         o.format = OutputFormat::Sql;
         o.stringDelimiter = "";
       },
       ""},
  };
  for (const Case& c : cases) {
    ExportOptions options = DefaultOptions(OutputFormat::Csv);
    // The dialect is set before the change is applied, so that the classic cases can put it back.
    options.csvDialect = CsvDialect::Rfc4180;
    c.change(options);
    EXPECT_EQ(CsvOptionsProblem(options), c.problem) << c.name;
  }
}

// ---- Encodings ----

TEST(CsvEncoding, TextIsConvertedInBothDialects) {
  // The accented letter is two bytes in UTF-8, C3 A9, and one in Latin-1, E9. It stands in a
  // column name and in a value, so the header must be converted as well.
  std::vector<ColumnInfo> columns = {Column("NOM\xC3\xA9", 1), Column("N", 2)};
  const std::vector<Row> rows = {{"caf\xC3\xA9 \"x\"", "1"}};
  ExportJob classic = MakeExportJob(DefaultOptions(OutputFormat::Csv));
  classic.encoding = "ISO-8859-1";
  ExportJob rfc4180 = Rfc4180Job();
  rfc4180.encoding = "ISO-8859-1";
  CsvTableWriter first;
  // The dialects differ in the inner quotes alone: classic leaves them as they are, RFC 4180
  // doubles them.
  EXPECT_EQ(WriteTable(first, classic, columns, rows), "NOM\xE9,N\r\n\"caf\xE9 \"x\"\",1\r\n");
  CsvTableWriter second;
  EXPECT_EQ(WriteTable(second, rfc4180, columns, rows), "NOM\xE9,N\r\n\"caf\xE9 \"\"x\"\"\",1\r\n");
}

TEST(CsvEncoding, AValueThatCannotBeConvertedIsReportedAndNothingMoreIsWritten) {
  std::vector<ColumnInfo> columns = {Column("A", 1)};
  struct Case {
    const char* name;
    std::string value;
    const char* message;
  };
  // Bytes are counted from 1 within the value: "ok " takes three, so E2 is byte 4. For a character
  // cut short, the position is that of its first byte. Rows are counted from 1 without the header,
  // so the value after "first" is in row 2.
  const Case cases[] = {
      {"a character Latin-1 has not", "ok \xE2\x82\xAC",
       "Table 'S.T', row 2, column A: the text cannot be written in ISO-8859-1: at byte 4 "
       "(0xE2) a character that ISO-8859-1 does not have, or a byte that is not UTF-8."},
      {"a byte that is not UTF-8", "\xFF",
       "Table 'S.T', row 2, column A: the text cannot be written in ISO-8859-1: at byte 1 "
       "(0xFF) a character that ISO-8859-1 does not have, or a byte that is not UTF-8."},
      {"a character cut short", "ab\xC3",
       "Table 'S.T', row 2, column A: the text cannot be written in ISO-8859-1: at byte 3 "
       "(0xC3) a character that ISO-8859-1 does not have, or a byte that is not UTF-8."},
  };
  for (const Case& c : cases) {
    // Must exist before the table is written, as it catches what is reported meanwhile.
    Messages messages;
    ExportJob job = Rfc4180Job();
    job.encoding = "ISO-8859-1";
    CsvTableWriter writer;
    std::string file = WriteTable(writer, job, columns, {{"first"}, {c.value}, {"third"}});
    // Exactly one message, although another row follows the bad one.
    ASSERT_EQ(messages.shown.size(), 1u) << c.name;
    EXPECT_EQ(messages.shown[0], c.message) << c.name;
    // "third" would convert without trouble, so its absence shows that the writer stopped for good
    // and did not just skip a value.
    EXPECT_EQ(file.find("third"), std::string::npos) << c.name;
  }
}

// ---- JSON Lines ----

TEST(Jsonl, StringsAreValidJsonAndBytesThatAreNotUtf8LoneSurrogates) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"plain", "abc", "\"abc\""},
      {"quote and backslash", "a\"b\\", "\"a\\\"b\\\\\""},
      {"line ends and tab", "\r\n\t", "\"\\r\\n\\t\""},
      {"other control bytes", std::string("\x01\x1f\x7f") + '\0', "\"\\u0001\\u001f\x7f\\u0000\""},
      {"UTF-8 of two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"a stray byte",
       "a\xFF"
       "b",
       "\"a\\udcffb\""},
      {"a continuation byte alone", "\x80", "\"\\udc80\""},
      {"an overlong form", "\xC0\xAF", "\"\\udcc0\\udcaf\""},
      {"an encoded surrogate", "\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
      {"a character cut short", "\xE2\x82", "\"\\udce2\\udc82\""},
  };
  for (const Case& c : cases) {
    Captured captured;
    WriteJsonString(c.text, captured.out);
    EXPECT_EQ(captured.Text(), c.written) << c.name;
  }
}

TEST(Jsonl, NumbersWhereTheTextIsOneStringsWhereNot) {
  struct Case {
    const char* text;
    const char* written;  // null: not a JSON number
  };
  // JSON wants a digit before the point, so .5 becomes 0.5 and -.5 becomes -0.5. Leading zeros and
  // a point with no digit after it are refused, not repaired.
  const Case cases[] = {
      {".5", "0.5"},      {"-.5", "-0.5"},  {"12", "12"},
      {"-2.25", "-2.25"}, {"0", "0"},       {"1E+20", "1E+20"},
      {"1e-7", "1e-7"},   {"NaN", nullptr}, {"Infinity", nullptr},
      {"00123", nullptr}, {"1.", nullptr},  {".", nullptr},
      {"-", nullptr},     {"", nullptr},
  };
  for (const Case& c : cases) {
    Captured captured;
    EXPECT_EQ(WriteJsonNumber(c.text, captured.out), c.written != nullptr) << c.text;
    // On refusal nothing may have been written, or a caller that falls back to a string would
    // leave half a number in front of it.
    EXPECT_EQ(captured.Text(), c.written ? c.written : "") << c.text;
  }
}

TEST(Jsonl, OneObjectALineKeysInColumnOrder) {
  // One key contains quotes, so keys must be escaped like values.
  std::vector<ColumnInfo> columns = {Column("ID", 2), Column("NAME \"x\"", 1), Column("D", 12),
                                     Column("N", 2), Column("R", 11)};
  // NaN stands in a column of type 2, whose other values come out as bare numbers: it must fall
  // back to a string. The date is given as finished text, since the writer gets values already
  // formatted.
  const std::vector<Row> rows = {
      {".5", "O'Neil", "1961-03-02T08:15:30", "NaN", "0000000F.0000.0002"},
      {"-3", "", std::nullopt, std::nullopt, std::nullopt},
  };
  ExportJob job = MakeExportJob(DefaultOptions(OutputFormat::Jsonl));
  EXPECT_EQ(job.dateFormat, "YYYY-MM-DD\"T\"HH24:MI:SS");
  JsonlTableWriter writer;
  EXPECT_EQ(WriteTable(writer, job, columns, rows),
            "{\"ID\":0.5,\"NAME \\\"x\\\"\":\"O'Neil\",\"D\":\"1961-03-02T08:15:30\","
            "\"N\":\"NaN\",\"R\":\"0000000F.0000.0002\"}\n"
            "{\"ID\":-3,\"NAME \\\"x\\\"\":\"\",\"D\":null,\"N\":null,\"R\":null}\n");
}

// As the README tells: json.loads gives each such byte as a lone surrogate, and
// surrogateescape turns the text back into the very bytes.
TEST(Jsonl, PythonGetsTheBytesBackWithSurrogateescape) {
  std::vector<ColumnInfo> columns = {Column("V", 1)};
  // The bytes are 61 ff c3 a9 80 ed a0 80 7a, the same as the hex argument of the command below.
  // They mix a valid two-byte character with a stray byte, a lone continuation byte and an encoded
  // surrogate.
  const std::string value = "a\xFF\xC3\xA9\x80\xED\xA0\x80z";
  JsonlTableWriter writer;
  ExportJob job = MakeExportJob(DefaultOptions(OutputFormat::Jsonl));
  std::string file = WriteTable(writer, job, columns, {{value}});
  std::string path = ::testing::TempDir() + "/surrogates.jsonl";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
  // The backslashes pass through two readers: four in this literal are two for the shell, which
  // makes one of them inside double quotes, so Python compares v[1] with the surrogate itself. The
  // exit status carries the result.
  std::string command = std::string(MORLIN_PYTHON) +
                        " -c \"import json,sys; v=json.loads(open(sys.argv[1],'rb').readline())"
                        "['V']; sys.exit(0 if v.encode('utf-8','surrogateescape')==bytes.fromhex"
                        "(sys.argv[2]) and v[1]=='\\\\udcff' else 1)\" " +
                        path + " 61ffc3a980eda0807a";
  int status = std::system(command.c_str());
  // The status has an exit code only if the shell ended normally, so that is tested first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file;
}

}  // namespace
