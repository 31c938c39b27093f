// What the driver changes in the tool's Oracle-flavoured statements before PostgreSQL sees
// them. Rewrites work on tokens, so that nothing inside a string literal, a quoted name or a
// comment is ever touched.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace oci {

enum class PgTokenKind {
  Space,       // blanks and comments
  Word,        // bare identifier or keyword
  QuotedName,  // "name"
  String,      // '...', E'...', $tag$...$tag$
  Number,
  Symbol,  // any other single character
};

struct PgToken {
  PgTokenKind kind;
  std::string_view text;
};

std::vector<PgToken> TokenizeSql(std::string_view sql);

// A select-list item TO_CHAR(expr[, 'format']) whose value the driver formats itself when
// expr turns out to be a date, so that Oracle's format elements and calendar hold.
struct PgDateItem {
  int column = 0;      // position in the select list, from 0
  std::string format;  // the format model, quotes removed; Oracle's default when absent
  std::string item;    // the item as written, which names the column
};

struct PgRewrite {
  std::string sql;                    // the statement PostgreSQL gets
  std::vector<PgDateItem> dateItems;  // items sent as their bare expression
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
