// Statements of any length the export writes run back: constant CHR chains of a million
// pieces, and expressions nested a million deep end in an error, never a crash.
#include "tests/local/local_fixture.h"

namespace local_test {
namespace {

class LongStatementsTest : public LocalDatabase {
 protected:
  void SetUp() override {
    LocalDatabase::SetUp();
    AddUser("SHOP");
    shop = Logon("SHOP");
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(Exec(*shop, "CREATE TABLE T (ID NUMBER, V VARCHAR2(4000), L LONG)").ok());
  }
  std::unique_ptr<oci::Session> shop;
};

// The pieces as the export writes them: plain runs quoted, every other byte as CHR(n).
std::string Chain(const std::string& bytes) {
  std::string chain;
  bool inRun = false;
  for (unsigned char c : bytes) {
    bool plain = c >= 'a' && c <= 'z';
    if (plain && inRun) {
      chain += static_cast<char>(c);
      continue;
    }
    if (inRun) chain += '\'';
    if (!chain.empty()) chain += "||";
    inRun = plain;
    chain += plain ? "'" + std::string(1, static_cast<char>(c)) : "CHR(" + std::to_string(c) + ")";
  }
  return inRun ? chain + "'" : chain;
}

TEST_F(LongStatementsTest, ChainsOfAnyLengthComeBackByteForByte) {
  std::string controls;
  for (std::size_t i = 0; i < (1u << 20); ++i) controls += static_cast<char>(1 + i % 31);
  std::string lines;
  for (int i = 0; i < 600; ++i) lines += "line\n";
  std::string cyrillic;
  for (int i = 0; i < 2000; ++i) cyrillic += "Ж";
  std::string zero("a\0b", 3);
  struct Case {
    const char* name;
    const char* column;
    std::string value;
  };
  const Case cases[] = {
      {"a MiB of control characters", "L", controls},
      {"600 lines", "L", lines},
      {"4000 bytes of two-byte letters", "V", cyrillic},
      {"a NUL byte", "V", zero},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string insert = "INSERT INTO T (ID, " + std::string(c.column) + ") VALUES (" +
                         std::to_string(++id) + ", " + Chain(c.value) + ")";
    oci::Status status = Exec(*shop, insert);
    ASSERT_TRUE(status.ok()) << status.code << " " << status.detail.substr(0, 200);
    Value fetched =
        One(*shop, "SELECT " + std::string(c.column) + " FROM T WHERE ID = " + std::to_string(id));
    ASSERT_TRUE(fetched.has_value());
    EXPECT_TRUE(*fetched == c.value) << "fetched " << fetched->size() << " bytes";
  }
}

// Folding a chain into one literal must not change what SQLite would have made of it.
TEST_F(LongStatementsTest, FoldedChainsMeanWhatThePiecesMeant) {
  struct Case {
    const char* expression;
    Value value;
  };
  const Case cases[] = {
      {"'it''s'||CHR(39)||'s'", "it's's"},
      {"CHR(321)||CHR(65)", "AA"},  // CHR takes the byte of the code
      {"-'1'||'2'", "-12"},         // the sign binds to its piece
      {"'a'||'b' = 'ab'", "1"},
      {"'x'||NVL(NULL, 'y')||'z'||CHR(10)", "xyz\n"},
      {"''||''", std::nullopt},
      {"'a'||''||'b'", "ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(One(*shop, std::string("SELECT ") + c.expression + " FROM DUAL"), c.value)
        << c.expression;
  }
}

TEST_F(LongStatementsTest, DeepExpressionsGiveAnError) {
  const std::size_t depth = 1000000;
  // "-+-+": two minus signs in a row would start a comment.
  std::string signs;
  for (std::size_t i = 0; i < depth; ++i) signs += i % 2 == 0 ? '-' : '+';
  std::string sum;
  for (int i = 0; i < 100000; ++i) sum += "+1";
  const std::string statements[] = {
      "SELECT " + signs + "1 FROM DUAL",
      "SELECT " + std::string(depth, '(') + "1" + std::string(depth, ')') + " FROM DUAL",
      "SELECT TO_DATE('2000-01-01', 'YYYY-MM-DD') + " + signs + "1 FROM DUAL",
      "SELECT TO_DATE('2000-01-01', 'YYYY-MM-DD') - " + std::string(depth, '(') + "1" +
          std::string(depth, ')') + " FROM DUAL",
      "SELECT 1" + sum + " FROM DUAL",
  };
  for (const std::string& sql : statements) {
    Rows rows;
    oci::Status status = Query(*shop, sql, rows);
    EXPECT_FALSE(status.ok()) << sql.substr(0, 60);
  }
  EXPECT_EQ(One(*shop, "SELECT 1 FROM DUAL"), "1");
}

}  // namespace
}  // namespace local_test
