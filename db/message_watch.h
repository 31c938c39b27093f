// The one test of "did this fail": whether anything was shown to the user since the watch
// began. Every failure is reported on the spot, so a step that reported nothing succeeded.
#pragma once

#include "db/db.h"

#include <cstdint>

class MessageWatch {
 public:
  MessageWatch() : start(DbMessageCount()) {}

  bool failed() const { return DbMessageCount() != start; }

 private:
  std::uint64_t start;  // DbMessageCount when the watch began
};
