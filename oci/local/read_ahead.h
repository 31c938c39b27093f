// The rows of one long query read on a thread of their own, a few blocks ahead of the
// fetches, so that SQLite's work and the caller's overlap. The connection is never used by
// two threads at once: Park stops the thread between two rows before the caller does anything
// else with the connection, and the thread goes on only after Resume.
#pragma once

#include "oci/driver.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oci::local {

// A value as SQLite holds it, before its text form is made: what the reading thread keeps,
// so that making the text is the fetching thread's share of the work.
struct StoredValue {
  int storage = SQLITE_NULL;    // SQLITE_INTEGER, _FLOAT, _TEXT or _BLOB otherwise
  std::int64_t integer = 0;     // SQLITE_INTEGER
  double real = 0;              // SQLITE_FLOAT
  const char* bytes = nullptr;  // SQLITE_TEXT and SQLITE_BLOB
  std::size_t size = 0;
};

class ReadAhead {
  struct Block;

 public:
  // Where the reading thread keeps the values of the row it stepped to, one Add per column in
  // order; their bytes are copied.
  class Row {
   public:
    void Add(const StoredValue& value);

   private:
    friend class ReadAhead;
    explicit Row(Block& into) : block(into) {}
    Block& block;
  };

  // The query, whose calls are made on the reading thread.
  class Rows {
   public:
    virtual ~Rows() = default;
    // On to the next row: 0 with a row, whose values it then adds to row; 1403 at the end;
    // else the error.
    virtual Status Step(Row& row) = 0;
  };

  // Null when no thread could be started: the caller then goes on reading rows itself.
  static std::unique_ptr<ReadAhead> Start(int columnCount, Rows& rows);

  // Stops the thread; the rows it read are dropped.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Advances to the next row read, waiting for it when needed: 0 with a row, else what the
  // step gave at the end (1403 or the error), and 1403 when asked again.
  Status Next();
  // A value of the current row; its bytes stay valid until the next call of Next.
  StoredValue Value(int index) const;

  // Returns once the thread is between two rows and will not step until Resume.
  void Park();
  void Resume();

 private:
  // Rows as they were read: the values' bytes one after another, and per value what it is.
  struct Slot {
    std::int64_t number;   // the integer, or the real's bits
    std::uint32_t offset;  // of a text's or blob's bytes in the block
    std::uint32_t size;
    std::int8_t storage;
  };
  struct Block {
    std::string bytes;
    std::vector<Slot> slots;
    std::size_t rows = 0;
  };

  ReadAhead(int columnCount, Rows& query);
  void Run();
  bool ReadBlock(Block& block);  // false when the rows have ended
  Block TakeSpare();             // under the lock

  const int columnCount;
  Rows& query;

  // The caller's side, written at every row: a cache line of its own, so that the thread's
  // reads of the fields around it do not miss each time.
  struct alignas(64) CallerSide {
    Block current;
    std::size_t row = 0;   // of current, the one Value gives
    bool started = false;  // Next has been called: current holds a row
  } caller;

  alignas(64) std::mutex mutex;
  std::condition_variable changed;
  std::vector<Block> full;                  // read and waiting, oldest first
  std::vector<Block> spare;                 // taken by the caller, to be filled again
  std::atomic<bool> parkRequested = false;  // also read by the thread between rows
  bool stepping = false;                    // the thread is using the connection
  bool ended = false;                       // the thread has read its last row
  bool stopping = false;
  Status end;  // what the last step gave
  std::thread thread;
};

// Inline: the reading thread adds every value of every row.
inline void ReadAhead::Row::Add(const StoredValue& value) {
  Slot slot{value.integer, static_cast<std::uint32_t>(block.bytes.size()),
            static_cast<std::uint32_t>(value.size), static_cast<std::int8_t>(value.storage)};
  if (value.storage == SQLITE_FLOAT) std::memcpy(&slot.number, &value.real, sizeof slot.number);
  if (value.size > 0) block.bytes.append(value.bytes, value.size);
  block.slots.push_back(slot);
}

}  // namespace oci::local
