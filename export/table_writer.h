// The writer of one format: what goes into a table's file before its rows, for each row and
// after them. The engine reads the table; the writer only turns what was read into bytes.
#pragma once

#include "export/export_job.h"
#include "export/names.h"
#include "export/output_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

// The first byte of bytes from at on that isByte takes, or length. Values seldom hold one, so
// the words of eight bytes that wordMayHold says hold none go by at a glance; WordHasByteBelow
// and WordHasByte make such tests.
template <typename WordMayHold, typename IsByte>
std::size_t NextByteOf(const unsigned char* bytes, std::size_t at, std::size_t length,
                       WordMayHold wordMayHold, IsByte isByte) {
  for (;;) {
    for (; at + sizeof(std::uint64_t) <= length; at += sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, sizeof word);
      if (wordMayHold(word)) break;
    }
    const std::size_t end = std::min(at + sizeof(std::uint64_t), length);
    while (at < end && !isByte(bytes[at])) ++at;
    if (at < end || end == length) return at;
  }
}

// Exact: a byte from 128 up has its own high bit, which ~word clears, and a borrow runs on
// only from a byte that is itself below n, which is at most 128.
constexpr bool WordHasByteBelow(std::uint64_t word, unsigned n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  return ((word - kOnes * n) & ~word & (kOnes * 0x80)) != 0;
}
constexpr bool WordHasByte(std::uint64_t word, unsigned char byte) {
  return WordHasByteBelow(word ^ (0x0101010101010101u * byte), 1);
}

// What is known of a table before its first row is fetched.
struct TableHead {
  const ExportJob& job;          // the options, the table's name and its counted rows
  std::string_view quotedTable;  // the table as the statements name it
  std::string_view select;       // the statement that reads the rows
  const ColumnInfo* columns;     // every described column, in the select list's order
  std::int32_t count;            // how many
  const NameRules& rules;        // the session's quoting, for names written into the file
};

class TableWriter {
 public:
  virtual ~TableWriter() = default;
  // head lives until End; a writer may keep references into it.
  virtual void Begin(const TableHead& head, OutputBuffer& out) = 0;
  // The row that the last fetch put into the columns of Begin's head.
  virtual void Row(const ColumnInfo* columns, std::int32_t count, OutputBuffer& out) = 0;
  // Also called after a failed fetch; the file is then thrown away.
  virtual void End(OutputBuffer& out) = 0;
};

// The line ends of a format: text whose every "\n" goes out as lineEnd, the other bytes as
// they are.
void WriteLinesSlow(OutputBuffer& out, std::string_view text, std::string_view lineEnd);
inline void WriteLines(OutputBuffer& out, std::string_view text, std::string_view lineEnd) {
  // A single byte, as most delimiters are, is not worth a search.
  if (text.size() == 1 && text[0] != '\n') {
    out.Put(text[0]);
    return;
  }
  // Most values hold no line feed: one search, then one copy.
  if (std::memchr(text.data(), '\n', text.size()) == nullptr) {
    out.Write(text);
    return;
  }
  WriteLinesSlow(out, text, lineEnd);
}
