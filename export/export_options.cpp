/*
 * Turns the choices of a run into the job the engine takes, starting from the defaults that the
 * format registry gives. MakeExportJob copies the choices as they are and checks nothing, so a
 * caller that wants bad CSV choices caught asks CsvOptionsProblem first. The names of the SQL
 * targets are kept in one table, which serves both directions of the lookup.
 */
#include "export/export_options.h"

#include "export/formats.h"
#include "export/manifest.h"
#include "export/text_encoding.h"

#include <array>
#include <cctype>
#include <utility>

namespace {

// TargetNames lists the names in this order. The number of rows is part of the type, so a new
// target needs its row and a larger count.
constexpr std::array<std::pair<std::string_view, oci::SqlDialect>, 5> kTargets = {{
    {"oracle", oci::SqlDialect::Oracle},
    {"postgres", oci::SqlDialect::PostgreSql},
    {"sqlite", oci::SqlDialect::Sqlite},
    {"mysql", oci::SqlDialect::MySql},
    {"standard", oci::SqlDialect::Standard},
}};

}  // namespace

// The dialect matters for CSV alone: Csv with Classic falls through to the registry's "YYYYMMDD",
// Csv with Rfc4180 gets a date with its time.
std::string DefaultDateFormat(OutputFormat format, CsvDialect dialect) {
  if (format == OutputFormat::Csv && dialect == CsvDialect::Rfc4180) {
    return "YYYY-MM-DD HH24:MI:SS";
  }
  const FormatEntry* entry = FindFormat(format);
  return entry != nullptr ? entry->dateFormat : std::string();
}

// The dialect starts as Classic, and so does the date format; a caller that switches to Rfc4180
// takes the date format from DefaultDateFormat. A format that is not registered keeps an empty
// date format and string delimiter.
ExportOptions DefaultOptions(OutputFormat format) {
  ExportOptions options;
  options.format = format;
  if (const FormatEntry* entry = FindFormat(format)) {
    options.dateFormat = entry->dateFormat;
    options.stringDelimiter = entry->stringDelimiter;
  }
  return options;
}

// A choice reaches the engine only through a line here: an option added to ExportOptions alone
// would leave the job at its own default. The tables, the display pointers, the cancel check and
// sqlDialect stay for the caller to set.
ExportJob MakeExportJob(const ExportOptions& options) {
  ExportJob job;
  job.csvFormat = static_cast<std::int32_t>(options.format);
  job.fieldDelimiter = options.fieldDelimiter;
  job.stringDelimiter = options.stringDelimiter;
  // Replaces the SQL model that the job starts with, even by an empty text.
  job.dateFormat = options.dateFormat;
  job.deleteFirst = options.deleteFirst ? 1 : 0;
  job.addCommit = options.addCommit ? 1 : 0;
  job.whereClause = options.whereClause;
  job.orderByClause = options.orderByClause;
  job.showSelectInHeader = options.showSelectInHeader;
  job.outputFolder = options.outputFolder;

  job.compression = options.compression;
  job.fileNamePattern = options.fileNamePattern;
  job.splitRows = options.splitRows;
  job.splitBytes = options.splitBytes;
  job.queries = options.queries;
  job.manifest = options.manifest;
  job.verify = options.verify;
  if (options.manifest) job.manifestOptions = ManifestOptions(options);
  job.target = options.target;
  job.rowsPerInsert = options.rowsPerInsert;
  job.commitEvery = options.commitEvery;
  job.csvDialect = options.csvDialect;
  job.quoteAll = options.quoteAll;
  job.nullText = options.nullText;
  job.header = options.header;
  job.bom = options.bom;
  job.encoding = options.encoding;
  job.jobs = options.jobs;
  return job;
}

std::vector<std::string> TargetNames() {
  std::vector<std::string> names;
  for (const auto& [name, dialect] : kTargets) names.emplace_back(name);
  return names;
}

std::string TargetName(oci::SqlDialect target) {
  for (const auto& [name, dialect] : kTargets) {
    if (dialect == target) return std::string(name);
  }
  return {};
}

// The match is exact and in lower case: "mysql" is found, "MySQL" is not.
std::optional<oci::SqlDialect> FindTarget(std::string_view name) {
  for (const auto& [targetName, dialect] : kTargets) {
    if (targetName == name) return dialect;
  }
  return std::nullopt;
}

// Returns the first problem only. The order counts: the quote and the delimiter are checked before
// the NULL text, which is then searched for both.
std::string CsvOptionsProblem(const ExportOptions& options) {
  if (options.format != OutputFormat::Csv) return {};
  bool rfc4180 = options.csvDialect == CsvDialect::Rfc4180;
  if (!rfc4180 && options.quoteAll) return "Quoting every string needs the RFC 4180 dialect.";
  if (!rfc4180 && options.nullText) return "A NULL text needs the RFC 4180 dialect.";
  if (rfc4180) {
    const std::string& quote = options.stringDelimiter;
    const std::string& delimiter = options.fieldDelimiter;
    if (quote.size() != 1 || quote == "\r" || quote == "\n" || quote == " ") {
      return "RFC 4180 CSV needs a string delimiter of one character: the quote.";
    }
    // An empty delimiter must not get past here: a search for an empty text succeeds at position
    // 0, so the check below would refuse every NULL text.
    if (delimiter.empty() || delimiter.find_first_of("\r\n" + quote) != std::string::npos) {
      return "RFC 4180 CSV needs a field delimiter that holds no quote and no line end.";
    }
    // A NULL text that had to be quoted would read back as a string.
    const std::string& null = options.nullText.value_or("");
    // With the delimiter "," and the quote '"', "N/A" passes, while "a,b" and " NULL" are refused.
    // An empty NULL text passes too.
    if (null.find_first_of("\r\n" + quote) != std::string::npos ||
        null.find(delimiter) != std::string::npos ||
        (!null.empty() && (null.front() == ' ' || null.back() == ' ' || null.front() == '\t' ||
                           null.back() == '\t'))) {
      return "The NULL text may hold no quote, field delimiter, line end or outer blank.";
    }
  }
  // Opened only to learn whether the converter takes the name; nothing is converted here.
  if (!options.encoding.empty()) {
    TextConverter converter;
    if (std::string problem = converter.Open(options.encoding); !problem.empty()) return problem;
  }
  // Without an encoding the mark is accepted unchecked. Otherwise the name is compared without
  // case, "-" and "_": "utf-8" and "UTF_8" both become "UTF8", while "UTF-16" becomes "UTF16" and
  // is refused.
  if (options.bom && !options.encoding.empty()) {
    std::string name;
    for (char c : options.encoding) {
      if (c != '-' && c != '_')
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (name != "UTF8") return "A UTF-8 byte order mark needs the file in UTF-8.";
  }
  return {};
}
