// The CSV file of one table: a line of column names, then one line per row.
#pragma once

#include "export/export_job.h"
#include "export/output_file.h"
#include "export/table_writer.h"
#include "export/text_encoding.h"

#include <cstdint>

#include <memory>
#include <string>
#include <string_view>

// Removes the trailing blanks of text in place (blanks only: the empty text) and returns it.
char* TrimTrailingBlanks(char* text);

void WriteCsvHeader(const ExportJob& job, const ColumnInfo* columns, int count, OutputBuffer& out);

// The line of the row that the last fetch put into the columns.
void WriteCsvRow(const ExportJob& job, const ColumnInfo* columns, int count, OutputBuffer& out);

// One string value without its trailing blanks; nothing at all when that leaves it empty;
// else between the string delimiters, each byte below 32 (NUL included) as a backslash and
// its decimal value.
void WriteCsvString(const ExportJob& job, std::string_view text, OutputBuffer& out);

// One field in RFC 4180's form: in quotes, each quote doubled, when it holds the delimiter, the
// quote, CR or LF, or begins or ends with a blank, or when quoted is set; every byte as it is.
void WriteRfc4180Field(std::string_view text, std::string_view fieldDelimiter, char quote,
                       bool quoted, OutputBuffer& out);

// The classic dialect as it always was, or RFC 4180's; either one converted into the job's
// encoding, which fails the table at the first value that cannot be.
class CsvTableWriter : public TableWriter {
 public:
  void Begin(const TableHead& head, OutputBuffer& out) override;
  void Row(const ColumnInfo* columns, std::int32_t count, OutputBuffer& out) override;
  void End(OutputBuffer& out) override;

 private:
  // text in the file's encoding: itself, or converted into scratch; false when it cannot be,
  // which has been reported.
  bool Encoded(std::string_view text, const char* column, std::string_view& encoded);
  void Field(const ColumnInfo& column, std::string_view text, OutputBuffer& out);

  const ExportJob* job = nullptr;            // the head's, from Begin
  std::unique_ptr<TextConverter> converter;  // null: the text is written as read
  std::string fieldDelimiter;                // in the file's encoding
  std::string stringDelimiter;               // in the file's encoding
  std::string nullText;                      // in the file's encoding
  char quote = '"';                          // RFC 4180: the string delimiter's one byte
  std::string scratch;                       // a converted value
  std::int64_t row = 0;                      // rows written, for a failure's message
  bool failed = false;                       // a text could not be converted: write no more
};
