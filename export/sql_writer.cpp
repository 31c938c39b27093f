#include "export/sql_writer.h"

#include "export/names.h"
#include "oci/date_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

const char* const SqlBannerLines[6] = {
    "Morlin - Tessary Version 1.0.0",
    "Copyright (c) Quendal. All rights reserved.",
    "Generated file: review before running it against a database.",
    "",
    "",
    "",
};

namespace {

// Every line of the file ends in CR LF, as the scripts and files always have.
constexpr std::string_view kLineEnd = "\r\n";

void Text(std::string_view text, OutputBuffer& out) { WriteLines(out, text, kLineEnd); }

struct PlainTable {
  bool plain[256] = {};
  constexpr explicit PlainTable(bool beyondAscii) {
    plain[' '] = plain['!'] = plain['#'] = plain['*'] = true;
    for (int c = ','; c <= 'z'; ++c) plain[c] = true;
    for (int c = 128; c < 256; ++c) plain[c] = beyondAscii;
  }
};
constexpr PlainTable kPlain(false);
// A script written for Oracle keeps text beyond ASCII as it stands in the script's encoding:
// a UTF-8 database reads one CHR(n) per byte of a character as invalid characters.
constexpr PlainTable kPlainBeyondAscii(true);

// Rows of one INSERT ALL at most, so that all its INTO clauses hold no more than the 1000
// columns Oracle's statements take.
constexpr std::int64_t kOracleInsertAllColumns = 1000;

// "CHR(n)" for every byte, made once: the hot path copies them.
struct ChrTable {
  char text[256][9] = {};
  unsigned char length[256] = {};
  ChrTable() {
    for (int c = 0; c < 256; ++c) {
      length[c] = static_cast<unsigned char>(std::snprintf(text[c], sizeof(text[c]), "CHR(%d)", c));
    }
  }
};
const ChrTable kChr;

// What stands for each byte inside a PostgreSQL escape-string literal; length 0: the byte
// itself. Every control byte is escaped, so an INSERT stays on one line.
struct PgEscapeTable {
  char text[256][5] = {};
  unsigned char length[256] = {};
  PgEscapeTable() {
    const char* digits = "0123456789ABCDEF";
    for (int c = 0; c < 256; ++c) {
      if (c >= 32 && c != 127) continue;
      const char hex[] = {'\\', 'x', digits[c >> 4], digits[c & 15], '\0'};
      Set(static_cast<unsigned char>(c), hex);
    }
    Set('\\', "\\\\");
    Set('\'', "\\'");
    Set('\n', "\\n");
    Set('\r', "\\r");
    Set('\t', "\\t");
  }
  void Set(unsigned char c, const char* escape) {
    length[c] = static_cast<unsigned char>(std::strlen(escape));
    std::memcpy(text[c], escape, length[c]);
  }
};
const PgEscapeTable kPgEscape;

// A NUMBER's text goes out bare only when it cannot be anything but a number literal; any
// other text a driver hands back is written as a string, so no value can add SQL.
bool IsNumberText(const char* text, std::size_t length) {
  auto digits = [&](std::size_t& i) {
    std::size_t start = i;
    while (i < length && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  std::size_t i = 0;
  if (i < length && text[i] == '-') ++i;
  std::size_t whole = digits(i);
  std::size_t fraction = 0;
  if (i < length && text[i] == '.') {
    ++i;
    fraction = digits(i);
  }
  if (whole + fraction == 0) return false;
  if (i < length && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits(i) == 0) return false;
  }
  return i == length;
}

bool IsHexText(const char* text, std::size_t length) {
  if (length % 2 != 0) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

bool IsEndlessDate(const char* text, std::size_t length) {
  std::string_view date(text, length);
  return date == "infinity" || date == "-infinity";
}

// Text inside the header comment: a "*/" in a name or clause would end the comment early and
// turn the rest of the line into statements, and a "/*" would open a nested comment where
// PostgreSQL nests them, so that the script's statements end up inside it. A blank goes
// between the two bytes of either pair.
void WriteCommentText(std::string_view text, OutputBuffer& out) {
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    bool opens = text[i] == '/' && text[i + 1] == '*';
    bool closes = text[i] == '*' && text[i + 1] == '/';
    if (!opens && !closes) continue;
    Text(text.substr(start, i + 1 - start), out);
    out.Put(' ');
    start = i + 1;
  }
  Text(text.substr(start), out);
}

// Text between the apostrophes of a literal: each apostrophe doubled, the rest in runs.
void WriteLiteral(const char* text, std::size_t length, OutputBuffer& out) {
  const char* end = text + length;
  const char* run = text;
  const auto* quote = static_cast<const char*>(std::memchr(text, '\'', length));
  while (quote != nullptr) {
    Text(std::string_view(run, quote + 1 - run), out);
    run = quote;  // the apostrophe starts the next run as well, so it goes out twice
    quote = static_cast<const char*>(std::memchr(quote + 1, '\'', end - quote - 1));
  }
  Text(std::string_view(run, end - run), out);
}

// MariaDB's and MySQL's names: every name in backquotes, which also keeps its case and any
// reserved word apart, from the statements' double-quoted or bare form.
std::string MySqlName(std::string_view quoted) {
  std::string out;
  std::size_t i = 0;
  while (i <= quoted.size()) {
    std::string name;
    if (i < quoted.size() && quoted[i] == '"') {
      for (++i; i < quoted.size(); ++i) {
        if (quoted[i] == '"') {
          if (i + 1 < quoted.size() && quoted[i + 1] == '"') {
            name += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        name += quoted[i];
      }
    } else {
      while (i < quoted.size() && quoted[i] != '.') name += quoted[i++];
    }
    out += '`';
    for (char c : name) {
      if (c == '`') out += '`';
      out += c;
    }
    out += '`';
    if (i >= quoted.size() || quoted[i] != '.') break;
    out += '.';
    ++i;
  }
  return out;
}

std::string ScriptName(std::string_view quoted, oci::SqlDialect dialect) {
  return dialect == oci::SqlDialect::MySql ? MySqlName(quoted) : std::string(quoted);
}

// What stands for each byte inside a MariaDB or MySQL string; length 0: the byte itself. A
// backslash escapes, so it is doubled; the bytes that would break the line or end the
// statement are written as escapes.
struct MySqlEscapeTable {
  char text[256][3] = {};
  unsigned char length[256] = {};
  MySqlEscapeTable() {
    Set('\0', "\\0");
    Set('\'', "\\'");
    Set('\\', "\\\\");
    Set('\n', "\\n");
    Set('\r', "\\r");
    Set('\x1a', "\\Z");
  }
  void Set(unsigned char c, const char* escape) {
    length[c] = static_cast<unsigned char>(std::strlen(escape));
    std::memcpy(text[c], escape, length[c]);
  }
};
const MySqlEscapeTable kMySqlEscape;

void WriteMySqlString(const char* text, std::size_t length, OutputBuffer& out) {
  out.Put('\'');
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  auto next = [&](std::size_t at) {
    return NextByteOf(
        bytes, at, length,
        [](std::uint64_t word) {
          return WordHasByteBelow(word, 32) || WordHasByte(word, '\'') || WordHasByte(word, '\\');
        },
        [](unsigned char byte) { return kMySqlEscape.length[byte] != 0; });
  };
  std::size_t run = 0;
  for (std::size_t i = next(0); i < length; i = next(i + 1)) {
    out.Write(text + run, i - run);
    out.Write(kMySqlEscape.text[bytes[i]], kMySqlEscape.length[bytes[i]]);
    run = i + 1;
  }
  out.Write(text + run, length - run);
  out.Put('\'');
}

// Standard SQL and SQLite: apostrophes doubled, every other byte as it is, line feeds too,
// which the string keeps.
void WriteStandardString(const char* text, std::size_t length, OutputBuffer& out) {
  out.Put('\'');
  std::size_t run = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != '\'') continue;
    out.Write(text + run, i + 1 - run);
    run = i;  // the apostrophe starts the next run as well, so it goes out twice
  }
  out.Write(text + run, length - run);
  out.Put('\'');
}

// SQLite's: as Standard SQL's, but the sqlite3 shell drops a CR that ends a line it reads, even
// inside a string: a value holding one goes out as the bytes of a blob literal read as text,
// which stays one term however many there are.
void WriteSqliteString(const char* text, std::size_t length, OutputBuffer& out) {
  if (std::memchr(text, '\r', length) == nullptr) {
    WriteStandardString(text, length, out);
    return;
  }
  static const char kDigits[] = "0123456789ABCDEF";
  out.Write("CAST(X'", 7);
  for (std::size_t i = 0; i < length; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    out.Put(kDigits[byte >> 4]);
    out.Put(kDigits[byte & 15]);
  }
  out.Write("' AS TEXT)", 10);
}

// Distinct dates kept for a table's script; more start the count again, so memory stays flat.
constexpr std::size_t kDateLiteralsKept = 20000;

// A date read with the job's format, as the timestamp literal of the dialects without
// TO_DATE; the text as a string when it does not read back.
std::string DateLiteral(const ExportJob& job, std::string_view text) {
  oci::OracleDate date;
  std::string_view shown = text;
  std::string stored;
  std::string literal;
  if (oci::ParseDate(text, job.dateFormat, oci::OracleDate{}, date).ok() && date.year >= 1) {
    stored = oci::StorageText(date);
    shown = stored;
    // PostgreSQL takes a timestamp into a date column too, where a bare string must match
    // its DateStyle.
    if (job.sqlDialect == oci::SqlDialect::Standard ||
        job.sqlDialect == oci::SqlDialect::PostgreSql) {
      literal = "TIMESTAMP ";
    }
  }
  // Standard SQL's string: apostrophes doubled.
  literal += '\'';
  for (char c : shown) {
    literal += c;
    if (c == '\'') literal += c;
  }
  literal += '\'';
  return literal;
}

void WriteDateLiteral(const ExportJob& job, const char* text, std::size_t length, OutputBuffer& out,
                      DateLiterals* dates) {
  std::string_view value(text, length);
  if (dates == nullptr) {
    out.Write(DateLiteral(job, value));
    return;
  }
  auto found = dates->find(std::string(value));
  if (found == dates->end()) {
    if (dates->size() >= kDateLiteralsKept) dates->clear();
    found = dates->emplace(std::string(value), DateLiteral(job, value)).first;
  }
  out.Write(found->second);
}

}  // namespace

bool IsPlainSqlChar(unsigned char c) { return kPlain.plain[c]; }

namespace {

void WriteChrString(const PlainTable& plainBytes, const char* text, std::size_t length,
                    OutputBuffer& out) {
  if (length == 0) {
    out.Write("NULL", 4);
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  bool lastWasChr = false;
  std::size_t i = 0;
  while (i < length) {
    if (plainBytes.plain[bytes[i]]) {
      // A run of plain bytes goes out in one copy.
      std::size_t end = i + 1;
      while (end < length && plainBytes.plain[bytes[end]]) ++end;
      if (i == 0) {
        out.Put('\'');
      } else if (lastWasChr) {
        out.Write("||'", 3);
      }
      out.Write(text + i, end - i);
      lastWasChr = false;
      i = end;
      continue;
    }
    if (i > 0) {
      if (lastWasChr) {
        out.Write("||", 2);
      } else {
        out.Write("'||", 3);
      }
    }
    out.Write(kChr.text[bytes[i]], kChr.length[bytes[i]]);
    lastWasChr = true;
    ++i;
  }
  if (!lastWasChr) out.Put('\'');
}

}  // namespace

void WriteSqlString(const char* text, std::size_t length, OutputBuffer& out) {
  WriteChrString(kPlain, text, length, out);
}

void WriteOracleTargetString(const char* text, std::size_t length, OutputBuffer& out) {
  WriteChrString(kPlainBeyondAscii, text, length, out);
}

void WritePgString(const char* text, std::size_t length, OutputBuffer& out) {
  out.Write("E'", 2);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t run = 0;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char escapeLength = kPgEscape.length[bytes[i]];
    if (escapeLength == 0) continue;
    out.Write(text + run, i - run);
    out.Write(kPgEscape.text[bytes[i]], escapeLength);
    run = i + 1;
  }
  out.Write(text + run, length - run);
  out.Put('\'');
}

char* FormatTimestamp(char* buffer) {
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  char* end = nullptr;
  long long fixed = epoch != nullptr ? std::strtoll(epoch, &end, 10) : 0;
  if (epoch != nullptr && *epoch != '\0' && end != nullptr && *end == '\0') {
    auto instant = static_cast<std::time_t>(fixed);
    gmtime_r(&instant, &parts);
  } else {
    localtime_r(&now, &parts);
  }
  char text[64];
  std::snprintf(text, sizeof(text), "%s %s %02d %02d:%02d:%02d %04d", kDays[parts.tm_wday % 7],
                kMonths[parts.tm_mon % 12], parts.tm_mday, parts.tm_hour, parts.tm_min,
                parts.tm_sec, parts.tm_year + 1900);
  std::memcpy(buffer, text, 24);
  buffer[24] = '\0';
  return buffer;
}

void WriteSqlHeader(const ExportJob& job, std::string_view quotedTable, std::string_view select,
                    OutputBuffer& out) {
  Text("/*\n", out);
  for (const char* line : SqlBannerLines) {
    Text(" * ", out);
    Text(line, out);
    Text("\n", out);
  }
  Text(" * Export of table:  '", out);
  WriteCommentText(quotedTable, out);
  Text("'\n", out);
  Text(" * Number of rows:   '" + std::to_string(job.rowCount) + "'\n", out);
  char timestamp[32];
  Text(" * Export timestamp: '" + std::string(FormatTimestamp(timestamp)) + "'\n", out);
  Text(" * Options:          '", out);
  if (job.deleteFirst) Text("[Delete]", out);
  if (job.addCommit) Text("[Commit]", out);
  Text("'\n", out);
  if (job.showSelectInHeader) {
    Text(" * SQL Select CMD:   '", out);
    WriteCommentText(select, out);
    Text("'\n", out);
  }
  Text(" *\n */\n\n", out);
  out.Flush();
}

void WriteDeleteBlock(const ExportJob& job, std::string_view quotedTable, OutputBuffer& out) {
  Text("/* Delete table */\n", out);
  // PostgreSQL wants the FROM that Oracle leaves out.
  Text(job.sqlDialect == oci::SqlDialect::Oracle ? "DELETE " : "DELETE FROM ", out);
  // A quoted name keeps its bytes: a line feed in it made CR LF would name another table.
  out.Write(ScriptName(quotedTable, job.sqlDialect));
  Text(";\n\n", out);
}

void WriteInsertComment(OutputBuffer& out) { Text("/* Insert into table */\n", out); }

void WriteCommitBlock(OutputBuffer& out) { Text("\n/* Commit changes */\nCOMMIT;\n", out); }

std::string BuildInsertHead(std::string_view quotedTable, const ColumnInfo* columns, int count,
                            const NameRules& rules) {
  return BuildScriptInsertHead(quotedTable, columns, count, rules, rules);
}

std::string BuildScriptInsertHead(std::string_view scriptTable, const ColumnInfo* columns,
                                  int count, const NameRules& source, const NameRules& script) {
  std::string head = "INSERT INTO ";
  head += ScriptName(scriptTable, script.dialect);
  head += " (";
  for (int i = 0; i < count; ++i) {
    if (i > 0) head += ',';
    std::string name = RefoldName(columns[i].name, source.folding, script.folding);
    head += ScriptName(QuoteName(name, script), script.dialect);
  }
  // Written at every row as it is: a line feed in a quoted name stays one.
  head += ") VALUES (";
  return head;
}

namespace {

using StringWriter = void (*)(const char* text, std::size_t length, OutputBuffer& out);

StringWriter StringWriterFor(const ExportJob& job) {
  switch (job.sqlDialect) {
    case oci::SqlDialect::Oracle:
      return job.target ? WriteOracleTargetString : WriteSqlString;
    case oci::SqlDialect::PostgreSql:
      return WritePgString;
    case oci::SqlDialect::MySql:
      return WriteMySqlString;
    case oci::SqlDialect::Sqlite:
      return WriteSqliteString;
    case oci::SqlDialect::Standard:
      break;
  }
  return WriteStandardString;
}

// The values of the fetched row, between the parentheses of its VALUES.
void WriteValues(const ExportJob& job, StringWriter writeString, const ColumnInfo* columns,
                 int count, OutputBuffer& out, DateLiterals* dates) {
  // PostgreSQL's TO_DATE drops the time of day, which the dates of other sources have.
  const bool toDate = job.sqlDialect == oci::SqlDialect::Oracle ||
                      (job.sqlDialect == oci::SqlDialect::PostgreSql && !job.target);
  const bool toRowid = job.sqlDialect == oci::SqlDialect::Oracle;
  for (int i = 0; i < count; ++i) {
    const ColumnInfo& column = columns[i];
    if (i > 0) out.Put(',');
    if (column.indicator < 0) {
      out.Write("NULL", 4);
      continue;
    }
    std::string_view value = column.value();
    const char* text = value.data();
    std::size_t length = value.size();
    switch (column.writtenType()) {
      case oci::kTypeNumber:
        if (IsNumberText(text, length)) {
          out.Write(text, length);
        } else {
          writeString(text, length, out);
        }
        break;
      case 11:
        if (!toRowid) {
          writeString(text, length, out);
          break;
        }
        out.Write("CHARTOROWID('", 13);
        WriteLiteral(text, length, out);
        out.Write("')", 2);
        break;
      case 12:
        // PostgreSQL's endless dates have no text in any model; the column reads them bare
        if (job.sqlDialect == oci::SqlDialect::PostgreSql && IsEndlessDate(text, length)) {
          writeString(text, length, out);
          break;
        }
        if (!toDate) {
          WriteDateLiteral(job, text, length, out, dates);
          break;
        }
        out.Write("TO_DATE('", 9);
        WriteLiteral(text, length, out);
        out.Write("','", 3);
        WriteLiteral(job.dateFormat.data(), job.dateFormat.size(), out);
        out.Write("')", 2);
        break;
      case oci::kTypeBlob:
        // SQLite takes a blob literal, so that the value comes back a blob and not its text.
        if (job.sqlDialect == oci::SqlDialect::Sqlite && IsHexText(text, length)) {
          out.Write("X'", 2);
          out.Write(text, length);
          out.Put('\'');
          break;
        }
        writeString(text, length, out);
        break;
      default:
        // VARCHAR2, LONG, CHAR (blanks kept), and every other type in its text form.
        writeString(text, length, out);
        break;
    }
  }
}

// At least the bytes that WriteValues writes for the row: each byte of a value may take
// "||CHR(255)" in Oracle's strings, four in PostgreSQL's, two elsewhere.
std::uint64_t ValuesBytesBound(const ExportJob& job, const ColumnInfo* columns, int count) {
  std::uint64_t perByte = 2;
  if (job.sqlDialect == oci::SqlDialect::Oracle) perByte = 10;
  if (job.sqlDialect == oci::SqlDialect::PostgreSql) perByte = 4;
  // Quotes, separators, TO_DATE or CHARTOROWID and the date model around each value.
  const std::uint64_t perValue = 32 + 2 * job.dateFormat.size();
  std::uint64_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    if (columns[i].indicator < 0) {
      bytes += 5;
      continue;
    }
    bytes += perValue + perByte * columns[i].value().size();
  }
  return bytes;
}

// Where a client runs each statement in a transaction of its own unless told otherwise.
bool CommitsEachStatement(oci::SqlDialect dialect) {
  return dialect == oci::SqlDialect::PostgreSql || dialect == oci::SqlDialect::MySql ||
         dialect == oci::SqlDialect::Sqlite;
}

}  // namespace

