// The one place that knows the formats: for each, the word that names it, the extension of
// its files and how to make its writer. SQL and CSV are built in; a format added later is one
// writer and one RegisterFormat.
#pragma once

#include "export/output_format.h"
#include "export/table_writer.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FormatEntry {
  OutputFormat format;                                       // the value options carry
  std::string name;                                          // "sql": the command line's word
  std::string extension;                                     // ".SQL": of every file written
  std::function<std::unique_ptr<TableWriter>()> makeWriter;  // a writer for one table
  std::string dateFormat;       // the date format model a run of this format starts with
  std::string stringDelimiter;  // the string delimiter a run of this format starts with
};

// Adds the format, or replaces the entry of the same format.
void RegisterFormat(FormatEntry entry);

// Null when no such format is registered.
const FormatEntry* FindFormat(OutputFormat format);
const FormatEntry* FindFormat(std::string_view name);

// Every registered format's name, in the order of registration.
std::vector<std::string> FormatNames();
