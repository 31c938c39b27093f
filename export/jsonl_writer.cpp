#include "export/jsonl_writer.h"

#include "oci/codes.h"

#include <cstdio>

namespace {

// RFC 3629's well-formed sequences: the length of the character at text[at], 0 when the byte
// there does not begin one (a stray continuation byte, an overlong form, a surrogate, past
// U+10FFFF, or cut short).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto* b = reinterpret_cast<const unsigned char*>(text.data()) + at;
  std::size_t left = text.size() - at;
  auto tail = [&](std::size_t i) { return i < left && (b[i] & 0xC0) == 0x80; };
  if (b[0] < 0x80) return 1;
  if (b[0] >= 0xC2 && b[0] <= 0xDF) return tail(1) ? 2 : 0;
  if (b[0] >= 0xE0 && b[0] <= 0xEF) {
    if (!tail(1) || !tail(2)) return 0;
    if (b[0] == 0xE0 && b[1] < 0xA0) return 0;   // overlong
    if (b[0] == 0xED && b[1] >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (b[0] >= 0xF0 && b[0] <= 0xF4) {
    if (!tail(1) || !tail(2) || !tail(3)) return 0;
    if (b[0] == 0xF0 && b[1] < 0x90) return 0;   // overlong
    if (b[0] == 0xF4 && b[1] >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// JSON's grammar for a number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view text) {
  std::size_t at = 0;
  auto digits = [&] {
    std::size_t start = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at - start;
  };
  if (at < text.size() && text[at] == '-') ++at;
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (digits() == 0) {
    return false;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (digits() == 0) return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  return at == text.size();
}

// The keys are made once into text, through the same code as the values.
struct StringSink {
  std::string& text;
  void Write(const char* data, std::size_t size) { text.append(data, size); }
  void Write(std::string_view more) { text.append(more); }
  void Put(char c) { text += c; }
};

template <class Sink>
void JsonString(std::string_view text, Sink& out) {
  out.Put('"');
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    auto byte = static_cast<unsigned char>(text[at]);
    // Plain ASCII and whole UTF-8 characters go out in runs as they are.
    if (byte >= 0x20 && byte != '"' && byte != '\\' && byte < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = byte >= 0x80 ? Utf8Length(text, at) : 1;
    if (byte >= 0x80 && length > 0) {
      at += length;
      continue;
    }
    out.Write(text.data() + start, at - start);
    char escape[8];
    switch (byte) {
      case '"':
        out.Write("\\\"");
        break;
      case '\\':
        out.Write("\\\\");
        break;
      case '\n':
        out.Write("\\n");
        break;
      case '\r':
        out.Write("\\r");
        break;
      case '\t':
        out.Write("\\t");
        break;
      default:
        // A control character as itself, a byte that is no UTF-8 as its lone surrogate.
        std::snprintf(escape, sizeof escape, byte < 0x80 ? "\\u%04x" : "\\udc%02x", byte);
        out.Write(escape);
        break;
    }
    start = ++at;
  }
  out.Write(text.data() + start, text.size() - start);
  out.Put('"');
}

}  // namespace

void WriteJsonString(std::string_view text, OutputBuffer& out) { JsonString(text, out); }

bool WriteJsonNumber(std::string_view text, OutputBuffer& out) {
  // Oracle's text leaves out the zero before the point: ".5", "-.5".
  std::string fixed;
  if (text.size() >= 2 && text[0] == '.') {
    fixed = "0" + std::string(text);
  } else if (text.size() >= 3 && text[0] == '-' && text[1] == '.') {
    fixed = "-0" + std::string(text.substr(1));
  }
  std::string_view number = fixed.empty() ? text : std::string_view(fixed);
  if (!IsJsonNumber(number)) return false;
  out.Write(number);
  return true;
}

void JsonlTableWriter::Begin(const TableHead& head, OutputBuffer&) {
  keys.clear();
  for (std::int32_t i = 0; i < head.count; ++i) {
    std::string key = i == 0 ? "{" : ",";
    StringSink sink{key};
    JsonString(head.columns[i].name, sink);
    key += ':';
    keys.push_back(std::move(key));
  }
}

void JsonlTableWriter::Row(const ColumnInfo* columns, std::int32_t count, OutputBuffer& out) {
  for (std::int32_t i = 0; i < count; ++i) {
    const ColumnInfo& column = columns[i];
    out.Write(keys[static_cast<std::size_t>(i)]);
    if (column.indicator < 0) {
      out.Write("null");
      continue;
    }
    // A NUMBER that JSON cannot hold as a number (NaN, Infinity) stays exact as a string.
    if (column.dbType == oci::kTypeNumber && WriteJsonNumber(column.value(), out)) continue;
    WriteJsonString(column.value(), out);
  }
  // A table without columns is refused before its file is begun, so the brace is open here.
  out.Write("}\n");
}

void JsonlTableWriter::End(OutputBuffer&) {}
