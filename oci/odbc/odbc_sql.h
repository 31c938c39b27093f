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

// The engine's read of a table's rows: SELECT names and TO_CHAR or ROWIDTOCHAR of names FROM
// [owner.]table [WHERE condition], nothing after. found is false for any other statement.
struct TableRead {
  bool found = false;
  std::string owner;               // as the source names it; "" when the statement names none
  std::string table;               // as the source names it
  std::string items;               // the select list as written
  std::vector<std::string> names;  // of each item a bare name, as the source names it; else ""
  std::string from;                // the table as written
  std::string condition;           // as written; "" for none
};
TableRead FindTableRead(std::string_view sql);

// The read of one chunk of a table in the order of its integer key: the rows whose key is
// above after ("" for the first chunk), at most limit of them, the key added as the last
// column unless it is one of the items already. key is the source's name of the column;
// after the text of an integer.
std::string ChunkOfTableRead(const TableRead& read, std::string_view key, bool keyInItems,
                             std::string_view after, std::size_t limit);

}  // namespace oci
