#include "oci/sql_text.h"

#include "oci/date_format.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace oci {
namespace {

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }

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

// Length of the quoted token at text[0], closed by the same quote.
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
  return text.size();  // unterminated: the database will say so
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

std::size_t CommentLength(std::string_view text, bool nested) {
  if (text.substr(0, 2) == "--") {
    std::size_t end = text.find('\n');
    return end == std::string_view::npos ? text.size() : end + 1;
  }
  if (!nested) {
    std::size_t end = text.find("*/", 2);
    return end == std::string_view::npos ? text.size() : end + 2;
  }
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

// Words that end the select list at its own level.
bool EndsSelectList(std::string_view word) {
  static constexpr std::array<std::string_view, 14> kWords = {
      "from",   "into",  "where",     "group",  "having", "order", "limit",
      "offset", "union", "intersect", "except", "window", "for",   "fetch"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view w) { return EqualsNoCase(w, word); });
}

// TO_CHAR(expr) or TO_CHAR(expr, 'literal') as the whole item [begin, end), optionally
// followed by an alias.
void TakeToCharItem(SqlText& text, std::size_t begin, std::size_t end, int column,
                    std::vector<ToCharItem>& items) {
  if (!text.IsWord(begin, "to_char") || !text.IsSymbol(begin + 1, '(')) return;
  std::size_t close = text.Closing(begin + 1);
  if (close >= end) return;
  std::size_t rest = close + 1;
  if (text.IsWord(rest, "as")) ++rest;
  if (rest < end && (text.At(rest).kind == SqlTokenKind::Word ||
                     text.At(rest).kind == SqlTokenKind::QuotedName)) {
    ++rest;
  }
  if (rest != end) return;  // TO_CHAR(...) is part of a larger expression
  std::size_t comma = close;
  int depth = 0;
  for (std::size_t s = begin + 1; s < close; ++s) {
    if (text.IsSymbol(s, '(')) ++depth;
    if (text.IsSymbol(s, ')')) --depth;
    if (depth == 1 && text.IsSymbol(s, ',')) {
      if (comma != close) return;  // three arguments: not the date form
      comma = s;
    }
  }
  if (comma == begin + 2) return;  // no expression
  ToCharItem item;
  item.column = column;
  item.format = "DD-MON-RR";  // Oracle's default date format
  if (comma != close) {
    if (comma + 2 != close) return;
    std::string_view literal = text.At(comma + 1).text;
    if (text.At(comma + 1).kind != SqlTokenKind::String || literal.front() != '\'') return;
    item.format = LiteralText(literal);
    text.DropUntil(comma, close);  // ", 'format'" with the blanks around it
  }
  item.item = text.Spelled(begin, end - 1);
  text.Drop(begin);
  items.push_back(std::move(item));
}

}  // namespace

