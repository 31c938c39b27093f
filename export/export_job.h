// The record that carries one export run, and the record of one described column.
#pragma once

#include "export/compression.h"
#include "export/output_format.h"
#include "oci/oci.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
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

// A query whose rows are exported as the table of its name.
struct NamedQuery {
  std::string name;  // the table's name in the file and the file's name
  std::string sql;   // one SELECT statement
};

// The SQL format's default date model, for a job filled field by field (formats.cpp has it).
std::string SqlDateFormat();

// How CSV fields are written: the format as it always was, or RFC 4180's quoting that other
// tools read back.
enum class CsvDialect : std::int32_t {
  Classic = 0,  // strings in the string delimiter, control bytes as \9, trailing blanks cut
  Rfc4180 = 1,  // fields quoted where needed, the quote doubled, every other byte as it is
};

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

  // The files: compression, names, parts, queries, the manifest and reading back.
  Compression compression = Compression::None;  // of every file; its extension added to the name
  std::string fileNamePattern;      // {schema} {table} {part} {ext}; empty: "{table}{ext}"
  std::int64_t splitRows = 0;       // a part holds at most this many rows; 0: no limit
  std::uint64_t splitBytes = 0;     // a part ends once it holds this many bytes; 0: no limit
  std::vector<NamedQuery> queries;  // exported after tableNames, each as the table of its name
  std::string querySql;             // the query of the table in hand; empty for a table
  bool manifest = false;            // MANIFEST.json beside the files
  bool verify = false;              // each file read back and its rows compared with the fetch
  std::vector<std::pair<std::string, std::string>> manifestOptions;  // name, JSON value
  std::function<void(const std::string& path)> beforeReadBack;       // tests: may change the file

  // The SQL script for another database, in larger statements.
  std::optional<oci::SqlDialect> target;  // SQL of the script when not the source's
  std::int32_t rowsPerInsert = 1;  // rows in one INSERT at most; a byte cap may end it earlier
  std::int64_t commitEvery = 0;    // a COMMIT after every so many rows; 0 for none

  // CSV for other tools (export_options.h has the choices).
  CsvDialect csvDialect = CsvDialect::Classic;  // CSV: how fields are quoted and escaped
  bool quoteAll = false;                        // RFC 4180: every string quoted
  std::optional<std::string> nullText;          // RFC 4180: NULL's field; none: empty, unquoted
  bool header = true;                           // CSV: the line of column names first
  bool bom = false;                             // CSV: a UTF-8 byte order mark first
  std::string encoding;                         // CSV: the file's encoding; empty: as read

  std::int32_t tableCount() const {
    return static_cast<std::int32_t>(tableNames.size() + queries.size());
  }
  bool splits() const { return splitRows > 0 || splitBytes > 0; }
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
  std::int16_t valueType = 0;     // of a kTypeAnyData column, the type its fetched value holds

  // What the fetch placed: NUL bytes are part of a value, so its length is the fetch's.
  std::uint16_t fetchedLength = 0;  // bytes placed in buffer, without the terminator
  std::uint16_t fetchCode = 0;      // the value's fetch code: 1406 when it was cut
  bool whole = false;               // the value was cut and then read whole into wholeValue
  std::string wholeValue;           // a value longer than buffer, read in pieces

  // The type the fetched value is written as: a SQLite column's values each have their own,
  // and a real among them is a number as an integer is.
  std::int16_t writtenType() const {
    if (dbType != oci::kTypeAnyData) return dbType;
    return valueType == oci::kTypeBinaryDouble ? std::int16_t{oci::kTypeNumber} : valueType;
  }

  // The fetched value's bytes.
  std::string_view value() const {
    if (whole) return wholeValue;
    return {buffer.data(), fetchedLength};
  }
};