void WriteInsert(const ExportJob& job, std::string_view insertHead, const ColumnInfo* columns,
                 int count, OutputBuffer& out, DateLiterals* dates) {
  out.Write(insertHead);
  WriteValues(job, StringWriterFor(job), columns, count, out, dates);
  out.Write(");", 2);
  out.Write(kLineEnd);
}

NameRules TargetNameRules(oci::SqlDialect target, const NameRules& source) {
  NameRules rules;
  rules.dialect = target;
  switch (target) {
    case oci::SqlDialect::Oracle:
    case oci::SqlDialect::Standard:
      rules.folding = oci::NameFolding::Upper;
      break;
    case oci::SqlDialect::PostgreSql:
      rules.folding = oci::NameFolding::Lower;
      break;
    case oci::SqlDialect::MySql:
    case oci::SqlDialect::Sqlite:
      // No folding: SQLite matches bare names without regard to case, MariaDB keeps the case
      // a DDL gave them (in backquotes here); the source's case is as good as any.
      rules.folding = source.folding;
      break;
  }
  return rules;
}

void SqlTableWriter::Begin(const TableHead& head, OutputBuffer& out) {
  job = &head.job;
  scriptRules = head.rules;
  scriptTable = std::string(head.quotedTable);
  if (job->target) {
    // The script loads into whichever schema its client is in: the source's schema is of no
    // use there, and most often does not exist.
    scriptRules = TargetNameRules(*job->target, head.rules);
    std::string table = SplitTableName(job->tableName).table;
    scriptTable =
        QuoteName(RefoldName(table, head.rules.folding, scriptRules.folding), scriptRules);
  }
  writeString = StringWriterFor(*job);
  rowsPerInsert = job->rowsPerInsert > 1 ? job->rowsPerInsert : 1;
  if (job->sqlDialect == oci::SqlDialect::Oracle && rowsPerInsert > 1) {
    std::int64_t fit = kOracleInsertAllColumns / (head.count > 0 ? head.count : 1);
    rowsPerInsert = std::clamp<std::int64_t>(fit, 1, rowsPerInsert);
  }
  insertAll = job->sqlDialect == oci::SqlDialect::Oracle && job->rowsPerInsert > 1;
  // A client that commits each statement by itself (psql, mariadb, sqlite3) gets a BEGIN for
  // each COMMIT to end; SQLite refuses a COMMIT outside a transaction, so a SQLite script that
  // ends in COMMIT opens one whatever its target.
  beginsTransactions =
      CommitsEachStatement(job->sqlDialect) &&
      (job->commitEvery > 0 ||
       (job->addCommit && (job->target || job->sqlDialect == oci::SqlDialect::Sqlite)));
  rowsInStatement = 0;
  rowsSinceCommit = 0;
  dateLiterals.clear();

  WriteSqlHeader(*job, scriptTable, head.select, out);
  if (beginsTransactions) Text("BEGIN;\n", out);
  if (job->deleteFirst) WriteDeleteBlock(*job, scriptTable, out);
  WriteInsertComment(out);
  insertHead =
      BuildScriptInsertHead(scriptTable, head.columns, head.count, head.rules, scriptRules);
}

