#include "export/sql_writer.h"

#include "export/names.h"
#include "oci/date_format.h"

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
  constexpr PlainTable() {
    plain[' '] = plain['!'] = plain['#'] = plain['*'] = true;
    for (int c = ','; c <= 'z'; ++c) plain[c] = true;
  }
};
constexpr PlainTable kPlain;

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

// Inside a MariaDB or MySQL string a backslash escapes, so it is doubled; the bytes that would
// break the line or end the statement are written as escapes.
void WriteMySqlString(const char* text, std::size_t length, OutputBuffer& out) {
  out.Put('\'');
  std::size_t run = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char* escape = nullptr;
    switch (text[i]) {
      case '\0':
        escape = "\\0";
        break;
      case '\'':
        escape = "\\'";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\x1a':
        escape = "\\Z";
        break;
      default:
        continue;
    }
    out.Write(text + run, i - run);
    out.Write(escape, std::strlen(escape));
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

// A date read with the job's format, as the timestamp literal of the dialects without
// TO_DATE; the text as a string when it does not read back.
void WriteDateLiteral(const ExportJob& job, const char* text, std::size_t length,
                      OutputBuffer& out) {
  oci::OracleDate date;
  std::string stored;
  if (!oci::ParseDate(std::string_view(text, length), job.dateFormat, oci::OracleDate{}, date)
           .ok() ||
      date.year < 1) {
    WriteStandardString(text, length, out);
    return;
  }
  stored = oci::StorageText(date);
  if (job.sqlDialect == oci::SqlDialect::Standard) out.Write("TIMESTAMP ", 10);
  WriteStandardString(stored.data(), stored.size(), out);
}

}  // namespace

bool IsPlainSqlChar(unsigned char c) { return kPlain.plain[c]; }

void WriteSqlString(const char* text, std::size_t length, OutputBuffer& out) {
  if (length == 0) {
    out.Write("NULL", 4);
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  bool lastWasChr = false;
  std::size_t i = 0;
  while (i < length) {
    if (kPlain.plain[bytes[i]]) {
      // A run of plain bytes goes out in one copy.
      std::size_t end = i + 1;
      while (end < length && kPlain.plain[bytes[end]]) ++end;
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
  std::string head = "INSERT INTO ";
  head += ScriptName(quotedTable, rules.dialect);
  head += " (";
  for (int i = 0; i < count; ++i) {
    if (i > 0) head += ',';
    head += ScriptName(QuoteName(columns[i].name, rules), rules.dialect);
  }
  // Written at every row as it is: a line feed in a quoted name stays one.
  head += ") VALUES (";
  return head;
}

void WriteInsert(const ExportJob& job, std::string_view insertHead, const ColumnInfo* columns,
                 int count, OutputBuffer& out) {
  auto* writeString = WriteSqlString;
  switch (job.sqlDialect) {
    case oci::SqlDialect::Oracle:
      break;
    case oci::SqlDialect::PostgreSql:
      writeString = WritePgString;
      break;
    case oci::SqlDialect::MySql:
      writeString = WriteMySqlString;
      break;
    case oci::SqlDialect::Sqlite:
    case oci::SqlDialect::Standard:
      writeString = WriteStandardString;
      break;
  }
  const bool toDate =
      job.sqlDialect == oci::SqlDialect::Oracle || job.sqlDialect == oci::SqlDialect::PostgreSql;
  out.Write(insertHead);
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
    switch (column.dbType) {
      case 2:
        if (IsNumberText(text, length)) {
          out.Write(text, length);
        } else {
          writeString(text, length, out);
        }
        break;
      case 11:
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
          WriteDateLiteral(job, text, length, out);
          break;
        }
        out.Write("TO_DATE('", 9);
        WriteLiteral(text, length, out);
        out.Write("','", 3);
        WriteLiteral(job.dateFormat.data(), job.dateFormat.size(), out);
        out.Write("')", 2);
        break;
      default:
        // VARCHAR2, LONG, CHAR (blanks kept), and every other type in its text form.
        writeString(text, length, out);
        break;
    }
  }
  out.Write(");", 2);
  out.Write(kLineEnd);
}

void SqlTableWriter::Begin(const TableHead& head, OutputBuffer& out) {
  job = &head.job;
  WriteSqlHeader(*job, head.quotedTable, head.select, out);
  if (job->deleteFirst) WriteDeleteBlock(*job, head.quotedTable, out);
  WriteInsertComment(out);
  insertHead = BuildInsertHead(head.quotedTable, head.columns, head.count, head.rules);
}

void SqlTableWriter::Row(const ColumnInfo* columns, std::int32_t count, OutputBuffer& out) {
  WriteInsert(*job, insertHead, columns, count, out);
}

void SqlTableWriter::End(OutputBuffer& out) {
  if (job->addCommit) WriteCommitBlock(out);
}
