// Where each kind of host string leads.
#include "oci/host_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class HostStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("morlin-hosts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "Morlin.hosts")
        << "; aliases of the test\n"
        << "[Sales]\ndriver=local\npath=~/sales-db\n\n"
        << "[warehouse]\ndriver = postgres\nconninfo = host=db.example port=6432 sslmode=require\n"
        << "[broken]\ndriver=carrier-pigeon\n";
    setenv("HOME", "/home/tester", 1);
    setenv("MORLIN_HOSTS", (folder_ / "Morlin.hosts").c_str(), 1);
    setenv("MORLIN_LOCAL_DB", "/data/morlin", 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(HostStrings, ResolveToDriverAndLocation) {
  struct Case {
    const char* host;
    const char* driver;
    const char* location;
  };
  const Case cases[] = {
      {"", "local", "/data/morlin"},
      {"  ", "local", "/data/morlin"},
      {"sales", "local", "/home/tester/sales-db"},
      {"WAREHOUSE", "postgres", "host=db.example port=6432 sslmode=require"},
      {"//db1/shop", "postgres", "host='db1' dbname='shop'"},
      {"//db1:5433/shop", "postgres", "host='db1' port='5433' dbname='shop'"},
      {"//[::1]:5433/shop", "postgres", "host='::1' port='5433' dbname='shop'"},
      {"//h/x' password='y", "postgres", "host='h' dbname='x\\' password=\\'y'"},
      {"/srv/morlin", "local", "/srv/morlin"},
      {"./here", "local", "./here"},
      {"~/db", "local", "/home/tester/db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    oci::HostTarget target;
    ASSERT_TRUE(oci::ResolveHostString(c.host, target).ok());
    EXPECT_EQ(target.driver, c.driver);
    EXPECT_EQ(target.location, c.location);
  }
}

TEST_F(HostStrings, UnknownNamesGive12154) {
  for (const char* host : {"orcl", "broken", "//", "//host", "//:1/db", "//h:x/db"}) {
    SCOPED_TRACE(host);
    oci::HostTarget target;
    EXPECT_EQ(oci::ResolveHostString(host, target).code, 12154);
  }
}

TEST_F(HostStrings, DefaultsFollowTheDesktopFolders) {
  unsetenv("MORLIN_LOCAL_DB");
  unsetenv("MORLIN_HOSTS");
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  EXPECT_EQ(oci::DefaultLocalDatabase(), "/xdg/data/Quendal/Morlin/local");
  EXPECT_EQ(oci::HostsFile(), "/xdg/config/Quendal/Morlin.hosts");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(oci::DefaultLocalDatabase(), "/home/tester/.local/share/Quendal/Morlin/local");
  EXPECT_EQ(oci::HostsFile(), "/home/tester/.config/Quendal/Morlin.hosts");
}

}  // namespace
