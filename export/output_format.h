// The kinds of file a table can be exported to.
#pragma once

#include <cstdint>

// The values are those of ExportJob::csvFormat. Values past Csv are free for formats that are
// registered at run time (formats.h).
enum class OutputFormat : std::int32_t {
  Sql = 0,  // a script of INSERT statements
  Csv = 1,  // delimited text, a line of column names first
};
