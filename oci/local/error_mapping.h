// SQLite's failures as Oracle's errors: result codes and message texts to Oracle numbers,
// with SQLite's own words as the detail.
#pragma once

#include "oci/driver.h"
#include "oci/local/session_state.h"
#include "oci/local/sql_translate.h"

#include <string_view>

namespace oci::local {

// The Oracle error for a failed SQLite call rc on sql. An error that a function or the
// authorizer raised during the call comes first, and is cleared.
Status MapError(SessionState& state, int rc, std::string_view sql, StatementKind kind);

}  // namespace oci::local
