/*
 * Parses an exported script or CSV file back into rows and hashes them, so that the result can be
 * set against a hash of the rows as they were fetched. Both sides feed a ReadBackDigest:
 * AddFetchedRow turns each fetched value into the text the file should give back, while
 * ReadBackFile maps the file, decompresses it if need be and lets SqlReader or CsvReader add what
 * they parse. The two digests agree only if both sides normalize a value alike, so a change to one
 * side needs its match on the other. CanReadBack names the jobs whose output the readers
 * understand.
 */
#include "export/read_back.h"

#include "oci/codes.h"
#include "oci/date_format.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What the SQL writer turns a value into, as the script's database would store it: Oracle
// takes an empty string for NULL, and the dialects without TO_DATE get the date's storage text.
std::optional<std::string> SqlValue(const ExportJob& job, const ColumnInfo& column) {
  if (column.indicator < 0) return std::nullopt;
  std::string value(column.value());
  if (value.empty() && job.sqlDialect == oci::SqlDialect::Oracle) return std::nullopt;
  // These two dialects keep the fetched text, because ReadValue hands back the first argument of
  // TO_DATE unchanged. For the others a date is parsed with the job's format and put in storage
  // form.
  bool toDate =
      job.sqlDialect == oci::SqlDialect::Oracle || job.sqlDialect == oci::SqlDialect::PostgreSql;
  if (column.dbType == oci::kTypeDate && !toDate) {
    oci::OracleDate date;
    // A date that does not parse, or whose year is below 1, falls through and is compared as its
    // fetched text.
    if (oci::ParseDate(value, job.dateFormat, oci::OracleDate{}, date).ok() && date.year >= 1) {
      return oci::StorageText(date);
    }
  }
  return value;
}

// Decides for both sides what counts as a string: CsvValue trims such columns, and ReadRow accepts
// delimiters and undoes escapes in them alone. Numbers, rowids and dates are taken byte for byte.
bool IsCsvString(const ColumnInfo& column) {
  return column.dbType != oci::kTypeNumber && column.dbType != oci::kTypeRowid &&
         column.dbType != oci::kTypeDate;
}

// The classic CSV file writes NULL as nothing and drops a string's trailing blanks.
std::string CsvValue(const ColumnInfo& column) {
  // An empty string rather than nullopt: the file shows no difference between NULL and empty, and
  // ReadRow adds an empty value for both.
  if (column.indicator < 0) return {};
  std::string value(column.value());
  if (IsCsvString(column)) {
    // A value of nothing but blanks has no such position and becomes empty; "ab  " gives position
    // 1 and is cut to two bytes.
    std::size_t end = value.find_last_not_of(' ');
    value.resize(end == std::string::npos ? 0 : end + 1);
  }
  return value;
}

// A cursor over a script: the statements between comments, each value as its database reads it.
class SqlReader {
 public:
  // The script is viewed, not copied, so its bytes must outlive the reader.
  SqlReader(std::string_view script, oci::SqlDialect scriptDialect)
      : text(script), dialect(scriptDialect) {}

  // Goes through the script to its end, adding the rows of each INSERT to digest and passing over
  // the rest. After a false return the digest may already hold rows, or part of one, and stands
  // for nothing; failure gives the zero-based byte where the unread statement starts.
  bool Read(std::int32_t count, ReadBackDigest& digest, std::string& failure) {
    for (;;) {
      SkipBlanks();
      if (at >= text.size()) return true;
      std::size_t start = at;
      if (Keyword("INSERT")) {
        if (!ReadInsert(count, digest)) {
          failure = "the INSERT at byte " + std::to_string(start) + " cannot be read";
          return false;
        }
        continue;
      }
      // DELETE, COMMIT and whatever else a script holds besides its rows.
      if (!SkipStatement()) {
        failure = "the statement at byte " + std::to_string(start) + " has no end";
        return false;
      }
    }
  }

