// The local driver behind the call interface, as the export uses it: logon by host string,
// describe, text defines, fetch, and the error text of a failure.
#include "oci/oci.h"

#include "oci/local/local_host_string.h"
#include "tests/local/local_fixture.h"

#include <cstring>

namespace local_test {
namespace {

class CallInterfaceTest : public LocalDatabase {
 protected:
  void SetUp() override {
    LocalDatabase::SetUp();
    oci::RegisterDriver(oci::LocalDriver());
    AddUser("SHOP");
    auto shop = Logon("SHOP");
    ASSERT_TRUE(Exec(*shop,
                     "CREATE TABLE PERSON (ID NUMBER, NAME VARCHAR2(20), BORN DATE, "
                     "HOME ROWID, NOTE VARCHAR2(40))")
                    .ok());
    ASSERT_TRUE(Exec(*shop,
                     "INSERT INTO PERSON (ID,NAME,BORN,HOME,NOTE) VALUES (1,'O'||CHR(39)||"
                     "'Neil',TO_DATE('2437361;29730','J;SSSSS'),NULL,'line 1'||CHR(10)||'line 2')")
                    .ok());
    ASSERT_TRUE(shop->Logoff().ok());
    std::memset(&lda, 0, sizeof lda);
    std::uint8_t hda[256] = {};
    ASSERT_EQ(oci::olog(&lda, hda, "shop", -1, kPassword, -1, folder.c_str(), -1, 0), 0);
  }
  void TearDown() override {
    oci::ologof(&lda);
    LocalDatabase::TearDown();
  }
  oci::OciArea lda;
};

TEST_F(CallInterfaceTest, ExportStatementsThroughTheCallInterface) {
  oci::OciArea cursor{};
  ASSERT_EQ(oci::oopen(&cursor, &lda, nullptr, -1, -1, nullptr, -1), 0);
  const char* describe = "SELECT * FROM SHOP.PERSON";
  ASSERT_EQ(oci::oparse(&cursor, describe, -1, 1, 2), 0);
  std::int32_t size = 0;
  std::int16_t type = 0;
  char name[255];
  std::int32_t nameLength = sizeof name;
  std::int32_t display = 0;
  std::int16_t precision = 0, scale = 0, nullOk = 0;
  ASSERT_EQ(oci::odescr(&cursor, 3, &size, &type, name, &nameLength, &display, &precision, &scale,
                        &nullOk),
            0);
  EXPECT_EQ(std::string(name, static_cast<std::size_t>(nameLength)), "BORN");
  EXPECT_EQ(type, 12);
  EXPECT_EQ(size, 7);
  nameLength = sizeof name;
  EXPECT_NE(oci::odescr(&cursor, 6, &size, &type, name, &nameLength, &display, &precision, &scale,
                        &nullOk),
            0);
  EXPECT_EQ(cursor.returnCode, 1007);

  const char* data =
      "SELECT ID,NAME,TO_CHAR(BORN,'J;SSSSS'),ROWIDTOCHAR(HOME),NOTE FROM SHOP.PERSON";
  ASSERT_EQ(oci::oparse(&cursor, data, -1, 1, 2), 0);
  char buffers[5][101] = {};
  std::int16_t indicators[5] = {};
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(oci::odefin(&cursor, i + 1, buffers[i], 101, oci::kExtString, -1, &indicators[i],
                          nullptr, -1, -1, nullptr, nullptr),
              0);
  }
  ASSERT_EQ(oci::oexec(&cursor), 0);
  ASSERT_EQ(oci::ofetch(&cursor), 0);
  EXPECT_STREQ(buffers[0], "1");
  EXPECT_STREQ(buffers[1], "O'Neil");
  EXPECT_STREQ(buffers[2], "2437361;29730");
  EXPECT_EQ(indicators[3], -1);
  EXPECT_STREQ(buffers[4], "line 1\nline 2");
  EXPECT_NE(oci::ofetch(&cursor), 0);
  EXPECT_EQ(cursor.returnCode, 1403);

  ASSERT_EQ(oci::oparse(&cursor, "SELECT COUNT(*) FROM SHOP.MISSING", -1, 1, 2), 0);
  EXPECT_NE(oci::oexec(&cursor), 0);
  char text[512];
  oci::oerhms(&lda, cursor.returnCode, text, sizeof text);
  EXPECT_STREQ(text, "ORA-00942: table or view does not exist: SHOP.MISSING\n");
  oci::oclose(&cursor);
}

}  // namespace
}  // namespace local_test
