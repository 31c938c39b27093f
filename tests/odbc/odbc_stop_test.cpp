// A server that goes away in the middle of a table read through ODBC: one report with
// Oracle's number, the table ended, no file. The test stops a PostgreSQL server of its own,
// read through psqlODBC with its rows streamed.
#include "export/table_export.h"

#include "db/db.h"
#include "export/export_job.h"
#include "oci/drivers.h"
#include "tests/pg/pg_test_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Kills the server when the export has written a given number of rows.
class KillingProgress : public RowProgress {
 public:
  KillingProgress(const pgtest::Server& server, std::int64_t atRow)
      : server_(server), atRow_(atRow) {}
  void SetRange(std::int32_t, std::int32_t) override {}
  void SetStep(std::int32_t) override {}
  void StepIt() override {
    if (++rows == atRow_) killed = pgtest::KillServer(server_) == 0;
  }
  std::int64_t rows = 0;
  bool killed = false;

 private:
  const pgtest::Server& server_;
  std::int64_t atRow_;
};

TEST(OdbcServerStops, AnExportEndsTheTableWithOneReportAndNoFile) {
  const std::string dir = MORLIN_ODBC_STOP_DIR;
  pgtest::Server server;
  ASSERT_TRUE(pgtest::StartOwnServer(dir, server));
  std::string output;
  ASSERT_EQ(pgtest::Psql(server, server.adminUser, server.adminPassword,
                         "CREATE TABLE shop.big AS SELECT g AS id, repeat('x', 100) AS pad"
                         " FROM generate_series(1, 200000) g;"
                         " GRANT SELECT ON shop.big TO morlin_reader",
                         &output),
            0)
      << output;
  const fs::path home = fs::path(dir) / "odbc";
  fs::remove_all(home);
  fs::create_directories(home / "out");
  std::ofstream(home / "odbcinst.ini")
      << "[PostgreSQL]\nDriver=" MORLIN_ODBC_DRIVERS "/psqlodbca.so\n";
  std::ofstream(home / "odbc.ini")
      << "[gone]\nDriver=PostgreSQL\nServername=" << server.host << "\nPort=" << server.port
      << "\nDatabase=" << server.database << "\nUseDeclareFetch=1\n";
  ::setenv("ODBCSYSINI", home.c_str(), 1);
  ::setenv("ODBCINI", (home / "odbc.ini").c_str(), 1);

  oci::RegisterBuiltinDrivers();
  std::vector<std::string> messages;
  DbSetMessageFunction([&](const std::string& text) { messages.push_back(text); });
  ASSERT_TRUE(DbLogon(pgtest::kReader, pgtest::kReaderPassword, "odbc:gone"));
  KillingProgress progress(server, 1500);
  ExportJob job;
  job.outputFolder = (home / "out").string();
  job.rowProgress = &progress;
  job.tableName = "shop.big";
  TableResult result = ExportTable(job);

  EXPECT_TRUE(progress.killed);
  EXPECT_FALSE(result.ok);
  EXPECT_LT(progress.rows, 200000);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("ORA-03113: end-of-file on communication channel"), std::string::npos)
      << messages[0];
  EXPECT_TRUE(fs::is_empty(home / "out"));
  DbLogoff();
  DbSetMessageFunction(nullptr);
  pgtest::StopOwnServer(dir);
  fs::remove_all(home);
}

}  // namespace
