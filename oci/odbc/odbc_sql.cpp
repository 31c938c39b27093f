#include "oci/odbc/odbc_sql.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>

namespace oci {
namespace {

enum class Kind { Space, Word, QuotedName, String, Symbol };

struct Token {
  Kind kind;
  std::string_view text;
};

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordPart(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Length of the quoted token at text[0]; a doubled quote stands for one, and where the
// source reads backslash escapes in strings (MySQL) a backslash takes the next byte along.
std::size_t QuotedLength(std::string_view text, bool backslashes) {
  const char quote = text[0];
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
  return text.size();  // unterminated: the source will say so
}

std::vector<Token> Tokenize(std::string_view sql, bool backslashes) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < sql.size()) {
    std::string_view rest = sql.substr(i);
    unsigned char c = rest[0];
    Kind kind = Kind::Symbol;
    std::size_t length = 1;
    if (std::isspace(c)) {
      kind = Kind::Space;
      while (length < rest.size() && std::isspace(static_cast<unsigned char>(rest[length]))) {
        ++length;
      }
    } else if (rest.substr(0, 2) == "--") {
      kind = Kind::Space;
      std::size_t end = rest.find('\n');
      length = end == std::string_view::npos ? rest.size() : end + 1;
    } else if (rest.substr(0, 2) == "/*") {
      kind = Kind::Space;
      std::size_t end = rest.find("*/", 2);
      length = end == std::string_view::npos ? rest.size() : end + 2;
    } else if (c == '\'') {
      kind = Kind::String;
      length = QuotedLength(rest, backslashes);
    } else if (c == '"' || c == '`') {
      kind = Kind::QuotedName;
      length = QuotedLength(rest, false);
    } else if (IsWordStart(c)) {
      kind = Kind::Word;
      while (length < rest.size() && IsWordPart(static_cast<unsigned char>(rest[length]))) {
        ++length;
      }
    }
    tokens.push_back({kind, rest.substr(0, length)});
    i += length;
  }
  return tokens;
}

std::vector<Token> Significant(std::string_view sql, bool backslashes) {
  std::vector<Token> tokens = Tokenize(sql, backslashes);
  std::erase_if(tokens, [](const Token& t) { return t.kind == Kind::Space; });
  return tokens;
}

bool IsWord(const std::vector<Token>& t, std::size_t s, std::string_view word) {
  return s < t.size() && t[s].kind == Kind::Word && EqualsNoCase(t[s].text, word);
}
bool IsSymbol(const std::vector<Token>& t, std::size_t s, char c) {
  return s < t.size() && t[s].kind == Kind::Symbol && t[s].text[0] == c;
}

// The text of a '...' literal, its doubled quotes made single.
std::string LiteralText(std::string_view literal) {
  std::string text;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    text += literal[i];
    if (literal[i] == '\'') ++i;
  }
  return text;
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

// Words that end the select list at its own level.
bool EndsSelectList(std::string_view word) {
  static constexpr std::array<std::string_view, 14> kWords = {
      "from",   "into",  "where",     "group",  "having", "order", "limit",
      "offset", "union", "intersect", "except", "window", "for",   "fetch"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view w) { return EqualsNoCase(w, word); });
}

}  // namespace

OdbcCatalogueQuery ParseCatalogueQuery(std::string_view sql) {
  const std::vector<Token> t = Significant(sql, false);
  OdbcCatalogueQuery query;
  std::size_t s = 0;
  if (!IsWord(t, s++, "select")) return {};
  while (true) {
    if (IsWord(t, s, "count") && IsSymbol(t, s + 1, '(') && IsSymbol(t, s + 2, '*') &&
        IsSymbol(t, s + 3, ')')) {
      query.columns.push_back("count(*)");
      s += 4;
    } else if (s < t.size() && t[s].kind == Kind::Word && !EqualsNoCase(t[s].text, "from")) {
      query.columns.push_back(Lower(t[s].text));
      ++s;
    } else {
      return {};
    }
    if (!IsSymbol(t, s, ',')) break;
    ++s;
  }
  if (!IsWord(t, s++, "from")) return {};
  if (IsWord(t, s, "sys") && IsSymbol(t, s + 1, '.')) s += 2;
  OdbcCatalogueQuery::View view = IsWord(t, s, "all_users")    ? OdbcCatalogueQuery::View::Users
                                  : IsWord(t, s, "all_tables") ? OdbcCatalogueQuery::View::Tables
                                                               : OdbcCatalogueQuery::View::None;
  if (view == OdbcCatalogueQuery::View::None) return {};
  ++s;
  if (IsWord(t, s, "where")) {
    if (!IsWord(t, s + 1, "owner") || !IsSymbol(t, s + 2, '=') || s + 3 >= t.size() ||
        t[s + 3].kind != Kind::String) {
      return {};
    }
    query.filtered = true;
    query.owner = LiteralText(t[s + 3].text);
    s += 4;
  }
  if (IsWord(t, s, "order") && IsWord(t, s + 1, "by") && s + 2 < t.size() &&
      t[s + 2].kind == Kind::Word) {
    std::string name = Lower(t[s + 2].text);
    auto found = std::find(query.columns.begin(), query.columns.end(), name);
    if (found == query.columns.end()) return {};
    query.orderBy = static_cast<int>(found - query.columns.begin());
    s += 3;
  }
  while (IsSymbol(t, s, ';')) ++s;
  if (s != t.size()) return {};
  std::set<std::string> known = view == OdbcCatalogueQuery::View::Users
                                    ? std::set<std::string>{"username", "user_id", "created"}
                                    : std::set<std::string>{"owner", "table_name", "num_rows"};
  for (const std::string& column : query.columns) {
    if (column != "count(*)" && !known.count(column)) return {};
  }
  query.view = view;
  return query;
}

