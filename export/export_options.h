// The user's choices for an export run, declared once: the option pages, morlin-export's
// command line and the tests fill this record, and MakeExportJob turns it into the job that the
// engine runs.
#pragma once

#include "export/export_job.h"
#include "export/output_format.h"

#include <optional>
#include <string>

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

  // CSV that other tools read back: the dialect, its quoting and NULL, the header, the text's
  // byte order mark and encoding.
  CsvDialect csvDialect = CsvDialect::Classic;  // CSV: how fields are quoted and escaped
  bool quoteAll = false;                        // RFC 4180: every string quoted, needed or not
  std::optional<std::string> nullText;          // RFC 4180: NULL's field; none: empty, unquoted
  bool header = true;                           // CSV: the line of column names first
  bool bom = false;                             // CSV: the file starts with a UTF-8 byte order mark
  std::string encoding;                         // CSV: iconv's name of the file's; empty: as read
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
