#include "export/names.h"

#include "export/formats.h"
#include "export/names_keywords.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::string DoubleQuoted(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// A part of a joined table name that JoinTableName had to quote.
bool NeedsJoinQuotes(std::string_view part) {
  return part.find('.') != std::string_view::npos || (!part.empty() && part.front() == '"');
}

// The double-quoted name that starts text, inner quotes undoubled; false when text does not
// start with one. end is where the name's closing quote leaves off.
bool ReadQuoted(std::string_view text, std::size_t& end, std::string& name) {
  if (text.empty() || text.front() != '"') return false;
  name.clear();
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '"') {
      name += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '"') {
      name += '"';
      ++i;
      continue;
    }
    end = i + 1;
    return true;
  }
  return false;
}

// The table part: quoted when JoinTableName quoted it, else as it is.
std::string TablePart(std::string_view text) {
  std::string name;
  std::size_t end = 0;
  if (ReadQuoted(text, end, name) && end == text.size()) return name;
  return std::string(text);
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

bool IsPlainName(std::string_view name, const NameRules& rules) {
  // MariaDB and MySQL take any name in backquotes as it stands, and their reserved words grow
  // with each release: every name is quoted, as mysqldump quotes them.
  if (rules.dialect == oci::SqlDialect::MySql) return false;
  if (name.empty() || !IsAsciiLetter(name[0])) return false;
  for (char c : name) {
    if (IsAsciiLetter(c)) {
      bool upper = c >= 'A' && c <= 'Z';
      if (upper != (rules.folding == oci::NameFolding::Upper)) return false;
      continue;
    }
    if (!IsAsciiDigit(c) && c != '_') return false;
  }
  return !IsKeyword(name, rules.dialect);
}

std::string QuoteName(std::string_view name, const NameRules& rules) {
  if (IsPlainName(name, rules)) return std::string(name);
  return DoubleQuoted(name);
}

std::string JoinTableName(std::string_view schema, std::string_view table) {
  std::string joined = NeedsJoinQuotes(schema) ? DoubleQuoted(schema) : std::string(schema);
  joined += '.';
  joined += NeedsJoinQuotes(table) ? DoubleQuoted(table) : std::string(table);
  return joined;
}

TableNameParts SplitTableName(std::string_view tableName) {
  TableNameParts parts;
  std::string schema;
  std::size_t end = 0;
  if (ReadQuoted(tableName, end, schema)) {
    if (end == tableName.size()) {
      parts.table = std::move(schema);
      return parts;
    }
    if (tableName[end] == '.') {
      parts.schema = std::move(schema);
      parts.table = TablePart(tableName.substr(end + 1));
      return parts;
    }
  }
  // Bare up to the first ".": a table part may hold more of them, as it always could.
  std::size_t dot = tableName.find('.');
  if (dot == std::string_view::npos) {
    parts.table = std::string(tableName);
    return parts;
  }
  parts.schema = std::string(tableName.substr(0, dot));
  parts.table = TablePart(tableName.substr(dot + 1));
  return parts;
}

std::string QuoteTableName(std::string_view tableName, const NameRules& rules) {
  TableNameParts parts = SplitTableName(tableName);
  std::string quoted = QuoteName(parts.table, rules);
  if (parts.schema.empty()) return quoted;
  return QuoteName(parts.schema, rules) + "." + quoted;
}

std::string QuoteLiteralText(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size());
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted;
}

std::string SafeFileName(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    auto byte = static_cast<unsigned char>(c);
    bool control = byte < 32 || byte == 127;
    bool reserved = std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    if (control || reserved) c = '_';
  }
  return safe;
}

namespace {

std::string FormatExtension(const ExportJob& job) {
  const FormatEntry* format = FindFormat(job.format());
  return format ? format->extension : std::string();
}

}  // namespace

std::string TableFileName(const ExportJob& job) {
  return SafeFileName(SplitTableName(job.tableName).table) + FormatExtension(job);
}

std::string ClaimTableFileName(ExportJob& job) {
  const std::string extension = FormatExtension(job);
  const std::string stem = SafeFileName(SplitTableName(job.tableName).table);
  std::string fileName = stem + extension;
  for (int suffix = 2;; ++suffix) {
    auto [owner, added] = job.fileNameOwners.try_emplace(AsciiLower(fileName), job.tableName);
    // The same table exported again writes its own file again.
    if (added || owner->second == job.tableName) return fileName;
    fileName = stem + "_" + std::to_string(suffix) + extension;
  }
}
