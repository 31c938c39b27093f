// The streams a file's bytes may pass through on their way to the disk: gzip or zstd
// compression, and the SHA-256 of what reaches the file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

enum class Compression { None, Gzip, Zstd };

// ".gz", ".zst"; empty for None.
std::string_view CompressionExtension(Compression compression);

// One compressed stream: bytes in, compressed bytes out to emit as they come.
class Compressor {
 public:
  using Emit = void (*)(void* context, const char* data, std::size_t size);
  virtual ~Compressor() = default;
  // False when the library failed; the stream is then lost.
  virtual bool Feed(const char* data, std::size_t size, Emit emit, void* context) = 0;
  // Ends the stream: its last bytes and its trailer.
  virtual bool Finish(Emit emit, void* context) = 0;
};

// Null for None.
std::unique_ptr<Compressor> MakeCompressor(Compression compression);

// The bytes that a gzip or zstd file holds, decompressed; false when they are not a whole
// stream of that kind.
bool Decompress(Compression compression, std::string_view data, std::string& plain);

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(const void* data, std::size_t size);
  // The digest in lower-case hexadecimal, as sha256sum prints it; the state starts again.
  std::string HexDigest();

 private:
  struct State;
  std::unique_ptr<State> state;
};
