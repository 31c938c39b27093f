// The export of one table into one file: count, describe, build the SELECT, then write the
// file row by row. Failures are shown through DbShowMessage; a failed table keeps no file.
#pragma once

#include "export/export_job.h"
#include "export/names.h"
#include "oci/oci.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One file of a table: the table whole, or one of its parts.
struct FileResult {
  std::string path;         // with its folder
  std::int32_t part = 0;    // 1, 2 ... ; 0 for a table written whole
  std::int64_t rows = 0;    // rows in this file
  std::uint64_t bytes = 0;  // size of the file, compressed when it is
  std::string sha256;       // of the file's bytes, when the job writes a manifest
};

// What one table's export came to, for a summary; the progress dialog ignores it.
struct TableResult {
  std::int64_t rows = 0;    // rows written
  std::uint64_t bytes = 0;  // size of the files
  bool ok = false;          // no failure was reported and the files have their real names
  bool cancelled = false;   // stopped between rows at the run's cancel check: no file
  std::string path;         // the (first) file, with its folder
  std::string table = {};   // the table or query as job.tableName had it
  std::vector<FileResult> files = {};  // every file written, in part order; none when not ok
  double seconds = 0;                  // the table's own time, whichever session read it, when run
};

// What the display hears of each table of a run; any may be empty. Tables are told of in the
// job's order, on the caller's thread, also when several are read at once.
struct TableEvents {
  std::function<void(std::int32_t index)> starting;  // job.tableName is the table's
  std::function<void(std::int32_t index, const TableResult& result)> done;
  // Said once where a run cannot keep a promise it does not need to succeed (no snapshot).
  std::function<void(const std::string& text)> note;
};

struct ExportRun {
  std::vector<TableResult> tables;  // one for each table begun, in the job's order
  std::int32_t failed = 0;          // tables without their file, a cancelled one included
  bool cancelled = false;           // the cancel check stopped the run
};

// Exports the job's tables, then its queries, one after another on the caller's logon, or,
// with job.jobs set, up to that many at once, each in a session of its own, all in one snapshot
// of the database where it gives one; with job.manifest, ends with MANIFEST.json of the files
// written. The cancel check (may be null) is asked before each table and, through job.cancel,
// between its rows; a table stopped in its rows leaves no file and no message, and counts as
// failed. With several tables at once the check is asked on the caller's thread while they run,
// and each table's messages are shown there when its turn in the job's order comes.
ExportRun ExportTables(ExportJob& job, CancelCheck* cancel, const TableEvents& events);

// Exports the table that job.tableName names (or, when job.querySql is set, the rows of that
// query as the table of that name) into the job's output folder, under a file name that no
// earlier table of the run has taken, and sets job.rowCount. Any failure is shown through
// DbShowMessage and ends this table only: the logon stays for the next one.
TableResult ExportTable(ExportJob& job);
// The same under a file stem that ClaimTableFileStem gave already.
TableResult ExportClaimedTable(ExportJob& job, const std::string& fileStem);

// The steps. Table names arrive quoted as the statements need them.

// How the calling thread's logon folds names and which SQL its scripts say.
NameRules SessionNameRules();

// Rows of the table that meet condition (empty for all); 0 when the count failed, which has
// then been reported.
std::int32_t CountTableRows(const std::string& quotedTable, const std::string& condition);

// Describes every column of the table into columns; stops at the first failed describe,
// which it reports. Returns how many columns were described.
std::int32_t DescribeTable(const std::string& quotedTable, std::vector<ColumnInfo>& columns);

std::string BuildSelect(const ExportJob& job, const std::string& quotedTable,
                        const ColumnInfo* columns, std::int32_t count, const NameRules& rules);

// Reserves the fetch buffers and defines every column by position.
void DefineColumns(oci::OciArea* cursor, ColumnInfo* columns, std::int32_t count);

// Writes the table's files, named by PatternFileName with fileStem, in the job's output
// folder: one, or the parts the job's split limits make, each a whole file with its own head
// and tail; with job.verify each is read back before any takes its real name. result.ok only
// when all have their real names.
TableResult WriteTableFile(ExportJob& job, const std::string& fileStem, const std::string& select,
                           const std::string& quotedTable, ColumnInfo* columns, std::int32_t count,
                           const NameRules& rules);

// The row status line: "Exporting row 10 of 25 rows  ->   40%".
std::string RowStatus(std::int64_t row, std::int32_t rowCount);
