// The call interface's own rules (areas, deferred parse, define buffers, array fetch, error
// texts), over a driver whose answers the test scripts, so that each rule is seen alone.
#include "oci/driver.h"
#include "oci/oci.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using oci::OciArea;
using oci::Status;
using Row = std::vector<std::optional<std::string>>;

// One scripted answer: the described columns and the rows as text, where an empty optional is
// NULL. The list of types may be shorter than the rows or left out; a row beyond its end has no
// types of its own.
struct Table {
  std::vector<oci::ColumnDescription> columns;
  std::vector<Row> rows;
  std::vector<std::vector<std::int16_t>> types = {};  // each value's own (Field::type), if any
};

// Statements the scripted database knows, by their exact text.
std::map<std::string, Table>& Tables() {
  // A std::map does not move its elements when others are added, so the references that
  // ScriptedStatement keeps stay valid while a test adds more statements.
  static std::map<std::string, Table> tables;
  return tables;
}

// Walks the rows of one Table. Fetch selects the current row and its types, and Column then reads
// from that selection, so Column needs a successful Fetch before it.
class ScriptedStatement : public oci::Statement {
 public:
  // Keeps a reference and not a copy: the Table must outlive the statement, as the static map in
  // Tables() ensures.
  explicit ScriptedStatement(const Table& table) : table_(table) {}
  Status Describe(std::vector<oci::ColumnDescription>& columns) override {
    columns = table_.columns;
    return oci::Ok();
  }
  Status Execute() override {
    // Executing again starts over from the first row; the fetch test counts on this when it runs
    // its cursor a second time.
    next_ = 0;
    return oci::Ok();
  }
  Status Fetch() override {
    // At the end next_ is left as it is, so further fetches give the same answer.
    if (next_ >= table_.rows.size()) return oci::Fail(oci::kOraNoDataFound);
    // Must come before the next line, which moves next_ on; otherwise a row would get the types of
    // the one after it.
    types_ = next_ < table_.types.size() ? &table_.types[next_] : nullptr;
    current_ = &table_.rows[next_++];
    return oci::Ok();
  }
  oci::Field Column(int index) const override {
    const auto& value = (*current_)[index];
    if (!value) return {};
    // Points into the Table's own string without copying. Type 0 says that the value brings no
    // type of its own.
    return {value->data(), value->size(), false, types_ ? (*types_)[index] : std::int16_t{0}};
  }
  std::uint64_t RowsAffected() const override { return 0; }

 private:
  const Table& table_;
  std::size_t next_ = 0;
  const Row* current_ = nullptr;
  const std::vector<std::int16_t>* types_ = nullptr;
};

class ScriptedSession : public oci::Session {
 public:
  Status Prepare(std::string_view sql, std::unique_ptr<oci::Statement>& statement) override {
    auto found = Tables().find(std::string(sql));
    // The second part is the driver's detail, which the call interface puts after the standard
    // words of error 942.
    if (found == Tables().end()) return oci::Fail(942, "no such table: " + std::string(sql));
    statement = std::make_unique<ScriptedStatement>(found->second);
    return oci::Ok();
  }
  Status Logoff() override { return oci::Ok(); }
  oci::NameFolding Folding() const override { return oci::NameFolding::Upper; }
  oci::SqlDialect Dialect() const override { return oci::SqlDialect::Oracle; }
};

// Ignores the host target, so whatever the host string resolves to, only user and password decide.
// The comparison is exact, letter case included.
Status ScriptedLogon(const oci::HostTarget&, std::string_view user, std::string_view password,
                     std::unique_ptr<oci::Session>& session) {
  if (user != "SCOTT" || password != "tiger")
    return oci::Fail(1017, "for user " + std::string(user));
  session = std::make_unique<ScriptedSession>();
  return oci::Ok();
}

