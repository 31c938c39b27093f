// The drivers' reading of the Oracle statements the engine sends (oci/driver.h): tokens by a
// dialect's quoting rules, edits on those tokens, and the engine's own shapes found in them
// (the TO_CHAR items of a select list, the dictionary questions). Work is done on tokens, so
// that nothing inside a string literal, a quoted name or a comment is ever touched. What a
// driver then sends its database is its own (oci/pg/pg_sql.h, oci/odbc/odbc_sql.h).
#pragma once

#include "oci/driver.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace oci {

enum class SqlTokenKind {
  Space,       // blanks and comments
  Word,        // bare identifier or keyword
  QuotedName,  // "name", or in a dialect's other name quotes
  String,      // '...', and in PostgreSQL E'...', $tag$...$tag$
  Number,
  Symbol,  // any other single character
};

struct SqlToken {
  SqlTokenKind kind;
  std::string_view text;
};

// How a dialect writes its tokens, which each driver gives for its own. A doubled quote
// always stands for one.
struct SqlTokenRules {
  std::string_view nameQuotes = "\"";  // the characters that open a quoted name
  std::string_view wordExtras = "$";   // what a word holds past its first character, beyond
                                       // letters, digits and "_"
  bool backslashEscapes = false;       // a backslash in '...' takes the next byte along
  bool prefixedStrings = false;        // E'...' (with backslash escapes), B'', X'', N''
  bool dollarQuotes = false;           // $tag$...$tag$
  bool nestedComments = false;         // /* /* */ */
  bool numbers = false;                // digits make Number tokens rather than Symbols
};

std::vector<SqlToken> TokenizeSql(std::string_view sql, const SqlTokenRules& rules);

// A statement's tokens, addressed by the position among those that are not blank, with the
// edits a driver makes to them; Text() gives the statement edited.
class SqlText {
 public:
  SqlText(std::string_view sql, const SqlTokenRules& rules);

  std::size_t Count() const { return significant_.size(); }
  const SqlToken& At(std::size_t s) const { return tokens_[significant_[s]]; }
  bool IsWord(std::size_t s, std::string_view word) const;  // any case
  bool IsSymbol(std::size_t s, char c) const;
  // name( at s, not qualified by a schema
  bool IsCall(std::size_t s, std::string_view name) const;
  // The ")" that closes the "(" at open; Count() when none does.
  std::size_t Closing(std::size_t open) const;
  bool SeveralStatements() const;  // a run of ";" at the end is still one statement
  bool StartsQuery() const;        // SELECT, WITH, VALUES or "("
  // The text as written from first to last, blanks within included.
  std::string Spelled(std::size_t first, std::size_t last) const;

  void Drop(std::size_t s) { edits_[significant_[s]].drop = true; }
  // Drops from first up to before end, with the blanks between.
  void DropUntil(std::size_t first, std::size_t end);
  void Before(std::size_t s, std::string_view text) { edits_[significant_[s]].before += text; }
  void After(std::size_t s, std::string_view text) { edits_[significant_[s]].after += text; }
  bool Edited(std::size_t s) const;
  std::string Text() const;

 private:
  struct Edit {
    std::string before;
    std::string after;
    bool drop = false;
  };

  std::vector<SqlToken> tokens_;
  std::vector<std::size_t> significant_;  // indexes of the tokens that are not blank
  std::vector<Edit> edits_;
};

// A top-level select-list item TO_CHAR(expr[, 'format']) that a driver formats itself when
// expr turns out to be a date, so that Oracle's format elements and calendar hold.
struct ToCharItem {
  int column = 0;      // position in the select list, from 0
  std::string format;  // the format model, quotes removed; Oracle's default when absent
  std::string item;    // the item as written, which names the column
};

// The TO_CHAR items of a SELECT, each edited down to its bare expression, except for the
// columns in keep, which stay as they are for the database's own TO_CHAR. None after a "*",
// whose columns the positions no longer match, nor with DISTINCT ON.
std::vector<ToCharItem> TakeToCharItems(SqlText& text, const std::set<int>& keep);

// The column of a TO_CHAR item formatted by the driver: Oracle's VARCHAR2 of a date's text.
// An unknown format element is Oracle's error at parse time, not at the first row.
Status DescribeToCharItem(const ToCharItem& item, ColumnDescription& column);

// A word after a FROM item that starts the next clause rather than names an alias.
bool StartsClause(const SqlText& text, std::size_t s);

// The one table a SELECT reads: SELECT ... FROM [schema.]table followed by the end or a
// clause of its own, the shape of the engine's statements, whose FROM means the table's own
// rows. first and last are where its name starts and ends; a word the driver has already
// edited names none.
bool FindFromTable(const SqlText& text, std::size_t& first, std::size_t& last);

enum class DictionaryView { None, Users, Tables };

// all_users or all_tables named at s as a table, bare or as SYS's; first is then where the
// name starts.
DictionaryView DictionaryViewAt(const SqlText& text, std::size_t s, std::size_t& first);

// A dictionary question as the engine asks it, which a driver may answer from its own
// catalogue: SELECT columns FROM [sys.]view [WHERE owner = '...'] [ORDER BY column].
struct DictionaryQuestion {
  DictionaryView view = DictionaryView::None;
  std::vector<std::string> columns;  // lower case; "count(*)" for a count
  bool filtered = false;             // WHERE owner = '...'
  std::string owner;                 // the literal's text
  int orderBy = -1;                  // index into columns of the ORDER BY, -1 for none
};

// view None for any other text, and for columns the view does not have.
DictionaryQuestion ParseDictionaryQuestion(const SqlText& text);

// The text of a '...' literal as written, its doubled quotes made single.
std::string LiteralText(std::string_view literal);

}  // namespace oci
