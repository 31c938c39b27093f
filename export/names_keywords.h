// The words each dialect's SQL reads as something other than a name when they stand bare, so
// that a column or table spelled like one must be quoted to mean itself.
#pragma once

#include "oci/oci.h"

#include <string_view>

// Whether name, standing bare, would be read by the dialect as a keyword or as a value (as
// Oracle reads SYSDATE or USER). ASCII letters match without regard to case; any other byte
// makes a name that is no keyword.
bool IsKeyword(std::string_view name, oci::SqlDialect dialect);
