/*
 * Writes an export job as lines of name=value, reads such text back, and turns the same job into
 * command line words. The table in OptionFields drives all three: each entry ties an option's name
 * to a getter and a setter that work on text, so an option added there is written, read and passed
 * on without further code. Options at their default are left out, which works only because writer
 * and reader take their defaults from the same functions. Values are quoted by trial: a line is
 * kept only if the CLI11 reader that ParseJobFile uses gives back exactly what went in.
 */
#include "export/job_file.h"

#include "export/formats.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <sstream>
#include <system_error>

namespace {

// Accepts these lower-case words only; for other text, "True" among them, value stays as it was.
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

// The whole text must be one number within the range of Number: "12x", "" and " 12" are refused,
// as is "-1" for an unsigned field. value changes only on success.
template <typename Number>
bool ReadNumber(const std::string& text, Number& value) {
  Number read{};
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), read);
  // from_chars stops without an error at the first character that does not fit, as at the "x" of
  // "12x"; only the comparison of end catches that.
  if (problem != std::errc() || end != text.data() + text.size()) return false;
  value = read;
  return true;
}

// clang-format off
#define MORLIN_TEXT_FIELD(optionName, csv, member)                                          \
  OptionField{optionName, false, csv, [](const ExportOptions& o) { return o.member; },     \
              [](ExportOptions& o, const std::string& t) { o.member = t; return true; }}
// The first true marks the option as a flag, which is written only when it is on.
#define MORLIN_FLAG_FIELD(optionName, csv, member)                                          \
  OptionField{optionName, true, csv, [](const ExportOptions& o) { return BoolText(o.member); }, \
              [](ExportOptions& o, const std::string& t) { return Boolean(t, o.member); }}
// The option says the opposite of the member: "no-header=true" sets header to false, and a header
// of true reads as "false". The text goes through a local first, so a refused one leaves the
// member alone.
#define MORLIN_NEGATED_FLAG_FIELD(optionName, csv, member)                                  \
  OptionField{optionName, true, csv, [](const ExportOptions& o) { return BoolText(!o.member); }, \
              [](ExportOptions& o, const std::string& t) {                                 \
                bool negated = false;                                                      \
                if (!Boolean(t, negated)) return false;                                    \
                o.member = !negated;                                                       \
                return true; }}
// The member's own type picks the ReadNumber, so the range follows the field: 3000000000 fits
// split-rows but not rows-per-insert.
#define MORLIN_NUMBER_FIELD(optionName, member)                                             \
  OptionField{optionName, false, false,                                                    \
              [](const ExportOptions& o) { return std::to_string(o.member); },             \
              [](ExportOptions& o, const std::string& t) { return ReadNumber(t, o.member); }}
// clang-format on

const char* const kCompressionNames[] = {"none", "gzip", "zstd"};
// Indexed by the enumerator's number, so the order must be that of CsvDialect; the setter's loop
// bound must follow the length.
const char* const kCsvDialectNames[] = {"classic", "rfc4180"};

}  // namespace

