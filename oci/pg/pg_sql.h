// What the driver changes in the tool's Oracle-flavoured statements before PostgreSQL sees
// them, on the tokens and shapes that oci/sql_text.h reads.
#pragma once

#include "oci/sql_text.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace oci {

struct PgRewrite {
  std::string sql;                    // the statement PostgreSQL gets
  std::vector<ToCharItem> dateItems;  // items sent as their bare expression
  std::string fromTable;              // the one table a query reads, as written; else empty
  bool isQuery = false;               // SELECT, WITH, VALUES, TABLE: can run in a cursor
  bool severalStatements = false;     // more than one statement in the text
};

// How the table of fromTable is read.
enum class PgFromTable {
  AsWritten,
  Only,  // without the rows of its inheritance children
};

// all_users and all_tables become catalogue subqueries, ROWIDTOCHAR(x) and CHARTOROWID(x)
// become (x)::text, and top-level TO_CHAR items become their expression, except for the
// columns in serverToChar, which keep PostgreSQL's to_char.
PgRewrite RewriteSql(std::string_view sql, const std::set<int>& serverToChar = {},
                     PgFromTable from = PgFromTable::AsWritten);

}  // namespace oci
