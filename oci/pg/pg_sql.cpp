#include "oci/pg/pg_sql.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>

namespace oci {
namespace {

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordPart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Length of the '...' literal starting at text[0]; backslash escapes only in E'...'.
std::size_t QuotedLength(std::string_view text, char quote, bool backslashes) {
  std::size_t i = 1;
  while (i < text.size()) {
    if (backslashes && text[i] == '\\') {
      i += 2;
      continue;
    }
    if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return text.size();  // unterminated: the server will say so
}

// Length of a $tag$...$tag$ literal at text[0], or 0 when the "$" starts none.
std::size_t DollarQuotedLength(std::string_view text) {
  std::size_t end = 1;
  while (end < text.size() && text[end] != '$') {
    unsigned char c = text[end];
    if (!(std::isalnum(c) || c == '_' || c >= 0x80) || (end == 1 && std::isdigit(c))) return 0;
    ++end;
  }
  if (end >= text.size()) return 0;
  std::string_view tag = text.substr(0, end + 1);
  std::size_t close = text.find(tag, tag.size());
  return close == std::string_view::npos ? text.size() : close + tag.size();
}

std::size_t CommentLength(std::string_view text) {
  if (text.substr(0, 2) == "--") {
    std::size_t end = text.find('\n');
    return end == std::string_view::npos ? text.size() : end + 1;
  }
  // /* */ nests in PostgreSQL
  int depth = 0;
  std::size_t i = 0;
  while (i + 1 < text.size()) {
    if (text[i] == '/' && text[i + 1] == '*') {
      ++depth;
      i += 2;
    } else if (text[i] == '*' && text[i + 1] == '/') {
      i += 2;
      if (--depth == 0) return i;
    } else {
      ++i;
    }
  }
  return text.size();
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

// Words after a FROM item that start the next clause rather than name an alias.
bool StartsClause(std::string_view word) {
  static constexpr std::array<std::string_view, 24> kWords = {
      "where",  "order", "group",  "having", "limit",   "offset",  "join",        "inner",
      "left",   "right", "full",   "cross",  "natural", "on",      "union",       "intersect",
      "except", "for",   "window", "fetch",  "using",   "lateral", "tablesample", "returning"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view w) { return EqualsNoCase(w, word); });
}

// Words that end the select list at its own level.
bool EndsSelectList(std::string_view word) {
  static constexpr std::array<std::string_view, 14> kWords = {
      "from",   "into",  "where",     "group",  "having", "order", "limit",
      "offset", "union", "intersect", "except", "window", "for",   "fetch"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view w) { return EqualsNoCase(w, word); });
}

class Rewriter {
 public:
  explicit Rewriter(std::string_view sql) : tokens_(TokenizeSql(sql)) {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      if (tokens_[i].kind != PgTokenKind::Space) significant_.push_back(i);
    }
    edits_.resize(tokens_.size());
  }

  PgRewrite Run(const std::set<int>& serverToChar, PgFromTable from) {
    PgRewrite result;
    result.severalStatements = SeveralStatements();
    if (!significant_.empty()) {
      const PgToken& first = Sig(0);
      result.isQuery =
          (first.kind == PgTokenKind::Word && (IsWord(0, "select") || IsWord(0, "with") ||
                                               IsWord(0, "values") || IsWord(0, "table"))) ||
          IsSymbol(0, '(');
    }
    RewriteDictionary();
    RewriteRowidFunctions();
    if (IsWord(0, "select")) {
      RewriteDateItems(serverToChar, result.dateItems);
      FindFromTable(from, result.fromTable);
    }
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      const Edit& edit = edits_[i];
      result.sql += edit.before;
      if (!edit.drop) result.sql += tokens_[i].text;
      result.sql += edit.after;
    }
    return result;
  }

 private:
  struct Edit {
    std::string before;
    std::string after;
    bool drop = false;
  };

  std::size_t Count() const { return significant_.size(); }
  const PgToken& Sig(std::size_t s) const { return tokens_[significant_[s]]; }
  Edit& EditOf(std::size_t s) { return edits_[significant_[s]]; }
  bool IsWord(std::size_t s, std::string_view word) const {
    return s < Count() && Sig(s).kind == PgTokenKind::Word && EqualsNoCase(Sig(s).text, word);
  }
  bool IsSymbol(std::size_t s, char c) const {
    return s < Count() && Sig(s).kind == PgTokenKind::Symbol && Sig(s).text[0] == c;
  }

  // Position of the ")" that closes the "(" at significant position open; Count() if none.
  std::size_t Closing(std::size_t open) const {
    int depth = 0;
    for (std::size_t s = open; s < Count(); ++s) {
      if (IsSymbol(s, '(')) ++depth;
      if (IsSymbol(s, ')') && --depth == 0) return s;
    }
    return Count();
  }

