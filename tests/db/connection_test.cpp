// The connection layer against a real local database in a temporary folder, with the
// message function recording what the user would be shown.
#include "db/db.h"
#include "db/query.h"
#include "oci/drivers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs morlin-db with the password on standard input; the test fails on a nonzero status.
void MorlinDb(const std::string& arguments, const std::string& password) {
  std::string command = "printf '%s\\n' '" + password + "' | " MORLIN_DB_PROGRAM " " + arguments +
                        " --password-stdin";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class Connection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    oci::RegisterBuiltinDrivers();
    folder_ = fs::temp_directory_path() / ("morlin-db-test-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    database_ = (folder_ / "db").string();
    ASSERT_EQ(std::system((MORLIN_DB_PROGRAM " create " + database_).c_str()), 0);
    MorlinDb("add-user " + database_ + " SHOP", "shop-pw");
    MorlinDb("add-user " + database_ + " HR", "hr-pw");
    std::ofstream(folder_ / "shop.sql") << "CREATE TABLE PERSON (ID NUMBER, NAME VARCHAR2(20));\n"
                                           "INSERT INTO PERSON VALUES (1, 'Ann');\n"
                                           "INSERT INTO PERSON VALUES (2, 'Bo');\n"
                                           "INSERT INTO PERSON VALUES (3, 'Cy');\n"
                                           // rowids enough to be worth reading in ranges
                                           "CREATE TABLE MANY (ID NUMBER);\n"
                                           "INSERT INTO MANY (ID) WITH RECURSIVE N (I) AS "
                                           "(SELECT 1 FROM DUAL UNION ALL SELECT I + 1 FROM N "
                                           "WHERE I < 100000) SELECT I FROM N;\n"
                                           "COMMIT;\n";
    MorlinDb("run " + database_ + " SHOP " + (folder_ / "shop.sql").string(), "shop-pw");
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  void SetUp() override {
    messages_.clear();
    DbSetMessageFunction([this](const std::string& text) { messages_.push_back(text); });
  }
  void TearDown() override {
    DbLogoff();
    DbSetMessageFunction(nullptr);
  }

  void LogOnAsShop() {
    ASSERT_TRUE(DbLogon("SHOP", "shop-pw", database_.c_str()));
    ASSERT_TRUE(messages_.empty());
  }

  static inline fs::path folder_;
  static inline std::string database_;
  std::vector<std::string> messages_;
};

TEST_F(Connection, LogoffWithoutLogonDoesNothing) {
  DbCursor before = g_logonArea;
  testing::internal::CaptureStdout();
  DbLogoff();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(std::memcmp(&before, &g_logonArea, sizeof before), 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Connection, FailedLogonReportsAndASecondAttemptSucceeds) {
  EXPECT_FALSE(DbLogon("SHOP", "wrong", database_.c_str()));
  EXPECT_FALSE(DbIsConnected());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(
      messages_[0].rfind("ORACLE Error\nORA-01017: invalid username/password; logon denied", 0), 0u)
      << messages_[0];
  EXPECT_EQ(messages_[0].find("wrong"), std::string::npos) << "no password in an error text";

  EXPECT_FALSE(DbLogon("SHOP", "shop-pw", "no-such-alias"));
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[1].find("ORA-12154: TNS:could not resolve the connect identifier"),
            std::string::npos);

  EXPECT_TRUE(DbLogon("SHOP", "shop-pw", database_.c_str()));
  EXPECT_TRUE(DbIsConnected());
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(Connection, FetchPastTheEndAndSilentExecuteKeepTheLogon) {
  LogOnAsShop();
  DbCursor cursor;
  DbOpenCursor(&cursor);
  DbParse(&cursor, "SELECT NAME FROM PERSON ORDER BY ID");
  char name[21];
  std::int16_t indicator = 0;
  DbDefine(&cursor, 1, name, sizeof name, 5, &indicator);
  ASSERT_TRUE(DbExecute(&cursor, true));
  int rows = 0;
  while (DbFetch(&cursor)) ++rows;
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cursor.returnCode, 1403);
  EXPECT_FALSE(DbFetch(&cursor));

  std::int32_t size = 0, nameLength = 20, display = 0;
  std::int16_t type = 0, precision = 0, scale = 0, nullOk = 0;
  EXPECT_NE(DbDescribe(&cursor, 2, &size, &type, name, &nameLength, &display, &precision, &scale,
                       &nullOk),
            0);
  EXPECT_EQ(cursor.returnCode, 1007);
  DbCloseCursor(&cursor);

  DbOpenCursor(&cursor);
  DbParse(&cursor, "SELECT * FROM NO_SUCH_TABLE");
  EXPECT_FALSE(DbExecute(&cursor, false));
  EXPECT_EQ(cursor.returnCode, 942);
  DbCloseCursor(&cursor);

  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(DbCountRows("PERSON", ""), 3) << "the logon still stands";
}

TEST_F(Connection, FailurePathReportsThenDropsTheLogon) {
  LogOnAsShop();
  DbCursor cursor;
  DbOpenCursor(&cursor);
  DbParse(&cursor, "SELECT * FROM NO_SUCH_TABLE");
  EXPECT_FALSE(DbExecute(&cursor, true));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("ORACLE Error when processing OCI function OEXEC, OEXN\n"
                               "ORA-00942: table or view does not exist",
                               0),
            0u)
      << messages_[0];
  EXPECT_TRUE(DbIsConnected()) << "dropped, not cleared";

  // Every later call meets the dropped logon and is reported the same way.
  DbCloseCursor(&cursor);
  EXPECT_EQ(DbCountRows("PERSON", ""), 0);
  ASSERT_GE(messages_.size(), 2u);
  EXPECT_EQ(messages_[1],
            "ORACLE Error when processing OCI function OOPEN\n"
            "ORA-01012: not logged on\n");

  testing::internal::CaptureStdout();
  DbLogoff();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error on disconnect.\n");
  EXPECT_FALSE(DbIsConnected());
}

