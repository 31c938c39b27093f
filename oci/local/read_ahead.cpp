#include "oci/local/read_ahead.h"

#include <csignal>
#include <cstring>
#include <system_error>
#include <utility>

#include <pthread.h>

namespace oci::local {

namespace {

// A block is handed over at this size; the few blocks ahead keep both threads busy while the
// memory stays small whatever the size of the table.
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kBlockRows = 512;
constexpr std::size_t kBlocksAhead = 3;

}  // namespace

std::unique_ptr<ReadAhead> ReadAhead::Start(int columnCount, Rows& rows) {
  std::unique_ptr<ReadAhead> readAhead(new ReadAhead(columnCount, rows));
  // Signals stay with the threads that expect them: the reading thread takes none.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    readAhead->thread = std::thread(&ReadAhead::Run, readAhead.get());
  } catch (const std::system_error&) {
    readAhead.reset();
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return readAhead;
}

ReadAhead::ReadAhead(int count, Rows& rows) : columnCount(count), query(rows) {}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
    parkRequested = true;  // ends the block being read at the next row
  }
  changed.notify_all();
  if (thread.joinable()) thread.join();
}

Status ReadAhead::Next() {
  Block& current = caller.current;
  if (caller.started && ++caller.row < current.rows) return Ok();
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return !full.empty() || ended; });
  if (full.empty()) {
    current.rows = 0;
    caller.row = 0;
    // An error is told once; after it, as after the last row, there are no more rows.
    return std::exchange(end, Fail(kOraNoDataFound));
  }
  if (caller.started) {
    current.bytes.clear();
    current.slots.clear();
    current.rows = 0;
    spare.push_back(std::move(current));
  }
  current = std::move(full.front());
  full.erase(full.begin());
  caller.row = 0;
  caller.started = true;
  lock.unlock();
  changed.notify_all();
  return Ok();
}

StoredValue ReadAhead::Value(int index) const {
  const Block& current = caller.current;
  if (index < 0 || index >= columnCount || caller.row >= current.rows) return {};
  const Slot& slot = current.slots[caller.row * static_cast<std::size_t>(columnCount) +
                                   static_cast<std::size_t>(index)];
  StoredValue value;
  value.storage = slot.storage;
  if (value.storage == SQLITE_INTEGER) value.integer = slot.number;
  if (value.storage == SQLITE_FLOAT) std::memcpy(&value.real, &slot.number, sizeof value.real);
  if (value.storage == SQLITE_TEXT || value.storage == SQLITE_BLOB) {
    value.bytes = current.bytes.data() + slot.offset;
    value.size = slot.size;
  }
  return value;
}

void ReadAhead::Park() {
  std::unique_lock lock(mutex);
  parkRequested = true;
  changed.wait(lock, [&] { return !stepping; });
}

void ReadAhead::Resume() {
  {
    std::lock_guard lock(mutex);
    parkRequested = false;
  }
  changed.notify_all();
}

ReadAhead::Block ReadAhead::TakeSpare() {
  if (spare.empty()) {
    Block block;
    block.bytes.reserve(kBlockBytes + kBlockBytes / 4);
    block.slots.reserve(kBlockRows * static_cast<std::size_t>(columnCount));
    return block;
  }
  Block block = std::move(spare.back());
  spare.pop_back();
  return block;
}

void ReadAhead::Run() {
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock,
                   [&] { return stopping || (!parkRequested && full.size() < kBlocksAhead); });
      if (stopping) return;
      stepping = true;
      block = TakeSpare();
    }
    bool more = ReadBlock(block);
    {
      std::lock_guard lock(mutex);
      stepping = false;
      if (block.rows > 0) full.push_back(std::move(block));
      ended = !more;
    }
    changed.notify_all();
    if (!more) return;
  }
}

bool ReadAhead::ReadBlock(Block& block) {
  while (block.rows < kBlockRows && block.bytes.size() < kBlockBytes && !parkRequested) {
    Row row(block);
    Status status = query.Step(row);
    if (!status.ok()) {
      end = std::move(status);
      return false;
    }
    ++block.rows;
  }
  return true;
}

}  // namespace oci::local