  bool SeveralStatements() const {
    for (std::size_t s = 0; s + 1 < Count(); ++s) {
      if (IsSymbol(s, ';')) {
        // a run of ";" at the end is still one statement
        for (std::size_t t = s + 1; t < Count(); ++t) {
          if (!IsSymbol(t, ';')) return true;
        }
        return false;
      }
    }
    return false;
  }

  void RewriteDictionary() {
    for (std::size_t s = 0; s < Count(); ++s) {
      bool users = IsWord(s, "all_users");
      if (!users && !IsWord(s, "all_tables")) continue;
      if (IsSymbol(s + 1, '(') || IsSymbol(s + 1, '.')) continue;  // a function or a schema
      if (s > 0 && IsSymbol(s - 1, '.')) {
        // SYS.ALL_USERS is the same view; any other schema's table of that name is left alone
        if (s < 2 || !IsWord(s - 2, "sys")) continue;
        EditOf(s - 2).drop = true;
        EditOf(s - 1).drop = true;
      }
      Edit& edit = EditOf(s);
      edit.drop = true;
      edit.before = users ? AllUsersQuery() : AllTablesQuery();
      bool aliased = s + 1 < Count() &&
                     (IsWord(s + 1, "as") || Sig(s + 1).kind == PgTokenKind::QuotedName ||
                      (Sig(s + 1).kind == PgTokenKind::Word && !StartsClause(Sig(s + 1).text)));
      if (!aliased) edit.before += users ? " AS all_users" : " AS all_tables";
    }
  }

  void RewriteRowidFunctions() {
    for (std::size_t s = 0; s + 1 < Count(); ++s) {
      if (!(IsWord(s, "rowidtochar") || IsWord(s, "chartorowid")) || !IsSymbol(s + 1, '(')) {
        continue;
      }
      if (s > 0 && IsSymbol(s - 1, '.')) continue;
      std::size_t close = Closing(s + 1);
      if (close == Count()) continue;
      EditOf(s).drop = true;
      EditOf(close).after += "::text";
    }
  }

  void RewriteDateItems(const std::set<int>& serverToChar, std::vector<PgDateItem>& items) {
    std::size_t s = 1;
    if (IsWord(s, "all")) ++s;
    if (IsWord(s, "distinct")) {
      if (IsWord(s + 1, "on")) return;  // DISTINCT ON (...) is rare enough to leave alone
      ++s;
    }
    int column = 0;
    while (s < Count()) {
      std::size_t begin = s;
      int depth = 0;
      bool star = false;
      for (; s < Count(); ++s) {
        if (IsSymbol(s, '(')) ++depth;
        if (IsSymbol(s, ')')) --depth;
        if (depth == 0 && IsSymbol(s, ',')) break;
        if (depth == 0 && IsSymbol(s, ';')) break;
        if (depth == 0 && Sig(s).kind == PgTokenKind::Word && EndsSelectList(Sig(s).text)) break;
        if (depth == 0 && IsSymbol(s, '*')) star = true;
      }
      std::size_t end = s;  // item is [begin, end)
      // after a "*" the item positions no longer match the columns
      if (star) return;
      if (!serverToChar.count(column)) RewriteDateItem(begin, end, column, items);
      ++column;
      if (!IsSymbol(s, ',')) return;
      ++s;
    }
  }

  // SELECT ... FROM [schema.]table followed by the end or a clause of its own: the shape of
  // the tool's statements, whose FROM means the table's own rows, as in Oracle.
  void FindFromTable(PgFromTable from, std::string& table) {
    int depth = 0;
    std::size_t s = 1;
    for (; s < Count(); ++s) {
      if (IsSymbol(s, '(')) ++depth;
      if (IsSymbol(s, ')')) --depth;
      if (depth == 0 && IsWord(s, "from")) break;
    }
    std::size_t first = s + 1;
    auto isName = [&](std::size_t t) {
      return t < Count() &&
             (Sig(t).kind == PgTokenKind::QuotedName ||
              (Sig(t).kind == PgTokenKind::Word && !EditOf(t).drop && EditOf(t).before.empty() &&
               !IsWord(t, "only") && !StartsClause(Sig(t).text)));
    };
    if (!isName(first)) return;
    std::size_t last = first;
    if (IsSymbol(first + 1, '.') && isName(first + 2)) last = first + 2;
    std::size_t next = last + 1;
    static constexpr std::array<std::string_view, 7> kFollowing = {
        "where", "order", "group", "having", "limit", "offset", "fetch"};
    bool ends = next >= Count() || IsSymbol(next, ';') ||
                std::any_of(kFollowing.begin(), kFollowing.end(),
                            [&](std::string_view w) { return IsWord(next, w); });
    if (!ends) return;
    for (std::size_t t = significant_[first]; t <= significant_[last]; ++t) {
      table += tokens_[t].text;
    }
    if (from == PgFromTable::Only) EditOf(first).before += "ONLY ";
  }

