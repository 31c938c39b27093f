// What the ODBC driver makes of the tool's Oracle-flavoured statements before the data
// source sees them. The work is done on tokens, so that nothing inside a string literal or
// a quoted name is touched.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace oci {

// A dictionary question the driver answers itself from the ODBC catalogue.
struct OdbcCatalogueQuery {
  enum class View { None, Users, Tables };
  View view = View::None;
  std::vector<std::string> columns;  // lower case; "count(*)" for a count
  bool filtered = false;             // WHERE owner = '...'
  std::string owner;                 // the literal's text
  int orderBy = -1;                  // index into columns of the ORDER BY, -1 for none
};

// The statements that name all_users or all_tables the way the tool asks them; view None
// for any other text.
OdbcCatalogueQuery ParseCatalogueQuery(std::string_view sql);

// A top-level select-list item TO_CHAR(expr[, 'format']) that the driver formats itself
// when expr turns out to be a date or timestamp.
struct OdbcDateItem {
  int column = 0;      // position in the select list, from 0
  std::string format;  // the format model, quotes removed; Oracle's default when absent
  std::string item;    // the item as written
};

struct OdbcRewrite {
  std::string sql;                      // what the data source gets
  std::vector<OdbcDateItem> dateItems;  // items sent as their bare expression
  bool isQuery = false;                 // SELECT, WITH, VALUES or a parenthesised query
  bool severalStatements = false;       // more than one statement in the text
};

// Names in double quotes are written in the source's quote character (inner ones doubled),
// ROWIDTOCHAR(x) becomes (x), and TO_CHAR items become their expression, except for the
// columns in sourceToChar, which keep the source's own TO_CHAR. quote ' ' leaves names as
// they are.
OdbcRewrite RewriteForOdbc(std::string_view sql, char quote,
                           const std::set<int>& sourceToChar = {});

}  // namespace oci
