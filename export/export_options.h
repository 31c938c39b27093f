// The user's choices for an export run, declared once: the option pages, morlin-export's
// command line and the tests fill this record, and MakeExportJob turns it into the job that the
// engine runs.
#pragma once

#include "export/export_job.h"
#include "export/output_format.h"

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
  int jobs = 0;                             // tables read at once in the run's snapshot (0: on
                                            // the caller's logon alone, one by one)
};

// What a run starts with in format: the record's defaults with the format's own date format
// and string delimiter, which its registration gives.
ExportOptions DefaultOptions(OutputFormat format = OutputFormat::Sql);

// The job for options, without its tables.
ExportJob MakeExportJob(const ExportOptions& options);
