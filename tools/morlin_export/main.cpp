// morlin-export: the export engine without a window. Logs on, exports the chosen tables of one
// schema as SQL scripts, CSV or JSON Lines files, prints a summary, and exits 1 when anything
// failed.
#include "db/db.h"
#include "db/message_watch.h"
#include "db/query.h"
#include "export/export_job.h"
#include "export/export_options.h"
#include "export/formats.h"
#include "export/job_file.h"
#include "export/names.h"
#include "export/output_file.h"
#include "export/table_export.h"
#include "oci/codes.h"
#include "oci/drivers.h"
#include "oci/host_string.h"
#include "tools/common/password_input.h"
#include "tools/morlin_export/progress_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Options {
  std::string user;
  std::string host;
  bool passwordStdin = false;
  std::string passwordFile;
  std::string schema;
  std::vector<std::string> tables;
  bool allTables = false;
  std::string format = "sql";
  ExportOptions chosen;  // all but what the format decides unless given: the two below
  std::string dateFormat;
  std::string stringDelimiter;
  bool noSelectInHeader = false;
  bool quiet = false;
  std::vector<std::string> queries;    // NAME=SELECT ..., as given
  std::string target;                  // a TargetNames() name; empty: the source's SQL
  std::string csvDialect = "classic";  // the word given to --csv-dialect
  std::string nullText;                // --null's, when given
  bool noHeader = false;
  std::string saveJob;  // where --save-job writes the run's options
};

// Control bytes of a name would drive the terminal; they are shown as "?".
std::string Printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return shown;
}

// The schema's tables in name order; false when the dictionary could not be read (reported).
bool ListTables(const std::string& schema, std::vector<std::string>& tables) {
  MessageWatch watch;
  {
    Query query("SELECT table_name FROM all_tables WHERE owner = '" + QuoteLiteralText(schema) +
                "' ORDER BY table_name");
    if (!query.ok()) return false;
    char name[1024];
    std::int16_t indicator = 0;
    query.Define(1, name, sizeof name, oci::kExtString, &indicator);
    if (query.Execute()) {
      while (query.Fetch()) {
        if (indicator >= 0) tables.push_back(name);
      }
      query.ReportUnlessEndOfRows();
    }
  }
  return !watch.failed();
}

// Whether the session may see the schema, even when it holds no table. Tables are listed
// from all_tables, which cannot tell an empty schema from a missing one. PostgreSQL's
// all_users lists only the schemas that hold a readable table, so there the catalog is asked
// for the schema itself and for the right to look into it. Oracle 23ai lists the schemas
// granted whole in session_schema_privs; an older Oracle has no such view (942, not the
// user's concern), and there the schema's user existing is all that can be known.
bool SchemaVisible(const std::string& schema, const std::string& ownSchema) {
  std::string literal = "'" + QuoteLiteralText(schema) + "'";
  oci::SqlDialect dialect = DbSqlDialect();
  if (dialect == oci::SqlDialect::PostgreSql) {
    return CountTableRows(
               "pg_catalog.pg_namespace",
               "nspname = " + literal + " AND pg_catalog.has_schema_privilege(oid, 'USAGE')") > 0;
  }
  if (dialect == oci::SqlDialect::Oracle) {
    if (schema == ownSchema) return true;
    Query query("SELECT COUNT(*) FROM session_schema_privs WHERE schema = " + literal);
    double count = 0;
    std::int16_t indicator = 0;
    query.Define(1, &count, sizeof count, oci::kExtFloat, &indicator);
    if (query.Execute(oci::kOraNoSuchTable)) {
      if (!query.Fetch()) query.ReportUnlessEndOfRows();
      return query.ok() && count > 0;
    }
    if (!query.ok()) return false;
  }
  return CountTableRows("all_users", "username = " + literal) > 0;
}

// "J;SSSSS for sql, YYYYMMDD for csv": each format's own date model, for the help.
std::string DateFormatDefaults() {
  std::string text;
  for (const std::string& name : FormatNames()) {
    if (!text.empty()) text += ", ";
    text += FindFormat(name)->dateFormat + " for " + name;
  }
  return text;
}

