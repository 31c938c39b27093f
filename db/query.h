// One statement on a cursor of its own: opened and parsed when made, closed when it goes, on
// every path. Failures are reported as the Db* calls report them; ok() says whether any was.
#pragma once

#include "db/db.h"
#include "db/message_watch.h"

#include <cstdint>
#include <string>

class Query {
 public:
  explicit Query(const std::string& statement);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Nothing was reported since the query was made.
  bool ok() const { return !watch.failed(); }

  // Nothing on a cursor that could not be opened: its failure has been told already.
  void Define(std::int32_t position, void* buffer, std::int32_t bufferLength,
              std::int32_t externalType, std::int16_t* indicator) {
    if (opened) DbDefine(&area, position, buffer, bufferLength, externalType, indicator);
  }

  // Runs the statement unless something failed already; reports its failure. True when
  // nothing failed.
  bool Execute();

  // The next row into the defined buffers; false at the end of the rows or on a failure,
  // which returnCode() tells apart.
  bool Fetch() { return DbFetch(&area); }

  // After the Fetch that returned false: reports it unless the rows had simply ended.
  void ReportUnlessEndOfRows();

  std::uint16_t returnCode() const { return area.returnCode; }
  DbCursor* cursor() { return &area; }

 private:
  MessageWatch watch;
  DbCursor area{};
  bool opened = false;  // the cursor was opened and is to be closed
};
