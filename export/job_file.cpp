#include "export/job_file.h"

#include "export/formats.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace {

bool Boolean(const std::string& text, bool& value) {
  if (text == "true" || text == "1" || text == "on" || text == "yes") {
    value = true;
    return true;
  }
  if (text == "false" || text == "0" || text == "off" || text == "no") {
    value = false;
    return true;
  }
  return false;
}

std::string BoolText(bool value) { return value ? "true" : "false"; }

// clang-format off
#define MORLIN_TEXT_FIELD(optionName, member)                                              \
  OptionField{optionName, false, [](const ExportOptions& o) { return o.member; },         \
              [](ExportOptions& o, const std::string& t) { o.member = t; return true; }}
#define MORLIN_FLAG_FIELD(optionName, member)                                              \
  OptionField{optionName, true, [](const ExportOptions& o) { return BoolText(o.member); }, \
              [](ExportOptions& o, const std::string& t) { return Boolean(t, o.member); }}
// clang-format on

}  // namespace

const std::vector<OptionField>& OptionFields() {
  static const std::vector<OptionField> fields = {
      {"format", false,
       [](const ExportOptions& o) {
         const FormatEntry* entry = FindFormat(o.format);
         return entry ? std::string(entry->name) : std::string();
       },
       [](ExportOptions& o, const std::string& t) {
         const FormatEntry* entry = FindFormat(t);
         if (entry) o.format = entry->format;
         return entry != nullptr;
       }},
      MORLIN_FLAG_FIELD("delete-first", deleteFirst),
      MORLIN_FLAG_FIELD("add-commit", addCommit),
      MORLIN_TEXT_FIELD("where", whereClause),
      MORLIN_TEXT_FIELD("order-by", orderByClause),
      MORLIN_TEXT_FIELD("date-format", dateFormat),
      MORLIN_TEXT_FIELD("field-delimiter", fieldDelimiter),
      MORLIN_TEXT_FIELD("string-delimiter", stringDelimiter),
      {"no-select-in-header", true,
       [](const ExportOptions& o) { return BoolText(!o.showSelectInHeader); },
       [](ExportOptions& o, const std::string& t) {
         bool leftOut = false;
         if (!Boolean(t, leftOut)) return false;
         o.showSelectInHeader = !leftOut;
         return true;
       }},
      MORLIN_TEXT_FIELD("output-dir", outputFolder),
  };
  return fields;
}

#undef MORLIN_TEXT_FIELD
#undef MORLIN_FLAG_FIELD

