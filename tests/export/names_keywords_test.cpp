// The keyword lists held against the lists their databases publish: SQLite's own at run time,
// PostgreSQL's kwlist.h where the server's headers are installed.
#include "export/names_keywords.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>

namespace {

TEST(Keywords, EverySqliteKeywordIsOneOfTheOracleDialect) {
  int count = sqlite3_keyword_count();
  ASSERT_GT(count, 100);
  for (int i = 0; i < count; ++i) {
    const char* name = nullptr;
    int length = 0;
    ASSERT_EQ(sqlite3_keyword_name(i, &name, &length), SQLITE_OK);
    std::string word(name, static_cast<std::size_t>(length));
    EXPECT_TRUE(IsKeyword(word, oci::SqlDialect::Oracle)) << word;
  }
}

TEST(Keywords, PostgreSqlQuotesEveryCategoryButUnreserved) {
  std::ifstream list(PG_KWLIST);
  if (!list) GTEST_SKIP() << PG_KWLIST << " is not installed";
  // Each entry: PG_KEYWORD("word", TOKEN, CATEGORY_KEYWORD, LABEL)
  const std::string start = "PG_KEYWORD(\"";
  int entries = 0;
  for (std::string line; std::getline(list, line);) {
    if (line.rfind(start, 0) != 0) continue;
    ++entries;
    std::string word = line.substr(start.size(), line.find('"', start.size()) - start.size());
    bool quoted = line.find(", UNRESERVED_KEYWORD") == std::string::npos;
    EXPECT_EQ(IsKeyword(word, oci::SqlDialect::PostgreSql), quoted) << line;
  }
  EXPECT_GT(entries, 400);
}

// Letters fold as ASCII, whatever the locale: a Turkish one would upper-case the "i" of
// "like" to a dotted capital and miss the keyword.
TEST(Keywords, OnlyAsciiLettersMatchWithoutRegardToCase) {
  EXPECT_TRUE(IsKeyword("like", oci::SqlDialect::Oracle));
  EXPECT_TRUE(IsKeyword("Limit", oci::SqlDialect::PostgreSql));
  EXPECT_FALSE(IsKeyword("\xc4\xb0N", oci::SqlDialect::PostgreSql)) << "dotted capital I, N";
  EXPECT_FALSE(IsKeyword("ORDER\xa0", oci::SqlDialect::Oracle));
  EXPECT_FALSE(IsKeyword("", oci::SqlDialect::Oracle));
}

}  // namespace
