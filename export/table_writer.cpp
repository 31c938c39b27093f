/*
 * Copies the text in runs between line feeds, with lineEnd written in place of each.
 */
#include "export/table_writer.h"

#include <cstring>

void WriteLinesSlow(OutputBuffer& out, std::string_view text, std::string_view lineEnd) {
  const char* data = text.data();
  const char* end = data + text.size();
  while (data < end) {
    const auto* lineFeed = static_cast<const char*>(std::memchr(data, '\n', end - data));
    if (lineFeed == nullptr) {
      out.Write(data, end - data);
      return;
    }
    out.Write(data, lineFeed - data);
    out.Write(lineEnd);
    // After "a\n" this equals end, so the loop stops with nothing written past lineEnd.
    data = lineFeed + 1;
  }
}
