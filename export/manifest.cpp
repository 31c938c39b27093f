/*
 * Builds a run's manifest as JSON by plain string concatenation and saves it through OutputFile.
 * ManifestOptions turns the options into pairs of a name and a ready-made JSON value. ManifestText
 * reads such pairs from job.manifestOptions, so they must be in the job before it is called, and
 * it takes the file entries from run.tables, so the results must be in run by then. Text values
 * pass through JsonString, which keeps the document valid whatever bytes they hold.
 */
#include "export/manifest.h"

#include "db/db.h"
#include "export/export_options.h"
#include "export/formats.h"
#include "export/output_file.h"
#include "export/table_export.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence at text[i], 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  // i must lie inside text, since the lead byte is read before any length check. The cast keeps
  // bytes from 0x80 up from turning negative where char is signed.
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  unsigned char lead = byte(i);
  // 0xC0 and 0xC1 get 0 because they could only begin overlong two-byte forms, and 0x80 to 0xBF
  // because they only continue a character.
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  // Must come before the loop, which reads length - 1 bytes further: a lead 0xE2 at index 4 of a
  // 5-byte text needs 7 bytes and gives 0.
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  if (lead == 0xE0 && byte(i + 1) < 0xA0) return 0;
  if (lead == 0xED && byte(i + 1) > 0x9F) return 0;
  if (lead == 0xF0 && byte(i + 1) < 0x90) return 0;
  if (lead == 0xF4 && byte(i + 1) > 0x8F) return 0;
  return length;
}

std::string Number(std::uint64_t value) { return std::to_string(value); }

std::string Bool(bool value) { return value ? "true" : "false"; }

const char* CompressionName(Compression compression) {
  switch (compression) {
    case Compression::Gzip:
      return "gzip";
    case Compression::Zstd:
      return "zstd";
    case Compression::None:
      break;
  }
  return "none";
}

// Keeps only what follows the last slash, so "/out/EMP.SQL" gives "EMP.SQL" and the manifest does
// not depend on where the folder lies.
std::string FileName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      json += escape;
      ++i;
      continue;
    }
    std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      json += "\xEF\xBF\xBD";
      // Moves on by one byte only, so that a good character right after a bad byte is kept. A
      // cut-off sequence E2 82 at the end thus becomes two replacement characters.
      ++i;
      continue;
    }
    json.append(text.substr(i, length));
    i += length;
  }
  json += '"';
  return json;
}

std::vector<std::pair<std::string, std::string>> ManifestOptions(const ExportOptions& options) {
  const FormatEntry* format = FindFormat(options.format);
  std::string queries = "[";
  for (const NamedQuery& query : options.queries) {
    // A size of 1 means only the bracket is there, so the first query gets no comma before it.
    if (queries.size() > 1) queries += ", ";
    queries += "{\"name\": " + JsonString(query.name) + ", \"sql\": " + JsonString(query.sql) + "}";
  }
  queries += "]";
  // Each second member goes into the manifest unescaped, so it must already be JSON: text quoted,
  // numbers and booleans bare. An unset nullText becomes a bare null, which keeps it distinct from
  // an empty text, written as "".
  return {
      {"format", JsonString(format ? format->name : std::string())},
      {"fieldDelimiter", JsonString(options.fieldDelimiter)},
      {"stringDelimiter", JsonString(options.stringDelimiter)},
      {"dateFormat", JsonString(options.dateFormat)},
      {"deleteFirst", Bool(options.deleteFirst)},
      {"addCommit", Bool(options.addCommit)},
      {"where", JsonString(options.whereClause)},
      {"orderBy", JsonString(options.orderByClause)},
      {"showSelectInHeader", Bool(options.showSelectInHeader)},
      {"compression", JsonString(CompressionName(options.compression))},
      {"fileNamePattern", JsonString(options.fileNamePattern)},
      {"splitRows", Number(static_cast<std::uint64_t>(options.splitRows))},
      {"splitBytes", Number(options.splitBytes)},
      {"queries", queries},
      {"verify", Bool(options.verify)},
      {"target", JsonString(options.target ? TargetName(*options.target) : std::string())},
      {"rowsPerInsert", Number(static_cast<std::uint64_t>(options.rowsPerInsert))},
      {"commitEvery", Number(static_cast<std::uint64_t>(options.commitEvery))},
      {"csvDialect", JsonString(options.csvDialect == CsvDialect::Rfc4180 ? "rfc4180" : "classic")},
      {"quoteAll", Bool(options.quoteAll)},
      {"nullText", options.nullText ? JsonString(*options.nullText) : std::string("null")},
      {"header", Bool(options.header)},
      {"bom", Bool(options.bom)},
      {"encoding", JsonString(options.encoding)},
  };
}

std::string ManifestText(const ExportJob& job, const ExportRun& run, std::time_t started) {
  char startedText[32];
  // The Z in the format below stands for UTC, hence gmtime_r and not local time.
  std::tm utc{};
  gmtime_r(&started, &utc);
  std::strftime(startedText, sizeof startedText, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string text = "{\n  \"started\": " + JsonString(startedText) + ",\n  \"options\": {";
  for (std::size_t i = 0; i < job.manifestOptions.size(); ++i) {
    text += i == 0 ? "\n" : ",\n";
    text +=
        "    " + JsonString(job.manifestOptions[i].first) + ": " + job.manifestOptions[i].second;
  }
  text += "\n  },\n  \"files\": [";
  // One flag for all tables: the comma depends on whether any file has been listed yet, not on the
  // position in either loop, since a table may be skipped or have no files.
  bool first = true;
  for (const TableResult& table : run.tables) {
    // A table that failed is left out whole, even if it has entries in files.
    if (!table.ok) continue;
    for (const FileResult& file : table.files) {
      text += first ? "\n" : ",\n";
      first = false;
      text += "    {\"file\": " + JsonString(FileName(file.path)) +
              ", \"table\": " + JsonString(table.table) + ", \"part\": " + Number(file.part) +
              ", \"rows\": " + Number(static_cast<std::uint64_t>(file.rows)) +
              ", \"bytes\": " + Number(file.bytes) + ", \"sha256\": " + JsonString(file.sha256) +
              "}";
    }
  }
  // With no file listed the array closes at once as "[]".
  text += first ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

bool WriteManifest(const ExportJob& job, const ExportRun& run, std::time_t started) {
  OutputFile file;
  if (!file.Open(job.outputFolder, "MANIFEST.json")) {
    DbShowMessage(file.failure());
    return false;
  }
  file.out().Write(ManifestText(job, run, started));
  // True is returned only after Commit succeeds; a failure here is shown to the user just as one
  // from Open is.
  if (!file.Commit()) {
    DbShowMessage(file.failure());
    return false;
  }
  return true;
}
