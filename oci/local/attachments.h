// The granted schemas of a session, attached to its connection when a statement names them
// and detached, least recently used first, when SQLite's limit is reached; what a killed
// writer left in one is rolled back before it is read.
#pragma once

#include "oci/driver.h"
#include "oci/local/session_state.h"

#include <string>
#include <vector>

namespace oci::local {

// Attaches each of schemas that is not yet attached and holds them all for a statement,
// adding them to pinned; on failure none stays held.
Status Pin(SessionState& state, std::vector<std::string> schemas, std::vector<std::string>& pinned);
// Lets the schemas that a statement held go again.
void Unpin(SessionState& state, const std::vector<std::string>& schemas);

// A writer of a granted schema was killed while the session had it attached: what it left
// is rolled back as on attaching, and retry says whether the statement may try again.
Status RecoverAttached(SessionState& state, const std::vector<std::string>& schemas, bool& retry);

}  // namespace oci::local