  // TO_CHAR(expr) or TO_CHAR(expr, 'literal'), optionally followed by an alias.
  void RewriteDateItem(std::size_t begin, std::size_t end, int column,
                       std::vector<PgDateItem>& items) {
    if (!IsWord(begin, "to_char") || !IsSymbol(begin + 1, '(')) return;
    std::size_t close = Closing(begin + 1);
    if (close >= end) return;
    std::size_t rest = close + 1;
    if (IsWord(rest, "as")) ++rest;
    if (rest < end &&
        (Sig(rest).kind == PgTokenKind::Word || Sig(rest).kind == PgTokenKind::QuotedName)) {
      ++rest;
    }
    if (rest != end) return;  // TO_CHAR(...) is part of a larger expression
    std::size_t comma = close;
    int depth = 0;
    for (std::size_t s = begin + 1; s < close; ++s) {
      if (IsSymbol(s, '(')) ++depth;
      if (IsSymbol(s, ')')) --depth;
      if (depth == 1 && IsSymbol(s, ',')) {
        if (comma != close) return;  // three arguments: not the date form
        comma = s;
      }
    }
    if (comma == begin + 2) return;  // no expression
    PgDateItem item;
    item.column = column;
    item.format = "DD-MON-RR";  // Oracle's default date format
    if (comma != close) {
      if (comma + 2 != close) return;
      std::string_view literal = Sig(comma + 1).text;
      if (Sig(comma + 1).kind != PgTokenKind::String || literal.front() != '\'') return;
      item.format.clear();
      for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        item.format += literal[i];
        if (literal[i] == '\'') ++i;  // '' stands for one quote
      }
      // drop ", 'format'" with the blanks around it
      for (std::size_t t = significant_[comma]; t < significant_[close]; ++t) edits_[t].drop = true;
    }
    for (std::size_t t = significant_[begin]; t <= significant_[end - 1]; ++t) {
      item.item += tokens_[t].text;
    }
    EditOf(begin).drop = true;
    items.push_back(std::move(item));
  }

  std::vector<PgToken> tokens_;
  std::vector<std::size_t> significant_;  // indexes of the tokens that are not blank
  std::vector<Edit> edits_;
};

}  // namespace

std::vector<PgToken> TokenizeSql(std::string_view sql) {
  std::vector<PgToken> tokens;
  std::size_t i = 0;
  while (i < sql.size()) {
    std::string_view rest = sql.substr(i);
    unsigned char c = rest[0];
    PgTokenKind kind = PgTokenKind::Symbol;
    std::size_t length = 1;
    if (std::isspace(c)) {
      kind = PgTokenKind::Space;
      while (length < rest.size() && std::isspace(static_cast<unsigned char>(rest[length]))) {
        ++length;
      }
    } else if (rest.substr(0, 2) == "--" || rest.substr(0, 2) == "/*") {
      kind = PgTokenKind::Space;
      length = CommentLength(rest);
    } else if (c == '\'') {
      kind = PgTokenKind::String;
      length = QuotedLength(rest, '\'', false);
    } else if (c == '"') {
      kind = PgTokenKind::QuotedName;
      length = QuotedLength(rest, '"', false);
    } else if (c == '$' && DollarQuotedLength(rest) > 0) {
      kind = PgTokenKind::String;
      length = DollarQuotedLength(rest);
    } else if (IsWordStart(c)) {
      while (length < rest.size() && IsWordPart(static_cast<unsigned char>(rest[length]))) {
        ++length;
      }
      kind = PgTokenKind::Word;
      // E'...', X'...', B'...', N'...': a prefixed literal
      if (length == 1 && rest.size() > 1 && rest[1] == '\'' &&
          std::string_view("eEbBxXnN").find(rest[0]) != std::string_view::npos) {
        kind = PgTokenKind::String;
        length = 1 + QuotedLength(rest.substr(1), '\'', c == 'e' || c == 'E');
      }
    } else if (std::isdigit(c) ||
               (c == '.' && rest.size() > 1 && std::isdigit(static_cast<unsigned char>(rest[1])))) {
      kind = PgTokenKind::Number;
      while (length < rest.size()) {
        unsigned char d = rest[length];
        bool exponentSign =
            (d == '+' || d == '-') && (rest[length - 1] == 'e' || rest[length - 1] == 'E');
        if (!(std::isalnum(d) || d == '.' || d == '_' || exponentSign)) break;
        ++length;
      }
    }
    tokens.push_back({kind, rest.substr(0, length)});
    i += length;
  }
  return tokens;
}

PgRewrite RewriteSql(std::string_view sql, const std::set<int>& serverToChar, PgFromTable from) {
  return Rewriter(sql).Run(serverToChar, from);
}

}  // namespace oci