// A query reports each failure once, the one that stopped it, and closes only what it opened.
TEST_F(Connection, AQueryReportsItsFailureOnceAndClosesWhatItOpened) {
  struct Case {
    const char* name;
    bool logOn;
    const char* statement;
    std::uint16_t unreported;  // the failure the caller expects and reads itself
    int rows;                  // fetched, when it ran
    const char* reported;      // the start of the one message; empty for none
  };
  const Case cases[] = {
      {"rows to their end", true, "SELECT NAME FROM PERSON ORDER BY ID", 0, 3, ""},
      {"a missing table", true, "SELECT NAME FROM NO_SUCH_TABLE", 0, 0,
       "ORACLE Error when processing OCI function OEXEC, OEXN\nORA-00942"},
      {"a missing table expected", true, "SELECT NAME FROM NO_SUCH_TABLE", 942, 0, ""},
      {"another failure than the one expected", true, "SELECT NAME FROM NO_SUCH_TABLE", 904, 0,
       "ORACLE Error when processing OCI function OEXEC, OEXN\nORA-00942"},
      {"no logon: the cursor is never opened, so not closed", false, "SELECT NAME FROM PERSON", 0,
       0, "ORACLE Error when processing OCI function OOPEN\nORA-01012"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    if (c.logOn) LogOnAsShop();
    int rows = 0;
    {
      Query query(c.statement);
      char name[21];
      std::int16_t indicator = 0;
      query.Define(1, name, sizeof name, 5, &indicator);
      if (query.Execute(c.unreported)) {
        while (query.Fetch()) ++rows;
        query.ReportUnlessEndOfRows();
      } else if (c.unreported != 0) {
        EXPECT_EQ(query.returnCode(), 942);
      }
      EXPECT_EQ(query.ok(), std::string(c.reported).empty());
    }
    EXPECT_EQ(rows, c.rows);
    if (std::string(c.reported).empty()) {
      EXPECT_TRUE(messages_.empty()) << messages_[0];
      EXPECT_EQ(DbCountRows("PERSON", ""), 3) << "the cursor was closed and the logon stands";
    } else {
      ASSERT_EQ(messages_.size(), 1u) << messages_.back();
      EXPECT_EQ(messages_[0].rfind(c.reported, 0), 0u) << messages_[0];
    }
    DbLogoff();
  }
}

TEST_F(Connection, CountAndArrayFetchOfTheCatalogue) {
  LogOnAsShop();
  std::int32_t users = DbCountRows("all_users", "");
  EXPECT_EQ(users, 2);
  EXPECT_EQ(DbCountRows("all_users", "username = 'HR'"), 1);

  struct Case {
    const char* name;
    std::int32_t asked;
    bool outcome;
    std::int32_t left;
  };
  const Case cases[] = {
      {"fewer than asked", 5, false, 2},
      {"more than asked", 1, true, 1},
      {"exactly all", 2, true, 2},
      {"none asked", 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char names[5][256] = {};
    std::int16_t indicators[5];
    std::uint16_t lengths[5], codes[5];
    DbCursor cursor;
    DbOpenCursor(&cursor);
    DbParse(&cursor, "SELECT username FROM all_users ORDER BY username");
    DbDefineEx(&cursor, 1, names, 256, 5, indicators, lengths, codes);
    std::int32_t rowCount = c.asked;
    EXPECT_EQ(DbExecFetch(&cursor, rowCount), c.outcome);
    EXPECT_EQ(rowCount, c.left);
    if (c.left > 0) {
      EXPECT_STREQ(names[0], "HR");
    }
    DbCloseCursor(&cursor);
  }
  EXPECT_TRUE(messages_.empty());
}

// A worker's connection on its own thread: its Db* calls act on it, its failure drops it and
// not the main logon, and its messages wait, counted on its thread, for the caller's.
TEST_F(Connection, AWorkerConnectionKeepsItsMessagesForTheCallersThread) {
  LogOnAsShop();
  ASSERT_TRUE(DbBeginSnapshot());
  DbConnection worker;
  ASSERT_TRUE(worker.Fork());
  std::uint64_t mainCount = DbMessageCount();
  std::int32_t rows = -1;
  std::uint64_t workerCount = 0;
  std::thread thread([&] {
    DbConnectionScope scope(worker);
    rows = DbCountRows("PERSON", "ID > 1");
    DbCursor cursor;
    DbOpenCursor(&cursor);
    DbParse(&cursor, "SELECT * FROM NO_SUCH_TABLE");
    DbExecute(&cursor, true);
    workerCount = DbMessageCount();
  });
  thread.join();
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(workerCount, 1u);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(DbMessageCount(), mainCount);
  std::vector<std::string> kept = worker.TakeMessages();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept[0].find("OEXEC, OEXN\nORA-00942"), std::string::npos) << kept[0];
  EXPECT_TRUE(worker.TakeMessages().empty());
  EXPECT_EQ(DbCountRows("PERSON", nullptr), 3);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Connection, ForkAndRangesWithoutALogonFailOnTheCallersThread) {
  DbConnection worker;
  EXPECT_FALSE(worker.Fork());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            "ORACLE Error when processing OCI function OFORK\n"
            "ORA-01012: not logged on\n");
  std::vector<std::string> conditions;
  EXPECT_FALSE(DbTableRanges("PERSON", 4, conditions));
  EXPECT_EQ(g_logonArea.returnCode, oci::kOraNotLoggedOn);
  messages_.clear();
  LogOnAsShop();
  ASSERT_TRUE(DbTableRanges("PERSON", 2, conditions));
  EXPECT_EQ(conditions, std::vector<std::string>{""}) << "too few rows to share out";
  ASSERT_TRUE(DbTableRanges("MANY", 2, conditions));
  EXPECT_EQ(conditions, (std::vector<std::string>{"rowid < 50000", "rowid >= 50000"}));
}

