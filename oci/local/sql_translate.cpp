#include "oci/local/sql_translate.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <set>

namespace oci::local {

namespace {

constexpr std::string_view kAliasPrefix = "ora$";
constexpr std::size_t kMaxNameBytes = 128;
constexpr std::size_t kNoIndex = std::string::npos;

enum class TokenType { kSpace, kComment, kWord, kQuotedWord, kString, kNumber, kSymbol };

struct Token {
  TokenType type;
  std::string_view text;
};

// ASCII only: identifiers fold the same whatever the process's locale.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordStart(unsigned char c) { return IsAsciiLetter(c) || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) {
  return IsWordStart(c) || std::isdigit(c) || c == '$' || c == '#';
}

bool IsSymbolText(const Token& token, char symbol) {
  return token.type == TokenType::kSymbol && token.text.size() == 1 && token.text[0] == symbol;
}

// Folds constant chains 'a'||CHR(10)||'b', as the export writes text with bytes that are not
// plain, into one literal while the text is read: neither the token list nor SQLite's
// expression tree (at most 1000 deep) then grows with the number of pieces.
class ChainFolder {
 public:
  ChainFolder(std::vector<Token>& tokens, std::deque<std::string>& storage)
      : tokens_(tokens), storage_(storage) {}

  // After each token: joins a piece that has just ended to the piece before its "||". A
  // piece's value is only read once it is known to be joined.
  void Fold() {
    std::size_t end = tokens_.size() - 1;
    std::size_t start = PieceStart(end);
    if (start == kNoIndex || start < 3) return;
    if (!IsSymbolText(tokens_[start - 1], '|') || !IsSymbolText(tokens_[start - 2], '|')) return;
    std::size_t before = start - 3;
    if (before != chain_) {
      std::size_t first = PieceStart(before);
      if (first == kNoIndex) return;
      // A sign binds tighter than || in SQLite: -'1'||'2' is (-'1')||'2'.
      if (first > 0 &&
          (IsSymbolText(tokens_[first - 1], '-') || IsSymbolText(tokens_[first - 1], '+') ||
           IsSymbolText(tokens_[first - 1], '~'))) {
        return;
      }
      Finish();
      AppendValue(first, before);
      chain_ = first;
    }
    AppendValue(start, end);
    tokens_.resize(chain_ + 1);
  }

  // The literal of the last chain; a NUL byte cannot stand in SQLite's SQL text.
  void Finish() {
    if (chain_ == kNoIndex) return;
    std::string& sql = storage_.emplace_back();
    if (bytes_.find('\0') == std::string::npos) {
      sql.reserve(bytes_.size() + 2);
      sql += '\'';
      for (char c : bytes_) {
        sql += c;
        if (c == '\'') sql += c;
      }
      sql += '\'';
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      sql = "CAST(X'";
      for (unsigned char c : bytes_) {
        sql += kDigits[c >> 4];
        sql += kDigits[c & 15];
      }
      sql += "' AS TEXT)";
    }
    tokens_[chain_] = {TokenType::kString, sql};
    chain_ = kNoIndex;
    bytes_.clear();
  }

 private:
  // Where the string literal, CHR(digits) or chain being folded that ends at token end
  // starts; kNoIndex when none ends there.
  std::size_t PieceStart(std::size_t end) const {
    if (end == chain_) return chain_;
    const Token& last = tokens_[end];
    if (last.type == TokenType::kString) {
      // X'..' and N'..' are other literals.
      if (end > 0 && tokens_[end - 1].type == TokenType::kWord) return kNoIndex;
      if (last.text.size() < 2 || last.text.back() != '\'') return kNoIndex;
      return end;
    }
    if (!IsSymbolText(last, ')') || end < 3) return kNoIndex;
    const Token& digits = tokens_[end - 1];
    const Token& name = tokens_[end - 3];
    if (digits.type != TokenType::kNumber || !IsSymbolText(tokens_[end - 2], '(') ||
        name.type != TokenType::kWord || name.text.size() != 3 || (name.text[0] | 0x20) != 'c' ||
        (name.text[1] | 0x20) != 'h' || (name.text[2] | 0x20) != 'r') {
      return kNoIndex;
    }
    if (end > 3 && IsSymbolText(tokens_[end - 4], '.')) return kNoIndex;  // a schema's function
    unsigned code = 0;
    auto [next, error] =
        std::from_chars(digits.text.data(), digits.text.data() + digits.text.size(), code);
    if (error != std::errc{} || next != digits.text.data() + digits.text.size()) return kNoIndex;
    return end - 3;
  }