oci::ColumnDescription Column(std::string name, std::int16_t type, std::int32_t size) {
  oci::ColumnDescription column;
  column.name = std::move(name);
  column.dbType = type;
  column.dbSize = size;
  return column;
}

// Logs on to the scripted driver before each test and keeps the logon area in lda_, which the
// cursors of the test are opened on.
class CallInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path need not exist, since the scripted logon opens no file.
    setenv("MORLIN_LOCAL_DB", "/nonexistent/scripted", 1);
    // Registers the script under the name "local", which the empty host string in the logon below
    // leads to.
    oci::RegisterDriver({.name = "local", .logon = &ScriptedLogon});
    // The rows are chosen for their edge cases: a NULL in the first, a negative fraction and an
    // 11-letter name in the second, and nothing special in the third.
    Tables()["SELECT * FROM T"] = Table{
        {Column("ID", 2, 22), Column("NAME", 1, 20), Column("NOTE", 1, 40)},
        {Row{"1", "Ann", std::nullopt}, Row{"-2.25", "Bartholomew", "x"}, Row{"3", "Cy", "y"}}};
    std::memset(&lda_, 0, sizeof lda_);
    ASSERT_EQ(oci::olog(&lda_, nullptr, "SCOTT", -1, "tiger", -1, "", -1, 0), 0);
  }
  // The result is not checked, because one test has already logged off by the time this runs.
  void TearDown() override { oci::ologof(&lda_); }

  // An open cursor with the statement parsed (deferred) and executed.
  void OpenAndExecute(OciArea& cursor, const char* sql) {
    // Stops after the parse, whose argument 1 defers it, and leaves oexec or oexfet to the test. A
    // wrong statement therefore passes here and fails later.
    std::memset(&cursor, 0, sizeof cursor);
    ASSERT_EQ(oci::oopen(&cursor, &lda_, nullptr, -1, -1, nullptr, -1), 0);
    ASSERT_EQ(oci::oparse(&cursor, sql, -1, 1, 2), 0);
  }

  std::string ErrorText(std::uint16_t code, int size = 512) {
    // Filled with X and not zeros, so the text ends only where oerhms puts its NUL.
    std::vector<char> buffer(size, 'X');
    oci::oerhms(&lda_, code, buffer.data(), size);
    return buffer.data();
  }

  OciArea lda_;
};

