// Where each kind of host string leads, with the built-in drivers' forms and with a driver
// that only the test knows.
#include "oci/host_string.h"

#include "oci/drivers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string>

namespace {

// The fields are bare pointers, so a table built from std::string values needs those strings to
// outlive it.
struct Case {
  const char* host;
  const char* driver;
  const char* location;
};

// A failed ASSERT leaves this helper and skips the rest of the table, but the calling test goes
// on. The trace names the host string, which the failure message would otherwise lack.
void ExpectTargets(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    oci::HostTarget target;
    ASSERT_TRUE(oci::ResolveHostString(c.host, target).ok());
    EXPECT_EQ(target.driver, c.driver);
    EXPECT_EQ(target.location, c.location);
  }
}

void ExpectUnresolved(std::initializer_list<const char*> hosts) {
  for (const char* host : hosts) {
    SCOPED_TRACE(host);
    oci::HostTarget target;
    EXPECT_EQ(oci::ResolveHostString(host, target).code, 12154);
  }
}

// SetUp writes the hosts file and sets the environment before each test, because some tests append
// aliases or unset variables. The environment belongs to the whole process, so a test should rely
// on nothing but what SetUp or its own lines have set.
class HostStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ =
        std::filesystem::temp_directory_path() / ("morlin-hosts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything reads it. The sections cover blanks around "=", a value that itself contains "=",
    // and a driver nobody registered.
    std::ofstream(folder_ / "Morlin.hosts")
        << "; aliases of the test\n"
        << "[Sales]\ndriver=local\npath=~/sales-db\n\n"
        << "[warehouse]\ndriver = postgres\nconninfo = host=db.example port=6432 sslmode=require\n"
        << "[broken]\ndriver=carrier-pigeon\n";
    setenv("HOME", "/home/tester", 1);
    setenv("MORLIN_HOSTS", (folder_ / "Morlin.hosts").c_str(), 1);
    setenv("MORLIN_LOCAL_DB", "/data/morlin", 1);
    // This runs once per test, so registering the same drivers again must be harmless.
    oci::RegisterBuiltinDrivers();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(HostStrings, ResolveToDriverAndLocation) {
  // A blank host string means the default local database, and alias names ignore case. In the
  // "//h/x' password='y" row the quotes are escaped, so the text remains one database name and
  // cannot add a second connection setting.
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
  ExpectTargets(cases);
}

TEST_F(HostStrings, UnknownNamesGive12154) {
  // In order: no such alias, an alias with an unregistered driver, an empty address, no database
  // name, no host before the port, and a port that is not a number.
  ExpectUnresolved({"orcl", "broken", "//", "//host", "//:1/db", "//h:x/db"});
}

// An existing regular file is a plain SQLite database, before the local folder's form takes
// any path; a folder stays the local database's. Only the file's logon asks no password.
TEST_F(HostStrings, AnExistingFileIsASqliteDatabase) {
  const std::string file = (folder_ / "app.db").string();
  // One byte is enough, as the choice depends on the file being there and not on its content.
  std::ofstream(file) << "x";
  // Opening with app keeps the aliases SetUp wrote; the default mode would empty the file.
  std::ofstream(folder_ / "Morlin.hosts", std::ios::app)
      << "[appdata]\ndriver=sqlite\npath=~/app.db\n";
  const std::string dir = folder_.string();
  const std::string prefixed = "sqlite:" + file;
  const std::string missing = file + "-missing";
  // The "sqlite:" prefix and the alias work for files that do not exist yet. A bare path needs an
  // existing file, so the missing one goes to the local driver.
  const Case cases[] = {
      {file.c_str(), "sqlite", file.c_str()},
      {prefixed.c_str(), "sqlite", file.c_str()},
      {"SQLite:~/not/yet.db", "sqlite", "/home/tester/not/yet.db"},
      {"appdata", "sqlite", "/home/tester/app.db"},
      {dir.c_str(), "local", dir.c_str()},
      {missing.c_str(), "local", missing.c_str()},
  };
  ExpectTargets(cases);
  ExpectUnresolved({"sqlite:"});
  EXPECT_FALSE(oci::LogonTakesPassword(file));
  EXPECT_FALSE(oci::LogonTakesPassword("appdata"));
  EXPECT_TRUE(oci::LogonTakesPassword(dir));
  EXPECT_TRUE(oci::LogonTakesPassword("//db1/shop"));
  // A host string that resolves to nothing still asks for a password.
  EXPECT_TRUE(oci::LogonTakesPassword("orcl"));
}

// A driver of the test's own, with a "spool:" form and alias keys "queue=" and "printer=":
// host-string resolution learns them from its registration alone.
oci::HostForm SpoolForm(std::string_view host, oci::HostTarget& target) {
  // NotMine lets resolution go on to other drivers, which is how "./spool:x" ends up as a local
  // folder.
  if (!host.starts_with("spool:")) return oci::HostForm::NotMine;
  // Six is the length of "spool:". Malformed claims the text and ends the search, so the caller
  // gets 12154 and no other driver is tried.
  if (host.size() == 6) return oci::HostForm::Malformed;
  target = oci::HostTarget{"spool", std::string(host.substr(6))};
  return oci::HostForm::Resolved;
}

bool SpoolAlias(std::span<const std::string> values, oci::HostTarget& target) {
  // The values come in the order of aliasKeys, whatever their order in the file: 0 is the queue
  // and 1 the printer. The empty-spool alias has no queue, so it arrives here empty and is turned
  // down.
  if (values[0].empty()) return false;
  target = oci::HostTarget{"spool", values[0] + "@" + values[1]};
  return true;
}

TEST_F(HostStrings, ARegisteredDriverBringsItsOwnFormsAndKeys) {
  oci::RegisterDriver({.name = "spool",
                       .aliasKeys = {"queue", "printer"},
                       .fromAlias = &SpoolAlias,
                       .hostForm = &SpoolForm});
  // Key and driver names are written in mixed case to show that case is ignored. "path" is not
  // among this driver's keys and must not affect the result.
  std::ofstream(folder_ / "Morlin.hosts", std::ios::app)
      << "[Depot]\nDRIVER=Spool\nQueue = night/batch\npath=/not/this\nprinter=lp0\n"
      << "[empty-spool]\ndriver=spool\nprinter=lp1\n";
  const Case cases[] = {
      {"depot", "spool", "night/batch@lp0"},
      // a "/" in its form: the local folder is tried only after every other driver's form
      {"spool:/var/spool/x", "spool", "/var/spool/x"},
      {"//db1/shop", "postgres", "host='db1' dbname='shop'"},
      {"./spool:x", "local", "./spool:x"},
  };
  ExpectTargets(cases);
  // Its own form written wrong, and an alias of its that names nothing, give 12154.
  ExpectUnresolved({"spool:", "empty-spool"});
}

TEST_F(HostStrings, DefaultsFollowTheDesktopFolders) {
  // Both variables take precedence over the desktop folders, so they have to go before the
  // defaults can show.
  unsetenv("MORLIN_LOCAL_DB");
  unsetenv("MORLIN_HOSTS");
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  EXPECT_EQ(oci::DefaultLocalDatabase(), "/xdg/data/Quendal/Morlin/local");
  EXPECT_EQ(oci::HostsFile(), "/xdg/config/Quendal/Morlin.hosts");
  // Without the XDG variables the paths fall back to folders under HOME, which SetUp set to
  // /home/tester.
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(oci::DefaultLocalDatabase(), "/home/tester/.local/share/Quendal/Morlin/local");
  EXPECT_EQ(oci::HostsFile(), "/home/tester/.config/Quendal/Morlin.hosts");
}

}  // namespace