std::vector<SqlToken> TokenizeSql(std::string_view sql, const SqlTokenRules& rules) {
  auto isWordPart = [&](unsigned char c) {
    return std::isalnum(c) || c == '_' || c >= 0x80 ||
           (c != 0 && rules.wordExtras.find(static_cast<char>(c)) != std::string_view::npos);
  };
  std::vector<SqlToken> tokens;
  std::size_t i = 0;
  while (i < sql.size()) {
    std::string_view rest = sql.substr(i);
    unsigned char c = rest[0];
    SqlTokenKind kind = SqlTokenKind::Symbol;
    std::size_t length = 1;
    if (std::isspace(c)) {
      kind = SqlTokenKind::Space;
      while (length < rest.size() && std::isspace(static_cast<unsigned char>(rest[length]))) {
        ++length;
      }
    } else if (rest.substr(0, 2) == "--" || rest.substr(0, 2) == "/*") {
      kind = SqlTokenKind::Space;
      length = CommentLength(rest, rules.nestedComments);
    } else if (c == '\'') {
      kind = SqlTokenKind::String;
      length = QuotedLength(rest, rules.backslashEscapes);
    } else if (c != 0 && rules.nameQuotes.find(static_cast<char>(c)) != std::string_view::npos) {
      kind = SqlTokenKind::QuotedName;
      length = QuotedLength(rest, false);
    } else if (c == '$' && rules.dollarQuotes && DollarQuotedLength(rest) > 0) {
      kind = SqlTokenKind::String;
      length = DollarQuotedLength(rest);
    } else if (IsWordStart(c)) {
      while (length < rest.size() && isWordPart(static_cast<unsigned char>(rest[length]))) {
        ++length;
      }
      kind = SqlTokenKind::Word;
      if (rules.prefixedStrings && length == 1 && rest.size() > 1 && rest[1] == '\'' &&
          std::string_view("eEbBxXnN").find(rest[0]) != std::string_view::npos) {
        kind = SqlTokenKind::String;
        length = 1 + QuotedLength(rest.substr(1), c == 'e' || c == 'E');
      }
    } else if (rules.numbers &&
               (std::isdigit(c) || (c == '.' && rest.size() > 1 &&
                                    std::isdigit(static_cast<unsigned char>(rest[1]))))) {
      kind = SqlTokenKind::Number;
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

SqlText::SqlText(std::string_view sql, const SqlTokenRules& rules)
    : tokens_(TokenizeSql(sql, rules)), edits_(tokens_.size()) {
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    if (tokens_[i].kind != SqlTokenKind::Space) significant_.push_back(i);
  }
}

bool SqlText::IsWord(std::size_t s, std::string_view word) const {
  return s < Count() && At(s).kind == SqlTokenKind::Word && EqualsNoCase(At(s).text, word);
}

bool SqlText::IsSymbol(std::size_t s, char c) const {
  return s < Count() && At(s).kind == SqlTokenKind::Symbol && At(s).text[0] == c;
}

bool SqlText::IsCall(std::size_t s, std::string_view name) const {
  return IsWord(s, name) && IsSymbol(s + 1, '(') && !(s > 0 && IsSymbol(s - 1, '.'));
}

std::size_t SqlText::Closing(std::size_t open) const {
  int depth = 0;
  for (std::size_t s = open; s < Count(); ++s) {
    if (IsSymbol(s, '(')) ++depth;
    if (IsSymbol(s, ')') && --depth == 0) return s;
  }
  return Count();
}

bool SqlText::SeveralStatements() const {
  for (std::size_t s = 0; s + 1 < Count(); ++s) {
    if (!IsSymbol(s, ';')) continue;
    for (std::size_t t = s + 1; t < Count(); ++t) {
      if (!IsSymbol(t, ';')) return true;
    }
    return false;
  }
  return false;
}

bool SqlText::StartsQuery() const {
  return IsWord(0, "select") || IsWord(0, "with") || IsWord(0, "values") || IsSymbol(0, '(');
}

std::string SqlText::Spelled(std::size_t first, std::size_t last) const {
  std::string spelled;
  for (std::size_t t = significant_[first]; t <= significant_[last]; ++t) {
    spelled += tokens_[t].text;
  }
  return spelled;
}

void SqlText::DropUntil(std::size_t first, std::size_t end) {
  for (std::size_t t = significant_[first]; t < significant_[end]; ++t) edits_[t].drop = true;
}

bool SqlText::Edited(std::size_t s) const {
  const Edit& edit = edits_[significant_[s]];
  return edit.drop || !edit.before.empty() || !edit.after.empty();
}

std::string SqlText::Text() const {
  std::string text;
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    const Edit& edit = edits_[i];
    text += edit.before;
    if (!edit.drop) text += tokens_[i].text;
    text += edit.after;
  }
  return text;
}

std::vector<ToCharItem> TakeToCharItems(SqlText& text, const std::set<int>& keep) {
  std::vector<ToCharItem> items;
  if (!text.IsWord(0, "select")) return items;
  std::size_t s = 1;
  if (text.IsWord(s, "all")) ++s;
  if (text.IsWord(s, "distinct")) {
    if (text.IsWord(s + 1, "on")) return items;  // DISTINCT ON (...) is rare enough to leave
    ++s;
  }
  int column = 0;
  while (s < text.Count()) {
    std::size_t begin = s;
    int depth = 0;
    bool star = false;
    for (; s < text.Count(); ++s) {
      if (text.IsSymbol(s, '(')) ++depth;
      if (text.IsSymbol(s, ')')) --depth;
      if (depth == 0 && (text.IsSymbol(s, ',') || text.IsSymbol(s, ';'))) break;
      if (depth == 0 && text.At(s).kind == SqlTokenKind::Word && EndsSelectList(text.At(s).text)) {
        break;
      }
      if (depth == 0 && text.IsSymbol(s, '*')) star = true;
    }
    if (star) break;
    if (!keep.count(column)) TakeToCharItem(text, begin, s, column, items);
    ++column;
    if (!text.IsSymbol(s, ',')) break;
    ++s;
  }
  return items;
}

Status DescribeToCharItem(const ToCharItem& item, ColumnDescription& column) {
  std::string probe;
  if (Status format = FormatDate(OracleDate{}, item.format, probe); !format.ok()) {
    return Fail(format.code, format.detail.empty() ? "'" + item.format + "'" : format.detail);
  }
  column = ColumnDescription{};
  column.name = item.item;
  column.dbType = kTypeVarchar2;
  column.dbSize = 75;  // Oracle's width of a TO_CHAR of a date
  column.displaySize = 75;
  return Ok();
}

bool StartsClause(const SqlText& text, std::size_t s) {
  static constexpr std::array<std::string_view, 24> kWords = {
      "where",  "order", "group",  "having", "limit",   "offset",  "join",        "inner",
      "left",   "right", "full",   "cross",  "natural", "on",      "union",       "intersect",
      "except", "for",   "window", "fetch",  "using",   "lateral", "tablesample", "returning"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view w) { return text.IsWord(s, w); });
}