 private:
  void SkipBlanks() {
    for (;;) {
      // strchr also finds the terminating zero of its own list, so a zero byte in the script would
      // pass for a blank without the last test.
      while (at < text.size() && std::strchr(" \t\r\n", text[at]) != nullptr && text[at] != '\0')
        ++at;
      if (text.substr(at, 2) == "/*") {
        std::size_t end = text.find("*/", at + 2);
        at = end == std::string_view::npos ? text.size() : end + 2;
        continue;
      }
      if (text.substr(at, 2) == "--") {
        std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        continue;
      }
      return;
    }
  }

  // Moves on only when the word matches, in exact case, so that callers can try one form after
  // another from the same place. Expect does the same after blanks and comments, which stay
  // skipped even when the word is not there.
  bool Keyword(std::string_view word) {
    if (text.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
  }

  bool Expect(std::string_view word) {
    SkipBlanks();
    return Keyword(word);
  }

  // A name bare, in double quotes or in backquotes.
  bool SkipName() {
    SkipBlanks();
    if (at < text.size() && (text[at] == '"' || text[at] == '`')) {
      char quote = text[at++];
      while (at < text.size()) {
        // A doubled quote belongs to the name: "a""b" is one name, and the scan goes on after the
        // second quote of the pair.
        if (text[at++] != quote) continue;
        if (at < text.size() && text[at] == quote) {
          ++at;
          continue;
        }
        return true;
      }
      return false;
    }
    std::size_t start = at;
    while (at < text.size() && std::strchr(" \t\r\n(),;.", text[at]) == nullptr) ++at;
    // A bare name needs at least one byte, so a missing name, as in "(,", is refused.
    return at > start;
  }

  bool SkipStatement() {
    while (at < text.size()) {
      char c = text[at];
      if (c == ';') {
        ++at;
        return true;
      }
      // Quoted names and strings are stepped over whole, as a semicolon inside them does not end
      // the statement.
      if (c == '"' || c == '`') {
        if (!SkipName()) return false;
        continue;
      }
      if (c == '\'') {
        std::string ignored;
        if (!ReadQuoted(ignored, false)) return false;
        continue;
      }
      ++at;
    }
    return false;
  }

  bool ReadInsert(std::int32_t count, ReadBackDigest& digest) {
    if (!Expect("INTO") || !SkipName()) return false;
    // SkipName stops at a dot, so a name with its schema, such as "S"."T", is taken piece by
    // piece.
    while (at < text.size() && text[at] == '.') {
      ++at;
      if (!SkipName()) return false;
    }
    if (!Expect("(")) return false;
    // The column list must hold exactly count names: with fewer the comma is missing, with more
    // the closing parenthesis is. The names themselves are not compared with the table's.
    for (std::int32_t i = 0; i < count; ++i) {
      if ((i > 0 && !Expect(",")) || !SkipName()) return false;
    }
    if (!Expect(")") || !Expect("VALUES")) return false;
    // One row, or the list of rows of a multi-row INSERT.
    do {
      if (!Expect("(")) return false;
      for (std::int32_t i = 0; i < count; ++i) {
        if (i > 0 && !Expect(",")) return false;
        std::optional<std::string> value;
        if (!ReadValue(value)) return false;
        // Values go into the digest as they are read, before the row is known to be whole; a
        // failure further on leaves them there.
        digest.AddValue(value);
      }
      if (!Expect(")")) return false;
      digest.EndRow();
    } while (Expect(","));
    return Expect(";");
  }

  // '...' from at: the apostrophe doubled inside; with escapes, backslash escapes as well.
  bool ReadQuoted(std::string& value, bool escapes) {
    // Appends to value instead of replacing it, which lets ReadString join several pieces into one
    // string. With 'it''s' the first inner apostrophe sees another behind it, adds one and skips
    // both, giving it's.
    if (at >= text.size() || text[at] != '\'') return false;
    ++at;
    while (at < text.size()) {
      char c = text[at++];
      if (c == '\'') {
        if (at < text.size() && text[at] == '\'') {
          value += '\'';
          ++at;
          continue;
        }
        return true;
      }
      if (c != '\\' || !escapes) {
        value += c;
        continue;
      }
      if (at >= text.size()) return false;
      char e = text[at++];
      switch (e) {
        case 'n':
          value += '\n';
          break;
        case 'r':
          value += '\r';
          break;
        case 't':
          value += '\t';
          break;
        case '0':
          value += '\0';
          break;
        case 'Z':
          value += '\x1a';
          break;
        case 'x': {
          int byte = 0;
          // Exactly two digits, with letters in upper case: \x1A gives 1 * 16 + 10 = 26.
          for (int k = 0; k < 2; ++k) {
            if (at >= text.size()) return false;
            char h = text[at++];
            int digit = IsDigit(h) ? h - '0' : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
            if (digit < 0) return false;
            byte = byte * 16 + digit;
          }
          value += static_cast<char>(byte);
          break;
        }
        // Any other escaped character stands for itself, which covers the backslash and both
        // quotes.
        default:
          value += e;
          break;
      }
    }
    return false;
  }

  // One string: its pieces, '...' and CHR(n), joined by ||.
  bool ReadString(std::string& value) {
    for (;;) {
      SkipBlanks();
      // Control bytes may stand outside the quotes: 'a'||CHR(10)||'b' is read as a, a line feed
      // and b. The number has to fit one byte, so CHR(256) is refused.
      if (Keyword("CHR(")) {
        int byte = 0;
        std::size_t start = at;
        while (at < text.size() && IsDigit(text[at])) byte = byte * 10 + (text[at++] - '0');
        if (at == start || byte > 255 || !Keyword(")")) return false;
        value += static_cast<char>(byte);
      } else if (Keyword("E'")) {
        // Keyword has consumed the apostrophe along with the E; one step back lets ReadQuoted find
        // its opening quote.
        --at;
        if (!ReadQuoted(value, true)) return false;
      } else if (!ReadQuoted(value, dialect == oci::SqlDialect::MySql)) {
        return false;
      }
      SkipBlanks();
      if (!Keyword("||")) return true;
    }
  }

  // Tries the forms a value can take, the keywords first. NULL leaves value without content, while
  // '' gives an empty string, and AddValue hashes the two differently.
  bool ReadValue(std::optional<std::string>& value) {
    SkipBlanks();
    if (Keyword("NULL")) {
      value.reset();
      return true;
    }
    std::string read;
    if (Keyword("CHARTOROWID(") || Keyword("TO_DATE(")) {
      // The value is the first argument; a date's model follows it.
      if (!ReadString(read)) return false;
      // The model is parsed only to get past it. The digest receives the date's text alone, as
      // SqlValue supplies it.
      if (Expect(",")) {
        std::string model;
        SkipBlanks();
        if (!ReadString(model)) return false;
      }
      if (!Expect(")")) return false;
      value = std::move(read);
      return true;
    }
    // The word is dropped and the string behind it is the value.
    if (Keyword("TIMESTAMP")) SkipBlanks();
    if (at < text.size() &&
        (IsDigit(text[at]) || text[at] == '-' || text[at] == '.' || text[at] == '+')) {
      // A number is kept as it is spelled, not evaluated: 1.50 and 1.5 give different digests. The
      // zero byte is excluded because strchr would find it.
      while (at < text.size() && std::strchr("0123456789+-.eE", text[at]) != nullptr &&
             text[at] != '\0')
        read += text[at++];
      value = std::move(read);
      return true;
    }
    if (!ReadString(read)) return false;
    value = std::move(read);
    return true;
  }

  std::string_view text;
  oci::SqlDialect dialect;
  std::size_t at = 0;
};

// The classic CSV file: a header line, then a line for each row; a string may stand between
// string delimiters, and its control bytes are written "\9", "\10".
class CsvReader {
 public:
  // The delimiters are copied from the job, but the file's bytes are only viewed and must outlive
  // the reader.
  CsvReader(std::string_view file, const ExportJob& job)
      : text(file), field(job.fieldDelimiter), quote(job.stringDelimiter) {}

