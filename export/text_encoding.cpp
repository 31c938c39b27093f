#include "export/text_encoding.h"

#include <cerrno>

#include <iconv.h>

namespace {

iconv_t Handle(void* handle) { return static_cast<iconv_t>(handle); }

}  // namespace

TextConverter::~TextConverter() {
  if (handle != nullptr) iconv_close(Handle(handle));
}

std::string TextConverter::Open(const std::string& encoding) {
  if (handle != nullptr) iconv_close(Handle(handle));
  handle = nullptr;
  iconv_t opened = iconv_open(encoding.c_str(), kSourceEncoding);
  if (opened == reinterpret_cast<iconv_t>(-1)) {
    return "The encoding '" + encoding + "' is not known to iconv.";
  }
  handle = opened;
  std::string ascii;
  for (int c = 1; c < 128; ++c) ascii += static_cast<char>(c);
  std::string converted;
  std::size_t failedAt = 0;
  if (!Convert(ascii, converted, failedAt) || converted != ascii) {
    iconv_close(opened);
    handle = nullptr;
    return "The encoding '" + encoding +
           "' does not keep ASCII as it is, so the delimiters and line ends would not be in it.";
  }
  return {};
}

bool TextConverter::Convert(std::string_view text, std::string& converted, std::size_t& failedAt) {
  converted.clear();
  // Back to the initial shift state, so that each text stands alone.
  iconv(Handle(handle), nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char chunk[4096];
  for (;;) {
    char* outAt = chunk;
    std::size_t outLeft = sizeof chunk;
    std::size_t done = iconv(Handle(handle), inLeft > 0 ? &in : nullptr, &inLeft, &outAt, &outLeft);
    converted.append(chunk, static_cast<std::size_t>(outAt - chunk));
    if (done != static_cast<std::size_t>(-1)) {
      if (inLeft == 0) {
        // Flush the closing shift sequence of a stateful encoding.
        outAt = chunk;
        outLeft = sizeof chunk;
        iconv(Handle(handle), nullptr, nullptr, &outAt, &outLeft);
        converted.append(chunk, static_cast<std::size_t>(outAt - chunk));
        return true;
      }
      continue;
    }
    if (errno == E2BIG) continue;
    // EILSEQ: a byte that is not UTF-8 or a character without a place in the encoding;
    // EINVAL: a character cut short at the end.
    failedAt = text.size() - inLeft;
    return false;
  }
}
