// The ODBC driver as the programs get it: morlin-odbc.so, and with it the driver manager,
// enter the process at the first ODBC logon, not before.
#include "oci/oci.h"

#include "oci/drivers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace oci {
namespace {

bool Mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::ostringstream text;
  text << maps.rdbuf();
  return text.str().find("/" + library) != std::string::npos;
}

TEST(OdbcModule, TheDriverManagerComesWithTheFirstOdbcLogon) {
  RegisterBuiltinDrivers();
  EXPECT_FALSE(Mapped("morlin-odbc.so"));
  EXPECT_FALSE(Mapped("libodbc.so"));
  // an empty configuration: the data source is unknown, but the module is loaded to say so
  ::setenv("ODBCSYSINI", "/nonexistent", 1);
  ::setenv("ODBCINI", "/nonexistent/odbc.ini", 1);
  OciArea lda{};
  std::uint8_t hda[256] = {};
  EXPECT_NE(olog(&lda, hda, "u", -1, "p", -1, "odbc:nosuch", -1, 0), 0);
  EXPECT_EQ(lda.returnCode, 12154);
  EXPECT_TRUE(Mapped("morlin-odbc.so"));
  EXPECT_TRUE(Mapped("libodbc.so"));
}

}  // namespace
}  // namespace oci
