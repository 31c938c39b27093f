// A whole export job as text: the job file that morlin-export reads with --job and writes with
// --save-job, and its command line. Both are written from one table of ExportOptions' fields
// under morlin-export's option names, so that a new option needs one row there.
#pragma once

#include "export/export_options.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class ConfigBase;
}

struct JobFile {
  std::string user;                  // the logon's user; never a password
  std::string host;                  // the logon's host string
  std::string schema;                // as typed: see TypedName; empty for the user's own
  std::vector<std::string> tables;   // as typed, in export order
  bool allTables = false;            // every table of the schema instead of tables
  std::vector<std::string> queries;  // "NAME=SELECT ...", as morlin-export's --query takes them
  ExportOptions options;
};

// One option of ExportOptions under its morlin-export name (without "--").
struct OptionField {
  const char* name;
  bool flag;     // given without a value when set
  bool csvOnly;  // morlin-export refuses it for another format: written only for CSV
  std::string (*get)(const ExportOptions& options);              // a flag: "true" or "false"
  bool (*set)(ExportOptions& options, const std::string& text);  // false: not a value of it
};
const std::vector<OptionField>& OptionFields();
// The row of name; null for a name that has none.
const OptionField* FindOptionField(std::string_view name);

// The job in the configuration-file form that morlin-export's --job reads: one "name=value"
// line per option not at its default (the format and the folder always), flags only when set. Empty
// with error set when a value cannot be written so that it reads back the same (a line feed, or
// both kinds of quote with nothing to split on).
std::string JobFileText(const JobFile& job, std::string& error);
// Reads a job file as morlin-export reads it; false with error set for a name it does not
// know or a value that does not fit its option. Options not named have their defaults for
// the format named (SQL when none is).
bool ParseJobFile(const std::string& text, JobFile& job, std::string& error);

// The reader of job files that morlin-export and ParseJobFile share: CLI11's, with a "#"
// inside a value kept as text rather than taken for a comment.
std::shared_ptr<CLI::ConfigBase> JobConfigFormat();

// The arguments after the program's name that run the job, leaving out options at their
// format's defaults; the password is left to the command's own prompt.
std::vector<std::string> JobArguments(const JobFile& job);
// A word that a POSIX shell reads back as text: bare when it holds only safe bytes, else in
// apostrophes.
std::string ShellQuote(const std::string& word);