  bool Read(const ColumnInfo* columns, std::int32_t count, ReadBackDigest& digest,
            std::string& failure) {
    // The header is passed over without being compared with the columns. A file that ends right
    // after it is valid and holds no rows.
    std::size_t headerEnd = text.find("\r\n");
    if (headerEnd == std::string_view::npos) {
      failure = "no header line";
      return false;
    }
    std::size_t at = headerEnd + 2;
    std::int64_t line = 2;
    while (at < text.size()) {
      // Rows can be cut at line ends before their fields are looked at, since a line break inside
      // a string is written as escapes.
      std::size_t end = text.find("\r\n", at);
      if (end == std::string_view::npos) {
        failure = "line " + std::to_string(line) + " has no line end";
        return false;
      }
      std::string_view row = text.substr(at, end - at);
      if (!ReadRow(row, columns, count, digest)) {
        failure =
            "line " + std::to_string(line) + " does not hold " + std::to_string(count) + " fields";
        return false;
      }
      at = end + 2;
      ++line;
    }
    return true;
  }

 private:
  bool ReadRow(std::string_view row, const ColumnInfo* columns, std::int32_t count,
               ReadBackDigest& digest) {
    std::size_t at = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      bool last = i + 1 == count;
      if (i > 0) {
        if (row.substr(at, field.size()) != field) return false;
        at += field.size();
      }
      std::string_view rest = row.substr(at);
      std::string value;
      bool quoted =
          IsCsvString(columns[i]) && !quote.empty() && rest.substr(0, quote.size()) == quote;
      std::size_t length;
      if (quoted) {
        // The closing delimiter is the one that the next field delimiter or the line end follows.
        std::size_t close = quote.size();
        // String delimiters inside a value are not doubled, so each one found is tested by what
        // follows it. With " and a comma, the field "a"b", has quotes at 2 and 4: the one at 2 is
        // followed by b and passed over, the one at 4 by the comma, and the value is a"b.
        for (;; ++close) {
          close = rest.find(quote, close);
          if (close == std::string_view::npos) return false;
          std::string_view after = rest.substr(close + quote.size());
          if (last ? after.empty() : after.substr(0, field.size()) == field) break;
        }
        Unescape(rest.substr(quote.size(), close - quote.size()), value);
        length = close + quote.size();
      } else {
        // The last field takes the rest of the line; an earlier one must have a field delimiter
        // after it, or the row is short.
        length = last ? rest.size() : rest.find(field);
        if (length == std::string_view::npos) return false;
        if (IsCsvString(columns[i])) {
          Unescape(rest.substr(0, length), value);
        } else {
          value.assign(rest.substr(0, length));
        }
      }
      at += length;
      digest.AddValue(value);
    }
    if (at != row.size()) return false;
    digest.EndRow();
    return true;
  }

