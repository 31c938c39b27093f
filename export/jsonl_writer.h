// The JSON Lines file of one table: one JSON object per row, its keys the column names in
// their order, each object on a line of its own ended by a line feed.
#pragma once

#include "export/output_file.h"
#include "export/table_writer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// text as a JSON string, quotes included. Bytes that are not UTF-8 cannot be characters of
// JSON text: each is written as the lone surrogate \udcXX of its value XX, as Python's
// surrogateescape reads it, which no real character is.
void WriteJsonString(std::string_view text, OutputBuffer& out);

// A NUMBER's text as a JSON number (".5" as 0.5, "-.5" as -0.5); false, with nothing written,
// when it is none ("NaN", "Infinity", "00123").
bool WriteJsonNumber(std::string_view text, OutputBuffer& out);

class JsonlTableWriter : public TableWriter {
 public:
  void Begin(const TableHead& head, OutputBuffer& out) override;
  void Row(const ColumnInfo* columns, std::int32_t count, OutputBuffer& out) override;
  void End(OutputBuffer& out) override;

 private:
  std::vector<std::string> keys;  // each column's "name": made once
};