TEST_F(CallInterface, CallsOnBadAreasAnswerWithACodeAndNeverCrash) {
  OciArea zeroed;
  // An area of zeros was not opened by oopen, and calls on it answer 1001.
  std::memset(&zeroed, 0, sizeof zeroed);
  std::int32_t size = 0;
  EXPECT_NE(oci::oexec(&zeroed), 0);
  EXPECT_EQ(zeroed.returnCode, 1001);
  EXPECT_NE(oci::ofetch(&zeroed), 0);
  EXPECT_NE(oci::oparse(&zeroed, "SELECT * FROM T", -1, 1, 2), 0);
  EXPECT_NE(
      oci::odescr(&zeroed, 1, &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
      0);
  EXPECT_EQ(zeroed.returnCode, 1001);
  EXPECT_NE(oci::oclose(&zeroed), 0);

  // A copy of a live cursor's bytes is not that cursor.
  OciArea cursor;
  OpenAndExecute(cursor, "SELECT * FROM T");
  OciArea copy;
  // Both areas now hold the same bytes, so the bytes alone cannot be what makes a cursor valid.
  std::memcpy(&copy, &cursor, sizeof copy);
  EXPECT_NE(oci::oexec(&copy), 0);
  EXPECT_EQ(copy.returnCode, 1001);

  // A closed cursor is gone.
  ASSERT_EQ(oci::oclose(&cursor), 0);
  EXPECT_NE(oci::oexec(&cursor), 0);
  EXPECT_EQ(cursor.returnCode, 1001);

  // After log-off, the logon and its cursors answer "not logged on".
  OciArea orphan;
  // Opened while the logon is still good. Its later error is 1012, not the 1001 of a closed
  // cursor, so a caller can tell a lost logon from a bad area.
  OpenAndExecute(orphan, "SELECT * FROM T");
  ASSERT_EQ(oci::ologof(&lda_), 0);
  EXPECT_NE(oci::oexec(&orphan), 0);
  EXPECT_EQ(orphan.returnCode, 1012);
  OciArea late;
  std::memset(&late, 0, sizeof late);
  EXPECT_NE(oci::oopen(&late, &lda_, nullptr, -1, -1, nullptr, -1), 0);
  // The error of a failed oopen goes into the cursor's area, although the logon is at fault.
  EXPECT_EQ(late.returnCode, 1012);
  EXPECT_NE(oci::ologof(&lda_), 0);
  EXPECT_EQ(lda_.returnCode, 1012);
  // The folding of names can still be asked for after the logoff.
  EXPECT_EQ(oci::ofolding(&lda_), oci::NameFolding::Upper);
}

TEST_F(CallInterface, FailedLogonKeepsTheErrorInTheLogonArea) {
  OciArea other;
  std::memset(&other, 0, sizeof other);
  EXPECT_NE(oci::olog(&other, nullptr, "SCOTT", -1, "wrong", -1, "", -1, 0), 0);
  EXPECT_EQ(other.returnCode, 1017);
  // A failed logon leaves the function code at 0, so only the return code tells of it.
  EXPECT_EQ(other.functionCode, 0);
  char text[512];
  oci::oerhms(&other, 1017, text, sizeof text);
  // The text is the standard message, a colon, the driver's detail and a newline.
  EXPECT_STREQ(text, "ORA-01017: invalid username/password; logon denied: for user SCOTT\n");
  // A second attempt on the same area, not cleared in between, succeeds.
  EXPECT_EQ(oci::olog(&other, nullptr, "SCOTT", 5, "tiger", 5, "", 0, 0), 0);
  // A successful logon clears the code that the failed one left.
  EXPECT_EQ(other.returnCode, 0);
  EXPECT_EQ(oci::ologof(&other), 0);

  // The user and password are right this time, so 12154 comes from the host string alone.
  EXPECT_NE(oci::olog(&other, nullptr, "SCOTT", -1, "tiger", -1, "nowhere", -1, 0), 0);
  EXPECT_EQ(other.returnCode, 12154);
  // A host string that leads to a driver registered without a logon names nothing either.
  oci::RegisterDriver(
      {.name = "forms-only", .hostForm = +[](std::string_view host, oci::HostTarget& target) {
         // Claims one exact string and passes on all others, so the registration does not catch
         // the host strings that other tests use.
         if (host != "forms-only:x") return oci::HostForm::NotMine;
         target = oci::HostTarget{"forms-only", "x"};
         return oci::HostForm::Resolved;
       }});
  EXPECT_NE(oci::olog(&other, nullptr, "SCOTT", -1, "tiger", -1, "forms-only:x", -1, 0), 0);
  EXPECT_EQ(other.returnCode, 12154);
}

TEST_F(CallInterface, ParseIsDeferredToDescribeOrExecute) {
  OciArea cursor;
  OpenAndExecute(cursor, "SELECT * FROM MISSING");
  // The parse succeeded although the table does not exist: the driver has not been asked yet.
  EXPECT_EQ(cursor.functionCode, oci::kFnParse);
  EXPECT_NE(oci::oexec(&cursor), 0);
  EXPECT_EQ(cursor.returnCode, 942);
  // The error of the deferred parse is reported under the call that brought it out, here the
  // execute.
  EXPECT_EQ(cursor.functionCode, oci::kFnExec);
  EXPECT_EQ(ErrorText(942),
            "ORA-00942: table or view does not exist: no such table: SELECT * "
            "FROM MISSING\n");

  // Without deferral the parse itself fails.
  EXPECT_NE(oci::oparse(&cursor, "SELECT * FROM MISSING", -1, 0, 2), 0);
  EXPECT_EQ(cursor.returnCode, 942);
  oci::oclose(&cursor);
}

TEST_F(CallInterface, DescribeGivesEachItemThen1007) {
  OciArea cursor;
  OpenAndExecute(cursor, "SELECT * FROM T");
  std::int32_t size = 0;
  std::int16_t type = 0;
  char name[8];
  // The filler shows which bytes the call leaves alone.
  std::memset(name, '#', sizeof name);
  // Goes in as the size of the buffer, 8, and comes back as the length of the name, 4.
  std::int32_t nameLength = sizeof name;
  ASSERT_EQ(
      oci::odescr(&cursor, 2, &size, &type, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
      0);
  EXPECT_EQ(cursor.functionCode, oci::kFnDescribe);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(size, 20);
  EXPECT_EQ(nameLength, 4);
  EXPECT_EQ(std::string(name, 5), "NAME#");  // the name is not NUL-terminated
  EXPECT_NE(
      oci::odescr(&cursor, 4, &size, &type, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
      0);
  // T has three columns, so position 4 answers 1007; a caller that does not know the number of
  // columns can count up until this code.
  EXPECT_EQ(cursor.returnCode, 1007);
  oci::oclose(&cursor);
}

TEST_F(CallInterface, FetchFillsDefineBuffersByTheLibrarysRules) {
  OciArea cursor;
  OpenAndExecute(cursor, "SELECT * FROM T");
  std::int32_t id = 0;
  double idAsFloat = 0;
  char name[6];
  char note[8];
  std::int16_t nameIndicator = 0, noteIndicator = 0;
  std::uint16_t nameLength = 0, nameCode = 0, noteCode = 0;
  // Column 1 has no indicator, which works because no ID in the script is NULL.
  ASSERT_EQ(oci::odefin(&cursor, 1, &id, 4, oci::kExtInteger, -1, nullptr, nullptr, -1, -1, nullptr,
                        nullptr),
            0);
  EXPECT_EQ(cursor.functionCode, oci::kFnDefine);
  ASSERT_EQ(oci::odefin(&cursor, 2, name, sizeof name, oci::kExtString, -1, &nameIndicator, nullptr,
                        -1, -1, &nameLength, &nameCode),
            0);
  ASSERT_EQ(oci::odefin(&cursor, 3, note, sizeof note, oci::kExtString, -1, &noteIndicator, nullptr,
                        -1, -1, nullptr, &noteCode),
            0);
  EXPECT_NE(oci::ofetch(&cursor), 0) << "fetch before execute";
  // The defines are in place, but without an execute there is no result to fetch from.
  EXPECT_EQ(cursor.returnCode, 1002);
  ASSERT_EQ(oci::oexec(&cursor), 0);

  ASSERT_EQ(oci::ofetch(&cursor), 0);
  EXPECT_EQ(cursor.functionCode, oci::kFnFetch);
  EXPECT_EQ(id, 1);
  EXPECT_STREQ(name, "Ann");
  EXPECT_EQ(nameIndicator, 0);
  EXPECT_EQ(nameLength, 3);
  EXPECT_EQ(noteIndicator, -1) << "NULL sets the indicator";
  EXPECT_EQ(noteCode, 1405);
  EXPECT_EQ(cursor.rowsProcessed, 1u);

  // "Bartholomew" into 6 bytes: five of them and a NUL, the full length in the indicator.
  EXPECT_NE(oci::ofetch(&cursor), 0);
  // The code is not 0 and yet the row has arrived, so a caller must not take 1406 for the end of
  // the rows.
  EXPECT_EQ(cursor.returnCode, 1406);
  EXPECT_EQ(id, -2) << "-2.25 rounds to the nearest integer";
  EXPECT_STREQ(name, "Barth");
  EXPECT_EQ(nameIndicator, 11);
  EXPECT_EQ(nameCode, 1406);
  // The return length counts what was placed: 6 bytes less the NUL make 5, while the indicator
  // gives the full 11.
  EXPECT_EQ(nameLength, 5);
  EXPECT_EQ(cursor.rowsProcessed, 2u) << "the cut row is still delivered";

  ASSERT_EQ(oci::ofetch(&cursor), 0);
  ASSERT_EQ(oci::ofetch(&cursor), 1403);
  EXPECT_EQ(cursor.returnCode, 1403);
  EXPECT_EQ(oci::ofetch(&cursor), 1403) << "the end stays the end";
  // Still 3 after two fetches past the end, since only delivered rows are counted.
  EXPECT_EQ(cursor.rowsProcessed, 3u);

  // A NULL fetched into a column without an indicator fails the fetch.
  ASSERT_EQ(oci::odefin(&cursor, 3, note, sizeof note, oci::kExtString, -1, nullptr, nullptr, -1,
                        -1, nullptr, nullptr),
            0);
  // A new define replaces the earlier one for its column, so ID now arrives as a double. Column 2
  // is not defined again and keeps its 6-byte buffer.
  ASSERT_EQ(oci::odefin(&cursor, 1, &idAsFloat, 8, oci::kExtFloat, -1, nullptr, nullptr, -1, -1,
                        nullptr, nullptr),
            0);
  ASSERT_EQ(oci::oexec(&cursor), 0);
  EXPECT_NE(oci::ofetch(&cursor), 0);
  EXPECT_EQ(cursor.returnCode, 1405);
  // The row that failed with 1405 is passed over, and this fetch gives the second one. Its name is
  // cut once more by the old define of column 2, and -2.25 comes unrounded.
  EXPECT_EQ(oci::ofetch(&cursor), 1406);
  EXPECT_EQ(idAsFloat, -2.25);
  oci::oclose(&cursor);
}

TEST_F(CallInterface, ArrayFetchCountsRowsAndTellsFewerOrMore) {
  struct Case {
    const char* name;
    std::uint32_t asked;
    int result;
    std::uint32_t placed;
  };
  // T has three rows. Asking for 5 places 3 and reports the end of data; asking for 2 places 2 and
  // reports that more are left; asking for 0 places none and still reports more.
  const Case cases[] = {
      {"fewer rows than asked", 5, 1403, 3},
      {"more rows than asked", 2, 1422, 2},
      {"exactly the rows there are", 3, 0, 3},
      {"none asked", 0, 1422, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OciArea cursor;
    OpenAndExecute(cursor, "SELECT * FROM T");
    // Five rows for the largest request. The 16 bytes of each are also the size given to odefin,
    // so row i lands in names[i].
    char names[5][16];
    std::memset(names, 0, sizeof names);
    std::int16_t indicators[5];
    std::uint16_t lengths[5], codes[5];
    // One define serves the whole array: the indicators, lengths and codes get one element per
    // row.
    ASSERT_EQ(oci::odefin(&cursor, 2, names, 16, oci::kExtString, -1, indicators, nullptr, -1, -1,
                          lengths, codes),
              0);
    EXPECT_EQ(oci::oexfet(&cursor, c.asked, 0, 1), c.result);
    EXPECT_EQ(cursor.returnCode, c.result);
    EXPECT_EQ(cursor.functionCode, oci::kFnExecFetch);
    EXPECT_EQ(cursor.rowsProcessed, c.placed);
    if (c.placed >= 2) {
      EXPECT_STREQ(names[0], "Ann");
      EXPECT_STREQ(names[1], "Bartholomew");
      EXPECT_EQ(lengths[1], 11);
    }
    // The array was zeroed, so an empty first name means that nothing was written.
    if (c.placed == 0) {
      EXPECT_STREQ(names[0], "");
    }
    oci::oclose(&cursor);
  }
}

// A value cut by its define is had whole through the piecewise call, every byte from any
// offset, NUL bytes included; a small define keeps its truncation rules meanwhile.
TEST_F(CallInterface, APieceOfTheCurrentValueFromAnyOffset) {
  // The length is given because the literal has a NUL inside; without it the string would end
  // after "ab".
  const std::string value("ab\0cdefghij", 11);
  Tables()["SELECT * FROM L"] =
      Table{{Column("ID", 2, 22), Column("TEXT", 8, 0)}, {Row{"1", value}, Row{"2", std::nullopt}}};
  OciArea cursor;
  OpenAndExecute(cursor, "SELECT * FROM L");
  char text[5];
  std::int16_t indicator = 0;
  std::uint16_t length = 0, code = 0;
  ASSERT_EQ(oci::odefin(&cursor, 2, text, sizeof text, oci::kExtString, -1, &indicator, nullptr, -1,
                        -1, &length, &code),
            0);
  char piece[8];
  // Starts at 99, so that a 0 afterwards must have been written by the call.
  std::uint32_t returned = 99;
  EXPECT_EQ(oci::oflng(&cursor, 2, piece, sizeof piece, oci::kExtLong, &returned, 0), 1002)
      << "no row fetched yet";
  EXPECT_EQ(cursor.functionCode, oci::kFnFetchLong);
  EXPECT_EQ(returned, 0u);
  ASSERT_EQ(oci::oexec(&cursor), 0);
  ASSERT_EQ(oci::ofetch(&cursor), 1406);
  // Four bytes are placed before the closing NUL. The NUL inside the value is one of them, so
  // strlen would give 2 where the return length gives 4.
  EXPECT_EQ(std::string(text, length), std::string("ab\0c", 4)) << "the return length counts NUL";
  EXPECT_EQ(indicator, 11);
  EXPECT_EQ(code, 1406);

  struct Case {
    const char* name;
    std::int32_t position;
    std::int32_t size;
    std::int32_t offset;
    int result;
    std::string bytes;
  };
  // The value has 11 bytes: 8 from offset 0, then the remaining 3 from offset 8. Offset 11 is just
  // past the end and succeeds with no bytes, so reading piece by piece can stop there without an
  // error.
  const Case cases[] = {
      {"from the start", 2, 8, 0, 0, value.substr(0, 8)},
      {"the rest", 2, 8, 8, 0, "hij"},
      {"past the end", 2, 8, 11, 0, ""},
      {"a NUL in the middle", 2, 3, 1, 0, value.substr(1, 3)},
      {"any column, in its text form", 1, 8, 0, 0, "1"},
      {"no such column", 3, 8, 0, 1007, ""},
      {"negative offset", 2, 8, -1, 932, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(piece, '#', sizeof piece);
    // Set again for each case, because a failed call must bring it back to 0 as well.
    returned = 99;
    EXPECT_EQ(oci::oflng(&cursor, c.position, piece, c.size, oci::kExtLong, &returned, c.offset),
              c.result);
    EXPECT_EQ(cursor.returnCode, c.result);
    EXPECT_EQ(std::string(piece, returned), c.bytes);
  }
  // The piecewise call refuses the string type with 932, the code it also gives for a negative
  // offset.
  EXPECT_EQ(oci::oflng(&cursor, 2, piece, sizeof piece, oci::kExtString, &returned, 0), 932);

  ASSERT_EQ(oci::ofetch(&cursor), 0);
  EXPECT_EQ(indicator, -1);
  // NULL succeeds with no bytes, just like an offset past the end; the indicator of the define
  // tells the two apart.
  EXPECT_EQ(oci::oflng(&cursor, 2, piece, sizeof piece, oci::kExtLong, &returned, 0), 0);
  EXPECT_EQ(returned, 0u) << "NULL has no bytes";
  ASSERT_EQ(oci::ofetch(&cursor), 1403);
  EXPECT_EQ(oci::oflng(&cursor, 2, piece, sizeof piece, oci::kExtLong, &returned, 0), 1002)
      << "no row after the end";
  oci::oclose(&cursor);
}

TEST_F(CallInterface, ErrorTextIsOraclesWordingCutToTheBuffer) {
  EXPECT_EQ(ErrorText(1403), "ORA-01403: no data found\n");
  EXPECT_EQ(ErrorText(12154),
            "ORA-12154: TNS:could not resolve the connect identifier specified\n");
  // Ten bytes hold nine characters and the NUL.
  EXPECT_EQ(ErrorText(1403, 10), "ORA-01403");
  // A code without a known message still gets a text, with the number filled up to five digits.
  EXPECT_EQ(ErrorText(9999), "ORA-09999: Message 9999 not found\n");
}

// odefty: each row of an array fetch gets its value's own type in an ANYDATA column and the
// described type in any other; a new parse forgets where the types went.
TEST_F(CallInterface, ValueTypesArePlacedPerRow) {
  // V is ANYDATA and its values bring their own types, number and then varchar2; the 0 for the
  // NULL and throughout N means none.
  Tables()["SELECT V, N FROM D"] =
      Table{{Column("V", oci::kTypeAnyData, 0), Column("N", oci::kTypeNumber, 22)},
            {Row{"7", "1"}, Row{"it", "2"}, Row{std::nullopt, "3"}},
            {{oci::kTypeNumber, 0}, {oci::kTypeVarchar2, 0}, {0, 0}}};
  OciArea cursor;
  OpenAndExecute(cursor, "SELECT V, N FROM D");
  char values[3][8] = {};
  std::int16_t indicators[3] = {};
  // -1 marks an element that no fetch has written.
  std::int16_t vTypes[3] = {-1, -1, -1};
  std::int16_t nTypes[3] = {-1, -1, -1};
  ASSERT_EQ(oci::odefin(&cursor, 1, values, 8, oci::kExtString, -1, indicators, nullptr, -1, -1,
                        nullptr, nullptr),
            0);
  ASSERT_EQ(oci::odefty(&cursor, 1, vTypes), 0);
  // A null buffer of size 0: only the types of N are wanted, and the fetch still succeeds.
  ASSERT_EQ(oci::odefin(&cursor, 2, nullptr, 0, oci::kExtString, -1, nullptr, nullptr, -1, -1,
                        nullptr, nullptr),
            0);
  ASSERT_EQ(oci::odefty(&cursor, 2, nTypes), 0);
  ASSERT_EQ(oci::oexfet(&cursor, 3, 0, 0), 0);
  // The NULL has no type of its own, so its element gets the described type of the column,
  // ANYDATA.
  EXPECT_EQ(std::vector<std::int16_t>(vTypes, vTypes + 3),
            (std::vector<std::int16_t>{oci::kTypeNumber, oci::kTypeVarchar2, oci::kTypeAnyData}));
  EXPECT_EQ(std::vector<std::int16_t>(nTypes, nTypes + 3),
            std::vector<std::int16_t>(3, oci::kTypeNumber));
  EXPECT_EQ(indicators[2], -1);

  std::int16_t again[3] = {-1, -1, -1};
  // Sends the types of column 1 to another array. The parse that follows drops this, and defining
  // the column again does not bring it back, so again[0] keeps its -1 through the fetch.
  ASSERT_EQ(oci::odefty(&cursor, 1, again), 0);
  ASSERT_EQ(oci::oparse(&cursor, "SELECT V, N FROM D", -1, 0, 2), 0);
  ASSERT_EQ(oci::odefin(&cursor, 1, values, 8, oci::kExtString, -1, indicators, nullptr, -1, -1,
                        nullptr, nullptr),
            0);
  ASSERT_EQ(oci::oexec(&cursor), 0);
  ASSERT_EQ(oci::ofetch(&cursor), 0);
  EXPECT_EQ(again[0], -1);
  oci::oclose(&cursor);
}

}  // namespace
