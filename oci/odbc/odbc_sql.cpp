#include "oci/odbc/odbc_sql.h"

#include <cstddef>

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

}  // namespace oci