bool FindFromTable(const SqlText& text, std::size_t& first, std::size_t& last) {
  int depth = 0;
  std::size_t s = 1;
  for (; s < text.Count(); ++s) {
    if (text.IsSymbol(s, '(')) ++depth;
    if (text.IsSymbol(s, ')')) --depth;
    if (depth == 0 && text.IsWord(s, "from")) break;
  }
  auto isName = [&](std::size_t t) {
    return t < text.Count() && (text.At(t).kind == SqlTokenKind::QuotedName ||
                                (text.At(t).kind == SqlTokenKind::Word && !text.Edited(t) &&
                                 !text.IsWord(t, "only") && !StartsClause(text, t)));
  };
  if (!text.IsWord(0, "select") || !isName(s + 1)) return false;
  std::size_t name = s + 1;
  std::size_t end = name;
  if (text.IsSymbol(name + 1, '.') && isName(name + 2)) end = name + 2;
  std::size_t next = end + 1;
  static constexpr std::array<std::string_view, 7> kFollowing = {
      "where", "order", "group", "having", "limit", "offset", "fetch"};
  bool ends = next >= text.Count() || text.IsSymbol(next, ';') ||
              std::any_of(kFollowing.begin(), kFollowing.end(),
                          [&](std::string_view w) { return text.IsWord(next, w); });
  if (!ends) return false;
  first = name;
  last = end;
  return true;
}

DictionaryView DictionaryViewAt(const SqlText& text, std::size_t s, std::size_t& first) {
  bool users = text.IsWord(s, "all_users");
  if (!users && !text.IsWord(s, "all_tables")) return DictionaryView::None;
  if (text.IsSymbol(s + 1, '(') || text.IsSymbol(s + 1, '.')) {
    return DictionaryView::None;  // a function or a schema
  }
  first = s;
  if (s > 0 && text.IsSymbol(s - 1, '.')) {
    // SYS.ALL_USERS is the same view; any other schema's table of that name is not
    if (s < 2 || !text.IsWord(s - 2, "sys")) return DictionaryView::None;
    first = s - 2;
  }
  return users ? DictionaryView::Users : DictionaryView::Tables;
}

DictionaryQuestion ParseDictionaryQuestion(const SqlText& t) {
  DictionaryQuestion question;
  std::size_t s = 0;
  if (!t.IsWord(s++, "select")) return {};
  while (true) {
    if (t.IsWord(s, "count") && t.IsSymbol(s + 1, '(') && t.IsSymbol(s + 2, '*') &&
        t.IsSymbol(s + 3, ')')) {
      question.columns.push_back("count(*)");
      s += 4;
    } else if (s < t.Count() && t.At(s).kind == SqlTokenKind::Word && !t.IsWord(s, "from")) {
      question.columns.push_back(Lower(t.At(s).text));
      ++s;
    } else {
      return {};
    }
    if (!t.IsSymbol(s, ',')) break;
    ++s;
  }
  if (!t.IsWord(s++, "from")) return {};
  if (t.IsWord(s, "sys") && t.IsSymbol(s + 1, '.')) s += 2;
  std::size_t first = s;
  DictionaryView view = DictionaryViewAt(t, s, first);
  if (view == DictionaryView::None) return {};
  ++s;
  if (t.IsWord(s, "where")) {
    if (!t.IsWord(s + 1, "owner") || !t.IsSymbol(s + 2, '=') || s + 3 >= t.Count() ||
        t.At(s + 3).kind != SqlTokenKind::String) {
      return {};
    }
    question.filtered = true;
    question.owner = LiteralText(t.At(s + 3).text);
    s += 4;
  }
  if (t.IsWord(s, "order") && t.IsWord(s + 1, "by") && s + 2 < t.Count() &&
      t.At(s + 2).kind == SqlTokenKind::Word) {
    std::string name = Lower(t.At(s + 2).text);
    auto found = std::find(question.columns.begin(), question.columns.end(), name);
    if (found == question.columns.end()) return {};
    question.orderBy = static_cast<int>(found - question.columns.begin());
    s += 3;
  }
  while (t.IsSymbol(s, ';')) ++s;
  if (s != t.Count()) return {};
  std::set<std::string> known = view == DictionaryView::Users
                                    ? std::set<std::string>{"username", "user_id", "created"}
                                    : std::set<std::string>{"owner", "table_name", "num_rows"};
  for (const std::string& column : question.columns) {
    if (column != "count(*)" && !known.count(column)) return {};
  }
  question.view = view;
  return question;
}

std::string LiteralText(std::string_view literal) {
  std::string text;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    text += literal[i];
    if (literal[i] == '\'') ++i;
  }
  return text;
}

}  // namespace oci
