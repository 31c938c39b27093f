// The drivers' shared reading of the engine's statements: tokens by each dialect's rules, the
// dictionary questions, the TO_CHAR items.
#include "oci/sql_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oci {
namespace {

// Checks the text side of the drivers with no database behind it. Two helpers build token rules
// for a PostgreSQL-like and a MySQL-like dialect, and a table of cases runs TokenizeSql over them.
// The later tests wrap statements in SqlText with default rules and hand them to
// ParseDictionaryQuestion or to TakeToCharItems. The latter rewrites the SqlText it is given and
// returns what it took out, and those items then feed DescribeToCharItem.
SqlTokenRules PostgresTokens() {
  SqlTokenRules rules;
  rules.prefixedStrings = true;
  rules.dollarQuotes = true;
  rules.nestedComments = true;
  rules.numbers = true;
  return rules;
}

SqlTokenRules MysqlTokens() {
  SqlTokenRules rules;
  rules.nameQuotes = "\"`";
  rules.wordExtras = "$#";
  rules.backslashEscapes = true;
  return rules;
}

// Each text is one token of the kind, up to the "|" that follows it.
TEST(SqlTokens, EachDialectQuotesByItsOwnRules) {
  struct Case {
    const char* text;
    SqlTokenRules rules;
    SqlTokenKind kind;
  };
  const Case cases[] = {
      {"'it''s'", PostgresTokens(), SqlTokenKind::String},
      {"E'a\\'b'", PostgresTokens(), SqlTokenKind::String},
      {"$x$ ' \" $x$", PostgresTokens(), SqlTokenKind::String},
      {"/* a /* b */ c */", PostgresTokens(), SqlTokenKind::Space},
      {"\"a\"\"b\"", PostgresTokens(), SqlTokenKind::QuotedName},
      {"1.5e-3", PostgresTokens(), SqlTokenKind::Number},
      {"`a``b`", MysqlTokens(), SqlTokenKind::QuotedName},
      {"'x\\' y'", MysqlTokens(), SqlTokenKind::String},
      {"tab#1", MysqlTokens(), SqlTokenKind::Word},
  };
  for (const Case& c : cases) {
    // The bar shows where the token stopped: one that ends too early gives more than two tokens,
    // and one that runs on swallows the bar and gives one.
    std::string text = std::string(c.text) + "|";
    std::vector<SqlToken> tokens = TokenizeSql(text, c.rules);
    ASSERT_EQ(tokens.size(), 2u) << c.text;
    EXPECT_EQ(tokens[0].kind, c.kind) << c.text;
    EXPECT_EQ(tokens[0].text, c.text);
  }
  // where a dialect has no such rule, the same text is several tokens
  SqlTokenRules plain;
  EXPECT_GT(TokenizeSql("/* a /* b */ c */", plain).size(), 1u);
  EXPECT_GT(TokenizeSql("$x$ ' \" $x$", plain).size(), 1u);
  // Without prefixedStrings the E is a word of its own and the apostrophe begins the next token.
  EXPECT_EQ(TokenizeSql("E'a\\'b'", plain)[0].kind, SqlTokenKind::Word);
}

TEST(SqlText, TheEnginesDictionaryQuestionsAreRecognised) {
  auto parse = [](const char* sql) { return ParseDictionaryQuestion(SqlText(sql, {})); };
  DictionaryQuestion users = parse("SELECT username FROM all_users ORDER BY username");
  EXPECT_EQ(users.view, DictionaryView::Users);
  EXPECT_EQ(users.orderBy, 0);
  DictionaryQuestion tables =
      parse("SELECT table_name FROM all_tables WHERE owner = 'O''Brien' ORDER BY table_name");
  EXPECT_EQ(tables.view, DictionaryView::Tables);
  EXPECT_TRUE(tables.filtered);
  EXPECT_EQ(tables.owner, "O'Brien");
  // The sys. prefix is accepted, and the column comes back in lower case.
  EXPECT_EQ(parse("SELECT COUNT(*) FROM sys.all_tables WHERE owner = 'X'").columns,
            std::vector<std::string>{"count(*)"});
  for (const char* other :
       {"SELECT * FROM all_tables", "SELECT password FROM all_users",
        "SELECT username FROM all_users; DROP TABLE t",
        "SELECT table_name FROM all_tables WHERE owner = 'X' OR 1=1", "SELECT a FROM t",
        "SELECT owner FROM shop.all_tables", "SELECT owner FROM all_tables.x"}) {
    // Each text strays from a known question in one respect, such as another schema, a second
    // statement or an added OR, and must not be answered as if it were one.
    EXPECT_EQ(parse(other).view, DictionaryView::None) << other;
  }
}

TEST(SqlText, ToCharItemsAreTakenDownToTheirExpression) {
  SqlText text("SELECT a, TO_CHAR(d, 'YYYY') y, TO_CHAR(d) || 'x', to_char(e) FROM t", {});
  std::vector<ToCharItem> items = TakeToCharItems(text, {});
  // Only items that are a TO_CHAR call as a whole are taken: the one joined to 'x' stays, so the
  // zero-based columns are 1 and 3.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].column, 1);
  EXPECT_EQ(items[0].item, "TO_CHAR(d, 'YYYY') y");
  EXPECT_EQ(items[1].column, 3);
  EXPECT_EQ(items[1].format, "DD-MON-RR");
  EXPECT_EQ(text.Text(), "SELECT a, (d) y, TO_CHAR(d) || 'x', (e) FROM t");

  SqlText distinctOn("SELECT DISTINCT ON (a) TO_CHAR(d) FROM t", {});
  EXPECT_TRUE(TakeToCharItems(distinctOn, {}).empty());

  ColumnDescription column;
  EXPECT_TRUE(DescribeToCharItem(items[0], column).ok());
  EXPECT_EQ(column.name, "TO_CHAR(d, 'YYYY') y");
  EXPECT_EQ(column.dbType, kTypeVarchar2);
  EXPECT_EQ(column.dbSize, 75);
  // A column written before the format was refused would now be named "x".
  EXPECT_FALSE(DescribeToCharItem({0, "YYYY-XQ", "x"}, column).ok());
  EXPECT_EQ(column.name, "TO_CHAR(d, 'YYYY') y");  // left as it was
}

}  // namespace
}  // namespace oci
