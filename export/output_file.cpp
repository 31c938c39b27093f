#include "export/output_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

void OutputBuffer::Attach(int newFd) {
  fd = newFd;
  firstError = 0;
  written = 0;
  fileBytes = 0;
  used = 0;
  compressor.reset();
  hash.reset();
  digestText.clear();
}

void OutputBuffer::Compress(Compression compression) { compressor = MakeCompressor(compression); }

void OutputBuffer::TakeDigest() { hash = std::make_unique<Sha256>(); }

void OutputBuffer::WriteSlow(const char* data, std::size_t size) {
  while (size > 0) {
    if (used == kCapacity) Drain();
    std::size_t room = kCapacity - used;
    std::size_t part = size < room ? size : room;
    std::memcpy(buffer.get() + used, data, part);
    used += part;
    data += part;
    size -= part;
  }
}

void OutputBuffer::WriteToFile(const char* data, std::size_t size) {
  // After the first failure the bytes are dropped: the file is lost anyway, and the first
  // error is the one worth telling.
  if (hash && firstError == 0) hash->Update(data, size);
  std::size_t done = 0;
  while (firstError == 0 && done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      firstError = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  fileBytes += done;
}

void OutputBuffer::EmitToFile(void* self, const char* data, std::size_t size) {
  static_cast<OutputBuffer*>(self)->WriteToFile(data, size);
}

void OutputBuffer::Drain() {
  if (!compressor) {
    WriteToFile(buffer.get(), used);
  } else if (firstError == 0 && !compressor->Feed(buffer.get(), used, &EmitToFile, this)) {
    firstError = EIO;
  }
  written += used;
  used = 0;
}

bool OutputBuffer::Flush() {
  if (used > 0) Drain();
  return firstError == 0;
}

bool OutputBuffer::Finish() {
  Flush();
  if (compressor && firstError == 0 && !compressor->Finish(&EmitToFile, this)) firstError = EIO;
  compressor.reset();
  if (hash) {
    digestText = hash->HexDigest();
    hash.reset();
  }
  return firstError == 0;
}

namespace {

// The temporary files being written, for RemoveOpenTemporaryFile, one slot each, as the
// tables of a run may be written at once. A signal handler may read them at any moment, so
// they are plain buffers with a lock-free state, which is cleared once the file is renamed
// or removed.
constexpr int kTemporaryFileSlots = 128;
enum SlotState : int { kSlotFree, kSlotFilling, kSlotHeld };
struct TemporaryFileSlot {
  char path[4096];
  std::atomic<int> state{kSlotFree};
};
static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");
TemporaryFileSlot g_temporaryFiles[kTemporaryFileSlots];

// The slot that now holds path; -1 when none is free or the path is too long, and the file is
// then left for the next run's sweep.
int RememberTemporaryFile(const std::string& path) {
  if (path.size() >= sizeof(TemporaryFileSlot::path)) return -1;
  for (int i = 0; i < kTemporaryFileSlots; ++i) {
    int expected = kSlotFree;
    if (!g_temporaryFiles[i].state.compare_exchange_strong(expected, kSlotFilling)) continue;
    std::memcpy(g_temporaryFiles[i].path, path.c_str(), path.size() + 1);
    g_temporaryFiles[i].state.store(kSlotHeld);
    return i;
  }
  return -1;
}

// Holding the signals back covers only the thread that holds them: with tables written at
// once, another thread may take the signal while a file is being made and not yet in its
// slot. The handler therefore stops new files (dying) and waits for those being made.
std::atomic<int> g_filesBeingMade{0};
std::atomic<bool> g_dying{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read by a signal handler");

void ForgetTemporaryFile(int& slot) {
  if (slot >= 0) g_temporaryFiles[slot].state.store(kSlotFree);
  slot = -1;
}

// Holds back the signals that end the program while a temporary file is made, renamed or
// removed, so that the handler never meets a file that exists but is not remembered.
class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld() {
    sigset_t terminating;
    sigemptyset(&terminating);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&terminating, signalNumber);
    pthread_sigmask(SIG_BLOCK, &terminating, &previous);
  }
  ~TerminatingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;

 private:
  sigset_t previous;
};

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kRandomPart = 6;  // the XXXXXX of mkostemp

// "." + file name + ".tmp-" + six letters or digits: a temporary file of ours.
bool IsTemporaryName(std::string_view name) {
  std::size_t tail = kTemporaryMark.size() + kRandomPart;
  if (name.size() <= tail + 1 || name.front() != '.') return false;
  if (name.substr(name.size() - tail, kTemporaryMark.size()) != kTemporaryMark) return false;
  for (char c : name.substr(name.size() - kRandomPart)) {
    bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric) return false;
  }
  return true;
}

// Removes the temporary files in the folder that no live export holds: a writer keeps its
// file locked from the moment it exists until it has its real name or is removed, and the
// lock goes with the process however it ends. The caller holds the folder's lock, so no file
// is seen between its creation and its lock. A file that cannot be opened or locked is kept.
void RemoveStaleTemporaryFiles(int folderFd) {
  int listFd = ::dup(folderFd);
  if (listFd < 0) return;
  DIR* folder = ::fdopendir(listFd);
  if (folder == nullptr) {
    ::close(listFd);
    return;
  }
  while (const dirent* entry = ::readdir(folder)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    int fd = ::openat(folderFd, entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    // The name is removed only while it still names the file that was locked.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(folder);
}

// The folder's lock, held while stale files are removed and while a new one is created and
// locked: a listing and a create, so a wait for it is short. Where the folder cannot be locked
// nobody removes anything.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    while (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      fd = -1;
    }
  }
  ~FolderLock() {
    if (fd >= 0) ::close(fd);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return fd >= 0; }
  int descriptor() const { return fd; }

 private:
  int fd;
};

}  // namespace