  static void Unescape(std::string_view text, std::string& value) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\\' && i + 1 < text.size() && IsDigit(text[i + 1])) {
        int byte = text[i + 1] - '0';
        std::size_t next = i + 2;
        // A second digit is taken only while the number stays below 32, the range of control
        // bytes. So \10 is byte 10, but \45 would be 45 and is read as byte 4 followed by the
        // character 5.
        if (next < text.size() && IsDigit(text[next]) && byte * 10 + (text[next] - '0') < 32) {
          byte = byte * 10 + (text[next] - '0');
          ++next;
        }
        value += static_cast<char>(byte);
        // The loop's own increment then lands on the first byte after the escape.
        i = next - 1;
        continue;
      }
      value += text[i];
    }
  }

  std::string_view text;
  std::string field;
  std::string quote;
};

// A file's bytes mapped into memory: pages the system may drop and read again, so that a large
// file read back does not take its size in memory of the process's own.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
      // Saved before close, which may set errno itself.
      errorNumber = errno;
      if (fd >= 0) ::close(fd);
      return;
    }
    size = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of zero. An empty file therefore stays unmapped and still counts as
    // read, with no bytes.
    if (size > 0) {
      // The mapping stays valid after the descriptor is closed, so nothing but the destructor's
      // munmap has to end it.
      void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (mapped == MAP_FAILED) {
        errorNumber = errno;
        size = 0;
      } else {
        data = static_cast<const char*>(mapped);
        ::madvise(mapped, size, MADV_SEQUENTIAL);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data != nullptr) ::munmap(const_cast<char*>(data), size);
  }
  // A copy would unmap the same pages a second time.
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool ok() const { return errorNumber == 0; }
  int error() const { return errorNumber; }
  // The view is valid only as long as this object lives.
  std::string_view bytes() const { return {data == nullptr ? "" : data, size}; }

 private:
  const char* data = nullptr;
  std::size_t size = 0;
  int errorNumber = 0;
};

}  // namespace

