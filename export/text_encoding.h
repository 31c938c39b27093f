// Text read from the database, which every driver hands over in UTF-8, written in another
// encoding through iconv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The encoding of every value the drivers fetch: the local database's and the PostgreSQL
// client encoding UTF8.
inline constexpr const char* kSourceEncoding = "UTF-8";

class TextConverter {
 public:
  TextConverter() = default;
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  // Converts into encoding (an iconv name) from now on. Empty when that works; else why not.
  // An encoding that changes ASCII bytes (UTF-16, EBCDIC) is refused: the files' delimiters,
  // quotes and line ends are written as ASCII around the converted values.
  std::string Open(const std::string& encoding);

  // text into converted; false when a byte cannot be converted, with its offset in text in
  // failedAt (a byte that is not UTF-8, or a character that the encoding has not).
  bool Convert(std::string_view text, std::string& converted, std::size_t& failedAt);

 private:
  void* handle = nullptr;  // the iconv_t
};
