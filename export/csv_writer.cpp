#include "export/csv_writer.h"

#include "db/db.h"
#include "oci/codes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Every line of the file ends in CR LF, as the scripts and files always have.
constexpr std::string_view kLineEnd = "\r\n";

void Text(std::string_view text, OutputBuffer& out) { WriteLines(out, text, kLineEnd); }

// "\9", "\10" and the rest for the control bytes, made once: the hot path copies them.
struct EscapeTable {
  char text[32][4] = {};
  unsigned char length[32] = {};
  EscapeTable() {
    for (int c = 0; c < 32; ++c) {
      length[c] = static_cast<unsigned char>(std::snprintf(text[c], sizeof(text[c]), "\\%d", c));
    }
  }
};
const EscapeTable kEscape;

std::size_t TrimmedLength(const char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

}  // namespace

char* TrimTrailingBlanks(char* text) {
  text[TrimmedLength(text)] = '\0';
  return text;
}

namespace {

// A control byte of a name is escaped as in the values, so that a line feed in it can neither
// end the header line nor become CR LF; every other byte is the name's own.
void WriteClassicName(std::string_view name, OutputBuffer& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  std::size_t start = 0;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (bytes[at] >= 32) continue;
    out.Write(name.data() + start, at - start);
    out.Write(kEscape.text[bytes[at]], kEscape.length[bytes[at]]);
    start = at + 1;
  }
  out.Write(name.data() + start, name.size() - start);
}

}  // namespace

void WriteCsvHeader(const ExportJob& job, const ColumnInfo* columns, int count, OutputBuffer& out) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) Text(job.fieldDelimiter, out);
    WriteClassicName(columns[i].name, out);
  }
  Text("\n", out);
}

namespace {

// The first control byte (below 32) of bytes from at on, or length.
std::size_t NextControlByte(const unsigned char* bytes, std::size_t at, std::size_t length) {
  return NextByteOf(
      bytes, at, length, [](std::uint64_t word) { return WordHasByteBelow(word, 32); },
      [](unsigned char byte) { return byte < 32; });
}

void WriteClassicString(std::string_view delimiter, std::string_view text, OutputBuffer& out) {
  std::size_t length = text.size();
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length == 0) return;
  Text(delimiter, out);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t start = 0;
  // Bytes from 32 up, 128 to 255 included, go out in runs as they are.
  for (std::size_t i = NextControlByte(bytes, 0, length); i < length;
       i = NextControlByte(bytes, i + 1, length)) {
    out.Write(text.data() + start, i - start);
    out.Write(kEscape.text[bytes[i]], kEscape.length[bytes[i]]);
    start = i + 1;
  }
  out.Write(text.data() + start, length - start);
  Text(delimiter, out);
}

bool IsStringType(std::int16_t type) {
  return type != oci::kTypeNumber && type != oci::kTypeRowid && type != oci::kTypeDate;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// RFC 4180 ends every record with CR LF; line ends within values stay as they are.
constexpr std::string_view kRecordEnd = "\r\n";

}  // namespace

void WriteCsvString(const ExportJob& job, std::string_view text, OutputBuffer& out) {
  WriteClassicString(job.stringDelimiter, text, out);
}

void WriteRfc4180Field(std::string_view text, std::string_view fieldDelimiter, char quote,
                       bool quoted, OutputBuffer& out) {
  if (!quoted && !text.empty()) {
    quoted = IsBlank(text.front()) || IsBlank(text.back()) ||
             text.find_first_of(std::string{'\r', '\n', quote}) != std::string_view::npos ||
             text.find(fieldDelimiter) != std::string_view::npos;
  }
  if (!quoted) {
    out.Write(text);
    return;
  }
  out.Put(quote);
  for (;;) {
    std::size_t at = text.find(quote);
    if (at == std::string_view::npos) break;
    out.Write(text.substr(0, at + 1));
    out.Put(quote);
    text.remove_prefix(at + 1);
  }
  out.Write(text);
  out.Put(quote);
}

void WriteCsvRow(const ExportJob& job, const ColumnInfo* columns, int count, OutputBuffer& out) {
  for (int i = 0; i < count; ++i) {
    const ColumnInfo& column = columns[i];
    if (i > 0) Text(job.fieldDelimiter, out);
    if (column.indicator < 0) continue;
    switch (column.writtenType()) {
      case oci::kTypeNumber:
      case oci::kTypeRowid:
      case oci::kTypeDate:
        Text(column.value(), out);
        break;
      default:
        // VARCHAR2, LONG, CHAR, and every other type in its text form.
        WriteCsvString(job, column.value(), out);
        break;
    }
  }
  Text("\n", out);
}