void RemoveOpenTemporaryFile() {
  g_dying.store(true);
  // A file being made is in its slot within microseconds; a second is far more than enough.
  for (int waited = 0; g_filesBeingMade.load() > 0 && waited < 1000; ++waited) {
    struct timespec pause {
      0, 1000000
    };
    ::nanosleep(&pause, nullptr);
  }
  for (TemporaryFileSlot& slot : g_temporaryFiles) {
    if (slot.state.load() == kSlotHeld) ::unlink(slot.path);
  }
}

std::string PathInFolder(const std::string& folder, const std::string& fileName) {
  if (folder.empty()) return fileName;
  return folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Fail(const char* what, const std::string& name, int errorNumber) {
  if (!failureText.empty()) return;
  failureText = std::string(what) + " '" + name + "': " + std::strerror(errorNumber);
}

bool OutputFile::Open(const std::string& folder, const std::string& fileName) {
  Abandon();
  failureText.clear();
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
      failureText = "Cannot create folder '" + folder + "': " + error.message();
      return false;
    }
  }
  finalPath = PathInFolder(folder, fileName);
  // A hidden name beside the real one: the same file system, so the rename cannot copy.
  std::string pattern = PathInFolder(folder, "." + fileName + ".tmp-XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  TerminatingSignalsHeld held;
  FolderLock folderLock(folder);
  if (folderLock.held()) RemoveStaleTemporaryFiles(folderLock.descriptor());
  g_filesBeingMade.fetch_add(1);
  if (g_dying.load()) {
    g_filesBeingMade.fetch_sub(1);
    Fail("Cannot create file", finalPath, EINTR);
    return false;
  }
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    g_filesBeingMade.fetch_sub(1);
    Fail("Cannot create file", finalPath, errno);
    return false;
  }
  tempPath = name.data();
  temporarySlot = RememberTemporaryFile(tempPath);
  g_filesBeingMade.fetch_sub(1);
  // The lock belongs to the open file, which lockFd keeps open after fd is closed, until the
  // file has its real name. Where files cannot be locked the sweep cannot lock it either, and
  // keeps it.
  lockFd = ::dup(fd);
  if (lockFd >= 0) ::flock(lockFd, LOCK_EX | LOCK_NB);
  // mkstemp makes the file private; the export gets the mode any new file would get.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  buffer.Attach(fd);
  return true;
}

bool OutputFile::AppendTo(OutputFile& target) {
  if (fd < 0 || target.fd < 0) return false;
  if (!buffer.Flush()) {
    Fail("Cannot write file", finalPath, buffer.error());
    return false;
  }
  if (!target.buffer.Flush()) return false;  // the target's Commit reports it
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    Fail("Cannot read file", finalPath, errno);
    return false;
  }
  // The kernel copies the part, without its bytes passing through here; where it cannot
  // (another file system), they are read and written.
  loff_t from = 0;
  auto left = static_cast<std::uint64_t>(info.st_size);
  std::uint64_t copied = 0;  // by the kernel, past the target's buffer
  std::vector<char> piece;
  while (left > 0) {
    ssize_t moved = ::copy_file_range(fd, &from, target.fd, nullptr, left, 0);
    if (moved < 0 && errno == EINTR) continue;
    if (moved > 0) {
      left -= static_cast<std::uint64_t>(moved);
      copied += static_cast<std::uint64_t>(moved);
      continue;
    }
    if (moved == 0) break;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      Fail("Cannot read file", finalPath, errno);
      return false;
    }
    piece.resize(1 << 16);
    ssize_t got = ::pread(fd, piece.data(), std::min<std::uint64_t>(left, piece.size()), from);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      Fail("Cannot read file", finalPath, got < 0 ? errno : EIO);
      return false;
    }
    target.buffer.Write(piece.data(), static_cast<std::size_t>(got));
    if (!target.buffer.Flush()) return false;
    from += got;
    left -= static_cast<std::uint64_t>(got);
  }
  target.buffer.Skip(copied);
  return true;
}

bool OutputFile::Close() {
  if (fd < 0) return !tempPath.empty() && failureText.empty();
  if (!buffer.Finish()) Fail("Cannot write file", finalPath, buffer.error());
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) Fail("Cannot write file", finalPath, errno);
  return failureText.empty();
}

bool OutputFile::Commit() {
  if (fd < 0 && tempPath.empty()) return false;
  TerminatingSignalsHeld held;
  Close();
  if (failureText.empty() && ::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
    Fail("Cannot replace file", finalPath, errno);
  }
  if (!failureText.empty()) ::unlink(tempPath.c_str());
  // Only now: a signal taken by another thread in between still finds the temporary name,
  // which by then is gone or the real file's.
  ForgetTemporaryFile(temporarySlot);
  tempPath.clear();
  ReleaseLock();
  return failureText.empty();
}

void OutputFile::ReleaseLock() {
  if (lockFd < 0) return;
  ::close(lockFd);
  lockFd = -1;
}

void OutputFile::Abandon() {
  TerminatingSignalsHeld held;
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
  if (!tempPath.empty()) {
    ::unlink(tempPath.c_str());
    tempPath.clear();
  }
  ForgetTemporaryFile(temporarySlot);
  ReleaseLock();
}