  // Adds the value of the piece from start to end to the chain's.
  void AppendValue(std::size_t start, std::size_t end) {
    if (start == chain_) return;
    std::string_view text = tokens_[start].text;
    if (start == end) {
      for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        bytes_ += text[i];
        if (text[i] == '\'') ++i;
      }
      return;
    }
    std::string_view digits = tokens_[end - 1].text;
    unsigned code = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), code);
    bytes_ += static_cast<char>(code % 256);
  }

  std::vector<Token>& tokens_;
  std::deque<std::string>& storage_;  // the folded literals' text, which tokens point into
  std::size_t chain_ = kNoIndex;      // the token that stands for the chain being folded
  std::string bytes_;                 // that chain's value
};

std::vector<Token> Tokenize(std::string_view sql, std::deque<std::string>& storage) {
  std::vector<Token> tokens;
  ChainFolder folder(tokens, storage);
  std::size_t i = 0;
  const std::size_t n = sql.size();
  auto push = [&](TokenType type, std::size_t start) {
    tokens.push_back({type, sql.substr(start, i - start)});
    if (type == TokenType::kString || type == TokenType::kSymbol) folder.Fold();
  };
  while (i < n) {
    std::size_t start = i;
    unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      while (i < n && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
      push(TokenType::kSpace, start);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      push(TokenType::kComment, start);
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      std::size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      push(TokenType::kComment, start);
    } else if (c == '\'' || c == '"') {
      ++i;
      while (i < n) {
        if (sql[i] == static_cast<char>(c)) {
          if (i + 1 < n && sql[i + 1] == static_cast<char>(c)) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      push(c == '\'' ? TokenType::kString : TokenType::kQuotedWord, start);
    } else if (std::isdigit(c) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      while (i < n && (std::isdigit(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) ++i;
      if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (sql[j] == '+' || sql[j] == '-')) ++j;
        if (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) {
          i = j;
          while (i < n && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
        }
      }
      push(TokenType::kNumber, start);
    } else if (IsWordStart(c)) {
      while (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) ++i;
      push(TokenType::kWord, start);
    } else {
      ++i;
      push(TokenType::kSymbol, start);
    }
  }
  folder.Finish();
  return tokens;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

std::string Unquote(std::string_view quoted) {
  std::string name;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    name += quoted[i];
    if (quoted[i] == '"' && i + 2 < quoted.size() && quoted[i + 1] == '"') ++i;
  }
  return name;
}

bool IsSymbol(const Token& token, char symbol) { return IsSymbolText(token, symbol); }

bool IsWord(const Token& token, std::string_view upperWord) {
  if (token.type != TokenType::kWord || token.text.size() != upperWord.size()) return false;
  for (std::size_t i = 0; i < upperWord.size(); ++i) {
    if (AsciiUpper(token.text[i]) != upperWord[i]) return false;
  }
  return true;
}

bool IsOneOf(const std::string& word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (word == w) return true;
  }
  return false;
}

// Words that end a column's type in a column definition.
bool EndsColumnType(const Token& token) {
  if (token.type != TokenType::kWord) return true;
  return IsOneOf(Upper(token.text),
                 {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT", "COLLATE",
                  "REFERENCES", "GENERATED", "AS", "ENABLE", "DISABLE"});
}

// The significant tokens (no blanks, no comments) of a statement, by index into tokens.
class Cursor {
 public:
  explicit Cursor(const std::vector<Token>& tokens) : tokens_(tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].type != TokenType::kSpace && tokens[i].type != TokenType::kComment) {
        significant_.push_back(i);
      }
    }
  }
  std::size_t Count() const { return significant_.size(); }
  std::size_t Index(std::size_t k) const { return significant_[k]; }
  const Token& At(std::size_t k) const {
    static const Token kNone{TokenType::kSpace, {}};
    return k < significant_.size() ? tokens_[significant_[k]] : kNone;
  }

 private:
  const std::vector<Token>& tokens_;
  std::vector<std::size_t> significant_;
};

// The numbers of a type's parentheses ("10,2", "*,2"); kNoSize for '*' or none.
constexpr long long kNoSize = -1000;
// More digits than any double has before its point.
constexpr long long kNoDigitLimit = 400;