namespace {

std::vector<std::string> ReadBack(const std::string& line) {
  std::istringstream in(line);
  try {
    const std::vector<CLI::ConfigItem> items = JobConfigFormat()->from_config(in);
    if (items.size() == 1) return items.front().inputs;
  } catch (const CLI::Error&) {
  }
  return {"(unreadable)"};
}

// The value in the first quoting that the reader takes back as exactly the value. The reader
// drops a pair of outer quotes, and a second pair when it splits the value at "," or a blank;
// a value that fits none of the forms (a line feed, or both kinds of quote where the reader
// splits) is refused rather than read back as something else.
bool QuoteValue(const std::string& name, const std::vector<std::string>& values,
                std::string& line) {
  std::string quotedList;
  for (const std::string& value : values) {
    std::string escaped;
    for (char c : value) {
      if (c == '"') escaped += '\\';
      escaped += c;
    }
    const std::string forms[] = {
        '"' + value + '"',     '\'' + value + '\'', "'\"" + value + "\"'",
        "\"'" + value + "'\"", '"' + escaped + '"', "\"\\\"" + escaped + "\\\"\"",
    };
    bool found = false;
    for (const std::string& form : forms) {
      if (value.find_first_of("\r\n") != std::string::npos) break;
      const std::string candidate = values.size() == 1 && name != "table" ? form : "[" + form + "]";
      if (ReadBack(name + '=' + candidate) == std::vector<std::string>{value}) {
        quotedList += (quotedList.empty() ? "" : ",") + form;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  line = name + '=' + (values.size() == 1 && name != "table" ? quotedList : "[" + quotedList + "]");
  return ReadBack(line) == values;
}

bool AddLine(std::string& text, const std::string& name, const std::string& value,
             std::string& error) {
  std::string line;
  if (!QuoteValue(name, {value}, line)) {
    error = "the value of " + name + " cannot be written to a job file";
    return false;
  }
  text += line + '\n';
  return true;
}

}  // namespace

std::shared_ptr<CLI::ConfigBase> JobConfigFormat() {
  auto format = std::make_shared<CLI::ConfigBase>();
  // A "#" is a comment anywhere on a line by default: a where clause could hold one.
  format->comment('\0');
  return format;
}

std::string JobFileText(const JobFile& job, std::string& error) {
  std::string text;
  bool ok = AddLine(text, "user", job.user, error) && AddLine(text, "host", job.host, error);
  if (ok && !job.schema.empty()) ok = AddLine(text, "schema", job.schema, error);
  if (ok && job.allTables) text += "all-tables=true\n";
  if (ok && !job.tables.empty()) {
    std::string line;
    if (!QuoteValue("table", job.tables, line)) {
      error = "a table name cannot be written to a job file";
      return {};
    }
    text += line + '\n';
  }
  for (const OptionField& field : OptionFields()) {
    if (!ok) break;
    const std::string value = field.get(job.options);
    if (field.flag) {
      if (value == "true") text += std::string(field.name) + "=true\n";
      continue;
    }
    ok = AddLine(text, field.name, value, error);
  }
  return ok ? text : std::string();
}

bool ParseJobFile(const std::string& text, JobFile& job, std::string& error) {
  std::istringstream in(text);
  std::vector<CLI::ConfigItem> items;
  try {
    items = JobConfigFormat()->from_config(in);
  } catch (const CLI::Error& failure) {
    error = failure.what();
    return false;
  }
  // The format first: the options not named take its defaults, as on the command line.
  job.options = DefaultOptions();
  for (const CLI::ConfigItem& item : items) {
    if (item.fullname() != "format") continue;
    const FormatEntry* entry = FindFormat(item.inputs.empty() ? "" : item.inputs.front());
    if (entry) job.options = DefaultOptions(entry->format);
  }
  for (const CLI::ConfigItem& item : items) {
    const std::string name = item.fullname();
    const std::string value = item.inputs.empty() ? std::string() : item.inputs.front();
    if (name == "user") {
      job.user = value;
    } else if (name == "host") {
      job.host = value;
    } else if (name == "schema") {
      job.schema = value;
    } else if (name == "table") {
      job.tables = item.inputs;
    } else if (name == "all-tables") {
      bool all = false;
      if (!Boolean(value, all)) {
        error = "all-tables: not true or false: " + value;
        return false;
      }
      job.allTables = all;
    } else {
      const OptionField* found = nullptr;
      for (const OptionField& field : OptionFields()) {
        if (name == field.name) found = &field;
      }
      if (!found) {
        error = "not an option of a job: " + name;
        return false;
      }
      if (!found->set(job.options, value)) {
        error = name + ": not a value of this option: " + value;
        return false;
      }
    }
  }
  return true;
}

namespace {

// "--where=" would take the next word as its value: an empty value is a word of its own.
void AddArgument(std::vector<std::string>& arguments, const std::string& name,
                 const std::string& value) {
  if (value.empty()) {
    arguments.insert(arguments.end(), {"--" + name, ""});
    return;
  }
  // "--where=-1 = X" is one word that no option parser can take for a flag.
  arguments.push_back("--" + name + '=' + value);
}

}  // namespace

std::vector<std::string> JobArguments(const JobFile& job) {
  std::vector<std::string> arguments;
  AddArgument(arguments, "user", job.user);
  AddArgument(arguments, "host", job.host);
  if (!job.schema.empty()) AddArgument(arguments, "schema", job.schema);
  if (job.allTables) arguments.push_back("--all-tables");
  for (const std::string& table : job.tables) AddArgument(arguments, "table", table);
  const ExportOptions defaults = DefaultOptions(job.options.format);
  for (const OptionField& field : OptionFields()) {
    const std::string value = field.get(job.options);
    // The format and the folder always: the command says what it writes and where.
    const std::string name = field.name;
    if (value == field.get(defaults) && name != "format" && name != "output-dir") continue;
    if (field.flag) {
      if (value == "true") arguments.push_back("--" + name);
      continue;
    }
    AddArgument(arguments, name, value);
  }
  return arguments;
}

std::string ShellQuote(const std::string& word) {
  const bool safe = !word.empty() && word.find_first_not_of(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789_-./=:,+@%") == std::string::npos;
  if (safe) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + '\'';
}
