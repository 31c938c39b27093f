// What the ODBC driver makes of the tool's Oracle-flavoured statements before the data
// source sees them, on the tokens and shapes that oci/sql_text.h reads.
#pragma once

#include "oci/sql_text.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace oci {

// The statements that name all_users or all_tables the way the tool asks them, which the
// driver answers itself from the ODBC catalogue; view None for any other text.
DictionaryQuestion ParseCatalogueQuery(std::string_view sql);

struct OdbcRewrite {
  std::string sql;                    // what the data source gets
  std::vector<ToCharItem> dateItems;  // items sent as their bare expression
  bool isQuery = false;               // SELECT, WITH, VALUES or a parenthesised query
  bool severalStatements = false;     // more than one statement in the text
};

// Names in double quotes are written in the source's quote character (inner ones doubled),
// ROWIDTOCHAR(x) becomes (x), and TO_CHAR items become their expression, except for the
// columns in sourceToChar, which keep the source's own TO_CHAR. quote ' ' leaves names as
// they are.
OdbcRewrite RewriteForOdbc(std::string_view sql, char quote,
                           const std::set<int>& sourceToChar = {});

}  // namespace oci