bool CsvTableWriter::Encoded(std::string_view text, const char* column, std::string_view& encoded) {
  if (!converter) {
    encoded = text;
    return true;
  }
  std::size_t failedAt = 0;
  if (converter->Convert(text, scratch, failedAt)) {
    encoded = scratch;
    return true;
  }
  std::string where = "Table '" + job->tableName + "'";
  if (column == nullptr) {
    where += ", a delimiter or the NULL text";
  } else {
    where += row == 0 ? std::string(", the column line") : ", row " + std::to_string(row);
    where += std::string(", column ") + column;
  }
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[failedAt]));
  DbShowMessage(where + ": the text cannot be written in " + job->encoding + ": at byte " +
                std::to_string(failedAt + 1) + " (" + byte + ") a character that " + job->encoding +
                " does not have, or a byte that is not UTF-8.");
  failed = true;
  return false;
}

void CsvTableWriter::Begin(const TableHead& head, OutputBuffer& out) {
  job = &head.job;
  row = 0;
  failed = false;
  converter.reset();
  scratch.clear();
  fieldDelimiter = job->fieldDelimiter;
  stringDelimiter = job->stringDelimiter;
  nullText = job->nullText.value_or("");
  // The options allow RFC 4180 only with a one-byte quote; a job filled by hand may lack one.
  quote = job->stringDelimiter.size() == 1 ? job->stringDelimiter[0] : '"';
  if (!job->encoding.empty()) {
    converter = std::make_unique<TextConverter>();
    if (std::string problem = converter->Open(job->encoding); !problem.empty()) {
      DbShowMessage("Table '" + job->tableName + "': " + problem);
      failed = true;
      return;
    }
    std::string_view encoded;
    for (std::string* text : {&fieldDelimiter, &stringDelimiter, &nullText}) {
      if (!Encoded(*text, nullptr, encoded)) return;
      *text = std::string(encoded);
    }
  }
  if (job->bom) out.Write("\xEF\xBB\xBF");
  if (!job->header) return;
  bool rfc4180 = job->csvDialect == CsvDialect::Rfc4180;
  if (!rfc4180 && !converter) {
    WriteCsvHeader(*job, head.columns, head.count, out);
    return;
  }
  for (std::int32_t i = 0; i < head.count; ++i) {
    std::string_view name;
    if (!Encoded(head.columns[i].name, head.columns[i].name, name)) return;
    if (rfc4180) {
      if (i > 0) out.Write(fieldDelimiter);
      WriteRfc4180Field(name, fieldDelimiter, quote, job->quoteAll, out);
      continue;
    }
    if (i > 0) Text(fieldDelimiter, out);
    WriteClassicName(name, out);
  }
  out.Write(kRecordEnd);
}

void CsvTableWriter::Field(const ColumnInfo& column, std::string_view text, OutputBuffer& out) {
  if (job->csvDialect == CsvDialect::Rfc4180) {
    bool isString = IsStringType(column.dbType);
    // An empty string is "" and a string that reads as the NULL text is quoted, so that
    // neither is taken for NULL.
    bool quoted = (isString && job->quoteAll) || text.empty() ||
                  (job->nullText.has_value() && text == nullText);
    WriteRfc4180Field(text, fieldDelimiter, quote, quoted, out);
    return;
  }
  if (IsStringType(column.dbType)) {
    WriteClassicString(stringDelimiter, text, out);
  } else {
    Text(text, out);
  }
}

void CsvTableWriter::Row(const ColumnInfo* columns, std::int32_t count, OutputBuffer& out) {
  ++row;
  if (failed) return;
  // The classic file as it always was, at its speed.
  if (job->csvDialect == CsvDialect::Classic && !converter) {
    WriteCsvRow(*job, columns, count, out);
    return;
  }
  bool rfc4180 = job->csvDialect == CsvDialect::Rfc4180;
  for (std::int32_t i = 0; i < count; ++i) {
    const ColumnInfo& column = columns[i];
    if (i > 0) {
      if (rfc4180) {
        out.Write(fieldDelimiter);
      } else {
        Text(fieldDelimiter, out);
      }
    }
    if (column.indicator < 0) {
      if (rfc4180) out.Write(nullText);
      continue;
    }
    std::string_view text;
    if (!Encoded(column.value(), column.name, text)) return;
    Field(column, text, out);
  }
  out.Write(kRecordEnd);
}

void CsvTableWriter::End(OutputBuffer&) {}
