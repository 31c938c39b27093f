#include "oci/pg/pg_sql.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace oci {
namespace {

// The dictionary views of the tool's catalogue queries, from pg_catalog: schemas that hold
// tables the session may read are the users, and only those tables are listed. Names stay as
// stored; partitions are left to their parent, and no system schema is offered.
constexpr std::string_view kReadableTable =
    "c.relkind IN ('r','p','m','f') AND NOT c.relispartition"
    " AND n.nspname !~ '^pg_' AND n.nspname <> 'information_schema'"
    " AND pg_catalog.has_schema_privilege(n.oid, 'USAGE')"
    " AND pg_catalog.has_table_privilege(c.oid, 'SELECT')";

std::string AllUsersQuery() {
  return std::string(
             "(SELECT u.nspname::text AS username, u.oid::bigint AS user_id, NULL::date AS created"
             " FROM pg_catalog.pg_namespace u WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_class c"
             " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.oid = u.oid AND ") +
         std::string(kReadableTable) + "))";
}

std::string AllTablesQuery() {
  return std::string(
             "(SELECT n.nspname::text AS owner, c.relname::text AS table_name,"
             " c.reltuples::bigint AS num_rows FROM pg_catalog.pg_class c"
             " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE ") +
         std::string(kReadableTable) + ")";
}

// Words after a FROM item that start the next clause rather than name an alias.
bool StartsClause(const SqlText& text, std::size_t s) {
  static constexpr std::array<std::string_view, 24> kWords = {
      "where",  "order", "group",  "having", "limit",   "offset",  "join",        "inner",
      "left",   "right", "full",   "cross",  "natural", "on",      "union",       "intersect",
      "except", "for",   "window", "fetch",  "using",   "lateral", "tablesample", "returning"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view w) { return text.IsWord(s, w); });
}

void RewriteDictionary(SqlText& text) {
  for (std::size_t s = 0; s < text.Count(); ++s) {
    std::size_t first = s;
    DictionaryView view = DictionaryViewAt(text, s, first);
    if (view == DictionaryView::None) continue;
    for (std::size_t t = first; t <= s; ++t) text.Drop(t);
    bool users = view == DictionaryView::Users;
    text.Before(s, users ? AllUsersQuery() : AllTablesQuery());
    bool aliased = s + 1 < text.Count() &&
                   (text.IsWord(s + 1, "as") || text.At(s + 1).kind == SqlTokenKind::QuotedName ||
                    (text.At(s + 1).kind == SqlTokenKind::Word && !StartsClause(text, s + 1)));
    if (!aliased) text.Before(s, users ? " AS all_users" : " AS all_tables");
  }
}

void RewriteRowidFunctions(SqlText& text) {
  for (std::size_t s = 0; s + 1 < text.Count(); ++s) {
    if (!text.IsCall(s, "rowidtochar") && !text.IsCall(s, "chartorowid")) continue;
    std::size_t close = text.Closing(s + 1);
    if (close == text.Count()) continue;
    text.Drop(s);
    text.After(close, "::text");
  }
}

// SELECT ... FROM [schema.]table followed by the end or a clause of its own: the shape of
// the tool's statements, whose FROM means the table's own rows, as in Oracle.
void FindFromTable(SqlText& text, PgFromTable from, std::string& table) {
  int depth = 0;
  std::size_t s = 1;
  for (; s < text.Count(); ++s) {
    if (text.IsSymbol(s, '(')) ++depth;
    if (text.IsSymbol(s, ')')) --depth;
    if (depth == 0 && text.IsWord(s, "from")) break;
  }
  std::size_t first = s + 1;
  auto isName = [&](std::size_t t) {
    return t < text.Count() && (text.At(t).kind == SqlTokenKind::QuotedName ||
                                (text.At(t).kind == SqlTokenKind::Word && !text.Edited(t) &&
                                 !text.IsWord(t, "only") && !StartsClause(text, t)));
  };
  if (!isName(first)) return;
  std::size_t last = first;
  if (text.IsSymbol(first + 1, '.') && isName(first + 2)) last = first + 2;
  std::size_t next = last + 1;
  static constexpr std::array<std::string_view, 7> kFollowing = {
      "where", "order", "group", "having", "limit", "offset", "fetch"};
  bool ends = next >= text.Count() || text.IsSymbol(next, ';') ||
              std::any_of(kFollowing.begin(), kFollowing.end(),
                          [&](std::string_view w) { return text.IsWord(next, w); });
  if (!ends) return;
  table = text.Spelled(first, last);
  if (from == PgFromTable::Only) text.Before(first, "ONLY ");
}

}  // namespace

PgRewrite RewriteSql(std::string_view sql, const std::set<int>& serverToChar, PgFromTable from) {
  SqlText text(sql, kPostgresTokens);
  PgRewrite result;
  result.severalStatements = text.SeveralStatements();
  result.isQuery = text.StartsQuery() || text.IsWord(0, "table");
  RewriteDictionary(text);
  RewriteRowidFunctions(text);
  if (text.IsWord(0, "select")) {
    result.dateItems = TakeToCharItems(text, serverToChar);
    FindFromTable(text, from, result.fromTable);
  }
  result.sql = text.Text();
  return result;
}

}  // namespace oci