// Built at the first call and never changed after, so pointers into it stay valid. The order here
// is the order of the options in a job file and on the command line.
const std::vector<OptionField>& OptionFields() {
  static const std::vector<OptionField> fields = {
      {"format", false, false,
       [](const ExportOptions& o) {
         const FormatEntry* entry = FindFormat(o.format);
         return entry ? std::string(entry->name) : std::string();
       },
       [](ExportOptions& o, const std::string& t) {
         // Sets the format and nothing that depends on it; ParseJobFile has taken the format's
         // date format and string delimiter before it calls this.
         const FormatEntry* entry = FindFormat(t);
         if (entry) o.format = entry->format;
         return entry != nullptr;
       }},
      MORLIN_FLAG_FIELD("delete-first", false, deleteFirst),
      MORLIN_FLAG_FIELD("add-commit", false, addCommit),
      MORLIN_TEXT_FIELD("where", false, whereClause),
      MORLIN_TEXT_FIELD("order-by", false, orderByClause),
      MORLIN_TEXT_FIELD("date-format", false, dateFormat),
      MORLIN_TEXT_FIELD("field-delimiter", false, fieldDelimiter),
      MORLIN_TEXT_FIELD("string-delimiter", false, stringDelimiter),
      MORLIN_NEGATED_FLAG_FIELD("no-select-in-header", false, showSelectInHeader),
      MORLIN_TEXT_FIELD("output-dir", false, outputFolder),
      // The files.
      {"compress", false, false,
       [](const ExportOptions& o) {
         // The name is found by the enumerator's number: kCompressionNames must keep the order of
         // Compression, and the loop below its length.
         return std::string(kCompressionNames[static_cast<int>(o.compression)]);
       },
       [](ExportOptions& o, const std::string& t) {
         for (int index = 0; index < 3; ++index) {
           if (t != kCompressionNames[index]) continue;
           o.compression = static_cast<Compression>(index);
           return true;
         }
         return false;
       }},
      MORLIN_TEXT_FIELD("file-name", false, fileNamePattern),
      MORLIN_NUMBER_FIELD("split-rows", splitRows),
      MORLIN_NUMBER_FIELD("split-bytes", splitBytes),
      MORLIN_FLAG_FIELD("manifest", false, manifest),
      MORLIN_FLAG_FIELD("verify", false, verify),
      // SQL for another database.
      {"target", false, false,
       [](const ExportOptions& o) { return o.target ? TargetName(*o.target) : std::string(); },
       [](ExportOptions& o, const std::string& t) {
         // The empty text stands for the source's own dialect, just as the getter writes it.
         if (t.empty()) {
           o.target.reset();
           return true;
         }
         // An unknown name is refused and also leaves the target unset.
         o.target = FindTarget(t);
         return o.target.has_value();
       }},
      MORLIN_NUMBER_FIELD("rows-per-insert", rowsPerInsert),
      MORLIN_NUMBER_FIELD("commit-every", commitEvery),
      // CSV for other tools.
      {"csv-dialect", false, true,
       [](const ExportOptions& o) {
         return std::string(kCsvDialectNames[static_cast<int>(o.csvDialect)]);
       },
       [](ExportOptions& o, const std::string& t) {
         for (int index = 0; index < 2; ++index) {
           if (t != kCsvDialectNames[index]) continue;
           o.csvDialect = static_cast<CsvDialect>(index);
           return true;
         }
         return false;
       }},
      MORLIN_FLAG_FIELD("quote-all", true, quoteAll),
      // No NULL text and an empty one write NULL alike, as an empty field.
      {"null", false, true, [](const ExportOptions& o) { return o.nullText.value_or(""); },
       [](ExportOptions& o, const std::string& t) {
         // CsvOptionsProblem refuses even an empty NULL text outside RFC 4180, so an empty one is
         // stored as none.
         o.nullText = t.empty() ? std::nullopt : std::optional<std::string>(t);
         return true;
       }},
      MORLIN_NEGATED_FLAG_FIELD("no-header", true, header),
      MORLIN_FLAG_FIELD("bom", true, bom),
      MORLIN_TEXT_FIELD("encoding", true, encoding),
      // Tables read at once; the files are the same however many.
      MORLIN_NUMBER_FIELD("jobs", jobs),
  };
  return fields;
}

const OptionField* FindOptionField(std::string_view name) {
  for (const OptionField& field : OptionFields()) {
    if (name == field.name) return &field;
  }
  return nullptr;
}

#undef MORLIN_TEXT_FIELD
#undef MORLIN_FLAG_FIELD
#undef MORLIN_NEGATED_FLAG_FIELD
#undef MORLIN_NUMBER_FIELD

