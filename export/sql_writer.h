// The SQL script of one table: a comment header, an optional DELETE, one INSERT per row and
// an optional COMMIT. Table and column names arrive already quoted where they need it.
#pragma once

#include "export/export_job.h"
#include "export/names.h"
#include "export/output_file.h"
#include "export/table_writer.h"
#include "oci/oci.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// The fixed lines at the top of every header.
extern const char* const SqlBannerLines[6];

// True for the bytes that stand for themselves inside a quoted literal of the script.
bool IsPlainSqlChar(unsigned char c);

// The text as a SQL expression: quoted runs of plain bytes and CHR(n) for every other byte,
// joined by "||"; NULL for the empty text.
void WriteSqlString(const char* text, std::size_t length, OutputBuffer& out);

// WriteSqlString for a script written for Oracle: bytes beyond ASCII as they stand.
void WriteOracleTargetString(const char* text, std::size_t length, OutputBuffer& out);

// The text as one PostgreSQL escape-string literal, E'' for the empty text: backslash,
// apostrophe and the control bytes escaped, every other byte as it is. PostgreSQL reads
// CHR(n) above 127 as a code point, not a byte, and gives a chain of pieces the type text,
// which no json, timestamptz or array column takes; a single literal takes the column's type.
void WritePgString(const char* text, std::size_t length, OutputBuffer& out);

// Fills buffer (at least 25 bytes) with the time as "Fri Jul 03 09:05:07 1998" and returns
// it: the local time now, or the instant of SOURCE_DATE_EPOCH (in UTC) when that is set, so
// that a build of the same rows gives the same file.
char* FormatTimestamp(char* buffer);

// quotedTable: the job's table as the statements name it. Flushes after the header, so that
// it is on disk before the rows are read.
void WriteSqlHeader(const ExportJob& job, std::string_view quotedTable, std::string_view select,
                    OutputBuffer& out);
void WriteDeleteBlock(const ExportJob& job, std::string_view quotedTable, OutputBuffer& out);
void WriteInsertComment(OutputBuffer& out);
void WriteCommitBlock(OutputBuffer& out);

// "INSERT INTO <table> (<columns>) VALUES (": the same for every row of a table, written as it
// is, so that a quoted name keeps every byte.
std::string BuildInsertHead(std::string_view quotedTable, const ColumnInfo* columns, int count,
                            const NameRules& rules);
// The same for a script in another database's SQL: the columns' names refolded from the
// source's case to the script's, and quoted by its rules.
std::string BuildScriptInsertHead(std::string_view scriptTable, const ColumnInfo* columns,
                                  int count, const NameRules& source, const NameRules& script);

// The literals that dates' texts become in a script for a database without TO_DATE, each
// made once: tables repeat their dates, and reading a date's text back costs far more than
// finding it. Kept for one table, whose date format they follow.
using DateLiterals = std::unordered_map<std::string, std::string>;

// The INSERT of the row that the last fetch put into the columns' buffers, its strings in the
// job's SQL dialect; dates, where given, keeps the literals made.
void WriteInsert(const ExportJob& job, std::string_view insertHead, const ColumnInfo* columns,
                 int count, OutputBuffer& out, DateLiterals* dates = nullptr);

// Statements of many rows end before they reach this size, well below the least a target
// takes: MySQL 5.7's default max_allowed_packet of 4 MiB (MariaDB's is 16 MiB, SQLite's
// SQLITE_MAX_SQL_LENGTH 1,000,000,000 bytes and PostgreSQL's 1 GB). A single row larger than
// this has a statement of its own.
constexpr std::uint64_t kMaxStatementBytes = 1'000'000;

// How names are written in a script for target: its keywords, and its folding of bare names.
NameRules TargetNameRules(oci::SqlDialect target, const NameRules& source);

class SqlTableWriter : public TableWriter {
 public:
  // The header, the DELETE when asked for, and the comment before the INSERTs.
  void Begin(const TableHead& head, OutputBuffer& out) override;
  void Row(const ColumnInfo* columns, std::int32_t count, OutputBuffer& out) override;
  // The COMMIT when asked for, or that ends the last rows of a --commit-every run.
  void End(OutputBuffer& out) override;

 private:
  // Closes the INSERT of many rows in hand, if any.
  void EndStatement(OutputBuffer& out);

  using StringWriter = void (*)(const char* text, std::size_t length, OutputBuffer& out);

  const ExportJob* job = nullptr;      // the head's, from Begin
  NameRules scriptRules;               // the names' quoting in the script: the target's
  std::string scriptTable;             // the table as the script names it
  std::string insertHead;              // BuildInsertHead's, the same for every row
  StringWriter writeString = nullptr;  // the script's dialect's
  std::int64_t rowsPerInsert = 1;      // the job's, within the dialect's limits
  bool insertAll = false;              // Oracle's INSERT ALL ... SELECT 1 FROM DUAL
  bool beginsTransactions = false;     // BEGIN opens each run of rows up to a COMMIT
  std::int64_t rowsInStatement = 0;    // rows of the INSERT in hand
  std::uint64_t statementStart = 0;    // the file's size where it began
  std::int64_t rowsSinceCommit = 0;
  DateLiterals dateLiterals;
};
