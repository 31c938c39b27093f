#include "export/formats.h"

#include "export/csv_writer.h"
#include "export/sql_writer.h"

namespace {

std::vector<FormatEntry>& Registry() {
  static std::vector<FormatEntry> formats = [] {
    std::vector<FormatEntry> builtIn;
    // The date models are those that read back exactly: a day number and the seconds of the
    // day for a script, a plain calendar date for a spreadsheet.
    builtIn.push_back({OutputFormat::Sql, "sql", ".SQL",
                       [] { return std::unique_ptr<TableWriter>(new SqlTableWriter); }, "J;SSSSS",
                       "'"});
    builtIn.push_back({OutputFormat::Csv, "csv", ".CSV",
                       [] { return std::unique_ptr<TableWriter>(new CsvTableWriter); }, "YYYYMMDD",
                       "\""});
    return builtIn;
  }();
  return formats;
}

}  // namespace

void RegisterFormat(FormatEntry entry) {
  for (FormatEntry& known : Registry()) {
    if (known.format != entry.format) continue;
    known = std::move(entry);
    return;
  }
  Registry().push_back(std::move(entry));
}

const FormatEntry* FindFormat(OutputFormat format) {
  for (const FormatEntry& known : Registry()) {
    if (known.format == format) return &known;
  }
  return nullptr;
}

const FormatEntry* FindFormat(std::string_view name) {
  for (const FormatEntry& known : Registry()) {
    if (known.name == name) return &known;
  }
  return nullptr;
}

std::vector<std::string> FormatNames() {
  std::vector<std::string> names;
  for (const FormatEntry& known : Registry()) names.push_back(known.name);
  return names;
}

std::string SqlDateFormat() { return FindFormat(OutputFormat::Sql)->dateFormat; }