TEST(ErrorReport, NamesTheFunctionOfTheFailedCall) {
  std::vector<std::string> shown;
  DbSetMessageFunction([&shown](const std::string& text) { shown.push_back(text); });
  struct Case {
    std::uint8_t functionCode;
    const char* firstLine;
  };
  const Case cases[] = {
      {0, "ORACLE Error"},
      {54, "ORACLE Error when processing OCI function OPARSE"},
      {4, "ORACLE Error when processing OCI function OEXEC, OEXN"},
      {66, "ORACLE Error when processing OCI function OSETPI"},
      {oci::kFnFork, "ORACLE Error when processing OCI function OFORK"},
      {1, "ORACLE Error when processing OCI function not used"},
      {67, "ORACLE Error when processing OCI function not used"},
      {200, "ORACLE Error when processing OCI function not used"},
  };
  for (const Case& c : cases) {
    DbCursor area = {};
    area.functionCode = c.functionCode;
    area.returnCode = 1031;
    DbReportError(&area);
    EXPECT_EQ(shown.back(), std::string(c.firstLine) + "\nORA-01031: insufficient privileges\n");
  }
  DbSetMessageFunction(nullptr);

  int named = 0;
  for (const char* name : OciFunctionNames) named += std::strcmp(name, "not used") != 0;
  EXPECT_EQ(named, 24);
  EXPECT_STREQ(OciFunctionNames[12], "OFETCH, OFEN");
  EXPECT_STREQ(OciFunctionNames[60], "ODESCR");
}

}  // namespace
