// Long queries, which the driver reads on ahead on a thread of their own: every row in order
// with every kind of value, errors at their row, and the session's other calls in between.
#include "tests/local/local_fixture.h"

#include <chrono>
#include <cstdio>

namespace local_test {
namespace {

constexpr int kRows = 5000;
constexpr int kLongRow = 1234;  // holds a value larger than a block of rows read ahead

// The columns of row i as the query below fetches them.
std::vector<Value> ExpectedRow(int i) {
  using namespace std::chrono;
  auto day = year_month_day(sys_days(year{2000} / January / 1) + days(i));
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  std::string number = std::to_string(i / 2) + (i % 2 != 0 ? ".5" : "");
  if (number.rfind("0.", 0) == 0) number.erase(0, 1);
  std::string code = "C" + std::to_string(i % 100);
  code.resize(6, ' ');
  Value name = i % 7 == 0 ? Value{} : Value{"name " + std::to_string(i)};
  Value note = i == kLongRow ? Value{std::string(200000, '0')} : Value{"note " + std::to_string(i)};
  return {number, name, code, date, note};
}

constexpr const char* kQuery =
    "SELECT ID, NAME, CODE, TO_CHAR(BORN, 'YYYY-MM-DD'), NOTE FROM T ORDER BY ID";

class ReadAheadTest : public LocalDatabase {
 protected:
  void SetUp() override {
    LocalDatabase::SetUp();
    AddUser("SHOP");
    session = Logon("SHOP");
    ASSERT_TRUE(session);
    for (const std::string& sql : std::vector<std::string>{
             "CREATE TABLE T (ID NUMBER, NAME VARCHAR2(40), CODE CHAR(6), BORN DATE, "
             "NOTE LONG)",
             "INSERT INTO T WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
             "WHERE i < " +
                 std::to_string(kRows) +
                 ") SELECT i * 0.5, CASE WHEN i % 7 = 0 THEN "
                 "NULL ELSE 'name ' || i END, 'C' || (i % 100), DATETIME('2000-01-01', '+' || i || "
                 "' days'), 'note ' || i FROM c",
             "UPDATE T SET NOTE = HEX(ZEROBLOB(100000)) WHERE ID = " + std::to_string(kLongRow) +
                 " * 0.5",
             "CREATE TABLE U (N NUMBER)", "COMMIT"}) {
      oci::Status status = Exec(*session, sql);
      ASSERT_TRUE(status.ok()) << sql << ": " << status.code << " " << status.detail;
    }
  }

  std::unique_ptr<oci::Statement> Open(const std::string& sql) {
    std::unique_ptr<oci::Statement> statement;
    oci::Status status = session->Prepare(sql, statement);
    EXPECT_TRUE(status.ok()) << status.code << " " << status.detail;
    if (statement) {
      EXPECT_TRUE(statement->Execute().ok());
    }
    return statement;
  }

  // Fetches up to `count` rows of statement, checking each against row `next`, and moves next on.
  static void FetchChecked(oci::Statement& statement, int& next, int count) {
    for (int fetched = 0; fetched < count; ++fetched, ++next) {
      oci::Status status = statement.Fetch();
      ASSERT_TRUE(status.ok()) << "row " << next << ": " << status.code << " " << status.detail;
      std::vector<Value> row;
      for (int i = 0; i < 5; ++i) {
        oci::Field field = statement.Column(i);
        row.push_back(field.isNull ? Value{} : Value{std::string(field.data, field.size)});
      }
      ASSERT_EQ(row, ExpectedRow(next)) << "row " << next;
    }
  }

  std::unique_ptr<oci::Session> session;
};

TEST_F(ReadAheadTest, EveryRowInOrderWithEveryKindOfValue) {
  auto statement = Open(kQuery);
  int next = 1;
  FetchChecked(*statement, next, kRows);
  EXPECT_EQ(statement->Fetch().code, 1403);
  EXPECT_EQ(statement->Fetch().code, 1403);

  // Run again from the start, and again after being left part way.
  for (int stopAt : {kRows, 700}) {
    ASSERT_TRUE(statement->Execute().ok());
    next = 1;
    FetchChecked(*statement, next, stopAt);
  }
  ASSERT_TRUE(statement->Execute().ok());
  next = 1;
  FetchChecked(*statement, next, 10);
}

TEST_F(ReadAheadTest, OtherCallsOnTheSessionBetweenRows) {
  auto query = Open(kQuery);
  int next = 1;
  FetchChecked(*query, next, 1000);

  EXPECT_EQ(One(*session, "SELECT COUNT(*) FROM T"), Value{std::to_string(kRows)});
  ASSERT_TRUE(Exec(*session, "INSERT INTO U VALUES (1)").ok());
  ASSERT_TRUE(Exec(*session, "COMMIT").ok());
  EXPECT_EQ(Exec(*session, "SELECT * FROM MISSING").code, 942);
  EXPECT_EQ(Exec(*session, "SELECT TO_NUMBER('x') FROM DUAL").code, 1722);
  FetchChecked(*query, next, 1000);

  // Two long queries fetched by turns, each read on ahead in its own turn.
  auto other = Open(kQuery);
  int otherNext = 1;
  for (int turn = 0; turn < 400; ++turn) {
    FetchChecked(*query, next, 3);
    FetchChecked(*other, otherNext, 5);
  }
  FetchChecked(*query, next, kRows - next + 1);
  EXPECT_EQ(query->Fetch().code, 1403);
  EXPECT_EQ(One(*session, "SELECT COUNT(*) FROM U"), Value{"1"});
}

TEST_F(ReadAheadTest, AnErrorComesAfterTheRowsBeforeIt) {
  // Without ORDER BY, which would evaluate every row before the first is given.
  auto statement = Open("SELECT TO_NUMBER(CASE WHEN ID = 1500 THEN 'x' ELSE ID END) FROM T");
  int rows = 0;
  oci::Status status;
  while ((status = statement->Fetch()).ok()) ++rows;
  EXPECT_EQ(rows, 2999);
  EXPECT_EQ(status.code, 1722);
  EXPECT_EQ(statement->Fetch().code, 1403);
}

TEST_F(ReadAheadTest, ClosingOrLoggingOffPartWay) {
  {
    auto statement = Open(kQuery);
    int next = 1;
    FetchChecked(*statement, next, 1000);
  }  // closed with its rows read on ahead
  auto statement = Open(kQuery);
  int next = 1;
  FetchChecked(*statement, next, 1000);
  ASSERT_TRUE(session->Logoff().ok());
  EXPECT_EQ(statement->Fetch().code, 3114);
  session.reset();
  EXPECT_EQ(statement->Fetch().code, 3114);
}

}  // namespace
}  // namespace local_test