std::vector<long long> SizeNumbers(std::string_view sizes) {
  std::vector<long long> numbers;
  while (!sizes.empty()) {
    std::string_view part = sizes.substr(0, sizes.find(','));
    sizes.remove_prefix(std::min(sizes.size(), part.size() + 1));
    long long value = kNoSize;
    auto [next, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Digits past any limit are a size too large, not no size.
    if (error == std::errc::result_out_of_range) value = part[0] == '-' ? -(1LL << 62) : 1LL << 62;
    numbers.push_back(value);
  }
  return numbers;
}

std::string QuotedName(std::string_view name, char quote) {
  std::string quoted(1, quote);
  for (char c : name) {
    quoted += c;
    if (c == quote) quoted += c;
  }
  return quoted + quote;
}

// The server's limits on a column's type, and the check that keeps its values to the type,
// as a column constraint ("" for a type without one). Oracle's lengths are bytes here.
Status ColumnTypeCheck(const std::string& words, std::string_view sizes, bool characters,
                       const std::string& table, const std::string& column, std::string& check) {
  std::string first = words.substr(0, words.find(' '));
  std::vector<long long> numbers = SizeNumbers(sizes);
  long long size = numbers.empty() ? kNoSize : numbers[0];
  long long scale = numbers.size() > 1 ? numbers[1] : kNoSize;
  bool varying = IsOneOf(first, {"VARCHAR2", "VARCHAR", "NVARCHAR2"}) ||
                 (first == "CHARACTER" && words.find("VARYING") != std::string::npos);
  bool fixed = !varying && IsOneOf(first, {"CHAR", "NCHAR", "CHARACTER"});
  std::string kind;
  long long limit = 0;
  if (varying || fixed || first == "RAW") {
    long long most = varying ? 4000 : 2000;
    if (size == 0) return Fail(1723, column);
    if (size > most) return Fail(910, column);
    if (first == "RAW") return Ok();
    kind = characters ? "3" : "1";
    limit = size != kNoSize ? size : fixed ? 1 : most;
  } else if (IsOneOf(first, {"NUMBER", "NUMERIC", "DECIMAL", "DEC"})) {
    if (size != kNoSize && (size < 1 || size > 38)) return Fail(1727, column);
    if (scale != kNoSize && (scale < -84 || scale > 127)) return Fail(1728, column);
    kind = "2";
    // NUMBER(p,s) holds values below 10^(p-s).
    limit = size == kNoSize ? kNoDigitLimit : size - (scale == kNoSize ? 0 : scale);
  } else if (first == "FLOAT") {
    if (size != kNoSize && (size < 1 || size > 126)) return Fail(1724, column);
    kind = "2";
    limit = kNoDigitLimit;
  } else if (IsOneOf(first, {"INTEGER", "INT", "SMALLINT", "REAL", "DOUBLE", "BINARY_FLOAT",
                             "BINARY_DOUBLE"})) {
    kind = "2";
    limit = kNoDigitLimit;
  } else if (first == "DATE") {
    kind = "12";
  } else if (first == "ROWID") {
    kind = "11";
  } else {
    return Ok();
  }
  std::string where = QuotedName(table, '"') + "." + QuotedName(column, '"');
  // One literal for the rest: each INSERT compiles the checks again, and the fewer their
  // terms, the less a bulk load pays for them.
  std::string spec = kind + " " + std::to_string(limit) + " " + where;
  check = " CHECK(ORA_CHECK(" + QuotedName(column, '"') + "," + QuotedName(spec, '\'') + "))";
  return Ok();
}

// Replaces the column types of one column definition starting at significant token k, and
// sets end to the significant index after it (at its ',' or ')').
Status RewriteColumnDefinition(const Cursor& sig, std::size_t k, const std::string& table,
                               std::vector<std::string>& out, std::size_t& end) {
  const Token& first = sig.At(k);
  bool isConstraint =
      first.type == TokenType::kWord &&
      IsOneOf(Upper(first.text), {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"});
  std::size_t typeStart = k + 1;
  std::size_t typeEnd = typeStart;
  std::string words;
  std::string sizes;
  bool haveSizes = false;
  bool characters = false;
  std::string check;
  if (!isConstraint) {
    while (typeEnd < sig.Count()) {
      const Token& token = sig.At(typeEnd);
      if (IsSymbol(token, '(') && typeEnd > typeStart) {
        std::size_t depth = 0;
        std::size_t j = typeEnd;
        for (; j < sig.Count(); ++j) {
          const Token& inner = sig.At(j);
          if (IsSymbol(inner, '(')) ++depth;
          if (IsSymbol(inner, ')') && --depth == 0) break;
          // Oracle's length semantics (20 CHAR, 20 BYTE) are sizes in bytes to describe;
          // the check counts characters where the definition says so.
          if (j > typeEnd && !haveSizes && inner.type != TokenType::kWord) {
            sizes += std::string(inner.text);
          }
          if (j > typeEnd && !haveSizes && IsWord(inner, "CHAR")) characters = true;
        }
        haveSizes = true;
        typeEnd = j + 1;
        continue;
      }
      if (EndsColumnType(token)) break;
      if (!words.empty()) words += ' ';
      words += Upper(token.text);
      ++typeEnd;
    }
    if (!words.empty()) {
      std::string column =
          first.type == TokenType::kQuotedWord ? Unquote(first.text) : Upper(first.text);
      Status status = ColumnTypeCheck(words, sizes, characters, table, column, check);
      if (!status.ok()) return status;
      out[sig.Index(typeStart)] = SqliteColumnType(words, sizes);
      for (std::size_t j = sig.Index(typeStart) + 1; j < sig.Index(typeEnd - 1) + 1; ++j) {
        out[j].clear();
      }
    }
  }
  // Skip to the end of the definition.
  std::size_t depth = 0;
  std::size_t j = typeEnd;
  for (; j < sig.Count(); ++j) {
    const Token& token = sig.At(j);
    if (IsSymbol(token, '(')) ++depth;
    if (IsSymbol(token, ')')) {
      if (depth == 0) break;
      --depth;
    }
    if (IsSymbol(token, ',') && depth == 0) break;
  }
  if (!check.empty()) out[sig.Index(j - 1)] += check;
  end = j;
  return Ok();
}

std::string NameOf(const Token& token) {
  return token.type == TokenType::kQuotedWord ? Unquote(token.text) : Upper(token.text);
}

// CREATE TABLE name (definitions) and ALTER TABLE name ADD [COLUMN] definition.
Status RewriteColumnTypes(const Cursor& sig, std::vector<std::string>& out) {
  if (sig.Count() < 4) return Ok();
  std::string verb = Upper(sig.At(0).text);
  std::size_t k = 1;
  if (verb == "CREATE") {
    while (k < sig.Count() && !IsWord(sig.At(k), "TABLE")) {
      if (k > 3) return Ok();
      ++k;
    }
    ++k;  // past TABLE
    if (IsWord(sig.At(k), "IF")) k += 3;
    ++k;  // the name
    if (IsSymbol(sig.At(k), '.')) k += 2;
    std::string table = NameOf(sig.At(k - 1));
    if (!IsSymbol(sig.At(k), '(')) return Ok();  // CREATE TABLE ... AS SELECT
    ++k;
    while (k < sig.Count()) {
      Status status = RewriteColumnDefinition(sig, k, table, out, k);
      if (!status.ok()) return status;
      if (!IsSymbol(sig.At(k), ',')) break;
      ++k;
    }
  } else if (verb == "ALTER" && IsWord(sig.At(1), "TABLE")) {
    k = 3;
    if (IsSymbol(sig.At(k), '.')) k += 2;
    std::string table = NameOf(sig.At(k - 1));
    if (!IsWord(sig.At(k), "ADD")) return Ok();
    ++k;
    if (IsWord(sig.At(k), "COLUMN")) ++k;
    std::size_t end = 0;
    if (IsSymbol(sig.At(k), '(')) {
      // Oracle's ADD (definition): SQLite takes one definition without parentheses.
      out[sig.Index(k)] = " ";
      Status status = RewriteColumnDefinition(sig, k + 1, table, out, end);
      if (!status.ok()) return status;
      if (IsSymbol(sig.At(end), ')')) out[sig.Index(end)] = " ";
    } else {
      return RewriteColumnDefinition(sig, k, table, out, end);
    }
  }
  return Ok();
}

// The last significant index of the term starting at k (a literal, a name, a call, a
// parenthesised group, with an optional sign); npos when none starts there.
std::size_t EndOfTerm(const Cursor& sig, std::size_t k) {
  auto closing = [&](std::size_t open) {
    std::size_t depth = 0;
    for (std::size_t j = open; j < sig.Count(); ++j) {
      if (IsSymbol(sig.At(j), '(')) ++depth;
      if (IsSymbol(sig.At(j), ')') && --depth == 0) return j;
    }
    return std::string::npos;
  };
  // Signs are passed over in a loop: a text may hold a million of them.
  while (k < sig.Count() && (IsSymbol(sig.At(k), '-') || IsSymbol(sig.At(k), '+'))) ++k;
  if (k >= sig.Count()) return std::string::npos;
  const Token& token = sig.At(k);
  if (token.type == TokenType::kNumber || token.type == TokenType::kString) return k;
  if (IsSymbol(token, '(')) return closing(k);
  if (token.type != TokenType::kWord && token.type != TokenType::kQuotedWord)
    return std::string::npos;
  if (IsSymbol(sig.At(k + 1), '(')) return closing(k + 1);
  if (IsSymbol(sig.At(k + 1), '.') && sig.At(k + 2).type != TokenType::kSpace) return k + 2;
  return k;
}

bool IsDateCall(const Cursor& sig, std::size_t k) {
  return IsWord(sig.At(k), "TO_DATE") || IsWord(sig.At(k), "SYSDATE");
}

// Oracle's arithmetic on dates that TO_DATE or SYSDATE give: date + days, date - days and
// date - date. Dates are stored as text here, which SQLite's + and - would read as numbers.
void RewriteDateArithmetic(const Cursor& sig, std::vector<std::string>& out,
                           std::vector<std::string>& prefix, std::vector<std::string>& suffix) {
  for (std::size_t k = 0; k < sig.Count(); ++k) {
    if (!IsDateCall(sig, k) || (k > 0 && IsSymbol(sig.At(k - 1), '.'))) continue;
    std::size_t end = EndOfTerm(sig, k);
    if (end == std::string::npos) continue;
    std::size_t op = end + 1;
    bool plus = IsSymbol(sig.At(op), '+');
    if (!plus && !IsSymbol(sig.At(op), '-')) continue;
    std::size_t operandEnd = EndOfTerm(sig, op + 1);
    if (operandEnd == std::string::npos) continue;
    if (!plus && IsDateCall(sig, op + 1)) {
      prefix[sig.Index(k)] += "ORA_DATE_DIFF(";
      out[sig.Index(op)] = ",";
      suffix[sig.Index(operandEnd)] += ")";
    } else {
      prefix[sig.Index(k)] += "ORA_DATE_ADD(";
      out[sig.Index(op)] = plus ? "," : ",-(";
      suffix[sig.Index(operandEnd)] += plus ? ")" : "))";
    }
    k = end;
  }
}

// Where a statement names tables, told apart from table aliases and CTE names as the server
// tells them: only a name in a table position, or the first of three parts, can be a schema.
struct NameRoles {
  std::vector<bool> table;    // by significant index: a table reference starts here
  std::vector<bool> bare;     // a table reference that SQLite takes without a schema
  std::vector<bool> defined;  // the object a definition makes, drops or alters
  std::set<std::string> ctes;
  // CREATE VIEW and CREATE TRIGGER keep their text, which other sessions read with the
  // schema attached under another name: names in it stay bare, so they mean its own schema.
  bool keepsText = false;
};

bool IsName(const Token& token) {
  return token.type == TokenType::kWord || token.type == TokenType::kQuotedWord;
}

std::size_t Closing(const Cursor& sig, std::size_t open) {
  std::size_t depth = 0;
  for (std::size_t j = open; j < sig.Count(); ++j) {
    if (IsSymbol(sig.At(j), '(')) ++depth;
    if (IsSymbol(sig.At(j), ')') && --depth == 0) return j;
  }
  return sig.Count();
}

// WITH [RECURSIVE] name [(columns)] AS [NOT] [MATERIALIZED] (query) [, ...]
void CollectCtes(const Cursor& sig, std::size_t with, std::set<std::string>& ctes) {
  std::size_t j = with + 1;
  if (IsWord(sig.At(j), "RECURSIVE")) ++j;
  while (IsName(sig.At(j))) {
    std::string name = NameOf(sig.At(j));
    ++j;
    if (IsSymbol(sig.At(j), '(')) j = Closing(sig, j) + 1;
    if (!IsWord(sig.At(j), "AS")) return;
    ++j;
    if (IsWord(sig.At(j), "NOT")) ++j;
    if (IsWord(sig.At(j), "MATERIALIZED")) ++j;
    if (!IsSymbol(sig.At(j), '(')) return;
    ctes.insert(name);
    j = Closing(sig, j) + 1;
    if (!IsSymbol(sig.At(j), ',')) return;
    ++j;
  }
}

NameRoles FindNameRoles(const Cursor& sig) {
  NameRoles roles;
  roles.table.assign(sig.Count() + 1, false);
  roles.bare.assign(sig.Count() + 1, false);
  roles.defined.assign(sig.Count() + 1, false);
  std::string verb = Upper(sig.At(0).text);
  bool creates = verb == "CREATE";
  bool index = false;
  // The object a definition names: CREATE [OR REPLACE] [UNIQUE] TABLE|VIEW|INDEX|TRIGGER name.
  if (creates || verb == "DROP" || verb == "ALTER" || verb == "TRUNCATE") {
    for (std::size_t k = 1; k < sig.Count() && k < 6; ++k) {
      std::string word = sig.At(k).type == TokenType::kWord ? Upper(sig.At(k).text) : "";
      if (!IsOneOf(word, {"TABLE", "VIEW", "INDEX", "TRIGGER"})) continue;
      std::size_t name = k + 1;
      if (IsWord(sig.At(name), "IF")) name += IsWord(sig.At(name + 1), "NOT") ? 3 : 2;
      roles.table[name] = true;
      roles.defined[name] = true;
      roles.keepsText = creates && (word == "VIEW" || word == "TRIGGER");
      index = creates && word == "INDEX";
      break;
    }
  }
  std::vector<bool> fromList{false};  // by parenthesis depth: inside a FROM list
  for (std::size_t k = 0; k < sig.Count(); ++k) {
    const Token& token = sig.At(k);
    if (IsSymbol(token, '(')) {
      fromList.push_back(false);
      continue;
    }
    if (IsSymbol(token, ')')) {
      if (fromList.size() > 1) fromList.pop_back();
      continue;
    }
    if (IsSymbol(token, ',') && fromList.back()) {
      roles.table[k + 1] = true;
      continue;
    }
    if (token.type != TokenType::kWord || (k > 0 && IsSymbol(sig.At(k - 1), '.'))) continue;
    std::string word = Upper(token.text);
    if (word == "WITH" && !(k > 0 && IsWord(sig.At(k - 1), "START"))) {
      CollectCtes(sig, k, roles.ctes);
    } else if (word == "FROM") {
      fromList.back() = true;
      roles.table[k + 1] = true;
    } else if (word == "JOIN" || word == "INTO") {
      roles.table[k + 1] = true;
    } else if ((word == "UPDATE" && !(k > 0 && IsWord(sig.At(k - 1), "FOR"))) ||
               (word == "DELETE" && k == 0 && !IsWord(sig.At(1), "FROM"))) {
      roles.table[k + 1] = true;
    } else if (word == "REFERENCES" || (index && word == "ON" && fromList.size() == 1)) {
      roles.table[k + 1] = true;
      roles.bare[k + 1] = true;
    } else if (IsOneOf(word, {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "EXCEPT",
                              "MINUS", "CONNECT", "START", "WINDOW", "LIMIT", "OFFSET", "FETCH",
                              "FOR", "RETURNING", "SET", "VALUES", "SELECT"})) {
      fromList.back() = false;
    }
  }
  if (roles.keepsText) {
    for (std::size_t k = 0; k < sig.Count(); ++k) {
      if (roles.table[k] && !roles.defined[k]) roles.bare[k] = true;
    }
  }
  return roles;
}

// Oracle's statement of many rows, INSERT ALL INTO t (c) VALUES (...) INTO t (c) VALUES (...)
// SELECT 1 FROM DUAL, as SQLite's one INSERT with a VALUES list, when every INTO names the
// same table and columns, as the scripts of an export do. Any other form is left for SQLite
// to refuse.
void RewriteInsertAll(const Cursor& sig, std::vector<std::string>& out,
                      std::vector<std::string>& prefix, std::vector<std::string>& suffix) {
  if (!IsWord(sig.At(0), "INSERT") || !IsWord(sig.At(1), "ALL") || !IsWord(sig.At(2), "INTO")) {
    return;
  }
  struct Into {
    std::size_t into;    // the INTO
    std::size_t values;  // its VALUES
  };
  std::vector<Into> intos;
  std::string firstTarget;
  std::size_t k = 2;
  while (IsWord(sig.At(k), "INTO")) {
    std::size_t values = k + 1;
    int depth = 0;
    std::string target;
    for (; values < sig.Count(); ++values) {
      const Token& token = sig.At(values);
      depth += IsSymbol(token, '(') ? 1 : IsSymbol(token, ')') ? -1 : 0;
      if (depth == 0 && IsWord(token, "VALUES")) break;
      std::size_t i = sig.Index(values);
      target += prefix[i] + out[i] + suffix[i] + ' ';
    }
    if (values == sig.Count() || !IsSymbol(sig.At(values + 1), '(')) return;
    if (intos.empty()) firstTarget = target;
    if (target != firstTarget) return;
    intos.push_back({k, values});
    k = Closing(sig, values + 1);
    if (k == sig.Count()) return;
    ++k;
  }
  const Token& one = sig.At(k + 1);
  if (sig.Count() != k + 4 || !IsWord(sig.At(k), "SELECT") || one.type != TokenType::kNumber ||
      one.text != "1" || !IsWord(sig.At(k + 2), "FROM") || !IsWord(sig.At(k + 3), "DUAL")) {
    return;
  }
  auto clear = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last; ++i) {
      out[i].clear();
      prefix[i].clear();
      suffix[i].clear();
    }
  };
  clear(sig.Index(1), sig.Index(1));
  for (std::size_t n = 1; n < intos.size(); ++n) {
    clear(sig.Index(intos[n].into), sig.Index(intos[n].values));
    out[sig.Index(intos[n].into)] = ",";
  }
  clear(sig.Index(k), out.size() - 1);
}

bool IsDictionaryView(const std::string& name) {
  return name == "ALL_TABLES" || name == "ALL_USERS" || name == "SESSION_SCHEMA_PRIVS";
}

StatementKind KindOf(const std::string& verb) {
  if (IsOneOf(verb, {"SELECT", "WITH", "VALUES"})) return StatementKind::kQuery;
  if (IsOneOf(verb, {"INSERT", "UPDATE", "DELETE", "MERGE", "REPLACE"})) return StatementKind::kDml;
  if (IsOneOf(verb, {"CREATE", "DROP", "ALTER", "TRUNCATE"})) return StatementKind::kDdl;
  if (verb == "COMMIT") return StatementKind::kCommit;
  if (verb == "ROLLBACK") return StatementKind::kRollback;
  return StatementKind::kOther;
}

}  // namespace