bool ReadFirstLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Returns 0, or the exit status when no password could be had.
int GetPassword(const Options& options, std::string& password) {
  if (options.passwordStdin) {
    if (ReadFirstLine(std::cin, password)) return 0;
    std::fprintf(stderr, "morlin-export: no password on standard input\n");
    return kExitUsage;
  }
  if (!options.passwordFile.empty()) {
    std::ifstream in(options.passwordFile);
    if (in && ReadFirstLine(in, password)) return 0;
    std::fprintf(stderr, "morlin-export: cannot read a password from '%s'\n",
                 options.passwordFile.c_str());
    return kExitUsage;
  }
  if (!::isatty(STDIN_FILENO)) {
    std::fprintf(stderr,
                 "morlin-export: no terminal for the password prompt; use --password-stdin or "
                 "--password-file\n");
    return kExitUsage;
  }
  if (!ReadPasswordNoEcho("Password for " + options.user + ": ", password)) {
    std::fprintf(stderr, "morlin-export: no password read\n");
    return kExitUsage;
  }
  return 0;
}

// An interrupted export leaves no partial file: the table's temporary file goes, then the
// signal ends the program as it would have.
extern "C" void OnTerminatingSignal(int signalNumber) {
  RemoveOpenTemporaryFile();
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void Wipe(std::string& secret) {
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
  secret.clear();
}

}  // namespace

