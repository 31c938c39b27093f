#include "export/export_options.h"

#include "export/formats.h"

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
  job.jobs = options.jobs;
  return job;
}