std::string SchemaAlias(std::string_view schema) {
  return std::string(kAliasPrefix) + std::string(schema);
}

std::string WithoutAliases(std::string text) {
  for (std::size_t at = text.find(kAliasPrefix); at != std::string::npos;
       at = text.find(kAliasPrefix, at)) {
    text.erase(at, kAliasPrefix.size());
  }
  return text;
}

Status TranslateStatement(std::string_view oracleSql, const SchemaLookup& lookup,
                          Translation& translation) {
  std::deque<std::string> folded;
  std::vector<Token> tokens = Tokenize(oracleSql, folded);
  // SQLite takes a "/*" that is never closed as a comment to the end, which would hide every
  // clause after it; Oracle refuses it.
  if (!tokens.empty() && tokens.back().type == TokenType::kComment) {
    std::string_view comment = tokens.back().text;
    if (comment.substr(0, 2) == "/*" &&
        (comment.size() < 4 || comment.substr(comment.size() - 2) != "*/")) {
      return Fail(1742, "the /* comment is not closed");
    }
  }
  Cursor sig(tokens);
  if (sig.Count() == 0) return Fail(900, "empty statement");

  // One statement per text: a ';' may only end it.
  std::size_t end = sig.Count();
  for (std::size_t k = 0; k < sig.Count(); ++k) {
    if (!IsSymbol(sig.At(k), ';')) continue;
    for (std::size_t rest = k + 1; rest < sig.Count(); ++rest) {
      if (!IsSymbol(sig.At(rest), ';')) return Fail(933, "more than one statement in the text");
    }
    return Fail(911, "the statement ends with ';'");
  }
  std::string verb = sig.At(0).type == TokenType::kWord ? Upper(sig.At(0).text) : "";
  translation = {};
  translation.kind = KindOf(verb);
  if (verb == "WITH") {
    // WITH ... INSERT/UPDATE/DELETE changes rows: it needs its transaction like any DML.
    int depth = 0;
    for (std::size_t k = 1; k < sig.Count(); ++k) {
      const Token& token = sig.At(k);
      depth += IsSymbol(token, '(') ? 1 : IsSymbol(token, ')') ? -1 : 0;
      if (depth == 0 && token.type == TokenType::kWord &&
          KindOf(Upper(token.text)) == StatementKind::kDml) {
        translation.kind = StatementKind::kDml;
        break;
      }
    }
  }
  // SQLite's own statements that reach files or the connection's state: only the driver may.
  if (IsOneOf(verb,
              {"ATTACH", "DETACH", "PRAGMA", "VACUUM", "BEGIN", "END", "SAVEPOINT", "RELEASE"})) {
    return Fail(1031, verb + " is not allowed");
  }

  std::vector<std::string> out(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) out[i] = std::string(tokens[i].text);
  NameRoles roles = FindNameRoles(sig);

  for (std::size_t k = 0; k < end; ++k) {
    const Token& token = sig.At(k);
    std::size_t i = sig.Index(k);
    bool afterDot = k > 0 && IsSymbol(sig.At(k - 1), '.');
    if (token.type == TokenType::kWord || token.type == TokenType::kQuotedWord) {
      bool bare = token.type == TokenType::kWord;
      std::string name = bare ? Upper(token.text) : Unquote(token.text);
      // Names that a definition makes follow the server's limit; older names stay readable.
      if (translation.kind == StatementKind::kDdl && name.size() > kMaxNameBytes) {
        return Fail(972, name);
      }
      if (bare) out[i] = name;
      const Token& next = sig.At(k + 1);
      const Token& afterNext = sig.At(k + 2);
      bool inTable = roles.table[k] && !afterDot;
      bool qualifier = !afterDot && IsSymbol(next, '.') && IsName(afterNext);
      bool threeParts = qualifier && IsSymbol(sig.At(k + 3), '.');
      if (qualifier && (inTable || threeParts)) {
        switch (lookup(name)) {
          case SchemaAccess::kOwn:
            if (roles.bare[k] || (roles.keepsText && !inTable)) {
              out[i].clear();
              out[sig.Index(k + 1)].clear();
            } else {
              out[i] = "main";
            }
            break;
          case SchemaAccess::kGranted:
            out[i] = "\"" + SchemaAlias(name) + "\"";
            translation.schemas.push_back(name);
            break;
          case SchemaAccess::kDenied:
            return Fail(942, name + "." + NameOf(afterNext));
          case SchemaAccess::kNotASchema:
            // A table is named by its schema or by itself: never by an attachment's name.
            if (inTable) return Fail(942, name + "." + NameOf(afterNext));
            break;
        }
      } else if (inTable && !IsSymbol(next, '(') && !roles.bare[k] && roles.ctes.count(name) == 0) {
        // The dictionary first, then the session's own schema, never a granted one that
        // happens to be attached. The implied schema is written MAIN, so that messages
        // can leave out what the statement did not say.
        bool dictionary = !roles.defined[k] && (IsDictionaryView(name) || name == "DUAL");
        out[i] = (dictionary ? "temp." : "MAIN.") + out[i];
      } else if (bare && !afterDot && name == "SYSDATE" && !IsSymbol(next, '(')) {
        out[i] = "SYSDATE()";
      }
      if (k == 0 && name == "DELETE" && !IsWord(next, "FROM")) out[i] += " FROM";
      if (k == 0 && name == "TRUNCATE" && IsWord(next, "TABLE")) {
        out[i] = "DELETE";
        out[sig.Index(1)] = "FROM";
      }
    } else if (token.type == TokenType::kString && token.text == "''") {
      // Oracle has no empty string: '' is NULL. X'' and N'' are other literals. Beside ||
      // it stays '', since Oracle's concatenation passes over NULL where SQLite's would not.
      bool prefixed = i > 0 && tokens[i - 1].type == TokenType::kWord;
      bool concatenated = (k > 0 && IsSymbol(sig.At(k - 1), '|')) || IsSymbol(sig.At(k + 1), '|');
      if (!prefixed && !concatenated) out[i] = "NULL";
    }
  }
  if (translation.kind == StatementKind::kDdl) {
    Status status = RewriteColumnTypes(sig, out);
    if (!status.ok()) return status;
  }
  std::vector<std::string> prefix(tokens.size());
  std::vector<std::string> suffix(tokens.size());
  RewriteDateArithmetic(sig, out, prefix, suffix);
  RewriteInsertAll(sig, out, prefix, suffix);

  std::size_t size = 0;
  for (std::size_t i = 0; i < out.size(); ++i)
    size += prefix[i].size() + out[i].size() + suffix[i].size();
  translation.sql.reserve(size);
  for (std::size_t i = 0; i < out.size(); ++i) {
    translation.sql += prefix[i];
    translation.sql += out[i];
    translation.sql += suffix[i];
  }
  return Ok();
}

std::string SqliteColumnType(std::string_view oracleWords, std::string_view sizes) {
  std::string words(oracleWords);
  std::string first = words.substr(0, words.find(' '));
  // SQLite gives these NUMERIC affinity, which would turn '00123' into 123.
  bool needsText = IsOneOf(first, {"LONG", "RAW", "ROWID", "UROWID", "DATE", "TIMESTAMP", "BFILE"});
  if (needsText) words += " TEXT";
  if (!sizes.empty()) words += "(" + std::string(sizes) + ")";
  return words;
}

std::string OracleColumnName(std::string_view sqliteName) {
  bool plain = !sqliteName.empty() && IsWordStart(static_cast<unsigned char>(sqliteName[0]));
  for (char c : sqliteName) plain = plain && IsWordChar(static_cast<unsigned char>(c));
  if (plain) return std::string(sqliteName);
  std::string name;
  char quote = 0;
  for (char c : sqliteName) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      continue;
    }
    name += c;
  }
  return name;
}

}  // namespace oci::local
