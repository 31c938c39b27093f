// The CSV file of one table: a line of column names, then one line per row.
#pragma once

#include "export/export_job.h"
#include "export/output_file.h"
#include "export/table_writer.h"

#include <cstdint>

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

class CsvTableWriter : public TableWriter {
 public:
  void Begin(const TableHead& head, OutputBuffer& out) override;
  void Row(const ColumnInfo* columns, std::int32_t count, OutputBuffer& out) override;
  void End(OutputBuffer& out) override;

 private:
  const ExportJob* job = nullptr;  // the head's, from Begin
};
