// What a local session and its statements share: the connection, who is logged on, the
// attached schemas, and the errors that SQLite's callbacks raise.
#pragma once

#include "oci/driver.h"
#include "oci/local/catalog.h"
#include "oci/local/oracle_functions.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace oci::local {

struct Attachment {
  std::string schema;     // the owner's name
  std::uint64_t lastUse;  // session clock at its last use
  int pins;               // live statements that name it
};

class ReadAhead;

struct SessionState {
  sqlite3* db = nullptr;
  std::string folder;
  LogonFacts facts;
  bool internal = false;  // the driver's own statements pass the authorizer
  bool loggedOff = false;
  FunctionErrors errors;  // raised by functions and the dictionary during a step
  Status denial;          // why the authorizer refused the last statement
  std::vector<Attachment> attachments;
  std::uint64_t clock = 0;
  ReadAhead* reading = nullptr;  // the query whose thread may be stepping now, if any

  SessionState() = default;
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;
  ~SessionState() { sqlite3_close_v2(db); }
};

// all_users, all_tables and session_schema_privs as read-only virtual tables of the session.
bool RegisterDictionary(SessionState* state);

}  // namespace oci::local
