#include "oci/odbc/odbc_sql.h"

#include <cstddef>
#include <string>

namespace oci {
namespace {

// Names in "..." and `...`; where the source reads backslash escapes in strings (MySQL) a
// backslash takes the next byte along.
SqlTokenRules OdbcTokens(bool backslashes) {
  SqlTokenRules rules;
  rules.nameQuotes = "\"`";
  rules.wordExtras = "$#";
  rules.backslashEscapes = backslashes;
  return rules;
}

// A name in double quotes as the source quotes it.
std::string Requoted(std::string_view name, char quote) {
  std::string inner;
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    inner += name[i];
    if (name[i] == '"') ++i;
  }
  std::string out(1, quote);
  for (char c : inner) {
    if (c == quote) out += quote;
    out += c;
  }
  return out + quote;
}

// A name token as the source names it: quotes removed and doubled ones made single; a bare
// word as it stands, which the source folds as it folds names.
std::string NameOf(const SqlToken& token) {
  if (token.kind != SqlTokenKind::QuotedName) return std::string(token.text);
  std::string name;
  for (std::size_t i = 1; i + 1 < token.text.size(); ++i) {
    name += token.text[i];
    if (token.text[i] == token.text[0]) ++i;
  }
  return name;
}

bool IsName(const SqlText& text, std::size_t s) {
  return s < text.Count() && (text.At(s).kind == SqlTokenKind::QuotedName ||
                              (text.At(s).kind == SqlTokenKind::Word && !text.IsWord(s, "from")));
}

}  // namespace

DictionaryQuestion ParseCatalogueQuery(std::string_view sql) {
  return ParseDictionaryQuestion(SqlText(sql, OdbcTokens(false)));
}

OdbcRewrite RewriteForOdbc(std::string_view sql, char quote, const std::set<int>& sourceToChar) {
  SqlText text(sql, OdbcTokens(quote == '`'));
  OdbcRewrite result;
  result.severalStatements = text.SeveralStatements();
  result.isQuery = text.StartsQuery();
  for (std::size_t s = 0; s < text.Count(); ++s) {
    const SqlToken& token = text.At(s);
    if (token.kind == SqlTokenKind::QuotedName && token.text[0] == '"' && quote != ' ' &&
        quote != '"') {
      text.Drop(s);
      text.Before(s, Requoted(token.text, quote));
    }
    // a ROWID is text to every source that has one
    if (text.IsCall(s, "rowidtochar")) text.Drop(s);
  }
  result.dateItems = TakeToCharItems(text, sourceToChar);
  result.sql = text.Text();
  return result;
}

TableRead FindTableRead(std::string_view sql) {
  TableRead read;
  SqlText text(sql, OdbcTokens(false));
  std::size_t first = 0;
  std::size_t last = 0;
  if (!FindFromTable(text, first, last)) return read;
  // each item a name, or a conversion of one: nothing that could aggregate, number or
  // repeat rows
  const std::size_t from = first - 1;
  std::size_t s = 1;
  for (;;) {
    if (text.IsCall(s, "to_char") || text.IsCall(s, "rowidtochar")) {
      // (name) or (name, 'format')
      const std::size_t closing = text.Closing(s + 1);
      const bool format = closing == s + 5 && text.IsSymbol(s + 3, ',') &&
                          text.At(s + 4).kind == SqlTokenKind::String;
      if (!IsName(text, s + 2) || (closing != s + 3 && !format) || closing >= from) return read;
      s = closing + 1;
      read.names.emplace_back();
    } else if (IsName(text, s)) {
      read.names.push_back(NameOf(text.At(s)));
      ++s;
    } else {
      return read;
    }
    if (s == from) break;
    if (!text.IsSymbol(s, ',')) return read;
    ++s;
  }
  std::size_t end = last + 1;
  if (end < text.Count()) {
    if (!text.IsWord(end, "where") || end + 1 >= text.Count()) return read;
    for (std::size_t c = end + 1; c < text.Count(); ++c) {
      if (text.IsSymbol(c, '(')) {
        c = text.Closing(c);
        if (c >= text.Count()) return read;
      } else if (text.IsSymbol(c, ';') || StartsClause(text, c)) {
        return read;
      }
    }
    read.condition = text.Spelled(end + 1, text.Count() - 1);
  }
  read.items = text.Spelled(1, from - 1);
  read.from = text.Spelled(first, last);
  read.table = NameOf(text.At(last));
  if (last != first) read.owner = NameOf(text.At(first));
  read.found = true;
  return read;
}

std::string ChunkOfTableRead(const TableRead& read, std::string_view key, bool keyInItems,
                             std::string_view after, std::size_t limit) {
  std::string name = "\"";
  for (char c : key) {
    if (c == '"') name += '"';
    name += c;
  }
  name += '"';
  std::string sql = "SELECT " + read.items + (keyInItems ? "" : "," + name) + " FROM " + read.from;
  if (!read.condition.empty()) sql += " WHERE (" + read.condition + ")";
  if (!after.empty()) {
    sql += read.condition.empty() ? " WHERE " : " AND ";
    sql += name + " > " + std::string(after);
  }
  return sql + " ORDER BY " + name + " LIMIT " + std::to_string(limit);
}

}  // namespace oci