OdbcRewrite RewriteForOdbc(std::string_view sql, char quote, const std::set<int>& sourceToChar) {
  const std::vector<Token> all = Tokenize(sql, quote == '`');
  std::vector<std::size_t> sig;  // indexes of the tokens that are not blank
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].kind != Kind::Space) sig.push_back(i);
  }
  std::vector<Token> t;
  for (std::size_t i : sig) t.push_back(all[i]);
  std::vector<bool> drop(all.size(), false);
  std::vector<std::string> replace(all.size());
  std::vector<bool> replaced(all.size(), false);

  OdbcRewrite result;
  for (std::size_t s = 0; s + 1 < t.size(); ++s) {
    if (!IsSymbol(t, s, ';')) continue;
    for (std::size_t u = s + 1; u < t.size(); ++u) {
      if (!IsSymbol(t, u, ';')) result.severalStatements = true;
    }
    break;
  }
  result.isQuery = IsWord(t, 0, "select") || IsWord(t, 0, "with") || IsWord(t, 0, "values") ||
                   IsSymbol(t, 0, '(');

  auto closing = [&](std::size_t open) {
    int depth = 0;
    for (std::size_t s = open; s < t.size(); ++s) {
      if (IsSymbol(t, s, '(')) ++depth;
      if (IsSymbol(t, s, ')') && --depth == 0) return s;
    }
    return t.size();
  };

  for (std::size_t s = 0; s < t.size(); ++s) {
    if (t[s].kind == Kind::QuotedName && t[s].text[0] == '"' && quote != ' ' && quote != '"') {
      replace[sig[s]] = Requoted(t[s].text, quote);
      replaced[sig[s]] = true;
    }
    // a ROWID is text to every source that has one
    if (IsWord(t, s, "rowidtochar") && IsSymbol(t, s + 1, '(') && !IsSymbol(t, s - 1, '.')) {
      drop[sig[s]] = true;
    }
  }

  if (IsWord(t, 0, "select")) {
    std::size_t s = 1;
    if (IsWord(t, s, "all") || IsWord(t, s, "distinct")) ++s;
    int column = 0;
    while (s < t.size()) {
      std::size_t begin = s;
      int depth = 0;
      bool star = false;
      for (; s < t.size(); ++s) {
        if (IsSymbol(t, s, '(')) ++depth;
        if (IsSymbol(t, s, ')')) --depth;
        if (depth == 0 && (IsSymbol(t, s, ',') || IsSymbol(t, s, ';'))) break;
        if (depth == 0 && t[s].kind == Kind::Word && EndsSelectList(t[s].text)) break;
        if (depth == 0 && IsSymbol(t, s, '*')) star = true;
      }
      if (star) break;  // after a "*" the item positions no longer match the columns
      std::size_t end = s;
      if (!sourceToChar.count(column) && IsWord(t, begin, "to_char") &&
          IsSymbol(t, begin + 1, '(')) {
        std::size_t close = closing(begin + 1);
        std::size_t rest = close + 1;
        if (IsWord(t, rest, "as")) ++rest;
        if (rest < end && (t[rest].kind == Kind::Word || t[rest].kind == Kind::QuotedName)) ++rest;
        std::size_t comma = close;
        int inner = 0;
        bool simple = close < end && rest == end;
        for (std::size_t u = begin + 1; simple && u < close; ++u) {
          if (IsSymbol(t, u, '(')) ++inner;
          if (IsSymbol(t, u, ')')) --inner;
          if (inner == 1 && IsSymbol(t, u, ',')) {
            if (comma != close) simple = false;
            comma = u;
          }
        }
        if (simple && comma == begin + 2) simple = false;  // no expression
        if (simple && comma != close && (comma + 2 != close || t[comma + 1].kind != Kind::String)) {
          simple = false;
        }
        if (simple) {
          OdbcDateItem item;
          item.column = column;
          item.format = comma != close ? LiteralText(t[comma + 1].text) : "DD-MON-RR";
          for (std::size_t i = sig[begin]; i <= sig[end - 1]; ++i) item.item += all[i].text;
          drop[sig[begin]] = true;
          for (std::size_t i = sig[comma]; i < sig[close]; ++i) drop[i] = true;
          result.dateItems.push_back(std::move(item));
        }
      }
      ++column;
      if (!IsSymbol(t, s, ',')) break;
      ++s;
    }
  }

  for (std::size_t i = 0; i < all.size(); ++i) {
    if (drop[i]) continue;
    result.sql += replaced[i] ? std::string_view(replace[i]) : all[i].text;
  }
  return result;
}

}  // namespace oci