int main(int argc, char** argv) {
  MessageWatch run;
  Options options;
  CLI::App app{
      "Exports tables of one schema into one file each: a SQL script of INSERT statements\n"
      "(<table>.SQL), a CSV file (<table>.CSV) or a JSON Lines file (<table>.JSONL).\n"
      "Exits 0 when every table was exported, "
      "1 when any failure was reported, 2 for a usage error.",
      "morlin-export"};
  app.add_option("--user", options.user, "User name to log on with")->required()->type_name("NAME");
  app.add_option("--host", options.host,
                 "Host string: empty for the default local database, an alias of the host list, "
                 "//host[:port]/dbname for PostgreSQL, odbc:NAME for an ODBC data source, "
                 "sqlite:PATH or an existing file for a plain SQLite file (no password), or "
                 "the folder of a local database")
      ->type_name("HOST");
  auto* stdinFlag = app.add_flag("--password-stdin", options.passwordStdin,
                                 "Read the password from the first line of standard input");
  auto* fileOption = app.add_option("--password-file", options.passwordFile,
                                    "Read the password from the first line of FILE")
                         ->type_name("FILE");
  stdinFlag->excludes(fileOption);
  app.add_option("--schema", options.schema,
                 "Schema of the tables (default: the user's own). Folded like a bare SQL name; "
                 "write it in double quotes to keep its case")
      ->type_name("NAME");
  auto* tableOption =
      app.add_option("--table", options.tables,
                     "Table to export; repeat for more, exported in the order given. Folded like "
                     "a bare SQL name; write it in double quotes to keep its case")
          ->type_name("NAME");
  auto* allOption =
      app.add_flag("--all-tables", options.allTables, "Export every table of the schema");
  tableOption->excludes(allOption);
  ExportOptions& chosen = options.chosen;
  app.add_option("--format", options.format,
                 "sql: INSERT script; csv: delimited text; jsonl: one JSON object per row")
      ->check(CLI::IsMember(FormatNames()))
      ->capture_default_str();
  app.add_flag("--delete-first", chosen.deleteFirst,
               "SQL: delete all rows of the table before the INSERT statements");
  app.add_flag("--add-commit", chosen.addCommit, "SQL: end the script with COMMIT");
  app.add_option("--where", chosen.whereClause, "Row condition for every table, without WHERE")
      ->type_name("COND");
  app.add_option("--order-by", chosen.orderByClause, "Ordering for every table, without ORDER BY")
      ->type_name("ORDER");
  auto* dateOption = app.add_option("--date-format", options.dateFormat,
                                    "Oracle date format model for DATE columns (default " +
                                        DateFormatDefaults() + ")")
                         ->type_name("FMT");
  app.add_option("--field-delimiter", chosen.fieldDelimiter,
                 "CSV: text between fields (a tab: $'\\t' in bash)")
      ->type_name("TEXT")
      ->capture_default_str();
  auto* stringOption = app.add_option("--string-delimiter", options.stringDelimiter,
                                      "CSV: text around string values (default " +
                                          FindFormat(OutputFormat::Csv)->stringDelimiter + ")")
                           ->type_name("TEXT");
  app.add_flag("--no-select-in-header", options.noSelectInHeader,
               "SQL: leave the SELECT statement out of the script's header");
  app.add_option("--output-dir", chosen.outputFolder,
                 "Folder for the files, created when missing (default: the current directory)")
      ->type_name("DIR");
  // The script for another database, in larger statements.
  app.add_option("--target", options.target,
                 "SQL: write the script in the SQL of this database, whatever the source (default: "
                 "the source's)")
      ->check(CLI::IsMember(TargetNames()));
  app.add_option("--rows-per-insert", chosen.rowsPerInsert,
                 "SQL: rows in one INSERT at most; fewer where a statement would grow too large")
      ->check(CLI::Range(1, 1000000))
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--commit-every", chosen.commitEvery,
                 "SQL: a COMMIT after every N rows (default 0: none)")
      ->check(CLI::NonNegativeNumber)
      ->type_name("N");

  // CSV that other tools read back.
  auto* dialectOption =
      app.add_option(
             "--csv-dialect", options.csvDialect,
             "CSV: classic (strings in the string delimiter, control bytes as \\9, trailing "
             "blanks cut) or rfc4180 (fields quoted where needed, the quote doubled, every "
             "byte kept; dates default to YYYY-MM-DD HH24:MI:SS)")
          ->check(CLI::IsMember({"classic", "rfc4180"}))
          ->capture_default_str();
  auto* quoteAllFlag =
      app.add_flag("--quote-all", chosen.quoteAll, "CSV rfc4180: quote every string value");
  auto* nullOption = app.add_option("--null", options.nullText,
                                    "CSV rfc4180: write NULL as TEXT (default: an empty field; "
                                    "an empty string is always \"\")")
                         ->type_name("TEXT");
  auto* noHeaderFlag =
      app.add_flag("--no-header", options.noHeader, "CSV: leave out the line of column names");
  auto* bomFlag =
      app.add_flag("--bom", chosen.bom, "CSV: begin the file with a UTF-8 byte order mark");
  auto* encodingOption = app.add_option("--encoding", chosen.encoding,
                                        "CSV: write the text in NAME (an iconv name, ASCII-based: "
                                        "ISO-8859-1, CP1252 ...) instead of UTF-8; a value that "
                                        "cannot be converted fails its table")
                             ->type_name("NAME");

  // Each job is a session of its own on the server, reading a table at full speed.
  chosen.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  app.add_option(
         "--jobs", chosen.jobs,
         "Tables read at once, each in a session of its own (default: the cores, at most 8)")
      ->check(CLI::Range(1, 64))
      ->type_name("N");
  app.add_flag("--quiet", options.quiet, "No progress line and no summary; failures still shown");

  // The files: compression, names, parts, queries, the manifest and reading back.
  const std::map<std::string, Compression> compressions{
      {"none", Compression::None}, {"gzip", Compression::Gzip}, {"zstd", Compression::Zstd}};
  app.add_option("--compress", chosen.compression,
                 "Compress every file: gzip (adds .gz to its name) or zstd (adds .zst)")
      ->transform(CLI::CheckedTransformer(compressions, CLI::ignore_case))
      ->type_name("none|gzip|zstd");
  app.add_option("--file-name", chosen.fileNamePattern,
                 "File name of each table: {schema}, {table}, {part} and {ext} are filled in "
                 "(default {table}{ext}, and {table}_{part}{ext} when splitting); always a file "
                 "in the output folder")
      ->type_name("PATTERN");
  app.add_option("--split-rows", chosen.splitRows,
                 "Write a table in parts of at most N rows, each a whole file")
      ->check(CLI::NonNegativeNumber)
      ->type_name("N");
  app.add_option("--split-bytes", chosen.splitBytes,
                 "Begin a table's next part once a part holds SIZE bytes before compression "
                 "(K, M, G: 1024, 1024^2, 1024^3)")
      ->transform(CLI::AsSizeValue(false))
      ->type_name("SIZE");
  app.add_option("--query", options.queries,
                 "Export the rows of a SELECT as table NAME, into NAME's file; repeat for more. "
                 "Folded like a bare SQL name")
      ->type_name("NAME='SELECT ...'");
  app.add_flag("--manifest", chosen.manifest,
               "Write MANIFEST.json beside the files: each file's table, rows, bytes and SHA-256, "
               "the options and the start time");
  app.add_flag("--verify", chosen.verify,
               "Read every file back after writing it and compare its rows with the rows "
               "fetched; a table whose file differs fails");
  // Job files: every option above under its own name, one "name=value" line each.
  app.config_formatter(JobConfigFormat());
  // A misspelt option in a job file would otherwise be left out without a word.
  app.allow_config_extras(CLI::config_extras_mode::error);
  app.set_config("--job", "", "Read the options from FILE, a job file; options given as well win")
      ->type_name("FILE")
      ->configurable(false);
  app.add_option("--save-job", options.saveJob,
                 "Write the run's options to FILE as a job file (never the password), then run")
      ->type_name("FILE")
      ->configurable(false);
  stdinFlag->configurable(false);
  fileOption->configurable(false);
  try {
    app.parse(argc, argv);
    if (options.tables.empty() && !options.allTables && options.queries.empty()) {
      throw CLI::RequiredError("--table, --all-tables or --query");
    }
    for (const std::string& query : options.queries) {
      std::size_t equals = query.find('=');
      if (equals == 0 || equals == std::string::npos || equals + 1 == query.size()) {
        throw CLI::ValidationError("--query", "'" + query + "' is not NAME=SELECT ...");
      }
    }
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : kExitUsage;
  }
  // An empty user would let the driver's client library take one from the environment.
  if (options.user.empty()) {
    std::fprintf(stderr, "morlin-export: --user: a user name is needed\n");
    return kExitUsage;
  }
  // TO_CHAR with an empty model gives NULL: every date would be lost.
  if (dateOption->count() > 0 && options.dateFormat.empty()) {
    std::fprintf(stderr, "morlin-export: --date-format: the format model may not be empty\n");
    return kExitUsage;
  }

  chosen.format = FindFormat(options.format)->format;
  chosen.csvDialect = options.csvDialect == "rfc4180" ? CsvDialect::Rfc4180 : CsvDialect::Classic;
  if (nullOption->count() > 0) chosen.nullText = options.nullText;
  chosen.header = !options.noHeader;
  if (chosen.format != OutputFormat::Csv) {
    for (const CLI::Option* csvOnly :
         {dialectOption, quoteAllFlag, nullOption, noHeaderFlag, bomFlag, encodingOption}) {
      if (csvOnly->count() == 0) continue;
      std::fprintf(stderr, "morlin-export: %s: only for --format csv\n",
                   csvOnly->get_name().c_str());
      return kExitUsage;
    }
  }
  const ExportOptions defaults = DefaultOptions(chosen.format);
  chosen.dateFormat = dateOption->count() > 0 ? options.dateFormat
                                              : DefaultDateFormat(chosen.format, chosen.csvDialect);
  chosen.stringDelimiter =
      stringOption->count() > 0 ? options.stringDelimiter : defaults.stringDelimiter;
  chosen.showSelectInHeader = !options.noSelectInHeader;
  chosen.target = FindTarget(options.target);
  if (std::string problem = CsvOptionsProblem(chosen); !problem.empty()) {
    std::fprintf(stderr, "morlin-export: %s\n", problem.c_str());
    return kExitUsage;
  }
  ExportJob job = MakeExportJob(chosen);
  if (!options.saveJob.empty()) {
    JobFile saved{options.user,      options.host,    options.schema, options.tables,
                  options.allTables, options.queries, chosen};
    std::string error;
    const std::string text = JobFileText(saved, error);
    std::ofstream out(options.saveJob, std::ios::binary | std::ios::trunc);
    if (text.empty() || !(out << text) || !out.flush()) {
      std::fprintf(stderr, "morlin-export: --save-job: cannot write '%s': %s\n",
                   options.saveJob.c_str(), text.empty() ? error.c_str() : std::strerror(errno));
      return kExitUsage;
    }
  }

  oci::RegisterBuiltinDrivers();
  std::string password;
  // A plain SQLite file has no password: its permissions are its access control.
  if (oci::LogonTakesPassword(options.host)) {
    if (int status = GetPassword(options, password); status != 0) return status;
  }

  bool terminal = ::isatty(STDERR_FILENO) != 0;
  ProgressLine progress(terminal && !options.quiet);
  DbSetMessageFunction([&progress](const std::string& text) {
    progress.Clear();
    // Oracle's texts end with their own line feed; one line end is enough.
    std::size_t end = text.find_last_not_of('\n');
    std::fprintf(stderr, "%.*s\n", static_cast<int>(end == std::string::npos ? 0 : end + 1),
                 text.c_str());
    std::fflush(stderr);
  });
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) std::signal(signalNumber, OnTerminatingSignal);
  bool loggedOn = DbLogon(options.user.c_str(), password.c_str(), options.host.c_str());
  Wipe(password);
  if (!loggedOn) return kExitFailure;

  oci::NameFolding folding =
      DbFoldsToLowerCase() ? oci::NameFolding::Lower : oci::NameFolding::Upper;
  std::string schema =
      FoldTypedName(options.schema.empty() ? options.user : options.schema, folding);
  std::vector<std::string> tables;
  if (options.allTables) {
    if (!ListTables(schema, tables)) {
      DbLogoff();
      return kExitFailure;
    }
    // An empty list is a success only for a schema that is there to be empty.
    if (tables.empty() && !SchemaVisible(schema, FoldTypedName(options.user, folding))) {
      bool reported = run.failed();
      DbLogoff();
      if (!reported) {
        std::fprintf(stderr, "morlin-export: schema %s does not exist or is not visible\n",
                     Printable(schema).c_str());
      }
      return kExitFailure;
    }
  } else {
    for (const std::string& table : options.tables) tables.push_back(FoldTypedName(table, folding));
  }
  for (const std::string& table : tables) job.tableNames.push_back(JoinTableName(schema, table));
  for (const std::string& query : options.queries) {
    std::size_t equals = query.find('=');
    job.queries.push_back(
        {FoldTypedName(query.substr(0, equals), folding), query.substr(equals + 1)});
  }

  job.rowProgress = &progress;
  struct Done {
    std::string table;
    TableResult result;
    double seconds;
  };
  std::vector<Done> done;
  TableEvents events;
  events.starting = [&](std::int32_t index) {
    progress.StartTable(index + 1, job.tableCount(), Printable(job.tableName));
  };
  events.done = [&](std::int32_t, const TableResult& result) {
    done.push_back({job.tableName, result, result.seconds});
  };
  events.note = [&](const std::string& text) {
    progress.Clear();
    std::fprintf(stderr, "morlin-export: %s\n", text.c_str());
  };
  const ExportRun exported = ExportTables(job, nullptr, events);
  progress.Clear();
  DbLogoff();

  if (!options.quiet) {
    for (const Done& table : done) {
      if (table.result.ok) {
        std::string files = Printable(table.result.path);
        if (table.result.files.size() > 1) {
          files += " and " + std::to_string(table.result.files.size() - 1) + " more part(s)";
        }
        std::printf("%-30s %10lld rows %12llu bytes %8.2f s  %s\n", Printable(table.table).c_str(),
                    static_cast<long long>(table.result.rows),
                    static_cast<unsigned long long>(table.result.bytes), table.seconds,
                    files.c_str());
      } else {
        std::printf("%-30s FAILED, not written: %s\n", Printable(table.table).c_str(),
                    Printable(table.result.path).c_str());
      }
    }
    if (done.empty()) std::printf("No tables in schema %s\n", Printable(schema).c_str());
    std::printf("%zu table(s) exported, %d failed\n", done.size() - exported.failed,
                static_cast<int>(exported.failed));
  }
  return run.failed() ? kExitFailure : 0;
}