void SqlTableWriter::Row(const ColumnInfo* columns, std::int32_t count, OutputBuffer& out) {
  if (job->rowsPerInsert <= 1) {
    WriteInsert(*job, insertHead, columns, count, out, &dateLiterals);
  } else {
    std::uint64_t bound = ValuesBytesBound(*job, columns, count) + insertHead.size() + 8;
    if (rowsInStatement > 0 && (rowsInStatement >= rowsPerInsert ||
                                out.size() - statementStart + bound > kMaxStatementBytes)) {
      EndStatement(out);
    }
    if (rowsInStatement == 0) {
      statementStart = out.size();
      if (insertAll) Text("INSERT ALL\n", out);
    }
    if (insertAll) {
      out.Write(std::string_view(insertHead).substr(std::string_view("INSERT ").size()));
    } else if (rowsInStatement == 0) {
      out.Write(insertHead);
    } else {
      out.Write("),", 2);
      out.Write(kLineEnd);
      out.Put('(');
    }
    WriteValues(*job, writeString, columns, count, out, &dateLiterals);
    if (insertAll) {
      out.Put(')');
      out.Write(kLineEnd);
    }
    ++rowsInStatement;
  }
  if (job->commitEvery <= 0 || ++rowsSinceCommit < job->commitEvery) return;
  EndStatement(out);
  Text("COMMIT;\n", out);
  if (beginsTransactions) Text("BEGIN;\n", out);
  rowsSinceCommit = 0;
}

void SqlTableWriter::EndStatement(OutputBuffer& out) {
  if (rowsInStatement == 0) return;
  if (insertAll) {
    Text("SELECT 1 FROM DUAL;\n", out);
  } else {
    out.Write(");", 2);
    out.Write(kLineEnd);
  }
  rowsInStatement = 0;
}

void SqlTableWriter::End(OutputBuffer& out) {
  EndStatement(out);
  if (job->addCommit) {
    WriteCommitBlock(out);
  } else if (beginsTransactions || rowsSinceCommit > 0) {
    Text("COMMIT;\n", out);
  }
}
