// Rowid ranges of a SQLite table, for the sessions of a run that read a large table at once:
// the local database's and a plain SQLite file's.
#pragma once

#include "oci/driver.h"

#include <string>
#include <string_view>
#include <vector>

namespace oci::local {

// Below this span a table is read in one piece: more sessions would cost more than the
// reading they share. The span bounds the rows and costs no scan, unlike a count.
constexpr unsigned long long kRowidsWorthSplitting = 100000;

// Session::Ranges through session's own statements: rowid ranges of equal width between the
// least and the greatest rowid, since a plain select reads a rowid table in rowid order. A
// table without rowids, a view, a table whose columns take every name of the rowid, or one
// whose rowids span fewer than kRowidsWorthSplitting, is one condition "" (read whole).
Status RowidRanges(Session& session, std::string_view table, int pieces,
                   std::vector<std::string>& conditions);

}  // namespace oci::local
