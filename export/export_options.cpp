#include "export/export_options.h"

#include "export/formats.h"
#include "export/manifest.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, oci::SqlDialect>, 5> kTargets = {{
    {"oracle", oci::SqlDialect::Oracle},
    {"postgres", oci::SqlDialect::PostgreSql},
    {"sqlite", oci::SqlDialect::Sqlite},
    {"mysql", oci::SqlDialect::MySql},
    {"standard", oci::SqlDialect::Standard},
}};

}  // namespace

ExportOptions DefaultOptions(OutputFormat format) {
  ExportOptions options;
  options.format = format;
  if (const FormatEntry* entry = FindFormat(format)) {
    options.dateFormat = entry->dateFormat;
    options.stringDelimiter = entry->stringDelimiter;
  }
  return options;
}

ExportJob MakeExportJob(const ExportOptions& options) {
  ExportJob job;
  job.csvFormat = static_cast<std::int32_t>(options.format);
  job.fieldDelimiter = options.fieldDelimiter;
  job.stringDelimiter = options.stringDelimiter;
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

std::optional<oci::SqlDialect> FindTarget(std::string_view name) {
  for (const auto& [targetName, dialect] : kTargets) {
    if (targetName == name) return dialect;
  }
  return std::nullopt;
}
