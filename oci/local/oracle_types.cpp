#include "oci/local/oracle_types.h"

#include <cctype>
#include <charconv>
#include <string>
#include <vector>

namespace oci::local {

namespace {

constexpr std::int32_t kUnboundedText = 4000;

struct Declaration {
  std::vector<std::string> words;  // upper case
  std::vector<int> sizes;          // the numbers in the first parentheses
};

Declaration Parse(std::string_view declared) {
  Declaration result;
  std::size_t i = 0;
  while (i < declared.size()) {
    unsigned char c = static_cast<unsigned char>(declared[i]);
    if (std::isalpha(c) || c == '_') {
      std::string word;
      while (i < declared.size() &&
             (std::isalnum(static_cast<unsigned char>(declared[i])) || declared[i] == '_')) {
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(declared[i])));
        ++i;
      }
      result.words.push_back(word);
    } else if (std::isdigit(c) || c == '-') {
      int value = 0;
      auto [next, error] =
          std::from_chars(declared.data() + i, declared.data() + declared.size(), value);
      if (error == std::errc{} && result.sizes.size() < 2) result.sizes.push_back(value);
      i = error == std::errc{} ? static_cast<std::size_t>(next - declared.data()) : i + 1;
    } else {
      ++i;
    }
  }
  // The TEXT that keeps SQLite's affinity off is not part of the Oracle type.
  if (result.words.size() > 1 && result.words.back() == "TEXT") result.words.pop_back();
  return result;
}

OracleType Make(std::int16_t code, std::int32_t size, FetchForm form, std::int32_t display) {
  OracleType type;
  type.description.dbType = code;
  type.description.dbSize = size;
  type.description.displaySize = display;
  type.form = form;
  return type;
}

bool Has(const Declaration& d, std::string_view word) {
  for (const std::string& w : d.words) {
    if (w == word) return true;
  }
  return false;
}

OracleType Number(int precision, int scale) {
  OracleType type = Make(kTypeNumber, 22, FetchForm::kNumber, precision > 0 ? precision + 2 : 40);
  type.description.precision = static_cast<std::int16_t>(precision);
  type.description.scale = static_cast<std::int16_t>(scale);
  return type;
}

}  // namespace

OracleType TypeFromDeclaration(std::string_view declared) {
  Declaration d = Parse(declared);
  if (d.words.empty()) return TypeFromExpression("");
  const std::string& w = d.words[0];
  int size = d.sizes.empty() ? 0 : d.sizes[0];
  int scale = d.sizes.size() > 1 ? d.sizes[1] : 0;
  auto text = [](int n) { return n > 0 ? n : kUnboundedText; };

  if (w == "VARCHAR2" || w == "VARCHAR" || w == "NVARCHAR2" || w == "TEXT" ||
      (w == "CHARACTER" && Has(d, "VARYING"))) {
    return Make(kTypeVarchar2, text(size), FetchForm::kText, text(size));
  }
  if (w == "CHAR" || w == "NCHAR" || w == "CHARACTER") {
    int n = size > 0 ? size : 1;
    return Make(kTypeChar, n, FetchForm::kChar, n);
  }
  if (w == "NUMBER" || w == "NUMERIC" || w == "DECIMAL" || w == "DEC" || w == "NUM") {
    return Number(size, scale);
  }
  if (w == "INTEGER" || w == "INT" || w == "SMALLINT" || w == "BIGINT") return Number(38, 0);
  if (w == "FLOAT" || w == "REAL" || w == "DOUBLE") return Number(size > 0 ? size : 126, -127);
  if (w == "BINARY_FLOAT") return Make(kTypeBinaryFloat, 4, FetchForm::kNumber, 40);
  if (w == "BINARY_DOUBLE") return Make(kTypeBinaryDouble, 8, FetchForm::kNumber, 40);
  if (w == "LONG") {
    return Has(d, "RAW") ? Make(kTypeLongRaw, 0, FetchForm::kBinary, 0)
                         : Make(kTypeLong, 0, FetchForm::kText, 0);
  }
  if (w == "ROWID") return Make(kTypeRowid, 6, FetchForm::kText, 18);
  if (w == "UROWID") return Make(kTypeUrowid, text(size), FetchForm::kText, text(size));
  if (w == "DATE") return Make(kTypeDate, 7, FetchForm::kDate, 9);
  if (w == "RAW") return Make(kTypeRaw, size, FetchForm::kBinary, 2 * size);
  if (w == "CLOB" || w == "NCLOB") return Make(kTypeClob, kUnboundedText, FetchForm::kText, 0);
  if (w == "BLOB") return Make(kTypeBlob, kUnboundedText, FetchForm::kBinary, 0);
  if (w == "BFILE") return Make(kTypeBfile, 530, FetchForm::kText, 0);
  if (w == "TIMESTAMP") {
    if (Has(d, "LOCAL")) return Make(kTypeTimestampLtz, 11, FetchForm::kText, 29);
    if (Has(d, "ZONE")) return Make(kTypeTimestampTz, 13, FetchForm::kText, 35);
    return Make(kTypeTimestamp, 11, FetchForm::kText, 29);
  }
  if (w == "INTERVAL") {
    return Has(d, "YEAR") ? Make(kTypeIntervalYearMonth, 5, FetchForm::kText, 12)
                          : Make(kTypeIntervalDaySecond, 11, FetchForm::kText, 24);
  }
  if (w == "BOOLEAN") return Make(kTypeBoolean, 1, FetchForm::kDynamic, 5);
  // A type Oracle does not know (a table made by another SQLite tool): shown as text.
  return Make(kTypeVarchar2, kUnboundedText, FetchForm::kDynamic, kUnboundedText);
}

OracleType TypeFromExpression(std::string_view expression) {
  std::string head;
  for (char c : expression) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') break;
    head += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  bool numericLiteral =
      !expression.empty() && (std::isdigit(static_cast<unsigned char>(expression[0])) ||
                              expression[0] == '-' || expression[0] == '.');
  OracleType type;
  if (numericLiteral || head == "COUNT" || head == "SUM" || head == "AVG" || head == "LENGTH" ||
      head == "TO_NUMBER" || head == "ABS" || head == "ROUND" || head == "INSTR" || head == "MOD" ||
      head == "USER_ID") {
    type = Number(0, 0);
  } else if (head == "TO_DATE" || head == "SYSDATE") {
    type = Make(kTypeDate, 7, FetchForm::kDate, 9);
  } else {
    type = Make(kTypeVarchar2, kUnboundedText, FetchForm::kText, kUnboundedText);
  }
  // The value decides: an expression holds whatever kind SQLite computed.
  if (type.form != FetchForm::kDate) type.form = FetchForm::kDynamic;
  return type;
}

}  // namespace oci::local
