// The record that carries one export run, and the record of one described column.
#pragma once

#include "export/output_format.h"
#include "oci/oci.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The row progress bar and the row status line of whoever shows the run; the progress
// dialog and morlin-export implement them.
class RowProgress {
 public:
  virtual ~RowProgress() = default;
  virtual void SetRange(std::int32_t lower, std::int32_t upper) = 0;
  virtual void SetStep(std::int32_t step) = 0;
  virtual void StepIt() = 0;
};

class StatusText {
 public:
  virtual ~StatusText() = default;
  virtual void SetText(const std::string& text) = 0;
};

// Whether the run is to stop: asked before each table, and every few hundred rows whether to
// stop the table in hand, whose file is then not written.
class CancelCheck {
 public:
  virtual ~CancelCheck() = default;
  virtual bool Cancelled() = 0;
  virtual bool CancelledWithinTable() { return false; }
};

// The SQL format's default date model, for a job filled field by field (formats.cpp has it).
std::string SqlDateFormat();

struct ExportJob {
  std::string stringDelimiter;               // written around each CSV string value
  std::string tableName;                     // table being exported: JoinTableName(schema, table)
  std::vector<std::string> tableNames;       // tables to export, in order, each like tableName
  std::int32_t deleteFirst = 0;              // SQL: DELETE the table before the INSERTs
  std::int32_t addCommit = 0;                // SQL: end with COMMIT
  std::int32_t csvFormat = 0;                // an OutputFormat: 1 CSV file, 0 SQL script
  std::string whereClause;                   // row condition without WHERE; empty for all rows
  std::string orderByClause;                 // ordering without ORDER BY; empty for none
  std::string dateFormat = SqlDateFormat();  // date format model for reading and TO_DATE
  std::string fieldDelimiter = ",";          // between CSV fields
  bool showSelectInHeader = true;            // SQL header shows the SELECT that read the rows
  std::int32_t rowCount = 0;                 // rows of the current table, counted first
  RowProgress* rowProgress = nullptr;        // row bar of the display; not owned; may be null
  StatusText* rowStatusText = nullptr;  // row status line of the display; not owned; may be null
  CancelCheck* cancel = nullptr;        // asked between rows; not owned; may be null
  std::string outputFolder;             // where files go; empty for the current directory
  oci::SqlDialect sqlDialect = oci::SqlDialect::Oracle;  // SQL of the script: the source's
  std::map<std::string, std::string> fileNameOwners;     // file name in lower case: its table
  std::int32_t jobs = 0;    // tables read at once, each in a session of the run's snapshot; 0:
                            // one by one on the caller's logon, as the desktop reads them
  std::int32_t pieces = 1;  // sessions that may read one large table's ranges at once

  std::int32_t tableCount() const { return static_cast<std::int32_t>(tableNames.size()); }
  OutputFormat format() const { return static_cast<OutputFormat>(csvFormat); }
};

struct ColumnInfo {
  std::int32_t dbSize = 0;        // maximum size in the database, bytes
  std::int16_t dbType = 0;        // Oracle internal type code
  char name[256] = {};            // column name exactly, NUL-terminated
  std::int32_t nameLength = 255;  // capacity before describe, the name's length after
  std::int32_t displaySize = 0;   // describe output, not used further
  std::int16_t precision = 0;     // describe output, not used further
  std::int16_t scale = 0;         // describe output, not used further
  std::int16_t nullOk = 0;        // describe output, not used further
  std::vector<char> buffer;       // fetch buffer: the value as NUL-terminated text
  std::int32_t bufferLength = 0;  // length handed to the define call
  std::int32_t externalType = 5;  // always NUL-terminated text
  std::int16_t indicator = 0;     // negative when the fetched value is NULL

  // What the fetch placed: NUL bytes are part of a value, so its length is the fetch's.
  std::uint16_t fetchedLength = 0;  // bytes placed in buffer, without the terminator
  std::uint16_t fetchCode = 0;      // the value's fetch code: 1406 when it was cut
  bool whole = false;               // the value was cut and then read whole into wholeValue
  std::string wholeValue;           // a value longer than buffer, read in pieces

  // The fetched value's bytes.
  std::string_view value() const {
    if (whole) return wholeValue;
    return {buffer.data(), fetchedLength};
  }
};