namespace {

// Reads one line just as ParseJobFile would and returns its values. A syntax error, or a line that
// is not exactly one item, gives the marker text, which then fails the caller's comparison.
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
bool QuoteValue(const std::string& name, const std::vector<std::string>& values, bool list,
                std::string& line) {
  std::string quotedList;
  for (const std::string& value : values) {
    std::string escaped;
    // Only the double quote gets a backslash; backslashes already in the value are left alone, and
    // reading back decides whether the result holds.
    for (char c : value) {
      if (c == '"') escaped += '\\';
      escaped += c;
    }
    // Plainest first: the value in one pair of either quote, then in two nested pairs, for a
    // reader that strips both, then the two forms with escaped double quotes.
    const std::string forms[] = {
        '"' + value + '"',     '\'' + value + '\'', "'\"" + value + "\"'",
        "\"'" + value + "'\"", '"' + escaped + '"', "\"\\\"" + escaped + "\\\"\"",
    };
    bool found = false;
    for (const std::string& form : forms) {
      // A job file has one line per option, so a value with a line break fits no form: the loop
      // ends at once and found stays false.
      if (value.find_first_of("\r\n") != std::string::npos) break;
      // A list's value is tried inside brackets, since the reader may treat it differently there.
      const std::string candidate = list ? "[" + form + "]" : form;
      // The comparison is with a list of one, so a value "a,b" that came back as "a" and "b"
      // counts as a failure.
      if (ReadBack(name + '=' + candidate) == std::vector<std::string>{value}) {
        // A form holds at least its two quotes, so quotedList is empty only before the first
        // value, even when that value is empty.
        quotedList += (quotedList.empty() ? "" : ",") + form;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  // Each form was proved alone; the joined line, such as table=["T1","T2"], is read once more
  // because the values could affect each other. line is set even when this fails, so callers use
  // it only on true.
  line = name + '=' + (list ? "[" + quotedList + "]" : quotedList);
  return ReadBack(line) == values;
}

// An empty list writes no line and counts as success. On failure text is left as it was and error
// names the option.
bool AddList(std::string& text, const std::string& name, const std::vector<std::string>& values,
             std::string& error) {
  std::string line;
  if (values.empty()) return true;
  if (!QuoteValue(name, values, true, line)) {
    error = "a value of " + name + " cannot be written to a job file";
    return false;
  }
  text += line + '\n';
  return true;
}

// What a run in the options' format starts with, its date format that of their dialect.
ExportOptions DefaultsFor(const ExportOptions& options) {
  // DefaultOptions knows only the format, hence the second step for the dialect. The writer and
  // the reader both come here: an RFC 4180 job with "YYYY-MM-DD HH24:MI:SS" gets no date-format
  // line, and ParseJobFile fills in that same model.
  ExportOptions defaults = DefaultOptions(options.format);
  defaults.dateFormat = DefaultDateFormat(options.format, options.csvDialect);
  return defaults;
}

// Whether the job names field: not at its default, and not one that morlin-export refuses
// for the format. The format and the folder always: the job says what it writes and where.
bool Named(const OptionField& field, const ExportOptions& options, const ExportOptions& defaults) {
  const std::string name = field.name;
  if (name == "format" || name == "output-dir") return true;
  // A quote-all left on from an earlier choice is thus dropped from a SQL job. The delimiters are
  // not marked csvOnly, so a changed one is written for SQL too.
  if (field.csvOnly && options.format != OutputFormat::Csv) return false;
  // Compared as text, so two states that are written alike, such as no NULL text and an empty one,
  // count as equal.
  return field.get(options) != field.get(defaults);
}

bool AddLine(std::string& text, const std::string& name, const std::string& value,
             std::string& error) {
  std::string line;
  if (!QuoteValue(name, {value}, false, line)) {
    error = "the value of " + name + " cannot be written to a job file";
    return false;
  }
  text += line + '\n';
  return true;
}

}  // namespace

// ParseJobFile and ReadBack must share these settings: the trial in QuoteValue proves nothing
// about a reader that is set up differently.
std::shared_ptr<CLI::ConfigBase> JobConfigFormat() {
  auto format = std::make_shared<CLI::ConfigBase>();
  // A "#" is a comment anywhere on a line by default: a where clause could hold one.
  format->comment('\0');
  return format;
}

// An empty result means failure, with the reason in error: on success the user and host lines are
// there at least. error is not cleared on success.
std::string JobFileText(const JobFile& job, std::string& error) {
  std::string text;
  // The chain stops at the first value that cannot be written, so error tells of that one.
  bool ok = AddLine(text, "user", job.user, error) && AddLine(text, "host", job.host, error);
  if (ok && !job.schema.empty()) ok = AddLine(text, "schema", job.schema, error);
  if (ok && job.allTables) text += "all-tables=true\n";
  ok =
      ok && AddList(text, "table", job.tables, error) && AddList(text, "query", job.queries, error);
  const ExportOptions defaults = DefaultsFor(job.options);
  for (const OptionField& field : OptionFields()) {
    if (!ok) break;
    if (!Named(field, job.options, defaults)) continue;
    const std::string value = field.get(job.options);
    // A flag's line can only turn it on. That is enough while every flag option is "false" by
    // default, the negated ones included; one that defaults to "true" could not be written as off.
    if (field.flag) {
      if (value == "true") text += std::string(field.name) + "=true\n";
      continue;
    }
    ok = AddLine(text, field.name, value, error);
  }
  return ok ? text : std::string();
}

// Stops at the first problem, with job possibly filled in part, so job is for use only on true.
// Only the options are reset: other fields that the text does not name keep what job held before,
// which calls for a fresh JobFile.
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
  bool dateNamed = false;
  // A pass of its own, because DefaultOptions replaces the whole record: done in the loop below, a
  // format line would wipe out the options named above it.
  for (const CLI::ConfigItem& item : items) {
    if (item.fullname() != "format") continue;
    // An unknown format is passed over here and refused by the setter in the second pass.
    const FormatEntry* entry = FindFormat(item.inputs.empty() ? "" : item.inputs.front());
    if (entry) job.options = DefaultOptions(entry->format);
  }
  for (const CLI::ConfigItem& item : items) {
    const std::string name = item.fullname();
    // A name with a single value takes the first one; table and query take the whole list.
    const std::string value = item.inputs.empty() ? std::string() : item.inputs.front();
    if (name == "user") {
      job.user = value;
    } else if (name == "host") {
      job.host = value;
    } else if (name == "schema") {
      job.schema = value;
    } else if (name == "table") {
      job.tables = item.inputs;
    } else if (name == "query") {
      job.queries = item.inputs;
    } else if (name == "all-tables") {
      bool all = false;
      if (!Boolean(value, all)) {
        error = "all-tables: not true or false: " + value;
        return false;
      }
      job.allTables = all;
    } else {
      const OptionField* found = FindOptionField(name);
      if (!found) {
        error = "not an option of a job: " + name;
        return false;
      }
      // Being for CSV only is no reason to refuse an option here: csvOnly is asked when a job is
      // written, not when it is read.
      if (!found->set(job.options, value)) {
        error = name + ": not a value of this option: " + value;
        return false;
      }
      // Remembered until the loop ends, since csv-dialect may come after date-format. With
      // format=csv and csv-dialect=rfc4180 alone, the "YYYYMMDD" of the first pass gives way to
      // the dialect's date and time; a date-format in the file stays, even if it is "YYYYMMDD".
      if (name == "date-format") dateNamed = true;
    }
  }
  // RFC 4180's dates have a default of their own.
  if (!dateNamed) job.options.dateFormat = DefaultsFor(job.options).dateFormat;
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

// Names the same options as JobFileText, by the same rule. Each element is one whole word without
// shell quoting, so blanks, quotes and line breaks need no care and nothing can fail; text meant
// for a shell goes through ShellQuote. The program's name is not included.
std::vector<std::string> JobArguments(const JobFile& job) {
  std::vector<std::string> arguments;
  AddArgument(arguments, "user", job.user);
  AddArgument(arguments, "host", job.host);
  if (!job.schema.empty()) AddArgument(arguments, "schema", job.schema);
  if (job.allTables) arguments.push_back("--all-tables");
  // A list becomes one word per value, --table=A --table=B, not the bracketed form of the job
  // file.
  for (const std::string& table : job.tables) AddArgument(arguments, "table", table);
  for (const std::string& query : job.queries) AddArgument(arguments, "query", query);
  const ExportOptions defaults = DefaultsFor(job.options);
  for (const OptionField& field : OptionFields()) {
    if (!Named(field, job.options, defaults)) continue;
    const std::string value = field.get(job.options);
    const std::string name = field.name;
    if (field.flag) {
      // The bare name turns the flag on; one that is off gives no word.
      if (value == "true") arguments.push_back("--" + name);
      continue;
    }
    AddArgument(arguments, name, value);
  }
  return arguments;
}

// Quotes for a POSIX shell. A word made only of the listed characters stays readable as it is;
// bytes outside ASCII are not listed and lead to quotes.
std::string ShellQuote(const std::string& word) {
  // The empty word needs its quotes: unquoted, it would vanish from the command, and the option
  // before it would take the next word as its value.
  const bool safe = !word.empty() && word.find_first_not_of(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789_-./=:,+@%") == std::string::npos;
  if (safe) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped within single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + '\'';
}
