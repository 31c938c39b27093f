// What a session's statements may do: SQLite's authorizer keeps user statements to reading
// what is attached and writing the own schema; the driver's own statements pass.
#pragma once

#include "oci/local/session_state.h"

namespace oci::local {

// Sets the authorizer on the session's connection.
void InstallAuthorizer(SessionState& state);

// The driver's own statements, while one lives: no user text, so the authorizer lets them
// through.
class Internal {
 public:
  explicit Internal(SessionState& state) : state_(state) { state_.internal = true; }
  ~Internal() { state_.internal = false; }
  Internal(const Internal&) = delete;
  Internal& operator=(const Internal&) = delete;

 private:
  SessionState& state_;
};

// One of the driver's own statements, run whole; SQLite's result code.
int RunInternal(SessionState& state, const char* sql);

}  // namespace oci::local
