#include "export/csv_writer.h"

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

void WriteCsvHeader(const ExportJob& job, const ColumnInfo* columns, int count, OutputBuffer& out) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) Text(job.fieldDelimiter, out);
    // A control byte of a name is escaped as in the values, so that a line feed in it can
    // neither end the header line nor become CR LF; every other byte is the name's own.
    const char* name = columns[i].name;
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    std::size_t length = std::strlen(name);
    std::size_t start = 0;
    for (std::size_t at = 0; at < length; ++at) {
      if (bytes[at] >= 32) continue;
      out.Write(name + start, at - start);
      out.Write(kEscape.text[bytes[at]], kEscape.length[bytes[at]]);
      start = at + 1;
    }
    out.Write(name + start, length - start);
  }
  Text("\n", out);
}

void WriteCsvString(const ExportJob& job, std::string_view text, OutputBuffer& out) {
  std::size_t length = text.size();
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length == 0) return;
  Text(job.stringDelimiter, out);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // Bytes from 32 up, 128 to 255 included, go out in runs as they are.
    if (bytes[i] >= 32) continue;
    out.Write(text.data() + start, i - start);
    out.Write(kEscape.text[bytes[i]], kEscape.length[bytes[i]]);
    start = i + 1;
  }
  out.Write(text.data() + start, length - start);
  Text(job.stringDelimiter, out);
}

void WriteCsvRow(const ExportJob& job, const ColumnInfo* columns, int count, OutputBuffer& out) {
  for (int i = 0; i < count; ++i) {
    const ColumnInfo& column = columns[i];
    if (i > 0) Text(job.fieldDelimiter, out);
    if (column.indicator < 0) continue;
    switch (column.dbType) {
      case 2:
      case 11:
      case 12:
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

void CsvTableWriter::Begin(const TableHead& head, OutputBuffer& out) {
  job = &head.job;
  WriteCsvHeader(*job, head.columns, head.count, out);
}

void CsvTableWriter::Row(const ColumnInfo* columns, std::int32_t count, OutputBuffer& out) {
  WriteCsvRow(*job, columns, count, out);
}

void CsvTableWriter::End(OutputBuffer&) {}
