/*
 * Compresses a stream piece by piece with zlib or zstd, unpacks whole files held in memory, and
 * computes SHA-256 through libsodium. MakeCompressor picks the class for a format; its Feed and
 * Finish both go through one Run loop, which passes output to emit in chunks. Feed may be called
 * many times and may emit nothing while the library gathers input, so the output is complete only
 * after Finish. Decompress is the way back, and reports whether the data was complete.
 */
#include "export/compression.h"

#include <sodium.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>

std::string_view CompressionExtension(Compression compression) {
  switch (compression) {
    case Compression::Gzip:
      return ".gz";
    case Compression::Zstd:
      return ".zst";
    case Compression::None:
      break;
  }
  return {};
}

namespace {

// Size of the stack buffer each loop below fills, and so the most that one emit receives.
constexpr std::size_t kChunk = 64 * 1024;

class GzipCompressor : public Compressor {
 public:
  GzipCompressor() {
    // 15 + 16: a gzip wrapper with no name and no time in its header, so that the same rows
    // give the same file.
    ready = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                         Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~GzipCompressor() override {
    // Ended only if deflateInit2 succeeded, as there is otherwise no state to free.
    if (ready) deflateEnd(&stream);
  }
  bool Feed(const char* data, std::size_t size, Emit emit, void* context) override {
    return Run(data, size, Z_NO_FLUSH, emit, context);
  }
  bool Finish(Emit emit, void* context) override {
    return Run(nullptr, 0, Z_FINISH, emit, context);
  }

 private:
  bool Run(const char* data, std::size_t size, int flush, Emit emit, void* context) {
    if (!ready) return false;
    char out[kChunk];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    for (;;) {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = sizeof out;
      int code = deflate(&stream, flush);
      // Z_BUF_ERROR is not a failure here: it means no progress was possible, as when the round
      // before filled the buffer exactly and left nothing over.
      if (code == Z_STREAM_ERROR) return false;
      std::size_t produced = sizeof out - stream.avail_out;
      // The bytes lie in the local buffer, which the next round overwrites, so emit must use or
      // copy them before it returns.
      if (produced > 0) emit(context, out, produced);
      // Finishing goes on until zlib has written the trailer. Feeding stops once the input is used
      // up and the buffer was not filled; a full 65536 bytes may mean more output is waiting, so
      // it takes another round.
      if (flush == Z_FINISH ? code == Z_STREAM_END : stream.avail_in == 0 && produced < sizeof out)
        return true;
    }
  }

  // Zeroed before the constructor body runs, because deflateInit2 reads the allocator fields,
  // where null selects zlib's own.
  z_stream stream{};
  bool ready = false;
};

class ZstdCompressor : public Compressor {
 public:
  // Creation may give null; Run then returns false, and ZSTD_freeCCtx accepts null.
  ZstdCompressor() : context(ZSTD_createCCtx()) {}
  ~ZstdCompressor() override { ZSTD_freeCCtx(context); }
  bool Feed(const char* data, std::size_t size, Emit emit, void* emitContext) override {
    return Run(data, size, ZSTD_e_continue, emit, emitContext);
  }
  bool Finish(Emit emit, void* emitContext) override {
    return Run(nullptr, 0, ZSTD_e_end, emit, emitContext);
  }

 private:
  bool Run(const char* data, std::size_t size, ZSTD_EndDirective directive, Emit emit,
           void* emitContext) {
    if (context == nullptr) return false;
    char out[kChunk];
    ZSTD_inBuffer in{data, size, 0};
    for (;;) {
      ZSTD_outBuffer output{out, sizeof out, 0};
      std::size_t left = ZSTD_compressStream2(context, &output, &in, directive);
      if (ZSTD_isError(left)) return false;
      if (output.pos > 0) emit(emitContext, out, output.pos);
      // With ZSTD_e_end the result is what remains to be flushed, so 0 means the frame is closed.
      // With ZSTD_e_continue it is enough that the input was taken; zstd may hold back output for
      // a later call.
      bool done = directive == ZSTD_e_end ? left == 0 : in.pos == in.size;
      if (done) return true;
    }
  }

  ZSTD_CCtx* context;
};

bool Gunzip(std::string_view data, std::string& plain) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  char out[kChunk];
  int code = Z_OK;
  // Z_OK means there is more to do. The stream's end, damaged data and input that runs out each
  // give another code and leave the loop.
  while (code == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = sizeof out;
    code = inflate(&stream, Z_NO_FLUSH);
    plain.append(out, sizeof out - stream.avail_out);
    if (code == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  // Both are required: a truncated file never reaches Z_STREAM_END, and bytes after the trailer, a
  // second gzip member included, leave avail_in above 0.
  bool whole = code == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole;
}

bool Unzstd(std::string_view data, std::string& plain) {
  ZSTD_DCtx* context = ZSTD_createDCtx();
  if (context == nullptr) return false;
  ZSTD_inBuffer in{data.data(), data.size(), 0};
  char out[kChunk];
  // Starts nonzero so that empty data, which skips the first loop, does not count as a finished
  // frame.
  std::size_t left = 1;
  while (in.pos < in.size) {
    ZSTD_outBuffer output{out, sizeof out, 0};
    // Returns 0 when a frame is complete; if input remains, the next round starts on the following
    // frame, so frames placed back to back are joined in plain.
    left = ZSTD_decompressStream(context, &output, &in);
    if (ZSTD_isError(left)) break;
    plain.append(out, output.pos);
  }
  // Output the last input call could not hold.
  while (!ZSTD_isError(left) && left != 0) {
    ZSTD_outBuffer output{out, sizeof out, 0};
    left = ZSTD_decompressStream(context, &output, &in);
    if (ZSTD_isError(left) || output.pos == 0) break;
    plain.append(out, output.pos);
  }
  ZSTD_freeDCtx(context);
  return !ZSTD_isError(left) && left == 0;
}

}  // namespace

std::unique_ptr<Compressor> MakeCompressor(Compression compression) {
  switch (compression) {
    case Compression::Gzip:
      return std::make_unique<GzipCompressor>();
    case Compression::Zstd:
      return std::make_unique<ZstdCompressor>();
    case Compression::None:
      break;
  }
  return nullptr;
}

bool Decompress(Compression compression, std::string_view data, std::string& plain) {
  // Output is appended as it is unpacked, so after a false return plain may hold the part read
  // before the failure.
  plain.clear();
  switch (compression) {
    case Compression::Gzip:
      return Gunzip(data, plain);
    case Compression::Zstd:
      return Unzstd(data, plain);
    case Compression::None:
      break;
  }
  plain.assign(data);
  return true;
}

struct Sha256::State {
  crypto_hash_sha256_state sodium;
};

Sha256::Sha256() : state(std::make_unique<State>()) { crypto_hash_sha256_init(&state->sodium); }
// Defined here, where State is complete, since unique_ptr needs the full type to delete it.
Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size) {
  crypto_hash_sha256_update(&state->sodium, static_cast<const unsigned char*>(data), size);
}

std::string Sha256::HexDigest() {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state->sodium, digest);
  // Finalising uses up the state, so it is set up again for the next Update.
  crypto_hash_sha256_init(&state->sodium);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    // High half first: the byte 0xA7 becomes "a7", and 0x05 keeps its leading zero as "05".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}
