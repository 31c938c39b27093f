// The user's choices for an export run, declared once: the option pages, morlin-export's
// command line and the tests fill this record, and MakeExportJob turns it into the job that the
// engine runs.
#pragma once

#include "export/export_job.h"
#include "export/output_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ExportOptions {
  OutputFormat format = OutputFormat::Sql;  // the kind of file each table becomes
  std::string fieldDelimiter = ",";         // CSV: between fields
  std::string stringDelimiter;              // CSV: around each string value; the format's
  std::string dateFormat;                   // model for reading and TO_DATE; the format's
  bool deleteFirst = false;                 // SQL: DELETE the table before the INSERTs
  bool addCommit = false;                   // SQL: end with COMMIT
  std::string whereClause;                  // row condition without WHERE; empty for all rows
  std::string orderByClause;                // ordering without ORDER BY; empty for none
  bool showSelectInHeader = true;           // SQL: the header shows the SELECT that read the rows
  std::string outputFolder;                 // where files go; empty for the current directory

  // The files: compression, names, parts, queries, the manifest and reading back.
  Compression compression = Compression::None;  // gzip or zstd; ".gz" or ".zst" added
  std::string fileNamePattern;      // {schema} {table} {part} {ext}; empty: "{table}{ext}"
  std::int64_t splitRows = 0;       // rows in one part; 0: one file a table
  std::uint64_t splitBytes = 0;     // bytes at which a part ends; 0: no limit
  std::vector<NamedQuery> queries;  // queries exported as tables of their names
  bool manifest = false;            // MANIFEST.json beside the files
  bool verify = false;              // each file read back and compared with the rows fetched

  // SQL: the script for another database, and larger statements that load fast.
  std::optional<oci::SqlDialect> target;  // the database the script is for; none: the source's
  std::int32_t rowsPerInsert = 1;         // rows in one INSERT at most
  std::int64_t commitEvery = 0;           // a COMMIT after every so many rows; 0 for none

  // CSV that other tools read back: the dialect, its quoting and NULL, the header, the text's
  // byte order mark and encoding.
  CsvDialect csvDialect = CsvDialect::Classic;  // CSV: how fields are quoted and escaped
  bool quoteAll = false;                        // RFC 4180: every string quoted, needed or not
  std::optional<std::string> nullText;          // RFC 4180: NULL's field; none: empty, unquoted
  bool header = true;                           // CSV: the line of column names first
  bool bom = false;                             // CSV: the file starts with a UTF-8 byte order mark
  std::string encoding;                         // CSV: iconv's name of the file's; empty: as read

  // Parallel export.
  int jobs = 0;  // tables read at once in the run's snapshot (0: on
                 // the caller's logon alone, one by one)
};

// What is wrong with the CSV options for a run, as a message for the user; empty when nothing.
std::string CsvOptionsProblem(const ExportOptions& options);

// The date model that a run in format and dialect starts with: RFC 4180 CSV's is date and time,
// which the tools that read it take as one value.
std::string DefaultDateFormat(OutputFormat format, CsvDialect dialect = CsvDialect::Classic);

// What a run starts with in format: the record's defaults with the format's own date format
// and string delimiter, which its registration gives.
ExportOptions DefaultOptions(OutputFormat format = OutputFormat::Sql);

// The job for options, without its tables.
ExportJob MakeExportJob(const ExportOptions& options);

// The names of the SQL targets, as the command line and the job files write them:
// oracle, postgres, sqlite, mysql, standard.
std::vector<std::string> TargetNames();
std::string TargetName(oci::SqlDialect target);
// The target of name; none for a name that is none of them.
std::optional<oci::SqlDialect> FindTarget(std::string_view name);
