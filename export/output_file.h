// The output of one exported table: a buffered writer over a file descriptor that writes bytes
// as they are and keeps the first write error, and the file it writes, which keeps a temporary
// name in its folder until the table has been exported without a failure. Line ends are the
// format's to choose (table_writer.h).
#pragma once

#include "export/compression.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// fileName inside folder; folder empty: the current directory.
std::string PathInFolder(const std::string& folder, const std::string& fileName);

class OutputBuffer {
 public:
  OutputBuffer() : buffer(new char[kCapacity]) {}
  explicit OutputBuffer(int target) : OutputBuffer() { fd = target; }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Writes to fd from now on; the error and byte counts start again, uncompressed and with no
  // digest until asked for.
  void Attach(int newFd);
  // From the first byte on, before anything is written.
  void Compress(Compression compression);
  void TakeDigest();

  void Write(const char* data, std::size_t size) {
    if (size > kCapacity - used) {
      WriteSlow(data, size);
      return;
    }
    std::memcpy(buffer.get() + used, data, size);
    used += size;
  }
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void Put(char c) {
    if (used == kCapacity) Drain();
    buffer[used++] = c;
  }

  // Hands what is buffered to the file; false when any write so far has failed. A compressed
  // stream stays open.
  bool Flush();
  // Flush, and the end of a compressed stream: the last call before the file is closed.
  bool Finish();
  // Counts bytes that were written to the file past the buffer.
  void Skip(std::uint64_t bytes) { written += bytes; }

  // errno of the first failed write, 0 when none failed.
  int error() const { return firstError; }
  // Bytes handed to the file or waiting in the buffer.
  std::uint64_t size() const { return written + used; }
  // Bytes that reached the file, after compression.
  std::uint64_t fileSize() const { return fileBytes; }
  // The SHA-256 of the file's bytes after Finish, when TakeDigest was asked for; else empty.
  const std::string& digest() const { return digestText; }

 private:
  void WriteSlow(const char* data, std::size_t size);
  void Drain();
  void WriteToFile(const char* data, std::size_t size);
  static void EmitToFile(void* self, const char* data, std::size_t size);

  int fd = -1;
  int firstError = 0;
  std::uint64_t written = 0;
  std::uint64_t fileBytes = 0;
  std::unique_ptr<Compressor> compressor;  // null: the bytes go out as they are
  std::unique_ptr<Sha256> hash;            // null: no digest is taken
  std::string digestText;
  static constexpr std::size_t kCapacity = 64 * 1024;

  std::size_t used = 0;
  std::unique_ptr<char[]> buffer;
};

// Removes the temporary files of the output files that are open now, if any. Safe to call from
// a signal handler, so that a program that is interrupted leaves no partial file behind.
void RemoveOpenTemporaryFile();

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates folder (empty: the current directory) when missing, and a locked temporary file
  // in it for fileName, after removing the temporary files that killed runs left there. False
  // with failure() set when the folder or the file cannot be made.
  bool Open(const std::string& folder, const std::string& fileName);

  OutputBuffer& out() { return buffer; }

  // Finishes and closes the file, keeping its temporary name and its lock: a table's parts
  // are all closed before any takes its real name. False with failure() set when a write or
  // the close failed.
  bool Close();

  // Closes the file if open and gives it its real name, replacing an earlier file of that
  // name. False with failure() set when a write, the close or the rename failed; the
  // temporary file is then removed.
  bool Commit();

  // Appends what was written so far to target's file: a part of a table read in ranges.
  // False with failure() set when the part could not be written or read back, or with
  // target's failure to come at its Commit.
  bool AppendTo(OutputFile& target);

  // Closes the file and removes it; an earlier file of the real name stays as it was.
  void Abandon();

  // The real name, with its folder.
  const std::string& path() const { return finalPath; }
  // The temporary name while the file has it, else empty.
  const std::string& temporaryPath() const { return tempPath; }
  // The first failure as a message for the user: the file's name and the system's reason.
  const std::string& failure() const { return failureText; }

 private:
  void Fail(const char* what, const std::string& name, int errorNumber);
  void ReleaseLock();

  OutputBuffer buffer;
  int fd = -1;
  int lockFd = -1;  // same open file as fd, holding its lock until the file is renamed or gone
  std::string finalPath;
  std::string tempPath;
  int temporarySlot = -1;  // where RemoveOpenTemporaryFile finds tempPath; -1 for none
  std::string failureText;
};
