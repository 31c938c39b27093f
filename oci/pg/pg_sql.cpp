#include "oci/pg/pg_sql.h"

#include <cstddef>

namespace oci {
namespace {

SqlTokenRules PostgresTokens() {
  SqlTokenRules rules;
  rules.prefixedStrings = true;
  rules.dollarQuotes = true;
  rules.nestedComments = true;
  rules.numbers = true;
  return rules;
}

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

}  // namespace

PgRewrite RewriteSql(std::string_view sql, const std::set<int>& serverToChar, PgFromTable from) {
  SqlText text(sql, PostgresTokens());
  PgRewrite result;
  result.severalStatements = text.SeveralStatements();
  result.isQuery = text.StartsQuery() || text.IsWord(0, "table");
  RewriteDictionary(text);
  RewriteRowidFunctions(text);
  if (text.IsWord(0, "select")) {
    result.dateItems = TakeToCharItems(text, serverToChar);
    std::size_t first = 0;
    std::size_t last = 0;
    if (FindFromTable(text, first, last)) {
      result.fromTable = text.Spelled(first, last);
      if (from == PgFromTable::Only) text.Before(first, "ONLY ");
    }
  }
  result.sql = text.Text();
  return result;
}

}  // namespace oci