void ReadBackDigest::AddFetchedRow(const ExportJob& job, const ColumnInfo* columns,
                                   std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    // Takes the same choice of format as ReadBackFile, so that fetched and parsed values meet in
    // the same form.
    if (job.format() == OutputFormat::Csv) {
      AddValue(CsvValue(columns[i]));
    } else {
      AddValue(SqlValue(job, columns[i]));
    }
  }
  EndRow();
}

void ReadBackDigest::AddValue(const std::optional<std::string>& value) {
  // A tag and a length before each value, so that no two rows give the same bytes.
  if (!value) {
    hash.Update("N", 1);
    return;
  }
  // The length keeps neighbours apart: "ab", "c" and "a", "bc" join to the same letters but are
  // hashed with lengths 2, 1 and 1, 2. It goes in as the machine's own bytes, so digests compare
  // only between machines of one byte order.
  std::uint64_t length = value->size();
  hash.Update("V", 1);
  hash.Update(&length, sizeof length);
  hash.Update(value->data(), value->size());
}

void ReadBackDigest::EndRow() {
  hash.Update("R", 1);
  ++rowCount;
}

const std::string& ReadBackDigest::Digest() {
  // Computed at the first call and kept; rows added afterwards no longer change the answer.
  if (digestText.empty()) digestText = hash.HexDigest();
  return digestText;
}

bool CanReadBack(const ExportJob& job) {
  switch (job.format()) {
    case OutputFormat::Sql:
      // A script for another database writes values in forms the reader does not all know
      // (TIMESTAMP '...'), and Oracle's multi-row INSERT ALL ... SELECT 1 FROM DUAL is not read.
      if (job.target) return false;
      // Oracle is readable with one row to a statement; the other dialects list their rows after a
      // single VALUES, which ReadInsert follows.
      return job.rowsPerInsert <= 1 || job.sqlDialect != oci::SqlDialect::Oracle;
    case OutputFormat::Csv:
      // The reader knows the classic dialect with its header, in UTF-8 without a mark.
      return job.csvDialect == CsvDialect::Classic && job.header && !job.bom &&
             job.encoding.empty();
    // Formats registered at run time have no reader here.
    default:
      return false;
  }
}

// True means that the file was parsed to its end, not that its rows are the right ones: that takes
// a comparison of digests. The digest should be new, as rows are added to what it holds. Ask
// CanReadBack first, because a format other than Csv is read as a script.
bool ReadBackFile(const ExportJob& job, const std::string& path, const ColumnInfo* columns,
                  std::int32_t count, ReadBackDigest& digest, std::string& failure) {
  MappedFile file(path);
  if (!file.ok()) {
    failure = std::string("cannot read it: ") + std::strerror(file.error());
    return false;
  }
  // Declared out here because text goes on viewing it after the block below. A compressed file is
  // expanded whole into memory, while a plain one is read straight from the mapping.
  std::string plain;
  std::string_view text = file.bytes();
  if (job.compression != Compression::None) {
    if (!Decompress(job.compression, text, plain)) {
      failure = "it is not a whole compressed stream";
      return false;
    }
    text = plain;
  }
  if (job.format() == OutputFormat::Csv) {
    return CsvReader(text, job).Read(columns, count, digest, failure);
  }
  return SqlReader(text, job.sqlDialect).Read(count, digest, failure);
}
